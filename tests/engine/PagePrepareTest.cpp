// Page preparation (the band tree the generator walks) and band
// aggregates (registration with data bands, row-by-row totals, resets and
// read-back).
#include <gtest/gtest.h>

#include <cmath>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/PagePreparation.h"
#include "report/engine/StdFunctions.h"
#include "report/model/AddIns.h"
#include "report/model/MemoView.h"
#include "report/model/OutlineSubReport.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

namespace {

// A 100 x 100 mm user-sized page with 10 mm margins on its own report.
struct PageWorld
{
    TDQReport Report;
    TDQReportPage *Page = nullptr;

    PageWorld()
    {
        Page = templateparts::AddPage(Report);
        Report.FDocMode = dqdmPreviewing;
    }

    template <class T> T *Add(const QString &aName, double aTopMM, double aHeightMM, double aLeftMM = 0,
                              double aWidthMM = 80)
    {
        return templateparts::Add<T>(Page, aName, aLeftMM, aTopMM, aWidthMM, aHeightMM);
    }
    TDQMemoView *Memo(const QString &aName, double aTopMM, const QString &aText)
    {
        auto *m = Add<TDQMemoView>(aName, aTopMM, 5, 2, 30);
        m->Memo()->SetText(aText);
        return m;
    }
};

} // namespace

using PagePrepare = EngineFunctionsTest;

TEST_F(PagePrepare, BuildsTheBandTreeByPosition)
{
    PageWorld w;
    // Added out of position order on purpose: lists follow the tops.
    auto *master = w.Add<TDQBandMasterData>("M", 50, 10);
    auto *title = w.Add<TDQBandReportTitle>("T", 0, 10);
    auto *g1 = w.Add<TDQBandGroupHeader>("G1", 20, 10);
    auto *g2 = w.Add<TDQBandGroupHeader>("G2", 30, 10);
    auto *header = w.Add<TDQBandHeader>("H", 40, 10);
    auto *detail = w.Add<TDQBandDetailData>("D", 60, 10);
    auto *footer = w.Add<TDQBandFooter>("F", 70, 10);
    auto *gf = w.Add<TDQBandGroupFooter>("GF", 80, 10);
    auto *child = w.Add<TDQBandChild>("C", 100, 10);
    master->SetChildBandName("C");
    auto *inMaster = w.Memo("InMaster", 52, "x");
    auto *loose = w.Memo("Loose", 200, "y");
    auto *straddling = w.Memo("Straddling", 58, "z"); // 58..63 crosses M's bottom

    w.Page->PreparePage();

    EXPECT_EQ(w.Page->BandByType(dqbtReportTitle), title);
    EXPECT_EQ(w.Page->Bands(dqbtGroupHeader), (QList<TDQBand *>{g1, g2}));
    // Bands span the printable width whatever their design width.
    EXPECT_EQ(master->FmmLeft, 0);
    EXPECT_NEAR(master->FmmWidth, 80000, 300);

    // Objects inside a band move with it; others stay on a band of no kind.
    EXPECT_EQ(inMaster->ParentBand, master);
    EXPECT_EQ(inMaster->FmmTop, 2000);
    EXPECT_EQ(master->Run().FObjects, (QList<TDQView *>{inMaster}));
    TDQBand *none = w.Page->BandByType(dqbtNone);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->Run().FObjects, (QList<TDQView *>{loose, straddling}));
    EXPECT_EQ(loose->FmmTop, 200000);

    // Header before, footer after the nearest data band.
    EXPECT_EQ(header->Run().FDataBand, master);
    EXPECT_EQ(master->Run().FHeaderBand, header);
    EXPECT_EQ(footer->Run().FDataBand, detail);
    EXPECT_EQ(detail->Run().FFooterBand, footer);
    EXPECT_EQ(master->Run().FChildBand, child);

    // The outer group takes the last footer; the inner one gets an
    // invisible footer of its own.
    EXPECT_EQ(g1->Run().FFooterBand, gf);
    EXPECT_EQ(gf->Run().FHeaderBand, g1);
    ASSERT_NE(g2->Run().FFooterBand, nullptr);
    EXPECT_NE(g2->Run().FFooterBand, gf);
    EXPECT_FALSE(g2->Run().FFooterBand->Visible());
    EXPECT_EQ(g2->Run().FFooterBand->FmmHeight, 0);
    EXPECT_EQ(g1->Run().FLevel, 0);
    EXPECT_EQ(g2->Run().FLevel, 1);
    // Every group is kept from its first print on, the first as well.
    EXPECT_FALSE(g1->Run().FKeepPage_FirstTime);
    EXPECT_FALSE(g2->Run().FKeepPage_FirstTime);
    EXPECT_EQ(master->Run().FFirstGroup, g1);
    EXPECT_EQ(master->Run().FLastGroup, g2);
    EXPECT_EQ(g1->Run().FNextGroup, g2);
    EXPECT_EQ(g2->Run().FPrevGroup, g1);
    EXPECT_EQ(g2->Run().FDataBand, master);

    EXPECT_EQ(detail->Run().FMasterDataBand, master);
    EXPECT_EQ(detail->Run().FLevel, 2);
    EXPECT_EQ(w.Page->MaxLevel(false), 2);

    w.Page->UnPreparePage();
    EXPECT_EQ(w.Page->BandByType(dqbtMasterData), nullptr);
    EXPECT_EQ(w.Page->BandByType(dqbtNone), nullptr);
}

TEST_F(PagePrepare, NamesOverridePositions)
{
    PageWorld w;
    auto *m1 = w.Add<TDQBandMasterData>("M1", 10, 10);
    auto *d1 = w.Add<TDQBandDetailData>("D1", 20, 10);
    auto *d2 = w.Add<TDQBandDetailData>("D2", 30, 10);
    auto *m2 = w.Add<TDQBandMasterData>("M2", 40, 10);
    auto *header = w.Add<TDQBandHeader>("H", 0, 10);
    auto *footer = w.Add<TDQBandFooter>("F", 60, 10);
    auto *gh = w.Add<TDQBandGroupHeader>("GH", 5, 2);
    auto *gfA = w.Add<TDQBandGroupFooter>("GFA", 70, 5);
    auto *gfB = w.Add<TDQBandGroupFooter>("GFB", 80, 5);
    header->SetDataBandName("M2");
    footer->SetDataBandName("D1");
    d2->SetMasterBand("D1");
    gh->SetMasterBand("M2");
    // The last footer names no header: it pairs with the first header;
    // the other has nothing left to pair with.
    gfA->SetGroupHeaderBandName("");
    w.Page->PreparePage();

    EXPECT_EQ(header->Run().FDataBand, m2);
    EXPECT_EQ(m2->Run().FHeaderBand, header);
    EXPECT_EQ(m1->Run().FHeaderBand, nullptr);
    EXPECT_EQ(footer->Run().FDataBand, d1);
    EXPECT_EQ(d2->Run().FMasterDataBand, d1);
    EXPECT_EQ(d2->Run().FLevel, 3);
    EXPECT_EQ(d1->Run().FMasterDataBand, m1);
    EXPECT_EQ(w.Page->MaxLevel(false), 3);
    EXPECT_EQ(gh->Run().FDataBand, m2);
    EXPECT_EQ(m2->Run().FFirstGroup, gh);
    EXPECT_EQ(gh->Run().FFooterBand, gfB);
    EXPECT_EQ(gfA->Run().FHeaderBand, nullptr);
}

TEST_F(PagePrepare, SubReportsAndStretchLinks)
{
    PageWorld w;
    auto *band = w.Add<TDQBandMasterData>("M", 10, 30);
    band->SetStretched(true);
    auto *fixed = w.Add<TDQSubReportView>("Fixed", 12, 5);
    fixed->SetSubReportType(dqstFixed);
    auto *grow = w.Memo("Grow", 12, "a");
    grow->SetStretched(true);
    auto *flat = w.Memo("Flat", 20, "b");
    auto *below = w.Memo("Below", 30, "c");
    below->SetShiftWith("Grow");
    flat->SetStretchWith("Below"); // not stretched: no link
    w.Page->PreparePage();

    EXPECT_EQ(w.Page->FixedSubReports(), (QList<TDQSubReportView *>{fixed}));
    EXPECT_EQ(fixed->ParentBand, nullptr);
    EXPECT_FALSE(band->Run().FObjects.contains(fixed));
    EXPECT_EQ(below->FShiftWithView, grow);
    EXPECT_EQ(flat->FStretchWithView, nullptr);
    EXPECT_TRUE(grow->GetStretched());
}

TEST_F(PagePrepare, VirtualDataSetOfARecordCount)
{
    PageWorld w;
    auto *band = w.Add<TDQBandMasterData>("M", 10, 10);
    band->SetDataSetName("25");
    w.Page->PreparePage();
    TDQDataset *ds = band->DataSet();
    ASSERT_NE(ds, nullptr);
    int rows = 0;
    for (ds->First(); !ds->Eof() && rows < 100; ds->Next())
        ++rows;
    EXPECT_EQ(rows, 25);
    w.Page->UnPreparePage();
    EXPECT_EQ(band->DataSet(), nullptr);
}

// --- aggregates ---------------------------------------------------------------

namespace {

// One master data band "MasterData1" over rows of [Amount], a footer with
// the aggregate texts, rows fed by hand as the generator would.
struct AggrWorld : PageWorld
{
    TDQBand *Data;
    TDQBand *Footer;

    explicit AggrWorld(const QStringList &aTexts)
    {
        Data = Add<TDQBandMasterData>("MasterData1", 10, 10);
        Footer = Add<TDQBandFooter>("Footer1", 30, 60);
        for (int i = 0; i < aTexts.size(); ++i)
            Memo(QStringLiteral("Memo%1").arg(i + 1), 30 + 5 * i, u'[' + aTexts[i] + u']');
        Page->PreparePage();
    }
    void Row(const Variant &aAmount, bool aVisible = true)
    {
        Report.Variables()->SetVariable("Amount", aAmount);
        Report.Build().FCurrentBand = Data;
        Data->SetVisible(aVisible);
        Data->DoAggregate(Data);
        Data->SetVisible(true);
    }
    Variant Read(const QString &aCall, TDQBand *aFrom = nullptr)
    {
        Report.Build().FCurrentBand = aFrom ? aFrom : Footer;
        return Report.Parser()->Calc(Variant(aCall));
    }
};

QString Show(const Variant &v) { return v.IsNull() ? QStringLiteral("null") : VarToStr(v); }

} // namespace

TEST_F(PagePrepare, AggregatesOverRows)
{
    const QStringList calls = {"SUM([Amount])",
                               "COUNT(MasterData1)",
                               "AVG([Amount], MasterData1)",
                               "MIN([Amount])",
                               "MAX([Amount])",
                               "SUM([Amount], MasterData1, 0, [Amount] > 15)",
                               "COUNT(MasterData1, 0, [Missing])",
                               "MIN([Amount], MasterData1, 0, [Amount] > 100)",
                               "AVG([Amount], MasterData1, 0, [Amount] > 100)",
                               "SUM([Amount], NoSuchBand)"};
    struct Case
    {
        const char *Name;
        QList<Variant> Rows;
        QStringList Expected; // one per call
    };
    const Case cases[] = {
        // A null amount counts as 0 and as a row.
        {"null counts as zero", {Variant(10), Variant(20), Variant::Null(), Variant(30)},
         {"60", "4", "15", "0", "30", "50", "4", "null", "null", "null"}},
        // MAX of negatives is the largest of them, not a start value of 0.
        {"negatives", {Variant(-5), Variant(-3)}, {"-8", "2", "-4", "-5", "-3", "0", "2", "null", "null", "null"}},
        // No rows: no mean, no extremes.
        {"no rows", {}, {"0", "0", "null", "null", "null", "0", "0", "null", "null", "null"}},
        // Fractions add as doubles from the second row on.
        {"fractions", {Variant(1.5), Variant(2.25), Variant(-0.75)},
         {"3", "3", "1", "-0.75", "2.25", "0", "3", "null", "null", "null"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        AggrWorld w(calls);
        EXPECT_FALSE(w.Report.ErrorFlag) << w.Report.ErrorMsg.toStdString();
        for (const Variant &v : c.Rows)
            w.Row(v);
        for (int i = 0; i < calls.size(); ++i)
            EXPECT_EQ(Show(w.Read(calls[i])), c.Expected[i]) << calls[i].toStdString();
    }
}

TEST_F(PagePrepare, AggregateOfDoublesOverflowsAsTheirSumDoes)
{
    AggrWorld w({"SUM([Amount])"});
    w.Row(Variant(1e308));
    EXPECT_ANY_THROW((void)(Variant(1e308) + Variant(1e308)));
    EXPECT_ANY_THROW(w.Row(Variant(1e308)));
}

TEST_F(PagePrepare, AggregateCallsDifferingInCaseShareOneRunningValue)
{
    // Both calls name one running value; each reads its rows and its mean.
    AggrWorld w({"AVG([Amount])", "avg([amount])", "MIN([Amount])", "min([AMOUNT])"});
    for (int v : {10, 20, 60})
        w.Row(Variant(v));
    for (const char *call : {"AVG([Amount])", "avg([amount])"})
        EXPECT_EQ(Show(w.Read(call)), "30") << call;
    for (const char *call : {"MIN([Amount])", "min([AMOUNT])"})
        EXPECT_EQ(Show(w.Read(call)), "10") << call;
}

TEST_F(PagePrepare, AggregateOptionBits)
{
    AggrWorld w({"COUNT(MasterData1, 1)", "COUNT(MasterData1)", "SUM([Amount])", "SUM([Amount], MasterData1, 2)"});
    w.Row(Variant(10));
    w.Row(Variant(20), false);
    w.Row(Variant(30), false);
    // Bit 0: rows of the hidden band are left out.
    EXPECT_EQ(Show(w.Read("COUNT(MasterData1, 1)")), "1");
    EXPECT_EQ(Show(w.Read("COUNT(MasterData1)")), "3");
    // After the footer printed, plain totals restart; bit 1 keeps running.
    w.Footer->InitValues();
    w.Row(Variant(5));
    EXPECT_EQ(Show(w.Read("SUM([Amount])")), "5");
    EXPECT_EQ(Show(w.Read("SUM([Amount], MasterData1, 2)")), "65");
    EXPECT_EQ(w.Data->Run().FAggrCount, 1);
    // A band that holds no aggregate reads nothing.
    EXPECT_EQ(Show(w.Read("SUM([Amount])", w.Data)), "null");
}

TEST_F(PagePrepare, GroupFooterTotalsAndGroupValues)
{
    PageWorld w;
    auto *gh = w.Add<TDQBandGroupHeader>("GH", 5, 5);
    gh->FGroupCondition = "[Region]"; // as loaded
    auto *data = w.Add<TDQBandMasterData>("MasterData1", 10, 10);
    auto *gf = w.Add<TDQBandGroupFooter>("GF", 30, 10);
    w.Memo("Total", 31, "[SUM([Amount])]");
    w.Page->PreparePage();
    ASSERT_EQ(gf->Run().FHeaderBand, gh);

    w.Report.Variables()->SetVariable("Region", Variant(QStringLiteral("North")));
    gh->InitValues();
    EXPECT_EQ(VarToStr(gh->Run().FLastGroupValue), "North");
    for (int amount : {4, 6}) {
        w.Report.Variables()->SetVariable("Amount", Variant(amount));
        data->DoAggregate(data);
    }
    w.Report.Build().FCurrentBand = gf;
    EXPECT_EQ(VarToStr(w.Report.Parser()->Calc(Variant(QStringLiteral("SUM([Amount])")))), "10");
    gf->InitValues();
    EXPECT_EQ(VarToStr(w.Report.Parser()->Calc(Variant(QStringLiteral("SUM([Amount])")))), "0");

    // The written condition comes back once the build is over.
    w.Page->UnPreparePage();
    EXPECT_EQ(gh->GroupCondition(), "[Region]");
}

TEST_F(PagePrepare, BadAggregateIsReportedInErrorMsg)
{
    AggrWorld w({"SUM([Amount], MasterData1, 0, (1 +)"});
    EXPECT_TRUE(w.Report.ErrorFlag);
    EXPECT_FALSE(w.Report.ErrorMsg.isEmpty());
}

TEST_F(PagePrepare, BandValuesByName)
{
    PageWorld w;
    auto *band = w.Add<TDQBandMasterData>("M", 10, 10);
    band->SetDataSetName("3");
    w.Page->PreparePage();
    band->Run().FNowLine = 4;
    band->Run().FPositions[0] = 2;
    band->Run().FCurrentColumn = 3;
    band->SetColumns(5);
    struct
    {
        const char *Name;
        int Expected;
    } cases[] = {{"RowNo", 4}, {"ROWCOUNT", 2}, {"CurrentColumn", 3}, {"COLUMNS", 5}, {"CURPAGENO", 1}};
    for (const auto &c : cases) {
        Variant v;
        ASSERT_TRUE(band->GetPropValue(band, c.Name, v)) << c.Name;
        EXPECT_EQ(v.AsInteger(), c.Expected) << c.Name;
    }
    Variant ds;
    ASSERT_TRUE(band->GetPropValue(band, "DATASET", ds));
    EXPECT_FALSE(ds.IsNull());
}

// The build's side of the bands lives in the page's preparation: the
// template bands carry none of it, and releasing the page leaves them as
// designed (a band outside a prepared page has a run of its own).
TEST_F(PagePrepare, BandRunsLiveInThePreparation)
{
    PageWorld w;
    auto *header = w.Add<TDQBandHeader>("H", 10, 10);
    auto *master = w.Add<TDQBandMasterData>("M", 20, 10);
    auto *footer = w.Add<TDQBandFooter>("F", 30, 10);
    auto *child = w.Add<TDQBandChild>("C", 40, 10);
    master->SetChildBandName("C");
    // Before preparation: a fresh run of the band's own.
    master->Run().FPositions[0] = 5;
    EXPECT_EQ(master->Run().FPositions[0], 5);

    w.Page->PreparePage();
    TDQPagePreparation *prep = w.Page->Preparation();
    ASSERT_NE(prep, nullptr);
    EXPECT_EQ(&master->Run(), &prep->RunOf(master));
    EXPECT_EQ(master->Run().FPositions[0], 1);
    EXPECT_EQ(master->Run().FHeaderBand, header);
    EXPECT_EQ(master->Run().FFooterBand, footer);
    EXPECT_EQ(master->Run().FChildBand, child);

    w.Report.Build().FFinalPass = true;
    w.Page->UnPreparePage();
    EXPECT_EQ(w.Page->Preparation(), nullptr);
    // Released: the band's own run again, as it was before.
    EXPECT_EQ(master->Run().FHeaderBand, nullptr);
    EXPECT_EQ(master->Run().FPositions[0], 5);
}

// What a build sets on a template page is kept in the report's build
// state and goes when the build restores the template.
TEST_F(PagePrepare, PageBuildRecordGoesWithTheBuild)
{
    PageWorld w;
    w.Add<TDQBandReportTitle>("T", 0, 10);
    w.Page->PageBuild().FStartPageNo = 3;
    EXPECT_EQ(w.Report.Build().FPageBuild.at(w.Page).FStartPageNo, 3);
    ASSERT_TRUE(w.Report.PrepareReport()) << w.Report.ErrorMsg.toStdString();
    EXPECT_TRUE(w.Report.Build().FPageBuild.empty());
    EXPECT_FALSE(w.Report.Busy());
    auto *page = dynamic_cast<TDQReportPage *>(w.Report.Pages()->Pages(0));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->PageBuild().FStartPageNo, 0);
    EXPECT_EQ(page->PageBuild().FParentPage, nullptr);
}
