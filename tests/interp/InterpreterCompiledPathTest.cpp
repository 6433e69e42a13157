// The compiled path against the token interpreter: every script runs both
// ways and must give the same value, output lines, error code, text,
// position and line.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "ScriptTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

struct TCompiledPathOutcome
{
    TRunResult Run;
    QStringList Echo;
    int Compiled = 0;
};

// Used: the text of a unit named Other that the script may use.
TCompiledPathOutcome RunOnePath(const QString &Source, int Mode, const QString &Used = QString())
{
    SetInterpreterCompiledPath(Mode);
    TInterpreterProgram program;
    if (!Used.isEmpty())
        program.OnGetUnitSource = [Used](const QString &Name, QString &Text, bool &Done) {
            if (Name.compare(QLatin1String("Other"), Qt::CaseInsensitive) == 0) {
                Text = Used;
                Done = true;
            }
        };
    TCompiledPathOutcome out;
    out.Run = RunScript(Source, &program);
    out.Echo = EchoLines();
    out.Compiled = program.CompiledCode().CompiledCount();
    SetInterpreterCompiledPath(-1);
    return out;
}

// Runs Source both ways; returns how many routines the compiled run compiled.
int ExpectSamePaths(const QString &Name, const QString &Source, const QString &Used = QString())
{
    const TCompiledPathOutcome token = RunOnePath(Source, 0, Used);
    const TCompiledPathOutcome compiled = RunOnePath(Source, 1, Used);
    EXPECT_EQ(token.Compiled, 0) << Name.toStdString();
    EXPECT_EQ(VarToStr(token.Run.Value), VarToStr(compiled.Run.Value)) << Name.toStdString();
    EXPECT_EQ(token.Run.Value.Type(), compiled.Run.Value.Type()) << Name.toStdString();
    EXPECT_EQ(token.Run.Code, compiled.Run.Code) << Name.toStdString();
    EXPECT_EQ(token.Run.Message, compiled.Run.Message) << Name.toStdString();
    EXPECT_EQ(token.Run.Pos, compiled.Run.Pos) << Name.toStdString();
    EXPECT_EQ(token.Run.Line, compiled.Run.Line) << Name.toStdString();
    EXPECT_EQ(token.Echo, compiled.Echo) << Name.toStdString();
    return compiled.Compiled;
}

QString ReadScript(const QString &Path)
{
    QFile f(Path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << Path.toStdString();
    return QString::fromUtf8(f.readAll());
}

} // namespace

// A speed script at a test's size: every count of ten thousand or more
// becomes a thousand, and Fib's argument twelve. The routines and their
// shapes stay; only the number of rounds falls.
static QString AtTestSize(QString Source)
{
    Source.replace(QRegularExpression(QStringLiteral("\\b[0-9]{5,}\\b")), QStringLiteral("1000"));
    Source.replace(QRegularExpression(QStringLiteral("Fib\\([0-9]+\\);")), QStringLiteral("Fib(12);"));
    return Source;
}

// The speed scripts: the routines that compile must compile, and give what
// the token interpreter gives.
TEST(InterpreterCompiledPath, BenchScriptsMatchAndCompile)
{
    const QString dir = DQFixturePath(QStringLiteral("../../bench/scripts"));
    const struct
    {
        const char *Name;
        int MinCompiled;
    } cases[] = {{"fib", 2}, {"loop", 1}, {"loop_global", 1}, {"calls", 2},
                 {"append", 1}, {"append_global", 1}, {"array", 1}, {"record", 1},
                 {"loop_program", 1}, {"append_program", 1}};
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.Name);
        const QString source = ReadScript(dir + "/" + name + ".pas");
        const QString small = AtTestSize(source);
        EXPECT_NE(small, source) << c.Name;
        EXPECT_GE(ExpectSamePaths(name, small), c.MinCompiled) << c.Name;
    }
}

// The script fixtures (all but the one that only a statement hook stops).
TEST(InterpreterCompiledPath, FixtureScriptsMatch)
{
    const QDir dir(DQFixturePath(QStringLiteral("fuzz-script")));
    int seen = 0;
    for (const QString &file : dir.entryList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name)) {
        if (file == QLatin1String("endless.pas"))
            continue;
        ExpectSamePaths(file, ReadScript(dir.filePath(file)));
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

// Shapes the compiler takes, and errors raised inside compiled routines at
// the positions the token interpreter gives them.
TEST(InterpreterCompiledPath, ShapesAndErrorsMatch)
{
    const char *scripts[] = {
        // arithmetic, comparisons and operator priorities
        "unit T;\nfunction main: Integer;\nvar a, b: Integer; f: Double; s: string; ok: Boolean;\nbegin\n"
        "  a := 7; b := -3; f := a / 2; s := 'x' + IntToStr(a * b - 1);\n"
        "  ok := (a > b) and not (a = b) or (a <= 2);\n"
        "  Echo(f); Echo(s); Echo(ok); Echo(a div 2 + a mod 3 xor 1 shl 2);\n"
        "  Result := a * b + 2 * -a;\nend;\nend.",
        // loops with break, continue and exit; downto; repeat
        "unit T;\nfunction main: Integer;\nvar i, n: Integer;\nbegin\n  n := 0;\n"
        "  for i := 10 downto 1 do begin if i = 8 then continue; if i = 3 then break; n := n + i; end;\n"
        "  while n > 0 do begin n := n - 7; if n < 5 then break; end;\n"
        "  repeat n := n + 1 until n >= 9;\n  Echo(n);\n  if n = 9 then exit;\n  Result := 99;\nend;\nend.",
        // calls with conversion of arguments, procedures, recursion, unit variables
        "unit T;\nvar total: Integer; txt: string;\n"
        "procedure Add(x: Integer);\nbegin\n  total := total + x;\nend;\n"
        "function Half(d: Double): Double;\nbegin\n  Result := d / 2;\nend;\n"
        "function Fact(n: Integer): Integer;\nbegin\n  if n <= 1 then Result := 1 else Result := n * Fact(n - 1);\nend;\n"
        "function main: Integer;\nbegin\n  total := 0; txt := '';\n  Add(3); Add(Fact(5));\n"
        "  txt := txt + FloatToStr(Half(5));\n  Echo(txt);\n  Result := total;\nend;\nend.",
        // a native procedure with a var argument on a local
        "unit T;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  i := 1; Inc(i); Inc(i, 5);\n  Result := i;\nend;\nend.",
        // division by zero inside a called routine
        "unit T;\nfunction D(a, b: Integer): Integer;\nbegin\n  Result := a div b;\nend;\n"
        "function main: Integer;\nbegin\n  Result := D(1, 0);\nend;\nend.",
        // a text where a number is wanted
        "unit T;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  i := 'abc';\n  Result := i;\nend;\nend.",
        // break outside a loop
        "unit T;\nfunction main: Integer;\nbegin\n  Result := 2;\n  break;\n  Result := 1;\nend;\nend.",
        "unit T;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  i := 1 + 'abc';\n  Result := i;\nend;\nend.",
        // conditions of the wrong kind
        "unit T;\nfunction main: Integer;\nbegin\n  if 1 then Result := 1;\nend;\nend.",
        "unit T;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  i := 0;\n  while i do i := i + 1;\nend;\nend.",
        "unit T;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  i := 0;\n  repeat i := i + 1 until i;\nend;\nend.",
        "unit T;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  for i := 'a' to 3 do ;\nend;\nend.",
        // an unknown name, and raising from a native function
        "unit T;\nfunction main: Integer;\nbegin\n  Result := Nowhere(1);\nend;\nend.",
        "unit T;\nfunction main: Integer;\nbegin\n  Result := StrToInt('x');\nend;\nend.",
        // recursion beyond the limits
        "unit T;\nfunction R(n: Integer): Integer;\nbegin\n  Result := R(n + 1);\nend;\n"
        "function main: Integer;\nbegin\n  Result := R(0);\nend;\nend.",
        // what a procedure's last statement leaves as the run's value
        "unit T;\nvar g: Integer;\nprocedure main;\nvar s: string;\nbegin\n  g := 4;\n  s := 'a' + 'b';\nend;\nend.",
        "unit T;\nfunction F(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
        "procedure main;\nbegin\n  F(21);\nend;\nend.",
        "unit T;\nprocedure main;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do i := i;\nend;\nend.",
        // appending to texts, local and unit
        "unit T;\nvar g: string;\nfunction main: string;\nvar s, t: string; i: Integer;\nbegin\n  s := ''; t := 'yz'; g := '';\n"
        "  for i := 1 to 5 do begin s := s + 'x'; s := s + t; g := g + s; end;\n  Result := s + g;\nend;\nend.",
        // exit with a value: converted to the result's type, from loops and
        // calls, a value of the wrong kind, and a procedure's
        "unit T;\nfunction F(n: Integer): Double;\nvar i: Integer;\nbegin\n  for i := 1 to 10 do if i = n then exit(i / 2);\n"
        "  Result := -1;\nend;\nfunction main: Integer;\nbegin\n  Echo(F(3)); Echo(F(20));\n  exit(Round(F(4)) + 1);\n"
        "  Result := 0;\nend;\nend.",
        "unit T;\nfunction main: Integer;\nbegin\n  exit('abc');\nend;\nend.",
        "unit T;\nprocedure P;\nbegin\n  exit(1);\nend;\nfunction main: Integer;\nbegin\n  P;\n  Result := 2;\nend;\nend.",
        // an array argument is refused at the call
        "unit T;\nfunction F(a: Integer): Integer;\nbegin\n  Result := a;\nend;\n"
        "function main: Integer;\nvar x: array [1..3] of Integer;\nbegin\n  Result := F(x);\nend;\nend.",
    };
    for (const char *s : scripts)
        ExpectSamePaths(QString::fromUtf8(s).section(QChar(10), 2, 4), QString::fromUtf8(s));
}

// Elements of local arrays read and written in compiled routines: every
// script must compile its main routine and match the token interpreter,
// errors (bounds, index count, index and value kinds) at the same places.
TEST(InterpreterCompiledPath, ArrayElementsMatch)
{
    const char *head = "unit T;\nfunction main: Integer;\n";
    const struct
    {
        const char *Vars;
        const char *Body;
    } cases[] = {
        // Integer elements, lower bound other than 1, index expressions
        {"var i, s: Integer; a: array [5..9] of Integer;",
         "for i := 5 to 9 do a[i] := i * i;\n  s := 0;\n  for i := 9 downto 5 do s := s * 3 + a[i] - a[(i - 5) div 2 + 5];\n"
         "  Result := s;"},
        // elements of other kinds: conversion on write, texts, Doubles, Variants
        {"var a: array [1..3] of Double; t: array [0..2] of string; v: array [1..2] of Variant;",
         "a[1] := 2; a[2] := a[1] / 4; t[0] := 'x'; t[1] := t[0] + 'y'; v[1] := 'z'; v[2] := 7;\n"
         "  Echo(a[2]); Echo(t[1]); Echo(v[1] + t[0]); a[3] := '1.5';\n  Result := v[2] + Length(t[1]);"},
        // two dimensions
        {"var i, j: Integer; m: array [1..3, 0..1] of Integer;",
         "for i := 1 to 3 do for j := 0 to 1 do m[i, j] := i * 10 + j;\n  Result := m[3, 1] + m[2, 0];"},
        // the index read before the value: the value may change it
        {"var i: Integer; a: array [1..3] of Integer;",
         "i := 1; a[2] := 0;\n  a[i] := Sqr(i + 1);\n  Result := a[1] + a[2];"},
        // errors: out of bounds on read and write, too many and too few
        // indexes, an index or a value that is not a number
        {"var a: array [1..3] of Integer;", "Result := a[4];"},
        {"var a: array [1..3] of Integer;", "a[0] := 1;"},
        {"var i: Integer; a: array [1..3] of Integer;", "i := -7;\n  Result := a[i] + 1;"},
        {"var a: array [1..3] of Integer;", "Result := a[1, 2];"},
        {"var m: array [1..2, 1..2] of Integer;", "m[1] := 5;"},
        {"var a: array [1..3] of Integer;", "Result := a['x'];"},
        {"var a: array [1..3] of Integer;", "a[2] := 'abc';"},
        {"var a: array [1..3] of Integer;", "a['q'] := 1;"},
        {"var a: array [1..3] of Integer;", "a[1] := 2;\n  Result := a[1] + 'abc';"},
    };
    for (const auto &c : cases) {
        const QString source = QString::fromUtf8(head) + QString::fromUtf8(c.Vars) + "\nbegin\n  " +
                               QString::fromUtf8(c.Body) + "\nend;\nend.";
        EXPECT_EQ(ExpectSamePaths(QString::fromUtf8(c.Body), source), 1) << c.Body;
    }
}

// Fields of local records read and written in compiled routines, matched
// against the token interpreter; Compiles says whether main must compile
// (a field the compiler leaves alone sends the routine back whole).
TEST(InterpreterCompiledPath, RecordFieldsMatch)
{
    const char *head = "unit T;\ntype TInner = record A: Integer; end;\n"
                       "type TRec = record X, Y: Integer; S: string; D: Double; V: Variant; B: Boolean; Inner: TInner; end;\n"
                       "function main: Integer;\nvar p, q: TRec; i: Integer;\nbegin\n  ";
    const struct
    {
        const char *Body;
        bool Compiles;
    } cases[] = {
        {"p.X := 3; p.Y := p.X * 2 - 1; p.S := 'a' + IntToStr(p.Y); p.D := p.X / 4; p.B := p.X > 2;\n"
         "  Echo(p.S); Echo(p.D); Echo(p.B);\n  Result := p.X + p.Y;", true},
        // fresh fields, conversion on write, a Variant field
        {"Echo(p.S = ''); Echo(p.X); p.X := '12'; p.D := 2; p.V := 'v'; p.V := p.V + p.S;\n"
         "  Echo(p.V); Result := p.X;", true},
        // two records of one type stay apart; fields in loops and conditions
        {"for i := 1 to 5 do begin p.X := i; q.X := q.X + p.X; if q.X > 6 then q.Y := q.Y + 1; end;\n"
         "  Result := p.X * 100 + q.X * 10 + q.Y;", true},
        // errors: a text into an Integer field, an operand of the wrong kind
        {"p.X := 'abc';", true},
        {"p.S := 'x';\n  Result := p.S + 1;", true},
        {"p.B := True;\n  if p.X then Result := 1;", true},
        // a record kept in a Variant field, read back through the general lookup;
        // a record variable given something else
        {"q.X := 4; p.V := q;\n  q := p.V;\n  Result := q.X;", true},
        {"p := 5;\n  Result := p.X;", true},
        {"p := 5;\n  p.Y := 2;", true},
        // a whole record copied: the copy's fields are its own
        {"p.X := 1; q := p; q.X := 2;\n  Result := p.X * 10 + q.X;", true},
        // in a loop: the record a name holds changes between rounds, and a
        // Variant field holds an Integer in some rounds and not in others
        {"for i := 1 to 6 do begin\n    p.X := i; if i mod 2 = 0 then q := p; Result := Result * 10 + q.X;\n"
         "    if i mod 3 = 0 then p.V := i / 2 else p.V := i; q.Y := p.V + q.Y; p.D := p.V + 1; Echo(p.D);\n  end;\n"
         "  Result := Result + q.Y;", true},
        // what the compiler leaves to the token interpreter: a field of a
        // field, an unknown field
        {"p.Inner.A := 4;\n  Result := p.Inner.A;", false},
        {"Result := p.Z;", false},
    };
    for (const auto &c : cases) {
        const QString source = QString::fromUtf8(head) + QString::fromUtf8(c.Body) + "\nend;\nend.";
        EXPECT_EQ(ExpectSamePaths(QString::fromUtf8(c.Body), source), c.Compiles ? 1 : 0) << c.Body;
    }
}

// Script routines with var parameters, called from compiled routines and
// compiled themselves: what is written back, to which variables, and what
// happens when the routine fails before it returns.
TEST(InterpreterCompiledPath, VarParametersMatch)
{
    const char *head = "unit T;\ntype R = record f: Integer; end;\n"
                       "var g: Integer; gs: string; ga: array [1..2] of Integer; gr: R;\n"
                       "procedure Bump(var x: Integer; by: Integer);\nbegin\n  x := x + by;\nend;\n"
                       "procedure Swap(var a, b: Variant);\nvar t: Variant;\nbegin\n  t := a; a := b; b := t;\nend;\n"
                       "function Tail(var s: string): Integer;\nbegin\n  s := s + '!';\n  Result := Length(s);\nend;\n"
                       "procedure Fail(var x: Integer);\nbegin\n  x := 99;\n  x := x div 0;\nend;\n"
                       "function main: Integer;\nvar i, j: Integer; s: string; v, w: Variant; d: Double;\n"
                       "  a: array [0..2] of Integer; r: R;\nbegin\n  ";
    // Compiled: how many routines the compiled run compiles (main and the
    // routines it calls).
    const struct
    {
        const char *Body;
        int Compiled;
    } cases[] = {
        // locals, unit variables, results used in expressions
        {"i := 1; g := 10; Bump(i, 2); Bump(g, i); Bump(i, Tail(s));\n  Echo(s); Result := i * 100 + g;", 3},
        {"gs := 'a'; s := 'b'; j := Tail(gs) + Tail(s) * 10;\n  Echo(gs + s); Result := j;", 2},
        {"v := 1; w := 'two'; Swap(v, w);\n  Echo(v); Echo(w); Result := w;", 2},
        // elements and fields, of locals and of unit variables
        {"a[1] := 1; i := 1; Bump(a[i], 2); r.f := 3; Bump(r.f, a[1]);\n  ga[2] := 4; Bump(ga[i + 1], 1); "
         "gr.f := 6; Bump(gr.f, 1);\n  Result := a[1] * 1000 + r.f * 100 + ga[2] * 10 + gr.f;", 2},
        // an expression, a bracketed name or a signed one names no
        // storage: refused, naming the argument
        {"i := 5; Bump(i + 0, 1);", 2},
        {"i := 5; Bump((i), 1);", 2},
        {"i := 5; Bump(+i, 1);", 2},
        {"i := 5; Bump(Tail(s), 1);", 3},
        // conversion into and out of the parameter's type
        {"d := 2.5; Bump(d, 1);\n  Echo(d); s := '7'; Bump(s, 1);\n  Echo(s); Result := 0;", 2},
        {"s := 'abc';\n  Bump(s, 1);", 2},
        // a failure inside leaves the variable as it was
        {"i := 3;\n  try Fail(i); except Echo(i); end;\n  Result := i;", 2},
        {"i := 3;\n  Fail(i);", 2},
        // several calls in a row, each written back before the next
        {"i := 1; Bump(i, 1); Swap(v, w); j := 0; Bump(j, i);\n  Result := j;", 3},
    };
    for (const auto &c : cases) {
        const QString source = QString::fromUtf8(head) + QString::fromUtf8(c.Body) + "\nend;\nend.";
        EXPECT_EQ(ExpectSamePaths(QString::fromUtf8(c.Body), source), c.Compiled) << c.Body;
    }
}

// case statements in compiled routines: labels, ranges, lists, else, the
// labels worked out up to the matching branch, and the errors of
// selectors and labels that are not Integers.
TEST(InterpreterCompiledPath, CaseStatementsMatch)
{
    const char *head = "unit T;\nvar calls: Integer;\n"
                       "function L(n: Integer): Integer;\nbegin\n  calls := calls + 1;\n  Result := n;\nend;\n"
                       "function main: Integer;\nvar i, s: Integer;\nbegin\n  calls := 0; s := 0;\n  ";
    // Compiled: how many routines the compiled run compiles (main, and L
    // where it is called).
    const struct
    {
        const char *Body;
        int Compiled;
    } cases[] = {
        {"for i := 0 to 12 do\n    case i of\n      1: s := s + 1;\n      2, 4: s := s + 10;\n"
         "      5..7, 9: begin s := s + 100; if i = 6 then break; end;\n    else s := s + 1000;\n    end;\n"
         "  Result := s;", 1},
        {"for i := 1 to 4 do\n    case i * 2 of\n      2: s := s + 1;\n      6: continue;\n    end;\n  Result := s;", 1},
        // labels are worked out up to the branch that matches, not after
        {"case 3 of\n    L(1) + 0..L(2) + 0: s := 1;\n    L(3) + 0, L(4) + 0: s := 2;\n    L(5) + 0: s := 3;\n  end;\n"
         "  Result := s * 10 + calls;", 2},
        {"case 7 of\n    1: s := 1;\n  else\n    s := L(2);\n  end;\n  Result := s + calls;", 2},
        // errors: a selector or label that is not an Integer
        {"case 'a' of\n    1: s := 1;\n  end;", 1},
        {"case 1 of\n    1 + 0.5: s := 1;\n  end;", 1},
        // (a label beginning with a Float ends the labels: an error the
        // token interpreter reports)
        {"case 1 of\n    1.5: s := 1;\n  end;", 0},
        {"case 2 of\n    1..'x': s := 1;\n  end;", 1},
        {"case 1 of\n    1: s := 1 div s;\n  end;", 1},
        // an else with more than one statement stays with the token interpreter
        {"case 9 of\n    1: s := 1;\n  else\n    s := 2; s := s + 3;\n  end;\n  Result := s;", 0},
    };
    for (const auto &c : cases) {
        const QString source = QString::fromUtf8(head) + QString::fromUtf8(c.Body) + "\nend;\nend.";
        EXPECT_EQ(ExpectSamePaths(QString::fromUtf8(c.Body), source), c.Compiled) << c.Body;
    }
}

// Integer and Boolean work done without general values, and the cases it
// must leave to the general rules: results beyond 32 bits, division by 0
// and -1, targets of other declared types, operands that are not Integers,
// unit variables as counters and targets, calls whose arguments are not of
// the parameter's type, and records whose fields hold general values.
TEST(InterpreterCompiledPath, IntegerFastPathsMatch)
{
    const char *head = "unit T;\nvar g: Integer; gs: string; gv: Variant;\n"
                       "type TRec = record X: Integer; V: Variant; B: Boolean; D: Double; end;\n"
                       "function Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
                       "function Any(v: Variant; d: Double): Variant;\nbegin\n  Result := v + d;\nend;\n"
                       "function main: Variant;\nvar i, j: Integer; d: Double; b: Boolean; v: Variant; s: string; p: TRec;\n"
                       "begin\n  ";
    const char *bodies[] = {
        // beyond 32 bits: into a Variant, into an Integer, in a comparison
        "i := 2147483647; v := i + 1; Echo(v); v := i * i; Echo(v); v := -i - 2; Echo(v);\n"
        "  b := i + 1 > i; Echo(b); Result := i - -1;",
        "i := 2147483647;\n  j := i + 1;",
        "i := -2147483647 - 1; v := -i; Echo(v); Result := i div -1;",
        // div, mod, shifts and bits, division by zero
        "i := -17; j := 5; Echo(i div j); Echo(i mod j); Echo(i shl 3); Echo(i shr 28);\n"
        "  Echo(i and j); Echo(i or j); Result := i xor j;",
        "i := 5; j := 0;\n  Result := i mod j;",
        "i := 5;\n  Result := i / 0;",
        // targets of other declared types, and values of other kinds
        "i := 3; d := i + 1; b := i > 2; v := i * 3; s := i - 1; Echo(d); Echo(b); Echo(v);\n"
        "  Result := s;",
        "i := 3;\n  b := i + 1;",
        "d := 2.5; i := 2; v := d + i; Echo(v); b := d > i; Echo(b); Result := i * d;",
        "v := 'ab'; i := 1;\n  Result := v + i;",
        // a Variant local starts as Null
        "i := 1; Echo(VarToStr(v + i) = ''); Result := v + i;",
        // unit variables: as counters, targets of other types, changing kind
        "g := 0; for g := 3 downto 1 do i := i + g;\n  Echo(g); gs := g + i; gv := g; gv := gv + 'x';\n"
        "  Echo(gs); Result := gv;",
        "gv := 1; for i := 1 to 3 do gv := gv + i;\n  gv := 'k' + gv;\n  Result := gv;",
        // a unit variable plus a literal into unit variables of each kind;
        // Variant and text counters; a sum past 32 bits into an Integer one
        "g := 5; gs := 'a'; gv := 'b';\n  g := g + 1; gs := g + 2; gv := g * 3; Echo(gs); Echo(gv);\n"
        "  for gv := 1 to 3 do g := g + 1;\n  Echo(gv); gv := 'x'; gv := gv + 1;\n  Result := g;",
        "gs := '';\n  for gs := 1 to 2 do g := g + 1;",
        "g := 2147483647;\n  g := g + 1;",
        // calls: converted arguments, Variant parameters, calls as arguments
        "Echo(Twice(2.6)); Echo(Twice('21')); Echo(Any(1, 2)); Echo(Any('a', 3));\n"
        "  Result := Twice(Twice(Twice(1)));",
        "Result := Twice('abc');",
        "Result := Twice(2147483647);",
        // record fields holding general values
        "p.V := 'x'; p.V := 3; p.V := p.V + 1; p.X := p.V * 2; p.B := p.X > 3; p.D := p.X;\n"
        "  Echo(p.V); Echo(p.B); Echo(p.D); Result := p.X;",
        "p.V := 'x';\n  p.X := p.V;",
        "p.X := 2147483647;\n  p.X := p.X + 1;",
    };
    for (const char *b : bodies) {
        const QString source = QString::fromUtf8(head) + QString::fromUtf8(b) + "\nend;\nend.";
        EXPECT_GE(ExpectSamePaths(QString::fromUtf8(b), source), 1) << b;
    }
}

// const sections of routines and routines without parameters called
// without brackets: each script compiles the routines it names and gives
// what the token interpreter gives, errors at the same places.
TEST(InterpreterCompiledPath, ConstantsAndBareCallsMatch)
{
    const char *head = "unit T;\nvar g, calls: Integer;\n"
                       "function Next: Integer;\nbegin\n  calls := calls + 1;\n  Result := calls * 10;\nend;\n"
                       "function Ready: Boolean;\nbegin\n  Result := calls > 2;\nend;\n"
                       "function Broken: Integer;\nvar z: Integer;\nbegin\n  z := 0;\n  Result := 1 div z;\nend;\n";
    const struct
    {
        const char *Routines;
        int Compiled; // routines the compiled run compiles
    } cases[] = {
        // constants of every plain kind, made of literals, earlier constants,
        // locals and unit variables, made afresh on each call
        {"function F(n: Integer): string;\nconst k = 3; s = 'x' + 'y'; big = k * 1000 + 7;\n"
         "var i: Integer;\nconst neg = -k; f = k / 2; b = not (k > 2); u = g + 1;\n"
         "begin\n  i := n + big + neg;\n  g := g + 1;\n  Echo(i); Echo(f); Echo(b); Echo(u);\n  Result := s;\nend;\n"
         "function main: string;\nbegin\n  g := 5;\n  Result := F(1) + F(2);\nend;\n",
         2},
        // a constant is a variable of no declared type: it may be assigned
        {"function main: Variant;\nconst c = 4;\nbegin\n  c := c + 1;\n  Echo(c);\n  c := 'now text';\n"
         "  Result := c;\nend;\n",
         1},
        // a constant that names a later local or a unit variable
        {"function main: Integer;\nconst a = g * 2;\nvar g: Integer;\nbegin\n  g := 7;\n  Result := a + g;\nend;\n", 1},
        // errors in a constant: division by zero, a text in a sum
        {"function main: Integer;\nconst z = 0; d = 5 div z;\nbegin\n  Result := d;\nend;\n", 1},
        {"function F: Integer;\nconst t = 1 + 'a';\nbegin\n  Result := t;\nend;\n"
         "function main: Integer;\nbegin\n  Result := F() + 1;\nend;\n",
         2},
        // bare calls in expressions, conditions, arguments and loops
        {"function main: Integer;\nvar i: Integer;\nbegin\n  calls := 0;\n  i := Next + Next * 2;\n"
         "  while not Ready do i := i + Next;\n  Echo(Next);\n  if Ready then i := i + 1;\n"
         "  for g := 1 to Next div 10 do i := i + 1;\n  Result := i;\nend;\n",
         3},
        // a unit variable or a local of the same name hides the routine
        {"var Ready: Integer;\nfunction main: Integer;\nvar Next: Integer;\nbegin\n  Next := 4; Ready := 3;\n"
         "  Result := Next + Ready + calls;\nend;\n",
         1},
        // an error inside a routine called without brackets
        {"function main: Integer;\nbegin\n  calls := 0;\n  Result := Next + Broken;\nend;\n", 3},
    };
    for (const auto &c : cases) {
        const QString source = QString::fromUtf8(head) + QString::fromUtf8(c.Routines) + "end.";
        EXPECT_EQ(ExpectSamePaths(QString::fromUtf8(c.Routines), source), c.Compiled) << c.Routines;
    }
}

// A program's main block runs compiled: unit variables, loops, calls,
// exit, what its last statement leaves as the run's value, and errors
// raised in it or in what it calls, at the positions the token interpreter
// gives them. Compiled: the main block and the routines it calls.
TEST(InterpreterCompiledPath, ProgramMainBlocksMatch)
{
    const char *head = "program P;\nvar g, n: Integer; s: string;\n"
                       "function Twice(x: Integer): Integer;\nbegin\n  Result := x * 2;\nend;\n"
                       "function R(x: Integer): Integer;\nbegin\n  Result := R(x + 1);\nend;\n"
                       "function Tenth(x: Integer): Integer;\nbegin\n  Result := 10 div x;\nend;\n";
    const struct
    {
        const char *Main;
        int Compiled;
    } cases[] = {
        {"begin\n  g := 0; s := '';\n  for n := 1 to 5 do begin\n    if n = 4 then continue;\n    g := g + Twice(n);\n"
         "    s := s + 'n';\n    Echo(n);\n  end;\n  while g > 20 do g := g - 3;\n  repeat g := g + 1 until g mod 7 = 0;\n"
         "  case g of 21: s := s + '!'; else s := s + '?' end;\n  Echo(s);\n  g := g + Tenth(5);\nend.",
         3},
        // exit leaves the block where it stands; the last assignment's value
        {"begin\n  g := 1;\n  if g = 1 then exit;\n  g := 2;\nend.", 1},
        {"begin\n  s := 'a';\n  s := s + 'b';\nend.", 1},
        // a text grown in place in a loop; the block's value is the last sum
        {"begin\n  s := '';\n  for n := 1 to 50 do s := s + 'x';\n  Echo(Length(s));\nend.", 1},
        {"begin\n  s := '';\n  for n := 1 to 3 do begin s := s + 'x'; s := s + s; end;\nend.", 1},
        // errors: in the block, in a called routine, recursion past the limit
        {"begin\n  g := 0;\n  g := 5 div g;\nend.", 1},
        {"begin\n  g := 1;\n  Echo(Tenth(0));\nend.", 2},
        {"begin\n  g := R(0);\nend.", 2},
        // names none of the unit's variables or routines take are looked
        // up as they are read: unknown ones, native routines without brackets
        {"begin\n  g := Nowhere + 1;\nend.", 1},
        {"begin\n  if Nowhere then g := 1;\nend.", 1},
        {"begin\n  for g := 1 to Nowhere do n := 1;\nend.", 1},
        {"begin\n  g := Length;\nend.", 1},
        // shapes the token interpreter reports stay with it
        {"begin\n  g := 1;\n  break;\n  g := 2;\nend.", 0},
        {"begin\n  g := 1;\nend;", 0},
        {"begin\n  exit(3);\nend.", 0},
    };
    for (const auto &c : cases) {
        const QString source = QString::fromUtf8(head) + QString::fromUtf8(c.Main);
        EXPECT_EQ(ExpectSamePaths(QString::fromUtf8(c.Main), source), c.Compiled) << c.Main;
    }
}

// Calls into another unit's routines from compiled routines: arguments,
// var parameters, results, the other unit's variables, and errors raised
// in the other unit (reported in its name, at its line).
TEST(InterpreterCompiledPath, CallsIntoOtherUnitsMatch)
{
    const QString other = QString::fromUtf8(
        "unit Other;\nvar Count: Integer;\nfunction Twice(n: Integer): Integer;\nbegin\n  Count := Count + 1;\n"
        "  Result := n * 2;\nend;\nprocedure Bump(var x: Integer);\nbegin\n  x := x + 10;\nend;\n"
        "function Broken(n: Integer): Integer;\nbegin\n  Result := n div 0;\nend;\nend.");
    const struct
    {
        const char *Body;
        int Compiled; // main alone: the other unit's routines run on its text
        const char *Value; // nullptr: an error
    } cases[] = {
        {"var i, s: Integer;\nbegin\n  s := 0;\n  for i := 1 to 4 do s := s + Twice(i);\n  Bump(s);\n"
         "  Echo(Count);\n  Result := s;\nend;\n",
         1, "30"},
        // calls and variables qualified by the unit's name, a var argument
        {"begin\n  Result := Other.Twice(4);\nend;\n", 1, "8"},
        {"var s: Integer;\nbegin\n  s := Other.Twice(2) + Other.Count;\n  Other.Bump(s);\n  Result := s + Other.Count;\nend;\n", 1,
         "16"},
        {"var s: Integer;\nbegin\n  s := 1;\n  Other.Bump(s);\n  Other.Twice;\nend;\n", 1, nullptr},
        {"var s: Integer;\nbegin\n  s := 1;\n  Result := Other.Twice(s) + Other.Broken(s);\nend;\n", 1, nullptr},
        {"begin\n  Result := Other.Nowhere(4);\nend;\n", 1, nullptr},
        {"var i: Integer;\nbegin\n  i := 1;\n  Result := Twice(i) + Broken(i);\nend;\n", 1, nullptr},
        {"begin\n  Result := Twice('x');\nend;\n", 1, nullptr},
        {"begin\n  Result := Twice(1, 2);\nend;\n", 1, nullptr},
    };
    for (const auto &c : cases) {
        const QString source = "unit T;\nuses Other;\nfunction main: Integer;\n" + QString::fromUtf8(c.Body) + "end.";
        EXPECT_EQ(ExpectSamePaths(QString::fromUtf8(c.Body), source, other), c.Compiled) << c.Body;
        const TCompiledPathOutcome run = RunOnePath(source, 1, other);
        if (c.Value)
            EXPECT_EQ(VarToStr(run.Run.Value).toStdString(), c.Value) << c.Body << run.Run.Message.toStdString();
        else
            EXPECT_NE(run.Run.Code, -100) << c.Body;
    }
}

// try ... finally and try ... except in compiled routines: what runs, what
// is left in variables, what the run gives, and errors that pass a finally
// part or come from routines on either path, at the same places. Compiled:
// the routines the compiled run compiles (Raiser raises, so it stays with
// the token interpreter, as does a handler with on-clauses).
TEST(InterpreterCompiledPath, TryStatementsMatch)
{
    const char *head = "unit T;\nvar g: Integer;\n"
                       "function Div0(n: Integer): Integer;\nbegin\n  Result := n div (n - n);\nend;\n"
                       "procedure Raiser(n: Integer);\nbegin\n  g := n;\n  raise Exception.Create('raised ' + 'here');\nend;\n"
                       "function main: Integer;\nvar i, n: Integer;\nbegin\n  n := 0; g := 0;\n  ";
    const struct
    {
        const char *Body;
        int Compiled;
    } cases[] = {
        // normal ends, and both parts around loops with break, continue, exit
        {"try\n    n := 1;\n  finally\n    n := n + 10;\n  end;\n  try n := n + 1; except n := 99; end;\n  Result := n;", 1},
        {"for i := 1 to 5 do\n    try\n      if i = 2 then continue;\n      if i = 4 then break;\n      n := n + i;\n"
         "    finally\n      g := g + 1;\n    end;\n  Echo(g);\n  Result := n;", 1},
        {"try\n    n := 5;\n    exit;\n  finally\n    Echo(n);\n  end;\n  Result := 7;", 1},
        {"while True do\n    try\n      n := n + 1;\n      if n = 3 then break;\n    except\n      n := -1;\n    end;\n"
         "  Result := n;", 1},
        // errors caught: in the block, in compiled and token routines called
        {"try\n    n := 1;\n    n := n div g;\n    n := 50;\n  except\n    n := n + 100;\n  end;\n  Result := n;", 1},
        {"try\n    n := Div0(3);\n  except\n    Echo('caught');\n  end;\n  Result := n + 1;", 2},
        {"try\n    Raiser(4);\n    g := 0;\n  except\n    Echo(g);\n  end;\n  Result := g;", 2},
        // errors passing a finally part, nested parts, an error in a part
        {"try\n    n := 1;\n    n := n div g;\n  finally\n    Echo(n);\n  end;\n  Result := n;", 1},
        {"try\n    try\n      Raiser(2);\n    finally\n      n := n + 1;\n    end;\n  except\n    n := n + 10;\n  end;\n"
         "  Result := n + g;", 2},
        {"try\n    n := Div0(1);\n  finally\n    n := Div0(2);\n  end;", 2},
        {"try\n    n := 1 div g;\n  except\n    n := 'x';\n  end;", 1},
        {"try\n    Raiser(1);\n  finally\n    g := g + 1;\n  end;", 2},
        {"try\n    n := 1;\n    if n then n := 2;\n  finally\n    Echo(n);\n  end;", 1},
        // raise: a new exception, a re-raise in a handler, in a finally
        // part, a raise that is not of an exception; one naming a local
        // stays with the token interpreter
        {"try\n    raise Exception.Create('first');\n  except\n    Echo('caught');\n    raise;\n  end;", 1},
        {"try\n    n := 1;\n  finally\n    raise EConvertError.Create('in finally');\n  end;", 1},
        {"try\n    Raiser(2);\n  finally\n    raise Exception.Create('replaced');\n  end;", 2},
        {"raise 5;", 1},
        {"raise;", 1},
        {"raise Exception.Create('n is ' + n);", 0},
        // on-clauses: the first whose class matches, the name of the
        // exception object and its members, else parts, no match (raised
        // on), the name hiding a local, classes looked up up to the match
        {"try\n    Raiser(1);\n  except\n    on E: Exception do Echo(E.Message);\n  end;\n  Result := g;", 2},
        {"try\n    n := Div0(1);\n  except\n    on E: EConvertError do Echo('conv');\n"
         "    on X: EIntError do begin Echo(X.ClassName); Echo(X.Message); end;\n    on Exception do Echo('any');\n"
         "  end;\n  Result := n;", 2},
        {"try\n    n := 1 div g;\n  except\n    on EConvertError do n := 1\n  else\n    n := 2;\n  end;\n"
         "  Result := n;", 1},
        {"try\n    n := 1 div g;\n  except\n    on E: EConvertError do n := 1\n  end;\n  Result := 5;", 1},
        {"i := 3;\n  try\n    n := 1 div g;\n  except\n    on i: EIntError do Echo(i.Message);\n  end;\n"
         "  Result := i;", 1},
        {"try\n    n := 1 div g;\n  except\n    on E: Nowhere do n := 1;\n  end;", 1},
        {"try\n    n := 1 div g;\n  except\n    on E: Div0 do n := 1;\n  end;", 1},
        {"try\n    try\n      Raiser(3);\n    except\n      on E: Exception do begin E.Message := 'changed'; n := Div0(1); end;\n"
         "    end;\n  except\n    on E: Exception do Echo(E.Message);\n  end;\n  Result := g;", 3},
    };
    for (const auto &c : cases) {
        const QString source = QString::fromUtf8(head) + QString::fromUtf8(c.Body) + "\nend;\nend.";
        EXPECT_EQ(ExpectSamePaths(QString::fromUtf8(c.Body), source), c.Compiled) << c.Body;
    }
}

// An on-clause that does not match and ends at the except part's 'end'
// (no ';' after it): the exception goes on, on both paths.
TEST(InterpreterCompiledPath, UnmatchedLastOnClauseRaisesOn)
{
    const QString source = QString::fromUtf8(
        "unit T;\nfunction main: Integer;\nvar n, z: Integer;\nbegin\n  z := 0;\n  try\n    n := 1 div z;\n"
        "  except\n    on E: EConvertError do n := 1\n  end;\n  Result := 5;\nend;\nend.");
    for (int mode : {0, 1}) {
        const TCompiledPathOutcome out = RunOnePath(source, mode);
        EXPECT_EQ(out.Run.Code, 0) << mode;
        EXPECT_EQ(out.Run.Message.toStdString(), "Division by zero") << mode;
    }
}

// Names the host answers (as a report answers its variables) read inside
// compiled routines: looked up on every read, as the token interpreter
// looks them up, and the routine still compiles.
TEST(InterpreterCompiledPath, HostNamesReadAsOnTheTokenPath)
{
    const QString source = QString::fromUtf8(
        "unit T;\nfunction main: Integer;\nvar i, n: Integer;\nbegin\n  n := 0;\n"
        "  for i := 1 to 3 do n := n + Answer + Tick;\n  if Tick > 3 then n := n * 2;\n  Echo(Tick);\n"
        "  Result := n;\nend;\nend.");
    auto run = [&source](int Mode) {
        SetInterpreterCompiledPath(Mode);
        TInterpreterProgram program;
        int ticks = 0;
        program.OnGetValue = [&ticks](TObject *, const QString &Name, Variant &Value, TInterpreterArgs &Args,
                                      bool &Done) {
            if (Args.Obj || Args.Count != 0)
                return;
            if (Name.compare(QLatin1String("Answer"), Qt::CaseInsensitive) == 0) {
                Value = Variant(int32_t(42));
                Done = true;
            } else if (Name.compare(QLatin1String("Tick"), Qt::CaseInsensitive) == 0) {
                Value = Variant(int32_t(++ticks));
                Done = true;
            }
        };
        TCompiledPathOutcome out;
        out.Run = RunScript(source, &program);
        out.Echo = EchoLines();
        out.Compiled = program.CompiledCode().CompiledCount();
        SetInterpreterCompiledPath(-1);
        return out;
    };
    const TCompiledPathOutcome token = run(0), compiled = run(1);
    EXPECT_EQ(token.Run.Code, -100) << token.Run.Message.toStdString();
    EXPECT_EQ(VarToStr(token.Run.Value).toStdString(), "264");
    EXPECT_EQ(VarToStr(compiled.Run.Value), VarToStr(token.Run.Value));
    EXPECT_EQ(compiled.Echo, token.Echo);
    EXPECT_EQ(compiled.Compiled, 1);
}

// Calls between compiled routines take their frames from one stack: frames
// given up by an error deep in a recursion, locals of every kind (texts,
// records) in recursive frames, routines that do and do not use the
// interpreter's argument block calling each other and called from inside
// the arguments of other calls. Each script compiles its routines and gives
// what the token interpreter gives.
TEST(InterpreterCompiledPath, CallFramesMatch)
{
    const char *head =
        "unit T;\ntype TPair = record X, Y: Integer; end;\nvar g: Integer;\n"
        // fails at the bottom (k = 0) after growing a text in every frame
        "function Deep(n, k: Integer; s: string): Integer;\nvar t: string;\nbegin\n  t := s + 'x';\n"
        "  if n = 0 then Result := Length(t) div k else Result := Deep(n - 1, k, t) + n;\nend;\n"
        // a record local in each frame, written after the call returns
        "function Walk(n: Integer): Integer;\nvar p: TPair;\nbegin\n  p.X := n; p.Y := p.X * 2;\n"
        "  if n > 0 then p.X := p.X + Walk(n - 1);\n  Result := p.X + p.Y;\nend;\n"
        // one that reads a unit variable and calls a native routine, one that does neither
        "function Chatty(n: Integer): Integer;\nbegin\n  g := g + n;\n  if n > 0 then Result := Chatty(n - 1) + StrToInt(IntToStr(n)) else Result := g;\nend;\n"
        "function Differ(a, b: Integer): Integer;\nbegin\n  if a > b then Result := a - b else Result := Chatty(b - a) + a;\nend;\n"
        "function main: Variant;\nvar i, k: Integer; s: string;\nbegin\n  g := 0;\n  ";
    const struct
    {
        const char *Body;
        int Compiled; // at least main and the routines it calls itself
    } cases[] = {
        // an error ten frames down, caught; the frames after it start clean
        {"try\n    Echo(Deep(10, 0, 'a'));\n  except\n    Echo('caught');\n  end;\n"
         "  Echo(Deep(3, 1, 'bb')); Echo(Walk(4));\n  Result := Deep(2, 2, '');", 3},
        // the same error not caught: its position and line
        {"Echo(Walk(2));\n  Result := Deep(6, 0, 'q');", 3},
        // a finally part in the caller runs with its locals as they were
        {"s := 'keep'; k := 0;\n  try\n    try k := Deep(4, 0, s); finally Echo(s); Echo(k); end;\n"
         "  except\n    Echo('again');\n  end;\n  Result := Walk(3) + k;", 3},
        // calls in the arguments of native calls and of each other
        {"Echo(IntToStr(Differ(2, 5)) + '/' + IntToStr(Walk(Differ(7, 4))));\n"
         "  for i := 1 to 3 do k := k + Differ(i, 2 * i) + Chatty(Differ(i + 1, i));\n  Echo(g);\n  Result := k;", 3},
        // results joined to texts; one of the wrong kind
        {"s := IntToStr(Walk(2)) + 'z';\n  Result := s + IntToStr(Differ(1, 1));", 2},
        {"s := IntToStr(Walk(2)) + 'z';\n  Result := s + Differ(1, 1);", 2},
    };
    for (const auto &c : cases) {
        const QString source = QString::fromUtf8(head) + QString::fromUtf8(c.Body) + "\nend;\nend.";
        EXPECT_GE(ExpectSamePaths(QString::fromUtf8(c.Body), source), c.Compiled) << c.Body;
    }
}

// Integer operations on two locals or a local and a literal, worked out on
// the spot: every operator, values at the edges of 32 bits, operands that
// are not Integers, and targets that do not take an Integer as it is.
TEST(InterpreterCompiledPath, LocalOperandShapesMatch)
{
    const char *head = "unit T;\nfunction main: Variant;\nvar i, j, n: Integer; d: Double; v, w: Variant; s: string; b: Boolean;\n"
                       "begin\n  ";
    const struct
    {
        const char *Values;
        const char *Body;
    } cases[] = {
        // every operator on two locals and on a local and a literal
        {"i := 29; j := -4;",
         "Echo(i + j); Echo(i - j); Echo(i * j); Echo(i div j); Echo(i mod j); Echo(i and j); Echo(i or j);\n"
         "  Echo(i xor j); Echo(i shl 3); Echo(j shr 29); Echo(i = j); Echo(i <> j); Echo(i < j); Echo(i > j);\n"
         "  Echo(i <= 29); Echo(i >= 30); Echo(i div 3); Echo(i mod -1); Echo(i div -1); Result := j * 7;"},
        // sums past 32 bits, into an Integer and into a Variant
        {"i := 2147483647; j := 1;", "v := i + j; Echo(v); v := i * 2; Echo(v);\n  n := i + j;"},
        {"i := -2147483647 - 1; j := -1;", "v := i div j; Echo(v);\n  n := i mod j; Echo(n); Result := i - 1;"},
        {"i := 7; j := 0;", "Echo(i + j);\n  n := i div j;"},
        {"i := 7; j := 0;", "Echo(i * j);\n  n := i mod j;"},
        // operands that are not Integers: Doubles, texts, Variants holding either
        {"d := 2.5; i := 2;", "v := d + i; Echo(v); v := d * 2; Echo(v); b := d > i; Echo(b);\n  n := d + 1;"},
        {"v := 'ab'; w := 3;", "Echo(v + 1); Echo(w + 1); w := w + 1; Echo(w);\n  Result := v + w;"},
        {"v := 'ab'; i := 1;", "n := v + i;"},
        {"s := '12'; i := 1;", "Echo(s + i);\n  n := s + 1;"},
        // a Boolean or Double where an Integer local is written, an Integer
        // into a Boolean, Double and text local
        {"i := 3; j := 4;", "n := i < j;"},
        {"i := 3; j := 4;", "d := i * j; s := i + 1; v := i - j; Echo(d); Echo(s); Echo(v);\n  b := i + j;"},
        // a Variant counter, a counter the body changes, a Double counter
        {"n := 0;", "for v := 1 to 4 do n := n + v;\n  Echo(v); for i := 1 to 5 do begin i := i + 1; n := n + i; end;\n"
                    "  Echo(i); Result := n;"},
        {"n := 0;", "for d := 1 to 3 do n := n + 1;\n  Result := n;"},
        {"n := 0;", "for v := 1 to 3 do v := 'x';\n  Result := v;"},
    };
    for (const auto &c : cases) {
        const QString source =
            QString::fromUtf8(head) + QString::fromUtf8(c.Values) + "\n  " + QString::fromUtf8(c.Body) + "\nend;\nend.";
        ExpectSamePaths(QString::fromUtf8(c.Body), source);
    }
}

// Loops over unit variables with nothing in them that could change what a
// name reaches: the variables are found once as the loop begins. Counters,
// operands and targets of every kind, nested loops, loops left early, and
// errors inside such loops give what the token interpreter gives.
TEST(InterpreterCompiledPath, UnitVariableLoopsMatch)
{
    const char *head = "unit T;\nvar i, j, n: Integer; d: Double; v: Variant; s: string; b: Boolean;\n"
                       "a: array [1..4] of Integer;\n"
                       "function Twice(x: Integer): Integer;\nbegin\n  Result := x * 2;\nend;\n"
                       "function main: Variant;\nvar k: Integer;\nbegin\n  n := 0; s := '';\n  ";
    const char *bodies[] = {
        // unit counters, operands and targets, up and down, nested
        "for i := 1 to 5 do n := n + i;\n  for i := 3 downto 1 do for j := i to 3 do n := n * 2 - j;\n"
        "  while n > 100 do n := n - 7;\n  repeat n := n + 3 until n >= 150;\n  Echo(i); Echo(j); Result := n;",
        // a pure inner loop inside a loop that calls: found again each time it begins
        "for k := 1 to 3 do begin n := Twice(n) + k; for i := 1 to k do n := n + i; end;\n  Result := n;",
        // unit variables of other kinds: a Double, a Variant and a text counter or target
        "d := 0.5; for i := 1 to 3 do d := d * 3;\n  for v := 1 to 3 do n := n + v;\n  Echo(d); Echo(v);\n"
        "  for i := 1 to 3 do s := s + 'ab';\n  Result := s;",
        "for d := 1 to 3 do n := n + 1;\n  Result := n;",
        // the counter changed by the body, elements of a local-free array, case and break
        "for i := 1 to 10 do begin if i = 4 then break; i := i + 1; n := n + i; end;\n  Echo(i);\n"
        "  for i := 1 to 4 do case i of 1: n := n + 10; 2..3: n := n - 1; else n := n * 2 end;\n  Result := n;",
        // errors inside pure loops: overflow into an Integer, division by zero, a text operand
        "n := 2147483000;\n  for i := 1 to 1000 do n := n + i;",
        "for i := 3 downto 0 do n := n + 12 div i;",
        "s := 'x';\n  for i := 1 to 2 do n := n + s;",
        "b := True;\n  while b do begin n := n + 1; b := n < 5; end;\n  Result := b;",
    };
    for (const char *body : bodies) {
        const QString source = QString::fromUtf8(head) + QString::fromUtf8(body) + "\nend;\nend.";
        EXPECT_GE(ExpectSamePaths(QString::fromUtf8(body), source), 1) << body;
    }
}

// A loop that found a unit variable once finds it again when it runs next:
// here the name has meanwhile gained a constant.
TEST(InterpreterCompiledPath, UnitVariableLoopFindsNamesAgain)
{
    const QString source = QString::fromUtf8(
        "unit T;\nvar g, n: Integer;\nprocedure Sum;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do n := n + g;\nend;\n"
        "function main: Integer;\nbegin\n  g := 5; n := 0;\n  Sum;\n  Shadow;\n  Sum;\n  Result := n;\nend;\nend.");
    auto run = [&source](int Mode) {
        SetInterpreterCompiledPath(Mode);
        TInterpreterProgram program;
        // "Shadow" makes g a constant of the program's own adapter as well.
        program.OnGetValue = [&program](TObject *, const QString &Name, Variant &, TInterpreterArgs &Args,
                                        bool &Done) {
            if (Args.Obj || Name.compare(QLatin1String("Shadow"), Qt::CaseInsensitive) != 0)
                return;
            program.Adapter()->AddConst("T", "g", Variant(int32_t(100)));
            Done = true;
        };
        TCompiledPathOutcome out;
        out.Run = RunScript(source, &program);
        out.Compiled = program.CompiledCode().CompiledCount();
        SetInterpreterCompiledPath(-1);
        return out;
    };
    const TCompiledPathOutcome token = run(0), compiled = run(1);
    EXPECT_EQ(token.Run.Code, -100) << token.Run.Message.toStdString();
    EXPECT_EQ(VarToStr(compiled.Run.Value), VarToStr(token.Run.Value));
    EXPECT_EQ(VarToStr(token.Run.Value).toStdString(), "315");
    EXPECT_EQ(compiled.Run.Code, token.Run.Code);
    EXPECT_EQ(compiled.Compiled, 2);
}

// The host may add to the script's routines from a function the script
// calls: what was compiled is dropped then, but the routines still running
// (main here, in the middle of its loop) stay alive until the run ends.
TEST(InterpreterCompiledPath, RoutinesChangedDuringARunKeepRunning)
{
    const QString source = QString::fromUtf8(
        "unit T;\nfunction Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
        "function main: Integer;\nvar i, s: Integer;\nbegin\n  s := 0;\n"
        "  for i := 1 to 3 do begin\n    s := s + Twice(i);\n    Grow;\n    s := s + 1;\n  end;\n"
        "  Result := s;\nend;\nend.");
    for (const int mode : {0, 1}) {
        SetInterpreterCompiledPath(mode);
        TInterpreterProgram program;
        int grown = 0;
        // "Grow" declares one more script routine each time it runs.
        program.OnGetValue = [&program, &grown](TObject *, const QString &Name, Variant &, TInterpreterArgs &Args,
                                                bool &Done) {
            if (Args.Obj || Name.compare(QLatin1String("Grow"), Qt::CaseInsensitive) != 0)
                return;
            program.Adapter()->AddSrcFun("T", QStringLiteral("Extra%1").arg(++grown), QString(), 0, 0, 0, {}, {}, {},
                                         0, QString(), nullptr);
            Done = true;
        };
        const TRunResult run = RunScript(source, &program);
        SetInterpreterCompiledPath(-1);
        EXPECT_EQ(run.Code, -100) << mode << " " << run.Message.toStdString();
        EXPECT_EQ(VarToStr(run.Value).toStdString(), "15") << mode;
        EXPECT_EQ(grown, 3) << mode;
    }
}

// Elements of unit variables read and written in compiled routines, by
// name with their indexes as the token interpreter takes them: arrays of
// every kind, characters of texts, and the errors of indexes that miss, of
// values of the wrong kind and of names that are no arrays. Main and Fill
// compile in every case.
TEST(InterpreterCompiledPath, UnitElementsMatch)
{
    const char *head = "unit T;\nvar a: array [1..4] of Integer; m: array [1..2, 0..1] of Integer;\n"
                       "t: array [0..2] of string; s: string; n: Integer;\n"
                       "procedure Fill;\nvar i: Integer;\nbegin\n  for i := 1 to 4 do a[i] := i * i;\n"
                       "  m[1, 0] := 3; m[2, 1] := 4; t[0] := 'ab'; t[2] := 'c'; s := 'xyz';\nend;\n"
                       "function main: Variant;\nvar i, k: Integer;\nbegin\n  Fill;\n  k := 0;\n  ";
    const char *bodies[] = {
        "for i := 1 to 4 do k := k + a[i] * i;\n  Echo(a[(k mod 4) + 1]); Echo(m[2, 1] - m[1, 0]);\n"
        "  Echo(t[0] + t[2] + s[2]); Echo(a[2] = 4); Result := k + Length(t[0]);",
        // an element as an argument and in a condition; elements after Fill runs again
        "if a[3] > a[2] then k := a[2] * a[2];\n  Fill;\n  k := a[4] + k;\n  Result := a[1] + k;",
        // errors: outside the bounds, too many indexes, an index that is no
        // number, a name that is no array, an unknown name
        "Result := a[5];",
        "i := 0;\n  Echo(1);\n  Result := a[i] + 1;",
        "Result := m[1, 0, 1];",
        "Result := a['x'];",
        "Result := n[1];",
        "Result := s[9];",
        "Result := nowhere[1];",
        // writes: elements of every kind, characters of a text, one found
        // by an index worked out from elements
        "a[a[2] - 2] := 7; m[2, 0] := a[2] + 1; t[1] := t[0] + 'x'; s[1] := 'Q';\n"
        "  for i := 1 to 4 do a[i] := a[i] * 2;\n  Echo(s); Echo(t[1]); Echo(m[2, 0]);\n  Result := a[1] + a[2] + a[4];",
        "a[0] := 1;",
        "i := 9;\n  Echo(2);\n  m[1, i] := 1;",
        "a[1] := 'abc';",
        "t[1, 2] := 'x';",
        "n[1] := 2;",
        "s[7] := 'x';",
        "nowhere[1] := 2;",
    };
    for (const char *body : bodies) {
        const QString source = QString::fromUtf8(head) + QString::fromUtf8(body) + "\nend;\nend.";
        EXPECT_EQ(ExpectSamePaths(QString::fromUtf8(body), source), 2) << body;
    }
}

// Indexed names the host answers: one gives the element itself (it says
// so), the other its whole list, whose element the interpreter takes.
TEST(InterpreterCompiledPath, HostIndexedNamesMatch)
{
    const QString source = QString::fromUtf8(
        "unit T;\nfunction main: Integer;\nvar i, k: Integer;\nbegin\n  k := 0;\n"
        "  for i := 1 to 3 do k := k * 100 + Cell[i] + Row[i - 1];\n  Echo(Row[2] + Cell[k mod 7]);\n"
        "  Result := k + Row[5];\nend;\nend.");
    auto run = [&source](int Mode) {
        SetInterpreterCompiledPath(Mode);
        TInterpreterProgram program;
        program.OnGetValue = [](TObject *, const QString &Name, Variant &Value, TInterpreterArgs &Args, bool &Done) {
            if (Args.Obj || Args.Count != 1 || !Args.Indexed)
                return;
            if (Name.compare(QLatin1String("Cell"), Qt::CaseInsensitive) == 0) {
                Value = Variant(int32_t(Args.Values[0].AsInteger() * 10));
                Args.ReturnIndexed = true;
                Done = true;
            } else if (Name.compare(QLatin1String("Row"), Qt::CaseInsensitive) == 0) {
                Value = VarArrayOf({Variant(int32_t(7)), Variant(int32_t(8)), Variant(int32_t(9))});
                Done = true;
            }
        };
        TCompiledPathOutcome out;
        out.Run = RunScript(source, &program);
        out.Echo = EchoLines();
        out.Compiled = program.CompiledCode().CompiledCount();
        SetInterpreterCompiledPath(-1);
        return out;
    };
    const TCompiledPathOutcome token = run(0), compiled = run(1);
    EXPECT_NE(token.Run.Code, -100); // Row[5] is past its end
    EXPECT_EQ(token.Echo, QStringList({"29"}));
    EXPECT_EQ(compiled.Echo, token.Echo);
    EXPECT_EQ(compiled.Run.Code, token.Run.Code);
    EXPECT_EQ(compiled.Run.Message, token.Run.Message);
    EXPECT_EQ(compiled.Run.Pos, token.Run.Pos);
    EXPECT_EQ(compiled.Compiled, 1);
}

// Members of names no local has, read in compiled routines: classes and
// objects in unit variables, members with arguments and indexes, and the
// errors of missing owners and members, where the token interpreter gives
// them. Main compiles in every case.
TEST(InterpreterCompiledPath, MemberReadsMatch)
{
    const char *head = "unit T;\nvar x: Exception; n: Integer;\nfunction main: Variant;\nvar s: string;\nbegin\n  ";
    const char *bodies[] = {
        "x := Exception.Create('boom');\n  s := x.ClassName + '/' + x.Message;\n  Echo(s);\n"
        "  Result := Length(x.ClassName()) + Length(x.ClassName[2]) + Length(x.ClassName[9]);",
        // a class's member the class does not answer
        "x := Exception.Create('q');\n  Echo(x.Message);\n  Result := EConvertError.ClassName;",
        "x := EConvertError.Create('a' + IntToStr(7));\n  if x.Message = 'a7' then Result := x.ClassName;",
        // a member of nothing, of a number, one that is missing, an unknown owner
        "Echo(1);\n  Result := x.ClassName;",
        "n := 3;\n  Result := n.ClassName;",
        "x := Exception.Create('a');\n  Result := x.Nowhere;",
        "Result := Nowhere.ClassName;",
        "x := Exception.Create('a');\n  Result := x.ClassName(1);",
        "x := Exception.Create('a');\n  Result := x.ClassName[12];",
        // chains of members: an object made and read at once, as an
        // argument, a member of a text, of nothing, one missing
        "s := Exception.Create('m' + IntToStr(2)).Message + EConvertError.Create('n').ClassName;\n"
        "  Echo(Length(Exception.Create(s).Message));\n  Exception.Create('z').Free;\n  Result := s;",
        "Result := Exception.Create('m').Message.Length;",
        "Result := Exception.Create('m').Nowhere;",
        "Result := Exception.Create('m').ClassName[3] + Exception.Create('m').Message(1);",
        // members as statements: what they give is left unused, or is the
        // run's value of a procedure
        "x := Exception.Create('a');\n  x.ClassName;\n  x.Message;\n  x.Free;\n  Result := 5;",
        "x.Free;\n  Result := 1;",
    };
    for (const char *body : bodies) {
        const QString source = QString::fromUtf8(head) + QString::fromUtf8(body) + "\nend;\nend.";
        EXPECT_EQ(ExpectSamePaths(QString::fromUtf8(body), source), 1) << body;
    }
    // Members set: on an object in a unit variable, on nothing, on a
    // number, a member that is missing or cannot be set, an unknown owner.
    const char *writes[] = {
        ("x := Exception.Create('a');\n  x.Message := x.Message + 'b' + IntToStr(n);\n  Echo(x.Message);\n"
         "  x.Message := 'c';\n  Result := x.Message;"),
        "Echo(1);\n  x.Message := 'q';",
        "n := 2;\n  n.Message := 'q';",
        "x := Exception.Create('a');\n  x.Nowhere := 1;",
        "x := Exception.Create('a');\n  x.ClassName := 'E';",
        "nowhere.Message := 'q';",
        "x := Exception.Create('a');\n  x.Message := 1 div n;",
    };
    for (const char *body : writes) {
        const QString source = QString::fromUtf8(head) + QString::fromUtf8(body) + "\nend;\nend.";
        EXPECT_EQ(ExpectSamePaths(QString::fromUtf8(body), source), 1) << body;
    }
    // A procedure's last statement a member: what it gives is the run's value.
    EXPECT_EQ(ExpectSamePaths("procedure",
                              "unit T;\nvar x: Exception;\nprocedure main;\nbegin\n  x := Exception.Create('m');\n"
                              "  x.ClassName;\nend;\nend."),
              1);
}
