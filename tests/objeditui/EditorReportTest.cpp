// The report the editor dialogs work for when no designer is open.
#include <gtest/gtest.h>

#include <memory>

#include "report/engine/DQReport.h"
#include "report/objeditui/EditorCommon.h"

TEST(EditorReport, TheSetReportUntilItIsGoneOrCleared)
{
    ASSERT_EQ(DQDesigner, nullptr);
    TDQReport given;
    auto set = std::make_unique<TDQReport>();
    DQSetEditorReport(set.get());
    EXPECT_EQ(DQEditorReport(), set.get());
    EXPECT_EQ(DQEditorReport(&given), &given) << "a report handed in comes first";
    // The set report freed while it is still set: nothing dangles.
    set.reset();
    EXPECT_EQ(DQEditorReport(), nullptr);
    EXPECT_EQ(DQEditorReport(&given), &given);

    DQSetEditorReport(&given);
    EXPECT_EQ(DQEditorReport(), &given);
    DQSetEditorReport(nullptr);
    EXPECT_EQ(DQEditorReport(), nullptr);
}
