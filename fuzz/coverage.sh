#!/usr/bin/env bash
# make fuzz-coverage: what the corpora reach. Every target of a FUZZ_COVERAGE build replays its
# inputs (the committed corpus, the seeds, the fixtures) with clang's source coverage on, and
# llvm-cov counts the lines of the readers each target drives: whole files, or the functions a
# target names (targets.txt, from fuzz/CMakeLists.txt).
#
#   COVERAGE_BUILD (default build-fuzz-coverage), FUZZ_TARGETS="pcx object ..."
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${COVERAGE_BUILD:-build-fuzz-coverage}" && pwd)
only=" ${FUZZ_TARGETS:-} "
profiles=$build/fuzz-profiles
rm -rf "$profiles"
mkdir -p "$profiles"
# The modules programs open at run time (the Assimp reader) hold code a target drives too.
modules=()
for module in "$build"/bin/*.so; do [[ -f $module ]] && modules+=(-object "$module"); done

while IFS='|' read -r name exe _max_len _dict inputs reads; do
  [[ $only == "  " || $only == *" $name "* ]] || continue
  read -ra input_dirs <<<"$inputs"
  read -ra sources <<<"$reads"
  # A file per process and binary (%p, %m): the import's child processes and the module they
  # open write their counters too.
  LLVM_PROFILE_FILE="$profiles/$name-%p-%m.profraw" "$exe" "${input_dirs[@]}" >"$profiles/$name.log" 2>&1 ||
    { echo "$name: the replay failed; see $profiles/$name.log" >&2; exit 1; }
  llvm-profdata merge -sparse "$profiles/$name"-*.profraw -o "$profiles/$name.profdata"
  echo "== $name: $(tail -1 "$profiles/$name.log")"
  total=0 covered=0
  for source in "${sources[@]}"; do
    file=${source%%:*}
    names=""
    [[ $source == *:* ]] && names=${source#*:}
    # Per function: the name, then regions (3 columns), then lines, missed lines, cover.
    read -r lines missed < <(
      llvm-cov report -show-functions "$exe" "${modules[@]}" -instr-profile="$profiles/$name.profdata" "$file" |
        awk -v names="$names" '
          BEGIN { n = split(names, wanted, ",") }
          $2 ~ /^[0-9]+$/ && $1 != "TOTAL" {
            take = n == 0
            for (i = 1; i <= n; ++i) if (index($1, wanted[i])) take = 1
            if (take) { lines += $5; missed += $6 }
          }
          END { print lines + 0, missed + 0 }')
    total=$((total + lines)) covered=$((covered + lines - missed))
    printf '  %5d of %5d lines  %s %s\n' $((lines - missed)) "$lines" "${file#"$root"/}" "$names"
  done
  awk -v c="$covered" -v t="$total" 'BEGIN { printf "  all: %d of %d lines (%.1f%%)\n", c, t, t ? 100 * c / t : 0 }'
done <"$build/fuzz/targets.txt"
