// A band's column count: a stored count beyond what any page holds is
// refused as damaged while every sensible count loads and saves as it was,
// and a build never prints more columns than that limit, whatever the
// count was set to.
#include <gtest/gtest.h>

#include "report/engine/Bands.h"
#include "report/model/ReportStream.h"
#include "tests/engine/BandBytes.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

using LimitedColumns = EngineTest;

TEST_F(LimitedColumns, StoredColumnCount)
{
    const struct
    {
        int32_t Columns;
        bool Loads;
    } cases[] = {{1, true}, {3, true}, {0, true}, {DQMaxBandColumns, true},
                 {DQMaxBandColumns + 1, false}, {-1, false}, {INT32_MAX, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Columns);
        TDQBandMasterData band;
        const QByteArray view = bandbytes::ViewPart(band);
        const QByteArray bytes = view + bandbytes::BandPart(6, c.Columns);
        const int at = view.size() + 2 + 20 + 6 + 1 + 28 + 4 + 22 + 22 + 1 + 1 + 4 + 4;
        TMemoryStream s;
        LoadBytes(s, bytes);
        try {
            band.LoadFromStream(&s);
            EXPECT_TRUE(c.Loads);
            EXPECT_EQ(band.Columns(), c.Columns);
            TMemoryStream out;
            band.SaveToStream(&out);
            out.SetPosition(0);
            TDQBandMasterData again;
            again.LoadFromStream(&out);
            EXPECT_EQ(again.Columns(), c.Columns);
        } catch (const EReadError &e) {
            EXPECT_FALSE(c.Loads);
            EXPECT_TRUE(e.Message().startsWith(
                QStringLiteral("Invalid band column count %1 at position %2").arg(c.Columns).arg(at)))
                << e.Message().toStdString();
        }
    }
}

// One record and blank rows up to one line per column, columns printed
// downwards: with a count set far too high the rows stop at the last
// column the build allows instead of going on for billions of columns.
TEST_F(LimitedColumns, BlankRowsStopAtTheLastColumn)
{
    using namespace templateparts;
    OnePageReport w;
    auto *m = LabelBand<TDQBandMasterData>(w.Page, "M", 0);
    m->SetDataSetName("1");
    m->SetColumns(INT32_MAX);
    m->SetPrintColumnFirst(false);
    m->SetLinesPerPage(1);
    m->SetAutoAppendBlank(true);
    m->FmmColumnWidth = 1000;
    m->FmmColumnGap = 0;
    ASSERT_TRUE(w.Report.PrepareReport()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(w.Report.EndPages()->Count(), 1);
    const QStringList lines = DQDumpEndPages(&w.Report);
    EXPECT_EQ(lines.filter(QStringLiteral(" Name=m ")).size(), DQMaxBandColumns);
    // The last column stands where a thousand columns of 1 mm end.
    EXPECT_EQ(Field(lines.last(), "Left"), (DQMaxBandColumns - 1) * 1000 + 1000);
}
