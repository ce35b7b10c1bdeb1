#!/bin/sh
# uninstall.sh BUILD PREFIX: removes from PREFIX (below $DESTDIR, when set) what
# `cmake --install BUILD --prefix PREFIX` puts there: the same install is made into a scratch
# folder to learn its files, and exactly those are removed, with the folders of the suite's own
# (vga-suite, VgaSuite) once empty. Nothing else under PREFIX is touched.
set -eu
build=$1 prefix=$2 destdir=${DESTDIR:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
DESTDIR=$scratch cmake --install "$build" --prefix "$prefix" >/dev/null
root=$scratch$prefix
[ -d "$root" ] || exit 0
cd "$root"
find . ! -type d | while read -r file; do rm -f "$destdir$prefix/${file#./}"; done
find . -depth -type d \( -name vga-suite -o -name VgaSuite \) | while read -r folder; do
  find "$destdir$prefix/${folder#./}" -depth -type d -empty -delete 2>/dev/null || true
done
echo "removed the suite from $destdir$prefix"
