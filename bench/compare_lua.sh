#!/bin/sh
# Runs the interpreter benchmarks and the same programs in Lua 5.4 and
# prints the time ratio (ours / Lua) per program.
# Usage: bench/compare_lua.sh [build-dir]   (default: build)
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
bench=$build/bin/interp_bench
lua=$(command -v lua5.4 || command -v lua)
if [ ! -x "$bench" ]; then
    echo "missing $bench (build the interp_bench target)" >&2
    exit 1
fi
if [ -z "$lua" ]; then
    echo "lua5.4 not found (apt-get install lua5.4)" >&2
    exit 1
fi
ours=$(mktemp)
theirs=$(mktemp)
trap 'rm -f "$ours" "$theirs"' EXIT
"$bench" --benchmark_format=json --benchmark_repetitions=3 --benchmark_report_aggregates_only=true >"$ours"
"$lua" "$here/lua/bench.lua" >"$theirs"
python3 - "$ours" "$theirs" <<'PY'
import json, sys
ours = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") in (None, "median"):
        name = b["run_name"] if "run_name" in b else b["name"]
        scale = {"ms": 1.0, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
        ours[name.split("/")[0]] = b["real_time"] * scale
print("%-22s %12s %12s %8s" % ("program", "ours ms", "lua ms", "ratio"))
for line in open(sys.argv[2]):
    name, ms = line.split()
    lua = float(ms)
    mine = ours.get(name)
    if mine is None:
        continue
    ratio = mine / lua if lua > 0 else float("inf")
    # Small ratios keep their digits (a program far faster than Lua's).
    print("%-22s %12.2f %12.2f %8s" % (name, mine, lua, "%.1f" % ratio if ratio >= 0.1 else "%.3f" % ratio))
PY
