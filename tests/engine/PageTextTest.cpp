// The page list typed for printing, as the print dialog checks it and the
// print run reads it.
#include <gtest/gtest.h>

#include "report/engine/PageText.h"

namespace {

// Text and PageCount go through DQParsePageText, and the result is compared with Pages. An empty
// Pages stands for "every page", so a list that selects nothing cannot be a row here and has its
// own test below.
struct PageCase
{
    const char *Name;
    const char *Text;
    int PageCount;
    QList<int> Pages;  // empty: every page
};

class PageTextPages : public ::testing::TestWithParam<PageCase>
{
};

TEST_P(PageTextPages, ChoosesThePages)
{
    const PageCase &c = GetParam();
    const TDQPageList list = DQParsePageText(QString::fromUtf8(c.Text), c.PageCount);
    if (c.Pages.isEmpty()) {
        EXPECT_TRUE(list.All());
        EXPECT_EQ(list.Pages(c.PageCount).size(), c.PageCount);
    } else {
        EXPECT_FALSE(list.All());
        EXPECT_EQ(list.Pages(c.PageCount), c.Pages);
    }
}

// Name becomes part of the test's name, so gtest needs each one unique and made of letters and
// digits. Blanks are dropped even inside a number: "1 0" is page 10, not pages 1 and 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageTextPages,
    ::testing::Values(PageCase{"Empty", "", 5, {}}, PageCase{"Blanks", "   ", 5, {}},
                      PageCase{"OpenRange", "2-", 5, {2, 3, 4, 5}}, PageCase{"BlanksAround", " 1 , 3 ", 5, {1, 3}},
                      PageCase{"ReversedRange", "4-2", 5, {2, 3, 4}},
                      PageCase{"Mixed", "1,3,5-12", 12, {1, 3, 5, 6, 7, 8, 9, 10, 11, 12}},
                      PageCase{"EmptyItems", "1,,3,", 5, {1, 3}}, PageCase{"Overlap", "2-4,3", 5, {2, 3, 4}},
                      PageCase{"BlanksInsideNumber", "1 0", 12, {10}}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(PageText, PageBeyondTheEndPrintsNothingRatherThanEverything)
{
    const TDQPageList list = DQParsePageText("7", 5);
    EXPECT_FALSE(list.All());
    EXPECT_TRUE(list.Pages(5).isEmpty());
    // The range is kept as typed; only Pages(5) cuts it to the pages that exist.
    EXPECT_TRUE(list.Contains(7));
}

TEST(PageText, HugeRangeCostsNothing)
{
    const TDQPageList list = DQParsePageText("1-2000000000", 0);
    ASSERT_EQ(list.Ranges.size(), 1);
    // Two billion pages stay one range of two numbers. Pages(3) walks only 1 to 3.
    EXPECT_EQ(list.Ranges[0], (TDQPageRange{1, 2000000000}));
    EXPECT_EQ(list.Pages(3), (QList<int>{1, 2, 3}));
}

TEST(PageText, OpenRangeWithoutCountStaysOpen)
{
    const TDQPageList list = DQParsePageText("3-", 0);
    EXPECT_TRUE(list.Contains(3));
    EXPECT_TRUE(list.Contains(100000));
    EXPECT_FALSE(list.Contains(2));
}

TEST(PageText, RefusesWhatIsNotAList)
{
    // The long number does not fit 32 bits, and the last text is a full-width digit one, which is
    // not taken as a digit.
    for (const char *text : {"1;3", "a", "0", "0,1", "-3", "1-2-3", "1.5", ",", "99999999999", "１"}) {
        SCOPED_TRACE(text);
        try {
            DQParsePageText(QString::fromUtf8(text), 5);
            // Without this line a text that is wrongly accepted would pass unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Page Number Setting Error!"));
        }
    }
}

} // namespace
