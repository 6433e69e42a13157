// Services of a report page over its generated pages: blocks kept
// together moving to the next page (and a block longer than a page that
// cannot), the page's outline entry and objects centred on the page. Read
// back from the canonical dump of the prepared pages as "name@top".
#include <gtest/gtest.h>

#include "tests/engine/EngineFixture.h"
#include "tests/engine/FakeReportData.h"
#include "tests/support/TemplateParts.h"

namespace {

// Paper 256, 100 x 100 mm, margins 10 mm: 80 x 80 mm to print on.
struct World
{
    TDQReport Report;
    TDQReportPage *Page = nullptr;

    World()
    {
        Report.FShowErrorMsg = false;
        Page = templateparts::AddPage(Report);
    }
    // A band with one text object named after it in lower case at its top,
    // or none when aMemo is false.
    template <class T>
    T *Band(const QString &aName, double aTopMM, double aHeightMM, const QString &aData = {}, bool aMemo = true)
    {
        T *b = aMemo ? templateparts::LabelBand<T>(Page, aName, aTopMM, aHeightMM)
                     : templateparts::AddBand<T>(Page, aName, aTopMM, aHeightMM);
        if (!aData.isEmpty())
            b->SetDataSetName(aData);
        return b;
    }
    // Every prepared page as "name@top ..." (top in whole millimetres).
    // Pages joined by " | " (readable in failures).
    std::string Build()
    {
        EXPECT_TRUE(Report.PrepareReport()) << Report.ErrorMsg.toStdString();
        return templateparts::DumpPlaces(Report).toStdString();
    }
    // The Left= of every object on the first page.
    QList<int> Lefts()
    {
        QList<int> lefts;
        for (const QString &line : DQDumpEndPages(&Report))
            if (line.startsWith(u"Object="))
                lefts << templateparts::Field(line, "Left");
        return lefts;
    }
};

} // namespace

using PageServices = EngineTest;

// A 15 mm master row with three 10 mm detail rows makes a 45 mm block.
TEST_F(PageServices, KeptMasterBlocksMoveToTheNextPage)
{
    const QString block = QStringLiteral("m@0 d@15 d@25 d@35");
    struct Case
    {
        const char *Name;
        bool Keep;
        bool Header;
        QStringList Expected;
    } cases[] = {
        {"kept", true, false, {block, block, block}},
        {"not kept", false, false, {block + " m@45 d@60 d@70", "d@0 m@10 d@25 d@35 d@45"}},
        // The moved block goes below the header of the new page.
        {"kept below a page header", true, true,
         {"ph@0 m@10 d@25 d@35 d@45", "ph@0 m@10 d@25 d@35 d@45", "ph@0 m@10 d@25 d@35 d@45"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        World w;
        if (c.Header)
            w.Band<TDQBandPageHeader>("PH", 0, 10);
        auto *m = w.Band<TDQBandMasterData>("M", 20, 15, "3");
        m->SetKeepTogether(c.Keep);
        w.Band<TDQBandDetailData>("D", 40, 10, "3");
        EXPECT_EQ(w.Build(), c.Expected.join(QStringLiteral(" | ")).toStdString());
    }
}

TEST_F(PageServices, ABlockLongerThanAPageBreaksWhereItMust)
{
    World w;
    w.Band<TDQBandMasterData>("M", 0, 15, "2")->SetKeepTogether(true);
    w.Band<TDQBandDetailData>("D", 20, 10, "10");
    // The second block starts below the first one's end (page 2 at 40 mm),
    // moves once to a fresh page and then breaks like any other; nothing is
    // lost and the build ends.
    const QString first = "m@0 d@15 d@25 d@35 d@45 d@55 d@65", rest = "d@0 d@10 d@20 d@30";
    EXPECT_EQ(w.Build(), QStringList({first, rest, first, rest}).join(QStringLiteral(" | ")).toStdString());
}

namespace {

// Rows of one field, Region, mirrored into a report variable so that a
// group condition can read it.
struct Regions : templateparts::MirroredTable
{
    Regions(TDQReport *aReport, const QStringList &aRegions)
        : MirroredTable(aReport, "Regions", {"Region"}, Rows(aRegions))
    {
    }
    static QList<QList<Variant>> Rows(const QStringList &aRegions)
    {
        QList<QList<Variant>> rows;
        for (const QString &r : aRegions)
            rows << QList<Variant>{Variant(r)};
        return rows;
    }
};

} // namespace

TEST_F(PageServices, KeptGroupsMoveWholeWithTheirFooter)
{
    World w;
    Regions ds(&w.Report, {"A", "A", "B", "B", "B", "C", "C"});
    w.Report.FDataset = &ds;
    auto *g = w.Band<TDQBandGroupHeader>("G", 0, 10);
    g->FGroupCondition = "[Region]";
    g->SetKeepTogether(true);
    w.Band<TDQBandMasterData>("M", 20, 10);
    w.Band<TDQBandGroupFooter>("GF", 40, 10);
    EXPECT_EQ(w.Build(), "g@0 m@10 m@20 gf@30 | g@0 m@10 m@20 m@30 gf@40 | g@0 m@10 m@20 gf@30");
    w.Report.FDataset = nullptr;
}

TEST_F(PageServices, PageOutlineEntry)
{
    struct Case
    {
        const char *Text;
        QString Caption;
    } cases[] = {{"'Sales'", "Sales"}, {"[Nothing]", "[None]"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        World w;
        w.Page->SetOutlineText(c.Text);
        w.Band<TDQBandMasterData>("M", 0, 10, "1");
        w.Build();
        const QChar sep(1);
        EXPECT_EQ(w.Report.EndPages()->OutLines()->Text().trimmed(),
                  c.Caption + sep + "0" + sep + "0" + sep + "0");
    }
}

TEST_F(PageServices, ObjectsCentredOnThePage)
{
    struct Case
    {
        const char *Name;
        int32_t Left, Width;
        int32_t ExpectedLeft;
    } cases[] = {
        // 20 mm wide in 80 mm: 30 mm free on either side.
        {"narrow block", 1000, 20000, 30000},
        {"full width stays", 0, 80000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        World w;
        w.Page->SetAutoHCenter(true);
        w.Band<TDQBandMasterData>("M", 0, 10, "2");
        auto *memo = static_cast<TDQMemoView *>(w.Page->Objects().last());
        memo->FmmLeft = c.Left;
        memo->FmmWidth = c.Width;
        w.Build();
        for (int left : w.Lefts())
            EXPECT_NEAR(left, c.ExpectedLeft, 300); // whole screen pixels
    }
}

// Two rows by three 30 mm cross columns on an 80 mm wide page: the third
// column goes on on page 2 at the same heights.
TEST_F(PageServices, CrossTabColumnsContinueOnTheNextPage)
{
    World w;
    auto *cross = w.Band<TDQBandCrossMasterData>("C", 0, 80, "3", false);
    cross->FmmLeft = 0;
    cross->FmmWidth = 30000;
    w.Band<TDQBandMasterData>("M", 20, 10, "2", false);
    templateparts::Add<TDQMemoView>(w.Page, "cell", 1, 20, 20, 5)->Memo()->SetText("[_DQ_Line]");
    ASSERT_TRUE(w.Report.PrepareReport()) << w.Report.ErrorMsg.toStdString();
    const QString cells = templateparts::DumpPages(
        w.Report,
        [](const QString &line) -> std::optional<QString> {
            return QStringLiteral("%1,%2:%3 ")
                .arg(templateparts::Field(line, "Left") / 1000)
                .arg(templateparts::Field(line, "Top") / 1000)
                .arg(templateparts::TextOf(line));
        },
        QString(), QStringLiteral("|"));
    EXPECT_EQ(cells.toStdString(), "1,0:1 31,0:2 1,10:1 31,10:2 |1,0:3 1,10:3 ");
}
