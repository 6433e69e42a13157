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
#include "tests/support/TemplateParts.h"

using namespace templateparts;

using SubReports = EngineTest;

// Sub-reports longer than their main page, under the main page's header
// and above its footer, in one pass and in two:
// - three pages of a fixed sub-report beside one main page: the header and
//   footer frame every page, the sub-report's rows sit at its object's
//   place (30 mm of it hold three 10 mm rows: pages of 3, 3 and 1);
// - a child sub-report prints its rows inside the band that holds it and
//   the band goes on below them; when they reach the page's end the page
//   breaks with the main page's footer and header, and the next band
//   starts below what the sub-report printed on the new page.
// The sub-report's page is no page of its own, and the template is as it
// was.
TEST_F(SubReports, SubReportLongerThanItsMainPageAddsPages)
{
    const struct
    {
        const char *Name;
        TDQSubReportType Type;
        const char *MainRecords;
        double Left, Top, Width, Height;
        const char *SubRecords;
        const char *Expected;
    } cases[] = {
        {"fixed", dqstFixed, "2", 40, 30, 40, 30, "7",
         "H@1,0 M1@1,10 M2@1,20 P1@1,70 S1@41,30 S2@41,40 S3@41,50 | "
         "H@1,0 P2@1,70 S4@41,30 S5@41,40 S6@41,50 | "
         "H@1,0 P3@1,70 S7@41,30"},
        {"child", dqstChild, "3", 20, 15, 40, 5, "4",
         "H@1,0 M1@1,10 S1@21,15 S2@21,25 S3@21,35 S4@21,45 M2@1,55 S1@21,60 P1@1,70 | "
         "H@1,0 S2@21,10 S3@21,20 S4@21,30 M3@1,40 S1@21,45 S2@21,55 P2@1,70 | "
         "H@1,0 S3@21,10 S4@21,20 P3@1,70"},
    };
    for (const auto &c : cases)
        for (bool twoPasses : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.Name << (twoPasses ? ", two passes" : ""));
            MainAndSubPage t;
            t.R.FDoublePass = twoPasses;
            t.Frame();
            Band<TDQBandMasterData>(t.Main, "M", 10, "M[_DQ_Line]")->SetDataSetName(c.MainRecords);
            AddSubReport(t.Main, 1, c.Type, c.Left, c.Top, c.Width, c.Height);
            Band<TDQBandMasterData>(t.Sub, "S", 0, "S[_DQ_Line]")->SetDataSetName(c.SubRecords);
            EXPECT_EQ(BuildTextsAt(t.R), c.Expected);
            EXPECT_EQ(t.R.EndPages()->Count(), 3);
            EXPECT_EQ(t.R.Pages()->Count(), 2);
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
        MainAndSubPage t;
        auto *m = Band<TDQBandMasterData>(t.Main, "M", 0, "M[_DQ_Line]");
        m->SetDataSetName("5");
        m->FmmHeight = 40000;
        AddSubReport(t.Main, 1, dqstFixed, 60, 0, 20, 10)->SetReprintLastPage(c.Reprint);
        Band<TDQBandMasterData>(t.Sub, "S", 0, "S[_DQ_Line]")->SetDataSetName("1");
        EXPECT_EQ(BuildTextsAt(t.R), c.Expected);
    }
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
    EXPECT_EQ(BuildTextsAt(r), expected.join(u' ').toStdString());
}
