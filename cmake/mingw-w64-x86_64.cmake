# Cross-compiling for 64-bit Windows with Debian's MinGW-w64, posix thread model (std::thread and
# std::mutex need it). Used to build Qt itself and then the program against that Qt.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triplete x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplete}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplete}-g++-posix)
set(CMAKE_RC_COMPILER ${triplete}-windres)

# The Qt for Windows that scripts/qt_windows.sh builds, unless one is named.
if(DEFINED ENV{CUBRETEMPO_QT_WINDOWS})
    set(qt_windows "$ENV{CUBRETEMPO_QT_WINDOWS}")
else()
    set(qt_windows "$ENV{HOME}/.cache/cubretempo/qt6-windows")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${triplete} "${qt_windows}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# moc, rcc and uic run on this machine: they come from Debian's own Qt of the same version.
set(QT_HOST_PATH /usr CACHE PATH "")
execute_process(COMMAND gcc -print-multiarch OUTPUT_VARIABLE multiarch OUTPUT_STRIP_TRAILING_WHITESPACE)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${multiarch}/cmake CACHE PATH "")
