/*
 * Feeds small script sources to the interpreter and compares what comes back: a value and its
 * type, an error code with message and position, or the lines the script echoed. Expression and
 * statement tables go through RunScript, which turns exceptions into fields of a TRunResult; tests
 * about compiling, declarations or calls from C++ also drive a TInterpreterProgram directly. In a
 * result, code -100 means that no exception left the run, and 0 that one did which was not an
 * EInterpreterError. Echoed lines sit in one shared list that RunScript empties first, so they
 * must be read before the next run.
 */
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

namespace {

// Formats booleans and doubles the same way as the script's Echo does, so expected texts such as
// "True" and "3.5" look alike in value tables and echo lists.
QString Text(const Variant &v)
{
    if (v.Type() == varBoolean)
        return v.AsBoolean() ? "True" : "False";
    if (v.Type() == varDouble)
        return FloatToStr(v.AsDouble());
    return VarToStr(v);
}

} // namespace

TEST(InterpreterExpression, ValuesByTable)
{
    struct Case { const char *src; const char *text; VarType type; };
    // Several rows pin grouping by their result: 10 - 4 - 3 is 3 only when read from the left,
    // since 10 - (4 - 3) would be 9. On integers the logical words work on bits: not 0 is -1, and
    // 5 xor 1 is 101 xor 001 = 100, which is 4.
    const Case cases[] = {
        {"2 + 3 * 4", "14", varInteger},
        {"2 * 3 + 4", "10", varInteger},
        {"10 - 4 - 3", "3", varInteger},
        {"-2 * 3", "-6", varInteger},
        {"(1 + 2) * 3", "9", varInteger},
        {"'a' + 'b'", "ab", varUString},
        {"7 / 2", "3.5", varDouble},
        {"7 div 2", "3", varInteger},
        {"7 mod 3", "1", varInteger},
        {"1 shl 4", "16", varInteger},
        {"not True", "False", varBoolean},
        {"not 0", "-1", varInteger},
        {"3 > 2", "True", varBoolean},
        {"1 = 1 >= True", "True", varBoolean}, // >= binds more loosely than =
        {"not 1 = 2", "False", varBoolean},    // (not 1) = 2
        {"True and False or True", "True", varBoolean},
        {"5 xor 1", "4", varInteger},
        {"$1F", "31", varInteger},
        {"1.25", "1.25", varDouble},
        {"'It''s'", "It's", varUString},
        {"#65", "A", varUString},
    };
    for (const Case &c : cases) {
        TRunResult r = RunScript(c.src);
        // Stops the whole test at the first row that fails to run, because Value is filled only
        // after a successful run and the checks below would compare an unset one.
        ASSERT_EQ(r.Code, -100) << c.src << " " << r.Message.toStdString();
        EXPECT_EQ(Text(r.Value), c.text) << c.src;
        // The text alone cannot tell an integer 3 from a double 3, so the type is what proves that
        // div stays integral while / yields a double.
        EXPECT_EQ(r.Value.Type(), c.type) << c.src;
    }
}

TEST(InterpreterExpression, SetConstructors)
{
    // The constant goes into the global adapter, which is shared by the tests of this process, and
    // it is not removed afterwards. Its name therefore has to stay unlike any identifier another
    // script expects to be undeclared.
    GlobalInterpreterAdapter()->AddConst("T", "SetBitThree", Variant(int32_t(3)));
    TRunResult r = RunScript("[SetBitThree]");
    EXPECT_EQ(r.Value.Type(), varSet());
    // A constant registered with a type name counts as a bit number: value 3 gives 1 shl 3 = 8.
    // The bare literal in [3] below is taken as it is and gives 3.
    EXPECT_EQ(V2S(r.Value), 8);
    EXPECT_EQ(V2S(RunScript("[3]").Value), 3);
    EXPECT_EQ(V2S(RunScript("[]").Value), 0);
    // The operators work on the masks: 8 joined with 1 is 9, and taking 1 out of 9 leaves 8 again.
    EXPECT_EQ(V2S(RunScript("[SetBitThree] + [1]").Value), 9);
    EXPECT_EQ(V2S(RunScript("[SetBitThree, 1] - [1]").Value), 8);
}

TEST(InterpreterExpression, ErrorsByTable)
{
    struct Case { const char *src; int code; const char *message; };
    // Messages are compared whole and carry no "Error in unit" prefix, as a bare expression has no
    // unit to name. The row "True or X" also shows that the right operand is still resolved when
    // the left one already decides the result.
    const Case cases[] = {
        {"1 2", 110, "Missing operator or semicolon"},
        {";", 103, "Expression expected but ';' found"},
        {"True or X", 104, "Undeclared Identifier 'X'"},
        {"(1 + 2", 103, "')' expected but End of File found"},
        {"'a' - 1", 53, "Type mismatch"},
        {"{ open", 101, "Error in remark"},
        {"Length(1, 2)", 181, "Too many actual parameters"},
        {"Length()", 182, "Not enough parameters"},
    };
    for (const Case &c : cases) {
        TRunResult r = RunScript(c.src);
        EXPECT_EQ(r.Code, c.code) << c.src;
        EXPECT_EQ(r.Message, c.message) << c.src;
    }
}

TEST(InterpreterExpression, ValueStackLimit)
{
    // Builds a sum of n ones, so the expected value equals the number of terms: terms(3) is "1 + 1
    // + 1", which gives 3.
    auto terms = [](int n) {
        QStringList t;
        for (int i = 0; i < n; ++i)
            t << "1";
        return t.join(" + ");
    };
    // The two runs sit on either side of the limit: 201 terms still evaluate, one more ends in
    // code 8. A change to the stack size or to how operands are pushed moves this border.
    TRunResult ok = RunScript(terms(201));
    EXPECT_EQ(ok.Code, -100);
    EXPECT_EQ(ok.Value.AsInteger(), 201);
    EXPECT_EQ(RunScript(terms(202)).Code, 8);
}

TEST(InterpreterExpression, DeepNestingIsAnErrorNotACrash)
{
    // Brackets and blocks are balanced, so depth is the only thing that can be refused here.
    // Unbounded recursion over 5000 levels could exhaust the native stack and take the test
    // process down instead of returning code 52.
    QString src = QString(5000, u'(') + "1" + QString(5000, u')');
    EXPECT_EQ(RunScript(src).Code, 52);
    QString statements = "begin " + QString("begin ").repeated(5000) + QString("end ").repeated(5000) + "end";
    EXPECT_EQ(RunScript(statements).Code, 52);
}

TEST(InterpreterExpression, StringIndexing)
{
    // Indexes count from 1, so s[2] of 'abc' is "b". Writing s[1] changes the string in place,
    // which gives "Xbc", and leaves the c taken earlier alone.
    TRunResult r = RunScript(Unit("var s: string; c: string;", "begin s := 'abc'; c := s[2]; s[1] := 'X'; Echo(c); "
                                                               "Echo(s); end;"));
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    EXPECT_EQ(EchoLines(), QStringList({"b", "Xbc"}));
    // An empty string has no first character, so reading s[1] raises an error instead of yielding
    // an empty text. A second index on a string gets code 172, the same code an array gives for
    // too many indexes.
    EXPECT_EQ(RunScript(Unit("var s: string;", "begin s := ''; Echo(s[1]); end;")).Message, "Range check error");
    EXPECT_EQ(RunScript(Unit("var s: string;", "begin s := 'ab'; Echo(s[1, 2]); end;")).Code, 172);
}

TEST(InterpreterExpression, DecoratedErrorsCountEveryLineBreak)
{
    for (const char *nl : {"\r\n", "\n", "\r"}) {
        QString src = QString("unit Report;%1procedure main;%1begin x := 1; end;%1end.").arg(nl);
        // The program is passed in so that its LastError can still be read after RunScript
        // returns; the result and LastError must agree on code, line, position and text.
        TInterpreterProgram p;
        TRunResult r = RunScript(src, &p);
        EXPECT_EQ(r.Code, 104);
        EXPECT_EQ(r.Line, 3);
        EXPECT_EQ(r.Message, "Error in unit 'Report' on line 3 : Undeclared Identifier 'x'");
        EXPECT_EQ(p.LastError()->FErrCode, 104);
        EXPECT_EQ(p.LastError()->FErrLine, 3);
        EXPECT_EQ(p.LastError()->FErrPos, r.Pos);
        EXPECT_EQ(p.LastError()->Message(), r.Message);
        // The position is a zero-based index into the source as given, line breaks included: x
        // sits at 12 + 1 + 15 + 1 + 6 = 35 with a one-character break and at 37 with "\r\n".
        EXPECT_EQ(r.Pos, src.indexOf("x :="));
    }
}

TEST(InterpreterStatements, RunByTable)
{
    struct Case { const char *decls; const char *body; QStringList out; };
    // The loop rows fix what the counter holds afterwards: 3 downto 1 leaves i at 1, the last
    // value used, and a loop from 1 to 0 never assigns i, so it keeps 7. The row building 'xxx'
    // also relies on an unassigned string starting out empty.
    const Case cases[] = {
        {"var x: Boolean; a: Integer;", "begin x := True; if x then a := 1 else a := 2; Echo(a); end;", {"1"}},
        {"var i: Integer;", "begin i := 0; while i < 3 do i := i + 1; Echo(i); end;", {"3"}},
        {"var i: Integer;", "begin i := 0; repeat i := i + 1; until i = 5; Echo(i); end;", {"5"}},
        {"var i: Integer;", "begin i := 0; repeat i := i + 1 until i = 2; Echo(i); end;", {"2"}},
        {"var i: Integer;", "begin i := 0; repeat begin i := i + 1; break; end; until False; Echo(i); end;", {"1"}},
        {"var i: Integer; s: string;", "begin for i := 3 downto 1 do s := s + 'x'; Echo(s); Echo(i); end;",
         {"xxx", "1"}},
        {"var i: Integer;", "begin i := 7; for i := 1 to 0 do Echo('never'); Echo(i); end;", {"7"}},
        {"var i: Integer;", "begin for i := 1 to 10 do begin if i = 3 then break; Echo(i); end; end;", {"1", "2"}},
        {"var i: Integer;", "begin for i := 1 to 3 do begin if i = 2 then continue; Echo(i); end; end;", {"1", "3"}},
        {"var a: Integer;", "begin case 5 of 1..3: a := 1; 4, 5: a := 2; else a := 3; end; Echo(a); end;", {"2"}},
        {"var a: Integer;", "begin a := 0; case 9 of 1: a := 1; end; Echo(a); end;", {"0"}},
        {"var a: Integer;", "begin case 9 of 1: a := 1; else a := 3; end; Echo(a); end;", {"3"}},
        // An unassigned integer is an integer: case, for and results work.
        {"var n: Integer;", "begin case n of 0: Echo('zero'); end; end;", {"zero"}},
        {"", "begin Echo(1); exit; Echo(2); end;", {"1"}},
    };
    for (const Case &c : cases) {
        TRunResult r = RunScript(Unit(c.decls, c.body));
        ASSERT_EQ(r.Code, -100) << c.body << " " << r.Message.toStdString();
        // Must come before the next RunScript, which clears the echoed lines.
        EXPECT_EQ(EchoLines(), c.out) << c.body;
    }
}

TEST(InterpreterStatements, ErrorsByTable)
{
    struct Case { const char *decls; const char *body; int code; const char *message; };
    // An empty message means that only the code is checked for that row.
    const Case cases[] = {
        {"var x: Integer; a: Integer;", "begin x := 1; if x then a := 1; end;", 105, ""},
        {"var a: Integer;", "begin case 1 of -1: a := 1; end; end;", 103, "'end' expected but '-' found"},
        {"", "begin for i := 1 to 2 do ; end;", 104, ""},
        {"var s: string;", "begin for s := 'a' to 2 do ; end;", 108, ""},
        {"var a: Integer;", "begin a := 1 end end;", 103, ""},
        {"", "begin raise; end;", 4, ""},
        {"var a: Integer;", "begin a := 1; raise a; end;", 106, ""},
    };
    for (const Case &c : cases) {
        TRunResult r = RunScript(Unit(c.decls, c.body));
        EXPECT_EQ(r.Code, c.code) << c.body << " " << r.Message.toStdString();
        if (*c.message) {
            // Only the end is compared, because the message of an error inside a unit starts with
            // the unit name and line.
            EXPECT_TRUE(r.Message.endsWith(c.message)) << r.Message.toStdString();
        }
    }
}

TEST(InterpreterStatements, OnStatementFiresForStatementsAndSeparators)
{
    TInterpreterProgram p;
    int count = 0;
    // The handler belongs to this one program, so the same p has to be handed to RunScript below;
    // without it the script would run in a local program and count would stay 0.
    p.OnStatement = [&count](TObject *) { ++count; };
    p.SetSource("program P; var a: Integer; begin a := 1; a := 2; a := 3 end.");
    // The main block's begin is itself a statement start inside the program.
    RunScript(p.Source(), &p);
    EXPECT_EQ(count, 5);
}

TEST(InterpreterFunctions, VarArgumentsNamingNoStorageAreRefused)
{
    const char *decls = "var x: Integer;\n"
                        "procedure f(var a: Integer); begin a := 5; end;";
    // An expression has no storage that the routine could write back to. The parenthesised (x) is
    // refused as well, although it holds nothing but a variable.
    const char *calls[] = {"f(x + 1)", "f(1 + x)", "f((x))", "f(-x)"};
    for (const char *call : calls) {
        TRunResult r = RunScript(Unit(decls, QString("begin x := 0; %1; Echo(x); end;").arg(call)));
        EXPECT_EQ(r.Code, 66) << call;
        // Cuts the argument out of the call by dropping "f(" in front and ")" at the end, so
        // "f((x))" leaves "(x)". The message has to quote it exactly as it was written.
        const QString arg = QString::fromUtf8(call).mid(2).chopped(1);
        EXPECT_TRUE(r.Message.contains("'" + arg + "'")) << call << " " << r.Message.toStdString();
    }
}

TEST(InterpreterFunctions, FramesResultsAndArguments)
{
    // Each routine tests one property of a call frame. A result never assigned reads as 0 or '',
    // the local g in Hide leaves the global at 1, and exit keeps the Result set before it. Arr
    // reads r[1] before writing 5, so its second call would give 5 if local arrays survived
    // between calls.
    const char *decls = "var g: Integer;\n"
                        "function NoResult: Integer; begin end;\n"
                        "function NoText: string; begin end;\n"
                        "function Hide: Integer; var g: Integer; begin g := 9; Result := g; end;\n"
                        "function Fib(n: Integer): Integer; begin if n < 2 then Result := n else "
                        "Result := Fib(n - 1) + Fib(n - 2); end;\n"
                        "function Early: Integer; begin Result := 1; exit; Result := 2; end;\n"
                        "function Arr: Integer; var r: array [1..2] of Integer; begin Result := r[1]; r[1] := 5; end;";
    TRunResult r = RunScript(Unit(decls, "begin g := 1; Echo(NoResult); Echo(NoText = ''); Echo(Hide); Echo(g); "
                                         "Echo(Fib(10)); Echo(Early); Echo(Arr); Echo(Arr); end;"));
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    EXPECT_EQ(EchoLines(), QStringList({"0", "True", "9", "1", "55", "1", "0", "0"}));

    const char *args = "procedure P(a, b: Integer); begin end;";
    // Script routines report a wrong argument count with the same codes as built-in ones such as
    // Length: 181 for too many and 182 for too few.
    EXPECT_EQ(RunScript(Unit(args, "begin P(1, 2, 3); end;")).Code, 181);
    EXPECT_EQ(RunScript(Unit(args, "begin P(1); end;")).Code, 182);
}

TEST(InterpreterRecords, AssignmentCopiesEveryField)
{
    // The source record is changed after each copy, so sharing would show: y.a must stay 1 after
    // x.a becomes 2, and the Variant v must keep 'text' after x.b becomes 'changed'.
    const char *decls = "type R = record a: Integer; b: string; c: Boolean; end;\n"
                        "var x, y: R; v: Variant;";
    TRunResult r = RunScript(Unit(decls, "begin x.a := 1; x.b := 'text'; x.c := True; y := x; x.a := 2; "
                                         "Echo(y.a); Echo(y.b); Echo(y.c); v := x; x.b := 'changed'; Echo(v.b); "
                                         "Echo(x.b); end;"));
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    EXPECT_EQ(EchoLines(), QStringList({"1", "text", "True", "text", "changed"}));
}

TEST(InterpreterArrays, WholeArrayAssignment)
{
    const char *decls = "var a, b: array [1..3] of Integer; c: array [0..1] of Integer; s: array [1..2] of string;";
    // Assigning a whole array copies its elements: b[1] keeps 4 although a[1] becomes 5
    // afterwards.
    TRunResult r = RunScript(Unit(decls, "begin a[1] := 4; b := a; a[1] := 5; Echo(b[1]); s[2] := 'x'; "
                                         "Echo(s[2]); end;"));
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    EXPECT_EQ(EchoLines(), QStringList({"4", "x"}));
    // The lengths differ, 2 elements against 3, and the assignment is refused with code 183
    // instead of copying the part that fits.
    TRunResult bad = RunScript(Unit(decls, "begin c := a; end;"));
    EXPECT_EQ(bad.Code, 183);
    // Three different index errors follow: 171 for an index outside the bounds (0 in 1..3), 172
    // for more indexes than dimensions, and 173 for fewer.
    EXPECT_EQ(RunScript(Unit(decls, "begin a[0] := 1; end;")).Code, 171);
    EXPECT_EQ(RunScript(Unit(decls, "begin a[1, 1] := 1; end;")).Code, 172);
    EXPECT_EQ(RunScript(Unit("var m: array [0..1, 0..1] of Integer;", "begin Echo(m[1]); end;")).Code, 173);
}

TEST(InterpreterArrays, DynamicArraysThroughSystemFunctions)
{
    const char *decls = "var d: array of Integer;";
    // The array goes from empty to [0, 0, 7], so High is 2. Inserting 9 at the front makes it [9,
    // 0, 0, 7], and deleting that element brings the length back to 3.
    TRunResult r = RunScript(Unit(decls, "begin Echo(Length(d)); SetLength(d, 3); d[2] := 7; Echo(High(d)); "
                                         "InsertIntoArray(d, 0, 9); Echo(d[0]); Echo(d[3]); DeleteFromArray(d, 0); "
                                         "Echo(Length(d)); Echo(Low(d)); end;"));
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    EXPECT_EQ(EchoLines(), QStringList({"0", "2", "9", "7", "3", "0"}));
}

TEST(InterpreterExceptions, TryStatements)
{
    struct Case { const char *body; QStringList out; int code; };
    // Code 0 marks a native exception that left the script, -100 one that was handled or never
    // raised. An except block with only a non-matching on clause lets the exception pass, unless
    // it has an else. The last row shows that finally runs on break too, so 2 is still echoed.
    const Case cases[] = {
        {"begin try x := 1 div 0; finally Echo('f'); end; end;", {"f"}, 0},
        {"begin try x := 1 div 0; except Echo('e'); end; Echo('after'); end;", {"e", "after"}, -100},
        {"begin try raise Exception.Create('a'); except on E: Exception do Echo(E.Message); end; end;", {"a"}, -100},
        {"begin try x := 1 div 0; except on E: EConvertError do Echo('no'); end; end;", {}, 0},
        {"begin try x := 1 div 0; except on E: EConvertError do Echo('no'); else Echo('else'); end; end;",
         {"else"}, -100},
        {"begin try try raise EConvertError.Create('c'); except Echo('in'); raise; end; except "
         "on E: EConvertError do Echo('out ' + E.Message); end; end;",
         {"in", "out c"}, -100},
        {"begin try x := 1; finally Echo('f'); end; Echo(x); end;", {"f", "1"}, -100},
        {"begin for x := 1 to 3 do try if x = 2 then break; finally Echo(x); end; end;", {"1", "2"}, -100},
    };
    for (const Case &c : cases) {
        TRunResult r = RunScript(Unit("var x: Integer;", c.body));
        EXPECT_EQ(r.Code, c.code) << c.body << " " << r.Message.toStdString();
        EXPECT_EQ(EchoLines(), c.out) << c.body;
    }
    // The name of the caught exception is gone after its clause.
    TRunResult r = RunScript(Unit("", "begin try raise Exception.Create('a'); except on E: Exception do ; end; "
                                      "Echo(E.Message); end;"));
    // Code 104 is the undeclared identifier error: E exists only inside its on clause.
    EXPECT_EQ(r.Code, 104);
}

TEST(InterpreterUnits, CompileCallAndMain)
{
    EnsureScriptSystem();
    TInterpreterProgram p;
    p.SetSource("unit Report; var X: Integer; procedure Main; begin X := 1; end; end.");
    p.Compile();
    // Calls one routine of the compiled unit from C++. The unit variable it sets stays in the
    // program afterwards, where UnitVar can read it.
    p.CallFunction("Main", nullptr, {});
    EXPECT_EQ(UnitVar(p, "X").AsInteger(), 1);
    // An empty unit name is accepted, and "main" finds Main because names are compared without
    // regard to case.
    EXPECT_TRUE(p.FunctionExists("", "main"));

    TRunResult r = RunScript("unit Report; function main: Integer; begin Result := 2; end; end.");
    // When main is a function, its result becomes the value of the run. A unit without main
    // compiles but cannot be run, which gives code 55.
    EXPECT_EQ(r.Value.AsInteger(), 2);
    EXPECT_EQ(RunScript("unit Report; procedure x; begin end; end.").Code, 55);
    TRunResult b = RunScript("unit Report; begin end.");
    EXPECT_EQ(b.Code, 103);
    EXPECT_TRUE(b.Message.endsWith("Declaration expected but 'begin' found"));
}

TEST(InterpreterUnits, UsesAndQualifiedNames)
{
    EnsureScriptSystem();
    TInterpreterProgram p;
    QStringList asked;
    // Called with the name of a unit the program needs. Setting done says that src was filled in;
    // for other names it stays untouched and the unit counts as not found.
    p.OnGetUnitSource = [&asked](const QString &name, QString &src, bool &done) {
        asked << name;
        if (name == "Other") {
            src = "unit Other; uses Report; var X: Integer; function Twice(n: Integer): Integer; "
                  "begin Result := n * 2; end; end.";
            done = true;
        }
    };
    TRunResult r = RunScript("unit Report; uses Other; function main: Integer; begin Other.X := 5; "
                             "Result := Twice(Other.X) + X; end; end.",
                             &p);
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    // X without a qualifier resolves to the variable of the used unit, so the sum is Twice(5) + 5
    // = 15.
    EXPECT_EQ(r.Value.AsInteger(), 15);
    // Other uses Report in turn, yet only Other is asked for: the unit being compiled is already
    // known and must not be fetched again.
    EXPECT_EQ(asked, QStringList({"Other"}));

    // No source handler is set on this program, so the used unit cannot be found. The error is
    // reported against the unit that contains the uses clause.
    TInterpreterProgram missing;
    TRunResult m = RunScript("unit Report; uses Nowhere; end.", &missing);
    EXPECT_EQ(m.Code, 56);
    EXPECT_EQ(m.Message, "Error in unit 'Report' on line 1 : Unit 'Nowhere' not found");
}

TEST(InterpreterUnits, CompiledFlagFollowsCompileAndSource)
{
    EnsureScriptSystem();
    TInterpreterProgram p;
    p.SetSource("unit U; procedure A; begin end; end.");
    p.Compile();
    EXPECT_TRUE(p.Compiled());
    // Setting a source drops the compiled state at once, and a failed Compile must not bring it
    // back. This text breaks off before "end.", which gives code 103.
    p.SetSource("unit U; procedure A; begin end");
    EXPECT_FALSE(p.Compiled());
    EXPECT_THROW(p.Compile(), EInterpreterError);
    EXPECT_FALSE(p.Compiled());
    // Calling compiles again and fails again with the same error.
    try {
        p.CallFunction("A", nullptr, {});
        FAIL();
    } catch (const EInterpreterError &e) {
        EXPECT_EQ(e.FErrCode, 103);
    }
}

TEST(InterpreterUnits, DeclarationsAreRecorded)
{
    EnsureScriptSystem();
    TInterpreterProgram p;
    p.SetSource("unit U;\n"
                "type A = record x, y: Integer; end;\n"
                "type B = class(TObject) f: string; end;\n"
                "procedure P(var a: Integer; const b: string = 'x'); begin end;\n"
                "function Beep(x: Integer): Integer; external 'user32.dll' name 'MessageBeep';\n"
                "end.");
    p.Compile();
    TInterpreterAdapter *a = p.Adapter();
    auto rec = a->GetRec("A");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->FieldCount, 2);
    // A record field takes the room of one Variant whatever its declared type, so the second field
    // starts exactly one Variant after the first.
    EXPECT_EQ(rec->Fields[1].Offset, int(sizeof(Variant)));
    ASSERT_TRUE(a->GetSrcClass("B"));
    EXPECT_EQ(a->GetSrcClass("B")->FClassFields.Count(), 1);
    TInterpreterFunctionDesc *d = a->FindFunDesc("U", "P");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->FParamCount, 2);
    // A parameter type is the plain type number with a flag or-ed in for var or const, so code
    // that compares types has to mask the flag off first.
    EXPECT_EQ(d->FParamTypes[0], VarType(3 | varVarFlag));
    EXPECT_EQ(d->FParamTypes[1], VarType(256 | varConstFlag));
    // The rebuilt declaration leaves out the default value 'x', while the parameter still counts
    // in FParamCount.
    EXPECT_EQ(d->GetDefine(), "procedure P(Var a: Integer; Const b: string);");
    // Compiling only records the external routine. The library is not needed until a call, which
    // is why a name that cannot be loaded here gets this far.
    ASSERT_EQ(a->FExtFunctionList.Count(), 1);
    auto *ext = static_cast<TInterpreterExtFunction *>(a->FExtFunctionList.Items(0));
    EXPECT_EQ(ext->FunctionIndex, -1);
    EXPECT_EQ(ext->FunctionName, "MessageBeep");
    EXPECT_EQ(ext->DllName, "user32.dll");
    // Calling it fails with the loader's error, naming the library.
    TAllowExternals allowed;
    TRunResult r = RunScript("unit U; function Beep(x: Integer): Integer; external 'user32.dll' name 'MessageBeep';"
                             " function main: Integer; begin Result := Beep(1); end; end.");
    EXPECT_EQ(r.Code, 184);
}

TEST(InterpreterUnits, MutualUsesTerminate)
{
    EnsureScriptSystem();
    TInterpreterProgram p;
    // Supplies B, which uses A again. The compiler has to notice that A is already in progress;
    // following the circle would never end.
    p.OnGetUnitSource = [](const QString &name, QString &src, bool &done) {
        if (name == "B") {
            src = "unit B; uses A; var Y: Integer; end.";
            done = true;
        }
    };
    p.SetSource("unit A; uses B; var X: Integer; end.");
    EXPECT_NO_THROW(p.Compile());
}

TEST(InterpreterProgram, ProgramDetectionAndLines)
{
    EnsureScriptSystem();
    TInterpreterProgram p;
    TRunResult r = RunScript("program P; var i: Integer; begin i := 2; end.", &p);
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    // A program's global variables are filed under the program's name, here P, just as a unit's
    // are under the unit name.
    TInterpreterVar *v = p.Adapter()->SrcVarList().FindVar("P", "i");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Value.AsInteger(), 2);

    // The word program must open the source; a line break before it is enough to make the run
    // fail.
    EXPECT_NE(RunScript("\nprogram P; begin end.").Code, -100);

    TInterpreterProgram q;
    q.Pas()->Add("unit Report;");
    q.Pas()->Add("procedure main;");
    q.Pas()->Add("begin");
    q.Pas()->Add("  y := 1;");
    q.Pas()->Add("end; end.");
    EXPECT_EQ(q.Source(), "unit Report;\r\nprocedure main;\r\nbegin\r\n  y := 1;\r\nend; end.\r\n");
    TRunResult e = RunScript(q.Source(), &q);
    EXPECT_EQ(e.Line, 4);
}

// An end too many after a routine of a program (a report's script is one)
// is named for what is missing there, the main block's begin, on the line
// of that end; run or only compiled as a report compiles it.
TEST(InterpreterProgram, AnEndTooManyAskForTheMainBlock)
{
    struct Case { const char *source; const char *text; int line; };
    const Case cases[] = {
        {"program Report;\nprocedure P;\nbegin\n  Echo(1);\nend;\nend;\nbegin\nend.",
         "'begin' expected but 'end' found", 6},
        // repeat closed by end instead of until: the routine ends one end
        // early, and the stray one is named the same way.
        {"program Report;\nvar x: Integer;\nprocedure P;\nbegin\n  repeat x := 1; end;\nend;\nbegin\nend.",
         "'begin' expected but 'end' found", 6},
        // Other tokens there keep their message.
        {"program Report;\nx := 1;\nbegin\nend.", "'end' expected but 'x' found", 2},
    };
    for (const Case &c : cases) {
        TRunResult r = RunScript(c.source);
        EXPECT_EQ(r.Code, 103) << c.source;
        // Text is the bare message, while Message would also carry the unit name and line; the
        // compile check below covers that longer form.
        EXPECT_EQ(r.Text, c.text) << c.source;
        EXPECT_EQ(r.Line, c.line) << c.source;
        // The source is rejected before any statement runs, so even the Echo(1) in the first case
        // leaves no output.
        EXPECT_TRUE(EchoLines().isEmpty()) << c.source;

        TInterpreterProgram p;
        p.SetSource(c.source);
        try {
            p.CompileProgram();
            // Records the failure without leaving the test, so the remaining cases are still
            // checked.
            ADD_FAILURE() << c.source;
        } catch (const EInterpreterError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Error in unit 'Report' on line %1 : %2").arg(c.line).arg(c.text))
                << c.source;
        }
    }
}

namespace {
struct TChangeCounter : TObject
{
    int Count = 0;
    void Changed(TObject *) { ++Count; }
};
} // namespace

TEST(InterpreterProgram, PasChangesDoNotFireOnChange)
{
    TInterpreterProgram p;
    TChangeCounter counter;
    // OnChange is a member of TStringList, not of the type Pas() returns, hence the cast. The test
    // then expects the program to take in the new line without calling a handler set from outside.
    static_cast<TStringList *>(p.Pas())->OnChange = MakeMethod<&TChangeCounter::Changed>(&counter);
    p.Pas()->Add("a");
    EXPECT_EQ(counter.Count, 0);
    EXPECT_EQ(p.Source(), "a\r\n");
}

TEST(InterpreterErrorsAtRunTime, NativeExceptionsAreRecordedInLastError)
{
    EnsureScriptSystem();
    TInterpreterProgram p;
    // The same failure shows up in two forms. The native exception reaches RunScript as code 0
    // with its plain message, while the program's LastError keeps its own code 6 and adds the unit
    // and line.
    TRunResult r = RunScript("unit Calc;\nprocedure main;\nvar x: Integer;\nbegin\n  x := 1 div 0;\nend;\nend.", &p);
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Message, "Division by zero");
    EXPECT_EQ(p.LastError()->FErrCode, 6);
    EXPECT_EQ(p.LastError()->FErrLine, 5);
    EXPECT_EQ(p.LastError()->Message(), "Error in unit 'Calc' on line 5 : Division by zero");

    // A handled exception leaves no error behind.
    TRunResult h = RunScript("unit Calc; procedure main; begin try raise Exception.Create('x'); except end; end; end.",
                             &p);
    EXPECT_EQ(h.Code, -100);
    // Uses the program that has just failed, so this also proves that a successful run clears the
    // old error; -1 stands for no position.
    EXPECT_EQ(p.LastError()->FErrPos, -1);
    EXPECT_FALSE(p.LastError()->FExceptionPos);
}

TEST(InterpreterLimits, ArgumentSlotsAndText)
{
    QStringList many;
    for (int i = 0; i < 34; ++i)
        many << QString::number(i);
    // The limit is 33 slots, and elements between brackets count like arguments: 34 are refused
    // either way, and after removing one the array is accepted and Length gives 33.
    EXPECT_EQ(RunScript("Length(" + many.join(", ") + ")").Code, 181);
    EXPECT_EQ(RunScript("Length([" + many.join(", ") + "])").Code, 181);
    many.removeLast();
    EXPECT_EQ(RunScript("Length([" + many.join(", ") + "])").Value.AsInteger(), 33);

    // Text outside ASCII has to survive a string variable, an array element and Echo unchanged.
    TRunResult r = RunScript(Unit("var s: string; a: array [1..1] of string;",
                                  QString::fromUtf8("begin s := '宋体 €'; a[1] := s; Echo(a[1]); end;")));
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    EXPECT_EQ(EchoLines(), QStringList({QString::fromUtf8("宋体 €")}));
}

TEST(InterpreterEventBridge, VarArgumentsReturnThroughTheBlock)
{
    EnsureScriptSystem();
    TInterpreterProgram p;
    p.SetSource("unit U; procedure Q(Sender: TObject; var CanClose: Boolean); begin CanClose := False; end; end.");
    TInterpreterEvent bridge(&p, nullptr, "U", "Q", "OnCloseQuery");
    // The arguments are copied into the bridge's argument block. The script sets the second one to
    // False, and the caller reads it back from that block, since the list passed here does not
    // change.
    bridge.CallFunction(nullptr, {O2V(nullptr), Variant(true)});
    EXPECT_FALSE(bridge.GetArgs()->Values[1].AsBoolean());
    // Building the bridge does not check that the procedure exists; the error comes with the first
    // call.
    TInterpreterEvent wrong(&p, nullptr, "U", "Missing", "OnClick");
    EXPECT_THROW(wrong.CallFunction(nullptr, {}), EInterpreterError);
}

TEST(InterpreterLimits, NestedTypesAndRecursion)
{
    QString deep = "unit U; var a: " + QString("array of ").repeated(5000) + "Integer; end.";
    TInterpreterProgram p;
    p.SetSource(deep);
    try {
        p.Compile();
        FAIL();
    } catch (const EInterpreterError &e) {
        EXPECT_EQ(e.FErrCode, 52);
    }
    // Script recursion ends at the state stack with the internal error.
    TRunResult r = RunScript(Unit("function F(n: Integer): Integer; begin Result := F(n + 1); end;",
                                  "begin F(0); end;"));
    // F never stops calling itself, so the run ends when the interpreter's own stack is full,
    // before the native one is exhausted.
    EXPECT_EQ(r.Code, 2);
}

TEST(InterpreterUnits, DeclareExternalFunctionKeepsTheSource)
{
    EnsureScriptSystem();
    TInterpreterProgram p;
    p.SetSource("unit U; procedure main; begin end; end.");
    p.Compile();
    // Adds the routine to an already compiled program. The declaration is compiled apart from the
    // unit, so Source must read the same afterwards, also when the declaration is refused as
    // below.
    p.DeclareExternalFunction("function Beep(x: Integer): Integer; external 'libnothing.so' name 'Beep';");
    EXPECT_EQ(p.Source(), "unit U; procedure main; begin end; end.");
    EXPECT_EQ(p.Adapter()->FExtFunctionList.Count(), 1);
    try {
        p.DeclareExternalFunction("var x: Integer;");
        FAIL();
    } catch (const EInterpreterError &e) {
        EXPECT_EQ(e.FErrCode, 103);
        EXPECT_EQ(e.Message(), "'function' or 'procedure' expected but 'var' found");
    }
    EXPECT_EQ(p.Source(), "unit U; procedure main; begin end; end.");
}

TEST(InterpreterUnits, CallFunctionChecksTheArgumentCount)
{
    EnsureScriptSystem();
    TInterpreterProgram p;
    p.SetSource("unit U; function Add(a, b: Integer): Integer; begin Result := a + b; end; end.");
    // There is no Compile before this: CallFunction compiles a program whose source is still
    // uncompiled.
    EXPECT_EQ(p.CallFunction("Add", nullptr, {Variant(int32_t(2)), Variant(int32_t(3))}).AsInteger(), 5);
    // Turns a call into a code in the way RunScript does, with -100 when nothing is thrown, so a
    // wrong argument count can be checked in one line.
    auto code = [&p](const QList<Variant> &params) {
        try {
            p.CallFunction("Add", nullptr, params);
        } catch (const EInterpreterError &e) {
            return e.FErrCode;
        }
        return -100;
    };
    EXPECT_EQ(code({Variant(int32_t(1))}), 182);
    EXPECT_EQ(code({Variant(int32_t(1)), Variant(int32_t(1)), Variant(int32_t(1))}), 181);
    EXPECT_EQ(code({}), 182);
    try {
        p.CallFunction("Nope", nullptr, {});
        FAIL();
    } catch (const EInterpreterError &e) {
        EXPECT_EQ(e.FErrCode, 104);
        EXPECT_EQ(e.FErrMessage, "Undeclared Identifier 'Nope'");
    }
}

TEST(InterpreterArrays, IntegerElementsConvertCopyAndResize)
{
    // Integer elements are kept as plain numbers: stores convert as before,
    // copies, dynamic arrays and several dimensions behave as other kinds.
    const char *decls = "var g: array [1..3] of Integer;";
    // The body brings its own var section, so a, b, d, e and m are local while g is global, and g
    // := a copies between the two.
    TRunResult r = RunScript(Unit(decls, R"(var a, b: array [1..3] of Integer; d, e: array of Integer;
        m: array [1..2, 0..1] of Integer;
        begin
          a[1] := 2.7; a[2] := '12'; a[3] := True; Echo(a[1]); Echo(a[2]); Echo(a[3]);
          b := a; a[1] := 100; Echo(b[1]); Echo(a[1]); g := a; a[2] := 0; Echo(g[1] + g[2]);
          SetLength(d, 3); d[0] := 5; SetLength(e, 1); e := d; Echo(Length(e)); Echo(e[0]); Echo(e[2]);
          InsertIntoArray(d, 1, 7); DeleteFromArray(d, 0); Echo(d[0]); Echo(Length(d)); Echo(High(d));
          Echo(Low(d)); m[2, 1] := 9; Echo(m[2, 1] + m[1, 0]);
          a[1] := 'x';
        end;)"));
    // The first three values show the conversions: 2.7 rounds to 3, '12' becomes 12 and True
    // becomes -1. Later g[1] + g[2] is 100 + 12 = 112, because g was copied before a[2] became 0.
    // The failing store of 'x' comes last, so the earlier lines are all present.
    EXPECT_EQ(EchoLines().join('|'), "3|12|-1|3|100|112|3|5|0|7|3|2|0|9");
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Message, "Could not convert variant of type (UnicodeString) into type (Integer)");
    // 2147483648 is one more than the largest 32-bit integer, so the store must raise an overflow
    // and not wrap to a negative number.
    r = RunScript(Unit("", "var a: array [1..3] of Integer; begin a[3] := 2147483648.0; end;"));
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Message, "Overflow while converting variant of type (Double) into type (Integer)");
}
