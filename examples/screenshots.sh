#!/usr/bin/env bash
# Makes the examples' pictures: each example configured and built against an installed suite
# alone, run headless on the virtual clock, and its screenshot written as NAME.png beside its
# sources. Run it deliberately when an example's picture changes; no test rewrites those files.
# The package test runs it into a folder of its own and compares what it writes with them.
#
#   examples/screenshots.sh [NAME...]   every example, or only the named ones
#   PREFIX=folder     the installed suite (default: BUILD installed into a temporary folder)
#   BUILD=folder      the build installed when no PREFIX is given (default build/)
#   WITH=cmake        each example's own CMakeLists.txt (find_package(VgaSuite))
#   WITH=pkg-config   one compiler line, $CXX (default c++) with pkg-config's flags, for the
#                     examples that need nothing beyond vga-suite.pc (not meshshow)
#   OUT_DIR=folder    where the pictures go (default: each example's folder)
#   WORK=folder       where the examples are built, WORK/NAME/NAME (default: a temporary folder)
#   FIXTURES=folder   the outside meshes meshshow shows (default tests/fixtures/mesh)
set -euo pipefail
examples=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$examples")
with=${WITH:-cmake}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
work=$(mkdir -p "${WORK:-$scratch/work}" && cd "${WORK:-$scratch/work}" && pwd)
fixtures=$(cd "${FIXTURES:-$root/tests/fixtures/mesh}" 2>/dev/null && pwd || true)
if [ -n "${OUT_DIR:-}" ]; then OUT_DIR=$(mkdir -p "$OUT_DIR" && cd "$OUT_DIR" && pwd); fi
if [ -z "${PREFIX:-}" ]; then
  PREFIX=$scratch/suite
  cmake --install "${BUILD:-$root/build}" --prefix "$PREFIX" >/dev/null
fi
prefix=$(cd "$PREFIX" && pwd)

# name frames ticks-per-frame [mesh from the fixtures]
settings=(
  "plasma 40 3"
  "globe 30 4"
  "meshshow 8 6 suzy.obj"
)

# Runs a command quietly; its output only when it fails.
quietly() {
  local log=$scratch/log
  "$@" >"$log" 2>&1 || { cat "$log" >&2; return 1; }
}

build() {  # name
  local source=$examples/$1 out=$work/$1
  if [ "$with" = pkg-config ]; then
    local pcfile version
    pcfile=$(find "$prefix" -name vga-suite.pc -print -quit)
    version=$(sed -n 's/^project([a-z]* VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
    mkdir -p "$out"
    # shellcheck disable=SC2046  # pkg-config's flags are words
    quietly "${CXX:-c++}" "$source/$1.cpp" -DVGA_PROGRAM_VERSION="\"$version\"" -o "$out/$1" \
      $(PKG_CONFIG_PATH=$(dirname "$pcfile") pkg-config --cflags --libs vga-suite)
  else
    quietly cmake -S "$source" -B "$out" -DCMAKE_PREFIX_PATH="$prefix" -DVGA_BROWSER=OFF \
      ${CXX:+-DCMAKE_CXX_COMPILER="$CXX"}
    quietly cmake --build "$out"
  fi
}

shot() {  # name frames ticks-per-frame [fixture]
  local file=()
  if [ -n "${4:-}" ]; then
    if [ -z "$fixtures" ] || [ ! -f "$fixtures/$4" ]; then
      echo "screenshots.sh: $1 needs $4 from the fixtures (set FIXTURES)" >&2
      exit 1
    fi
    file=("$fixtures/$4")
  fi
  local picture=${OUT_DIR:-$examples/$1}/$1.png
  mkdir -p "$scratch/run"
  (cd "$scratch/run" && "$work/$1/$1" "${file[@]}" --video=none --frames="$2" \
    --ticks-per-frame="$3" --screenshot="$picture" >/dev/null)
}

wanted=("$@")
shots=0
for line in "${settings[@]}"; do
  read -r name frames ticks fixture <<<"$line"
  if [ ${#wanted[@]} -eq 0 ] || [[ " ${wanted[*]} " == *" $name "* ]]; then
    [ "$with" = pkg-config ] && [ "$name" = meshshow ] && continue  # it needs VgaSuite::meshimport
    build "$name"
    shot "$name" "$frames" "$ticks" "$fixture"
    shots=$((shots + 1))
  fi
done
if [ ${#wanted[@]} -gt 0 ] && [ "$shots" -ne ${#wanted[@]} ]; then
  echo "screenshots.sh: unknown example (or one $with cannot build) among: ${wanted[*]}" >&2
  exit 2
fi
echo "screenshots written to ${OUT_DIR:-$examples/NAME/}"
