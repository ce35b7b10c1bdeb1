#!/bin/sh
# manpage.sh PROGRAM VERSION OUT INCLUDE...: the man page of a built program, made by help2man
# from its --help, with the sections the include files add (help2man's "[SECTION]" files: the
# NAME line, the folders an installed suite reads and writes, the examples).
#
# help2man runs this script in PROGRAM's place (--as-program), to read a --help whose headings are
# those of a man page: "Keys:" and "Exit codes:" become sections of their own (KEYS, EXIT
# STATUS), the program's own options and the common ones go to OPTIONS, "Files:" is FILES
# already. The "Folders" section is left
# out: it names the folders of the machine the page is made on, and the include files say
# where an installed suite's are.
#
# VGA_RUN, when set, runs the program (a cross build's emulator).
set -eu

if [ "$1" = --as-program ]; then
  ${VGA_RUN:+"$VGA_RUN"} "$2" --help | awk '
    /^Folders/ { skipping = 1; next }
    skipping && /^$/ { skipping = 0; next }
    skipping { next }
    /^Keys:$/ { print "*Keys*"; next }
    /^Exit codes:$/ { print "*Exit status*"; next }
    /^(Options of .*:|Common options.*)$/ && !options { options = 1; print "Options:"; print "" }
    # The common options come in groups ("Running:", "Display:"): each heading a line of text
    # within OPTIONS rather than a section of its own.
    options && /^[A-Z][a-z]*( [a-z]+)*:$/ && !/^Exit codes:$/ { print $0; print ""; next }
    { print }'
  exit 0
fi

program=$1 version=$2 out=$3
shift 3
includes=
for file in "$@"; do includes="$includes --include=$file"; done
# SOURCE_DATE_EPOCH, when set, dates the page (reproducible builds); help2man reads it itself.
# shellcheck disable=SC2086  # the include options are words of their own
help2man --no-info --section=1 --manual="VGA suite" --source="vga-suite $version" \
  --version-string="$(basename "$program") $version" $includes \
  --output="$out.tmp" "$0 --as-program $program"
mv "$out.tmp" "$out"
