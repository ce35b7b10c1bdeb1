#!/usr/bin/env bash
# make fuzz: every fuzz target in turn, each for FUZZ_SECONDS (default 60) on FUZZ_JOBS
# processes (default: every core), under the bounds every target is held to. What a run finds
# that reaches new code is kept: merged against the committed corpus and the seeds, the inputs
# that still add something go into fuzz/corpus/NAME (commit them; `make test` replays them). A
# crash, a sanitizer report, a broken promise, a unit slower than a second or one past the
# memory limits fails the run; the input is left in FUZZ_BUILD/fuzz-artifacts/NAME/.
#
#   FUZZ_BUILD (default build-fuzz), FUZZ_SECONDS, FUZZ_JOBS, FUZZ_TARGETS="pcx object ..."
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${FUZZ_BUILD:-build-fuzz}" && pwd)
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-$(nproc)}
only=" ${FUZZ_TARGETS:-} "
manifest=$build/fuzz/targets.txt
work=$build/fuzz-work
artifacts=$build/fuzz-artifacts
bounds=(-rss_limit_mb=2048 -malloc_limit_mb=256 -timeout=1)

failed=()
while IFS='|' read -r name exe max_len dict inputs _reads; do
  [[ $only == "  " || $only == *" $name "* ]] || continue
  read -ra input_dirs <<<"$inputs"
  fresh=$work/$name/fresh
  rm -rf "$work/$name"
  mkdir -p "$fresh" "$artifacts/$name"
  log=$work/$name/fuzz.log
  args=(-fork="$jobs" -max_total_time="$seconds" "${bounds[@]}" -max_len="$max_len"
        -close_fd_mask=3 -artifact_prefix="$artifacts/$name/")
  [[ -n $dict ]] && args+=(-dict="$dict")

  status=ok
  # First every known input once, so one that breaks a bound fails the run even where the
  # fuzzing itself would pass it over; then the fuzzing, which writes new inputs to the fresh
  # folder and only reads the corpus and the seeds. In fork mode libFuzzer would go on past a
  # timeout or a memory limit unless told not to.
  "$exe" -runs=0 "${bounds[@]}" -close_fd_mask=3 -artifact_prefix="$artifacts/$name/" \
    "${input_dirs[@]}" >"$work/$name/known.log" 2>&1 || { status=FAILED; log=$work/$name/known.log; }
  if [[ $status == ok ]]; then
    "$exe" "${args[@]}" -ignore_timeouts=0 -ignore_ooms=0 -ignore_crashes=0 \
      "$fresh" "${input_dirs[@]}" >"$log" 2>&1 || status=FAILED
  fi
  executions=$(grep -o '^#[0-9]*' "$work/$name/fuzz.log" 2>/dev/null | tail -1 | tr -d '#' || true)

  # Keep what adds coverage beyond everything known: merge the fresh inputs into a folder of
  # links to the known ones; the files the merge writes there are the keepers. Only new edges
  # count (no hit counts): an input that only runs a loop more often is not kept.
  known=$work/$name/known
  mkdir -p "$known"
  for dir in "${input_dirs[@]}"; do
    [[ -d $dir ]] || continue
    for f in "$dir"/*; do [[ -f $f ]] && ln -sf "$f" "$known/$(basename "$dir")-$(basename "$f")"; done
  done
  kept=0
  if compgen -G "$fresh/*" >/dev/null; then
    "$exe" -merge=1 -use_counters=0 "${bounds[@]}" -max_len="$max_len" -close_fd_mask=3 "$known" "$fresh" \
      >"$work/$name/merge.log" 2>&1 || true
    for f in "$known"/*; do
      [[ -f $f && ! -L $f ]] || continue
      mv "$f" "$root/fuzz/corpus/$name/" && kept=$((kept + 1))
    done
  fi

  printf '%-11s %-6s %12s executions in %ss on %s processes, %d new inputs kept\n' \
    "$name" "$status" "${executions:-?}" "$seconds" "$jobs" "$kept"
  if [[ $status != ok ]]; then
    failed+=("$name")
    grep -E 'ERROR|broke its promise|SUMMARY|Test unit written|timeout|out-of-memory' "$log" |
      head -20 || true
    echo "  log: $log; inputs: $artifacts/$name/"
  fi
done <"$manifest"

if ((${#failed[@]})); then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
