#!/usr/bin/env python3
"""Random script programs run by dqscript and by Free Pascal; their output
must agree line for line.

Each program uses the part of the language both accept: records, arrays of
records, var parameters (plain variables, elements and fields), nested loops
with break, continue and exit, exceptions raised and caught, Format, and
mixed Integer, Int64, Double, string and Char arithmetic. Values are kept
small (no overflow) and every division is guarded, so that the two sides
can only differ where the interpreter does.

Free Pascal gets the programs in batches, each program a procedure with its
declarations nested inside, so that one compile serves many programs.

    fpc_differential.py --dqscript PATH [--seed N] [--count N] [--keep DIR]

Exit status 0 when every program agrees; otherwise the first differences
are printed with their programs. A missing fpc is a failure, not a skip.
"""
import argparse
import concurrent.futures
import difflib
import os
import random
import shutil
import subprocess
import sys
import tempfile

BATCH = 60


class Gen:
    """One random program, rendered for either side."""

    def __init__(self, rnd):
        self.r = rnd
        self.depth = 0
        self.routines = []  # (name, kind, rendered text)
        self.funcs = []     # int functions callable in expressions: (name, raises)
        self.procs = []     # procedures with var parameters: (name, params)
        self.label = 0
        self.calls_left = 1
        # In a routine with var parameters: only its parameters and locals.
        # Var parameters are copied in and out, so a global the caller
        # passed is seen unchanged inside; Free Pascal passes an address.
        self.local = False

    # ---- expressions -------------------------------------------------
    def idx(self, n, scope):
        return "1 + Abs(%s) mod %d" % (self.iexpr(scope, 1), n)

    def ivar(self, scope):
        r = self.r.random()
        if self.local:
            return self.r.choice(scope["ints"])
        if r < 0.35:
            return self.r.choice(scope["ints"])
        if r < 0.5:
            return "ga[%s]" % self.idx(5, scope)
        if r < 0.6:
            return "gr.a"
        if r < 0.7:
            return "gra[%s].a" % self.idx(3, scope)
        if r < 0.8:
            return "(Ord(gc) mod 50)"
        if r < 0.9:
            return "Length(gs)"
        return "(gk mod 1000)"

    def iexpr(self, scope, depth=0):
        r = self.r.random()
        if depth > 2 or r < 0.3:
            # no literal 0, and divisors of at least 2: Free Pascal drops a
            # call multiplied by 0 or taken mod 1 when it folds constants
            return str(self.r.randint(1, 20)) if self.r.random() < 0.5 else self.ivar(scope)
        if r < 0.45 and self.funcs and depth < 2 and self.calls_left > 0 and not self.local:
            # One call a statement: the order in which Free Pascal works out
            # operands is its own.
            self.calls_left -= 1
            f = self.r.choice(self.funcs)
            return "%s(%s)" % (f, self.iexpr(scope, depth + 1))
        if r < 0.52:
            return "Trunc(%s)" % self.dexpr(scope, depth + 1)
        op = self.r.choice(["+", "-", "*", "div", "mod", "+", "-"])
        a = self.iexpr(scope, depth + 1)
        b = self.iexpr(scope, depth + 1)
        if op in ("div", "mod"):
            return "(%s %s (Abs(%s) + 2))" % (a, op, b)
        if op == "*":
            return "((%s mod 100) * (%s mod 100))" % (a, b)
        return "(%s %s %s)" % (a, op, b)

    def dexpr(self, scope, depth=0):
        r = self.r.random()
        if self.local and (depth > 2 or r < 0.5):
            return self.r.choice(scope["dbls"] + ["1.5", "2.25"])
        if depth > 2 or r < 0.3:
            return self.r.choice(["gd", "gr.d", "gra[%s].d" % self.idx(3, scope), "1.5", "2.25"])
        if r < 0.5:
            return "(%s * 1.5)" % self.iexpr(scope, depth + 1)
        if r < 0.65:
            return "(%s / 7)" % self.iexpr(scope, depth + 1)
        if r < 0.75:
            return "(%s + %s)" % (self.dexpr(scope, depth + 1), self.iexpr(scope, depth + 1))
        return "(%s - %s)" % (self.dexpr(scope, depth + 1), self.dexpr(scope, depth + 1))

    def sexpr(self, scope, depth=0):
        r = self.r.random()
        if self.local and (depth > 1 or r < 0.5):
            return self.r.choice(scope["strs"] + ["'x'", "'ab'"])
        if depth > 1 or r < 0.3:
            return self.r.choice(["gs", "gr.s", "gra[%s].s" % self.idx(3, scope), "'x'", "'ab'", "(gc + '')"])
        if r < 0.5:
            return "IntToStr(%s)" % self.iexpr(scope, depth + 1)
        if r < 0.7:
            return "Copy(%s, 1, 3)" % self.sexpr(scope, depth + 1)
        return "(%s + %s)" % (self.sexpr(scope, depth + 1), self.sexpr(scope, depth + 1))

    def bexpr(self, scope):
        r = self.r.random()
        a, b = self.iexpr(scope, 1), self.iexpr(scope, 1)
        if r < 0.4:
            return "(%s > %s)" % (a, b)
        if r < 0.6:
            return "((%s mod 3) = 0)" % a
        if r < 0.8:
            return "((%s < %s) and gb)" % (a, b)
        return "(not gb or (%s <> %s))" % (a, b)

    # ---- statements --------------------------------------------------
    def stmts(self, scope, n, loop=False):
        out = []
        for _ in range(n):
            out.extend(self.stmt(scope, loop))
        return out

    def block(self, scope, n, loop=False):
        self.depth += 1
        body = self.stmts(scope, n, loop)
        self.depth -= 1
        return ["begin"] + ["  " + l for l in body] + ["end"]

    def stmt(self, scope, loop):
        self.calls_left = 1
        r = self.r.random()
        if self.local and 0.12 <= r < 0.55 and not (0.34 <= r < 0.42):
            r = 0.05  # an assignment to a local instead of a global
        deep = self.depth >= 3
        if r < 0.12:
            value = self.iexpr(scope)
            # not the while counter, ints[0]
            v = self.r.choice(scope["ints"][1:] if self.local else
                              scope["ints"][1:] + ["ga[%s]" % self.tidx(5, scope), "gr.a", "gra[%s].a" % self.tidx(3, scope)])
            return ["%s := %s mod 1000;" % (v, value)]
        if r < 0.17:
            return ["gk := (gk * 3 + %s) mod 1000000;" % self.iexpr(scope)]
        if r < 0.23:
            # an Integer stored where a Double is declared, or a Double
            value = ("%s mod 1000" % self.iexpr(scope)) if self.r.random() < 0.4 else self.dexpr(scope)
            v = self.r.choice(["gd", "gr.d", "gra[%s].d" % self.tidx(3, scope)])
            return ["%s := %s;" % (v, value)]
        if r < 0.28:
            value = self.sexpr(scope)
            v = self.r.choice(["gs", "gr.s", "gra[%s].s" % self.tidx(3, scope)])
            return ["%s := Copy(%s, 1, 12);" % (v, value)]
        if r < 0.31:
            return ["gc := Chr(Ord('a') + Abs(%s) mod 26);" % self.iexpr(scope)]
        if r < 0.34:
            return ["gb := %s;" % self.bexpr(scope)]
        if r < 0.42:
            return self.echo(scope)
        if r < 0.5 and self.procs and not self.local:
            return [self.call(scope)]
        if r < 0.55:
            return self.decode(scope)
        if deep:
            return self.echo(scope)
        if r < 0.63:
            lines = ["if %s then" % self.bexpr(scope)] + self.block(scope, 2, loop)
            if self.r.random() < 0.5:
                lines[-1] = "end"
                lines += ["else"] + self.block(scope, 2, loop)
            lines[-1] += ";"
            return lines
        if r < 0.73 and scope["counters"]:
            c = scope["counters"].pop()
            try:
                lo, hi = self.r.randint(0, 3), self.r.randint(2, 6)
                d = self.r.choice(["to", "downto"])
                if d == "downto":
                    lo, hi = hi, lo
                body = self.block(scope, 3, True)
                inner = []
                if self.r.random() < 0.5:
                    inner.append("if %s = %d then %s;" % (c, self.r.randint(0, 6), self.r.choice(["break", "continue"])))
                body = [body[0]] + ["  " + l for l in inner] + body[1:]
                body[-1] += ";"
                return ["for %s := %d %s %d do" % (c, lo, d, hi)] + body
            finally:
                scope["counters"].append(c)
        if r < 0.78 and not scope.get("inwhile"):
            w = scope["ints"][0]
            scope["inwhile"] = True
            body = self.block(scope, 2, True)
            scope["inwhile"] = False
            body.insert(1, "  %s := %s + 1;" % (w, w))
            body[-1] += ";"
            return ["%s := 0;" % w, "while %s < %d do" % (w, self.r.randint(1, 4))] + body
        if r < 0.82 and loop:
            return ["if %s then %s;" % (self.bexpr(scope), self.r.choice(["break", "continue"]))]
        if r < 0.85 and scope["routine"]:
            return ["if %s then exit;" % self.bexpr(scope)]
        if r < 0.93:
            return self.trystmt(scope, loop)
        return ["if %s then raise Exception.Create('%s');" % (self.bexpr(scope), self.newlabel())]

    def newlabel(self):
        self.label += 1
        return "L%d" % self.label

    def echo(self, scope):
        r = self.r.random()
        if r < 0.4:
            return ["Echo(Format('%%d|%%s|%%.4f', [%s, %s, %s]));"
                    % (self.iexpr(scope), self.sexpr(scope), self.dexpr(scope))]
        if r < 0.6:
            return ["Echo(Format('%%d %%d', [Ord(gc), %s]));" % self.iexpr(scope)]
        if r < 0.8:
            return ["Echo(IntToStr(%s));" % self.iexpr(scope)]
        return ["Echo(%s);" % self.sexpr(scope)]

    def decode(self, scope):
        tgt = self.r.choice([
            "gw[1], gw[2], gw[3]",
            "gdr.y, gdr.m, gdr.d",
            "gw[%s], gdr.m, gw[3]" % self.lit(3),
        ])
        return ["DecodeDate(EncodeDate(%d, %d, %d), %s);" % (self.r.randint(1990, 2030), self.r.randint(1, 12),
                                                            self.r.randint(1, 28), tgt),
                "Echo(Format('%d-%d-%d|%d-%d-%d', [gw[1], gw[2], gw[3], gdr.y, gdr.m, gdr.d]));"]

    def tidx(self, n, scope):
        # The index of an element assigned to, made after the value: a
        # literal when the value calls a function, which may change what an
        # index reads (Free Pascal works the value out first).
        return self.lit(n) if self.calls_left == 0 else self.idx(n, scope)

    def lit(self, n):
        # An index of a var argument: a literal, as the interpreter reads
        # the index again when it writes the value back.
        return str(self.r.randint(1, n))

    def call(self, scope):
        name, params = self.r.choice(self.procs)
        args = []
        # distinct arguments: two var parameters never share a variable
        while True:
            args = self.call_args(scope, params)
            if len(set(args)) == len(args):
                return "%s(%s);" % (name, ", ".join(args))

    def call_args(self, scope, params):
        args = []
        for p in params:
            if p == "vi":
                args.append(self.r.choice(scope["ints"][1:] + ["ga[%s]" % self.lit(5), "gr.a",
                                                              "gra[%s].a" % self.lit(3)]))
            elif p == "vd":
                args.append(self.r.choice(["gd", "gr.d", "gra[%s].d" % self.lit(3)]))
            elif p == "vs":
                args.append(self.r.choice(["gs", "gr.s", "gra[%s].s" % self.lit(3)]))
            else:
                args.append(self.iexpr(scope))
        return args

    def trystmt(self, scope, loop):
        body = self.stmts(scope, 2, loop)
        if self.r.random() < 0.3:
            body.append("if %s then raise Exception.Create('%s');" % (self.bexpr(scope), self.newlabel()))
        lines = ["try"] + ["  " + l for l in body]
        if self.r.random() < 0.35:
            lines += ["finally", "  Echo('fin');", "end;"]
        elif self.r.random() < 0.5:
            lines += ["except", "  on E: Exception do Echo('caught ' + E.Message);", "end;"]
        else:
            lines += ["except", "  Echo('handled');", "end;"]
        return lines

    # ---- routines and the program -------------------------------------
    def routine_scope(self, params):
        return {"ints": ["w"] + [p for p in params] + ["t"], "counters": ["i", "j"], "routine": True,
                "dbls": [], "strs": []}

    def make_routines(self):
        n = self.r.randint(2, 4)
        for k in range(n):
            kind = self.r.choice(["func", "proc", "proc"])
            name = "F%d" % k if kind == "func" else "P%d" % k
            self.depth = 1
            if kind == "func":
                scope = self.routine_scope(["a"])
                raises = self.r.random() < 0.6
                body = []
                if raises:
                    body.append("if a mod 7 = 3 then raise Exception.Create('%s');" % self.newlabel())
                body += ["Result := 0; w := 0; t := a;"] + self.stmts(scope, self.r.randint(1, 3))
                body.append("Result := (t + %s) mod 1000;" % self.iexpr(scope, 1))
                head = "function %s(a: Integer): Integer;" % name
                self.routines.append((head, body))
                self.funcs.append(name)
            else:
                params = self.r.choice([["vi", "i"], ["vi", "vd"], ["vs", "vi"], ["vi", "vi", "i"]])
                names, decl, ints = [], [], []
                for idx, p in enumerate(params):
                    pn = "x%d" % idx
                    names.append(pn)
                    if p == "vi":
                        decl.append("var %s: Integer" % pn)
                        ints.append(pn)
                    elif p == "vd":
                        decl.append("var %s: Double" % pn)
                    elif p == "vs":
                        decl.append("var %s: string" % pn)
                    else:
                        decl.append("%s: Integer" % pn)
                        ints.append(pn)
                scope = self.routine_scope(ints)
                scope["dbls"] = [n for n, p in zip(names, params) if p == "vd"]
                scope["strs"] = [n for n, p in zip(names, params) if p == "vs"]
                self.local = True
                # Nothing raised leaves the routine: a var parameter is
                # written back only when the routine returns (Free Pascal
                # writes through at once).
                body = ["w := 0; t := 0;", "try"] + ["  " + l for l in self.stmts(scope, self.r.randint(2, 4))]
                body += ["except", "  Echo('stopped');", "end;"]
                for idx, p in enumerate(params):
                    if p == "vi":
                        body.append("x%d := (x%d + %s) mod 1000;" % (idx, idx, self.iexpr(scope, 1)))
                    elif p == "vd":
                        body.append("x%d := x%d + %s;" % (idx, idx, self.dexpr(scope, 1)))
                    elif p == "vs":
                        body.append("x%d := Copy(x%d + %s, 1, 10);" % (idx, idx, self.sexpr(scope, 1)))
                self.local = False
                head = "procedure %s(%s);" % (name, "; ".join(decl))
                self.routines.append((head, body))
                self.procs.append((name, params))

    def make(self):
        self.make_routines()
        self.depth = 0
        scope = {"ints": ["w", "gi", "gj"], "counters": ["i", "j", "k"], "routine": False}
        body = ["gs := 'q'; gc := 'c'; gb := True; gk := 7; gd := 0.5;"]
        body += self.stmts(scope, self.r.randint(5, 10))
        body += ["Echo(Format('end %d %d %d %s %s %.4f', [gi, gj, gk, gs, gc, gd]));",
                 "Echo(Format('rec %d %s %.4f', [gr.a, gr.s, gr.d]));",
                 "for i := 1 to 5 do Echo(IntToStr(ga[i]));",
                 "for i := 1 to 3 do Echo(Format('%d %s %.4f', [gra[i].a, gra[i].s, gra[i].d]));"]
        self.main = body
        return self


TYPES = ["R = record a: Integer; d: Double; s: string; end;",
         "DR = record y, m, d: Word; end;"]
GLOBALS = ["gi, gj, w, i, j, k: Integer;", "gk: Int64;", "gd: Double;", "gs: string;", "gc: Char;", "gb: Boolean;",
           "gr: R;", "ga: array [1..5] of Integer;", "gra: array [1..3] of R;", "gw: array [1..3] of Word;",
           "gdr: DR;"]
LOCALS = "var w, t, i, j: Integer;"


def render_ours(g):
    out = ["program Gen;"] + ["type " + t for t in TYPES] + ["var"] + ["  " + v for v in GLOBALS]
    for head, body in g.routines:
        out += [head, LOCALS, "begin"] + ["  " + l for l in body] + ["end;"]
    out += ["begin"] + ["  " + l for l in g.main] + ["end."]
    return "\n".join(out) + "\n"


def render_fpc(g, n):
    # The program's globals become the locals of one procedure, its
    # routines nested in it; initial values as the interpreter gives them.
    out = ["procedure Prog%d;" % n] + ["type " + t for t in TYPES] + ["var"] + ["  " + v for v in GLOBALS]
    for head, body in g.routines:
        out += [head, LOCALS, "begin"] + ["  " + l for l in body] + ["end;"]
    init = ["gi := 0; gj := 0; w := 0; gk := 0; gd := 0; gs := ''; gc := ' '; gb := False;",
            "gr.a := 0; gr.d := 0; gr.s := ''; gdr.y := 0; gdr.m := 0; gdr.d := 0;",
            "for i := 1 to 5 do ga[i] := 0;",
            "for i := 1 to 3 do begin gra[i].a := 0; gra[i].d := 0; gra[i].s := ''; gw[i] := 0; end;"]
    out += ["begin"] + ["  " + l for l in init + g.main] + ["end;"]
    return "\n".join(out) + "\n"


def fpc_batch(fpc, programs, first, workdir):
    # {$B+}: both operands of and/or are evaluated, as the interpreter does.
    src = ["{$mode objfpc}{$H+}{$B+}", "program batch;", "uses SysUtils;",
           "procedure Echo(const s: string); begin writeln(s); end;"]
    for k, g in enumerate(programs):
        src.append(render_fpc(g, first + k))
    src.append("begin")
    for k in range(len(programs)):
        n = first + k
        src.append("  writeln('=== %d'); try Prog%d; except writeln('UNCAUGHT'); end;" % (n, n))
    src.append("end.")
    path = os.path.join(workdir, "batch%d.pas" % first)
    with open(path, "w") as f:
        f.write("\n".join(src) + "\n")
    res = subprocess.run([fpc, "-v0", "-O1", "-FE" + workdir, path], capture_output=True, text=True)
    exe = os.path.join(workdir, "batch%d" % first)
    if res.returncode != 0 or not os.path.exists(exe):
        raise SystemExit("fpc could not compile %s:\n%s%s" % (path, res.stdout, res.stderr))
    run = subprocess.run([exe], capture_output=True, text=True, timeout=120)
    outputs, cur = {}, None
    for line in run.stdout.splitlines():
        if line.startswith("=== "):
            cur = int(line[4:])
            outputs[cur] = []
        elif cur is not None:
            outputs[cur].append(line)
    return outputs


def run_ours(dqscript, path):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8", TZ="UTC")
    res = subprocess.run([dqscript, path], capture_output=True, text=True, timeout=60, env=env)
    lines = res.stdout.splitlines()
    if res.returncode != 0:
        # the tool's own report of the error that ended the run
        if lines and lines[-1].startswith("ERROR "):
            lines.pop()
        lines.append("UNCAUGHT")
    return lines, res.stdout + res.stderr


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dqscript", required=True)
    ap.add_argument("--seed", type=int, default=20261216)
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--keep", help="folder to keep the programs in")
    args = ap.parse_args()
    fpc = shutil.which("fpc")
    if not fpc:
        print("fpc (Debian package fp-compiler) is not installed: the differential test cannot run")
        return 1
    workdir = args.keep or tempfile.mkdtemp(prefix="dq-fpcdiff-")
    os.makedirs(workdir, exist_ok=True)
    rnd = random.Random(args.seed)
    programs = [Gen(random.Random(rnd.getrandbits(64))).make() for _ in range(args.count)]
    paths = []
    for n, g in enumerate(programs):
        p = os.path.join(workdir, "p%d.pas" % n)
        with open(p, "w") as f:
            f.write(render_ours(g))
        paths.append(p)
    workers = max(1, min(4, os.cpu_count() or 1))
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        batches = [pool.submit(fpc_batch, fpc, programs[i:i + BATCH], i, workdir)
                   for i in range(0, len(programs), BATCH)]
        ours = list(pool.map(lambda p: run_ours(args.dqscript, p), paths))
        theirs = {}
        for b in batches:
            theirs.update(b.result())
    bad = [n for n in range(len(programs)) if ours[n][0] != theirs.get(n)]
    if not args.keep and not bad:
        shutil.rmtree(workdir, ignore_errors=True)
    print("%d of %d programs agree" % (len(programs) - len(bad), len(programs)))
    for n in bad[:3]:
        print("--- program %d (%s)" % (n, paths[n]))
        print(render_ours(programs[n]))
        print("--- dqscript | fpc:")
        print("\n".join(difflib.unified_diff(ours[n][0], theirs.get(n, []), "dqscript", "fpc", lineterm="", n=2)))
        print(ours[n][1][-300:])
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
