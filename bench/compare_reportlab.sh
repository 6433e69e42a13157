#!/usr/bin/env bash
# Runs report_bench in its three compression settings (of the prepared pages;
# the PDF streams are always compressed) and the ReportLab peer (Debian's
# python3-reportlab) on the same report without and with page compression,
# each in its own process, for 10,000 and 100,000 records (about 205 and
# 1,935 pages), in both variants of the report:
# - latin: records computed in the process, Latin texts (ReportLab's in
#   Helvetica, a built-in font it neither measures nor embeds);
# - zh-sqlite: the rows read from an SQLite file by the same SELECT in both
#   programs, Chinese texts in WenQuanYi Zen Hei, embedded as a subset by
#   both. The file is written once per record count, before any timing.
# Each setting of ours and the peer's with compressed pages run RUNS times
# (default 5), in turn, so that a slow or a lucky minute of the machine
# counts for both; the peer without page compression once. Each run prints
# its own line; a table per variant follows: the median run's time and peak
# memory per setting of ours, the peer's median with compressed pages (like
# ours), the peer's time over ours, the page count and grand total, and our
# time at the last record count over that at the first. Every run's page count and
# grand total are checked against the peer's, and the words the two PDFs
# give back (pdftotext, our fast setting against the peer's compressed
# pages): a difference is an ERROR line (and the script's status is 1).
#   [RUNS=N] bench/compare_reportlab.sh [BUILD_DIR] [RECORDS...]   (default build, 10000 100000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(10000 100000)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
peer=bench/reportlab_peer.py
variants=(latin zh-sqlite)
modes=(none fast thread)
runs=${RUNS:-5}
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "RUNS must be a number from 1 on" >&2; exit 2; }
# A field of a run's line: "NAME=VALUE" (a value ends at a blank).
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p"; }
# Of the runs' lines in the files given, the one whose total is the median.
median_run() {
  for f in "$@"; do echo "$(field total < "$f") $f"; done | sort -g | sed -n "$(( ($# + 1) / 2 ))p" | cut -d' ' -f2- | xargs cat
}
errors=0
for n in "${counts[@]}"; do
  db="$out/orders-$n.sqlite"
  /usr/bin/python3 "$peer" --write-db "$db" "$n"
  for variant in "${variants[@]}"; do
    opts=(--records "$n")
    [ "$variant" = latin ] || opts=(--zh-db "$db")
    popts=()
    [ "$variant" = latin ] || popts=(--zh-db "$db")
    /usr/bin/python3 "$peer" "$out/reportlab-$variant-0-$n.pdf" 0 "$n" "${popts[@]}" |
      tee "$out/reportlab-$variant-0-$n.txt"
    for ((r = 1; r <= runs; ++r)); do
      for mode in "${modes[@]}"; do
        # Its standard error holds the toolkit's chatter; shown when it fails.
        if ! "$build/bin/report_bench" "$mode" "$out/engine-$variant-$mode-$n.pdf" "${opts[@]}" 2>"$out/stderr" |
          tee "$out/engine-$variant-$mode-$n.run$r"; then
          echo "ERROR: report_bench $mode ${opts[*]} failed:"
          cat "$out/stderr"
          exit 1
        fi
      done
      /usr/bin/python3 "$peer" "$out/reportlab-$variant-1-$n.pdf" 1 "$n" "${popts[@]}" |
        tee "$out/reportlab-$variant-1-$n.run$r"
    done
    for mode in "${modes[@]}"; do
      median_run "$out/engine-$variant-$mode-$n".run* > "$out/engine-$variant-$mode-$n.txt"
    done
    median_run "$out/reportlab-$variant-1-$n".run* > "$out/reportlab-$variant-1-$n.txt"
    # The words both documents give back, in any order (pdftotext lays
    # lines out by position, and the two programs place texts alike but
    # not to the point).
    if command -v pdftotext > /dev/null; then
      for f in "$out/engine-$variant-fast-$n" "$out/reportlab-$variant-1-$n"; do
        pdftotext -enc UTF-8 "$f.pdf" - | tr -s ' \n\f' '\n' | grep -v '^$' | LC_ALL=C sort > "$f.words"
      done
      if cmp -s "$out/engine-$variant-fast-$n.words" "$out/reportlab-$variant-1-$n.words"; then
        echo "$variant $n records: both PDFs give back the same $(wc -l < "$out/engine-$variant-fast-$n.words") words"
      else
        echo "ERROR: $variant $n records: the PDFs give back different words:"
        diff "$out/engine-$variant-fast-$n.words" "$out/reportlab-$variant-1-$n.words" | head -5
        errors=$((errors + 1))
      fi
      rm -f "$out"/*-"$variant"-*-"$n".pdf
    fi
  done
done

for variant in "${variants[@]}"; do
  echo
  case $variant in
    latin) echo "variant latin: computed records, Latin texts (ReportLab: Helvetica, not embedded)" ;;
    *) echo "variant zh-sqlite: rows from SQLite, Chinese texts (WenQuanYi Zen Hei embedded in both)" ;;
  esac
  printf '%-8s %-7s %8s %8s %10s %10s %8s %6s %12s\n' records mode ours_s ours_MB reportlab_s rl_MB ratio pages grand
  for n in "${counts[@]}"; do
    peerFile="$out/reportlab-$variant-1-$n.txt"
    peerS=$(field total < "$peerFile")
    peerMB=$(field peak < "$peerFile")
    peerPages=$(field pages < "$peerFile")
    peerGrand=$(field grand < "$peerFile")
    f="$out/reportlab-$variant-0-$n.txt"
    if [ "$(field pages < "$f")" != "$peerPages" ] || [ "$(field grand < "$f")" != "$peerGrand" ]; then
      echo "ERROR: $variant $n records: ReportLab without page compression gives pages=$(field pages < "$f")" \
        "grand=$(field grand < "$f"), with it pages=$peerPages grand=$peerGrand"
      errors=$((errors + 1))
    fi
    for mode in "${modes[@]}"; do
      f="$out/engine-$variant-$mode-$n.txt"
      ours=$(field total < "$f")
      oursMB=$(field peak < "$f")
      pages=$(field pages < "$f")
      grand=$(field grand < "$f")
      printf '%-8s %-7s %8s %8s %10s %10s %8.2f %6s %12s\n' "$n" "$mode" "$ours" "$oursMB" "$peerS" "$peerMB" \
        "$(awk -v p="$peerS" -v o="$ours" 'BEGIN {print (o > 0 ? p / o : 0)}')" "$pages" "$grand"
    done
    # Every run's pages and total, ours and the peer's. Totals as numbers:
    # both print 15 significant digits, but a text comparison would call
    # "0.1" and ".1" different.
    for run in "$out/engine-$variant-"*"-$n".run* "$out/reportlab-$variant-1-$n".run*; do
      pages=$(field pages < "$run")
      grand=$(field grand < "$run")
      if [ -z "$pages" ] || [ "$pages" != "$peerPages" ] ||
         ! awk -v a="$grand" -v b="$peerGrand" 'BEGIN {d = a - b; if (d < 0) d = -d; exit !(a != "" && b != "" && d <= 1e-9 * (b < 0 ? -b : b) + 1e-9)}'; then
        echo "ERROR: $variant $n records, $(basename "$run"): pages=$pages grand=$grand, ReportLab's median run pages=$peerPages grand=$peerGrand"
        errors=$((errors + 1))
      fi
    done
  done
  if [ ${#counts[@]} -ge 2 ]; then
    first=${counts[0]}
    last=${counts[${#counts[@]}-1]}
    for mode in "${modes[@]}"; do
      a=$(field total < "$out/engine-$variant-$mode-$first.txt")
      b=$(field total < "$out/engine-$variant-$mode-$last.txt")
      printf 'growth %-9s %-7s %s -> %s records: time x%.1f\n' "$variant" "$mode" "$first" "$last" \
        "$(awk -v a="$a" -v b="$b" 'BEGIN {print (a > 0 ? b / a : 0)}')"
    done
  fi
done
[ "$errors" -eq 0 ] || { echo "ERROR: $errors differences between the two programs"; exit 1; }
