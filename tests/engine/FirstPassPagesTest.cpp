// The pages of the first of two passes: they only count the pages and the
// totals and are emptied when the final pass starts, so the compressor
// sees the final pass's pages alone, unless objects are hooked (those are
// placed in both passes). Either way the final pages, their "page x of
// y" and the totals are the same.
#include <gtest/gtest.h>

#include <atomic>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/StdFunctions.h"
#include "report/model/AddIns.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

namespace {

// Pages the compressor was handed, and how many of them held objects.
std::atomic<int> firstPassDeflated{0};
std::atomic<int> firstPassDeflatedWithObjects{0};

QByteArray FirstPassCountingDeflate(const QByteArray &Plain, TZCompressionLevel Level)
{
    ++firstPassDeflated;
    if (!Plain.isEmpty())
        ++firstPassDeflatedWithObjects;
    return DQZCompressBuffer(Plain.constData(), Plain.size(), Level);
}

struct FirstPassDeflateSwap
{
    FirstPassDeflateSwap() : Saved(DQSetPageDeflate(&FirstPassCountingDeflate))
    {
        firstPassDeflated = 0;
        firstPassDeflatedWithObjects = 0;
    }
    ~FirstPassDeflateSwap() { DQSetPageDeflate(Saved); }
    TDQPageDeflate Saved;
};

} // namespace

using FirstPassPages = EngineFunctionsTest;

TEST_F(FirstPassPages, OnlyTheFinalPassIsCompressedAndTheResultStaysTheSame)
{
    struct Case
    {
        const char *Name;
        bool Thread;
        bool Hooked;     // every object placed in the first pass as well
        int Compressed;  // pages handed to the compressor over both passes
    } cases[] = {
        {"at once", false, false, 5},
        {"on the pool", true, false, 5},
        {"hooked objects, at once", false, true, 10},
        {"hooked objects, on the pool", true, true, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TDQReport r;
        r.FShowErrorMsg = false;
        r.FDoublePass = true;
        r.FCompressLevel = dqzcFastest;
        r.FCompressThread = c.Thread;
        r.FPrintAtFirstTime = c.Hooked;
        TDQReportPage *page = templateparts::AddPage(r);
        templateparts::Band<TDQBandPageHeader>(page, "PH", 0, "Head");
        templateparts::Band<TDQBandMasterData>(page, "M", 20, "[_DQ_Line]")->SetDataSetName("25");
        templateparts::Band<TDQBandReportSummary>(page, "S", 40, "Total [COUNT(M)] of [_DQ_TotalPages]");
        templateparts::Band<TDQBandPageFooter>(page, "PF", 60, "[_DQ_Page] of [_DQ_TotalPages]");
        FirstPassDeflateSwap counting;
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        DQWaitForPageCompressions();
        EXPECT_EQ(firstPassDeflated.load(), c.Compressed);
        // Pages of the first pass without hooked objects hold none.
        EXPECT_EQ(firstPassDeflatedWithObjects.load(), c.Compressed);
        ASSERT_EQ(r.EndPages()->Count(), 5);
        EXPECT_EQ(r.Build().FTotalPages, 5);
        EXPECT_TRUE(r.EndPages()->FStreamCompressed);
        for (int i = 0; i < r.EndPages()->Count(); ++i) {
            r.EndPages()->Pages(i)->WaitForCompression();
            EXPECT_TRUE(r.EndPages()->Pages(i)->FStreamCompressed) << i;
        }
        EXPECT_EQ(templateparts::Texts(r).toStdString(),
                  "Head,1,2,3,4,5,6,1 of 5|Head,7,8,9,10,11,12,2 of 5|Head,13,14,15,16,17,18,3 of 5|"
                  "Head,19,20,21,22,23,24,4 of 5|Head,25,Total 25 of 5,5 of 5");
    }
}
