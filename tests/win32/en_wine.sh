#!/bin/sh
# Runs a program built for Windows under wine, as CTest's emulator for the cross build: in a wine
# prefix of the build's own with wine's null display driver (the tests use Qt's offscreen
# platform, so nothing is shown), with Qt's and MinGW's DLLs and Qt's plugins found where they
# were built.
# Usage: en_wine.sh <prefix folder> <DLL folders, ;-separated> <plugin folder> <program.exe> [args...]
set -eu
WINEPREFIX=$1
dlls=$2
plugins=$3
shift 3

WINEARCH=win64
WINEDEBUG=${WINEDEBUG:--all}
# Keeps the first start from offering to install Mono and Gecko.
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES
unset DISPLAY WAYLAND_DISPLAY

command -v wine >/dev/null 2>&1 || { echo "ERROR: falta wine (paquetes Debian: wine wine64)" >&2; exit 1; }

# Tests run in parallel: the first to come makes the prefix, the others wait for it. The marker
# is written last, so an interrupted start begins again.
mkdir -p "$(dirname "$WINEPREFIX")"
(
    flock 9
    if [ ! -f "$WINEPREFIX/.cubretempo_listo" ]; then
        rm -rf "$WINEPREFIX"
        timeout 150 wineboot --init >/dev/null 2>&1
        wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
        timeout 60 wineserver -w
        : >"$WINEPREFIX/.cubretempo_listo"
    fi
) 9>"$WINEPREFIX.lock"

# Unix paths are Windows paths on wine's drive Z:.
WINEPATH=$(printf 'Z:%s' "$dlls" | sed 's/;/;Z:/g')
QT_PLUGIN_PATH=Z:$plugins
export WINEPATH QT_PLUGIN_PATH
# Wine keeps the QT_* variables from the program (they are for Qt programs of the Unix side) and
# hands it WINEQT_* under their own names instead: QT_QPA_PLATFORM=offscreen, say.
for variable in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
    eval "WINE$variable=\$$variable"
    export "WINE$variable"
done
exec wine "$@"
