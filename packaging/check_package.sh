#!/usr/bin/env bash
# check_package.sh [DEB_BUILD]: the Debian package as a user gets it (run by .ci/run). It is made
# (make deb, which holds it to lintian), unpacked with dpkg -x into a scratch root and every
# program run from an unrelated folder there, its picture held against the program of the build
# it was made from, run in that build's asset pack; then it is installed with dpkg -i, leaftorus
# run from /, its man page and the completion looked up where the system has them, and it is
# removed with dpkg -r, leaving no file of it behind. A machine that has the package installed
# already is left alone after the unpack.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}

make deb DEB_BUILD="$build"
deb=$(ls -t "$build"/vga-suite_*.deb | head -1)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "check_package: $*" >&2; exit 1; }

# Unpacked anywhere, the programs find their pack and module from their own folder.
dpkg -x "$deb" "$scratch/root"
mkdir "$scratch/elsewhere" "$scratch/pack" "$scratch/data"
cp "$build"/assets/* "$scratch/pack/"
export XDG_DATA_HOME=$scratch/data
unset VGA_SUITE_DATA
run() {  # folder program args...: the program's picture in folder/s.png
  local folder=$1 program=$2
  shift 2
  (cd "$folder" && rm -f s.png && "$program" --video=none --screenshot=s.png "$@" </dev/null) ||
    fail "$program $* failed in $folder"
}
mesh=$PWD/tests/fixtures/mesh/suzy.obj
while read -r program args; do
  # shellcheck disable=SC2086  # the arguments are words of their own
  run "$scratch/pack" "$PWD/$build/bin/$program" $args
  # shellcheck disable=SC2086
  run "$scratch/elsewhere" "$scratch/root/usr/bin/$program" $args
  cmp -s "$scratch/pack/s.png" "$scratch/elsewhere/s.png" ||
    fail "$program unpacked from the package draws another picture than the build's"
  echo "unpacked $program: the build's picture"
done <<EOF
leaftorus --frames=3 --ticks-per-frame=7
stonetorus --frames=3 --ticks-per-frame=7
rotolight --frames=3 --ticks-per-frame=1
tunnel --frames=3 --ticks-per-frame=10
lens --frames=5 --ticks-per-frame=2 --enter-after=0
tritest --enter-after=0
meshview $mesh --frames=3 --ticks-per-frame=40
EOF
[ -f "$scratch/data/vga-suite/stein.bla" ] || fail "stonetorus wrote no stein.bla in the data folder"

if dpkg-query -W -f='${Status}' vga-suite 2>/dev/null | grep -q "ok installed"; then
  echo "vga-suite is installed on this machine already: not installed and removed again"
  exit 0
fi
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo -n)
"${as_root[@]}" dpkg -i "$deb" >/dev/null
removed=false
remove() { $removed || "${as_root[@]}" dpkg -r vga-suite >/dev/null; removed=true; }
trap 'remove; rm -rf "$scratch"' EXIT
dpkg -L vga-suite | while read -r path; do [ -d "$path" ] || echo "$path"; done >"$scratch/files"
(cd / && leaftorus --video=none --frames=3) || fail "the installed leaftorus failed from /"
[ "$(man -w leaftorus)" = /usr/share/man/man1/leaftorus.1.gz ] || fail "man leaftorus: no page"
words=$(bash --norc -c 'source /usr/share/bash-completion/completions/leaftorus
  COMP_WORDS=(leaftorus --terminal-pixels = s) COMP_CWORD=3
  _vga_suite leaftorus && echo "${COMPREPLY[*]}"')
[ "$words" = "sixel symbols" ] || fail "completion of --terminal-pixels=s gave '$words'"
echo "installed: leaftorus runs from /, man leaftorus, completion of --terminal-pixels=s"
remove
! dpkg-query -W -f='${Status}' vga-suite 2>/dev/null | grep -q "ok installed" ||
  fail "vga-suite is still installed"
while read -r path; do
  [ ! -e "$path" ] || fail "$path is left after dpkg -r"
done <"$scratch/files"
echo "removed: none of its $(wc -l <"$scratch/files") files left"
