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

// A fixed sub-report's rows fill its box to the thousandth of a millimetre,
// wherever the box stands: 30 mm hold three 10 mm rows, 29 mm two, the
// third going on on a second page at the box's top.
TEST_F(SubReports, FixedSubReportFillsItsBoxExactly)
{
    const struct
    {
        double Top, Height;
        const char *Expected;
    } cases[] = {
        {0, 30, "M1@1,0 A1@1,0 A2@1,10 A3@1,20"},
        {5, 30, "M1@1,0 A1@1,5 A2@1,15 A3@1,25"},
        {20, 30, "M1@1,0 A1@1,20 A2@1,30 A3@1,40"},
        {0, 29, "M1@1,0 A1@1,0 A2@1,10 | A3@1,0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "top " << c.Top << ", height " << c.Height);
        MainAndSubPage t;
        AddSubReport(t.Main, 1, dqstFixed, 0, c.Top, 40, c.Height);
        Band<TDQBandMasterData>(t.Sub, "A", 0, "A[_DQ_Line]")->SetDataSetName("3");
        Band<TDQBandMasterData>(t.Main, "M", 35, "M[_DQ_Line]")->SetDataSetName("1");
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

namespace {

// The texts of every prepared page, each page's texts sorted and joined by
// " ", pages by " | ": what printed where, whatever the order of placing.
std::string SortedTextsByPage(TDQReport &r)
{
    QStringList pages = DumpTexts(r).split(u'|');
    for (QString &p : pages) {
        QStringList texts = p.split(u',', Qt::SkipEmptyParts);
        for (QString &t : texts)
            if (t.endsWith(QStringLiteral("\\n\u0001")))
                t.chop(3);
        texts.sort();
        p = texts.join(u' ');
    }
    return pages.join(QStringLiteral(" | ")).toStdString();
}

} // namespace

// Two fixed sub-reports side by side in the title (2 and 3 rows) over a
// main list of 3 rows, each holding a child sub-report of 2 rows. Where the
// first page breaks (the main band, the child's flow, or nowhere), the
// fixed sub-reports' rows print once, on the first page.
TEST_F(SubReports, FixedSubReportsPrintWhereverTheFirstPageBreaks)
{
    const struct
    {
        const char *Name;
        double TitleHeight; // mm
        bool Child;
        const char *Expected;
    } cases[] = {
        // M1 35, its rows 40 and 50; M2 60, rows 65 and 75: the second row
        // goes over, with M3 and its rows after it.
        {"the child's flow breaks the page", 35, true,
         "A1 A2 B1 B2 B3 M1 M2 S1 S1 S2 | M3 S1 S2 S2"},
        {"the main band breaks the page", 65, false, "A1 A2 B1 B2 B3 M1 | M2 M3"},
        {"no break", 30, false, "A1 A2 B1 B2 B3 M1 M2 M3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        MainAndSubPage t;
        TDQReportPage *second = AddPage(t.R);
        AddBand<TDQBandReportTitle>(t.Main, "T", 0, c.TitleHeight);
        AddSubReport(t.Main, 1, dqstFixed, 0, 0, 40, 30);
        AddSubReport(t.Main, 2, dqstFixed, 40, 0, 40, 30);
        Band<TDQBandMasterData>(t.Sub, "A", 0, "A[_DQ_Line]")->SetDataSetName("2");
        Band<TDQBandMasterData>(second, "B", 0, "B[_DQ_Line]")->SetDataSetName("3");
        const double top = c.TitleHeight + 5;
        Band<TDQBandMasterData>(t.Main, "M", top, "M[_DQ_Line]")->SetDataSetName("3");
        if (c.Child) {
            AddSubReport(t.Main, 3, dqstChild, 20, top + 5, 40, 5);
            Band<TDQBandMasterData>(AddPage(t.R), "S", 0, "S[_DQ_Line]")->SetDataSetName("2");
        }
        ASSERT_TRUE(t.R.PrepareReport()) << t.R.ErrorMsg.toStdString();
        EXPECT_EQ(SortedTextsByPage(t.R), c.Expected);
    }
}

// A child sub-report in a band that is split over pages prints its rows
// once for each of the band's rows, with the band's first page: the rows
// of both master rows, on the page where the band starts.
TEST_F(SubReports, ChildSubReportInASplitBandPrintsItsRows)
{
    const struct
    {
        const char *Name;
        double BandHeight; // mm; more than the page's 80 splits it
        const char *Records;
        const char *FirstPage;
        int Rows;
    } cases[] = {
        {"split band", 90, "1", "M1 S1 S2 S3", 3},
        {"split band, two rows", 90, "2", "M1 S1 S2 S3", 6},
        {"whole band", 35, "2", "M1 M2 S1 S1 S2 S2 S3 S3", 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        MainAndSubPage t;
        auto *m = Band<TDQBandMasterData>(t.Main, "M", 0, "M[_DQ_Line]");
        m->SetDataSetName(c.Records);
        m->FmmHeight = int32_t(c.BandHeight * 1000);
        m->SetPageBreaked(true);
        AddSubReport(t.Main, 1, dqstChild, 20, 5, 40, 5);
        Band<TDQBandMasterData>(t.Sub, "S", 0, "S[_DQ_Line]")->SetDataSetName("3");
        ASSERT_TRUE(t.R.PrepareReport()) << t.R.ErrorMsg.toStdString();
        const QString all = QString::fromStdString(SortedTextsByPage(t.R));
        EXPECT_EQ(all.section(QStringLiteral(" | "), 0, 0).toStdString(), c.FirstPage);
        EXPECT_EQ(all.count(u'S'), c.Rows) << all.toStdString();
    }
}

// Pages that print inside each other would each wait for the other: the
// build is refused with the pages named, as a cycle of child bands is. A
// page's sub-report of itself and a chain without a cycle still build.
TEST_F(SubReports, PagesEmbeddingEachOtherAreRefused)
{
    const struct
    {
        const char *Name;
        QList<std::pair<int, int>> Embeds; // page, the page it embeds
        const char *Error;                 // empty: the build succeeds
    } cases[] = {
        {"two pages", {{0, 1}, {1, 0}}, "Sub-reports form a cycle (\"P0\" -> \"P1\" -> \"P0\")"},
        {"three pages", {{0, 1}, {1, 2}, {2, 1}}, "Sub-reports form a cycle (\"P1\" -> \"P2\" -> \"P1\")"},
        {"a chain", {{0, 1}, {1, 2}}, ""},
        {"a page in itself", {{0, 0}}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        MainAndSubPage t;
        AddPage(t.R);
        for (int i = 0; i < 3; ++i) {
            auto *page = dynamic_cast<TDQReportPage *>(t.R.Pages()->Pages(i));
            page->SetName(QStringLiteral("P%1").arg(i));
            Band<TDQBandMasterData>(page, "M", 0, QStringLiteral("M%1").arg(i))->SetDataSetName("1");
        }
        for (const auto &[from, to] : c.Embeds)
            AddSubReport(dynamic_cast<TDQReportPage *>(t.R.Pages()->Pages(from)), to, dqstChild, 40, 0, 20, 5);
        const bool built = t.R.PrepareReport();
        if (*c.Error) {
            EXPECT_FALSE(built);
            EXPECT_TRUE(t.R.ErrorMsg.startsWith(QString::fromLatin1(c.Error))) << t.R.ErrorMsg.toStdString();
        } else {
            EXPECT_TRUE(built) << t.R.ErrorMsg.toStdString();
            EXPECT_TRUE(DumpTexts(t.R).contains(u"M0"));
        }
    }
}
