// The report's own events: published for the inspector and for scripts,
// each fired where it belongs (a pass's begin and end, a page the script
// builds itself, a prepared page about to be drawn), and LaterBuildEvents
// deciding whether the objects meet their script events before or after
// the script's main block.
#include <gtest/gtest.h>

#include "platform/gui/RecordingCanvas.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/ReportUnit.h"
#include "report/interp/InterpreterUnit.h"
#include "report/interp/InterpreterVars.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/Handlers.h"
#include "tests/support/TemplateParts.h"

using namespace templateparts;

namespace {

// A script global's value after the build.
Variant ScriptVar(TDQReport &r, const char *aName)
{
    TInterpreterVar *v = r.ScriptEngine()->Adapter()->SrcVarList().FindVar(QString(), QString::fromLatin1(aName));
    return v ? v->Value : Variant();
}

// What OnBeginPrintPage was handed.
struct PrintPageLog : TObject
{
    QStringList Lines;
    static void Begin(TObject *aSelf, TCanvas *, const TRect &aRect, double kx, double ky)
    {
        static_cast<PrintPageLog *>(aSelf)->Lines << QStringLiteral("%1,%2,%3,%4 %5 %6")
                                                        .arg(aRect.Left)
                                                        .arg(aRect.Top)
                                                        .arg(aRect.Right)
                                                        .arg(aRect.Bottom)
                                                        .arg(kx)
                                                        .arg(ky);
    }
};

// The report unit (standard functions, script bindings) for scripted cases.
struct ReportUnitScope
{
    ReportUnitScope() { DQInitReportUnit(); }
    ~ReportUnitScope() { DQDoneReportUnit(); }
};

} // namespace

using ReportEvents = EngineTest;

// Every event is a published method property the inspector's events tab
// lists, with its own parameters; LaterBuildEvents is a published switch
// that starts on.
TEST_F(ReportEvents, ArePublishedAndListed)
{
    TDQReport r;
    const struct
    {
        const char *Name;
        const char *Type;
        int Params;
    } cases[] = {
        {"OnBeginPrintPage", "TDQBeginPrintPageEvent", 4}, {"OnManualBuild", "TDQManualBuildEvent", 1},
        {"OnScriptBeginReport", "TNotifyEvent", 1},         {"OnScriptEndReport", "TNotifyEvent", 1},
        {"OnObjectClick", "TDQObjectClickEvent", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TPropInfo *p = GetPropInfo(&r, QString::fromLatin1(c.Name));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Kind(), tkMethod);
        ASSERT_NE(p->PropType, nullptr);
        EXPECT_EQ(p->PropType->Name.toStdString(), c.Type);
        bool listed = false;
        for (const TDQReportEventType &e : DQReportEventTypes())
            listed = listed || qstrcmp(e.PropName, c.Name) == 0;
        EXPECT_TRUE(listed);
    }
    const TPropInfo *later = GetPropInfo(&r, QStringLiteral("LaterBuildEvents"));
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(r.FLaterBuildEvents);
}

// A script binds the begin and end of the report in its main block: both
// run once per pass (two passes here), and the build leaves them unbound.
TEST_F(ReportEvents, ScriptBeginAndEndRunEachPassAndAreUnboundAfterwards)
{
    ReportUnitScope unit;
    TDQReport r;
    r.FShowErrorMsg = false;
    r.SetDoublePass(true);
    TDQReportPage *page = AddPage(r);
    Band<TDQBandMasterData>(page, "M", 0, "[_DQ_Line]")->SetDataSetName("2");
    r.Script()->SetText(QStringLiteral("var Log: String;\n"
                                       "procedure BeginReport(Sender: TObject);\nbegin\n  Log := Log + 'B';\nend;\n"
                                       "procedure EndReport(Sender: TObject);\nbegin\n  Log := Log + 'E';\nend;\n"
                                       "begin\n  Log := '';\n"
                                       "  CurReport.OnScriptBeginReport := BeginReport;\n"
                                       "  CurReport.OnScriptEndReport := EndReport;\nend."));
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    EXPECT_EQ(ScriptVar(r, "Log").AsString().toStdString(), "BEBE");
    EXPECT_FALSE(r.FOnScriptBeginReport);
    EXPECT_FALSE(r.FOnScriptEndReport);
}

// With OnManualBuild the page prints what the handler shows, not its
// title, rows or summary; the handler gets the page.
TEST_F(ReportEvents, ManualBuildPrintsWhatTheHandlerShows)
{
    ReportUnitScope unit;
    TDQReport r;
    r.FShowErrorMsg = false;
    TDQReportPage *page = AddPage(r);
    page->SetName(QStringLiteral("Page1"));
    Band<TDQBandReportTitle>(page, "T", 0, "Title");
    Band<TDQBandMasterData>(page, "M", 10, "Row[_DQ_Line]")->SetDataSetName("3");
    Band<TDQBandReportSummary>(page, "S", 20, "Sum");
    // A band of no kind that prints only when asked for by name.
    Band<TDQBandChild>(page, "X", 30, "X");
    r.Script()->SetText(QStringLiteral("var PageName: String;\n"
                                       "procedure Build(aPage: TDQReportPage);\nbegin\n"
                                       "  PageName := aPage.Name;\n  ShowBand('X');\n  ShowBand('X');\nend;\n"
                                       "begin\n  CurReport.OnManualBuild := Build;\nend."));
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    EXPECT_EQ(Texts(r).toStdString(), "X,X");
    EXPECT_EQ(ScriptVar(r, "PageName").AsString().toStdString(), "Page1");
}

// Drawing a prepared page hands the handler the canvas, the printable
// rectangle in screen pixels moved to where the page stands, and the
// factors from screen pixels to the canvas; the pages drawn are counted
// by a script the same way.
TEST_F(ReportEvents, BeginPrintPageGetsThePrintableRectangleAndFactors)
{
    OnePageReport w;
    Band<TDQBandMasterData>(w.Page, "M", 0, "[_DQ_Line]")->SetDataSetName("1");
    ASSERT_TRUE(w.Report.PrepareReport()) << w.Report.ErrorMsg.toStdString();
    PrintPageLog log;
    w.Report.FOnBeginPrintPage = Handler(&PrintPageLog::Begin, &log);
    TDQEndPage *page = w.Report.EndPages()->Pages(0);
    const int sw = page->PrinterInfo.ScreenPageWidth, sh = page->PrinterInfo.ScreenPageHeight;
    const int ml = page->GetspMarginLeft(0), mt = page->GetspMarginLeft(1);
    const int mr = page->GetspMarginLeft(2), mb = page->GetspMarginLeft(3);
    const struct
    {
        TRect Rect;
        int Dx, Dy;
        double K;
    } cases[] = {
        {TRect{0, 0, sw, sh}, 0, 0, 1},
        // Twice the size, moved by 20 and 40 canvas pixels: 10 and 20 screen pixels.
        {TRect{20, 40, 20 + 2 * sw, 40 + 2 * sh}, 10, 20, 2},
    };
    for (const auto &c : cases) {
        log.Lines.clear();
        TRecordingCanvas canvas;
        page->Draw(&w.Report, &canvas, c.Rect);
        page->RemoveCachePage();
        ASSERT_EQ(log.Lines.size(), 1);
        EXPECT_EQ(log.Lines[0].toStdString(), QStringLiteral("%1,%2,%3,%4 %5 %5")
                                                  .arg(ml + c.Dx)
                                                  .arg(mt + c.Dy)
                                                  .arg(sw - mr + c.Dx)
                                                  .arg(sh - mb + c.Dy)
                                                  .arg(c.K)
                                                  .toStdString());
    }
}

TEST_F(ReportEvents, ScriptCountsThePagesDrawn)
{
    ReportUnitScope unit;
    TDQReport r;
    r.FShowErrorMsg = false;
    TDQReportPage *page = AddPage(r);
    Band<TDQBandMasterData>(page, "M", 0, "[_DQ_Line]")->SetDataSetName("20");
    r.Script()->SetText(QStringLiteral("var Count, Left: Integer;\n"
                                       "procedure Printing(Canvas: TCanvas; PrintRect: Variant; kx, ky: Double);\n"
                                       "begin\n  Count := Count + 1;\n  Left := PrintRect[0];\nend;\n"
                                       "begin\n  Count := 0;\n  CurReport.OnBeginPrintPage := Printing;\nend."));
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    ASSERT_GT(r.EndPages()->Count(), 1);
    // Not during the build: only when pages are drawn.
    EXPECT_EQ(ScriptVar(r, "Count").AsInteger(), 0);
    for (int i = 0; i < r.EndPages()->Count(); ++i) {
        TRecordingCanvas canvas;
        TDQEndPage *p = r.EndPages()->Pages(i);
        p->Draw(&r, &canvas, TRect{0, 0, p->PrinterInfo.ScreenPageWidth, p->PrinterInfo.ScreenPageHeight});
        p->RemoveCachePage();
    }
    EXPECT_EQ(ScriptVar(r, "Count").AsInteger(), r.EndPages()->Count());
    // The rectangle as Left, Top, Right, Bottom: Left is the 10 mm margin.
    EXPECT_EQ(ScriptVar(r, "Left").AsInteger(), 38);
}

// An object's stored event binding and one the main block makes on the
// same event: with LaterBuildEvents (the default) the stored one is made
// after the main block and wins; without it, before, and the main block's
// wins.
TEST_F(ReportEvents, LaterBuildEventsBindsAfterTheMainBlock)
{
    ReportUnitScope unit;
    for (const bool later : {true, false}) {
        SCOPED_TRACE(later);
        TDQReport r;
        r.FShowErrorMsg = false;
        r.FLaterBuildEvents = later;
        TDQReportPage *page = AddPage(r);
        Band<TDQBandMasterData>(page, "M", 0, "x")->SetDataSetName("1");
        page->FindObject(QStringLiteral("m"))
            ->GetEventPropVars()
            ->SetVariable(QStringLiteral("OnBeforePrint"), Variant(QStringLiteral("Stored")));
        r.Script()->SetText(QStringLiteral("var Log: String;\n"
                                           "procedure Stored(Sender: TObject);\nbegin\n  Log := Log + 'S';\nend;\n"
                                           "procedure Scripted(Sender: TObject);\nbegin\n  Log := Log + 'M';\nend;\n"
                                           "begin\n  Log := '';\n  m.OnBeforePrint := Scripted;\nend."));
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        EXPECT_EQ(ScriptVar(r, "Log").AsString().toStdString(), later ? "S" : "M");
    }
}
