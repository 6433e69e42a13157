#!/usr/bin/env bash
# Runs report_bench in its three compression settings (of the prepared pages;
# the PDF streams are always compressed) and the ReportLab peer (Debian's
# python3-reportlab) on the same report without and with page compression,
# each in its own process.
#   bench/compare_reportlab.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=$(mktemp -d)
for mode in none fast thread; do
  "$build/bin/report_bench" "$mode" "$out/engine-$mode.pdf" 2>/dev/null
done
for c in 0 1; do
  /usr/bin/python3 bench/reportlab_peer.py "$out/reportlab-$c.pdf" $c
done
rm -rf "$out"
