#!/bin/sh
# Cross-compiles the Win32 test program with MinGW-w64 and runs it under wine on a private Xvfb.
# Usage: ejecutar_en_wine.sh <source root> <work dir>
set -eu

if [ $# -ne 2 ]; then
    echo "uso: $0 <raiz de las fuentes> <directorio de trabajo>" >&2
    exit 2
fi
fuente=$1
trabajo=$2

falta() {
    echo "ERROR: falta $1 (paquete Debian: $2)" >&2
    exit 1
}

cxx=${CUBRETEMPO_MINGW_CXX:-x86_64-w64-mingw32-g++}
command -v "$cxx" >/dev/null 2>&1 || falta "$cxx" g++-mingw-w64-x86-64
command -v wine >/dev/null 2>&1 || falta wine "wine wine64"
command -v wineserver >/dev/null 2>&1 || falta wineserver "wine wine64"
command -v Xvfb >/dev/null 2>&1 || falta Xvfb xvfb

mkdir -p "$trabajo"
exe=$trabajo/prueba_ventana_nativa.exe

# Static runtime so the prefix needs no MinGW DLLs.
"$cxx" -std=c++20 -O1 -Wall -Wextra -Wpedantic -DNOMINMAX -DWIN32_LEAN_AND_MEAN -I"$fuente/src" \
    -static -static-libgcc -static-libstdc++ \
    -o "$exe" \
    "$fuente/tests/win32/prueba_ventana_nativa.cpp" \
    "$fuente/src/platform/ventana_nativa_win.cpp" \
    -luser32 -lgdi32

WINEPREFIX=$trabajo/wineprefix
WINEARCH=win64
WINEDEBUG=-all
# Keeps the first start from offering to install Mono and Gecko.
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES

xvfb_pid=
limpiar() {
    wineserver -k >/dev/null 2>&1 || true
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}
trap limpiar EXIT
trap 'exit 130' INT TERM

# -displayfd picks a free display itself, so parallel X tests cannot collide on a number.
pantalla=$trabajo/pantalla
: >"$pantalla"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$pantalla" 2>"$trabajo/xvfb.log" &
xvfb_pid=$!
i=0
until grep -q '^[0-9][0-9]*$' "$pantalla"; do
    i=$((i + 1))
    if [ "$i" -gt 100 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "ERROR: Xvfb no arranco:" >&2
        cat "$trabajo/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done
DISPLAY=:$(cat "$pantalla")
export DISPLAY

# The marker is written only once the first start finished, so an interrupted one starts over.
listo=$WINEPREFIX/.cubretempo_listo
if [ ! -f "$listo" ]; then
    echo "creando el prefijo de wine en $WINEPREFIX"
    rm -rf "$WINEPREFIX"
    timeout 150 wineboot --init
    timeout 30 wineserver -w || true
    : >"$listo"
fi

timeout 90 wine "$exe"
