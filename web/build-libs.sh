#!/usr/bin/env bash
# Builds the libraries of the browser build (static wasm libraries and headers) from Debian's
# source packages, into PREFIX (default build-web/libs): zlib and libpng for the screenshots;
# Assimp and meshoptimizer for meshview, with what Assimp takes from the system in Debian's
# build (minizip, utf8cpp's and stb's headers). The sources come through apt with a private list
# of deb-src lines made from the machine's own Debian archive addresses; the system's apt
# configuration is left as it is. Nothing is fetched but Debian packages. A library already
# there is not built again.
#
# Assimp is built as Debian builds it (every importer), but without Draco: Debian links its own
# build of the Draco library (libdraco-dev), which has no browser build here, so the browser's
# meshview refuses a Draco-compressed glTF that the native one reads.
#
#   web/build-libs.sh [PREFIX]          (JOBS: parallel compilations, default all cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(mkdir -p "${1:-$root/build-web/libs}" && cd "${1:-$root/build-web/libs}" && pwd)
jobs=${JOBS:-$(nproc)}
have() { [ -f "$prefix/lib/$1" ]; }
have libpng.a && have libz.a && have libassimp.a && have libmeshoptimizer.a && exit 0

work=$prefix/src
apt_dir=$prefix/apt
mkdir -p "$work" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"

# The archive addresses and suite of the machine's own Debian lines (deb822 or one-line style).
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
uris=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
  awk '/^URIs:/ {for (i = 2; i <= NF; i++) print $i}' | grep -v security || true)
uris+=$'\n'$(grep -hs '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
  awk '{for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) {print $i; break}}' | grep -v security || true)
uris=$(echo "$uris" | grep -i debian | sort -u || true)
[ -n "$uris" ] || { echo "no Debian archive found in the apt configuration" >&2; exit 1; }
: >"$apt_dir/sources.list"
for uri in $uris; do
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite main" \
    >>"$apt_dir/sources.list"
done
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -qq)
apt-get "${apt_options[@]}" update
source_of() {  # package: the unpacked source's folder (fetched once)
  local found
  found=$(ls -d "$work/$1"-*/ 2>/dev/null | head -1 || true)
  if [ -z "$found" ]; then
    echo "fetching the Debian source of $1" >&2
    (cd "$work" && apt-get "${apt_options[@]}" source "$1" >/dev/null 2>&1)
    found=$(ls -d "$work/$1"-*/ | head -1)
  fi
  echo "${found%/}"
}

export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include"
compile() {  # library-name source-folder files...  (CFLAGS: extra flags)
  local name=$1 dir=$2
  shift 2
  local objects=()
  for f in "$@"; do
    emcc -O2 ${CFLAGS:-} -c "$dir/$f" -I"$dir" -I"$prefix/include" -o "$dir/${f%.c}.o"
    objects+=("$dir/${f%.c}.o")
  done
  emar rcs "$prefix/lib/lib$name.a" "${objects[@]}"
}

if ! have libz.a || ! have libpng.a; then
  zlib=$(source_of zlib)
  CFLAGS="-DHAVE_UNISTD_H -DHAVE_STDARG_H" compile z "$zlib" adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c \
    infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
  cp "$zlib"/zlib.h "$zlib"/zconf.h "$prefix/include/"

  png=$(source_of libpng1.6)
  cp "$png/scripts/pnglibconf.h.prebuilt" "$png/pnglibconf.h"
  compile png "$png" png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c \
    pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c
  cp "$png"/png.h "$png"/pngconf.h "$png"/pnglibconf.h "$prefix/include/"
  echo "zlib and libpng for the browser: $prefix"
fi

if ! have libassimp.a; then
  # What Debian's Assimp takes from the system: minizip (the reading half), and the headers of
  # utf8cpp and stb_image, where Assimp includes them (<minizip/unzip.h>, <utf8.h>,
  # "stb/stb_image.h"); pkg-config finds minizip here, not the machine's.
  minizip=$(source_of minizip)
  CFLAGS="-Wno-parentheses-equality" compile minizip "$minizip" ioapi.c unzip.c
  mkdir -p "$prefix/include/minizip" "$prefix/include/stb"
  cp "$minizip"/unzip.h "$minizip"/ioapi.h "$minizip"/crypt.h "$prefix/include/minizip/"
  cat >"$prefix/lib/pkgconfig/minizip.pc" <<EOF
Name: minizip
Description: minizip built for the browser
Version: 1.1
Libs: -L$prefix/lib -lminizip -lz
Cflags: -I$prefix/include/minizip -I$prefix/include
EOF
  utfcpp=$(source_of utfcpp)
  cp -r "$utfcpp"/source/utf8.h "$utfcpp"/source/utf8 "$prefix/include/"
  stb=$(source_of libstb)
  cp "$stb"/stb_image.h "$prefix/include/stb/"

  assimp=$(source_of assimp)
  if grep -q "find_package(draco" "$assimp/code/CMakeLists.txt"; then  # see the top
    (cd "$assimp" && patch -R -p1 -s <debian/patches/use-system-libdraco.patch)
  fi
  echo "building Assimp for the browser (a few minutes, once)"
  PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" emcmake cmake -S "$assimp" \
    -B "$work/assimp-build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DASSIMP_BUILD_TESTS=OFF -DASSIMP_BUILD_ASSIMP_TOOLS=OFF \
    -DASSIMP_BUILD_SAMPLES=OFF -DASSIMP_BUILD_DOCS=OFF -DASSIMP_BUILD_ZLIB=OFF \
    -DASSIMP_WARNINGS_AS_ERRORS=OFF -DASSIMP_NO_EXPORT=ON -DASSIMP_INSTALL_PDB=OFF \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY_REL="$prefix/lib/libz.a" \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    "-DCMAKE_CXX_FLAGS=-fexceptions -I$prefix/include" "-DCMAKE_C_FLAGS=-I$prefix/include" \
    >"$work/assimp-configure.log" 2>&1 || { cat "$work/assimp-configure.log"; exit 1; }
  cmake --build "$work/assimp-build" -j "$jobs" >"$work/assimp-build.log" 2>&1 ||
    { tail -40 "$work/assimp-build.log"; exit 1; }
  cmake --install "$work/assimp-build" >/dev/null
  echo "Assimp for the browser: $prefix"
fi

if ! have libmeshoptimizer.a; then
  meshoptimizer=$(source_of meshoptimizer)
  emcmake cmake -S "$meshoptimizer" -B "$work/meshoptimizer-build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DMESHOPT_BUILD_SHARED_LIBS=OFF >/dev/null 2>&1
  cmake --build "$work/meshoptimizer-build" -j "$jobs" >/dev/null
  cmake --install "$work/meshoptimizer-build" >/dev/null
  echo "meshoptimizer for the browser: $prefix"
fi
