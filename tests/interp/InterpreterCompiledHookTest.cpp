// The statement hook on the compiled path: it runs as often as on the token
// interpreter, and an error it raises carries the same position and line.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

namespace {

struct THookedPathOutcome
{
    TRunResult Run;
    QStringList Echo;
    int Calls = 0; // how often the hook ran
    int Compiled = 0;
};

// Runs Source on one path (0 token, 1 compiled) with a statement hook that
// counts its calls and, at call StopAt (0: never), raises the user-break
// error a report's stop request raises.
THookedPathOutcome RunHookedPath(const QString &Source, int Mode, int StopAt)
{
    SetInterpreterCompiledPath(Mode);
    TInterpreterProgram program;
    THookedPathOutcome out;
    program.OnStatement = [&out, StopAt](TObject *) {
        if (++out.Calls == StopAt)
            InterpreterError(3, -1);
    };
    out.Run = RunScript(Source, &program);
    out.Echo = EchoLines();
    out.Compiled = program.CompiledCode().CompiledCount();
    SetInterpreterCompiledPath(-1);
    return out;
}

void ExpectSameHookedRuns(const THookedPathOutcome &Token, const THookedPathOutcome &Compiled, const std::string &What)
{
    EXPECT_EQ(Token.Compiled, 0) << What;
    EXPECT_EQ(Token.Calls, Compiled.Calls) << What;
    EXPECT_EQ(VarToStr(Token.Run.Value), VarToStr(Compiled.Run.Value)) << What;
    EXPECT_EQ(Token.Run.Code, Compiled.Run.Code) << What;
    EXPECT_EQ(Token.Run.Message, Compiled.Run.Message) << What;
    EXPECT_EQ(Token.Run.Pos, Compiled.Run.Pos) << What;
    EXPECT_EQ(Token.Run.Line, Compiled.Run.Line) << What;
    EXPECT_EQ(Token.Echo, Compiled.Echo) << What;
}

// Each script's routines all compile. The statements are spread over lines
// so that a stop at a wrong statement shows in the line as well.
const char *const HookScripts[] = {
    // for loops: empty bodies, empty blocks, separators inside blocks
    "unit T;\nfunction main: Integer;\nvar i, n: Integer;\nbegin\n  n := 0;\n"
    "  for i := 1 to 3 do ;\n  n := n + 1;\n  for i := 1 to 2 do begin end;\n"
    "  for i := 3 downto 1 do begin\n    n := n + i;\n    ;\n  end;\n"
    "  for i := 5 to 1 do n := 99;\n  Result := n;\nend;\nend.",
    // while loops, one with a body of separators only
    "unit T;\nfunction main: Integer;\nvar n: Integer;\nbegin\n  n := 0;\n"
    "  while n < 4 do n := n + 1;\n  while n > 0 do begin\n    n := n - 1;\n    ;\n    ;\n  end;\n"
    "  while n < 0 do ;\n  while n < 2 do begin n := n + 1; end;\n  Result := n;\nend;\nend.",
    // repeat: an empty body (the hook once a round), separators after and
    // between statements, a missing ';' before until
    "unit T;\nvar k: Integer;\nfunction Bump: Boolean;\nbegin\n  k := k + 1;\n  Result := k > 3;\nend;\n"
    "function main: Integer;\nvar n: Integer;\nbegin\n  k := 0; n := 0;\n  repeat until Bump();\n"
    "  repeat ; until True;\n  repeat\n    n := n + 1;\n    ;\n  until n > 3;\n"
    "  repeat n := n - 1 until n = 0;\n  repeat ;; n := n + 2; ; ; until n > 5;\n  Result := n + k;\nend;\nend.",
    // if with empty branches, case with ranges, lists and else
    "unit T;\nfunction main: Integer;\nvar i, n: Integer;\nbegin\n  n := 0;\n  if n = 0 then ;\n  n := n;\n"
    "  if n = 0 then else n := 1;\n  if n = 1 then n := 2 else ;\n  n := n + 0;\n  if n = 0 then begin n := 1; end else n := 7;\n"
    "  for i := 0 to 6 do\n    case i of\n      1: n := n + 1;\n      2, 3: begin n := n + 10; end;\n"
    "      4..5: if i = 4 then n := n + 100;\n    else\n      n := n + 1000\n    end;\n  Result := n;\nend;\nend.",
    // calls: procedures, functions as arguments, native calls, recursion
    "unit T;\nvar total: Integer;\nprocedure Add(x: Integer);\nbegin\n  total := total + x;\n  ;\nend;\n"
    "function Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
    "function Fact(n: Integer): Integer;\nbegin\n  if n <= 1 then\n    Result := 1\n  else\n"
    "    Result := n * Fact(n - 1);\nend;\n"
    "function main: Integer;\nvar i: Integer;\nbegin\n  total := 0;\n  for i := 1 to 3 do Add(Twice(i));\n"
    "  Add(Fact(4));\n  Echo(total);\n  Result := Twice(Twice(total));\nend;\nend.",
    // exit, exit with a value, break and continue in every loop
    "unit T;\nfunction F(n: Integer): Integer;\nvar i: Integer;\nbegin\n  Result := -1;\n"
    "  for i := 1 to 10 do\n    if i = n then\n      exit(i * 3);\nend;\n"
    "procedure P(var n: Integer);\nbegin\n  while True do begin\n    n := n + 1;\n    if n > 20 then exit;\n  end;\n"
    "  n := 0;\nend;\n"
    "function main: Integer;\nvar i, n: Integer;\nbegin\n  n := 0;\n"
    "  for i := 1 to 6 do begin\n    if i = 2 then continue;\n    if i = 5 then break;\n    n := n + i;\n  end;\n"
    "  while True do begin\n    n := n + 1;\n    if n < 9 then continue;\n    break;\n  end;\n"
    "  repeat\n    n := n + 1;\n    if n < 12 then continue;\n    ;\n    n := n + 0;\n    if n = 13 then break;\n  until False;\n"
    "  P(n);\n  Echo(n);\n  Result := F(4) + F(40) + n;\nend;\nend.",
    // leading, doubled and trailing separators in the routine's own block
    "unit T;\nfunction main: Integer;\nbegin\n  ;\n  Result := 1;;\n  Result := Result + 1;\n  ;\nend;\nend.",
    // unit variables in loops, elements of unit arrays, members of objects
    "unit T;\nvar g, i: Integer; a: array [1..3] of Integer; x: Exception;\nfunction main: Integer;\nbegin\n"
    "  g := 0;\n  for i := 1 to 3 do\n    g := g + i;\n  for i := 1 to 3 do begin\n    a[i] := g * i;\n    ;\n  end;\n"
    "  x := Exception.Create('m');\n  x.Message := x.Message + IntToStr(a[2]);\n  Echo(x.Message);\n  x.Free;\n"
    "  Result := a[3] + g;\nend;\nend.",
};

} // namespace

// The hook runs as often on both paths, and the routines run compiled.
TEST(InterpreterCompiledHook, HookRunsAsOftenOnBothPaths)
{
    for (const char *s : HookScripts) {
        const QString source = QString::fromUtf8(s);
        const THookedPathOutcome token = RunHookedPath(source, 0, 0);
        const THookedPathOutcome compiled = RunHookedPath(source, 1, 0);
        EXPECT_EQ(token.Run.Code, -100) << s << "\n" << token.Run.Message.toStdString();
        EXPECT_GT(token.Calls, 0) << s;
        // Every routine of the script ran compiled, the hook installed.
        EXPECT_EQ(compiled.Compiled, int(source.count(QStringLiteral("\nfunction ")) +
                                         source.count(QStringLiteral("\nprocedure "))))
            << s;
        ExpectSameHookedRuns(token, compiled, s);
    }
}

// A hook that raises at its Nth call, for every N up to the run's count:
// the error carries the position and line the token interpreter gives it,
// whatever statement, separator or loop round it stops in.
TEST(InterpreterCompiledHook, RaisingHookStopsAtTheSamePlace)
{
    for (const char *s : HookScripts) {
        const QString source = QString::fromUtf8(s);
        const int total = RunHookedPath(source, 0, 0).Calls;
        for (int n = 1; n <= total; ++n) {
            const THookedPathOutcome token = RunHookedPath(source, 0, n);
            const THookedPathOutcome compiled = RunHookedPath(source, 1, n);
            const std::string what = std::string(s) + "\nstopped at call " + std::to_string(n);
            EXPECT_EQ(token.Run.Code, 3) << what;
            EXPECT_EQ(token.Calls, n) << what;
            ExpectSameHookedRuns(token, compiled, what);
        }
    }
}

// Empty statements take no token, run or skipped: the ';' or 'end' after a
// loop's empty body or a branch not taken still ends the statement around
// it, so what follows runs. Each script's value (or error) is stated; every
// routine runs compiled, and the hook runs and stops as on the token
// interpreter.
TEST(InterpreterCompiledHook, EmptyStatementsTakeNoToken)
{
    const struct
    {
        const char *Source;
        const char *Value; // nullptr: the error Code
        int Code;
    } cases[] = {
        // an empty branch not taken, then if and for
        {"unit T;\nfunction main: Integer;\nvar i, x: Integer; c: Boolean;\nbegin\n  c := False; x := 0;\n"
         "  if c then ;\n  if not c then x := 5;\n  if c then ;\n  for i := 1 to 2 do x := x + 1;\n"
         "  if not c then ;\n  if x = 7 then x := x * 10;\n  Result := x;\nend;\nend.",
         "70", 0},
        // the same inside repeat, whose body goes on after the ';'
        {"unit T;\nfunction main: Integer;\nvar x: Integer; c: Boolean;\nbegin\n  c := False; x := 0;\n"
         "  repeat if c then ; if not c then x := x + 1 until x > 6;\n  Result := x;\nend;\nend.",
         "7", 0},
        // a while with an empty body inside repeat: the statement after runs
        {"unit T;\nfunction main: Integer;\nvar x, n: Integer; c: Boolean;\nbegin\n  c := False; x := 0; n := 0;\n"
         "  repeat while c do ; x := x + 1; n := n + 1 until n >= 3;\n  Result := x;\nend;\nend.",
         "3", 0},
        {"unit T;\nfunction main: Integer;\nvar n: Integer;\nbegin\n  n := 0;\n"
         "  repeat while n < 0 do ; ; n := 5 until True;\n  Result := n;\nend;\nend.",
         "5", 0},
        // for loops done and not entered, then if
        {"unit T;\nfunction main: Integer;\nvar i, n: Integer;\nbegin\n  n := 1;\n  for i := 1 to 0 do ;\n"
         "  if n = 1 then n := 2;\n  for i := 1 to 3 do ;\n  if i = 3 then n := n + 40;\n  Result := n;\nend;\nend.",
         "42", 0},
        // case branches with empty bodies, matched and not
        {"unit T;\nfunction main: Integer;\nvar n: Integer;\nbegin\n  n := 0;\n"
         "  case n of 1: while n < 0 do ; 0: n := 3 end;\n  Result := n;\nend;\nend.",
         "3", 0},
        {"unit T;\nfunction main: Integer;\nvar i, n: Integer;\nbegin\n  n := 0;\n  for i := 0 to 3 do\n"
         "    case i of 0: ; 1: n := n + 1; 2: ; else n := n + 10 end;\n  Result := n;\nend;\nend.",
         "11", 0},
        // separators after empty statements; an empty branch at a block's end
        {"unit T;\nfunction main: Integer;\nvar n: Integer;\nbegin\n  n := 0;\n"
         "  while n < 0 do ; ;\n  if n = 1 then ;\n  n := 2;\n  if n = 2 then n := 3 else ;\n"
         "  begin if n = 0 then end;\n  begin if n = 3 then end;\n  Result := n;\nend;\nend.",
         "3", 0},
        // an empty for body at the routine's 'end' ends the routine there, as
        // the unit's declarations read it
        {"unit T;\nfunction main: Integer;\nvar i, n: Integer;\nbegin\n  n := 0;\n  for i := 1 to 2 do end;\n"
         "  Result := n;\nend;\nend.",
         nullptr, 103},
    };
    for (const auto &c : cases) {
        const QString source = QString::fromUtf8(c.Source);
        const THookedPathOutcome token = RunHookedPath(source, 0, 0);
        const THookedPathOutcome compiled = RunHookedPath(source, 1, 0);
        if (c.Value) {
            EXPECT_EQ(token.Run.Code, -100) << c.Source << "\n" << token.Run.Message.toStdString();
            EXPECT_EQ(VarToStr(token.Run.Value).toStdString(), c.Value) << c.Source;
            EXPECT_EQ(compiled.Compiled, 1) << c.Source;
        } else {
            EXPECT_EQ(token.Run.Code, c.Code) << c.Source;
        }
        ExpectSameHookedRuns(token, compiled, c.Source);
        for (int n = 1; n <= token.Calls; ++n) {
            const std::string what = std::string(c.Source) + "\nstopped at call " + std::to_string(n);
            ExpectSameHookedRuns(RunHookedPath(source, 0, n), RunHookedPath(source, 1, n), what);
        }
    }
}

// A program's main block runs compiled with the hook too: as often as on
// the token interpreter, and a stop at any call ends it at the same place.
TEST(InterpreterCompiledHook, ProgramMainBlockStopsAtTheSamePlace)
{
    const QString source = QString::fromUtf8(
        "program P;\nvar g, i: Integer;\nprocedure Add(x: Integer);\nbegin\n  g := g + x;\nend;\n"
        "begin\n  g := 0;\n  ;\n  for i := 1 to 3 do\n    Add(i);\n  while g > 2 do begin\n    g := g - 2;\n    ;\n  end;\n"
        "  repeat\n    g := g + 1\n  until g > 3;\n  if g = 0 then exit;\n  Echo(g);\nend.");
    const THookedPathOutcome token = RunHookedPath(source, 0, 0);
    const THookedPathOutcome compiled = RunHookedPath(source, 1, 0);
    EXPECT_EQ(token.Run.Code, -100) << token.Run.Message.toStdString();
    EXPECT_EQ(compiled.Compiled, 2);
    ExpectSameHookedRuns(token, compiled, "whole run");
    for (int n = 1; n <= token.Calls; ++n)
        ExpectSameHookedRuns(RunHookedPath(source, 0, n), RunHookedPath(source, 1, n),
                             "stopped at call " + std::to_string(n));
}

// try parts in compiled routines: the hook's stop is caught by an except
// part like any error and passes finally parts; wherever it stops, the run
// goes on as on the token interpreter.
TEST(InterpreterCompiledHook, TryPartsMeetTheStopAsOnTheTokenPath)
{
    const char *scripts[] = {
    "unit T;\nfunction main: Integer;\nvar i, n: Integer;\nbegin\n  n := 0;\n  for i := 1 to 3 do\n    try\n"
    "      n := n + i;\n      ;\n      if i = 2 then n := n div 0;\n    except\n      n := n + 100;\n    end;\n"
    "  try\n    n := n + 1;\n  finally\n    n := n * 2;\n    ;\n  end;\n  Result := n;\nend;\nend.",
        // on-clauses, the first passed over, an else part
        "unit T;\nfunction main: Integer;\nvar i, n: Integer;\nbegin\n  n := 0;\n  for i := 1 to 2 do\n    try\n"
        "      n := n div (i - i);\n    except\n      on E: EConvertError do\n        n := -1;\n"
        "      on E: EIntError do begin\n        Echo(E.Message);\n        n := n + i;\n      end\n    end;\n"
        "  try\n    n := n div 0;\n  except\n    on EConvertError do n := 0\n  else\n    n := n + 100;\n  end;\n"
        "  Result := n;\nend;\nend.",
        // raise, and a re-raise caught by an outer part
        "unit T;\nfunction main: Integer;\nvar n: Integer;\nbegin\n  n := 0;\n  try\n    try\n"
        "      raise Exception.Create('x');\n    except\n      n := n + 1;\n      raise;\n    end;\n"
        "  except\n    n := n + 10;\n  end;\n  Result := n;\nend;\nend.",
    };
    for (const char *s : scripts) {
        const QString source = QString::fromUtf8(s);
        const THookedPathOutcome token = RunHookedPath(source, 0, 0);
        const THookedPathOutcome compiled = RunHookedPath(source, 1, 0);
        EXPECT_EQ(token.Run.Code, -100) << s << token.Run.Message.toStdString();
        EXPECT_EQ(compiled.Compiled, 1) << s;
        ExpectSameHookedRuns(token, compiled, s);
        for (int n = 1; n <= token.Calls; ++n)
            ExpectSameHookedRuns(RunHookedPath(source, 0, n), RunHookedPath(source, 1, n),
                                 std::string(s) + "\nstopped at call " + std::to_string(n));
    }
}

// A hook may change what a name reaches between two statements of a loop
// (here g gains a constant before the loop's third round): the loop reads
// the name anew from there on, as the token interpreter does.
TEST(InterpreterCompiledHook, HookChangingNamesInsideALoop)
{
    const QString source = QString::fromUtf8(
        "unit T;\nvar g, n, i: Integer;\nfunction main: Integer;\nbegin\n  g := 1; n := 0;\n"
        "  for i := 1 to 4 do\n    n := n * 10 + g;\n  Result := n;\nend;\nend.");
    auto run = [&source](int Mode) {
        SetInterpreterCompiledPath(Mode);
        TInterpreterProgram program;
        THookedPathOutcome out;
        program.OnStatement = [&program, &out](TObject *) {
            if (++out.Calls == 8)
                program.Adapter()->AddConst("T", "g", Variant(int32_t(7)));
        };
        out.Run = RunScript(source, &program);
        out.Compiled = program.CompiledCode().CompiledCount();
        SetInterpreterCompiledPath(-1);
        return out;
    };
    const THookedPathOutcome token = run(0), compiled = run(1);
    EXPECT_EQ(token.Run.Code, -100) << token.Run.Message.toStdString();
    EXPECT_EQ(VarToStr(token.Run.Value).toStdString(), "1177");
    EXPECT_EQ(compiled.Compiled, 1);
    ExpectSameHookedRuns(token, compiled, "names changed by the hook");
}
