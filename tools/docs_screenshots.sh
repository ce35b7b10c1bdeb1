#!/usr/bin/env bash
# Regenerates the README's screenshots in docs/ from a release build: each program headless with
# the virtual clock, so the pictures are the same on every machine. Run it deliberately when a
# program's picture changes; no test rewrites these files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
bin=$build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build"/assets/* "$work"/
cd "$work"

shot() {  # name frames ticks-per-frame
  echo | "$bin/$1" --video=none --frames="$2" --ticks-per-frame="$3" --screenshot="$root/docs/$1.png" >/dev/null
}
shot leaftorus 1 1
shot stonetorus 2 24
shot rotolight 30 1
shot tunnel 40 10
shot lens 100 2
echo | "$bin/tritest" --video=none --screenshot="$root/docs/tritest.png"
echo "screenshots written to $root/docs/"
