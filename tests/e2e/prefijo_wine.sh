#!/bin/sh
# Makes a wine prefix in wine's default settings, for the end-to-end tests of the Windows build to
# copy: each test then starts from a fresh one without paying for wineboot.
# Usage: prefijo_wine.sh <prefix folder>
set -eu
WINEPREFIX=$1
WINEARCH=win64
WINEDEBUG=-all
# Keeps the first start from offering to install Mono and Gecko.
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES
rm -rf "$WINEPREFIX"
timeout 150 xvfb-run -a wineboot --init >/dev/null 2>&1
timeout 60 wineserver -w
