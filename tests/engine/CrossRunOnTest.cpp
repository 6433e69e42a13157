// Where cross-tab columns go when they do not fit across: on to further
// pages from the main page and from a child sub-report, in strips under
// each other inside a stretchable sub-report (which has no pages of its
// own), one to a page when a single column is wider than the page, and on
// when a script's event widens them. Every page of such a run is centred.
#include <gtest/gtest.h>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/ReportUnit.h"
#include "report/model/MemoView.h"
#include "report/model/OutlineSubReport.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

using namespace templateparts;

namespace {

// Three cross columns of aWidthMM over two 10 mm rows on aPage; each cell
// shows its column's number.
TDQBand *Grid(TDQReportPage *aPage, double aWidthMM = 30, double aLeftMM = 0, double aTopMM = 20)
{
    auto *c = Add<TDQBandCrossMasterData>(aPage, "C", aLeftMM, 0, aWidthMM, 80);
    c->SetDataSetName("3");
    AddBand<TDQBandMasterData>(aPage, "R", aTopMM, 10)->SetDataSetName("2");
    Add<TDQMemoView>(aPage, "cell", aLeftMM + 1, aTopMM, 20, 5)->Memo()->SetText("[_DQ_Line]");
    return c;
}

} // namespace

using CrossRunOn = EngineTest;

// The sub-report stands 40 mm across on the 80 mm the page prints on: one
// 30 mm column fits beside it. Cells read "column@left,top".
TEST_F(CrossRunOn, ColumnsThatDoNotFitNeverPrintOverEachOther)
{
    const struct
    {
        const char *Name;
        std::optional<TDQSubReportType> Sub;
        double WidthMM;
        const char *Expected;
    } cases[] = {
        // The band grows to hold the strips, each under the rows before.
        {"stretchable sub-report", dqstStretcheable, 30,
         "H@1,0 M1@1,10 1@41,10 2@41,30 3@41,50 1@41,20 2@41,40 3@41,60 P1@1,70"},
        // The pages the columns open print their headers; the cells after
        // them still show their own column.
        {"child sub-report", dqstChild, 30,
         "H@1,0 M1@1,10 1@41,10 1@41,20 P1@1,70 | H@1,0 2@41,10 2@41,20 P2@1,70 | "
         "H@1,0 3@41,10 3@41,20 P3@1,70"},
        // A column wider than the page fits on none: it prints cut where
        // the row starts, and no page is left empty.
        {"column wider than the page", std::nullopt, 90,
         "H@1,0 1@1,10 1@1,20 P1@1,70 | H@1,0 2@1,10 2@1,20 P2@1,70 | H@1,0 3@1,10 3@1,20 P3@1,70"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        MainAndSubPage t;
        t.Frame();
        if (c.Sub) {
            auto *m = Band<TDQBandMasterData>(t.Main, "M", 10, "M[_DQ_Line]");
            m->SetDataSetName("1");
            m->SetStretched(true);
            AddSubReport(t.Main, 1, *c.Sub, 40, 10, 30, 5);
            Grid(t.Sub, c.WidthMM);
        } else {
            // Across, clear of the page header's and footer's texts; the
            // page for sub-reports is not wanted.
            Grid(t.Main, c.WidthMM, 35, 10);
            t.R.Pages()->Delete(1);
        }
        EXPECT_EQ(BuildTextsAt(t.R), c.Expected);
    }
}

// Column 2 made 60 mm wide by a script (the report's print-column event,
// or the band's own OnBeforePrint) does not fit after column 1 and moves
// to the next page; column 3 then moves on again.
TEST_F(CrossRunOn, AColumnAScriptWidensMovesOn)
{
    const struct
    {
        const char *Name;
        bool BandEvent;
        const char *Script;
    } cases[] = {
        {"print-column event", false,
         "procedure Widen(ColNo: Integer; var Width: Integer);\nbegin\n  if ColNo = 2 then Width := 227;\nend;\n"
         "begin\n  CurReport.OnPrintColumn := Widen;\nend."},
        {"band's OnBeforePrint", true,
         "var N: Integer;\nprocedure Widen(Sender: TObject);\nbegin\n"
         "  N := N + 1;\n  if N mod 3 = 2 then C.Width := 227;\nend;\nbegin\nend."},
    };
    DQInitReportUnit();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDQReport r;
        r.FShowErrorMsg = false;
        TDQBand *band = Grid(AddPage(r));
        if (c.BandEvent)
            band->GetEventPropVars()->SetVariable(QStringLiteral("OnBeforePrint"), Variant(QStringLiteral("Widen")));
        r.Script()->SetText(QString::fromLatin1(c.Script));
        EXPECT_EQ(BuildTextsAt(r), "1@1,0 1@1,10 | 2@1,0 2@1,10 | 3@1,0 3@1,10");
        EXPECT_EQ(r.ErrorMsg, QString());
    }
    DQDoneReportUnit();
}

// With the page centred across, each page of a run is centred on its own
// once all its columns are there: two columns on the first page, one on
// the second.
TEST_F(CrossRunOn, EveryPageOfARunIsCentred)
{
    TDQReport r;
    r.FShowErrorMsg = false;
    TDQReportPage *page = AddPage(r);
    page->SetAutoHCenter(true);
    Grid(page);
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    QList<std::pair<int, int>> spans;
    for (const QString &line : DQDumpEndPages(&r)) {
        if (line.startsWith(u"Page="))
            spans << std::pair{INT_MAX, INT_MIN};
        else if (line.startsWith(u"Object=") && NameOf(line) == u"cell")
            spans.last() = {std::min(spans.last().first, Field(line, "Left")),
                            std::max(spans.last().second, Field(line, "Left") + Field(line, "Width"))};
    }
    ASSERT_EQ(spans.size(), 2);
    const int width[] = {50000, 20000};
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        EXPECT_EQ(spans[p].second - spans[p].first, width[p]);
        // As much room on the left as on the right, to a screen pixel.
        EXPECT_NEAR(spans[p].first, 80000 - spans[p].second, 600);
    }
}

// A master row kept together with its detail rows, whose cells run on to
// a second page, moves to the next page with the columns it ran on: they
// leave the page they were on (which goes when nothing else printed on
// it) and land on the page after the one the rows land on, at the rows'
// new height. Detail cells read "column@left,top".
TEST_F(CrossRunOn, KeptRowsTakeTheirColumnsAlong)
{
    const struct
    {
        const char *Name;
        double TitleMM;
        const char *Masters;
        const char *Expected;
    } cases[] = {
        {"the first rows move", 50, "1",
         "T@1,0 P1@1,70 | M@1,0 1@1,10 2@31,10 1@1,20 2@31,20 P2@1,70 | 3@1,10 3@1,20 P3@1,70"},
        // The first master's columns stay where they ran on to.
        {"the second master moves", 20, "2",
         "T@1,0 M@1,20 1@1,30 2@31,30 1@1,40 2@31,40 P1@1,70 | 3@1,30 3@1,40 P2@1,70 | "
         "M@1,0 1@1,10 2@31,10 1@1,20 2@31,20 P3@1,70 | 3@1,10 3@1,20 P4@1,70"},
    };
    for (const auto &c : cases)
        for (bool twoPasses : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (twoPasses ? ", two passes" : ", one pass"));
            TDQReport r;
            r.FShowErrorMsg = false;
            r.FDoublePass = twoPasses;
            TDQReportPage *page = AddPage(r);
            Band<TDQBandPageFooter>(page, "PF", 75, "P[_DQ_Page]");
            LabelBand<TDQBandReportTitle>(page, "T", 0, c.TitleMM);
            auto *m = LabelBand<TDQBandMasterData>(page, "M", 90);
            m->SetDataSetName(QString::fromLatin1(c.Masters));
            m->SetKeepTogether(true);
            // Across, clear of the labels.
            Add<TDQBandCrossMasterData>(page, "C", 35, 0, 30, 80)->SetDataSetName("3");
            AddBand<TDQBandDetailData>(page, "D", 100)->SetDataSetName("2");
            Add<TDQMemoView>(page, "cell", 36, 100, 20, 5)->Memo()->SetText("[_DQ_Line]");
            EXPECT_EQ(BuildTextsAt(r), c.Expected);
        }
}

// A row's label column (the cross header) with ReprintOnNewPage prints
// again at the start of every page the row's columns run on to; without
// it the columns go on alone.
TEST_F(CrossRunOn, RowLabelsGoOnWithTheirColumns)
{
    for (bool reprint : {true, false}) {
        SCOPED_TRACE(reprint ? "reprinted" : "not reprinted");
        TDQReport r;
        r.FShowErrorMsg = false;
        TDQReportPage *page = AddPage(r);
        auto *labels = Add<TDQBandCrossHeader>(page, "L", 0, 0, 20, 80);
        labels->SetDataBandName(QStringLiteral("C"));
        labels->SetReprintOnNewPage(reprint);
        Add<TDQMemoView>(page, "label", 1, 20, 18, 5)->Memo()->SetText("L");
        Grid(page, 30, 20, 20);
        EXPECT_EQ(BuildTextsAt(r), reprint ? "L@1,0 1@21,0 2@51,0 L@1,10 1@21,10 2@51,10 | L@1,0 3@21,0 L@1,10 3@21,10"
                                           : "L@1,0 1@21,0 2@51,0 L@1,10 1@21,10 2@51,10 | 3@1,0 3@1,10");
    }
}
