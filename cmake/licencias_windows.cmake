# The licences and notices that travel with the program and Qt's and MinGW's libraries in the
# Windows folder, in licencias/: cubretempo's own, Debian's copyright files of the packages they come from (for Qt, of the source
# package it was built from, which also covers the libraries bundled into it), the GNU licences
# those files point to, the two exceptions taken out of them, and AVISO.txt, which says what is
# under which terms and names the exact Qt source and the options it was configured with, as
# scripts/qt_windows.sh gives them. Included by windows.cmake, after RUNTIME_MINGW is known.

function(version_de_paquete paquete formato variable)
    execute_process(COMMAND dpkg-query -W -f=${formato} ${paquete} OUTPUT_VARIABLE valor
                    RESULT_VARIABLE estado OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT estado EQUAL 0 OR valor STREQUAL "")
        message(FATAL_ERROR "dpkg-query cannot tell the version of ${paquete}")
    endif()
    set(${variable} ${valor} PARENT_SCOPE)
endfunction()

function(copiar_copyright paquete destino)
    set(archivo /usr/share/doc/${paquete}/copyright)
    if(NOT EXISTS ${archivo})
        message(FATAL_ERROR "${archivo} not found: the Windows folder must carry it")
    endif()
    configure_file(${archivo} ${destino} COPYONLY)
endfunction()

# The text of a file from the first line that is `primera` to the first line after it that ends
# with `ultima`, into `variable`.
function(extraer archivo primera ultima variable)
    file(READ ${archivo} texto)
    string(FIND "${texto}" "${primera}\n" inicio)
    if(inicio EQUAL -1)
        message(FATAL_ERROR "'${primera}' not found in ${archivo}")
    endif()
    string(SUBSTRING "${texto}" ${inicio} -1 texto)
    string(FIND "${texto}" "${ultima}\n" fin)
    if(fin EQUAL -1)
        message(FATAL_ERROR "'${ultima}' not found after '${primera}' in ${archivo}")
    endif()
    string(LENGTH "${ultima}\n" largo)
    math(EXPR fin "${fin} + ${largo}")
    string(SUBSTRING "${texto}" 0 ${fin} texto)
    set(${variable} "${texto}" PARENT_SCOPE)
endfunction()

set(LICENCIAS ${CMAKE_CURRENT_BINARY_DIR}/licencias)
file(REMOVE_RECURSE ${LICENCIAS})

# qt_windows.sh builds the source of the host's qt6-base-dev version, with the options it lists.
version_de_paquete(qt6-base-dev "\${source:Package}" QT_PAQUETE)
version_de_paquete(qt6-base-dev "\${source:Version}" QT_VERSION_DEBIAN)
string(REGEX REPLACE "^([0-9]+:)?([0-9.]+).*" "\\2" version_base ${QT_VERSION_DEBIAN})
if(NOT version_base VERSION_EQUAL Qt6_VERSION)
    message(FATAL_ERROR "Qt for Windows is ${Qt6_VERSION} but the host's ${QT_PAQUETE} is "
                        "${QT_VERSION_DEBIAN}: run scripts/qt_windows.sh again")
endif()
set(script_qt ${PROJECT_SOURCE_DIR}/scripts/qt_windows.sh)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script_qt})
file(READ ${script_qt} texto)
if(NOT texto MATCHES "\nopciones=\\(([^)]*)\\)")
    message(FATAL_ERROR "no configure options, opciones=(...), in ${script_qt}")
endif()
string(REGEX REPLACE "[ \t\n]+" " " QT_OPCIONES "${CMAKE_MATCH_1}")
string(STRIP "${QT_OPCIONES}" QT_OPCIONES)
# Wrapped at 90 characters, indented by four.
string(REPLACE " " ";" opciones "${QT_OPCIONES}")
set(QT_OPCIONES "")
set(linea "")
foreach(opcion ${opciones})
    string(LENGTH "${linea} ${opcion}" largo)
    if(linea AND largo GREATER 86)
        string(APPEND QT_OPCIONES "    ${linea}\n")
        set(linea "${opcion}")
    elseif(linea)
        string(APPEND linea " ${opcion}")
    else()
        set(linea "${opcion}")
    endif()
endforeach()
string(APPEND QT_OPCIONES "    ${linea}")
copiar_copyright(qt6-base-dev ${LICENCIAS}/qt6-base.copyright.txt)

# The runtime's packages, found from the DLLs themselves.
foreach(ruta ${RUNTIME_MINGW})
    file(REAL_PATH ${ruta} ruta)
    execute_process(COMMAND dpkg-query -S ${ruta} OUTPUT_VARIABLE dueno RESULT_VARIABLE estado
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT estado EQUAL 0 OR NOT dueno MATCHES "^([^:, ]+)")
        message(FATAL_ERROR "no Debian package owns ${ruta}")
    endif()
    set(paquete ${CMAKE_MATCH_1})
    get_filename_component(nombre ${ruta} NAME)
    set(PAQUETE_${nombre} ${paquete})
    version_de_paquete(${paquete} "\${Version}" VERSION_${nombre})
    copiar_copyright(${paquete} ${LICENCIAS}/${paquete}.copyright.txt)
endforeach()
set(GCC_PAQUETE ${PAQUETE_libstdc++-6.dll})
set(GCC_VERSION ${VERSION_libstdc++-6.dll})
set(PTHREADS_PAQUETE ${PAQUETE_libwinpthread-1.dll})
set(PTHREADS_VERSION ${VERSION_libwinpthread-1.dll})
if(NOT PAQUETE_libgcc_s_seh-1.dll STREQUAL GCC_PAQUETE)
    message(FATAL_ERROR "libgcc_s_seh-1.dll and libstdc++-6.dll come from different packages")
endif()

foreach(licencia LGPL-3 GPL-3)
    configure_file(/usr/share/common-licenses/${licencia} ${LICENCIAS}/${licencia}.0.txt COPYONLY)
endforeach()
# Debian's copyright format indents a licence's text by one space and writes its empty lines as
# " .".
extraer(${LICENCIAS}/qt6-base.copyright.txt " The Qt Company GPL Exception 1.0"
        "under the terms of this license." excepcion)
string(REGEX REPLACE "\n \\.?" "\n" excepcion "\n${excepcion}")
string(STRIP "${excepcion}" excepcion)
file(WRITE ${LICENCIAS}/Qt-GPL-exception-1.0.txt "${excepcion}\n")
extraer(${LICENCIAS}/${GCC_PAQUETE}.copyright.txt "GCC RUNTIME LIBRARY EXCEPTION"
        "requirements of the license of GCC." excepcion)
file(WRITE ${LICENCIAS}/GCC-exception-3.1.txt "${excepcion}")

configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${LICENCIAS}/cubretempo.txt COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/res/AVISO.txt.in ${LICENCIAS}/AVISO.txt @ONLY)
install(DIRECTORY ${LICENCIAS} DESTINATION .)
