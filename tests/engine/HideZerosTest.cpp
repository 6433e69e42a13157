// A text showing a numeric 0 prints empty while it hides zeros (the text
// object's default), and "0" when it does not; a text "0" is hidden too.
#include <gtest/gtest.h>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/model/MemoView.h"
#include "report/model/Variables.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

using namespace templateparts;

using HideZeros = EngineTest;

// Each case builds a fresh report with one group and one row, whose footer prints the variable
// Total, and compares the printed texts in order, so a hidden zero leaves nothing after the comma.
TEST_F(HideZeros, ZeroInAGroupFooterPrintsEmptyOnlyWhileHidden)
{
    const struct
    {
        const char *Name;
        Variant Value;
        bool Hide;
        const char *Expected;
    } cases[] = {
        {"integer hidden", Variant(0), true, "1,"},
        {"integer shown", Variant(0), false, "1,0"},
        {"text zero hidden", Variant(QStringLiteral("0")), true, "1,"},
        {"float zero hidden", Variant(0.0), true, "1,"},
        {"other values stay", Variant(7), true, "1,7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDQReport r;
        r.FShowErrorMsg = false;
        r.Variables()->SetVariable(QStringLiteral("Total"), c.Value);
        TDQReportPage *page = AddPage(r);
        // A constant condition never changes between records, so there is one group and one
        // footer.
        Band<TDQBandGroupHeader>(page, "GH", 0, "")->SetGroupCondition(QStringLiteral("1"));
        Band<TDQBandMasterData>(page, "M", 10, "[_DQ_Line]")->SetDataSetName("1");
        auto *gf = Band<TDQBandGroupFooter>(page, "GF", 20, "[Total]");
        gf->SetGroupHeaderBandName(QStringLiteral("GH"));
        // The cast relies on the footer's text being the object added last; adding another band
        // before this line would break it.
        static_cast<TDQMemoView *>(page->Objects().last())->SetHideZeros(c.Hide);
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        // The group header's empty text comes first: a shown zero dumps as ",1,0", and removing
        // the leading comma leaves "1,0".
        EXPECT_EQ(DumpTexts(r).remove(0, 1).toStdString(), c.Expected);
    }
}
