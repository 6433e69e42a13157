// Sub-report pages in a build: a fixed sub-report's pages copied beside the
// main page's content (adding pages when it is longer, repeating its last
// page when asked), and a child sub-report printed inline in its band,
// breaking the page with the main page's header and footer. Read back from
// the canonical dump of the prepared pages as "text@left,top" (whole
// millimetres).
#include <gtest/gtest.h>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/model/OutlineSubReport.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TemplateParts.h"

namespace {

using templateparts::AddPage;
using templateparts::Band;

TDQSubReportView *AddSubReport(TDQReportPage *aPage, int aSubPage, TDQSubReportType aType, double aLeftMM,
                               double aTopMM, double aWidthMM, double aHeightMM)
{
    auto *s = templateparts::Add<TDQSubReportView>(aPage, QStringLiteral("Sub%1").arg(aSubPage), aLeftMM, aTopMM,
                                                   aWidthMM, aHeightMM);
    s->SetSubPage(aSubPage);
    s->SetSubReportType(aType);
    return s;
}

// Every prepared page as "text@left,top ..." in stream order, pages joined
// by " | ".
std::string Build(TDQReport &r)
{
    using namespace templateparts;
    EXPECT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    return DumpPages(
               r,
               [](const QString &line) -> std::optional<QString> {
                   return QStringLiteral("%1@%2,%3")
                       .arg(TextOf(line))
                       .arg(Field(line, "Left") / 1000)
                       .arg(Field(line, "Top") / 1000);
               },
               QStringLiteral(" "), QStringLiteral(" | "))
        .toStdString();
}

} // namespace

using SubReports = EngineTest;

// Three pages of a fixed sub-report beside one main page: the main page's
// header and footer frame every page, the sub-report's rows sit at its
// object's place.
TEST_F(SubReports, FixedSubReportLongerThanItsMainPageAddsPages)
{
    for (bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses);
        TDQReport r;
        r.FShowErrorMsg = false;
        r.FDoublePass = twoPasses;
        TDQReportPage *main = AddPage(r);
        Band<TDQBandPageHeader>(main, "PH", 0, "H");
        Band<TDQBandMasterData>(main, "M", 10, "M[_DQ_Line]")->SetDataSetName("2");
        Band<TDQBandPageFooter>(main, "PF", 70, "P[_DQ_Page]");
        AddSubReport(main, 1, dqstFixed, 40, 30, 40, 30);
        TDQReportPage *sub = AddPage(r);
        Band<TDQBandMasterData>(sub, "S", 0, "S[_DQ_Line]")->SetDataSetName("7");

        // 30 mm of sub-report hold three 10 mm rows: pages of 3, 3 and 1.
        EXPECT_EQ(Build(r), "H@1,0 M1@1,10 M2@1,20 P1@1,70 S1@41,30 S2@41,40 S3@41,50 | "
                            "H@1,0 P2@1,70 S4@41,30 S5@41,40 S6@41,50 | "
                            "H@1,0 P3@1,70 S7@41,30");
        // The sub-report's page is no page of its own, and the template is
        // as it was.
        EXPECT_EQ(r.EndPages()->Count(), 3);
        EXPECT_EQ(r.Pages()->Count(), 2);
    }
}

TEST_F(SubReports, FixedSubReportShorterThanItsMainPage)
{
    const struct
    {
        const char *Name;
        bool Reprint;
        const char *Expected;
    } cases[] = {
        {"OnTheFirstPageOnly", false, "M1@1,0 M2@1,40 S1@61,0 | M3@1,0 M4@1,40 | M5@1,0"},
        {"LastPageRepeated", true, "M1@1,0 M2@1,40 S1@61,0 | M3@1,0 M4@1,40 S1@61,0 | M5@1,0 S1@61,0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDQReport r;
        r.FShowErrorMsg = false;
        TDQReportPage *main = AddPage(r);
        auto *m = Band<TDQBandMasterData>(main, "M", 0, "M[_DQ_Line]");
        m->SetDataSetName("5");
        m->FmmHeight = 40000;
        AddSubReport(main, 1, dqstFixed, 60, 0, 20, 10)->SetReprintLastPage(c.Reprint);
        TDQReportPage *sub = AddPage(r);
        Band<TDQBandMasterData>(sub, "S", 0, "S[_DQ_Line]")->SetDataSetName("1");
        EXPECT_EQ(Build(r), c.Expected);
    }
}

// A child sub-report prints its rows inside the band that holds it; the
// band goes on below them. When they reach the page's end the page breaks
// with the main page's footer and header, and the next band starts below
// what the sub-report printed on the new page.
TEST_F(SubReports, ChildSubReportPrintsInlineAndBreaksTheMainPage)
{
    TDQReport r;
    r.FShowErrorMsg = false;
    TDQReportPage *main = AddPage(r);
    Band<TDQBandPageHeader>(main, "PH", 0, "H");
    Band<TDQBandMasterData>(main, "R", 10, "R[_DQ_Line]")->SetDataSetName("3");
    Band<TDQBandPageFooter>(main, "PF", 70, "P[_DQ_Page]");
    AddSubReport(main, 1, dqstChild, 20, 15, 40, 5);
    TDQReportPage *child = AddPage(r);
    Band<TDQBandMasterData>(child, "D", 0, "D[_DQ_Line]")->SetDataSetName("4");

    EXPECT_EQ(Build(r), "H@1,0 R1@1,10 D1@21,15 D2@21,25 D3@21,35 D4@21,45 R2@1,55 D1@21,60 "
                        "P1@1,70 | "
                        "H@1,0 D2@21,10 D3@21,20 D4@21,30 R3@1,40 D1@21,45 D2@21,55 P2@1,70 | "
                        "H@1,0 D3@21,10 D4@21,20 P3@1,70");
    EXPECT_EQ(r.EndPages()->Count(), 3);
}

// Twenty group levels and a header wait on the pending stack before the
// first record prints: they all print, outermost first.
TEST_F(SubReports, DeepPendingStackPrintsEveryWaitingBand)
{
    TDQReport r;
    r.FShowErrorMsg = false;
    TDQReportPage *page = AddPage(r);
    QStringList expected;
    for (int i = 1; i <= 20; ++i) {
        const QString name = QStringLiteral("G%1").arg(i, 2, 10, QChar(u'0'));
        auto *g = Band<TDQBandGroupHeader>(page, name, i * 2.0, name);
        g->FmmHeight = 2000;
        page->Objects().last()->FmmHeight = 2000; // its text
        g->SetGroupCondition(QStringLiteral("1"));
        expected << name + QStringLiteral("@1,%1").arg((i - 1) * 2);
    }
    Band<TDQBandHeader>(page, "HD", 42, "HD")->FmmHeight = 2000;
    page->Objects().last()->FmmHeight = 2000;
    Band<TDQBandMasterData>(page, "M", 50, "M")->SetDataSetName("1");
    expected << QStringLiteral("HD@1,40") << QStringLiteral("M@1,42");
    EXPECT_EQ(Build(r), expected.join(u' ').toStdString());
}
