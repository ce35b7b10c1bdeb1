#!/bin/sh
# completion.sh OUT PROGRAM...: the bash completion of the suite's programs, made from their
# --help when the suite is built. --help lists every option as the options table gives it
# ("--video=auto|window|terminal|none", "--frames=N", "--screenshot=FILE.png", "--help, -h"), so
# the completion knows every option, the values of those that take one of a few (a form in small
# letters: the values themselves), and where a file is taken (FILE, or FILE.ext for files of
# that kind; a form in capitals is a placeholder); a program whose usage line names
# operands (meshview FILE, mesh2cof IN OUT.cof) completes file names for them.
# VGA_RUN, when set, runs the programs (a cross build's emulator).
set -eu
out=$1
shift

{
  cat <<'EOF'
# Bash completion of the VGA suite's programs: every option, the values of the options that take
# one of a few, and file names where a file is taken. Made from the programs' --help by
# packaging/completion.sh when the suite was built; installed under each program's name.

# _vga_suite_forms_PROGRAM: the option forms, --name=FORM or --name; _vga_suite_operands_PROGRAM:
# 1 when the program takes file names besides its options.
EOF
  for program in "$@"; do
    name=$(basename "$program")
    ${VGA_RUN:+"$VGA_RUN"} "$program" --help | awk -v name="$name" '
      NR == 1 {
        usage = $0
        sub(/^Usage: [^ ]+ */, "", usage)
        sub(/^\[options\] */, "", usage)
        operands = (usage ~ /^[^[]/) ? 1 : 0
      }
      /^  --?[A-Za-z]/ {
        left = $0
        sub(/^  /, "", left)
        sub(/  .*/, "", left)
        n = split(left, names, ", ")
        for (i = 1; i <= n; ++i) forms = forms (forms == "" ? "" : " ") names[i]
      }
      END {
        gsub(/[|]/, "\\|", forms)
        printf "_vga_suite_forms_%s=(%s)\n_vga_suite_operands_%s=%d\n", name, forms, name, operands
      }'
  done
  cat <<'EOF'

# Completes $cur for the current word; for an option's value, the option may have been given as
# --name=VALUE (one word, or three when '=' breaks words, as it does by default) or --name VALUE.
_vga_suite() {
  local program=${1##*/} cur=${COMP_WORDS[COMP_CWORD]} prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local -n forms=_vga_suite_forms_$program operands=_vga_suite_operands_$program
  local option= value= prefix= form= f
  if [[ $cur == = ]]; then
    option=$prev
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    option=${COMP_WORDS[COMP_CWORD - 2]} value=$cur
  elif [[ $cur == --*=* ]]; then
    option=${cur%%=*} value=${cur#*=} prefix=$option=
  elif [[ $prev == --* ]]; then
    option=$prev value=$cur
  fi
  if [[ -n $option ]]; then
    for f in "${forms[@]}"; do [[ $f == "$option"=* ]] && form=${f#*=}; done
  fi
  COMPREPLY=()
  if [[ -n $form ]]; then
    case $form in
      FILE.*)
        mapfile -t COMPREPLY < <(compgen -f -X "!*.${form#FILE.}" -- "$value"
                                 compgen -d -- "$value")
        COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
        compopt -o filenames 2>/dev/null || true ;;
      FILE)
        mapfile -t COMPREPLY < <(compgen -P "$prefix" -f -- "$value")
        compopt -o filenames 2>/dev/null || true ;;
      *[a-z0-9]*)  # the values themselves, "auto|window|terminal|none" or "torus"
        mapfile -t COMPREPLY < <(compgen -P "$prefix" -W "${form//|/ }" -- "$value") ;;
    esac  # a placeholder in capitals (N, S, BYTES): nothing to offer
    return 0
  fi
  if [[ $cur == -* ]] || ((operands == 0)); then
    local words=()
    for f in "${forms[@]}"; do [[ $f == *=* ]] && words+=("${f%%=*}=") || words+=("$f"); done
    mapfile -t COMPREPLY < <(compgen -W "${words[*]}" -- "$cur")
    [[ ${COMPREPLY[0]-} == *= ]] && { compopt -o nospace 2>/dev/null || true; }
  else
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    compopt -o filenames 2>/dev/null || true
  fi
  return 0
}
EOF
  printf 'complete -F _vga_suite'
  for program in "$@"; do printf ' %s' "$(basename "$program")"; done
  printf '\n'
} >"$out.tmp"
mv "$out.tmp" "$out"
