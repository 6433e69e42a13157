// Scripts that once crashed, gave silently wrong results or empty errors.
// Each row is the smallest script that showed the fault; the sanitizer
// build of these tests catches a return of the memory faults.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

namespace {

QString FunctionUnit(const QString &decls, const QString &body)
{
    return "unit T;\n" + decls + "\nfunction main: Integer;\n" + body + "\nend.";
}

} // namespace

TEST(InterpreterRegression, HandledExceptionObjects)
{
    struct Case { const char *body; QStringList out; int code; const char *message; };
    const Case cases[] = {
        // Freeing the handled object inside its handler; the handler's end
        // must not free it again.
        {"begin try raise Exception.Create('c'); except on E: Exception do E.Free; end; Echo('after'); end;",
         {"after"}, -100, ""},
        {"begin try x := 1 div 0; except on E: EDivByZero do begin Echo(E.Message); E.Free; end; end; end;",
         {"Division by zero"}, -100, ""},
        // Freed and then re-raised: the caught exception itself travels on.
        {"begin try raise Exception.Create('c'); except on E: Exception do begin E.Free; raise; end; end; end;",
         {}, 0, "c"},
        // A freed, raised or finished exception object used later is an
        // error, not a read of freed memory.
        {"begin try raise Exception.Create('c'); except on E: Exception do begin E.Free; Echo(E.Message); end; end; "
         "end;",
         {}, 109, ""},
        {"var o: TObject;\nbegin try raise Exception.Create('c'); except on E: Exception do o := E; end; "
         "Echo(o.ClassName); end;",
         {}, 109, ""},
        {"var o: TObject;\nbegin o := Exception.Create('c'); try raise o; except end; Echo(o.ClassName); end;", {},
         109, ""},
        // A changed message goes with the re-raised exception, by raise; and by raise E.
        {"begin try try raise Exception.Create('old'); except on E: Exception do begin "
         "E.Message := 'new'; raise; end; end; except on E: Exception do Echo(E.Message); end; end;",
         {"new"}, -100, ""},
        {"begin try try x := 1 div 0; except on E: Exception do begin "
         "E.Message := 'div: ' + E.Message; raise E; end; end; except on E: EDivByZero do Echo(E.Message); end; end;",
         {"div: Division by zero"}, -100, ""},
        {"begin try x := 1 div 0; except on E: Exception do begin E.Message := 'out'; raise; end; end; end;",
         {}, 0, "out"},
        // A handler inside a handler reuses the name; the inner one hides the
        // outer one only for its own statement.
        {"begin try raise Exception.Create('a'); except on E: Exception do begin "
         "try raise EConvertError.Create('b'); except on E: EConvertError do Echo(E.Message); end; "
         "Echo(E.Message); end; end; end;",
         {"b", "a"}, -100, ""},
        {"var E: Integer;\nbegin E := 3; try raise Exception.Create('a'); except on E: Exception do Echo(E.Message); "
         "end; Echo(E); end;",
         {"a", "3"}, -100, ""},
    };
    for (const Case &c : cases) {
        TRunResult r = RunScript(FunctionUnit("var x: Integer;", c.body));
        EXPECT_EQ(r.Code, c.code) << c.body << " " << r.Message.toStdString();
        EXPECT_EQ(EchoLines(), c.out) << c.body;
        if (*c.message) {
            EXPECT_EQ(r.Message, c.message) << c.body;
        }
    }
}

TEST(InterpreterRegression, LeftoverExceptionObjectsAreFreedWithTheInterpreter)
{
    struct Case { const char *source; int code; int owned; };
    const Case cases[] = {
        // Handed out as the script's result.
        {"unit T; function main: TObject; begin Result := Exception.Create('r'); end; end.", -100, 1},
        // Dropped by an error.
        {"program P; begin Result := Exception.Create('e'); end.", 104, 1},
        {"program P; var o: TObject; begin o := Exception.Create('e'); o := 1 div 0; end.", 0, 1},
        // Raised or freed by the script: nothing is left over.
        {"program P; begin try raise Exception.Create('x'); except end; end.", -100, 0},
        {"program P; var o: TObject; begin o := Exception.Create('x'); o.Free; end.", -100, 0},
        {"program P; var o: TObject; begin o := Exception.Create('x'); raise o; end.", 0, 0},
    };
    for (const Case &c : cases) {
        TObjectRef<TObject> made;
        {
            auto p = std::make_unique<TInterpreterProgram>();
            TRunResult r = RunScript(c.source, p.get());
            EXPECT_EQ(r.Code, c.code) << c.source << " " << r.Message.toStdString();
            EXPECT_EQ(p->ScriptObjects().Count(), c.owned) << c.source;
            if (r.Value.Type() == varObject()) {
                made = V2O(r.Value);
                // Still alive while the host reports it.
                ASSERT_TRUE(made) << c.source;
                EXPECT_EQ(made->ClassName(), "Exception");
            }
        }
        EXPECT_FALSE(made) << c.source;
    }
}

TEST(InterpreterRegression, StatementsRunAsInObjectPascal)
{
    struct Case { const char *decls; const char *body; QStringList out; };
    const Case cases[] = {
        // Label ranges with named bounds in a case that is skipped, and in
        // one that runs.
        {"const Lo = 1; Hi = 3;\nvar a: Integer;",
         "begin a := 0; if a = 1 then case a of Lo..Hi: a := 1; end; Echo(a); end;", {"0"}},
        {"const Lo = 1; Hi = 3;\nvar a: Integer;",
         "begin a := 2; case a of Lo..Hi, 7..Hi + 8: a := 10; end; Echo(a); end;", {"10"}},
        {"const Lo = 1; Hi = 3;\nvar a: Integer;",
         "begin a := 9; case a of Lo..Hi: a := 1; Hi + 1..Hi * Hi: a := 2; end; Echo(a); end;", {"2"}},
        // continue in repeat goes to the condition, directly in the body and
        // inside a block of it.
        {"var i, n: Integer;",
         "begin repeat i := i + 1; if i mod 2 = 0 then continue; n := n + 1; until i >= 6; Echo(n); end;", {"3"}},
        {"var i, n: Integer;",
         "begin repeat begin i := i + 1; if i mod 2 = 0 then continue; n := n + 1; end; until i >= 6; "
         "Echo(n); Echo(i); end;",
         {"3", "6"}},
        {"var i, n: Integer;", "begin repeat i := i + 1; continue; n := 1; until i = 3; Echo(n); Echo(i); end;",
         {"0", "3"}},
        {"var i, j, n: Integer;",
         "begin repeat i := i + 1; j := 0; repeat j := j + 1; if j = 2 then continue; n := n + 1; until j = 3; "
         "if i = 1 then continue; n := n + 10; until i = 2; Echo(n); end;",
         {"14"}},
        {"var i: Integer;", "begin repeat i := i + 1; try if i < 3 then continue; finally Echo(i); end; until i = 3; end;",
         {"1", "2", "3"}},
        // break still leaves the loop from a nested block.
        {"var i: Integer;", "begin repeat begin i := i + 1; if i = 2 then begin break; end; end; until False; Echo(i); end;",
         {"2"}},
        {"var i: Integer;",
         "begin repeat begin i := i + 1; if i = 2 then begin break end; Echo(i); end; until False; Echo(i); end;",
         {"1", "2"}},
        {"var i: Integer;", "begin repeat i := i + 1; if i = 3 then begin continue end; Echo(i); until i = 4; end;",
         {"1", "2", "4"}},
        // An element of an element: a character of a string in an array.
        {"var names: array [1..2] of string;", "begin names[1] := 'abc'; Echo(names[1][2]); end;", {"b"}},
        {"var s: string;", "begin s := 'xyz'; Echo(s[3]); end;", {"z"}},
        // Skipped exit with a value.
        {"var a: Integer;", "begin a := 1; if a = 2 then Exit(7) else a := 3; Echo(a); end;", {"3"}},
    };
    for (const Case &c : cases) {
        TRunResult r = RunScript(FunctionUnit(c.decls, c.body));
        ASSERT_EQ(r.Code, -100) << c.body << " " << r.Message.toStdString();
        EXPECT_EQ(EchoLines(), c.out) << c.body;
    }
}

TEST(InterpreterRegression, ExitEndsFunctionsAndPrograms)
{
    struct Case { const char *source; QStringList out; int value; };
    const Case cases[] = {
        {"unit T; function F: Integer; begin Exit(5); Result := 1; end; "
         "function main: Integer; begin Result := F; end; end.",
         {}, 5},
        {"unit T; function F(x: Integer): Integer; begin if x > 0 then Exit(x * 2); Result := -1; end; "
         "function main: Integer; begin Result := F(3) * 100 + F(0); end; end.",
         {}, 599},
        {"unit T; function F: Integer; var i: Integer; begin for i := 1 to 9 do while True do Exit(i + 40); end; "
         "function main: Integer; begin Result := F; end; end.",
         {}, 41},
        {"unit T; function F(a: Integer): Integer; begin try if a > 0 then Exit(a + 1); Result := 0; "
         "finally Echo('finally'); end; end; function main: Integer; begin Result := F(4); end; end.",
         {"finally"}, 5},
        {"unit T; function F(a: Integer): Integer; begin case a of 1: Exit(11); 2: Exit(22); else Exit(33); end; end; "
         "function main: Integer; begin Result := F(1) + F(2) * 100 + F(3) * 10000; end; end.",
         {}, 332211},
        {"unit T; function F(a: Integer): Integer; begin repeat a := a + 1; if a > 3 then Exit(a * 10); until False; "
         "end; function main: Integer; begin Result := F(0); end; end.",
         {}, 40},
        {"program P; var x: Integer; begin x := 1; if x = 1 then exit; Echo('not here'); end.", {}, -1},
        {"program P; begin Echo('a'); exit; end.", {"a"}, -1},
    };
    for (const Case &c : cases) {
        TRunResult r = RunScript(c.source);
        ASSERT_EQ(r.Code, -100) << c.source << " " << r.Message.toStdString();
        EXPECT_EQ(EchoLines(), c.out) << c.source;
        if (c.value != -1) {
            EXPECT_EQ(r.Value.AsInteger(), c.value) << c.source;
        }
    }
}

TEST(InterpreterRegression, ErrorsNameWhatWentWrong)
{
    // Every failure is one clear error: code, text and the line where the
    // fault stands (statements before it have run).
    struct Case { const char *decls; const char *body; int code; const char *text; int line; QStringList out; };
    const Case cases[] = {
        // A missing operand.
        {"var b: Boolean;", "begin\nb := 1 + = 5;\nend;", 103, "Expression expected but '=' found", 5, {}},
        {"var b: Boolean;", "begin\nb := += 5;\nend;", 103, "Expression expected but '=' found", 5, {}},
        {"var b: Boolean;", "begin\nb := = 5;\nend;", 103, "Expression expected but '=' found", 5, {}},
        {"var x: Integer;", "begin\nx := 1 + * 2;\nend;", 103, "Expression expected but '*' found", 5, {}},
        {"var x: Integer;", "begin\nx := 2 * (3 -);\nend;", 103, "Expression expected but ')' found", 5, {}},
        // Missing words of statements are reported where the statement runs.
        {"var x: Integer;", "begin\nEcho(1);\nif x > 0 begin x := 1; end;\nend;", 103,
         "'then' expected but 'begin' found", 6, {"1"}},
        {"var x: Integer;", "begin\nEcho(1);\nwhile x < 3 begin x := x + 1; end;\nend;", 103,
         "'do' expected but 'begin' found", 6, {"1"}},
        {"var x: Integer;", "begin\nEcho(1);\nfor x := 1 to 3 begin Echo(x); end;\nend;", 103,
         "'do' expected but 'begin' found", 6, {"1"}},
        {"var x: Integer;", "begin\nEcho(1);\nfor x := 1 do Echo(x);\nend;", 103,
         "'to' or 'downto' expected but 'do' found", 6, {"1"}},
        {"var x: Integer;", "begin\nEcho(1);\nfor x = 1 to 3 do Echo(x);\nend;", 103, "':' expected but '=' found", 6,
         {"1"}},
        {"var x: Integer;", "begin\nEcho(1);\ncase x do 1: Echo(x); end;\nend;", 103, "'of' expected but 'do' found",
         6, {"1"}},
        {"var x: Integer;", "begin\nEcho(1);\nrepeat\nx := x + 1;\nend;", 103, "'until' expected but 'end' found", 8,
         {"1"}},
        {"var x: Integer;", "begin\nEcho(1);\nif x = 0 then\nrepeat x := 1; end;", 103,
         "'until' expected but 'end' found", 7, {"1"}},
        // Limits say which limit.
        {"", "begin\nResult := $10000000000000000;\nend;", 2,
         "Internal interpreter error: integer constant too large: $10000000000000000", 5, {}},
        // Exit with a value where there is no result.
        {"procedure P; begin Exit(1); end;", "begin\nP;\nend;", 181, "Too many actual parameters", 2, {}},
        // Error 104 for a failed store stands on the line of the name.
        {"", "begin\nMissing\n:= 1;\nend;", 104, "Undeclared Identifier 'Missing'", 5, {}},
        {"", "begin\nfor Undecl\n:= 1 to 2 do ;\nend;", 104, "Undeclared Identifier 'Undecl'", 5, {}},
    };
    for (const Case &c : cases) {
        TRunResult r = RunScript(FunctionUnit(c.decls, c.body));
        EXPECT_EQ(r.Code, c.code) << c.body << " " << r.Message.toStdString();
        EXPECT_EQ(r.Text, c.text) << c.body;
        EXPECT_EQ(r.Line, c.line) << c.body;
        EXPECT_EQ(EchoLines(), c.out) << c.body;
    }
}

TEST(InterpreterRegression, NestingBeyondTheStateStackIsNamed)
{
    TRunResult r = RunScript("unit T;\nfunction F(n: Integer): Integer;\nbegin Result := F(n + 1); end;\n"
                             "function main: Integer; begin Result := F(0); end;\nend.");
    EXPECT_EQ(r.Code, 2);
    EXPECT_EQ(r.Text, "Internal interpreter error: calls and loops nested deeper than 200");
    EXPECT_EQ(r.Line, 3);
}

// A string doubled in a loop once reached gigabytes: past its cap it is an
// error of the script, raised before the memory is asked for.
TEST(InterpreterRegression, StringsStopAtTheirCap)
{
    struct Case { const char *body; int code; QStringList out; };
    const Case cases[] = {
        {"begin SetLength(s, 200000000); end;", 60, {}},
        // Joined as an expression, and appended in place.
        {"begin SetLength(s, 70000000); s := s + s; end;", 60, {}},
        {"begin SetLength(s, 70000000); t := 'x'; s := s + t; t := s; s := s + t; end;", 60, {}},
        {"begin s := 'ab'; while True do s := s + s; end;", 60, {}},
        {"begin SetLength(s, 1000); s := s + s; t := s; s := s + t; Echo(Length(s)); end;", -100, {"4000"}},
    };
    for (const Case &c : cases) {
        TRunResult r = RunScript(FunctionUnit("var s, t: string;", c.body));
        EXPECT_EQ(r.Code, c.code) << c.body << " " << r.Message.toStdString();
        EXPECT_EQ(EchoLines(), c.out) << c.body;
        if (c.code == 60) {
            EXPECT_TRUE(r.Text.startsWith("String too long")) << r.Text.toStdString();
        }
    }
}

// Whole scripts in the forms a Pascal programmer writes: a block ended by
// "end.", and a set written where an argument or expression starts.
TEST(InterpreterRegression, ScriptFormsAPascalProgrammerWrites)
{
    struct Case { const char *source; QStringList out; int code; };
    const Case cases[] = {
        {"begin end.", {}, -100},
        {"begin Echo(1); end.", {"1"}, -100},
        {"var x: Integer; begin x := 2; Echo(x) end.", {"2"}, -100},
        {"program P; begin end.", {}, -100},
        // A set that starts an argument is compared like any set.
        {"var x: Integer; begin x := 3; Echo([0, 1] = x); Echo([0, 1] + [2] = x); Echo([1, 2] = 3); end;",
         {"False", "True", "True"}, -100},
        // An open array stays one where ',' or ')' follows its ']'.
        {"begin Echo(Length([1, 2, 3])); end;", {"3"}, -100},
        // ... and an empty one is an argument too.
        {"begin Echo(Length([])); Echo(Length([ ])); Echo([] = 0); end;", {"0", "0", "True"}, -100},
        {"begin Echo(Length([1,])); end;", {}, 103},
        // Only the block of the whole script may end with '.'.
        {"begin begin Echo(1); end. end;", {"1"}, 103},
    };
    for (const Case &c : cases) {
        TRunResult r = RunScript(QString::fromLatin1(c.source));
        EXPECT_EQ(r.Code, c.code) << c.source << " " << r.Message.toStdString();
        EXPECT_EQ(EchoLines(), c.out) << c.source;
    }
}

// A fixed array keeps its bounds when another is assigned to it (the same
// shape is copied, another one refused with 183); only a dynamic array
// follows the source's length. An element of an element is written where
// it stands.
TEST(InterpreterRegression, ArraysKeepTheirShapeAndNestedElementsAreWritten)
{
    struct Case { const char *body; int code; const char *text; QStringList out; };
    const Case cases[] = {
        {"begin b[1] := 5; try a := b; except on E: Exception do Echo(E.Message); end; a[3] := 1; Echo(Length(a)); Echo(a[3]); "
         "Echo(a[1]); end;",
         -100, "", {"Incompatible types: 'array [1..3] of Integer' and 'array [1..2] of Integer'", "3", "1", "0"}},
        {"begin\na := b;\nend;", 183, "Incompatible types: 'array [1..3] of Integer' and 'array [1..2] of Integer'", {}},
        // The same shape is a copy: the source changed later stays apart.
        {"begin b[1] := 5; c := b; b[1] := 7; Echo(c[1]); Echo(b[1]); end;", -100, "", {"5", "7"}},
        {"begin SetLength(e, 4); d := e; Echo(Length(d)); SetLength(e, 1); d := e; Echo(Length(d)); end;", -100, "",
         {"4", "1"}},
        // SetLength on a fixed array is still allowed.
        {"begin SetLength(a, 5); Echo(Length(a)); end;", -100, "", {"5"}},
        {"begin n[1][2] := 3; n[2][3] := 4; Echo(n[1][2]); Echo(n[2][3]); Echo(n[2][2]); end;", -100, "",
         {"3", "4", "0"}},
        {"begin names[1] := 'abc'; names[1][2] := 'X'; Echo(names[1]); end;", -100, "", {"aXc"}},
        {"begin names[2] := 'ab';\nnames[2][3] := 'X';\nend;", 0, "", {}},
    };
    const char *decls = "var a: array [1..3] of Integer; b, c: array [1..2] of Integer; d, e: array of Integer;\n"
                        "n: array [1..2] of array [1..3] of Integer; names: array [1..2] of string;";
    for (const Case &c : cases) {
        TRunResult r = RunScript(FunctionUnit(decls, c.body));
        EXPECT_EQ(r.Code, c.code) << c.body << " " << r.Message.toStdString();
        if (c.code > 0) {
            EXPECT_EQ(r.Text, c.text) << c.body;
        }
        EXPECT_EQ(EchoLines(), c.out) << c.body;
    }
}

// Record fields of narrow integer types, ShortInt and Cardinal refuse a
// value out of their range as Byte, Word and Smallint variables do, naming
// the declared type; values in range are kept as they are.
TEST(InterpreterRegression, NarrowIntegersRefuseOutOfRangeValues)
{
    struct Case { const char *body; const char *type; QStringList out; };
    const Case cases[] = {
        {"begin b := 300; end;", "Byte", {}},
        {"begin g.b := 256; end;", "Byte", {}},
        {"var r: R; begin r.b := 255; Echo(r.b); r.b := -1; end;", "Byte", {"255"}},
        {"var r: R; i: Integer; begin for i := 250 to 260 do r.b := i; end;", "Byte", {}},
        {"var r: R; begin r.w := 70000; end;", "Word", {}},
        {"var r: R; begin r.s := -32768; Echo(r.s); r.s := 32768; end;", "Smallint", {"-32768"}},
        {"var r: R; begin r.h := -128; Echo(r.h); r.h := 128; end;", "ShortInt", {"-128"}},
        {"var r: R; begin r.c := 4294967295; Echo(r.c); r.c := -1; end;", "Cardinal", {"4294967295"}},
        {"begin h := 127; Echo(h); h := h + 1; end;", "ShortInt", {"127"}},
        {"begin c := 0; Echo(c); c := c - 1; end;", "Cardinal", {"0"}},
        {"begin c := 5000000000; end;", "Cardinal", {}},
        {"var r: R; begin r.b := 7; r.h := -7; r.c := 7; g := r; Echo(g.b + g.h + g.c); end;", nullptr, {"7"}},
    };
    const char *decls = "type R = record b: Byte; w: Word; s: Smallint; h: ShortInt; c: Cardinal; end;\n"
                        "var b: Byte; h: ShortInt; c: Cardinal; g: R;";
    for (const Case &c : cases) {
        TRunResult r = RunScript(FunctionUnit(decls, c.body));
        EXPECT_EQ(EchoLines(), c.out) << c.body;
        if (!c.type) {
            EXPECT_EQ(r.Code, -100) << c.body << " " << r.Message.toStdString();
            continue;
        }
        EXPECT_EQ(r.Code, 0) << c.body;
        EXPECT_TRUE(r.Message.startsWith(u"Overflow while converting variant of type (")) << c.body << " "
                                                                                        << r.Message.toStdString();
        EXPECT_TRUE(r.Message.endsWith(QStringLiteral(" into type (%1)").arg(QLatin1String(c.type))))
            << c.body << " " << r.Message.toStdString();
    }
}

// Limits and malformed sources name what is wrong: a value out of a Word
// or DWord element's range names the declared type, a 34th field or formal
// parameter names itself, and a string cut off by the end of the text is
// no string.
TEST(InterpreterRegression, LimitsNameTheirTypeFieldAndParameter)
{
    TRunResult word = RunScript(FunctionUnit("var w: array [1..2] of Word;", "begin\nw[1] := 70000;\nend;"));
    EXPECT_EQ(word.Code, 0);
    EXPECT_TRUE(word.Message.contains(u"into type (Word)")) << word.Message.toStdString();
    TRunResult dword = RunScript(FunctionUnit("var w: array [1..2] of DWord;", "begin\nw[2] := 5000000000;\nend;"));
    EXPECT_EQ(dword.Code, 0);
    EXPECT_TRUE(dword.Message.contains(u"into type (DWord)")) << dword.Message.toStdString();

    QStringList names;
    for (int i = 1; i <= 34; ++i)
        names << QStringLiteral("f%1").arg(i);
    TRunResult fields = RunScript(FunctionUnit("type R = record " + names.join(u", ") + ": Integer; end;", "begin end;"));
    EXPECT_EQ(fields.Code, 2);
    EXPECT_EQ(fields.Text, "Internal interpreter error: More than 33 record fields: f34");
    TRunResult params = RunScript("unit T;\nprocedure P(" + names.join(u", ") +
                                  ": Integer);\nbegin end;\nfunction main: Integer; begin end;\nend.");
    EXPECT_EQ(params.Code, 2);
    EXPECT_EQ(params.Text, "Internal interpreter error: More than 33 formal parameters: f34");

    // 'a'' at the very end ends in a doubled quote: no closing one.
    for (const char *source : {"program P;\nbegin\nEcho('a''", "program P;\nbegin\nEcho('a", "program P;\nbegin\nEcho('a'''"}) {
        TRunResult r = RunScript(QString::fromLatin1(source));
        EXPECT_NE(r.Code, -100) << source;
        EXPECT_EQ(r.Line, 3) << source << " " << r.Message.toStdString();
        EXPECT_TRUE(EchoLines().isEmpty()) << source;
    }
}
