// A band's record range over a data set other bands walk too: it limits
// that band's own walk only, and a count left over from a count range that
// was switched back to the default limits nothing.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "report/engine/CalcMemoView.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TextWorld.h"

using namespace templateparts;

using BandRange = EngineTest;

namespace {

// The texts of the objects called aName over all pages, "," between them.
std::string AllTexts(TextWorld &w, const char *aName)
{
    return w.Texts(QString::fromLatin1(aName)).split(QRegularExpression(QStringLiteral("[,|]")), Qt::SkipEmptyParts)
        .join(u',')
        .toStdString();
}

} // namespace

// Sales of five rows (1, 2, 4, 8, 16; 31 in all) listed by "M" on the main
// page with its total in the summary, and by "R" on a page that a fixed
// sub-report in the title shows (prepared with the main page, printed
// before it).
TEST_F(BandRange, RangeLimitsOnlyItsOwnBandsWalk)
{
    const struct
    {
        const char *Name;
        TDQRangeEnd SubEnd;
        int SubCount;
        TDQRangeEnd MainEnd;
        int MainCount;
        const char *Main, *Total, *Sub;
    } cases[] = {
        {"count range on the sub-report's band", dqreCount, 2, dqreDefault, 0, "1,2,4,8,16", "31", "1,2"},
        {"count left over after the end went back to the default", dqreDefault, 2, dqreDefault, 0, "1,2,4,8,16",
         "31", "1,2,4,8,16"},
        {"ranges on both bands", dqreCount, 2, dqreCount, 3, "1,2,4", "7", "1,2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TextWorld w;
        Sales data({{Variant("A"), Variant(1)},
                    {Variant("A"), Variant(2)},
                    {Variant("B"), Variant(4)},
                    {Variant("B"), Variant(8)},
                    {Variant("C"), Variant(16)}});
        AddBand<TDQBandReportTitle>(w.Page, "T", 0, 10);
        AddSubReport(w.Page, 1, dqstFixed, 50, 0, 30, 80);
        auto *m = w.Band<TDQBandMasterData>("M", 20, 10);
        m->SetDataSetName("Sales");
        m->SetRangeEndOrd(c.MainEnd);
        m->SetRangeEndCount(c.MainCount);
        w.Memo(m, "m", "[Sales.Amount]");
        w.Band<TDQBandReportSummary>("S", 40, 10);
        auto *total = Add<TDQCalcMemoView>(w.Page, "total", 40, 40, 30, 5);
        total->Memo()->SetText("[Sales.Amount]");
        total->CalcOptions()->SetAggrBandName("M");

        TDQReportPage *sub = AddPage(w.Report);
        auto *r = AddBand<TDQBandMasterData>(sub, "R", 0, 10);
        r->SetDataSetName("Sales");
        r->SetRangeEndOrd(c.SubEnd);
        r->SetRangeEndCount(c.SubCount);
        AddMemo(sub, r, "r", "[Sales.Amount]", 51);

        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(AllTexts(w, "m"), c.Main);
        EXPECT_EQ(AllTexts(w, "total"), c.Total);
        EXPECT_EQ(AllTexts(w, "r"), c.Sub);
        // The data set's own range is back after the build.
        EXPECT_EQ(data.RangeEnd(), dqreCount);
        EXPECT_EQ(data.RangeEndCount(), 5);
    }
}
