#!/usr/bin/env bash
# Plays the suite's programs one after another, a few seconds each, in the best backend available.
# Headless (no window, no terminal) each program writes a screenshot, and the script says where.
set -euo pipefail
build=${BUILD:-build}
bin=$(cd "$build/bin" && pwd)
shots=$(cd "$build" && pwd)/screenshots
mkdir -p "$shots"

# A window when there is a display, else this terminal; headless when neither.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ -t 1 ]; then
  echo "tritest: one Gouraud-shaded triangle (press Enter to go on)"
  "$bin/tritest" --screenshot="$shots/tritest.png"
else
  echo "tritest: one Gouraud-shaded triangle (headless)"
  echo | "$bin/tritest" --video=none --screenshot="$shots/tritest.png"
fi
echo "  screenshot: $shots/tritest.png"

# The 2D effects, run in the asset pack's folder for six seconds of real time each (lens waits
# for Enter first; the pipe answers it headless).
assets=$(cd "$build" && pwd)/assets
for program in rotolight tunnel lens; do
  echo "$program"
  if [[ -d "$assets" ]]; then
    (cd "$assets" && echo | "$bin/$program" --seconds=6 --screenshot="$shots/$program.png")
    echo "  screenshot: $shots/$program.png"
  else
    echo "  skipped: no asset pack in $assets"
  fi
done
