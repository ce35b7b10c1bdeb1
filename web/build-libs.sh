#!/usr/bin/env bash
# Builds zlib and libpng for the browser (static wasm libraries and headers) from Debian's source
# packages, into PREFIX (default build-web/libs). The sources come through apt with a private
# list of deb-src lines made from the machine's own Debian archive addresses; the system's apt
# configuration is left as it is. Nothing is fetched but Debian packages. Does nothing when the
# libraries are already there.
#
#   web/build-libs.sh [PREFIX]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(mkdir -p "${1:-$root/build-web/libs}" && cd "${1:-$root/build-web/libs}" && pwd)
[ -f "$prefix/lib/libpng.a" ] && [ -f "$prefix/lib/libz.a" ] && exit 0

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
echo "fetching the Debian sources of zlib and libpng"
apt-get "${apt_options[@]}" update
(cd "$work" && apt-get "${apt_options[@]}" source zlib libpng1.6 >/dev/null 2>&1)

export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
mkdir -p "$prefix/lib" "$prefix/include"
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

zlib=$(ls -d "$work"/zlib-*/ | head -1)
CFLAGS="-DHAVE_UNISTD_H -DHAVE_STDARG_H" compile z "$zlib" adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c \
  infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
cp "$zlib"/zlib.h "$zlib"/zconf.h "$prefix/include/"

png=$(ls -d "$work"/libpng1.6-*/ | head -1)
cp "$png/scripts/pnglibconf.h.prebuilt" "$png/pnglibconf.h"
compile png "$png" png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c \
  pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c
cp "$png"/png.h "$png"/pngconf.h "$png"/pnglibconf.h "$prefix/include/"
echo "zlib and libpng for the browser: $prefix"
