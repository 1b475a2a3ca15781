#!/usr/bin/env bash
# Builds Qt for 64-bit Windows from Debian's own qt6-base source (Debian's patches applied), with
# MinGW-w64, into a cache folder outside the clone: $CUBRETEMPO_QT_WINDOWS, or
# ~/.cache/cubretempo/qt6-windows. Only the first run pays for the build; later runs find a stamp of
# the version, the options and this script, and stop at once.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
destino=${CUBRETEMPO_QT_WINDOWS:-$HOME/.cache/cubretempo/qt6-windows}
toolchain=$raiz/cmake/mingw-w64-x86_64.cmake
jobs=${CUBRETEMPO_JOBS:-$(nproc)}

# The same version as the host's Qt, whose moc, rcc and uic the cross build uses.
version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
multiarch=$(gcc -print-multiarch)

# Only what the program and its tests need: Core, Gui, Widgets, Test, the windows and offscreen
# platform plugins, the image plugins and the Windows styles, with Qt's bundled libraries.
# Debian's tarball leaves out the wintab headers, hence no tablet events.
opciones=(-release -shared -nomake tests -nomake examples -no-opengl -no-dbus -no-icu -no-zstd
          -no-pkg-config -no-feature-sql -no-feature-network -no-feature-printsupport
          -no-feature-concurrent -no-feature-xml -no-feature-tabletevent -qt-zlib -qt-libpng
          -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype -qt-doubleconversion)

sello=$( { echo "$version"; echo "${opciones[*]}"; cat "$0" "$toolchain"; } | sha256sum | cut -d' ' -f1)
if [ -f "$destino/.sello" ] && [ "$(cat "$destino/.sello")" = "$sello" ]; then
    echo "Qt $version for Windows is ready in $destino"
    exit 0
fi

echo "Building Qt $version for Windows into $destino (once; about 60 CPU-minutes)"
fuentes=$(mktemp -d "${TMPDIR:-/tmp}/cubretempo_qt.XXXXXX")
trap 'rm -rf "$fuentes"' EXIT

# A private apt configuration for the source package: the machine's own Debian sources turned into
# deb-src, with lists and state of its own, so that the system's apt setup stays as it is.
apt=$fuentes/apt
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
: >"$apt/sources.list"
: >"$apt/status"
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt/sources.list.d/$(basename "$f")"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^deb \(.*\)/deb-src \1/p' "$f" >>"$apt/sources.list"
done
apt_opciones=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
              -o "Dir::State=$apt" -o "Dir::State::Lists=$apt/lists" -o "Dir::State::status=$apt/status"
              -o "Dir::Cache=$apt/cache" -o "Debug::NoLocking=1")

echo "== fetching the source of qt6-base $version"
apt-get "${apt_opciones[@]}" -q update >"$fuentes/apt.log" 2>&1 || { cat "$fuentes/apt.log" >&2; exit 1; }
(cd "$fuentes" && apt-get "${apt_opciones[@]}" -q --download-only source "qt6-base=$version") \
    >>"$fuentes/apt.log" 2>&1 || { cat "$fuentes/apt.log" >&2; exit 1; }
echo "== unpacking it with Debian's patches"
(cd "$fuentes" && dpkg-source -x qt6-base_*.dsc qtbase) >>"$fuentes/apt.log" 2>&1 ||
    { cat "$fuentes/apt.log" >&2; exit 1; }

echo "== configuring for x86_64-w64-mingw32"
rm -rf "$destino"
mkdir -p "$fuentes/build"
cd "$fuentes/build"
# The sources' temporary folder would otherwise stand in the DLLs wherever Qt names its own file
# (__FILE__ in a warning); mapped away, no path of the build machine ships in the zip.
mapa="-ffile-prefix-map=$fuentes/="
CFLAGS=$mapa CXXFLAGS=$mapa \
../qtbase/configure -prefix "$destino" "${opciones[@]}" -qt-host-path /usr -- \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$multiarch/cmake" \
    >"$fuentes/configure.log" 2>&1 || { tail -n 60 "$fuentes/configure.log" >&2; exit 1; }

echo "== compiling with $jobs jobs"
# Ninja's own progress line, every 30 seconds, instead of thousands of lines.
cmake --build . --parallel "$jobs" >"$fuentes/build.log" 2>&1 &
compilacion=$!
while kill -0 "$compilacion" 2>/dev/null; do
    sleep 30
    paso=$(grep -o '^\[[0-9]*/[0-9]*\]' "$fuentes/build.log" | tail -n 1 || true)
    [ -n "$paso" ] && echo "   $paso $(date +%T)"
done
wait "$compilacion" || { tail -n 60 "$fuentes/build.log" >&2; exit 1; }

echo "== installing"
cmake --install . >"$fuentes/install.log" 2>&1 || { tail -n 30 "$fuentes/install.log" >&2; exit 1; }
echo "$sello" >"$destino/.sello"
echo "Qt $version for Windows is ready in $destino ($(du -sh "$destino" | cut -f1))"
