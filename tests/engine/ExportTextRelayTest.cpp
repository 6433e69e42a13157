// Text lines an object exports reach the running export's filter: a filter
// that has each text object of a page export itself hears every line, with
// the object and where the line stands; outside an export nobody does.
#include <gtest/gtest.h>

#include <QStringList>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/ExportFilter.h"
#include "report/model/MemoView.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

namespace {

// Lines heard as "object:text", with their positions.
class ExportLineFilter : public TDQExportFilter
{
public:
    void OnExportPage(TDQEndPage *aPage) override
    {
        Lines << QStringLiteral("page");
        for (TDQView *v : aPage->CachePage()->Objects())
            if (auto *rv = dynamic_cast<TDQReportView *>(v))
                rv->ExportData();
    }
    void OnText(const TRect &aRect, int aX, int aY, const QString &aText, TDQCustomMemoView *aView) override
    {
        Lines << aView->Name() + u':' + aText;
        Ys << aY;
        Inside = Inside && aX >= aRect.Left && aX < aRect.Right && aY >= aRect.Top && aY < aRect.Bottom;
    }
    QStringList Lines;
    QList<int> Ys;
    bool Inside = true;
};

} // namespace

using ExportTextRelay = EngineTest;

TEST_F(ExportTextRelay, ExportedLinesReachTheFilter)
{
    TDQReport r;
    r.FShowErrorMsg = false;
    TDQReportPage *page = templateparts::AddPage(r);
    templateparts::Band<TDQBandPageHeader>(page, QStringLiteral("Head"), 0, QStringLiteral("Orders"));
    auto *rows = templateparts::AddBand<TDQBandMasterData>(page, QStringLiteral("M"), 20, 12);
    rows->SetDataSetName(QStringLiteral("9"));
    templateparts::AddMemo(page, rows, QStringLiteral("row"), QStringLiteral("No. [_DQ_Line]\r\nsecond line"))
        ->FmmHeight = 12000;
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    ASSERT_EQ(r.EndPages()->Count(), 2);

    ExportLineFilter filter;
    filter.GetExportPageList()->Add(QStringLiteral("2"));
    ASSERT_TRUE(r.ExportTo(&filter, QString()));
    // Page 2 alone: its header, then rows 6 to 9, two lines each, top down.
    QStringList expected{QStringLiteral("page"), QStringLiteral("head:Orders")};
    for (int row = 6; row <= 9; ++row)
        expected << QStringLiteral("row:No. %1").arg(row) << QStringLiteral("row:second line");
    EXPECT_EQ(filter.Lines, expected);
    EXPECT_TRUE(std::is_sorted(filter.Ys.begin(), filter.Ys.end()));
    EXPECT_TRUE(filter.Inside);

    // Outside an export the lines go nowhere, also to a filter that ran.
    filter.Lines.clear();
    TDQEndPage *first = r.EndPages()->Pages(0);
    first->StreamToObjects(&r, false);
    for (TDQView *v : first->CachePage()->Objects())
        if (auto *rv = dynamic_cast<TDQReportView *>(v))
            rv->ExportData();
    first->RemoveCachePage();
    EXPECT_TRUE(filter.Lines.isEmpty());
}
