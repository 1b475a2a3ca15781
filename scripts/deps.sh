#!/usr/bin/env bash
# Installs what cubretempo needs on Debian 12: `deps.sh build` for building and running,
# `deps.sh test` for that plus everything the test suite uses.
set -euo pipefail

build=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev)
test=(libqt6test6 clang libclang-rt-14-dev python3 python3-pil
      xvfb xauth openbox xdotool x11-utils xterm imagemagick fonts-dejavu-core
      g++-mingw-w64-x86-64 wine wine64 clang-format shellcheck)

case "${1:-build}" in
    build) paquetes=("${build[@]}") ;;
    test) paquetes=("${build[@]}" "${test[@]}") ;;
    *) echo "usage: $0 [build|test]" >&2; exit 2 ;;
esac

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${paquetes[@]}"
