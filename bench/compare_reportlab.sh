#!/usr/bin/env bash
# Runs report_bench in its three compression settings (of the prepared pages;
# the PDF streams are always compressed) and the ReportLab peer (Debian's
# python3-reportlab) on the same report without and with page compression,
# each in its own process, for 10,000 and 100,000 records (about 205 and
# 1,935 pages). Each run prints its own line; a table follows: our time and
# peak memory per setting, the peer's with compressed pages (like ours), the
# peer's time over ours, and our time at 100,000 records over that at 10,000.
#   bench/compare_reportlab.sh [BUILD_DIR] [RECORDS...]   (default build, 10000 100000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(10000 100000)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
for n in "${counts[@]}"; do
  for mode in none fast thread; do
    "$build/bin/report_bench" "$mode" "$out/engine.pdf" --records "$n" 2>/dev/null | tee "$out/engine-$mode-$n.txt"
  done
  for c in 0 1; do
    /usr/bin/python3 bench/reportlab_peer.py "$out/reportlab.pdf" $c "$n" | tee "$out/reportlab-$c-$n.txt"
  done
done
echo
printf '%-8s %-7s %8s %8s %10s %10s %8s\n' records mode ours_s ours_MB reportlab_s rl_MB ratio
for n in "${counts[@]}"; do
  peer=$(field total < "$out/reportlab-1-$n.txt")
  peerMB=$(field peak < "$out/reportlab-1-$n.txt")
  for mode in none fast thread; do
    ours=$(field total < "$out/engine-$mode-$n.txt")
    oursMB=$(field peak < "$out/engine-$mode-$n.txt")
    printf '%-8s %-7s %8s %8s %10s %10s %8.2f\n' "$n" "$mode" "$ours" "$oursMB" "$peer" "$peerMB" \
      "$(awk -v p="$peer" -v o="$ours" 'BEGIN {print (o > 0 ? p / o : 0)}')"
  done
done
if [ ${#counts[@]} -ge 2 ]; then
  first=${counts[0]}
  last=${counts[${#counts[@]}-1]}
  for mode in none fast thread; do
    a=$(field total < "$out/engine-$mode-$first.txt")
    b=$(field total < "$out/engine-$mode-$last.txt")
    printf 'growth %-7s %s -> %s records: time x%.1f\n' "$mode" "$first" "$last" \
      "$(awk -v a="$a" -v b="$b" 'BEGIN {print (a > 0 ? b / a : 0)}')"
  done
fi
