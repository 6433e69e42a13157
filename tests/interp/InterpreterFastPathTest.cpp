// The interpreter's shortcuts (local variables read and written in place,
// integer operators, remembered skips and name misses) against the general
// paths they stand in for, and the literal and loop fixes that came with them.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "ScriptTestSupport.h"

namespace {

// Value and type of a computation, or the class of what it raised.
QString Outcome(const std::function<Variant()> &compute)
{
    try {
        const Variant v = compute();
        return QString::number(v.Type()) + ":" + VarToStr(v);
    } catch (const Exception &e) {
        return QString::fromLatin1(e.ClassName());
    }
}

QString Literal(int32_t v)
{
    if (v == INT32_MIN)
        return "(-2147483647 - 1)";
    return v < 0 ? "(" + QString::number(v) + ")" : QString::number(v);
}

} // namespace

TEST(InterpreterFastPaths, IntegerOperatorsMatchTheVariantRules)
{
    struct Op { const char *text; TVarOp op; bool compare; };
    const Op ops[] = {
        {"+", opAdd, false},          {"-", opSubtract, false},    {"*", opMultiply, false},
        {"div", opIntDivide, false},  {"mod", opModulus, false},   {"and", opAnd, false},
        {"or", opOr, false},          {"xor", opXor, false},       {"shl", opShiftLeft, false},
        {"shr", opShiftRight, false}, {"=", opCmpEQ, true},        {"<>", opCmpNE, true},
        {"<", opCmpLT, true},         {">", opCmpGT, true},        {"<=", opCmpLE, true},
        {">=", opCmpGE, true},
    };
    const int32_t values[] = {INT32_MIN, -7, -1, 0, 1, 3, 33, INT32_MAX};
    EnsureScriptSystem();
    TInterpreterProgram p;
    for (const Op &op : ops)
        for (int32_t a : values)
            for (int32_t b : values) {
                const QString src = Literal(a) + " " + op.text + " " + Literal(b);
                p.SetSource(src);
                const QString got = Outcome([&] {
                    p.Run();
                    return p.VResult();
                });
                const QString expected = Outcome([&] {
                    return op.compare ? Variant(VarCompareOp(Variant(a), Variant(b), op.op))
                                      : VarBinaryOp(Variant(a), Variant(b), op.op);
                });
                EXPECT_EQ(got, expected) << src.toStdString();
            }
}

TEST(InterpreterFastPaths, SkippedStatementsStillCountTheirNesting)
{
    // The false branch nests 1500 blocks; a skip remembered from a shallow
    // call must not let a deep call pass the nesting limit.
    const QString deep = QString("begin ").repeated(1500) + "R(0)" + QString(" end").repeated(1500);
    const QString decls = "procedure R(n: Integer); begin if False then " + deep + "; if n > 0 then R(n - 1); end;";
    TRunResult shallow = RunScript(Unit(decls, "begin R(0); R(0); Echo(1); end;"));
    ASSERT_EQ(shallow.Code, -100) << shallow.Message.toStdString();
    EXPECT_EQ(RunScript(Unit(decls, "begin R(0); R(190); end;")).Code, 52);
}

TEST(InterpreterFastPaths, NamesRegisteredDuringARunAreFound)
{
    EnsureScriptSystem();
    TInterpreterProgram p;
    int hookCalls = 0;
    // The hook answers the first read and registers the name; later reads
    // must find the registered constant, not a remembered miss.
    p.OnGetValue = [&](TObject *, const QString &name, Variant &value, TInterpreterArgs &args, bool &done) {
        if (args.Obj || !Cmp(name, u"Dyn"))
            return;
        ++hookCalls;
        value = Variant(int32_t(1));
        done = true;
        p.Adapter()->AddConst("T", "Dyn", Variant(int32_t(2)));
    };
    TRunResult r = RunScript(Unit("", "var i: Integer; begin for i := 1 to 3 do Echo(Dyn); end;"), &p);
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    EXPECT_EQ(EchoLines(), QStringList({"1", "2", "2"}));
    EXPECT_EQ(hookCalls, 1);
    // An unknown name stays unknown on every round.
    EXPECT_EQ(RunScript(Unit("", "var i: Integer; begin for i := 1 to 3 do Echo(Nowhere); end;")).Code, 104);
}

TEST(InterpreterFastPaths, IntegerLiteralsKeepTheirValue)
{
    struct Case { const char *src; const char *value; VarType type; };
    const Case cases[] = {
        {"2147483647", "2147483647", varInteger},
        {"2147483648", "2147483648", varInt64},
        {"-2147483648", "-2147483648", varInt64},
        {"2147483647 + 1", "2147483648", varInt64},
        {"$FFFFFFFF", "-1", varInteger},
        {"$1FFFFFFFF", "8589934591", varInt64},
        {"9223372036854775807", "9223372036854775807", varInt64},
    };
    for (const Case &c : cases) {
        TRunResult r = RunScript(c.src);
        ASSERT_EQ(r.Code, -100) << c.src << " " << r.Message.toStdString();
        EXPECT_EQ(VarToStr(r.Value), c.value) << c.src;
        EXPECT_EQ(r.Value.Type(), c.type) << c.src;
    }
    // Literals without a 64-bit value, and wide ones where 32 bits are needed.
    const char *bad[] = {
        "99999999999999999999",
        "$FFFFFFFFFFFFFFFFF",
        "[4294967296]",
    };
    for (const char *src : bad) {
        TRunResult r = RunScript(src);
        EXPECT_EQ(r.Code, 2) << src;
    }
    EXPECT_EQ(RunScript(Unit("var a: array [1..4294967296] of Integer;", "begin end;")).Code, 2);
}

TEST(InterpreterFastPaths, EmptyRepeatLoopCanBeStopped)
{
    TInterpreterProgram p;
    int count = 0;
    p.OnStatement = [&count](TObject *) {
        if (++count > 1000)
            throw EAbort(QStringLiteral("stop"));
    };
    TRunResult r = RunScript(Unit("", "begin repeat until False; end;"), &p);
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Message, "stop");
    // A body with statements fires once per statement and separator, as before.
    count = 0;
    p.OnStatement = [&count](TObject *) { ++count; };
    RunScript("program P; var i: Integer; begin i := 0; repeat i := i + 1 until i = 3 end.", &p);
    EXPECT_EQ(count, 6);
}

TEST(InterpreterFastPaths, AppendingToALocalStringMatchesTheGeneralPath)
{
    // "s := s + x" grows the text in place; "s := (s) + x" takes the general
    // path. Both must leave the same text and type, also in VResult.
    const char *types[] = {"string", "Variant", "AnsiString"};
    const char *tails[] = {"'abc'", "t", "#20013", "''", "v", "n", "s", "t + 'x'", "'x' + t"};
    for (const char *type : types)
        for (const char *tail : tails)
            for (const char *start : {"", "s := 'q';"}) {
                QString results[2];
                for (int general = 0; general < 2; ++general) {
                    const QString body = QString("var s: %1; t: string; v: Variant; n: Integer; i: Integer;\n"
                                                 "begin %2 t := 'te'; v := 'va'; n := 5; s := s; t := t;\n"
                                                 "for i := 1 to 3 do s := %3 + %4; Result := s; end;")
                                             .arg(type, start, general ? "(s)" : "s", tail);
                    TInterpreterProgram p;
                    TRunResult r = RunScript("unit T;\nfunction main: Variant;\n" + body + "\nend.", &p);
                    results[general] = r.Code == -100
                                           ? QString::number(r.Value.Type()) + ":" + VarToStr(r.Value) + "|" +
                                                 QString::number(p.VResult().Type())
                                           : QString::number(r.Code) + " " + r.Message;
                }
                EXPECT_EQ(results[0], results[1]) << type << " " << tail << " " << start;
            }
}

TEST(InterpreterFastPaths, ScriptKindsAreCustomVariantCodes)
{
    // Hot paths test IsCustom() before asking for these codes.
    for (VarType code : {varRecord(), varObject(), varClass(), varPointer(), varSet(), varArray()}) {
        EXPECT_GE(code, varFirstCustomType);
        EXPECT_LE(code, varTypeMask);
    }
}

namespace {

// Runs every statement through the general name lookup: the shortcuts are
// only taken by the interpreter classes themselves.
class TGeneralProgram : public TInterpreterProgram
{
};

// Echo output, or the error with its position, of a script on a program;
// with the host's name hook or without (calls of script routines go
// straight only where no hook could answer first).
QString Trace(TInterpreterProgram &p, const QString &src, bool hook = true)
{
    p.OnGetUnitSource = [](const QString &name, QString &text, bool &done) {
        if (Cmp(name, u"U")) {
            text = "unit U; var x: Integer; y: string; procedure SetX(v: Integer); begin x := v; end; "
                   "function GetX(d: Integer): Integer; begin Result := x + d; end; end.";
            done = true;
        }
    };
    // "Reg" makes x a constant of the program's own adapter as well.
    if (hook)
        p.OnGetValue = [&p](TObject *, const QString &name, Variant &value, TInterpreterArgs &args, bool &done) {
            if (args.Obj || !Cmp(name, u"Reg"))
                return;
            p.Adapter()->AddConst("T", "x", Variant(int32_t(42)));
            value = Variant(int32_t(0));
            done = true;
        };
    TRunResult r = RunScript(src, &p);
    QString out = EchoLines().join('|');
    if (r.Code != -100)
        out += QString(" error %1 at %2: %3").arg(r.Code).arg(r.Pos).arg(r.Message);
    return out;
}

} // namespace

TEST(InterpreterFastPaths, IntegerExpressionsMatchTheGeneralPath)
{
    // Value and type, or error and position, of each expression on both
    // paths, twice (the second run uses what the first one worked out).
    const char *exprs[] = {
        "a + b * g", "a * b + g - 1", "a - b - g", "a div b mod g", "a shl g shr 1 xor b", "a and b or g",
        "c + 1", "c * c", "c + 1 - 1", "c + c + c", "a < b", "a = 7", "a <> b", "g >= 5", "a < b = False",
        "a div 0", "a mod 0", "c div -1", "a div (0)", "a / g", "-a + b", "a + -b", "a + s", "s + a", "a + v",
        "v + a", "g", "1", "2147483647 + 1", "a + 2147483648", "a b", "a + ", "a + * b", "(a + b) * g",
        "a + b + g + a + b + g + a + b + g + a", "a = b = c", "a + Length(s)",
    };
    for (const char *e : exprs) {
        const QString src = QString("unit T; var g: Integer; function main: Variant; var a, b, c: Integer; "
                                    "s: string; v: Variant; begin a := 7; b := -3; c := 2147483647; g := 5; "
                                    "s := '4'; v := 2; Result := %1; end; end.")
                                .arg(e);
        QString results[2];
        for (int general = 0; general < 2; ++general) {
            TGeneralProgram plain;
            TInterpreterProgram fast;
            TInterpreterProgram &p = general ? plain : fast;
            for (int round = 0; round < 2; ++round) {
                TRunResult r = RunScript(src, &p);
                results[general] += r.Code == -100 ? QString("%1:%2 ").arg(r.Value.Type()).arg(VarToStr(r.Value))
                                                   : QString("error %1 at %2 ").arg(r.Code).arg(r.Pos);
            }
        }
        EXPECT_EQ(results[0], results[1]) << e;
    }
}

TEST(InterpreterFastPaths, LocalsAndFramesKeptBetweenCallsStartFresh)
{
    // Locals are read and written in place, and a routine's frame keeps its
    // parameters and result between calls; each call must still see its own
    // arguments, fresh locals and a fresh result, on a first and a second run.
    struct Case { const char *decls; const char *body; const char *echo; };
    const Case cases[] = {
        // A local hides the unit variable of the same name, in both directions.
        {"var x: Integer;", "var x: Integer; begin x := 5; Echo(x); end;", "5"},
        {"var x: Integer; procedure Set7; begin x := 7; end;",
         "var y: Integer; begin Set7; y := x; Echo(y); end;", "7"},
        // Conversion to the declared type on assignment.
        {"", "var s: string; d: Double; begin s := 12; d := 3; Echo(s + 'x'); Echo(d / 2); end;", "12x|1.5"},
        // The right-hand side calls a function that has its own locals of the same name.
        {"function F(x: Integer): Integer; var y: Integer; begin y := x * 2; Result := y; end;",
         "var x, y: Integer; begin x := 3; y := F(x) + x; Echo(y); end;", "9"},
        // Records and indexed targets take the general path.
        {"type R = record A: Integer; end;",
         "var r, q: R; a: array [1..2] of Integer; begin r.A := 4; q := r; a[2] := q.A; Echo(a[2]); end;", "4"},
        // An exception variable comes and goes inside the frame.
        {"", "var i, n: Integer; begin n := 0; for i := 1 to 3 do try raise Exception.Create('x'); "
             "except on E: Exception do n := n + i; end; Echo(n); end;", "6"},
        // Locals and the result start from their initial values on every call.
        {"function F(n: Integer): Integer; var x: Integer; s: string; begin Result := x + Length(s); x := n; "
         "s := 'abc'; end; function G(b: Boolean): Integer; begin if b then Result := 9; end;",
         "begin Echo(F(5)); Echo(F(6)); Echo(G(True)); Echo(G(False)); end;", "0|0|9|0"},
        // Two routines with the same parameter names in swapped places take turns.
        {"function A(x, y: Integer): Integer; begin Result := x - y; end; "
         "function B(y, x: Integer): Integer; begin Result := x - y; end;",
         "var i: Integer; begin for i := 1 to 3 do Echo(A(i, 1) * 10 + B(i, 1)); end;", "0|9|18"},
        // Recursion deeper than the frames kept, then shallow again.
        {"function S(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := n + S(n - 1); end;",
         "begin Echo(S(100)); Echo(S(3)); Echo(S(100)); end;", "5050|6|5050"},
        // Arguments convert to the declared types on every call.
        {"function H(s: string): string; begin Result := s + s; end; "
         "function I(n: Integer): Integer; begin Result := n + 1; end;",
         "begin Echo(H(12)); Echo(H('a')); Echo(I('7')); Echo(I(7)); end;", "1212|aa|8|8"},
        // An exception unwinds through frames that are then used again.
        {"function R(n: Integer): Integer; var t: Integer; begin Result := t; t := n; "
         "if n = 0 then raise Exception.Create('bottom'); if n < 0 then Exit; Result := R(n - 1); end;",
         "begin try R(5); except on E: Exception do Echo(E.Message); end; Echo(R(-1) + 1); end;", "bottom|1"},
        // Var parameters are written back on every call.
        {"procedure Inc2(var a: Integer); begin a := a + 2; end;",
         "var i, n: Integer; begin n := 0; for i := 1 to 3 do Inc2(n); Echo(n); end;", "6"},
        // A handler's variable hides a parameter for a while.
        {"function E1(E: Integer): Integer; begin try raise Exception.Create('m'); except on E: Exception do "
         "Result := 1; end; Result := Result + E; end;",
         "begin Echo(E1(5)); Echo(E1(7)); end;", "6|8"},
        // A parameter list that names one parameter twice fails on every call.
        {"function Bad(a, a: Integer): Integer; begin Result := a; end;",
         "var i: Integer; begin for i := 1 to 2 do try Bad(1, 2); except Echo('dup'); end; end;", "dup|dup"},
    };
    for (const Case &c : cases) {
        TInterpreterProgram p;
        for (int round = 0; round < 2; ++round) {
            TRunResult r = RunScript(Unit(c.decls, c.body), &p);
            ASSERT_EQ(r.Code, -100) << c.body << " " << r.Message.toStdString();
            EXPECT_EQ(EchoLines().join('|'), c.echo) << c.body << " round " << round;
        }
    }
    // Frames kept from one source meet a routine of another source on the
    // same program, with the parameters named the other way round.
    TInterpreterProgram p;
    const char *sources[] = {
        "unit T; function F(a, b: Integer): Integer; begin Result := a * 10 + b; end; "
        "procedure main; begin Echo(F(1, 2)); end; end.",
        "unit T; function F(b, a: Integer): Integer; begin Result := a * 10 + b; end; "
        "procedure main; begin Echo(F(1, 2)); end; end.",
    };
    const char *expected[] = {"12", "21"};
    for (int round = 0; round < 4; ++round) {
        TRunResult r = RunScript(sources[round % 2], &p);
        ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
        EXPECT_EQ(EchoLines().join('|'), expected[round % 2]) << round;
    }
}

TEST(InterpreterFastPaths, ScriptsMatchTheGeneralPath)
{
    // Echo output, or error and position, of each script on the shortcuts
    // and on the general path; the shortcuts run twice, the second run using
    // what the first one remembered.
    const char *cases[] = {
        // Unit variables: read, written, counted and appended to, with and
        // without a frame.
        "unit T; var g, i: Integer; s: string; procedure main; begin g := 0; for i := 1 to 5 do begin "
        "g := g + i; s := s + 'a'; end; Echo(g); Echo(s); Echo(i); end; end.",
        "program P; var g, i: Integer; s: string; begin for i := 1 to 3 do begin g := g * 2 + i; "
        "s := s + 'xy'; end; Echo(g); Echo(s); end.",
        // A local of the same name hides the unit variable in its frame only.
        "unit T; var x: Integer; procedure F; var x: Integer; begin x := 7; Echo(x); end; "
        "procedure main; var i: Integer; begin x := 1; for i := 1 to 2 do begin F; x := x + 1; Echo(x); end; end; end.",
        // Recursion: every depth reads and writes the same unit variable.
        "unit T; var depth, most: Integer; procedure R(n: Integer); begin depth := depth + 1; "
        "if depth > most then most := depth; if n > 0 then R(n - 1); depth := depth - 1; end; "
        "procedure main; begin R(150); R(3); Echo(depth); Echo(most); end; end.",
        // An exception leaves a frame whose local hid the unit variable.
        "unit T; var x: Integer; procedure F; var x: string; begin x := 'local'; raise Exception.Create(x); end; "
        "procedure main; var i: Integer; begin x := 1; for i := 1 to 2 do begin try F; except x := x + 10; end; "
        "Echo(x); end; end; end.",
        // Appends taking their tail from other unit variables and locals.
        "unit T; var s, t: string; v: Variant; procedure main; var u: string; i: Integer; "
        "begin t := 'te'; v := 'va'; u := 'lo'; for i := 1 to 2 do begin s := s + t; s := s + v; "
        "s := s + u; end; Echo(s); end; end.",
        // Conversions on store, and the errors they raise where they raise them.
        "unit T; var g: Integer; d: Double; s: string; procedure main; begin d := 3; s := 12; Echo(d / 2); "
        "Echo(s + 'x'); g := 'abc'; end; end.",
        "program P; var g, i: Integer; begin for i := 1 to 3 do g := g + 'z'; end.",
        // A variable of a used unit, also written by that unit's code.
        "unit T; uses U; procedure main; var i: Integer; begin for i := 1 to 3 do begin SetX(i * 2); "
        "x := x + 1; y := y + 'q'; Echo(x); end; Echo(y); end; end.",
        "unit T; uses U; var x: string; procedure main; begin x := 'mine'; SetX(5); Echo(x); Echo(U.x); end; end.",
        // The name becomes a constant too while the loop runs.
        "unit T; var x: Integer; procedure main; var i, n: Integer; begin x := 1; for i := 1 to 3 do begin "
        "Echo(x); if i = 2 then n := Reg; x := x + 1; end; end; end.",
        // A variable declared under a name that a later use resolves elsewhere.
        "unit T; var Null: Integer; procedure main; begin Null := 3; Echo(Null); end; end.",
        // Where integer expressions end: conditions, bounds, case labels,
        // arguments and indexes, with variables that change kind between rounds.
        "unit T; procedure main; var i, n: Integer; a: array [1..5] of Integer; v: Variant; begin n := 0; "
        "for i := 1 to 2 + 3 do begin a[i - 1 + 1] := i * i; if i mod 2 = 1 then n := n + a[i]; end; "
        "while n > 10 do n := n - 4; repeat n := n + 1 until n >= 12; case n - 10 of 0..1: Echo('low'); "
        "2, 3: Echo('two'); end; Echo(n); Echo(a[n - 9]); v := 1; for i := 1 to 3 do begin Echo(v + 1); "
        "if i = 1 then v := 'x' else v := i; end; end; end.",
        "program P; var i, n: Integer; s: Variant; begin s := 1; for i := 1 to 60 do begin n := s + i; "
        "if i > 30 then s := '2'; end; Echo(n); end.",
        // "variable := integer expression" run as compiled from its second
        // round: targets of other declared types, a target that turns into
        // text, a result that outgrows Integer, a local hiding the target.
        "unit T; var g: Integer; d: Double; v: Variant; s: string; procedure main; var i, c: Integer; begin "
        "c := 2147483645; for i := 1 to 4 do begin g := i * 3; d := g + i; v := g - 1; if i = 2 then v := 'x'; "
        "s := i + g; Echo(d); Echo(v); Echo(s); end; for i := 1 to 3 do begin c := c + 1; Echo(c); end; end; end.",
        "unit T; var x: Integer; procedure P(n: Integer); begin x := n * 2; end; procedure Q(n: Integer); "
        "var x: Integer; begin x := n * 2; Echo(x); end; procedure main; var i: Integer; begin for i := 1 to 3 do "
        "begin P(i); Q(i + 10); Echo(x); end; end; end.",
        // Elements of Integer arrays and bracketed parts in compiled
        // expressions: bounds, other element kinds, more dimensions, a unit
        // array, a Variant holding an array, an array resized meanwhile.
        "unit T; var ga: array [1..3] of Integer; procedure main; var a: array [0..4] of Integer; "
        "b: array [1..2, 1..2] of Integer; s: array [1..2] of string; v: Variant; d: array of Integer; "
        "i, n: Integer; begin for i := 0 to 4 do a[i] := i * i; b[1, 2] := 7; s[1] := '5'; ga[2] := 9; v := a; "
        "n := 0; for i := 0 to 5 do begin n := n + a[i] * (i + 1) - (a[4 - i mod 5] xor 3); Echo(n); "
        "Echo((n + a[a[1]]) * 2); Echo(a[i div 2] + b[1, 2] + ga[2] + s[1]); Echo(v[i mod 5] + 1); "
        "SetLength(d, i + 1); d[i] := i; Echo(d[i] + d[0]); end; end; end.",
        "program P; var a: array [1..3] of Integer; i, n: Integer; begin for i := 1 to 3 do a[i] := i; "
        "n := 0; for i := 1 to 4 do n := n + a[i]; Echo(n); end.",
        // Elements written by "a[index] := value": values of other kinds, an
        // index out of bounds, a bound expression, other arrays at the name.
        "unit T; procedure main; var a: array [1..3] of Integer; s: array [1..3] of string; v: Variant; "
        "i: Integer; begin v := 1; for i := 1 to 3 do begin a[i] := i * 2; a[4 - i] := a[i] + 1; s[i] := i; "
        "if i = 2 then v := 'x'; a[i] := v; end; Echo(a[1]); end; end.",
        "unit T; procedure main; var a: array [1..3] of Integer; i: Integer; begin for i := 1 to 3 do "
        "begin a[i] := 2147483647; a[i] := a[i] + i - 1; Echo(a[i]); end; end; end.",
        "unit T; procedure main; var a: array [1..3] of Integer; i: Integer; begin for i := 0 to 3 do "
        "a[i + 1] := i; end; end.",
        // Record fields: "v.f" read and "v.f := x" written straight in the
        // record a plain variable holds, the field remembered per record type;
        // in locals and unit variables, expressions, arguments and conditions.
        "unit T; type R = record X, Y: Integer; S: string; end; var g: R; procedure main; var p: R; i: Integer; "
        "begin for i := 1 to 4 do begin p.X := i; p.Y := p.Y xor p.X; g.S := g.S + 'a'; g.X := p.X * 2 + g.X; end; "
        "if p.Y > 0 then Echo(p.Y); Echo(g.X); Echo(Length(g.S)); Echo(g.S + p.S); end; end.",
        // One name, the same field at other places in two record types, through one Variant.
        "unit T; type A = record X, Y: Integer; end; type B = record Y, X: Integer; end; procedure main; "
        "var a: A; b: B; v: Variant; i: Integer; begin a.X := 1; a.Y := 2; b.X := 3; b.Y := 4; "
        "for i := 1 to 4 do begin if i mod 2 = 1 then v := a else v := b; Echo(v.X); Echo(v.Y); end; end; end.",
        // Fields of other kinds beside Integer ones in expressions.
        "unit T; type R = record X: Integer; D: Double; S: string; B: Boolean; end; procedure main; var p: R; "
        "i: Integer; begin p.D := 1.5; p.S := '4'; for i := 1 to 3 do begin p.X := i; Echo(p.X * 2 + p.X); "
        "Echo(p.X + p.D); Echo(p.X + p.S); Echo(p.B or (p.X > 1)); end; end; end.",
        // Conversions on store and the errors they raise.
        "unit T; type R = record X: Integer; D: Double; S: string; end; procedure main; var p: R; "
        "begin p.X := '12'; p.D := 3; p.S := 'q'; Echo(p.X + 1); Echo(p.D / 2); Echo(p.S + 'x'); p.X := 'abc'; end; end.",
        "unit T; type R = record S: string; end; procedure main; var p: R; begin p.S := 7; Echo(p.S + 'x'); end; end.",
        // A record inside a record, an unknown field, and a field followed by arguments.
        "unit T; type I = record V: Integer; end; type O = record Inner: I; N: Integer; end; procedure main; "
        "var o: O; begin o.N := 5; o.Inner.V := 6; Echo(o.Inner.V + o.N); Echo(o.Nope); end; end.",
        "unit T; type R = record X: Integer; end; procedure main; var p: R; begin p.Nope := 1; end; end.",
        "unit T; type R = record X: Integer; end; procedure main; var p: R; begin p.X := 1; Echo(p.X(2)); end; end.",
        // The right-hand side assigns the whole record meanwhile.
        "unit T; type R = record X, Y: Integer; end; var p, q: R; function F: Integer; begin q.Y := 9; p := q; "
        "Result := 4; end; procedure main; begin p.Y := 1; p.X := F; Echo(p.X); Echo(p.Y); end; end.",
        // ... or drops the only reference to it: a Variant that held it, an
        // array element that held it, a record made by a function.
        "unit T; type R = record X: Integer; end; var v: Variant; function Mk: R; begin Result.X := 1; end; "
        "function F: Integer; begin v := 0; Result := 5; end; procedure main; begin v := Mk; v.X := F; Echo(v); "
        "v := Mk; v.X := F + 1; Echo(v); end; end.",
        "unit T; type R = record X: Integer; S: string; end; var a: array [1..2] of R; q: R; "
        "function F: Integer; begin a[1] := q; Result := 5; end; function G: string; begin a[1] := q; "
        "Result := 'xyz'; end; procedure main; begin a[1].S := 'abc'; a[1].X := F; a[1].S := G; Echo(a[1].X); "
        "Echo(a[1].S); end; end.",
        "unit T; type R = record X: Integer; S: string; end; var a: array [1..2] of R; "
        "function F: Integer; var b: array [1..2] of R; begin a := b; Result := 5; end; function G: string; "
        "var b: array [1..2] of R; begin a := b; Result := 'xyz'; end; procedure main; begin a[2].S := 'abc'; "
        "a[2].S := G; a[2].X := F; Echo(a[2].X); Echo(a[2].S); end; end.",
        // A local record hides a unit one of the same name; a missing '='.
        "unit T; type R = record X: Integer; end; var p: R; procedure Inner; var p: R; begin p.X := 2; "
        "Echo(p.X); end; procedure main; begin p.X := 1; Inner; Echo(p.X); end; end.",
        "unit T; type R = record X: Integer; end; procedure main; var p: R; begin p.X : 1; end; end.",
    };
    for (const char *src : cases) {
        TInterpreterProgram fast;
        TGeneralProgram general;
        const QString expected = Trace(general, src);
        EXPECT_EQ(Trace(fast, src), expected) << src;
        EXPECT_EQ(Trace(fast, src), expected) << src;
    }
}

TEST(InterpreterFastPaths, ScriptCallsMatchTheGeneralPath)
{
    // "F(arguments)" in an expression calls the script routine straight
    // once the general path found it there; output, errors and positions
    // stay those of the general path, on a first and a second run.
    const char *cases[] = {
        // Recursion, literals, variables and arithmetic as arguments, no
        // arguments, calls in conditions, bounds and arguments of calls.
        "unit T; function Fib(n: Integer): Integer; begin if n < 2 then Result := n else "
        "Result := Fib(n - 1) + Fib(n - 2); end; function Two: Integer; begin Result := 2; end; "
        "function Add(a, b: Integer): Integer; begin Result := a + b; end; procedure main; var i, s: Integer; "
        "begin s := 0; for i := 1 to Two() + 3 do begin s := Add(s, i * Two()); if Add(i, 0) > 3 then "
        "Echo(Fib(i + 5)); end; Echo(s); Echo(Add(Add(1, 2), Fib(10))); Echo(Add(Two(), -Two())); end; end.",
        // Arguments that turn into other kinds; a count the routine does not take.
        "unit T; function Dbl(n: Integer): Integer; begin Result := n * 2; end; procedure main; var v: Variant; "
        "i: Integer; begin for i := 1 to 4 do begin if i = 2 then v := '3' else if i = 3 then v := 2.5 else v := i; "
        "Echo(Dbl(v) + 1); end; for i := 1 to 2 do try Echo(Dbl(i, i)); except on E: Exception do "
        "Echo(E.Message); end; Echo(Dbl(1, 2)); end; end.",
        "unit T; function Dbl(n: Integer): Integer; begin Result := n * 2; end; procedure main; var i: Integer; "
        "begin for i := 1 to 3 do Echo(Dbl(i)); Echo(Dbl()); end; end.",
        // An exception out of the routine, caught around the expression, and one not caught.
        "unit T; function Boom(n: Integer): Integer; begin if n = 2 then raise Exception.Create('boom'); "
        "Result := 10 div (3 - n); end; procedure main; var i, n: Integer; begin n := 0; for i := 1 to 3 do "
        "try n := n + Boom(i); Echo(n); except on E: Exception do Echo(E.Message); end; end; end.",
        // A routine of a used unit, a var parameter, a record result with a
        // member after it, a text result with an index after it.
        "unit T; uses U; type R = record X: Integer; end; function Mk(n: Integer): R; begin Result.X := n; end; "
        "function IncR(var a: Integer): Integer; begin a := a + 1; Result := a; end; "
        "function Txt(n: Integer): string; begin Result := 'abc'; end; procedure main; var i, n: Integer; "
        "begin n := 0; for i := 1 to 3 do begin SetX(i); Echo(GetX(i * 10)); Echo(IncR(n) + n); "
        "Echo(Mk(i).X); Echo(Txt(i)[i]); end; end; end.",
        // A local of the routine's name, and a routine declared after its caller.
        "unit T; procedure main; var i: Integer; begin "
        "for i := 1 to 3 do Echo(Late(i)); end; function Late(n: Integer): Integer; begin Result := -n; end; end.",
        "unit T; function Sq(n: Integer): Integer; begin Result := n * n; end; function Use(n: Integer): Integer; "
        "var Sq: Integer; begin Sq := n; Result := Sq; end; procedure main; var i: Integer; begin "
        "for i := 1 to 3 do Echo(Sq(i) + Use(i)); end; end.",
    };
    for (const char *src : cases) {
        TInterpreterProgram fast;
        TGeneralProgram general;
        const QString expected = Trace(general, src, false);
        EXPECT_EQ(Trace(fast, src, false), expected) << src;
        EXPECT_EQ(Trace(fast, src, false), expected) << src;
    }
}

TEST(InterpreterFastPaths, NamesRegisteredDuringARunHideScriptRoutines)
{
    // A native name registered while a loop calls a script routine of that
    // name takes over from the next call on, as on the general path. Each
    // program gets a name of its own: registrations stay in the process.
    EnsureScriptSystem();
    static int counter = 0;
    auto run = [](TInterpreterProgram &p) {
        const QString name = QString("Hid%1").arg(++counter);
        GlobalInterpreterAdapter()->AddFunction(
            "System", "Reg" + name,
            [](Variant &, TInterpreterArgs &) {
                GlobalInterpreterAdapter()->AddConst("System", QString("Hid%1").arg(counter), Variant(int32_t(100)));
            },
            0, TypeArray({}), 0);
        const QString src = QString("unit T; function %1(n: Integer): Integer; begin Result := n; end; "
                                    "procedure main; var i: Integer; begin for i := 1 to 4 do begin "
                                    "Echo(%1(i) + 1); if i = 2 then Reg%1; end; end; end.")
                                .arg(name);
        return Trace(p, src, false);
    };
    TGeneralProgram general;
    TInterpreterProgram fast;
    const QString expected = run(general);
    EXPECT_EQ(run(fast), expected);
    EXPECT_TRUE(expected.startsWith("2|3|")) << expected.toStdString();
}
