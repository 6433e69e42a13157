#!/usr/bin/env bash
# Writes cmake/startup-symbols.txt, the list of our own functions that the
# programs run as they start, from instruction profiles (valgrind's
# callgrind) of build/:
#   dqtool eval T.dqf '1+2'        one expression against a template
#   dqscript EMPTY.pas             an empty script
#   dqtool build T.dqf --pdf F     a template built and written out
#   wobeli                         the waybill program to its painted login
# The build places the listed functions side by side at the front of each
# program's code (cmake/Dovetail.cmake, dq_order_startup_code), so a start
# maps a few pages of our code instead of most of them. A function renamed
# since the list was written is only left where it falls; run this again
# after start-up paths change, then rebuild.
# Usage: scripts/startup-order.sh [build-dir]   (needs valgrind)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
build=$(cd "${1:-build}" && pwd)
command -v valgrind >/dev/null || { echo "valgrind not found (apt-get install valgrind)" >&2; exit 1; }
work=$(mktemp -d /tmp/dq-startup-order.XXXXXX)
trap 'rm -rf "$work"' EXIT
printf 'program Empty;\nbegin\nend.\n' >"$work/empty.pas"
mkdir "$work/home"
export QT_QPA_PLATFORM=offscreen DQ_RESOURCES="$top/resources" XDG_RUNTIME_DIR="$work" \
  XDG_CONFIG_HOME="$work/config" DQ_STARTUP_PROBE=1
"$build/bin/make_waybill_fixture" "$work/home" >/dev/null 2>&1

template="$top/tests/fixtures/dqf/bands.dqf"
profile() {
  local name=$1
  shift
  (cd "$work/home" && valgrind --tool=callgrind --demangle=no --dump-line=no \
    --callgrind-out-file="$work/$name.cg" "$@" >/dev/null 2>&1)
}
profile 1-eval "$build/bin/dqtool" eval "$template" 1+2
profile 2-script "$build/bin/dqscript" "$work/empty.pas"
profile 3-build "$build/bin/dqtool" build "$template" --pdf "$work/out.pdf"
profile 4-login "$build/bin/wobeli"

# The functions each profile ran in the program's own file (not in a shared
# library), the first profile's first; a name comes once.
python3 - "$work" >cmake/startup-symbols.txt <<'PY'
import glob, os, re, sys

work = sys.argv[1]
programs = ("/bin/dqtool", "/bin/dqscript", "/bin/wobeli")
seen, out = set(), []
for path in sorted(glob.glob(os.path.join(work, "*.cg"))):
    objects, functions, names = {}, {}, set()

    def name(table, text):
        # "(N) name" defines a short id, "(N)" reuses one.
        m = re.match(r"\((\d+)\)(?: (.*))?$", text)
        if not m:
            return text
        if m.group(2) is not None:
            table[m.group(1)] = m.group(2)
        return table.get(m.group(1))

    current = called = None
    for line in open(path, errors="replace"):
        key, _, value = line.rstrip("\n").partition("=")
        if key == "ob":
            current = name(objects, value)
        elif key == "cob":
            called = name(objects, value)
        elif key in ("fn", "cfn"):
            fn = name(functions, value)
            owner = called if key == "cfn" and called else current
            if key == "cfn":
                called = None
            if owner and owner.endswith(programs) and fn and not fn.startswith(("(", "0x")):
                names.add(fn)
    for fn in sorted(names):
        if fn not in seen:
            seen.add(fn)
            out.append(fn)
print("\n".join(out))
PY
echo "cmake/startup-symbols.txt: $(wc -l <cmake/startup-symbols.txt) functions"
