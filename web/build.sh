#!/usr/bin/env bash
# The browser build (make web): the libraries for the browser (web/build-libs.sh: zlib, libpng,
# Assimp, meshoptimizer), then every graphics program and meshview compiled with emscripten into
# WEB_BUILD (default build-web), and the site in WEB_BUILD/site with the asset pack of the native
# build in BUILD (default build), which must exist.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${WEB_BUILD:-$root/build-web}
native=${BUILD:-$root/build}
jobs=${JOBS:-$(nproc)}
mkdir -p "$build"
build=$(cd "$build" && pwd)
native=$(cd "$native" && pwd)

JOBS=$jobs "$root/web/build-libs.sh" "$build/libs"
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}  # emcc's optimiser needs Debian's acorn
libs=$build/libs
# Only what is given here: none of this machine's own libraries (SDL2, giflib, anything found
# through pkg-config) can be linked into the browser build. -Wno-dev: CMake warns that the
# native build's Assimp module (programs/meshimport) becomes a static library here, where
# nothing uses it.
emcmake cmake -S "$root" -B "$build" -Wno-dev -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON -DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON \
  -DPNG_LIBRARY="$libs/lib/libpng.a" -DPNG_PNG_INCLUDE_DIR="$libs/include" \
  -DZLIB_LIBRARY="$libs/lib/libz.a" -DZLIB_INCLUDE_DIR="$libs/include" \
  -Dassimp_DIR="$(echo "$libs"/lib/cmake/assimp-*)" -Dmeshoptimizer_DIR="$libs/lib/cmake/meshoptimizer" \
  -DVGA_NATIVE_ASSETS="$native/assets" >/dev/null
cmake --build "$build" -j "$jobs"
echo "browser build: $build/site (make serve shows it)"
