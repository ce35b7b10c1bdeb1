#!/usr/bin/env bash
# Plays the suite's programs one after another, a few seconds each, in the best backend available.
# Headless (no window, no terminal) each program writes a screenshot, and the script says where.
set -euo pipefail
build=${BUILD:-build}
bin=$(cd "$build/bin" && pwd)
shots=$(cd "$build" && pwd)/screenshots
mkdir -p "$shots"

echo "tritest: one Gouraud-shaded triangle (headless)"
echo | "$bin/tritest" --video=none --screenshot="$shots/tritest.png"
echo "  screenshot: $shots/tritest.png"
