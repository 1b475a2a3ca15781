# Makes the download zip and unzips it, as a user would, for the end-to-end tests of the Windows
# build. Run with -DCPACK=<cpack> -DCONFIG=<CPackConfig.cmake> -DDESTINO=<folder>.
file(REMOVE_RECURSE ${DESTINO})
execute_process(COMMAND ${CPACK} --config ${CONFIG} -B ${DESTINO}/paquete
                RESULT_VARIABLE estado OUTPUT_QUIET)
if(NOT estado EQUAL 0)
    message(FATAL_ERROR "cpack failed: ${estado}")
endif()
file(GLOB zip ${DESTINO}/paquete/*.zip)
file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${DESTINO})
