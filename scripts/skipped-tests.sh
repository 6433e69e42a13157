#!/usr/bin/env bash
# Lists the test cases the last ctest run in build folder DIR skipped, each
# with the reason it gave: CTest counts a skipped case as passed, so they
# would pass unseen. A case skips only for what a machine may lack (a CUPS
# scheduler it can start), never for a program of the project.
#   scripts/skipped-tests.sh DIR
set -euo pipefail
log="$1/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
awk '
  /: Skipped$/ { want = 1; reason = ""; next }
  want && NF { reason = $0; want = 0; next }
  /^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)/ { print "  " $4 ": " reason; reason = "" }
' "$log" | sort -u > "$1/Testing/Temporary/skipped.txt"
if [ -s "$1/Testing/Temporary/skipped.txt" ]; then
  echo "tests skipped in $1 ($(wc -l < "$1/Testing/Temporary/skipped.txt")):"
  cat "$1/Testing/Temporary/skipped.txt"
else
  echo "tests skipped in $1: none"
fi
