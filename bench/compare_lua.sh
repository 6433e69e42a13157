#!/bin/sh
# Runs each script of bench/scripts with dqscript and its twin of bench/lua
# with Lua 5.4, whole processes both, in alternating pairs, and prints the
# median times, the median of the pairwise ratios (ours / Lua) and the peak
# memory of each side. The two global-variable scripts are also set against
# their local twins.
# Usage: bench/compare_lua.sh [build-dir] [runs]   (defaults: build, 9)
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-9}
dqscript=$build/bin/dqscript
lua=$(command -v lua5.4 || command -v lua || true)
if [ ! -x "$dqscript" ]; then
    echo "missing $dqscript (build the dqscript target)" >&2
    exit 1
fi
if [ -z "$lua" ]; then
    echo "lua5.4 not found (apt-get install lua5.4)" >&2
    exit 1
fi
exec python3 - "$dqscript" "$lua" "$here" "$runs" <<'PY'
import os, statistics, subprocess, sys, time

dqscript, lua, here, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

def run(cmd):
    """Wall seconds and peak resident kilobytes of one whole process."""
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = p.stdout.read()
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0 or b"ERROR" in out:
        sys.exit("%s failed: %s" % (" ".join(cmd), out.decode(errors="replace").strip()))
    return wall, usage.ru_maxrss

def pairs(a, b):
    """Median times, median pairwise ratio and peak memory of a against b."""
    run(a), run(b)  # warm-up, not counted
    ta, tb, ratio, ma, mb = [], [], [], 0, 0
    for _ in range(runs):
        wa, ka = run(a)
        wb, kb = run(b)
        ta.append(wa); tb.append(wb); ratio.append(wa / wb)
        ma, mb = max(ma, ka), max(mb, kb)
    return statistics.median(ta), statistics.median(tb), statistics.median(ratio), ma, mb

names = ["fib", "loop", "loop_global", "calls", "array", "record", "append", "append_global"]
print("%-14s %9s %9s %7s %10s %10s" % ("program", "ours ms", "lua ms", "ratio", "ours MB", "lua MB"))
for name in names:
    ours = [dqscript, os.path.join(here, "scripts", name + ".pas")]
    theirs = [lua, os.path.join(here, "lua", name + ".lua")]
    a, b, r, ma, mb = pairs(ours, theirs)
    print("%-14s %9.1f %9.1f %7.2f %10.1f %10.1f" % (name, a * 1e3, b * 1e3, r, ma / 1024, mb / 1024))
print()
print("%-14s %9s %9s %7s" % ("global/local", "global ms", "local ms", "ratio"))
for name in ["loop", "append"]:
    g = [dqscript, os.path.join(here, "scripts", name + "_global.pas")]
    l = [dqscript, os.path.join(here, "scripts", name + ".pas")]
    a, b, r, _, _ = pairs(g, l)
    print("%-14s %9.1f %9.1f %7.2f" % (name, a * 1e3, b * 1e3, r))
PY
