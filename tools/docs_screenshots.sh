#!/usr/bin/env bash
# Regenerates the README's screenshots in docs/ from a release build: each program headless with
# the virtual clock, so the pictures are the same on every machine. Run it deliberately when a
# program's picture changes; no test rewrites these files. The golden-picture test runs it with
# DOCS_DIR set to a folder of its own and compares what it writes with docs/.
#
#   tools/docs_screenshots.sh [NAME...]   every program, or only the named ones
#   BUILD=folder                          the build to run (default build/)
#   DOCS_DIR=folder                       where the pictures go (default docs/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
bin=$build/bin
out=$(mkdir -p "${DOCS_DIR:-$root/docs}" && cd "${DOCS_DIR:-$root/docs}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build"/assets/* "$work"/
cd "$work"

# name frames ticks-per-frame; tritest draws once and waits for Enter, so it takes no frames.
settings=(
  "leaftorus 1 1"
  "stonetorus 2 24"
  "rotolight 30 1"
  "tunnel 40 10"
  "lens 100 2"
  "tritest - -"
)

shot() {  # name frames ticks-per-frame
  local clock=()
  [ "$2" = - ] || clock=(--frames="$2" --ticks-per-frame="$3")
  echo | "$bin/$1" --video=none "${clock[@]}" --screenshot="$out/$1.png" >/dev/null
}

wanted=("$@")
shots=0
for line in "${settings[@]}"; do
  read -r name frames ticks <<<"$line"
  if [ ${#wanted[@]} -eq 0 ] || [[ " ${wanted[*]} " == *" $name "* ]]; then
    shot "$name" "$frames" "$ticks"
    shots=$((shots + 1))
  fi
done
if [ ${#wanted[@]} -gt 0 ] && [ "$shots" -ne ${#wanted[@]} ]; then
  echo "docs_screenshots.sh: unknown program among: ${wanted[*]}" >&2
  exit 2
fi
echo "screenshots written to $out/"
