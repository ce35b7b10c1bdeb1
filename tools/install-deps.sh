#!/usr/bin/env bash
# Installs the Debian packages of the given groups of tools/packages.txt that are missing (as
# root, or through sudo, non-interactively), with one line saying what it installs. When
# nothing is missing it does nothing and says nothing. Used by make build, make run, make test
# and .ci/run, so a fresh machine needs only make and git.
#
#   tools/install-deps.sh GROUP...      e.g. build optional test
#   PACKAGES=FILE overrides the list (the tests use it).
set -euo pipefail
list=${PACKAGES:-$(dirname "$0")/packages.txt}
(($#)) || { echo "usage: $0 GROUP...  (the groups of $list)" >&2; exit 2; }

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

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "missing Debian packages; as root run: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  # sudo may ask for a password on a terminal; without one (CI) it fails at once instead.
  as_root=(sudo)
  [ -t 0 ] || as_root=(sudo -n)
fi
echo "installing the missing Debian packages: ${missing[*]}"
# sudo clears the environment, so the frontend is set on apt-get's own command line. Another
# install holding dpkg's lock is waited for rather than failed on.
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -qq -o DPkg::Lock::Timeout=600)
if ! { "${apt[@]}" update && "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; } >/dev/null; then
  echo "installing failed; to install them yourself: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
