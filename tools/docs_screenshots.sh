#!/usr/bin/env bash
# Regenerates the README's screenshots in docs/ from a release build: each program headless with
# the virtual clock, so the pictures are the same on every machine. Run it deliberately when a
# program's picture changes; no test rewrites these files. The golden-picture test runs it with
# DOCS_DIR set to a folder of its own and compares what it writes with docs/.
#
#   tools/docs_screenshots.sh [NAME...]   every program, or only the named ones
#   BUILD=folder                          the build to run (default build/)
#   DOCS_DIR=folder                       where the pictures go (default docs/)
#   FIXTURES=folder                       the outside meshes meshview shows (default
#                                         tests/fixtures/mesh)
#   EMULATOR=program                      runs each program through it (a cross build's
#                                         emulator: make test-cross)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
bin=$build/bin
out=$(mkdir -p "${DOCS_DIR:-$root/docs}" && cd "${DOCS_DIR:-$root/docs}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fixtures=$(cd "${FIXTURES:-$root/tests/fixtures/mesh}" 2>/dev/null && pwd || true)
cp "$build"/assets/* "$work"/
cd "$work"

# name frames ticks-per-frame [file from the fixtures]; tritest draws once and waits for Enter,
# so it takes no frames.
settings=(
  "leaftorus 1 1"
  "stonetorus 2 24"
  "rotolight 30 1"
  "tunnel 40 10"
  "lens 100 2"
  "tritest - -"
  "meshview 2 12 suzy.obj"
)

shot() {  # name frames ticks-per-frame [fixture]
  local clock=() file=()
  [ "$2" = - ] || clock=(--frames="$2" --ticks-per-frame="$3")
  if [ -n "${4:-}" ]; then
    if [ -z "$fixtures" ] || [ ! -f "$fixtures/$4" ]; then
      echo "docs_screenshots.sh: $1 needs $4 from the fixtures (set FIXTURES)" >&2
      exit 1
    fi
    file=("$fixtures/$4")
  fi
  echo | ${EMULATOR:+"$EMULATOR"} "$bin/$1" "${file[@]}" --video=none "${clock[@]}" \
    --screenshot="$out/$1.png" >/dev/null
}

wanted=("$@")
shots=0
for line in "${settings[@]}"; do
  read -r name frames ticks fixture <<<"$line"
  if [ ${#wanted[@]} -eq 0 ] || [[ " ${wanted[*]} " == *" $name "* ]]; then
    shot "$name" "$frames" "$ticks" "$fixture"
    shots=$((shots + 1))
  fi
done
if [ ${#wanted[@]} -gt 0 ] && [ "$shots" -ne ${#wanted[@]} ]; then
  echo "docs_screenshots.sh: unknown program among: ${wanted[*]}" >&2
  exit 2
fi
echo "screenshots written to $out/"
