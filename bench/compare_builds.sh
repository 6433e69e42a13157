#!/usr/bin/env bash
# Runs two report_bench binaries (say, one built from main and one from a
# branch) side by side in one run, alternating, so that a busy machine
# weighs on both alike; prints the median build and PDF times of each, the
# ratio before/after and the peak memory, for each compression setting.
# Further arguments go to both (e.g. --zh-db FILE, --build-only, --workers N).
# The PDF goes to a temporary file, as in compare_reportlab.sh: pages are
# appended to a file while the report still builds, not to a device that
# cannot be cut back such as /dev/null.
#   bench/compare_builds.sh BEFORE_BENCH AFTER_BENCH [RUNS] [RECORDS] [REPORT_BENCH ARGS...]
set -euo pipefail
before=$1
after=$2
runs=${3:-5}
records=${4:-10000}
extra=("${@:5}")
pdf=$(mktemp --suffix=.pdf)
trap 'rm -f "$pdf"' EXIT
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
field() {
  if [ "$1" = total ]; then
    # Build and PDF together, in milliseconds (the line's own total is in seconds).
    sed -n 's/.*build=\([0-9.]*\) ms pdf=\([0-9.]*\) ms.*/\1 \2/p' | awk '{print $1 + $2}'
  else
    sed -n "s/.*$1=\([0-9.]*\).*/\1/p"
  fi
}
printf '%-7s %-6s %10s %10s %8s %12s %12s\n' mode step before_ms after_ms ratio before_MB after_MB
for mode in none fast thread; do
  for v in before after; do : > "/tmp/cmpb.$$.$v"; done
  for ((i = 0; i < runs; i++)); do
    "$before" "$mode" "$pdf" --records "$records" "${extra[@]}" 2>/dev/null >> "/tmp/cmpb.$$.before"
    "$after" "$mode" "$pdf" --records "$records" "${extra[@]}" 2>/dev/null >> "/tmp/cmpb.$$.after"
  done
  for step in build pdf total; do
    b=$(field $step < "/tmp/cmpb.$$.before" | median)
    a=$(field $step < "/tmp/cmpb.$$.after" | median)
    bm=$(field peak < "/tmp/cmpb.$$.before" | median)
    am=$(field peak < "/tmp/cmpb.$$.after" | median)
    printf '%-7s %-6s %10s %10s %8.2f %12s %12s\n' "$mode" "$step" "$b" "$a" "$(awk -v b="$b" -v a="$a" 'BEGIN {print (a > 0 ? b / a : 0)}')" "$bm" "$am"
  done
  rm -f "/tmp/cmpb.$$.before" "/tmp/cmpb.$$.after"
done
