#!/usr/bin/env bash
# Installs the Debian packages of the given groups of tools/packages.txt that are missing (as
# root, or through sudo, non-interactively), with one line saying what it installs. When
# nothing is missing it does nothing and says nothing. Used by make run, make test and .ci/run.
#
#   tools/install-deps.sh GROUP...      e.g. build optional test
#   PACKAGES=FILE overrides the list (the tests use it).
set -euo pipefail
list=${PACKAGES:-$(dirname "$0")/packages.txt}
(($#)) || { echo "usage: $0 GROUP..." >&2; exit 2; }

wanted=()
while read -r package group _; do
  [[ -z $package || $package == \#* ]] && continue
  for g in "$@"; do [[ $group == "$g" ]] && wanted+=("$package"); done
done <"$list"
((${#wanted[@]})) || exit 0

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0

echo "installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "cannot install as $(id -un) without sudo; as root run: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
