#!/usr/bin/env bash
# Runs report_bench in its three compression settings (of the prepared pages;
# the PDF streams are always compressed) and the ReportLab peer (Debian's
# python3-reportlab) on the same report without and with page compression,
# each in its own process; then prints our time (build and PDF, fast
# setting), ReportLab's (compressed pages, as ours) and the ratio.
#   bench/compare_reportlab.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=$(mktemp -d)
log="$out/log"
for mode in none fast thread; do
  "$build/bin/report_bench" "$mode" "$out/engine-$mode.pdf" 2>/dev/null | tee -a "$log"
done
for c in 0 1; do
  /usr/bin/python3 bench/reportlab_peer.py "$out/reportlab-$c.pdf" $c | tee -a "$log"
done
ours=$(sed -n 's/^mode=fast .* build=\([0-9.]*\) ms pdf=\([0-9.]*\) ms.*/\1 \2/p' "$log" | awk '{print ($1 + $2) / 1000}')
peer=$(sed -n 's/^peer=reportlab compression=1 .* total=\([0-9.]*\) s.*/\1/p' "$log")
awk -v o="$ours" -v p="$peer" 'BEGIN { printf "ours=%.0f ms reportlab=%.0f ms ratio=%.2f (reportlab / ours)\n", o * 1000, p * 1000, (o > 0 ? p / o : 0) }'
rm -rf "$out"
