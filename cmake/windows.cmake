# What the Windows build adds to cubretempo.exe and to its installed folder.

# The icon, made from its PNG source, the version information, from the project's version, and
# the application manifest.
set(CUBRETEMPO_AUTORES "The cubretempo developers" CACHE STRING
    "Who the version information names as the company and the copyright holder")
set(CUBRETEMPO_ANOS "2026" CACHE STRING "The years of the copyright notice")
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ICONO ${CMAKE_CURRENT_BINARY_DIR}/cubretempo.ico)
add_custom_command(OUTPUT ${ICONO}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/png_a_ico.py
            ${PROJECT_SOURCE_DIR}/res/cubretempo.png ${ICONO}
    DEPENDS ${PROJECT_SOURCE_DIR}/res/cubretempo.png ${PROJECT_SOURCE_DIR}/cmake/png_a_ico.py
    VERBATIM)
set(MANIFIESTO ${CMAKE_CURRENT_BINARY_DIR}/cubretempo.manifest)
configure_file(${PROJECT_SOURCE_DIR}/res/cubretempo.manifest.in ${MANIFIESTO} @ONLY)
if(MSVC)
    # MSVC's linker writes a manifest of its own and merges a .manifest source into it.
    set(MANIFIESTO_RC "")
    target_sources(cubretempo PRIVATE ${MANIFIESTO})
else()
    # Resource 1 of type RT_MANIFEST (24): the manifest Windows reads when the process starts.
    set(MANIFIESTO_RC "1 24 \"${MANIFIESTO}\"")
endif()
configure_file(${PROJECT_SOURCE_DIR}/res/cubretempo.rc.in ${CMAKE_CURRENT_BINARY_DIR}/cubretempo.rc
               @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/cubretempo.rc PROPERTIES
                            OBJECT_DEPENDS "${ICONO};${MANIFIESTO}")
target_sources(cubretempo PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/cubretempo.rc)

if(NOT CMAKE_CROSSCOMPILING)
    return()
endif()

# Qt 6.4 has no windeployqt for a Linux host, so the folder is laid out here: Qt's libraries and
# the plugins the program loads, and MinGW's runtime, all beside the executable.
install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
        DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QJpegPlugin> $<TARGET_FILE:Qt6::QGifPlugin>
              $<TARGET_FILE:Qt6::QICOPlugin>
        DESTINATION imageformats)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)

set(RUNTIME_MINGW)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE ruta OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${ruta}" OR NOT EXISTS "${ruta}")
        message(FATAL_ERROR "MinGW runtime ${dll} not found by ${CMAKE_CXX_COMPILER}")
    endif()
    list(APPEND RUNTIME_MINGW ${ruta})
endforeach()
install(FILES ${RUNTIME_MINGW} DESTINATION .)

include(${CMAKE_CURRENT_LIST_DIR}/licencias_windows.cmake)

# Everything installed loses its symbols (the executable too, when installed with --strip).
install(CODE "
    file(GLOB_RECURSE dlls \"\${CMAKE_INSTALL_PREFIX}/*.dll\")
    foreach(dll \${dlls})
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${dll}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()")

set(CPACK_GENERATOR ZIP)
set(PAQUETE_WINDOWS cubretempo-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_FILE_NAME ${PAQUETE_WINDOWS})
set(CPACK_STRIP_FILES ON)
include(CPack)
