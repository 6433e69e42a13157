#!/bin/sh
# Start-up of the tools and the program, each a whole process, beside Lua:
#   lua5.4 -e ''                     the yardstick
#   dqscript EMPTY.pas               an empty script
#   dqtool eval T.dqf '1+2'          one expression against a template
#   wobeli to its painted login form (offscreen, DQ_STARTUP_PROBE=1)
# Runs them in turn, round after round, and prints for each the median
# processor time (user + system, the kernel's own accounting of the child),
# the median wall time and the median of the per-round ratios to Lua.
# With a second build directory (BEFORE) its tools run in the same rounds,
# each right after the first build's, and a last column gives the median of
# the per-round ratios of processor time, this build's to BEFORE's: a busy
# machine slows both alike.
# Usage: bench/startup.sh [build-dir] [runs] [BEFORE-build-dir]
#   (defaults: build, 21, none)
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-21}
before=""
if [ -n "$3" ]; then
    before=$(cd "$3" && pwd)
fi
lua=$(command -v lua5.4 || command -v lua || true)
if [ -z "$lua" ]; then
    echo "lua5.4 not found (apt-get install lua5.4)" >&2
    exit 1
fi
for dir in $build $before; do
    for tool in dqscript dqtool wobeli make_waybill_fixture; do
        if [ ! -x "$dir/bin/$tool" ]; then
            echo "missing $dir/bin/$tool (build it first)" >&2
            exit 1
        fi
    done
done
exec python3 - "$build" "$runs" "$lua" "$here/.." "$before" <<'PY'
import os, shutil, statistics, subprocess, sys, tempfile, time

build, runs, lua, top, before = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
work = tempfile.mkdtemp(prefix="dq-startup-")
empty = os.path.join(work, "empty.pas")
open(empty, "w").write("program Empty;\nbegin\nend.\n")
template = os.path.join(top, "tests/fixtures/dqf/bands.dqf")
home = os.path.join(work, "wobeli")
os.mkdir(home)
env = dict(os.environ, QT_QPA_PLATFORM="offscreen", DQ_RESOURCES=os.path.join(top, "resources"),
           XDG_RUNTIME_DIR=work, DQ_STARTUP_PROBE="1")

def run(cmd, cwd=None):
    """Processor and wall seconds of one whole process."""
    start = time.perf_counter()
    p = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: %s" % " ".join(cmd))
    return usage.ru_utime + usage.ru_stime, wall

def tools(dir):
    return [
        ("dqscript empty", [os.path.join(dir, "bin/dqscript"), empty], None),
        ("dqtool eval 1+2", [os.path.join(dir, "bin/dqtool"), "eval", template, "1+2"], None),
        ("wobeli to login", [os.path.join(dir, "bin/wobeli")], home),
    ]

cases = [("lua5.4 -e ''", [lua, "-e", ""], None, None)]
theirs = tools(before) if before else []
for i, (name, cmd, cwd) in enumerate(tools(build)):
    cases.append((name, cmd, cwd, None))
    if before:
        cases.append((name + " (before)", theirs[i][1], cwd, name))
# The program's first start makes its database and says so in a box that
# waits for a click; answer it once by making the database beforehand.
subprocess.run([os.path.join(build, "bin/make_waybill_fixture"), home], env=env,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
for _, cmd, cwd, _ in cases:
    run(cmd, cwd)  # warm the page cache
cpu = {c[0]: [] for c in cases}
wall = {c[0]: [] for c in cases}
ratio = {c[0]: [] for c in cases}
after = {c[0]: [] for c in cases}
for _ in range(runs):
    base = None
    for name, cmd, cwd, pair in cases:
        c, w = run(cmd, cwd)
        cpu[name].append(c)
        wall[name].append(w)
        if base is None:
            base = c
        ratio[name].append(c / base if base > 0 else float("nan"))
        if pair is not None and c > 0:
            after[pair].append(cpu[pair][-1] / c)
print("%-28s %10s %10s %12s%s" % ("", "cpu ms", "wall ms", "cpu / lua", "   after / before" if before else ""))
for name, _, _, _ in cases:
    line = "%-28s %10.1f %10.1f %12.1f" % (name, 1000 * statistics.median(cpu[name]),
                                           1000 * statistics.median(wall[name]),
                                           statistics.median(ratio[name]))
    if after[name]:
        line += "   %14.2f" % statistics.median(after[name])
    print(line)
shutil.rmtree(work, ignore_errors=True)
PY
