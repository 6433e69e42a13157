// A data band's new-page condition breaks the page between records, never
// after the last one: the data's footer and the report's summary stay on
// the last record's page and no empty page ends the report.
#include <gtest/gtest.h>

#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

using namespace templateparts;

using LastPage = EngineTest;

TEST_F(LastPage, NewPageConditionTrueOnTheLastRecord)
{
    const struct
    {
        const char *Name;
        bool Footer, Summary;
        const char *Expected;
    } cases[] = {
        {"rows only", false, false, "m@0 | m@0 | m@0"},
        {"footer", true, false, "m@0 | m@0 | m@0 f@10"},
        {"footer and summary", true, true, "m@0 | m@0 | m@0 f@10 s@20"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        OnePageReport w;
        auto *m = LabelBand<TDQBandMasterData>(w.Page, "M", 0);
        m->SetDataSetName("3");
        m->SetNewPageCondition(QStringLiteral("1"));
        if (c.Footer)
            LabelBand<TDQBandFooter>(w.Page, "F", 20);
        if (c.Summary)
            LabelBand<TDQBandReportSummary>(w.Page, "S", 40);
        EXPECT_EQ(w.Places(), c.Expected);
        EXPECT_EQ(w.Report.EndPages()->Count(), 3);
    }
}
