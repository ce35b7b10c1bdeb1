#!/usr/bin/env bash
# The showreel of `make run`: every graphics program one after another, a few seconds each, in the
# best backend available (a window when there is a display, else this terminal, else headless).
# The programs run in a copy of the asset pack, so the pack itself stays as the build made it.
# Each program also writes its last picture as a screenshot; headless, those are the show.
set -euo pipefail
build=$(cd "${BUILD:-build}" && pwd)
bin=$build/bin
seconds=${SECONDS_EACH:-6}  # headless: 2, as nobody watches
shots=$build/screenshots
stage=$build/showreel
mkdir -p "$shots" "$stage"
cp "$build"/assets/* "$stage"/
cd "$stage"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ -t 1 ]; then
  headless=false
  echo "Showreel: $seconds seconds per program; any key skips to the next one."
else
  headless=true
  seconds=${SECONDS_EACH:-2}
  echo "Showreel (headless: no display and no terminal): one screenshot per program."
fi

play() {  # name, what it shows
  echo "$1: $2"
  if $headless; then
    echo | "$bin/$1" --video=none --seconds="$seconds" --screenshot="$shots/$1.png" | sed 's/^/  /'
  else
    # Standard output stays the terminal, so the terminal backend can be chosen.
    "$bin/$1" --video=auto --seconds="$seconds" --screenshot="$shots/$1.png"
  fi
  echo "  screenshot: $shots/$1.png"
}

play leaftorus "a leaf-textured torus under a radial light"
play stonetorus "the stone torus (writes stein.bla for rotolight)"
play rotolight "a turning stone under a turning, warped light"
play tunnel "a rippling stone tunnel"
if $headless; then
  play lens "a picture dissolving into a glow along a sweep"
else
  play lens "a picture dissolving into a glow (press Enter to start the glow)"
fi

echo "tritest: one Gouraud-shaded triangle, drawn with the engine's rasteriser"
echo | "$bin/tritest" --video=none --screenshot="$shots/tritest.png"
echo "  screenshot: $shots/tritest.png"
