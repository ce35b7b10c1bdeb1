#!/usr/bin/env bash
# The showreel of `make run`: every graphics program one after another, a few seconds each, in the
# best backend available (a window when there is a display, else this terminal, else headless).
# Any key skips to the next program; q, Escape or Ctrl-C end the showreel. lens is shown its
# picture for a moment and then answered Enter, and its seconds start with the glow; tritest's
# wait for Enter is answered when its seconds are up. The programs run in a copy of the asset
# pack, so the pack itself stays as the build made it. Each program leaves its last picture as a
# screenshot; headless, those are the show. Whatever shows it, the show goes at the pace a person
# watching gets (--max-fps=70), so the screenshots are what a person would have seen.
#
#   tools/showreel.sh [NAME...]   every program, or only the named ones
#   BUILD=folder                  the build to run (default build/)
#   SECONDS_EACH=S                seconds per program (default 6; headless 2)
#   SCREENSHOTS=folder            where the screenshots go (default BUILD/screenshots)
set -uo pipefail
build=$(cd "${BUILD:-build}" && pwd) || exit 1
bin=$build/bin
shots=${SCREENSHOTS:-$build/screenshots}
mkdir -p "$shots" && shots=$(cd "$shots" && pwd) || exit 1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$build"/assets/* "$stage"/ || exit 1
cd "$stage" || exit 1

quit_code=3  # what the programs end with on q, Escape, Ctrl-C or a closed window
pause=2      # seconds lens's picture is shown before its glow is started
reel=(
  "leaftorus  a leaf-textured torus under a radial light"
  "stonetorus the stone torus (writes stein.bla for rotolight)"
  "rotolight  a turning stone under a turning, warped light"
  "tunnel     a rippling stone tunnel"
  "lens       a picture dissolving into a glow along a sweep"
  "tritest    one Gouraud-shaded triangle, drawn with the engine's rasteriser"
)
if (($#)); then
  chosen=()
  for name in "$@"; do
    found=false
    for entry in "${reel[@]}"; do [ "${entry%% *}" = "$name" ] && chosen+=("$entry") && found=true; done
    $found || { echo "showreel.sh: no program $name in the showreel" >&2; exit 2; }
  done
  reel=("${chosen[@]}")
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ -t 1 ]; then
  video=auto
  seconds=${SECONDS_EACH:-6}
  echo "Showreel: $seconds seconds per program; any key skips to the next, q or Escape ends it."
else
  video=none
  seconds=${SECONDS_EACH:-2}
  pause=0
  # Nobody watches: the screenshots are the show, and they come sooner.
  echo "Showreel headless (no display or terminal): $seconds seconds per program, one screenshot each."
fi

# Ctrl-C reaches the program and this script alike; the program ends with the quit code, and
# the script, which only notes it here, stops after it.
stopped=false
trap 'stopped=true' INT

shown=0
failed=()
for entry in "${reel[@]}"; do
  read -r name what <<<"$entry"
  echo "$name: $what"
  wait_for_enter=$seconds
  [ "$name" = lens ] && wait_for_enter=$pause
  # Standard input and output stay the terminal's, so the terminal backend can be chosen.
  "$bin/$name" --video=$video --max-fps=70 --seconds="$seconds" --enter-after="$wait_for_enter" \
    --quit-code=$quit_code --screenshot="$shots/$name.png"
  code=$?
  shown=$((shown + 1))
  [ $code -eq $quit_code ] && stopped=true
  [ $code -ne 0 ] && [ $code -ne $quit_code ] && failed+=("$name (exit code $code)")
  $stopped && break
done

if $stopped; then
  echo "Showreel stopped after $shown of ${#reel[@]}; screenshots in $shots/"
else
  echo "Showreel done, ${#reel[@]} of ${#reel[@]}; screenshots in $shots/"
fi
if ((${#failed[@]})); then
  echo "Failed: ${failed[*]}" >&2
  exit 1
fi
