// The script code generator: procedures found through a compile, added in
// front of Main or the unit's end, filled, renamed, and matched to events.
#include <gtest/gtest.h>

#include "platform/core/Object.h"
#include "report/designer/CodeGenerator.h"

namespace {

// Twelve lines with an empty line inside Main's body. A procedure put in front of Main with a
// blank body line adds five more, which gives the seventeen lines the first test expects.
const QString CodeGenSkeleton = QStringLiteral("unit Report;\r\n\r\ninterface\r\n\r\nimplementation\r\n\r\n"
                                               "procedure Main;\r\nbegin\r\n\r\nend;\r\n\r\nend.\r\n");

// Reads the engine's own line list without compiling, so a test can compare the layout line by
// line whatever line breaks the text form uses.
QStringList CodeGenLines(TDQCodeGenEngine &Gen)
{
    QStringList out;
    for (int i = 0; i < Gen.GetScript()->Count(); ++i)
        out << Gen.GetScript()->Strings(i);
    return out;
}

} // namespace

TEST(CodeGenerator, NewProcedureGoesInFrontOfMainAndTheResultIsAfterItsBegin)
{
    TDQCodeGenEngine gen;
    gen.SetScriptText(CodeGenSkeleton);
    int changes = 0;
    // Set after the script is loaded, so the count covers AddFunctionCode alone.
    gen.OnScriptChanged = [&](TDQCodeGenEngine *) { ++changes; };
    // The cast picks the overload that takes a list of code lines; another overload takes the code
    // as text. With a null list the new procedure gets one blank body line here.
    const int pos = gen.AddFunctionCode(QStringLiteral("Memo1OnBeforePrint"),
                                        QStringLiteral("procedure Memo1OnBeforePrint(Sender: TObject);"), false,
                                        static_cast<const QStringList *>(nullptr));
    EXPECT_EQ(changes, 1);
    const QStringList lines = CodeGenLines(gen);
    const QStringList expected{"unit Report;", "", "interface", "", "implementation", "",
                               "procedure Memo1OnBeforePrint(Sender: TObject);", "begin", "", "end;", "",
                               "procedure Main;", "begin", "", "end;", "", "end."};
    EXPECT_EQ(lines, expected);
    // The returned offset is the one just behind "begin", so the five characters before it must
    // spell that word.
    EXPECT_EQ(gen.GetScriptText().mid(pos - 5, 5), QStringLiteral("begin"));
    // The new procedure is found, and the caret goes to its empty body line.
    EXPECT_TRUE(gen.CompileScript());
    // Asked in lower case on purpose: the lookup ignores case.
    EXPECT_TRUE(gen.FunctionExists(QStringLiteral("memo1onbeforeprint")));
    // The body line starts two characters further on, past the "\r\n" that ends the "begin" line.
    EXPECT_EQ(gen.GetFunctionPos(QStringLiteral("Memo1OnBeforePrint")), pos + 2);
    // Adding it again changes nothing.
    EXPECT_EQ(gen.AddFunctionCode(QStringLiteral("Memo1OnBeforePrint"), QStringLiteral("procedure X;"), false,
                                  static_cast<const QStringList *>(nullptr)),
              -1);
    EXPECT_EQ(CodeGenLines(gen), expected);
    EXPECT_EQ(changes, 1);
}

TEST(CodeGenerator, CodeFramedByBeginEndLosesTheFrameAndAppendGoesBeforeTheFinalEnd)
{
    TDQCodeGenEngine gen;
    gen.SetScriptText(CodeGenSkeleton);
    // The closing word is in capitals to show that the frame is recognised in any case. If the
    // frame stayed, the procedure would hold a block inside its own begin and end.
    gen.AddFunctionCode(QStringLiteral("P1"), QStringLiteral("procedure P1;"), false,
                        QStringLiteral("begin\r\n  A := 1;\r\nEND;"));
    // The text has changed, so it is compiled again before the body is looked up by name; the same
    // is done after the append below.
    ASSERT_TRUE(gen.CompileScript());
    EXPECT_EQ(gen.GetFunctionCode(QStringLiteral("P1")).trimmed(), QStringLiteral("A := 1;"));
    // With the append flag true the code joins the existing body. The heading may be empty because
    // P1 is already there.
    gen.AddFunctionCode(QStringLiteral("P1"), QString(), true, QStringLiteral("  B := 2;"));
    ASSERT_TRUE(gen.CompileScript());
    TStringList code;
    gen.GetFunctionCode(QStringLiteral("P1"), &code);
    ASSERT_EQ(code.Count(), 2);
    EXPECT_EQ(code.Strings(0).trimmed(), QStringLiteral("A := 1;"));
    EXPECT_EQ(code.Strings(1).trimmed(), QStringLiteral("B := 2;"));
    // An empty body gives an empty list; an unknown name leaves the list.
    gen.GetFunctionCode(QStringLiteral("Main"), &code);
    EXPECT_EQ(code.Count(), 0);
    EXPECT_EQ(gen.GetFunctionPos(QStringLiteral("Nothing")), -1);
}

TEST(CodeGenerator, WithoutMainTheProcedureGoesBeforeTheUnitsEnd)
{
    // Each row gives a script and the lines wanted after P is added. In the second row five lines
    // (blank, heading, begin, end, blank) go in before "end.", so three lines become eight.
    struct Case
    {
        QString Script;
        QStringList Expected;
    } cases[] = {
        // An empty script gets the small skeleton with Main.
        {QString(),
         {"Unit Report;", "", "", "procedure P;", "begin", "end;", "", "procedure Main;", "begin", "", "end;", "",
          "end."}},
        // A unit without Main keeps its "end." last.
        {QStringLiteral("unit Report;\r\nimplementation\r\nend."),
         {"unit Report;", "implementation", "", "procedure P;", "begin", "end;", "", "end."}},
        // Text that is no unit gets the procedure first.
        {QStringLiteral("x := 1;"), {"", "procedure P;", "begin", "end;", "", "x := 1;"}},
    };
    for (const Case &c : cases) {
        TDQCodeGenEngine gen;
        gen.SetScriptText(c.Script);
        // The result is -1 although the procedure is added, unlike in the script that already had
        // Main. A caller can't take -1 to mean that nothing changed.
        EXPECT_EQ(gen.AddFunctionCode(QStringLiteral("P"), QStringLiteral("procedure P;"), false,
                                      static_cast<const QStringList *>(nullptr)),
                  -1);
        EXPECT_EQ(CodeGenLines(gen), c.Expected) << c.Script.toStdString();
    }
    // The unit still compiles with its new procedure.
    TDQCodeGenEngine gen;
    // This time P gets a body, so the compile also covers code placed in a unit that has no Main.
    gen.SetScriptText(QStringLiteral("unit Report;\r\nimplementation\r\nend."));
    gen.AddFunctionCode(QStringLiteral("P"), QStringLiteral("procedure P;"), false, QStringLiteral("x := 1;"));
    EXPECT_TRUE(gen.CompileScript());
    EXPECT_TRUE(gen.FunctionExists(QStringLiteral("P")));
}

TEST(CodeGenerator, RenameChangesOnlyTheHeadingAndRefusesClashes)
{
    TDQCodeGenEngine gen;
    // P is called once in F and once in Main, which gives the two calls counted at the end.
    gen.SetScriptText(QStringLiteral("unit Report;\r\nimplementation\r\nprocedure P;\r\nbegin\r\nend;\r\n"
                                     "function F(A: Integer): Integer;\r\nbegin\r\n  P;\r\n  Result := A;\r\nend;\r\n"
                                     "procedure Main;\r\nbegin\r\n  P;\r\nend;\r\nend."));
    ASSERT_TRUE(gen.CompileScript());
    // The rows run in order on one engine. The refusals come first (same name in another case, a
    // name in use, an empty name, an unknown one), so P and F still exist for the two renames that
    // succeed.
    struct Case
    {
        const char *From, *To;
        bool Ok;
    } cases[] = {{"P", "p", false}, {"P", "F", false}, {"", "X", false},
                 {"Nothing", "X", false}, {"P", "Q", true}, {"F", "G", true}};
    for (const Case &c : cases)
        EXPECT_EQ(gen.RenameFunction(QString::fromUtf8(c.From), QString::fromUtf8(c.To)), c.Ok) << c.From << c.To;
    const QString s = gen.GetScriptText();
    EXPECT_TRUE(s.contains(QStringLiteral("procedure Q;\r\n")));
    EXPECT_TRUE(s.contains(QStringLiteral("function G(A: Integer)")));
    EXPECT_EQ(s.count(QStringLiteral("  P;")), 2); // calls keep the old name
}

TEST(CodeGenerator, MethodsForAnEventMatchParameterTypesIgnoringCase)
{
    TDQCodeGenEngine gen;
    // Only A fits: B has a parameter too many, C has the wrong type, D returns a value and Main
    // takes no parameter.
    gen.SetScriptText(QStringLiteral("unit Report;\r\nimplementation\r\n"
                                     "procedure A(Sender: tobject);\r\nbegin\r\nend;\r\n"
                                     "procedure B(Sender: TObject; X: Integer);\r\nbegin\r\nend;\r\n"
                                     "procedure C(Sender: Integer);\r\nbegin\r\nend;\r\n"
                                     "function D(Sender: TObject): Integer;\r\nbegin\r\nend;\r\n"
                                     "procedure Main;\r\nbegin\r\nend;\r\nend."));
    EXPECT_EQ(gen.MethodsFor(TypeInfoNotifyEvent()), QStringList{QStringLiteral("A")});
    // A type that is no event has no parameters to match, so the list is empty even though Main
    // takes none either.
    EXPECT_TRUE(gen.MethodsFor(TypeInfoInteger()).isEmpty());
}

TEST(CodeGenerator, AScriptThatDoesNotCompileFindsNothingNew)
{
    TDQCodeGenEngine gen;
    // The parameter list is broken off after its opening bracket. Such a syntax error is reported
    // as false, not as an exception.
    gen.SetScriptText(QStringLiteral("unit Report;\r\nimplementation\r\nprocedure P(;\r\nbegin\r\nend;"));
    EXPECT_FALSE(gen.CompileScript());
    // The get-script handler must leave a script.
    gen.OnGetScript = [](TStrings *Script) { Script->Clear(); };
    // A handler that empties the script is a different matter from bad syntax: here CompileScript
    // throws.
    EXPECT_THROW(gen.CompileScript(), Exception);
}
