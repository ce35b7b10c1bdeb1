#!/usr/bin/env bash
# The browser build (make web): zlib and libpng for the browser, then every graphics program
# compiled with emscripten into WEB_BUILD (default build-web), and the site in WEB_BUILD/site
# with the asset pack of the native build in BUILD (default build), which must exist.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${WEB_BUILD:-$root/build-web}
native=${BUILD:-$root/build}
jobs=${JOBS:-$(nproc)}
mkdir -p "$build"
build=$(cd "$build" && pwd)
native=$(cd "$native" && pwd)

"$root/web/build-libs.sh" "$build/libs"
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}  # emcc's optimiser needs Debian's acorn
libs=$build/libs
# Only what is given here: none of this machine's own libraries (SDL2, giflib, anything found
# through pkg-config) can be linked into the browser build.
emcmake cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON -DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON \
  -DPNG_LIBRARY="$libs/lib/libpng.a" -DPNG_PNG_INCLUDE_DIR="$libs/include" \
  -DZLIB_LIBRARY="$libs/lib/libz.a" -DZLIB_INCLUDE_DIR="$libs/include" \
  -DVGA_NATIVE_ASSETS="$native/assets" >/dev/null
cmake --build "$build" -j "$jobs"
echo "browser build: $build/site (make serve shows it)"
