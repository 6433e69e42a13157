// The report's script: names a script reads and writes (report objects,
// system, dictionary and process-wide variables, the report's functions
// and properties), script functions called from expressions, units read
// from the form folder, and scripts steering a build (hiding a band,
// stopping the report, a syntax error leaving the template as it was).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/core/Stream.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/engine/EndPages.h"
#include "report/engine/PageGenerator.h"
#include "report/engine/ReportUnit.h"
#include "report/interp/InterpreterUnit.h"
#include "report/interp/ScriptValues.h"
#include "report/model/MemoView.h"
#include "report/model/ResourceManager.h"
#include "report/model/Units.h"
#include "report/model/Variables.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

namespace {

using templateparts::AddPage;
using templateparts::Band;

using templateparts::Texts;

QByteArray TemplateBytes(TDQReport &r)
{
    TMemoryStream s;
    r.SaveToStream(&s);
    return QByteArray(static_cast<const char *>(s.Memory()), int(s.Size()));
}

// Runs a program on the report's own script engine; the error text, empty
// when it ran.
QString RunScript(TDQReport &r, const QString &Text)
{
    TStringList source;
    source.SetText(QStringLiteral("program Report;\n") + Text);
    r.ScriptEngine()->SetPas(&source);
    try {
        r.ScriptEngine()->Run();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

// The dictionary variable a script wrote its answer into.
Variant Dict(TDQReport &r, const QString &Name)
{
    TDQVariables *vars = r.Dictionary()->Variables();
    const int i = vars->IndexOf(Name);
    return i >= 0 ? vars->GetValue(i) : Variant();
}

} // namespace

class ReportScript : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The script bindings and the standard functions, as at start-up.
        DQInitReportUnit();
    }
};

TEST_F(ReportScript, NamesAScriptReads)
{
    TDQReport r;
    r.SetName(QStringLiteral("Orders"));
    TDQReportPage *page = AddPage(r);
    page->SetName(QStringLiteral("Page1"));
    TDQBand *band = Band<TDQBandMasterData>(page, QStringLiteral("M"), 0, QStringLiteral("x"));
    band->Run().FPositions[0] = 4;
    band->Run().FPositions[1] = 9;
    r.Build().FCurrentBand = band;
    r.Build().FCurrentPage = page;
    // The position a script reads is the one of the run printing the page.
    TDQPageGenerator run(*page, nullptr);
    run.FmmCurrentY = 20000;
    run.FmmCurrentBottomY = 80000;
    TDQVariables *dict = r.Dictionary()->Variables();
    dict->SetVariable(QStringLiteral("Out"), Variant());
    dict->SetVariable(QStringLiteral("Total"), Variant(QStringLiteral("1 + 2")));
    static_cast<TDQVariableItem *>(dict->Items(dict->IndexOf("Total")))->SetIsExpression(true);
    DQVariables()->SetVariable(QStringLiteral("Shared"), Variant(QStringLiteral("everyone")));
    const double px80 = DQFromMMThousandths(80000, dqutScreenPixels);
    struct Case
    {
        const char *Expression;
        Variant Expected;
    } cases[] = {
        {"_DQ_Line", Variant(4)},
        {"_DQ_Column", Variant(4)},
        {"_DQ_LineThough", Variant(9)},
        {"curreport.Name", Variant(QStringLiteral("Orders"))},
        {"m.Name", Variant(QStringLiteral("M"))},
        {"Page1.Name", Variant(QStringLiteral("Page1"))},
        // A dictionary variable as stored; GetValue evaluates it.
        {"Total", Variant(QStringLiteral("1 + 2"))},
        {"GetValue('Total')", Variant(3.0)},
        {"Shared", Variant(QStringLiteral("everyone"))},
        {"FINALPASS", Variant(false)},
        {"FreeSpace", Variant(DQFromMMThousandths(60000, dqutScreenPixels))},
        {"PAGEWIDTH", Variant(px80)},
        // Library functions take the script's values as their arguments.
        {"UPPERCASE('it''s')", Variant(QStringLiteral("IT'S"))},
        {"Str(12)", Variant(QStringLiteral("12"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Expression);
        dict->SetVariable(QStringLiteral("Out"), Variant());
        ASSERT_EQ(RunScript(r, QStringLiteral("begin Out := %1; end.").arg(c.Expression)).toStdString(), "");
        const Variant got = Dict(r, QStringLiteral("Out"));
        if (c.Expected.IsString())
            EXPECT_EQ(VarToStr(got), VarToStr(c.Expected));
        else
            EXPECT_NEAR(got.AsDouble(), c.Expected.AsDouble(), 0.1) << VarToStr(got).toStdString();
    }
    // The assignment replaced the expression by a plain value.
    EXPECT_FALSE(static_cast<TDQVariableItem *>(dict->Items(dict->IndexOf("Out")))->IsExpression());
    DQVariables()->Clear();
}

TEST_F(ReportScript, NamesAScriptWrites)
{
    TDQReport r;
    TDQReportPage *page = AddPage(r);
    Band<TDQBandMasterData>(page, QStringLiteral("M"), 0, QStringLiteral("x"));
    r.Build().FCurrentPage = page;
    TDQPageGenerator run(*page, nullptr);
    ASSERT_EQ(RunScript(r, "begin CurY := 96; M.Visible := False; SetPropValue('m', 'Left', 48); "
                           "CurReport.ModalResult := 1; end."),
              QString());
    EXPECT_EQ(run.FmmCurrentY, 25400);
    EXPECT_FALSE(r.FindObject("M")->FVisible);
    EXPECT_EQ(r.FindObject("m")->FmmLeft, 12700);

    // An unknown member reaches OnScriptSetValue once and never becomes a
    // dictionary variable; an unknown plain name fails the script.
    struct Recorder : TObject
    {
        static void Set(TObject *Self, const QString &Name, const Variant &, TInterpreterArgs &, bool &)
        {
            static_cast<Recorder *>(Self)->Names << Name;
        }
        QStringList Names;
    } recorder;
    r.FOnScriptSetValue = TMethod{reinterpret_cast<void (*)()>(&Recorder::Set), &recorder};
    RunScript(r, "begin M.NoSuchProperty := 5; end.");
    EXPECT_EQ(recorder.Names, QStringList{"NoSuchProperty"});
    EXPECT_LT(r.Dictionary()->Variables()->IndexOf("NoSuchProperty"), 0);
    EXPECT_FALSE(RunScript(r, "begin NoSuchName := 5; end.").isEmpty());
    r.FOnScriptSetValue = nullptr;

    // SetArray/SetVariable with a name and an index.
    TInterpreterArgs args;
    args.Count = 2;
    args.Values[0] = Variant(QStringLiteral("Price"));
    args.Values[1] = Variant(3);
    bool done = false;
    r.ScriptEngine_OnSetValue(nullptr, QStringLiteral("SetArray"), Variant(9.5), args, done);
    EXPECT_TRUE(done);
    EXPECT_EQ(Dict(r, QStringLiteral("Arr_Price_3")).AsDouble(), 9.5);
}

TEST_F(ReportScript, PositionsAndSizesOutOfRangeAreRefusedByName)
{
    TDQReport r;
    TDQReportPage *page = AddPage(r);
    Band<TDQBandMasterData>(page, QStringLiteral("MasterData1"), 0, QStringLiteral("x"));
    TDQView *band = r.FindObject("MasterData1");
    const int32_t height = band->FmmHeight;
    const int32_t top = band->FmmTop;
    const struct
    {
        const char *script;
        const char *message;
    } cases[] = {
        {"MasterData1.Height := 2000000000", "Height 2000000000 is out of range"},
        {"MasterData1.Height := 2000000000.5", "Height 2000000000.5 is out of range"},
        {"MasterData1.Top := -400000", "Top -400000 is out of range"},
        {"SetPropValue('MasterData1', 'Width', 3000000)", "Width 3000000 is out of range"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        const QString error = RunScript(r, QStringLiteral("begin %1; end.").arg(QLatin1String(c.script)));
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
        EXPECT_EQ(band->FmmHeight, height);
        EXPECT_EQ(band->FmmTop, top);
    }
    // Within range the value is taken (96 pixels to the inch).
    ASSERT_EQ(RunScript(r, "begin MasterData1.Height := 96; end."), QString());
    EXPECT_EQ(band->FmmHeight, 25400);
}

TEST_F(ReportScript, ScriptFunctionsFromExpressionsAndUnits)
{
    TDQReport r;
    AddPage(r);
    ASSERT_EQ(RunScript(r, "function Twice(X: Integer): Integer; begin Result := X * 2; end;\n"
                           "function Pair(A, B: Integer): Integer; begin Result := A + B; end;\n"
                           "begin end."),
              QString());
    EXPECT_EQ(r.Parser()->Calc(Variant(QStringLiteral("Twice(21)"))).AsInteger(), 42);
    // Called with fewer arguments than declared: not called, the name stays
    // unresolved, and nothing fails.
    r.FShowErrorMsg = false;
    EXPECT_TRUE(VarToStr(r.Parser()->Calc(Variant(QStringLiteral("Pair(1)")))).isEmpty());
    EXPECT_FALSE(r.ErrorFlag);

    // A unit from the form folder; a missing one is an error of the script.
    QTemporaryDir dir;
    const QString saved = DQExtendFormPath;
    DQExtendFormPath = dir.path() + u'/';
    QFile unit(dir.filePath(QStringLiteral("Helpers.pas")));
    ASSERT_TRUE(unit.open(QIODevice::WriteOnly));
    unit.write("unit Helpers; interface function Three: Integer; implementation "
               "function Three: Integer; begin Result := 3; end; end.");
    unit.close();
    r.Dictionary()->Variables()->SetVariable(QStringLiteral("Out"), Variant());
    EXPECT_EQ(RunScript(r, "uses Helpers; begin Out := Three; end."), QString());
    EXPECT_EQ(Dict(r, QStringLiteral("Out")).AsInteger(), 3);
    EXPECT_FALSE(RunScript(r, "uses Missing; begin end.").isEmpty());
    DQExtendFormPath = saved;
}

// A script hides the band on even lines and stops the report after ten
// rows; a syntax error fails the build and leaves the template as it was.
TEST_F(ReportScript, ScriptSteersTheBuild)
{
    TDQReport r;
    r.FShowErrorMsg = false;
    TDQReportPage *page = AddPage(r);
    TDQBand *m = Band<TDQBandMasterData>(page, QStringLiteral("M"), 0, QStringLiteral("[_DQ_Line]"));
    m->SetDataSetName("25");
    m->GetEventPropVars()->SetVariable(QStringLiteral("OnBeforePrint"), Variant(QStringLiteral("MBeforePrint")));
    r.Script()->SetText(QStringLiteral("procedure MBeforePrint(Sender: TObject);\n"
                                       "begin\n"
                                       "  if _DQ_Line > 10 then STOPREPORT;\n"
                                       "  M.Visible := _DQ_Line mod 2 = 1;\n"
                                       "end;\n"
                                       "begin\n"
                                       "end."));
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    EXPECT_EQ(Texts(r).toStdString(), "1,3,5,7,9");
    EXPECT_TRUE(r.FindObject("M")->FVisible);

    const QByteArray before = TemplateBytes(r);
    r.Script()->SetText(QStringLiteral("begin\n  M.Visible := ;\nend."));
    const QByteArray broken = TemplateBytes(r);
    EXPECT_FALSE(r.PrepareReport());
    EXPECT_TRUE(r.ErrorMsg.startsWith(QStringLiteral("Script Error:"))) << r.ErrorMsg.toStdString();
    EXPECT_EQ(TemplateBytes(r), broken);
    EXPECT_NE(before, broken);
}

// The program is read once per build: the second pass calls the routines
// the first one compiled. A script taken out of the template leaves none
// of its routines behind for the events still naming them.
TEST_F(ReportScript, EventsRunInBothPassesAndARemovedScriptLeavesNothing)
{
    TDQReport r;
    r.FShowErrorMsg = false;
    r.FDoublePass = true;
    TDQReportPage *page = AddPage(r);
    TDQBand *m = Band<TDQBandMasterData>(page, QStringLiteral("M"), 0, QStringLiteral("[_DQ_Line]"));
    m->SetDataSetName("3");
    m->GetEventPropVars()->SetVariable(QStringLiteral("OnBeforePrint"), Variant(QStringLiteral("MBeforePrint")));
    r.Script()->SetText(QStringLiteral("procedure MBeforePrint(Sender: TObject);\n"
                                       "begin\n"
                                       "  M.Visible := _DQ_Line <> 2;\n"
                                       "end;\n"
                                       "begin\n"
                                       "end."));
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    EXPECT_EQ(Texts(r).toStdString(), "1,3");
    r.Script()->Clear();
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    EXPECT_EQ(Texts(r).toStdString(), "1,2,3");
}

// Rows the script shows in the final pass only: that pass makes more pages
// than the first counted. What the script counts and appends in its final
// pass runs once: no pass runs after the one its final-pass code ran in.
TEST_F(ReportScript, FinalPassCodeRunsOnceWhenTheFinalPassMakesOtherPages)
{
    TDQReport r;
    r.FShowErrorMsg = false;
    r.FDoublePass = true;
    TDQReportPage *page = AddPage(r);
    TDQBand *m = Band<TDQBandMasterData>(page, QStringLiteral("M"), 0, QStringLiteral("[_DQ_Line]"));
    m->SetDataSetName("9");
    m->GetEventPropVars()->SetVariable(QStringLiteral("OnBeforePrint"), Variant(QStringLiteral("MBeforePrint")));
    auto *s = templateparts::AddBand<TDQBandReportSummary>(page, QStringLiteral("S"), 20);
    templateparts::AddMemo(page, s, QStringLiteral("Total"), QString());
    s->GetEventPropVars()->SetVariable(QStringLiteral("OnBeforePrint"), Variant(QStringLiteral("SBeforePrint")));
    r.Script()->SetText(QStringLiteral("var Counted: Integer; Lines: String;\n"
                                       "procedure MBeforePrint(Sender: TObject);\n"
                                       "begin\n"
                                       "  M.Visible := FinalPass;\n"
                                       "  if FinalPass then\n"
                                       "  begin\n"
                                       "    Counted := Counted + 1;\n"
                                       "    Lines := Lines + IntToStr(_DQ_Line);\n"
                                       "  end;\n"
                                       "end;\n"
                                       "procedure SBeforePrint(Sender: TObject);\n"
                                       "begin\n"
                                       "  Total.Memo.Text := IntToStr(Counted) + ':' + Lines;\n"
                                       "end;\n"
                                       "begin\n"
                                       "  Counted := 0;\n"
                                       "  Lines := '';\n"
                                       "end."));
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    EXPECT_EQ(templateparts::DumpTexts(r, "Total").toStdString(), "|9:123456789");
    EXPECT_EQ(templateparts::DumpTexts(r, "m").toStdString(), "1,2,3,4,5,6,7,8|9");
}

TEST_F(ReportScript, ShowReportWithoutALinkedReportDoesNothing)
{
    TDQReport r;
    AddPage(r);
    EXPECT_EQ(RunScript(r, "begin ShowReport('Other'); end."), QString());
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

// However often its events run, a build reads the program's text once (its
// routines stay compiled through the build), and a build again reads it
// once more: the main block runs on the declarations the build read for
// binding the events.
TEST_F(ReportScript, TheProgramIsReadOncePerBuildHoweverOftenItsEventsRun)
{
    const struct
    {
        bool DoublePass;
        bool CreateEvents; // the main block runs before the objects are built
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "double pass " << c.DoublePass << ", create events " << c.CreateEvents);
        TDQReport r;
        r.FShowErrorMsg = false;
        r.FDoublePass = c.DoublePass;
        TDQReportPage *page = AddPage(r);
        TDQBand *m = Band<TDQBandMasterData>(page, QStringLiteral("M"), 0, QStringLiteral("[_DQ_Line]"));
        m->SetDataSetName("40");
        m->GetEventPropVars()->SetVariable(QStringLiteral("OnBeforePrint"), Variant(QStringLiteral("MBeforePrint")));
        r.Script()->SetText(QStringLiteral("var Shown: Integer;\n"
                                           "procedure MBeforePrint(Sender: TObject);\n"
                                           "begin\n"
                                           "  Shown := Shown + 1;\n"
                                           "  M.Visible := (Shown mod 10 = 0) or (Shown < 3);\n"
                                           "end;\n"
                                           "begin\n") +
                            (c.CreateEvents ? QStringLiteral("  // M.OnBeforeCreateObjects\n") : QString()) +
                            QStringLiteral("  Shown := 0;\n"
                                           "end."));
        const int before = r.ScriptEngine()->SourceReads();
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        // 40 rows a pass, Shown counting them from the main block's 0 on
        // (a second pass counts on from 40).
        EXPECT_EQ(Texts(r).toStdString(), c.DoublePass ? "10,20,30,40" : "1,2,10,20,30,40");
        EXPECT_EQ(r.ScriptEngine()->SourceReads() - before, 1);
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        EXPECT_EQ(r.ScriptEngine()->SourceReads() - before, 2);
    }
}

// A native error the template's script runs into (a division by zero, its
// own raise), in the main block or in an object's event, fails the build
// with the unit and line where it stood.
TEST_F(ReportScript, NativeErrorsOfTheScriptNameUnitAndLine)
{
    struct Case { const char *script; const char *message; };
    const Case cases[] = {
        {"var a, b: Integer;\nbegin\n  b := 0;\n  a := 1 div b;\nend.",
         "Script Error:\r\nError in unit 'Report' on line 4 : Division by zero"},
        {"begin\n  raise Exception.Create('boom');\nend.", "Script Error:\r\nError in unit 'Report' on line 2 : boom"},
        {"procedure MBeforePrint(Sender: TObject);\nbegin\n  if _DQ_Line = 2 then\n    raise Exception.Create('boom');\n"
         "end;\nbegin\nend.",
         "Script Error:\r\nError in unit 'Report' on line 4 : boom"},
    };
    for (const Case &c : cases) {
        TDQReport r;
        r.FShowErrorMsg = false;
        TDQReportPage *page = AddPage(r);
        TDQBand *m = Band<TDQBandMasterData>(page, QStringLiteral("M"), 0, QStringLiteral("[_DQ_Line]"));
        m->SetDataSetName("3");
        m->GetEventPropVars()->SetVariable(QStringLiteral("OnBeforePrint"), Variant(QStringLiteral("MBeforePrint")));
        r.Script()->SetText(QString::fromLatin1(c.script));
        EXPECT_FALSE(r.PrepareReport()) << c.script;
        EXPECT_EQ(r.ErrorMsg.toStdString(), c.message) << c.script;
    }
}

// A routine assigned to an event the object does not publish is refused
// with the object's class and the event's name (not run as a call that
// lacks its arguments); a function without parameters is still a value.
TEST_F(ReportScript, BindingAnUnpublishedEventNamesClassAndEvent)
{
    struct Case { const char *script; const char *message; };
    const Case cases[] = {
        {"procedure P(Sender: TObject);\nbegin\nend;\nbegin\n  M.OnPreviewClickUrl := P;\nend.",
         "Script Error:\r\n65: Error in unit 'Report' on line 5 : TDQBandMasterData has no event 'OnPreviewClickUrl': "
         "a script routine cannot be assigned to it"},
        {"procedure P;\nbegin\nend;\nbegin\n  M.OnSomething := P;\nend.",
         "Script Error:\r\n65: Error in unit 'Report' on line 5 : TDQBandMasterData has no event 'OnSomething': "
         "a script routine cannot be assigned to it"},
        {"function F: Integer;\nbegin\n  Result := 70;\nend;\nbegin\n  M.Height := F;\nend.", ""},
        // A property that is no event keeps the call's own error.
        {"function F(x: Integer): Integer;\nbegin\n  Result := x;\nend;\nbegin\n  M.Height := F;\nend.",
         "Script Error:\r\n182: Error in unit 'Report' on line 6 : Not enough parameters"},
    };
    for (const Case &c : cases) {
        TDQReport r;
        r.FShowErrorMsg = false;
        TDQReportPage *page = AddPage(r);
        TDQBand *m = Band<TDQBandMasterData>(page, QStringLiteral("M"), 0, QStringLiteral("[_DQ_Line]"));
        m->SetDataSetName("1");
        r.Script()->SetText(QString::fromLatin1(c.script));
        EXPECT_EQ(r.PrepareReport(), !*c.message) << c.script;
        EXPECT_EQ(r.ErrorMsg.section(QStringLiteral("\r\nat"), 0, 0).toStdString(), c.message) << c.script;
    }
}
