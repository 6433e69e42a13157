// The outline entries bands make as they print: levels from the page's
// entry, group nesting and detail levels, "[None]" for a null text, entries
// of kept blocks that lead to the page the block ends on (and appear once,
// however many keep requests were open), and entries made on sub-report
// pages. Read from the prepared pages' outline list as
// "caption/page/top in pixels/level".
#include <gtest/gtest.h>

#include "report/model/OutlineSubReport.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

using namespace templateparts;

namespace {

// Paper 256, 100 x 100 mm, margins 10 mm: 80 mm to print on.
struct OutlineWorld : OnePageReport
{
    // A band whose outline entry is Outline.
    template <class T> T *Band(const QString &aName, double aTopMM, double aHeightMM, const QString &aOutline = {})
    {
        T *b = LabelBand<T>(Page, aName, aTopMM, aHeightMM);
        b->SetOutlineText(aOutline);
        return b;
    }
    // The outline list, entries joined by " ".
    std::string Outline()
    {
        EXPECT_TRUE(Report.PrepareReport()) << Report.ErrorMsg.toStdString();
        QStringList out;
        TStringList *lines = Report.EndPages()->OutLines();
        for (int i = 0; i < lines->Count(); ++i)
            out << lines->Strings(i).split(QChar(1)).join(u'/');
        return out.join(u' ').toStdString();
    }
};

// Rows of Region, City and Name, mirrored into report variables of those
// names for the group conditions and outline texts to read.
struct PlaceRows : MirroredTable
{
    explicit PlaceRows(TDQReport *aReport)
        : MirroredTable(aReport, "Places", {"Region", "City", "Name"},
                        {{Variant("A"), Variant("a1"), Variant("x")},
                         {Variant("A"), Variant("a2"), Variant::Null()},
                         {Variant("B"), Variant("b1"), Variant("y")}},
                        3)
    {
    }
};

} // namespace

using BandOutline = EngineTest;

// Under the page's own entry (level 0) the outer group's headers stand at
// level 1, the inner group's at 2, the rows of the data band at 1 and the
// rows of its detail band at 2. Tops: 10 mm are 38 screen pixels.
TEST_F(BandOutline, LevelsFollowGroupsAndDetailLevels)
{
    OutlineWorld w;
    PlaceRows ds(&w.Report);
    w.Report.FDataset = &ds;
    w.Page->SetOutlineText(QStringLiteral("'Sales'"));
    w.Band<TDQBandGroupHeader>("G", 0, 5, "[Region]")->SetGroupCondition(QStringLiteral("[Region]"));
    w.Band<TDQBandGroupHeader>("I", 10, 5, "[City]")->SetGroupCondition(QStringLiteral("[City]"));
    w.Band<TDQBandMasterData>("M", 20, 5, "[Name]");
    w.Band<TDQBandDetailData>("D", 30, 5, "'d'")->SetDataSetName("1");
    EXPECT_EQ(w.Outline(), "Sales/0/0/0 "
                           "A/0/0/1 a1/0/19/2 x/0/38/1 d/0/57/2 "
                           "a2/0/76/2 [None]/0/94/1 d/0/113/2 "
                           "B/0/132/1 b1/0/151/2 y/0/170/1 d/0/189/2");
    w.Report.FDataset = nullptr;
}

// Master rows of 15 mm kept with three 10 mm detail rows: a block that
// moves to the next page takes its entry along; one that fits leaves it
// where it is. Neither leaves an entry object among the page's objects.
TEST_F(BandOutline, KeptBlockEntryLeadsToThePageItEndsOn)
{
    const struct
    {
        const char *Name;
        const char *Details;
        const char *Outline;
        const char *Places;
    } cases[] = {
        {"moved", "3", "1/0/0/0 2/1/0/0 3/2/0/0",
         "m@0 d@15 d@25 d@35 | m@0 d@15 d@25 d@35 | m@0 d@15 d@25 d@35"},
        // The second block fits below the first: its entry stays.
        {"stays", "1", "1/0/0/0 2/0/94/0 3/0/189/0", "m@0 d@15 m@25 d@40 m@50 d@65"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        OutlineWorld w;
        auto *m = w.Band<TDQBandMasterData>("M", 0, 15, "[_DQ_Line]");
        m->SetDataSetName("3");
        m->SetKeepTogether(true);
        w.Band<TDQBandDetailData>("D", 40, 10)->SetDataSetName(c.Details);
        EXPECT_EQ(w.Outline(), c.Outline);
        EXPECT_EQ(DumpPlaces(w.Report).toStdString(), c.Places);
    }
}

// A group kept together holds a kept master block: two keep requests are
// open while a row's entry is made. The second group's block has printed
// and its row's request ended when the group's footer does not fit: the
// block moves on with it. The row's entry appears once, with the page the
// block ends on.
TEST_F(BandOutline, NestedKeepsGiveOneEntryPerRow)
{
    OutlineWorld w;
    PlaceRows ds(&w.Report);
    w.Report.FDataset = &ds;
    w.Band<TDQBandReportTitle>("T", 0, 31);
    auto *g = w.Band<TDQBandGroupHeader>("G", 40, 5);
    g->SetGroupCondition(QStringLiteral("[Region]"));
    g->SetKeepTogether(true);
    auto *m = w.Band<TDQBandMasterData>("M", 50, 5, "[Name]");
    m->SetKeepTogether(true);
    w.Band<TDQBandDetailData>("D", 60, 5)->SetDataSetName("1");
    w.Band<TDQBandGroupFooter>("GF", 70, 5)->SetGroupHeaderBandName(QStringLiteral("G"));
    EXPECT_EQ(w.Outline(), "x/0/136/0 [None]/0/174/0 y/1/19/0");
    EXPECT_EQ(DumpPlaces(w.Report).toStdString(),
              "t@0 g@31 m@36 d@41 m@46 d@51 gf@56 | g@0 m@5 d@10 gf@15");
    w.Report.FDataset = nullptr;
}

// A fixed sub-report's rows reach the outline with the main page they are
// copied onto, at their place there (the object's top is 30 mm, three rows
// to a page); a child sub-report's rows with the page they print on (the
// object is 5 mm into its band, which prints at the top); a stretchable
// one's rows with the band they stretch, at their place in it (5 mm
// into the band, which prints at the top).
TEST_F(BandOutline, SubReportRowsLeadToTheMainPages)
{
    const struct
    {
        const char *Name;
        TDQSubReportType Type;
        double HeightMM;
        const char *Rows;
        const char *Expected;
    } cases[] = {
        {"fixed", dqstFixed, 30, "5", "1/0/113/0 2/0/151/0 3/0/189/0 4/1/113/0 5/1/151/0"},
        {"child", dqstChild, 5, "8", "1/0/19/0 2/0/57/0 3/0/94/0 4/0/132/0 5/0/170/0 6/0/208/0 7/0/246/0 8/1/0/0"},
        {"stretchable", dqstStretcheable, 5, "4", "1/0/19/0 2/0/57/0 3/0/94/0 4/0/132/0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        OutlineWorld w;
        auto *m = w.Band<TDQBandMasterData>("M", 25, 10);
        m->SetDataSetName("1");
        m->SetStretched(c.Type == dqstStretcheable);
        auto *sub = Add<TDQSubReportView>(w.Page, "Sub", 40, 30, 40, c.HeightMM);
        sub->SetSubPage(1);
        sub->SetSubReportType(c.Type);
        TDQReportPage *page = AddPage(w.Report);
        auto *s = LabelBand<TDQBandMasterData>(page, "S", 0, 10);
        s->SetDataSetName(c.Rows);
        s->SetOutlineText(QStringLiteral("[_DQ_Line]"));
        EXPECT_EQ(w.Outline(), c.Expected);
    }
}

// Entries left among a page's objects take no room: a page centred across
// centres its 20 mm wide texts (30 mm free on either side) as if they were
// not there.
TEST_F(BandOutline, EntriesDoNotWidenACentredPage)
{
    OutlineWorld w;
    w.Page->SetAutoHCenter(true);
    auto *m = w.Band<TDQBandMasterData>("M", 0, 15, "[_DQ_Line]");
    m->SetDataSetName("2");
    m->SetKeepTogether(true);
    w.Band<TDQBandDetailData>("D", 40, 10)->SetDataSetName("1");
    w.Outline();
    int texts = 0;
    for (const QString &line : DQDumpEndPages(&w.Report))
        if (line.startsWith(u"Object=") && !NameOf(line).isEmpty()) {
            ++texts;
            EXPECT_NEAR(Field(line, "Left"), 30000, 300) << line.toStdString(); // whole screen pixels
        }
    EXPECT_EQ(texts, 4);
}

// A title's entry stands at the page's own level, in every run of the
// page: the final pass of a two-pass report does not give it the level of
// the detail rows the first pass ended on.
TEST_F(BandOutline, TitleTakesThePageLevelInEveryPass)
{
    for (const bool twoPass : {false, true}) {
        SCOPED_TRACE(twoPass);
        OutlineWorld w;
        w.Report.SetDoublePass(twoPass);
        w.Band<TDQBandReportTitle>("T", 0, 5, "'Title'");
        w.Band<TDQBandMasterData>("M", 10, 5, "'m'")->SetDataSetName("1");
        w.Band<TDQBandDetailData>("D", 20, 5, "'d'")->SetDataSetName("1");
        EXPECT_EQ(w.Outline(), "Title/0/0/0 m/0/19/0 d/0/38/1");
    }
}
