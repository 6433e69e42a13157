// The smallest layouts that showed a layout fault, each checked against its
// data: a row split to nothing at the page's end, columns printed across
// after a tall row, bands after a band's columns, line counts after a
// forced break, a tall band in columns printed downwards, band columns in
// page columns, details under rows in columns, a kept group moved over
// columns, page totals of two passes with a kept group, and page numbers
// restarted in two passes.
#include <gtest/gtest.h>

#include "report/engine/StdFunctions.h"
#include "report/model/AddIns.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TextWorld.h"

namespace {

QList<QList<Variant>> CauseRows(const QStringList &aRegions)
{
    QList<QList<Variant>> rows;
    int n = 0;
    for (const QString &r : aRegions)
        rows << QList<Variant>{Variant(r), Variant(++n)};
    return rows;
}

} // namespace

using LayoutCauses = EngineFunctionsTest;

// A band that may split, not stretched, meets the page's end with 2 mm left:
// its one-line text goes on whole to the next page, not as two parts of no
// text.
TEST_F(LayoutCauses, ARowWithNoLineRoomLeftMovesWhole)
{
    TextWorld w;
    w.Memo(w.Band<TDQBandReportTitle>("T", 0, 8), "t", "title");
    auto *m = w.Band<TDQBandMasterData>("M", 20, 10);
    m->SetDataSetName("9");
    m->SetAllowSplit(true);
    w.Memo(m, "row", "R[_DQ_Line]");
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(w.Texts("row").toStdString(), "R1,R2,R3,R4,R5,R6,R7|R8,R9");
    EXPECT_EQ(w.Cells("row").toStdString(), "8+5 18+5 28+5 38+5 48+5 58+5 68+5 0+5 10+5");
}

// Two band columns printed across: the third row starts below the first,
// which took three lines, not below the second.
TEST_F(LayoutCauses, ColumnsAcrossStartTheNextRowBelowTheTallest)
{
    TextWorld w;
    Sales data(CauseRows({"A1\r\nA2\r\nA3", "B1", "C1"}));
    auto *m = w.Band<TDQBandMasterData>("M", 0, 5);
    m->SetDataSetName("Sales");
    m->SetColumns(2);
    m->FmmColumnWidth = 40000;
    m->FmmColumnGap = 0;
    m->SetStretched(true);
    w.Memo(m, "row", "[Sales.Region]")->SetStretched(true);
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    // "top+height" of the three rows.
    const QString cells = w.Cells("row");
    const int firstBottom = cells.section(u' ', 0, 0).section(u'+', 1).toInt();
    const int thirdTop = cells.section(u' ', 2, 2).section(u'+', 0, 0).toInt();
    EXPECT_GT(firstBottom, 5) << cells.toStdString();
    EXPECT_GE(thirdTop, firstBottom) << cells.toStdString();
}

// After a band whose last row stands in its second column, the summary
// prints at the left of the columns, below them.
TEST_F(LayoutCauses, TheSummaryStartsAtTheLeftOfTheColumns)
{
    const struct
    {
        QStringList Rows;
        const char *Expected;
    } cases[] = {
        {{"A", "B", "C"}, "A@1,0 B@41,0 C@1,10 Z 3@1,20"},
        // The last row stands in the second column.
        {{"A", "B"}, "A@1,0 B@41,0 Z 2@1,10"},
    };
    for (const auto &c : cases) {
        TextWorld w;
        Sales data(CauseRows(c.Rows));
        auto *m = w.Band<TDQBandMasterData>("M", 0, 10);
        m->SetDataSetName("Sales");
        m->SetColumns(2);
        m->FmmColumnWidth = 40000;
        m->FmmColumnGap = 0;
        w.Memo(m, "row", "[Sales.Region]");
        w.Memo(w.Band<TDQBandReportSummary>("S", 20, 10), "sum", "Z [COUNT(M)]");
        EXPECT_EQ(templateparts::BuildTextsAt(w.Report), c.Expected);
    }
}

// A row per page (NewPageAfter) with one line a page: each page holds its
// row, none is left empty by a line count carried over the break.
TEST_F(LayoutCauses, ABreakAfterARowStartsTheLineCountAfresh)
{
    TextWorld w;
    auto *m = w.Band<TDQBandMasterData>("M", 0, 10);
    m->SetDataSetName("3");
    m->SetNewPageAfter(true);
    m->SetLinesPerPage(1);
    w.Memo(m, "row", "R[_DQ_Line]");
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(w.Texts("row").toStdString(), "R1|R2|R3");
}

// A stretched band of 100 mm a row in two columns printed downwards, on a
// page of 80 mm: it fits in no column of any page, so it starts where it
// stands and goes on, and no page is left without rows.
TEST_F(LayoutCauses, ATallBandInDownwardColumnsLeavesNoPageEmpty)
{
    TextWorld w;
    QStringList lines;
    for (int i = 1; i <= 20; ++i)
        lines << QString::number(i);
    Sales data(CauseRows({"A\r\n" + lines.join("\r\n"), "B\r\n" + lines.join("\r\n")}));
    w.Memo(w.Band<TDQBandPageHeader>("PH", 0, 5), "ph", "P[_DQ_Page]");
    auto *m = w.Band<TDQBandMasterData>("M", 20, 5);
    m->SetDataSetName("Sales");
    m->SetColumns(2);
    m->FmmColumnWidth = 40000;
    m->FmmColumnGap = 0;
    m->SetPrintColumnFirst(false);
    m->SetStretched(true);
    w.Memo(m, "row", "[Sales.Region]")->SetStretched(true);
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    const QStringList pages = w.Texts("row").split(u'|');
    ASSERT_GE(pages.size(), 2);
    for (const QString &p : pages)
        EXPECT_FALSE(p.isEmpty()) << w.Texts("row").toStdString();
    EXPECT_TRUE(pages.first().startsWith(u"A\\n1")) << pages.first().toStdString();
    // Both rows whole: every line once.
    const QString all = w.Texts("row");
    for (const QString &l : {QStringLiteral("\\n20"), QStringLiteral("B\\n")})
        EXPECT_EQ(all.count(l), l == "B\\n" ? 1 : 2) << all.toStdString();
}

// Groups kept together in two passes: the first pass moves a kept group as
// the last one does, so every page reads the page count the build made.
TEST_F(LayoutCauses, PageCountOfTwoPassesWithAKeptGroup)
{
    TextWorld w;
    w.Report.FDoublePass = true;
    // Unmoved, the groups would fill two pages; moved whole they take three.
    Sales data(CauseRows({"A", "A", "A", "B", "B", "B", "B", "C", "C"}));
    auto *group = w.Band<TDQBandGroupHeader>("G", 0, 10);
    group->FGroupCondition = "[Sales.Region]";
    group->SetKeepTogether(true);
    w.Memo(group, "g", "[Sales.Region]");
    auto *m = w.Band<TDQBandMasterData>("M", 20, 10);
    m->SetDataSetName("Sales");
    w.Memo(m, "row", "[Sales.Amount]");
    w.Memo(w.Band<TDQBandPageFooter>("PF", 40, 10), "pf", "[_DQ_Page]/[_DQ_TotalPages]");
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    const int pages = w.Report.EndPages()->Count();
    QStringList want;
    for (int p = 1; p <= pages; ++p)
        want << QStringLiteral("%1/%2").arg(p).arg(pages);
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(w.Texts("pf").toStdString(), want.join(u'|').toStdString());
    // Each group starts a page of its own (none fits after another).
    EXPECT_EQ(w.Texts("g").toStdString(), "A|B|C");
}

// A group that restarts the page numbers, in two passes: the second pass
// numbers from the first page again.
TEST_F(LayoutCauses, RestartedPageNumbersInTwoPasses)
{
    TextWorld w;
    w.Report.FDoublePass = true;
    Sales data(CauseRows({"A", "A", "B", "B"}));
    w.Memo(w.Band<TDQBandPageHeader>("PH", 0, 10), "ph", "P[_DQ_Page]");
    auto *group = w.Band<TDQBandGroupHeader>("G", 20, 10);
    group->FGroupCondition = "[Sales.Region]";
    group->SetResetPageNo(true);
    w.Memo(group, "g", "[Sales.Region]");
    auto *m = w.Band<TDQBandMasterData>("M", 40, 10);
    m->SetDataSetName("Sales");
    m->SetNewPageAfter(true);
    w.Memo(m, "row", "[Sales.Amount]");
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    const QString numbers = w.Texts("ph");
    EXPECT_TRUE(numbers.startsWith(u"P1|")) << numbers.toStdString();
    EXPECT_FALSE(numbers.contains(u'-')) << numbers.toStdString();
    EXPECT_FALSE(numbers.contains(QStringLiteral("P0"))) << numbers.toStdString();
}

// A group header and its rows both break the page after them: the last row
// of a group breaks once, and no page is left empty.
TEST_F(LayoutCauses, TwoBreaksAfterOneRowMakeOnePage)
{
    TextWorld w;
    Sales data(CauseRows({"A", "A", "B", "B"}));
    auto *group = w.Band<TDQBandGroupHeader>("G", 0, 10);
    group->FGroupCondition = "[Sales.Region]";
    group->SetNewPageAfter(true);
    w.Memo(group, "g", "[Sales.Region]");
    auto *m = w.Band<TDQBandMasterData>("M", 20, 10);
    m->SetDataSetName("Sales");
    m->SetNewPageAfter(true);
    w.Memo(m, "row", "[Sales.Amount]");
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(w.Texts("row").toStdString(), "1|2|3|4");
}

// Two page columns of two band columns each, across and down: the rows
// fill the band columns of the first page column, then those of the
// second, which starts at its top below its own column header; then the
// next page.
TEST_F(LayoutCauses, BandColumnsFillEveryPageColumn)
{
    const struct
    {
        bool Across;
        const char *Expected;
    } cases[] = {
        {true, "CH@1,0 R1@1,5 R2@21,5 R3@1,25 R4@21,25 R5@1,45 R6@21,45 "
               "CH@41,0 R7@41,5 R8@61,5 R9@41,25 R10@61,25 R11@41,45 R12@61,45 | CH@1,0 R13@1,5 R14@21,5"},
        {false, "CH@1,0 R1@1,5 R2@1,25 R3@1,45 R4@21,5 R5@21,25 R6@21,45 "
                "CH@41,0 R7@41,5 R8@41,25 R9@41,45 R10@61,5 R11@61,25 R12@61,45 | CH@1,0 R13@1,5 R14@1,25"},
    };
    for (const auto &c : cases) {
        TextWorld w;
        w.Page->SetColumnCount(2);
        w.Page->FmmColumnGap = 0;
        w.Memo(w.Band<TDQBandColumnHeader>("CH", 0, 5), "ch", "CH");
        auto *m = w.Band<TDQBandMasterData>("M", 10, 20);
        m->SetDataSetName("14");
        m->SetColumns(2);
        m->FmmColumnWidth = 20000;
        m->FmmColumnGap = 0;
        m->SetPrintColumnFirst(c.Across);
        w.Memo(m, "row", "R[_DQ_Line]")->FmmWidth = 10000;
        EXPECT_EQ(templateparts::BuildTextsAt(w.Report), c.Expected) << (c.Across ? "across" : "down");
    }
}

// Band columns printed downwards with a detail band under each row: the
// details print in their row's column, and the columns go on from row to
// row instead of starting again at every row; LinesPerPage counts the rows
// of each column, and of the page as a whole.
TEST_F(LayoutCauses, DetailsStayInTheirRowsColumn)
{
    const struct
    {
        int LinesPerPage;
        const char *Expected;
    } cases[] = {
        {0, "R1@1,0 D@3,10 R2@1,20 D@3,30 R3@1,40 D@3,50 R4@1,60 D@3,70 R5@21,0 D@23,10 R6@21,20 D@23,30"},
        {2, "R1@1,0 D@3,10 R2@1,20 D@3,30 R3@21,0 D@23,10 R4@21,20 D@23,30 | R5@1,0 D@3,10 R6@1,20 D@3,30"},
    };
    for (const auto &c : cases) {
        TextWorld w;
        auto *m = w.Band<TDQBandMasterData>("M", 0, 10);
        m->SetDataSetName("6");
        m->SetColumns(2);
        m->FmmColumnWidth = 20000;
        m->FmmColumnGap = 0;
        m->SetPrintColumnFirst(false);
        m->SetLinesPerPage(c.LinesPerPage);
        w.Memo(m, "row", "R[_DQ_Line]")->FmmWidth = 10000;
        auto *d = w.Band<TDQBandDetailData>("D", 20, 10);
        d->SetDataSetName("1");
        d->SetMasterBand("M");
        w.Memo(d, "det", "D", 3)->FmmWidth = 10000;
        EXPECT_EQ(templateparts::BuildTextsAt(w.Report), c.Expected) << "LinesPerPage " << c.LinesPerPage;
    }
}

// A group kept together whose rows reached the second of two columns
// printed downwards moves to the next page as it stood: its rows of the
// first column land in the first column, those of the second in the second,
// and the group goes on below them in the second column.
TEST_F(LayoutCauses, AKeptGroupMovedOverDownwardColumnsKeepsItsOrder)
{
    TextWorld w;
    Sales data(CauseRows({"A", "A", "A", "A", "A", "B", "B", "B", "B", "B"}));
    auto *g = w.Band<TDQBandGroupHeader>("G", 0, 5);
    g->FGroupCondition = "[Sales.Region]";
    g->SetKeepTogether(true);
    w.Memo(g, "g", "G[Sales.Region]")->FmmWidth = 10000;
    auto *m = w.Band<TDQBandMasterData>("M", 10, 10);
    m->SetDataSetName("Sales");
    m->SetColumns(2);
    m->FmmColumnWidth = 20000;
    m->FmmColumnGap = 0;
    m->SetPrintColumnFirst(false);
    w.Memo(m, "row", "R[Sales.Amount]")->FmmWidth = 10000;
    EXPECT_EQ(templateparts::BuildTextsAt(w.Report),
              "GA@1,0 R1@1,5 R2@1,15 R3@1,25 R4@1,35 R5@1,45 | "
              "GB@1,0 R6@1,5 R7@1,15 R8@21,5 R9@21,15 R10@21,25");
}
