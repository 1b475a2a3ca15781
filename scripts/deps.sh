#!/usr/bin/env bash
# Installs what cubretempo needs on Debian 12: `deps.sh build` for building and running,
# `deps.sh windows` for the Windows build (MinGW-w64, wine, and Qt for Windows built once from
# Debian's source into a cache, see qt_windows.sh), `deps.sh test` for all of that plus
# everything the test suite uses.
set -euo pipefail

build=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev libxcb-xinput-dev)
test=(libqt6test6 clang libclang-rt-14-dev python3 python3-pil
      xvfb xauth openbox xdotool x11-utils xterm xclip imagemagick fonts-dejavu-core wmctrl python3-tk
      clang-format shellcheck)
windows=(g++-mingw-w64-x86-64 wine wine64 dpkg-dev python3 xvfb xauth binutils)

qt_windows=
case "${1:-build}" in
    build) paquetes=("${build[@]}") ;;
    windows) paquetes=("${build[@]}" "${windows[@]}"); qt_windows=1 ;;
    test) paquetes=("${build[@]}" "${windows[@]}" "${test[@]}"); qt_windows=1 ;;
    *) echo "usage: $0 [build|windows|test]" >&2; exit 2 ;;
esac

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${paquetes[@]}"
[ -z "$qt_windows" ] || "$(dirname "$0")/qt_windows.sh"
