// A report's script routines run compiled under the report's statement
// hook, and build what the token interpreter builds.
#include <gtest/gtest.h>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/ReportUnit.h"
#include "report/interp/InterpreterCompiled.h"
#include "report/interp/InterpreterUnit.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

// Builds one report twice, with its script run by the token interpreter and then compiled, and
// requires identical page texts. The fixture registers the script bindings before each test and
// resets the interpreter mode afterwards. The mode is set through a free function rather than on a
// report, so it holds for whatever is built next.
class ReportScriptCompiled : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        DQInitReportUnit();
    }
    void TearDown() override
    {
        // The last build leaves the mode at 1, which would otherwise carry over into tests that
        // run later in the same process.
        SetInterpreterCompiledPath(-1);
        EngineTest::TearDown();
    }
};

TEST_F(ReportScriptCompiled, EventRoutinesRunCompiledAndBuildTheSamePages)
{
    struct TCompiledBuild
    {
        std::string Texts;
        int Compiled = 0;
    };
    // Each call makes a fresh report, so no compiled routine or script variable carries over from
    // one mode to the other.
    auto build = [](int Mode) {
        SetInterpreterCompiledPath(Mode);
        TDQReport r;
        r.FShowErrorMsg = false;
        r.FDoublePass = true;
        TDQReportPage *page = templateparts::AddPage(r);
        TDQBand *m = templateparts::Band<TDQBandMasterData>(page, QStringLiteral("M"), 0, QStringLiteral("[_DQ_Line]"));
        // A numeric data set name gives that many rows, so _DQ_Line runs from 1 to 30.
        m->SetDataSetName("30");
        m->GetEventPropVars()->SetVariable(QStringLiteral("OnBeforePrint"), Variant(QStringLiteral("MBeforePrint")));
        r.Script()->SetText(QStringLiteral("var Shown: Integer;\n"
                                           "function DigitSum(n: Integer): Integer;\n"
                                           "var s: Integer;\n"
                                           "begin\n"
                                           "  s := 0;\n"
                                           "  while n > 0 do begin\n"
                                           "    s := s + n mod 10;\n"
                                           "    n := n div 10;\n"
                                           "  end;\n"
                                           "  Result := s;\n"
                                           "end;\n"
                                           "procedure MBeforePrint(Sender: TObject);\n"
                                           "var i, k: Integer;\n"
                                           "begin\n"
                                           "  Shown := Shown + 1;\n"
                                           "  k := 0;\n"
                                           "  for i := 1 to _DQ_Line do\n"
                                           "    if DigitSum(i) mod 3 = 0 then k := k + 1;\n"
                                           "  case k mod 4 of\n"
                                           "    0: M.Visible := True;\n"
                                           "  else\n"
                                           "    M.Visible := DigitSum(_DQ_Line) > 5;\n"
                                           "  end;\n"
                                           "end;\n"
                                           "begin\n"
                                           "  Shown := 0;\n"
                                           "end."));
        EXPECT_TRUE(r.ScriptEngine()->HasStatementHook());
        EXPECT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        // The report dies on return, so the result carries its own string and count.
        return TCompiledBuild{templateparts::Texts(r).toStdString(), r.ScriptEngine()->CompiledCode().CompiledCount()};
    };
    const TCompiledBuild token = build(0);
    const TCompiledBuild compiled = build(1);
    // Two empty builds would also compare equal.
    EXPECT_FALSE(token.Texts.empty());
    EXPECT_EQ(token.Texts, compiled.Texts);
    EXPECT_EQ(token.Compiled, 0);
    // DigitSum at least, run from the event's loop with the hook on.
    EXPECT_GE(compiled.Compiled, 1);
}
