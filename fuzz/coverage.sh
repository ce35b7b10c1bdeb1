#!/usr/bin/env bash
# make fuzz-coverage: what the corpora reach. Every target of a FUZZ_COVERAGE build replays its
# inputs (the committed corpus, the seeds, the fixtures) with clang's source coverage on, and
# llvm-cov reports the lines of the readers each target drives, file by file.
#
#   COVERAGE_BUILD (default build-fuzz-coverage), FUZZ_TARGETS="pcx object ..."
set -euo pipefail
build=$(cd "${COVERAGE_BUILD:-build-fuzz-coverage}" && pwd)
only=" ${FUZZ_TARGETS:-} "
profiles=$build/fuzz-profiles
rm -rf "$profiles"
mkdir -p "$profiles"

while IFS='|' read -r name exe _max_len _dict inputs reads; do
  [[ $only == "  " || $only == *" $name "* ]] || continue
  read -ra input_dirs <<<"$inputs"
  read -ra sources <<<"$reads"
  LLVM_PROFILE_FILE="$profiles/$name.profraw" "$exe" "${input_dirs[@]}" >"$profiles/$name.log" 2>&1 ||
    { echo "$name: the replay failed; see $profiles/$name.log" >&2; exit 1; }
  llvm-profdata merge -sparse "$profiles/$name.profraw" -o "$profiles/$name.profdata"
  echo "== $name: $(tail -1 "$profiles/$name.log")"
  llvm-cov report "$exe" -instr-profile="$profiles/$name.profdata" "${sources[@]}" |
    awk 'NR == 1 || /^-/ || NF == 0 { next } { printf "  %-46s lines %6s of %5s covered (%s)\n", $1, $8 - $9, $8, $10 }'
done <"$build/fuzz/targets.txt"
