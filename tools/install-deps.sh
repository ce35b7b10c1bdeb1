#!/usr/bin/env bash
# Installs the Debian packages of the given groups of tools/packages.txt that are missing (as
# root, or through sudo, non-interactively), with one line saying what it installs. When
# nothing is missing it does nothing and says nothing. Used by make build, make run, make test,
# make test-cross and .ci/run, so a fresh machine needs only make and git.
#
# A package:ARCH is another architecture's package, installed beside this machine's own
# (multiarch): the architecture is added to dpkg first. Every install is simulated first and
# refused when apt would remove a package for it. In the group `sysroot` a package:ARCH is
# instead unpacked, with what it depends on, into a folder of that architecture's own
# (SYSROOTS/ARCH), for the architectures whose libraries cannot be installed beside this
# machine's (see tools/packages.txt).
#
#   tools/install-deps.sh GROUP...      e.g. build optional test
#   PACKAGES=FILE overrides the list (the tests use it).
#   SYSROOTS=FOLDER where the sysroots go (default /opt/vgasuite/sysroots).
set -euo pipefail
list=${PACKAGES:-$(dirname "$0")/packages.txt}
sysroots=${SYSROOTS:-/opt/vgasuite/sysroots}
(($#)) || { echo "usage: $0 GROUP...  (the groups of $list)" >&2; exit 2; }

wanted=() unpacked=()
while read -r package group _; do
  [[ -z $package || $package == \#* ]] && continue
  for g in "$@"; do
    [[ $group == "$g" ]] || continue
    if [[ $group == sysroot ]]; then unpacked+=("$package"); else wanted+=("$package"); fi
  done
done <"$list"

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# A sysroot holds the list of what it was made from; one that lacks a package is made anew, from
# all of its architecture's packages.
declare -A sysroot_packages=() stale=()
for p in "${unpacked[@]}"; do
  arch=${p##*:}
  sysroot_packages[$arch]+="${sysroot_packages[$arch]:+ }${p%:*}"
  grep -qxF "${p%:*}" "$sysroots/$arch/packages.list" 2>/dev/null || stale[$arch]=1
done
((${#missing[@]} + ${#stale[@]})) || exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    names="${missing[*]}"
    for arch in "${!stale[@]}"; do names+=" ${sysroot_packages[$arch]// /:$arch }:$arch"; done
    echo "missing Debian packages: ${names# }; as root run: $0 $*" >&2
    exit 1
  fi
  # sudo may ask for a password on a terminal; without one (CI) it fails at once instead.
  as_root=(sudo)
  [ -t 0 ] || as_root=(sudo -n)
fi

if ((${#missing[@]})); then
  # The architectures of package:ARCH entries that dpkg does not know yet.
  known=" $(dpkg --print-architecture) $(dpkg --print-foreign-architectures | tr '\n' ' ') "
  for p in "${missing[@]}"; do
    [[ $p == *:* ]] || continue
    arch=${p##*:}
    [[ $known == *" $arch "* ]] && continue
    "${as_root[@]}" dpkg --add-architecture "$arch"
    known+="$arch "
  done
  echo "installing the missing Debian packages: ${missing[*]}"
  # sudo clears the environment, so the frontend is set on apt-get's own command line. Another
  # install holding dpkg's lock is waited for rather than failed on.
  apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -qq -o DPkg::Lock::Timeout=600)
  install=(install -y --no-install-recommends "${missing[@]}")
  by_hand="to install them yourself: sudo apt-get install ${missing[*]}"
  "${apt[@]}" update >/dev/null || { echo "apt-get update failed; $by_hand" >&2; exit 1; }
  # A package of another architecture must be the same version as this machine's copy of it;
  # where it cannot be, apt would make room by removing packages, which is never done here.
  if ! plan=$("${apt[@]}" -s "${install[@]}" 2>&1); then
    echo "installing is not possible as things are: $plan" >&2
    echo "$by_hand" >&2
    exit 1
  fi
  removed=$(sed -n 's/^Remv \([^ ]*\).*/\1/p' <<<"$plan" | tr '\n' ' ')
  if [ -n "$removed" ]; then
    echo "not installing: apt would remove ${removed% } for it" >&2
    exit 1
  fi
  "${apt[@]}" "${install[@]}" >/dev/null || { echo "installing failed; $by_hand" >&2; exit 1; }
fi

# mmdebstrap's extract variant unpacks the packages and their dependencies, runs nothing of
# theirs and installs nothing into this machine; the suite is this machine's own release. The
# packages were made to be installed at /, so what in them points to an absolute path is made to
# point inside the folder: the symbolic links (libz.so -> /lib/...) and the paths of the CMake
# package files ("/usr/include", $<...:/usr/lib/ARCH/libz.so>). The folder's dev/ goes: a
# program under the emulator would open its device nodes in place of this machine's.
make_sysroot() {  # folder arch packages suite
  rm -rf "$1.new" && mkdir -p "$1.new" &&
    mmdebstrap --quiet --variant=extract --architectures="$2" --include="$3" "$4" "$1.new" &&
    rm -rf "$1.new/dev" &&
    find "$1.new/usr" "$1.new/lib" -type l -lname '/*' -exec sh -c 'ln -sfn "$0$(readlink "$1")" "$1"' "$1" {} \; &&
    find "$1.new/usr/lib" -path '*/cmake/*' -name '*.cmake' \
      -exec sed -i -E "s#([\";:])/usr([/\"])#\\1$1/usr\\2#g" {} + &&
    printf '%s\n' $3 >"$1.new/packages.list" && rm -rf "$1" && mv "$1.new" "$1"
}
for arch in "${!stale[@]}"; do
  folder=$sysroots/$arch packages=${sysroot_packages[$arch]}
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "unpacking the $arch libraries into $folder: $packages"
  if ! "${as_root[@]}" bash -c "$(declare -f make_sysroot); make_sysroot \"\$@\"" bash \
       "$folder" "$arch" "$packages" "$suite" >/dev/null; then
    echo "unpacking failed; by hand: mmdebstrap --variant=extract --architectures=$arch" \
      "--include=${packages// /,} $suite $folder" >&2
    exit 1
  fi
done
