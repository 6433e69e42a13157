#!/bin/sh
# Runs each script of bench/scripts with dqscript, its twin of bench/lua with
# Lua 5.4 and its twin of bench/python with Python 3, whole processes all,
# in alternating rounds, and prints the median times, the medians of the
# per-round ratios (ours / Lua, ours / Python) and the peak memory of each
# process. Every process is started through /usr/bin/time, which reports
# that process's own peak (the driver's memory is not counted), and each
# side pays the same for it. The two global-variable scripts and their
# program forms (the work in a program's main block) are also set against
# their local twins.
# Usage: bench/compare_lua.sh [build-dir] [runs]   (defaults: build, 9)
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-9}
dqscript=$build/bin/dqscript
lua=$(command -v lua5.4 || command -v lua || true)
python=$(command -v /usr/bin/python3 || command -v python3 || true)
if [ ! -x "$dqscript" ]; then
    echo "missing $dqscript (build the dqscript target)" >&2
    exit 1
fi
if [ -z "$lua" ]; then
    echo "lua5.4 not found (apt-get install lua5.4)" >&2
    exit 1
fi
if [ ! -x /usr/bin/time ]; then
    echo "/usr/bin/time not found (apt-get install time)" >&2
    exit 1
fi
exec python3 - "$dqscript" "$lua" "$python" "$here" "$runs" <<'PY'
import os, statistics, subprocess, sys, tempfile, time

dqscript, lua, python, here, runs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
memfile = tempfile.NamedTemporaryFile(prefix="dq-bench-", suffix=".mem", delete=False).name

def run(cmd):
    """Wall seconds and peak resident kilobytes of one whole process."""
    start = time.perf_counter()
    p = subprocess.run(["/usr/bin/time", "-q", "-f", "%M", "-o", memfile] + cmd,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    wall = time.perf_counter() - start
    if p.returncode != 0 or b"ERROR" in p.stdout:
        sys.exit("%s failed: %s" % (" ".join(cmd), p.stdout.decode(errors="replace").strip()))
    with open(memfile) as f:
        kb = int(f.read().split()[-1])
    return wall, kb

def compare(cmds):
    """Median time and peak memory of each command, run in rounds, and the
    median ratio of the first one's time to each other's."""
    for c in cmds:
        run(c)  # warm-up, not counted
    times = [[] for _ in cmds]
    peaks = [0 for _ in cmds]
    ratios = [[] for _ in cmds]
    for _ in range(runs):
        walls = []
        for i, c in enumerate(cmds):
            w, kb = run(c)
            walls.append(w)
            times[i].append(w)
            peaks[i] = max(peaks[i], kb)
        for i in range(1, len(cmds)):
            ratios[i].append(walls[0] / walls[i])
    return ([statistics.median(t) for t in times], peaks,
            [statistics.median(r) if r else 1.0 for r in ratios])

names = ["fib", "loop", "loop_global", "calls", "array", "record", "append", "append_global"]
try:
    head = "%-14s %8s %8s %8s %8s %8s %8s %8s %8s" % (
        "program", "ours ms", "lua ms", "py ms", "/lua", "/py", "ours MB", "lua MB", "py MB")
    print(head)
    for name in names:
        cmds = [[dqscript, os.path.join(here, "scripts", name + ".pas")],
                [lua, os.path.join(here, "lua", name + ".lua")]]
        if python:
            cmds.append([python, os.path.join(here, "python", name + ".py")])
        t, m, r = compare(cmds)
        py_ms = "%8.1f" % (t[2] * 1e3) if python else "%8s" % "-"
        py_ratio = "%8.2f" % r[2] if python else "%8s" % "-"
        py_mb = "%8.1f" % (m[2] / 1024) if python else "%8s" % "-"
        print("%-14s %8.1f %8.1f %s %8.2f %s %8.1f %8.1f %s" % (
            name, t[0] * 1e3, t[1] * 1e3, py_ms, r[1], py_ratio, m[0] / 1024, m[1] / 1024, py_mb))
    print()
    print("%-14s %9s %9s %7s" % ("global/local", "global ms", "local ms", "ratio"))
    # The unit variables of a routine, and a program's variables used by
    # its main block, against the routine's locals.
    for name, form in [("loop", "global"), ("append", "global"), ("loop", "program"), ("append", "program")]:
        g = [dqscript, os.path.join(here, "scripts", name + "_" + form + ".pas")]
        l = [dqscript, os.path.join(here, "scripts", name + ".pas")]
        t, _, r = compare([g, l])
        print("%-14s %9.1f %9.1f %7.2f" % (name + " " + form, t[0] * 1e3, t[1] * 1e3, r[1]))
finally:
    os.unlink(memfile)
PY
