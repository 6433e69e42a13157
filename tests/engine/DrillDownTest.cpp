// Drill-down groups: a group header with DrillDown shows what its group
// holds only when the reader opened it (its key in the report's drill-down
// list), the other way round with ExpandDrillDown; ShowFooterIfDrillDown
// keeps a closed group's footer. Each header stands on its prepared page
// with its key.
#include <gtest/gtest.h>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

using namespace templateparts;

namespace {

// Rows of (Region, Amount): two in A, one in B, one in C.
struct DrillRows : MirroredTable
{
    explicit DrillRows(TDQReport *aReport)
        : MirroredTable(aReport, "Rows", {"Region", "Amount"},
                        {{Variant("A"), Variant(1)}, {Variant("A"), Variant(2)}, {Variant("B"), Variant(3)},
                         {Variant("C"), Variant(4)}},
                        2)
    {
    }
};

// The report: group header G ("[Region]", drill-down), rows M ("[Amount]"),
// footer GF ("f[Region]"), each band 10 mm, on one 80 mm page.
struct DrillWorld
{
    DrillWorld() : Page(AddPage(Report)), Rows(&Report)
    {
        Report.FShowErrorMsg = false;
        Report.FDataset = &Rows;
        Header = Band<TDQBandGroupHeader>(Page, "G", 0, "[Region]");
        Header->SetGroupCondition(QStringLiteral("[Region]"));
        Header->SetDrillDown(true);
        Band<TDQBandMasterData>(Page, "M", 10, "[Amount]");
        Band<TDQBandGroupFooter>(Page, "GF", 20, "f[Region]")->SetGroupHeaderBandName(QStringLiteral("G"));
    }
    ~DrillWorld() { Report.FDataset = nullptr; }

    // The report built with aKeys in its drill-down list: the texts with
    // their tops ("A@0"), and each drill-down band as "<name>.<tag>@top".
    std::string Build(const QStringList &aKeys)
    {
        if (!Report.DrillDownList()) {
            EXPECT_TRUE(Report.PrepareReport()) << Report.ErrorMsg.toStdString();
        }
        *Report.DrillDownList() = aKeys;
        EXPECT_TRUE(Report.PrepareReport()) << Report.ErrorMsg.toStdString();
        return DumpPages(
                   Report,
                   [](const QString &line) -> std::optional<QString> {
                       const int top = Field(line, "Top") / 1000;
                       if (!line.contains(u"Text="))
                           return QStringLiteral("%1.%2@%3")
                               .arg(NameOf(line), line.section(QStringLiteral("DrillDownTag="), 1).section(u' ', 0, 0))
                               .arg(top);
                       return QStringLiteral("%1@%2").arg(TextOf(line)).arg(top);
                   },
                   QStringLiteral(" "), QStringLiteral(" | "))
            .toStdString();
    }

    TDQReport Report;
    TDQReportPage *Page;
    DrillRows Rows;
    TDQBandGroupHeader *Header = nullptr;
};

} // namespace

using DrillDown = EngineTest;

TEST_F(DrillDown, ListedGroupsOpenAndTheRestStayClosed)
{
    const struct
    {
        const char *Name;
        bool Expand;
        bool ShowFooter;
        QStringList Keys;
        const char *Expected;
    } cases[] = {
        {"all closed", false, false, {}, "A@0 G.1@0 B@10 G.2@10 C@20 G.3@20"},
        {"one open", false, false, {"G.2"}, "A@0 G.1@0 B@10 G.2@10 3@20 fB@30 C@40 G.3@40"},
        {"all open", false, false, {"G.1", "G.2", "G.3"},
         "A@0 G.1@0 1@10 2@20 fA@30 B@40 G.2@40 3@50 fB@60 C@70 G.3@70 | 4@0 fC@10"},
        {"a key of no group", false, false, {"G.9", "M.1"}, "A@0 G.1@0 B@10 G.2@10 C@20 G.3@20"},
        {"expanded by design", true, false, {},
         "A@0 G.1@0 1@10 2@20 fA@30 B@40 G.2@40 3@50 fB@60 C@70 G.3@70 | 4@0 fC@10"},
        {"expanded, one closed", true, false, {"G.1"}, "A@0 G.1@0 B@10 G.2@10 3@20 fB@30 C@40 G.3@40 4@50 fC@60"},
        {"closed with footers", false, true, {"G.3"},
         "A@0 G.1@0 fA@10 B@20 G.2@20 fB@30 C@40 G.3@40 4@50 fC@60"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        DrillWorld w;
        w.Header->SetExpandDrillDown(c.Expand);
        w.Header->SetShowFooterIfDrillDown(c.ShowFooter);
        EXPECT_EQ(w.Build(c.Keys), c.Expected);
    }
}

// The list is made by the first build and kept by the next ones; a band
// without DrillDown is not placed on the pages.
TEST_F(DrillDown, ListOutlivesTheBuildAndPlainHeadersStayOff)
{
    DrillWorld w;
    EXPECT_EQ(w.Report.DrillDownList(), nullptr);
    w.Header->SetDrillDown(false);
    EXPECT_EQ(w.Build({"G.1"}), "A@0 1@10 2@20 fA@30 B@40 3@50 fB@60 C@70 | 4@0 fC@10");
    ASSERT_NE(w.Report.DrillDownList(), nullptr);
    EXPECT_EQ(w.Report.DrillDownList()->join(u','), QStringLiteral("G.1"));
}

// Two drill-down levels, region (G) around city (I): an inner header shows
// only inside an open region, a row only inside an open city; the inner
// headers' keys run on through the report (a2 of A is I.2, b1 of B is
// I.3). Footers close each level; IF keeps its footer while closed.
TEST_F(DrillDown, InnerGroupsShowInsideOpenOuterGroups)
{
    const struct
    {
        const char *Name;
        QStringList Keys;
        const char *Expected;
    } cases[] = {
        {"outer closed, inner listed", {"I.1"}, "A B"},
        {"outer open", {"G.1"}, "A a1 fa1 a2 fa2 fA B"},
        {"outer and one inner open", {"G.1", "I.2"}, "A a1 fa1 a2 x fa2 fA B"},
        {"both outer open, inner of B", {"G.1", "G.2", "I.3"}, "A a1 fa1 a2 fa2 fA B b1 y fb1 fB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        OnePageReport w;
        MirroredTable rows(&w.Report, "Places", {"Region", "City", "Name"},
                           {{Variant("A"), Variant("a1"), Variant::Null()},
                            {Variant("A"), Variant("a2"), Variant("x")},
                            {Variant("B"), Variant("b1"), Variant("y")}},
                           3);
        w.Report.FDataset = &rows;
        auto *g = Band<TDQBandGroupHeader>(w.Page, "G", 0, "[Region]");
        g->SetGroupCondition(QStringLiteral("[Region]"));
        g->SetDrillDown(true);
        auto *i = Band<TDQBandGroupHeader>(w.Page, "I", 10, "[City]");
        i->SetGroupCondition(QStringLiteral("[City]"));
        i->SetDrillDown(true);
        i->SetShowFooterIfDrillDown(true);
        Band<TDQBandMasterData>(w.Page, "M", 20, "[Name]");
        Band<TDQBandGroupFooter>(w.Page, "IF", 30, "f[City]")->SetGroupHeaderBandName(QStringLiteral("I"));
        Band<TDQBandGroupFooter>(w.Page, "GF", 40, "f[Region]")->SetGroupHeaderBandName(QStringLiteral("G"));
        ASSERT_TRUE(w.Report.PrepareReport()) << w.Report.ErrorMsg.toStdString();
        *w.Report.DrillDownList() = c.Keys;
        ASSERT_TRUE(w.Report.PrepareReport()) << w.Report.ErrorMsg.toStdString();
        QStringList texts;
        for (const QString &line : DQDumpEndPages(&w.Report))
            if (line.contains(u" Text=") && !TextOf(line).isEmpty())
                texts << TextOf(line);
        EXPECT_EQ(texts.join(u' ').toStdString(), c.Expected);
        w.Report.FDataset = nullptr;
    }
}

// A page centred down the paper moves its drill-down headers with its
// texts (the headers do not count as content): each header stays where
// its text is.
TEST_F(DrillDown, HeadersFollowACentredPage)
{
    DrillWorld w;
    w.Page->SetAutoVCenter(true);
    EXPECT_EQ(w.Build({}), "A@27 G.1@27 B@37 G.2@37 C@47 G.3@47");
}

// Drill-down groups printed by a stretchable sub-report stand on the main
// page with their own keys, and open as the list says.
TEST_F(DrillDown, GroupsOfAStretchableSubReport)
{
    MainAndSubPage t;
    DrillRows rows(&t.R);
    auto *m = Band<TDQBandMasterData>(t.Main, "M", 0, "M");
    m->SetDataSetName("1");
    m->SetStretched(true);
    AddSubReport(t.Main, 1, dqstStretcheable, 40, 0, 30, 5);
    auto *g = AddBand<TDQBandGroupHeader>(t.Sub, "G", 0, 5);
    AddMemo(t.Sub, g, "g", "[Region]");
    g->SetGroupCondition(QStringLiteral("[Region]"));
    g->SetDrillDown(true);
    auto *d = AddBand<TDQBandMasterData>(t.Sub, "D", 10, 5);
    AddMemo(t.Sub, d, "d", "[Amount]");
    t.R.FDataset = &rows;
    ASSERT_TRUE(t.R.PrepareReport()) << t.R.ErrorMsg.toStdString();
    *t.R.DrillDownList() = QStringList{QStringLiteral("G.2")};
    ASSERT_TRUE(t.R.PrepareReport()) << t.R.ErrorMsg.toStdString();
    QStringList out;
    for (const QString &line : DQDumpEndPages(&t.R)) {
        const int top = Field(line, "Top") / 1000;
        if (line.contains(u" DrillDownTag="))
            out << QStringLiteral("%1.%2@%3").arg(NameOf(line), line.section(QStringLiteral("DrillDownTag="), 1)).arg(top);
        else if (line.contains(u" Text="))
            out << QStringLiteral("%1@%2").arg(TextOf(line)).arg(top);
    }
    EXPECT_EQ(out.join(u' ').toStdString(), "M@0 A@0 G.1@0 B@5 G.2@5 3@10 C@15 G.3@15");
    t.R.FDataset = nullptr;
}

// A drill-down group under a detail band, printed under each of two
// master rows: each group instance has its own key, led by its master
// row's number, so opening the first group under the second master row
// opens it there only.
TEST_F(DrillDown, GroupsUnderADetailBandHaveAKeyPerMasterRow)
{
    const struct
    {
        QStringList Keys;
        const char *Expected;
    } cases[] = {
        {{}, "m1 G.1-1 m2 G.2-1"},
        {{"G.2-1"}, "m1 G.1-1 m2 G.2-1 d"},
        {{"G.1-1", "G.2-1"}, "m1 G.1-1 d m2 G.2-1 d"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Keys.join(u',').toStdString());
        OnePageReport w;
        MirroredTable rows(&w.Report, "Masters", {"Name"}, {{Variant("m1")}, {Variant("m2")}}, 1);
        w.Report.FDataset = &rows;
        Band<TDQBandMasterData>(w.Page, "M", 0, "[Name]");
        auto *g = Band<TDQBandGroupHeader>(w.Page, "G", 10, "");
        g->SetGroupCondition(QStringLiteral("'k'"));
        g->SetDrillDown(true);
        g->SetMasterBand(QStringLiteral("D"));
        Band<TDQBandDetailData>(w.Page, "D", 20, "d")->SetDataSetName("1");
        ASSERT_TRUE(w.Report.PrepareReport()) << w.Report.ErrorMsg.toStdString();
        *w.Report.DrillDownList() = c.Keys;
        ASSERT_TRUE(w.Report.PrepareReport()) << w.Report.ErrorMsg.toStdString();
        QStringList items;
        for (const QString &line : DQDumpEndPages(&w.Report)) {
            if (line.contains(u"DrillDownTag=") && NameOf(line) == u"G")
                items << QStringLiteral("G.") + line.section(QStringLiteral("DrillDownTag="), 1).section(u' ', 0, 0);
            else if (line.contains(u" Text=") && !TextOf(line).isEmpty())
                items << TextOf(line);
        }
        EXPECT_EQ(items.join(u' ').toStdString(), c.Expected)
            << DQDumpEndPages(&w.Report).join(u'\n').toStdString();
        w.Report.FDataset = nullptr;
    }
}
