// The smallest layouts that showed a layout fault, each checked against its
// data: a row split to nothing at the page's end, columns printed across
// after a tall row, bands after a band's columns, line counts after a
// forced break, two breaks after one row, a break inside a kept block, a
// stretched row on the page a break left empty, a tall band in columns
// printed downwards, band columns in page columns, details under rows in
// columns, a kept group moved over columns, line counts of columns printed
// downwards over groups, page totals of two passes with a kept group, page
// numbers restarted in two passes and on the page a group's header lands on,
// a page a restarting group is carried off after another restarted its
// numbers, a restart carried past a page column to the next page,
// overlays on the pages a child sub-report begins, a child sub-report's row
// at the end of the flow's page, a summary that pages of
// a fixed sub-report follow, a title running over pages, a footer aligned
// to the bottom after a kept row, blank rows, column footers and
// summaries at the end of the room, a group whose first row prints
// nothing, a break asked (by a condition or after each record) before
// records that print nothing, line counts
// of a band that may split, headers printed again on every page the
// records go on to, a row split at the foot of a kept group, a kept
// group with no record, a kept row that leaves the band column a header
// was printed again in, a kept group inside a band kept whole, a header
// waiting for its row at a break a record asks for, a kept row beside the
// row before it in columns across, a band that fits no column left on its
// page, a footer moved with rows in columns printed downwards, and a
// header kept with a row no page holds whole (or none below it) or no
// column of its page, or starting a page column (the last or one before
// it) shorter than the next page's, a row kept with its child that no page
// holds below its kept header, or that moves to keep its child below a
// kept header, a row that fits below kept headers starting a column in no
// column of any page, headers a kept record with no row printed, a kept
// header printed after a part that moved, kept headers above rows in
// band columns across that no column of their page holds, an inner
// kept group below an outer header with no row, blank rows moved with
// a kept footer from below the last column of a row across, a row
// splitting beside a kept row that landed in columns printed downwards,
// the footers closing a group under a master kept with its footer, a row
// split in an empty band column, band columns after a header broke the
// page itself, headers printed again over a column the rows skip, a kept
// header above a row the line limit moved on that moves on whole again, a
// kept group inside a kept part that moved, headers after the last row of
// a kept part that stays, kept headers above a row that placed nothing
// below them, a restart inside a kept part moved on in parts, a row kept
// with its child that no band column of any page holds, and a header copy
// a moved part carries that moves on again with a part of it.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <numeric>

#include "report/engine/CalcMemoView.h"
#include "report/engine/StdFunctions.h"
#include "report/engine/ReportUnit.h"
#include "report/model/AddIns.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/LayoutMatrix.h"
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


// Two band columns of aWidth side by side, filled across first or downwards.
void SetTwoColumns(TDQBand *aBand, int32_t aWidth, bool aAcross)
{
    aBand->SetColumns(2);
    aBand->FmmColumnWidth = aWidth;
    aBand->FmmColumnGap = 0;
    aBand->SetPrintColumnFirst(aAcross);
}

// Builds one layout of the matrix, given by its choices, and expects the
// checker to find nothing wrong with its pages.
void ExpectLayoutHolds(const char *aChoices)
{
    layoutmatrix::TLayout l;
    ASSERT_TRUE(layoutmatrix::ParseLayout(QString::fromLatin1(aChoices), l));
    layoutmatrix::TLayoutReport r(l);
    ASSERT_TRUE(r.Build()) << r.Report.ErrorMsg.toStdString();
    EXPECT_EQ(r.Check().join(u'\n').toStdString(), "");
}

// The same for each of several layouts.
void ExpectLayoutsHold(std::initializer_list<const char *> aChoices)
{
    for (const char *choices : aChoices) {
        SCOPED_TRACE(choices);
        ExpectLayoutHolds(choices);
    }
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

// A one-line row that may split meets the page's end with room for its
// line by a hair: whether the line fits is measured where the part is
// drawn (its pixel rows depend on its place on the page), so the row is
// never drawn as a part of no lines, nor its text lost.
TEST_F(LayoutCauses, ASplitRowFitsItsLineWhereItIsDrawn)
{
    const struct
    {
        double TitleMM;
        const char *Rows;
    } cases[] = {
        {66.34, "R1,R2|R3,R4"},
        {71.38, "R1|R2,R3,R4"},
    };
    for (const auto &c : cases)
        for (const bool stretched : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.TitleMM << (stretched ? " stretched" : ""));
            TextWorld w;
            w.Memo(w.Band<TDQBandReportTitle>("T", 0, c.TitleMM), "t", "title");
            auto *m = w.Band<TDQBandMasterData>("M", 80, 5);
            m->SetDataSetName("4");
            m->SetAllowSplit(true);
            m->SetStretched(stretched);
            w.Memo(m, "row", "R[_DQ_Line]")->SetStretched(stretched);
            ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
            EXPECT_EQ(w.Texts("row").toStdString(), c.Rows) << w.Cells("row").toStdString();
        }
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
    // (The dump writes a line break as \n.)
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

// The outermost group kept together, its first group too tall for the room
// the title leaves: both passes keep the groups alike (the first group
// moves whole to the next page, as in one pass), so the pages are those of
// one pass and each reads the page count the build made.
TEST_F(LayoutCauses, TwoPassesKeepTheFirstGroupAsOnePassDoes)
{
    QString onePass;
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        TextWorld w;
        w.Report.FDoublePass = twoPasses;
        Sales data(CauseRows({"A", "A", "A", "A", "A", "A", "B"}));
        w.Memo(w.Band<TDQBandReportTitle>("T", 0, 40), "t", "title");
        auto *group = w.Band<TDQBandGroupHeader>("G", 50, 10);
        group->FGroupCondition = "[Sales.Region]";
        group->SetKeepTogether(true);
        w.Memo(group, "g", "[Sales.Region]");
        auto *m = w.Band<TDQBandMasterData>("M", 70, 10);
        m->SetDataSetName("Sales");
        w.Memo(m, "row", "[Sales.Amount]");
        w.Memo(w.Band<TDQBandPageFooter>("PF", 90, 10), "pf", "[_DQ_Page]/[_DQ_TotalPages]");
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        const QString rows = w.Texts("row") + u' ' + w.Texts("g");
        if (!twoPasses) {
            onePass = rows;
            continue;
        }
        EXPECT_EQ(rows.toStdString(), onePass.toStdString());
        const int pages = w.Report.EndPages()->Count();
        QStringList want;
        for (int p = 1; p <= pages; ++p)
            want << QStringLiteral("%1/%2").arg(p).arg(pages);
        EXPECT_EQ(w.Texts("pf").toStdString(), want.join(u'|').toStdString());
    }
    EXPECT_EQ(onePass.toStdString(), "|1,2,3,4,5,6|7 |A|B");
}

// Kept groups and kept masters that move in two passes, over page and band
// columns, and a second report page without keep rules: the first pass
// places the kept parts as the last one does, so every page reads the
// page count the build made.
TEST_F(LayoutCauses, PageNumbersOfTwoPassesWithKeptPartsThatMove)
{
    layoutmatrix::TLayout l;
    ASSERT_TRUE(layoutmatrix::ParseLayout(
        QStringLiteral("paper=short rows=300 groupsize=5 groups=1 groupopt=keeptogether levels=3 text=line split=off "
                       "masterkeep=keeptogether child=keepchild dataheader=reprintcol datafooter=aligned title=title "
                       "summary=summary pageheader=notfirst pagefooter=all columnbands=none overlay=overlay "
                       "break=condition blank=off linesperpage=0 pagecolumns=2 bandcolumns=down2 passes=2 range=none "
                       "subreport=none reportpages=2 empty=ifempty"),
        l));
    layoutmatrix::TLayoutReport r(l);
    ASSERT_TRUE(r.Build()) << r.Report.ErrorMsg.toStdString();
    EXPECT_GT(r.Report.EndPages()->Count(), 80);
    const QStringList numbers = r.Check().filter(QRegularExpression(QStringLiteral("^page number")));
    EXPECT_EQ(numbers.mid(0, 3).join(u'\n').toStdString(), "");
}

// A header printed again in each band column, in a kept part that moves to
// the next page: it prints again in a later column where it now stands, so
// the rows of that column, moved on in their turn, print nothing over it.
TEST_F(LayoutCauses, AHeaderAgainInAColumnPrintsWhereTheMovedPartPutIt)
{
    ExpectLayoutHolds("paper=short rows=7 groupsize=5 groups=0 groupopt=keeptogether levels=2 text=lines3 split=off "
                      "masterkeep=keeptogether child=child dataheader=reprintcol datafooter=footer title=none "
                      "summary=none pageheader=none pagefooter=all columnbands=both overlay=none break=none "
                      "blank=off linesperpage=0 pagecolumns=1 bandcolumns=across2 passes=1 range=none "
                      "subreport=childtitle reportpages=1 empty=nosubset");
}

// A group footer kept with a row that went on in a later band column,
// moved with it to the next page column: the row lands in the first band
// column there and the footer, printed at the left of the columns, lands
// below it, not over the rows left behind.
TEST_F(LayoutCauses, AFooterMovedWithARowOfALaterColumnLandsBelowIt)
{
    ExpectLayoutHolds("paper=short rows=7 groupsize=30 groups=2 groupopt=keepfooter levels=3 text=lines3 split=off "
                      "masterkeep=keeptogether child=none dataheader=none datafooter=none title=none summary=none "
                      "pageheader=all pagefooter=none columnbands=none overlay=none break=none blank=off "
                      "linesperpage=0 pagecolumns=2 bandcolumns=down2 passes=2 range=main subreport=none "
                      "reportpages=1 empty=nosubset");
}

// A band that may split, in band columns across: a row that meets the
// page's end with no room left goes on whole on the next page at its own
// place, not lower by the padding its text measures beyond its cell, so
// the row beside it stays level and the rows keep their reading order.
TEST_F(LayoutCauses, ASplitRowWithNoRoomLeftStaysLevelWithItsColumns)
{
    layoutmatrix::TLayout l;
    ASSERT_TRUE(layoutmatrix::ParseLayout(
        QStringLiteral("paper=short rows=300 groupsize=30 groups=0 groupopt=plain levels=1 text=pastpage "
                       "split=allowsplit masterkeep=none child=none dataheader=reprint datafooter=aligned title=title "
                       "summary=aligned pageheader=notfirst pagefooter=all columnbands=both overlay=none break=filter "
                       "blank=autoappend linesperpage=0 pagecolumns=1 bandcolumns=across2 passes=1 range=none "
                       "subreport=fixed reportpages=1 empty=nosubset"),
        l));
    layoutmatrix::TLayoutReport r(l);
    ASSERT_TRUE(r.Build()) << r.Report.ErrorMsg.toStdString();
    EXPECT_EQ(r.Check().join(u'\n').toStdString(), "");
    // Page 3 starts with a row that had no room on page 2: it stands level
    // with the row beside it.
    const QString dump = DQDumpEndPages(&r.Report).join(u'\n');
    const QString page3 = dump.section(QStringLiteral("Page=3 "), 1).section(QStringLiteral("Page=4 "), 0, 0);
    QStringList tops;
    for (const QString &line : page3.split(u'\n'))
        if (line.contains(QStringLiteral("Name=row")))
            tops << line.section(QStringLiteral("Top="), 1).section(u' ', 0, 0);
    ASSERT_GE(tops.size(), 2);
    EXPECT_EQ(tops[0].toStdString(), tops[1].toStdString());
}

// Shows the rows of band "M" in the last pass only.
struct LastPassRows : TObject
{
    TDQReport *Report = nullptr;
    void Begin(TObject *aSender)
    {
        if (auto *band = dynamic_cast<TDQBand *>(aSender); band && band->Name() == "M")
            band->SetVisible(Report->Build().FFinalPass);
    }
};

// Rows an event shows in the last pass only: the last pass makes more
// pages than the first counted, and runs once more with its own count, so
// every page reads the pages made.
TEST_F(LayoutCauses, PageNumbersReadThePagesTheLastPassMade)
{
    TextWorld w;
    w.Report.FDoublePass = true;
    LastPassRows rows;
    rows.Report = &w.Report;
    w.Report.FOnBeginBand = MakeMethod<&LastPassRows::Begin>(&rows);
    auto *m = w.Band<TDQBandMasterData>("M", 0, 10);
    m->SetDataSetName("9");
    w.Memo(m, "row", "R[_DQ_Line]");
    w.Memo(w.Band<TDQBandPageFooter>("PF", 20, 10), "pf", "[_DQ_Page]/[_DQ_TotalPages]");
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(w.Texts("row").toStdString(), "R1,R2,R3,R4,R5,R6,R7|R8,R9");
    EXPECT_EQ(w.Texts("pf").toStdString(), "1/2|2/2");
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

// Two breaks asked for after one row make one page: a group header and its
// rows both breaking the page after them, or a row starting a new page
// (NewPageCondition) after the row before broke it. The headers printed
// again at the top of the first break's page are none of its content: no
// page is left empty or holding them alone.
TEST_F(LayoutCauses, TwoBreaksAfterOneRowMakeOnePage)
{
    const struct
    {
        const char *Name;
        bool GroupBreaks, Reprint;
        const char *Condition;
        const char *Headers;
    } cases[] = {
        {"a group and its rows break the page", true, false, "", "|||"},
        {"a group and its rows break the page, the data header printed again", true, true, "", "H|H|H|H"},
        {"row 2 starts a new page after row 1 broke it, the data header printed again", false, true,
         "[Sales.Amount] = 2", "H|H|H|H"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TextWorld w;
        Sales data(CauseRows({"A", "A", "B", "B"}));
        if (c.Reprint) {
            auto *h = w.Band<TDQBandHeader>("H", 0, 5);
            h->SetReprintOnNewPage(true);
            w.Memo(h, "h", "H");
        }
        auto *group = w.Band<TDQBandGroupHeader>("G", 10, 10);
        group->FGroupCondition = "[Sales.Region]";
        group->SetNewPageAfter(c.GroupBreaks);
        w.Memo(group, "g", "[Sales.Region]");
        auto *m = w.Band<TDQBandMasterData>("M", 20, 10);
        m->SetDataSetName("Sales");
        m->SetNewPageAfter(true);
        m->SetNewPageCondition(c.Condition);
        w.Memo(m, "row", "[Sales.Amount]");
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(w.Texts("row").toStdString(), "1|2|3|4");
        EXPECT_EQ(w.Texts("h").toStdString(), c.Headers);
    }
}

// A break the report asks for (NewPageAfter on the master or a group,
// NewPageCondition) inside a kept block ends the block there: the rows
// before it stay on their page and the break is honoured, no page is left
// holding headers alone, and the header printed again stands above the rows
// of every page, not at the foot of the page a row left.
TEST_F(LayoutCauses, ABreakTheReportAsksForEndsTheKeptBlockItFallsIn)
{
    enum TKeep { GroupTogether, GroupFooter, MasterFooter };
    const struct
    {
        const char *Name;
        TKeep Keep;
        bool MasterBreaks, GroupBreaks;
        const char *Condition;
        const char *Expected;
    } cases[] = {
        {"a group kept with its footer, the master breaking after each row", GroupFooter, true, false, "",
         "Title,GA,H,1|H,2,FA|GB,H,3|H,4,FB,T"},
        {"rows kept with the data footer, the master breaking after each row", MasterFooter, true, false, "",
         "Title,GA,H,1|H,2,FA|GB,H,3|H,4,FB,T"},
        {"a group kept together, row 4 starting a new page", GroupTogether, false, false, "[Sales.Amount] = 4",
         "Title,GA,H,1,2,FA,GB,3|H,4,FB,T"},
        {"rows kept with the data footer, row 4 starting a new page", MasterFooter, false, false, "[Sales.Amount] = 4",
         "Title,GA,H,1,2,FA,GB,3|H,4,FB,T"},
        {"rows kept with the data footer, a group breaking the page", MasterFooter, false, true, "",
         "Title,GA,H,1,2,FA|H,GB,3,4,FB,T"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TextWorld w;
        Sales data(CauseRows({"A", "A", "B", "B"}));
        // The kept block does not begin its page.
        w.Memo(w.Band<TDQBandReportTitle>("RT", 0, 5), "t", "Title");
        auto *h = w.Band<TDQBandHeader>("H", 5, 5);
        h->SetReprintOnNewPage(true);
        w.Memo(h, "h", "H");
        auto *g = w.Band<TDQBandGroupHeader>("G", 10, 5);
        g->FGroupCondition = "[Sales.Region]";
        g->SetKeepTogether(c.Keep == GroupTogether);
        g->SetKeepFooter(c.Keep == GroupFooter);
        g->SetNewPageAfter(c.GroupBreaks);
        w.Memo(g, "g", "G[Sales.Region]");
        auto *m = w.Band<TDQBandMasterData>("M", 20, 5);
        m->SetDataSetName("Sales");
        m->SetKeepFooter(c.Keep == MasterFooter);
        m->SetNewPageAfter(c.MasterBreaks);
        m->SetNewPageCondition(c.Condition);
        w.Memo(m, "row", "[Sales.Amount]");
        auto *gf = w.Band<TDQBandGroupFooter>("GF", 30, 5);
        gf->SetGroupHeaderBandName("G");
        w.Memo(gf, "gf", "F[Sales.Region]");
        auto *f = w.Band<TDQBandFooter>("F", 40, 5);
        f->SetDataBandName("M");
        w.Memo(f, "f", "T");
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(w.Texts("").toStdString(), c.Expected);
    }
}

// The same for a script's NewPage or NewColumn inside a kept group: the
// group's rows before the break stay where they printed, the rest go on
// after it.
TEST_F(LayoutCauses, AScriptsBreakEndsTheKeptBlockItFallsIn)
{
    const struct
    {
        const char *Break;
        const char *Expected;
    } cases[] = {
        {"NewPage", "Title@1,0 GA@1,5 1@1,10 FA@1,15 GB@1,20 2@1,25 3@1,30 | 4@1,0 FB@1,5"},
        {"NewColumn", "Title@1,0 GA@1,5 1@1,10 FA@1,15 GB@1,20 2@1,25 3@1,30 4@41,5 FB@41,10"},
    };
    DQInitReportUnit();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Break);
        TextWorld w;
        w.Page->SetColumnCount(2);
        w.Page->FmmColumnGap = 0;
        Sales data(CauseRows({"A", "B", "B", "B"}));
        // Group B is kept (the first group is not: it begins the report).
        w.Memo(w.Band<TDQBandReportTitle>("RT", 0, 5), "t", "Title");
        auto *g = w.Band<TDQBandGroupHeader>("G", 10, 5);
        g->FGroupCondition = "[Sales.Region]";
        g->SetKeepTogether(true);
        w.Memo(g, "g", "G[Sales.Region]");
        auto *m = w.Band<TDQBandMasterData>("M", 20, 5);
        m->SetDataSetName("Sales");
        w.Memo(m, "row", "[Sales.Amount]");
        m->GetEventPropVars()->SetVariable(QStringLiteral("OnAfterPrint"), Variant(QStringLiteral("Brk")));
        auto *gf = w.Band<TDQBandGroupFooter>("GF", 30, 5);
        gf->SetGroupHeaderBandName("G");
        w.Memo(gf, "gf", "F[Sales.Region]");
        // The break after row 3.
        w.Report.Script()->SetText(QStringLiteral("var N: Integer;\nprocedure Brk(Sender: TObject);\nbegin\n"
                                                  "  N := N + 1;\n  if N = 3 then %1;\nend;\nbegin\nend.")
                                       .arg(QLatin1String(c.Break)));
        EXPECT_EQ(templateparts::BuildTextsAt(w.Report), c.Expected);
        EXPECT_EQ(w.Report.ErrorMsg.toStdString(), "");
    }
    DQDoneReportUnit();
}

// A group and its rows both kept with their footers: keeping restarts at
// every record, so only the last record goes on with the footers that do not
// fit, not all that printed since the first record (which left the first
// page with the title alone), and a break the report asks for leaves no
// footer alone on the last page.
TEST_F(LayoutCauses, FooterKeepsOfAGroupAndItsRowsRestartAtEveryRecord)
{
    const struct
    {
        const char *Condition;
        const char *Expected;
    } cases[] = {
        {"", "Title,GA,1,2,FA,GB,3,4,FB,GC,5,6,FC,GD,7|8,FD,GE,9,10,FE,T"},
        {"[Sales.Amount] = 2", "Title,GA,1|2,FA,GB,3,4,FB,GC,5,6,FC,GD,7,8,FD|GE,9,10,FE,T"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Condition);
        TextWorld w;
        Sales data(CauseRows({"A", "A", "B", "B", "C", "C", "D", "D", "E", "E"}));
        w.Memo(w.Band<TDQBandReportTitle>("RT", 0, 5), "t", "Title");
        auto *g = w.Band<TDQBandGroupHeader>("G", 10, 5);
        g->FGroupCondition = "[Sales.Region]";
        g->SetKeepFooter(true);
        w.Memo(g, "g", "G[Sales.Region]");
        auto *m = w.Band<TDQBandMasterData>("M", 20, 5);
        m->SetDataSetName("Sales");
        m->SetKeepFooter(true);
        m->SetNewPageCondition(c.Condition);
        w.Memo(m, "row", "[Sales.Amount]");
        auto *gf = w.Band<TDQBandGroupFooter>("GF", 30, 5);
        gf->SetGroupHeaderBandName("G");
        w.Memo(gf, "gf", "F[Sales.Region]");
        auto *f = w.Band<TDQBandFooter>("F", 40, 5);
        f->SetDataBandName("M");
        w.Memo(f, "f", "T");
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(w.Texts("").toStdString(), c.Expected);
    }
}

// A stretched row taller than a page, printed after a break that left the
// page empty, starts there: moving on first would leave that page blank
// (the band printed before, on the page the break left).
TEST_F(LayoutCauses, AStretchedRowSplitsOnThePageABreakLeftEmpty)
{
    TextWorld w;
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("L%1").arg(i);
    Sales data(CauseRows({"A", lines.join("\r\n")}));
    auto *m = w.Band<TDQBandMasterData>("M", 0, 5);
    m->SetDataSetName("Sales");
    m->SetStretched(true);
    m->SetNewPageAfter(true);
    w.Memo(m, "row", "[Sales.Region]")->SetStretched(true);
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    // (The dump writes a line break as \n.)
    const QStringList pages = w.Texts("row").split(u'|');
    ASSERT_EQ(pages.size(), 3) << w.Texts("row").toStdString();
    EXPECT_EQ(pages[0].toStdString(), "A");
    EXPECT_TRUE(pages[1].startsWith(QStringLiteral("L1\\nL2\\n"))) << pages[1].toStdString();
    EXPECT_TRUE(pages[2].endsWith(QStringLiteral("\\nL40"))) << pages[2].toStdString();
}

// A kept group that moves to the next page takes its rows out of the page's
// totals: the column and page footers of each page add up the rows printed
// on that page.
TEST_F(LayoutCauses, AMovedKeptGroupTakesItsRowsToTheNextPagesTotals)
{
    TextWorld w;
    Sales data(CauseRows({"A", "A", "A", "B", "B", "B"}));
    auto *group = w.Band<TDQBandGroupHeader>("G", 0, 10);
    group->FGroupCondition = "[Sales.Region]";
    group->SetKeepTogether(true);
    w.Memo(group, "g", "[Sales.Region]");
    auto *m = w.Band<TDQBandMasterData>("M", 20, 10);
    m->SetDataSetName("Sales");
    w.Memo(m, "row", "[Sales.Amount]");
    w.Memo(w.Band<TDQBandColumnFooter>("CF", 40, 5), "cf", "[SUM([Sales.Amount], M)]");
    w.Memo(w.Band<TDQBandPageFooter>("PF", 60, 5), "pf", "[SUM([Sales.Amount], M)]");
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    // Group B does not fit below group A: all of it goes to page 2.
    EXPECT_EQ(w.Texts("row").toStdString(), "1,2,3|4,5,6");
    EXPECT_EQ(w.Texts("cf").toStdString(), "6|15");
    EXPECT_EQ(w.Texts("pf").toStdString(), "6|15");
}

// The calculated text objects of the column and page footers take a moved
// kept part's rows along as the totals written in texts do: each kind
// (sum, count, average, maximum, minimum) reads the rows printed on its
// page, with a group kept together (all of group B moves to page 2) and
// with a group kept with its footer (its last rows move with the footer).
TEST_F(LayoutCauses, CalculatedTextsTakeAMovedKeptPartsRowsToTheNextPage)
{
    const TDQDBCalcType kinds[] = {dqdcSum, dqdcCount, dqdcAvg, dqdcMax, dqdcMin};
    // What each kind reads over the rows of one page ("1,2,3").
    const auto expected = [](TDQDBCalcType aKind, const QString &aRows) {
        QList<int> v;
        for (const QString &r : aRows.split(u','))
            v << r.toInt();
        const int sum = std::accumulate(v.begin(), v.end(), 0);
        switch (aKind) {
        case dqdcCount:
            return QString::number(v.size());
        case dqdcAvg:
            return QString::number(double(sum) / v.size());
        case dqdcMax:
            return QString::number(*std::max_element(v.begin(), v.end()));
        case dqdcMin:
            return QString::number(*std::min_element(v.begin(), v.end()));
        default:
            return QString::number(sum);
        }
    };
    const struct
    {
        const char *Name;
        bool KeepFooter;
        QStringList Regions;
        const char *Rows;
    } layouts[] = {{"KeepTogether", false, {"A", "A", "A", "B", "B", "B"}, "1,2,3|4,5,6"},
                   {"KeepFooter", true, {"A", "A", "A", "B", "B", "B", "B", "B", "B"}, "1,2,3,4,5,6,7,8|9"}};
    for (const auto &l : layouts)
        for (const TDQDBCalcType kind : kinds)
        for (const bool twoPasses : {false, true}) {
            SCOPED_TRACE(testing::Message() << l.Name << " kind " << int(kind) << (twoPasses ? ", two passes" : ""));
            TextWorld w;
            w.Report.FDoublePass = twoPasses;
            Sales data(CauseRows(l.Regions));
            auto *group = w.Band<TDQBandGroupHeader>("G", 0, 10);
            group->FGroupCondition = "[Sales.Region]";
            w.Memo(group, "g", "[Sales.Region]");
            auto *m = w.Band<TDQBandMasterData>("M", 20, l.KeepFooter ? 5 : 10);
            m->SetDataSetName("Sales");
            w.Memo(m, "row", "[Sales.Amount]");
            if (l.KeepFooter) {
                group->SetKeepFooter(true);
                auto *footer = w.Band<TDQBandGroupFooter>("GF", 30, 5);
                footer->SetGroupHeaderBandName("G");
                w.Memo(footer, "gf", "end");
            } else {
                group->SetKeepTogether(true);
            }
            for (auto [band, name] : {std::pair<TDQBand *, QString>{w.Band<TDQBandColumnFooter>("CF", 40, 5), "cf"},
                                      {w.Band<TDQBandPageFooter>("PF", 60, 5), "pf"}}) {
                auto *c = templateparts::Add<TDQCalcMemoView>(w.Page, name, 1, 0, 30, 5);
                c->FmmTop = band->FmmTop;
                c->Memo()->SetText("[Sales.Amount]");
                c->CalcOptions()->SetCalcType(kind);
                c->CalcOptions()->SetAggrBandName("M");
            }
            ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
            ASSERT_EQ(w.Texts("row").toStdString(), l.Rows) << w.Texts("").toStdString();
            QStringList totals;
            for (const QString &page : QString(l.Rows).split(u'|'))
                totals << expected(kind, page);
            EXPECT_EQ(w.Texts("cf").toStdString(), totals.join(u'|').toStdString());
            EXPECT_EQ(w.Texts("pf").toStdString(), totals.join(u'|').toStdString());
        }
}

// LinesPerPage counts the rows on the page whatever group they belong to,
// and a row past the count moves on whole, also one that may split.
TEST_F(LayoutCauses, LinesPerPageCountsTheRowsOfEveryGroupOnThePage)
{
    for (const bool split : {false, true}) {
        TextWorld w;
        Sales data(CauseRows({"A", "B", "B", "C", "D"}));
        auto *group = w.Band<TDQBandGroupHeader>("G", 0, 5);
        group->FGroupCondition = "[Sales.Region]";
        auto *m = w.Band<TDQBandMasterData>("M", 20, 5);
        m->SetDataSetName("Sales");
        m->SetLinesPerPage(2);
        m->SetAllowSplit(split);
        w.Memo(m, "row", "[Sales.Amount]");
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(w.Texts("row").toStdString(), "1,2|3,4|5") << "AllowSplit " << split;
    }
}

namespace {

// A group per region restarting the page numbers, on the 80 mm page of the
// text world: "P<n>" in the page header (10 mm), "F<n>" in the page footer
// (10 mm), the group header "G" and rows of 10 mm each.
struct RestartWorld
{
    explicit RestartWorld(const QStringList &aRegions) : Data(CauseRows(aRegions))
    {
        W.Memo(W.Band<TDQBandPageHeader>("PH", 0, 10), "ph", "P[_DQ_Page]");
        Group = W.Band<TDQBandGroupHeader>("G", 20, 10);
        Group->FGroupCondition = "[Sales.Region]";
        Group->SetResetPageNo(true);
        W.Memo(Group, "g", "[Sales.Region]");
        Master = W.Band<TDQBandMasterData>("M", 40, 10);
        Master->SetDataSetName("Sales");
        Row = W.Memo(Master, "row", "[Sales.Region][Sales.Amount]");
        W.Memo(W.Band<TDQBandPageFooter>("PF", 70, 10), "pf", "F[_DQ_Page]");
    }
    TextWorld W;
    Sales Data;
    TDQBandGroupHeader *Group;
    TDQBandMasterData *Master;
    TDQMemoView *Row;
};

} // namespace

// A group restarts the page numbers on the page its header prints on, and
// the page header of that page reads the restarted number already:
// - a break after every row leaves the next group's header to the new page;
// - a header that finds no room below the last group's rows moves on;
// - a group breaking the page after itself starts its successor on a page
//   of its own;
// - a header kept with its group footer moves with its row when the
//   footer finds no room;
// - a header printed again on the group's next page restarts nothing.
// The page being left keeps the numbers of the group printed on it; the
// first pass of two, which places nothing, moves the restart as the last.
TEST_F(LayoutCauses, AGroupRestartsThePageNumbersOnThePageItsHeaderPrintsOn)
{
    enum TBreak { AfterEveryRow, HeaderMovesOn, GroupBreaksAfter, KeptWithFooter, HeaderPrintedAgain };
    const struct
    {
        const char *Name;
        TBreak How;
        QStringList Regions;
        const char *Headers, *Footers;
    } cases[] = {
        {"a break after every row", AfterEveryRow, {"A", "A", "B", "B"}, "P1|P2|P1|P2", "F1|F2|F1|F2"},
        {"the header moves on", HeaderMovesOn, {"A", "A", "A", "A", "A", "B", "B"}, "P1|P1", "F1|F1"},
        {"the group breaks after itself", GroupBreaksAfter, {"A", "A", "B", "C"}, "P1|P1|P1", "F1|F1|F1"},
        {"kept with its footer", KeptWithFooter, {"A", "B"}, "P1|P1", "F1|F1"},
        {"printed again on the next page", HeaderPrintedAgain, {"A", "A", "A", "A", "A", "A", "A"}, "P1|P2",
         "F1|F2"},
    };
    for (const auto &c : cases)
        for (bool twoPasses : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.Name << (twoPasses ? ", two passes" : ""));
            RestartWorld t(c.Regions);
            t.W.Report.FDoublePass = twoPasses;
            switch (c.How) {
            case AfterEveryRow:
                t.Master->SetNewPageAfter(true);
                break;
            case HeaderMovesOn:
                break;
            case GroupBreaksAfter:
                t.Group->SetNewPageAfter(true);
                break;
            case HeaderPrintedAgain:
                t.Group->SetReprintOnNewPage(true);
                break;
            case KeptWithFooter: {
                // Rows of three lines (15 mm) against a design height of
                // 5 mm: the keep rule, which counts design heights, lets
                // B's header start where its footer then finds no room.
                t.Group->SetKeepFooter(true);
                t.Master->SetStretched(true);
                t.Master->FmmHeight = 5000;
                t.Row->SetStretched(true);
                for (QList<Variant> &r : t.Data.Rows)
                    r[1] = Variant(r[1].AsString() + "\r\n2\r\n3");
                auto *f = t.W.Band<TDQBandGroupFooter>("GF", 55, 10);
                f->SetGroupHeaderBandName("G");
                t.W.Memo(f, "gf", "end");
                break;
            }
            }
            ASSERT_TRUE(t.W.Build()) << t.W.Report.ErrorMsg.toStdString();
            EXPECT_EQ(t.W.Texts("ph").toStdString(), c.Headers) << t.W.Texts("").toStdString();
            EXPECT_EQ(t.W.Texts("pf").toStdString(), c.Footers) << t.W.Texts("").toStdString();
        }
}

// Groups kept with their footers, each restarting the page numbers, the
// last group on a page carried off it by its keep rule: the page keeps the
// numbers of the group before, not those of a page before it.
// - Several groups restart the numbers on one page before the last one is
//   carried off (the page before is the first page: "F2" on page 2).
// - A header that found no room moved on and restarted the numbers as the
//   next page began; the group after it is carried off that page.
// - An inner group restarts them as well, right below the outer header:
//   the part carried off holds both restarts, and the page left keeps the
//   numbers it had before either ("F2" on A's second page, not "F1").
TEST_F(LayoutCauses, AGroupCarriedOffAPageLeavesItTheNumbersOfTheGroupBefore)
{
    const struct
    {
        const char *Name;
        QStringList Regions;
        QList<int> Lines; // lines of each row
        bool Inner;       // an inner group on the same field restarts them too
        const char *Groups, *Footers;
    } cases[] = {
        // A 10..45, B 45..80 on a page of 60 mm of rows: B moves on, C
        // after B on page 2 as well.
        {"several groups on a page", {"A", "B", "C"}, {3, 3, 3}, false, "A|B|C", "F1|F1|F1"},
        // A's row of seven lines leaves B's header 5 mm: it moves on.
        {"after a header that moved on", {"A", "B", "C"}, {7, 3, 3}, false, "A|B|C", "F1|F1|F1"},
        // A's headers and five rows fill page 1; its last row and footer
        // leave B 45 mm on page 2: room for its design heights (35 mm), not
        // for its row of five lines (51 mm).
        {"two restarts carried off together",
         {"A", "A", "A", "A", "A", "A", "B"},
         {2, 2, 2, 2, 1, 1, 5},
         true,
         "A||B",
         "F1|F2|F1"},
    };
    for (const auto &c : cases)
        for (bool twoPasses : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.Name << (twoPasses ? ", two passes" : ""));
            RestartWorld t(c.Regions);
            t.W.Report.FDoublePass = twoPasses;
            if (c.Inner) {
                auto *inner = t.W.Band<TDQBandGroupHeader>("G2", 30, 10);
                inner->FGroupCondition = "[Sales.Region]";
                inner->SetResetPageNo(true);
                t.W.Memo(inner, "g2", "[Sales.Region]");
            }
            t.Group->SetKeepFooter(true);
            t.Master->SetStretched(true);
            t.Master->FmmHeight = 5000;
            t.Row->SetStretched(true);
            for (int i = 0; i < t.Data.Rows.size(); ++i) {
                QString text = t.Data.Rows[i][1].AsString();
                for (int l = 2; l <= c.Lines[i]; ++l)
                    text += QStringLiteral("\r\n%1").arg(l);
                t.Data.Rows[i][1] = Variant(text);
            }
            auto *f = t.W.Band<TDQBandGroupFooter>("GF", 55, 10);
            f->SetGroupHeaderBandName("G");
            t.W.Memo(f, "gf", "end");
            ASSERT_TRUE(t.W.Build()) << t.W.Report.ErrorMsg.toStdString();
            EXPECT_EQ(t.W.Texts("g").toStdString(), c.Groups) << t.W.Texts("").toStdString();
            EXPECT_EQ(t.W.Texts("pf").toStdString(), c.Footers) << t.W.Texts("").toStdString();
        }
}

// In two page columns below a tall title, a row kept with its data footer
// finds no room for the footer: the part it moves holds its group's header,
// which restarted the numbers. The second column, as short, cannot hold it
// either, so it goes on to the next page, and the restart with it: that
// page reads its numbers from 1.
TEST_F(LayoutCauses, ARestartCarriedPastAPageColumnGoesToTheNextPage)
{
    for (bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        RestartWorld t({"A"});
        t.W.Report.FDoublePass = twoPasses;
        t.W.Page->SetColumnCount(2);
        t.W.Memo(t.W.Band<TDQBandReportTitle>("T", 85, 30), "title", "TITLE");
        t.W.Band<TDQBandColumnHeader>("CH", 30, 10);
        t.Master->SetKeepFooter(true);
        auto *f = t.W.Band<TDQBandFooter>("F", 55, 10);
        f->SetDataBandName("M");
        t.W.Memo(f, "f", "end");
        ASSERT_TRUE(t.W.Build()) << t.W.Report.ErrorMsg.toStdString();
        EXPECT_EQ(templateparts::DumpPlaces(t.W.Report).toStdString(),
                  "title@0 ph@30 pf@70 | ph@0 g@20 row@30 f@40 pf@70");
        EXPECT_EQ(t.W.Texts("ph").toStdString(), "P1|P1") << t.W.Texts("").toStdString();
        EXPECT_EQ(t.W.Texts("pf").toStdString(), "F1|F1") << t.W.Texts("").toStdString();
    }
}

// Two page columns below a tall title; rows kept with the data footer.
// B's header restarts the numbers low in the first column, its inner
// header finds no room there, and the part moves to the second column.
// There B's row finds no room below the two headers: the part, headers
// only, goes on to the next page, and the restart it carries with it a
// second time: that page reads its numbers from 1.
TEST_F(LayoutCauses, ARestartCarriedIntoAPageColumnGoesOnWithItsPart)
{
    for (bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        RestartWorld t({"A", "B"});
        t.W.Report.FDoublePass = twoPasses;
        t.W.Page->SetColumnCount(2);
        t.W.Memo(t.W.Band<TDQBandReportTitle>("T", 85, 20), "title", "TITLE");
        t.W.Memo(t.W.Band<TDQBandColumnHeader>("CH", 15, 5), "ch", "CH");
        auto *inner = t.W.Band<TDQBandGroupHeader>("G2", 30, 10);
        inner->FGroupCondition = "[Sales.Region]";
        t.W.Memo(inner, "g2", "[Sales.Region]");
        t.Master->SetKeepFooter(true);
        t.Master->SetStretched(true);
        t.Master->FmmHeight = 5000;
        t.Row->SetStretched(true);
        t.Data.Rows[1][1] = Variant(t.Data.Rows[1][1].AsString() + "\r\n2\r\n3\r\n4");
        auto *f = t.W.Band<TDQBandFooter>("F", 55, 10);
        f->SetDataBandName("M");
        t.W.Memo(f, "f", "end");
        ASSERT_TRUE(t.W.Build()) << t.W.Report.ErrorMsg.toStdString();
        EXPECT_EQ(t.W.Texts("g").toStdString(), "A|B") << t.W.Texts("").toStdString();
        EXPECT_EQ(t.W.Texts("g2").toStdString(), "A|B") << t.W.Texts("").toStdString();
        EXPECT_EQ(t.W.Texts("ph").toStdString(), "P1|P1") << t.W.Texts("").toStdString();
        EXPECT_EQ(t.W.Texts("pf").toStdString(), "F1|F1") << t.W.Texts("").toStdString();
    }
}

namespace {

// The text world's page with a second page (index 1) that sub-report
// objects embed: rows "S1".."S<n>" of 10 mm.
struct SubWorld
{
    explicit SubWorld(int aSubRows)
    {
        Sub = templateparts::AddPage(W.Report);
        auto *s = templateparts::AddBand<TDQBandMasterData>(Sub, "S", 0, 10);
        s->SetDataSetName(QString::number(aSubRows));
        templateparts::AddMemo(Sub, s, "s", "S[_DQ_Line]");
    }
    TextWorld W;
    TDQReportPage *Sub;
};

} // namespace

// A title that may run over pages keeps room for the page header below it.
// - A child sub-report in it runs over three pages: every page starts with
//   its page header, the title's text stands below it on the first, the
//   sub-report's rows follow in order, and no page of headers and footers
//   alone trails the title (there is no main data); the same in two passes.
// - Its sub-report ends on the first page: the page header follows the
//   title as it always does.
TEST_F(LayoutCauses, ATitleRunningOverPagesPrintsBelowThePageHeaders)
{
    const struct
    {
        const char *Name;
        int SubRows;
        bool TwoPasses;
        const char *Expected;
    } cases[] = {
        // 60 mm of rows a page below the header: 5 + 6 + 5.
        {"running over", 16, false,
         "P1@1,0 TITLE@1,10 S1@41,15 S2@41,25 S3@41,35 S4@41,45 S5@41,55 F1@1,70 | "
         "P2@1,0 S6@41,10 S7@41,20 S8@41,30 S9@41,40 S10@41,50 S11@41,60 F2@1,70 | "
         "P3@1,0 S12@41,10 S13@41,20 S14@41,30 S15@41,40 S16@41,50 F3@1,70"},
        {"running over, two passes", 16, true,
         "P1@1,0 TITLE@1,10 S1@41,15 S2@41,25 S3@41,35 S4@41,45 S5@41,55 F1@1,70 | "
         "P2@1,0 S6@41,10 S7@41,20 S8@41,30 S9@41,40 S10@41,50 S11@41,60 F2@1,70 | "
         "P3@1,0 S12@41,10 S13@41,20 S14@41,30 S15@41,40 S16@41,50 F3@1,70"},
        {"on one page", 3, false, "TITLE@1,0 S1@41,5 S2@41,15 S3@41,25 P1@1,35 F1@1,70"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        SubWorld t(c.SubRows);
        t.W.Report.FDoublePass = c.TwoPasses;
        auto *title = t.W.Band<TDQBandReportTitle>("T", 20, 10);
        t.W.Memo(title, "t", "TITLE");
        templateparts::AddSubReport(t.W.Page, 1, dqstChild, 40, 25, 30, 5);
        t.W.Memo(t.W.Band<TDQBandPageHeader>("PH", 0, 10), "ph", "P[_DQ_Page]");
        t.W.Memo(t.W.Band<TDQBandPageFooter>("PF", 70, 10), "pf", "F[_DQ_Page]");
        EXPECT_EQ(templateparts::BuildTextsAt(t.W.Report), c.Expected);
    }
}

// A title split over pages (a long stretched text): each page starts with
// its page header, once.
TEST_F(LayoutCauses, ATitleSplitOverPagesPrintsBelowThePageHeaders)
{
    TextWorld w;
    QStringList lines;
    for (int i = 1; i <= 20; ++i)
        lines << QString::number(i);
    Sales data(CauseRows({lines.join("\r\n")}));
    auto *title = w.Band<TDQBandReportTitle>("T", 20, 5);
    title->SetStretched(true);
    title->SetAllowSplit(true);
    title->FDataSetName.clear();
    w.Memo(title, "t", "[Sales.Region]")->SetStretched(true);
    w.Memo(w.Band<TDQBandPageHeader>("PH", 0, 10), "ph", "P[_DQ_Page]");
    auto *m = w.Band<TDQBandMasterData>("M", 40, 5);
    m->SetDataSetName("Sales");
    w.Memo(m, "row", "R");
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(w.Texts("ph").toStdString(), "P1|P2");
    EXPECT_EQ(w.Cells("ph").toStdString(), "0+5 0+5");
    // The title's lines follow the header on both pages.
    EXPECT_EQ(w.Cells("t").section(u' ', 0, 0).section(u'+', 0, 0).toInt(), 10) << w.Cells("t").toStdString();
}

// Pages a child sub-report begins show the page's overlay as every other
// page does: once each.
TEST_F(LayoutCauses, PagesAChildSubReportBeginsShowTheOverlay)
{
    SubWorld t(20);
    auto *o = t.W.Band<TDQBandOverlay>("O", 60, 10);
    t.W.Memo(o, "ov", "OVERLAY", 45);
    auto *m = t.W.Band<TDQBandMasterData>("M", 20, 10);
    m->SetDataSetName("1");
    t.W.Memo(m, "row", "M[_DQ_Line]");
    templateparts::AddSubReport(t.W.Page, 1, dqstChild, 40, 20, 30, 10);
    ASSERT_TRUE(t.W.Build()) << t.W.Report.ErrorMsg.toStdString();
    EXPECT_EQ(t.W.Texts("s").count(u'|'), 2) << t.W.Texts("s").toStdString();
    EXPECT_EQ(t.W.Texts("ov").toStdString(), "OVERLAY|OVERLAY|OVERLAY");
}

// A child sub-report below the summary's own text, its first row of 10 mm
// with 5 mm left on the page: the row goes on whole to the next page, as
// on the flow's page any row would, not split into two parts of no text
// as on a page that holds nothing yet.
TEST_F(LayoutCauses, AChildSubReportRowMovesWholeFromTheFlowsPage)
{
    SubWorld t(3);
    auto *m = t.W.Band<TDQBandMasterData>("M", 0, 10);
    m->SetDataSetName("6");
    t.W.Memo(m, "row", "M[_DQ_Line]");
    auto *z = t.W.Band<TDQBandReportSummary>("Z", 20, 20);
    t.W.Memo(z, "z", "Z");
    templateparts::AddSubReport(t.W.Page, 1, dqstChild, 40, 35, 30, 5);
    EXPECT_EQ(templateparts::BuildTextsAt(t.W.Report),
              "M1@1,0 M2@1,10 M3@1,20 M4@1,30 M5@1,40 M6@1,50 Z@1,60 | S1@41,0 S2@41,10 S3@41,20");
}

// A summary that would take the room of the page footer (the footer leaves
// the last page out) does not when a fixed sub-report adds pages after the
// content: the page stops being the last and prints its footer, so the
// summary goes on to the next page, above that one's footer.
TEST_F(LayoutCauses, ASummaryLeavesThePageFooterItsRoomWhenAFixedSubReportAddsPages)
{
    SubWorld t(6);
    auto *m = t.W.Band<TDQBandMasterData>("M", 0, 10);
    m->SetDataSetName("7");
    t.W.Memo(m, "row", "M[_DQ_Line]");
    t.W.Memo(t.W.Band<TDQBandReportSummary>("Z", 20, 10), "z", "Z");
    auto *pf = t.W.Band<TDQBandPageFooter>("PF", 70, 10);
    pf->SetPrintOnLastPage(false);
    t.W.Memo(pf, "pf", "F[_DQ_Page]");
    // Two rows of the sub-report a page: three pages.
    templateparts::AddSubReport(t.W.Page, 1, dqstFixed, 40, 0, 40, 25);
    ASSERT_TRUE(t.W.Build()) << t.W.Report.ErrorMsg.toStdString();
    EXPECT_EQ(t.W.Texts("s").toStdString(), "S1,S2|S3,S4|S5,S6");
    EXPECT_EQ(t.W.Texts("pf").toStdString(), "F1|F2|");
    EXPECT_EQ(t.W.Texts("z").toStdString(), "|Z|");
    EXPECT_EQ(t.W.Cells("z").toStdString(), "0+5");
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
        SetTwoColumns(m, 20000, c.Across);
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

// A kept part whose rows went on in a band's next column printed
// downwards, moved to the next page: its rows land one below the other in
// the first column (the second column holds no row above the ones printed
// after the part), whether the band printed last or a footer after it.
TEST_F(LayoutCauses, AKeptPartOverDownwardColumnsLandsInTheFirstColumnWhereItFits)
{
    for (const char *choices :
         {"paper=A4 rows=300 groupsize=5 groups=2 groupopt=keepfooter levels=3 text=line split=off masterkeep=none "
          "child=none dataheader=none datafooter=none title=none summary=none pageheader=none pagefooter=all "
          "columnbands=both overlay=none break=none blank=off linesperpage=0 pagecolumns=3 bandcolumns=down2 "
          "passes=2 range=none subreport=childtitle reportpages=1 empty=nosubset",
          "paper=A4 rows=300 groupsize=5 groups=2 groupopt=keepfooter levels=3 text=line split=allowsplit "
          "masterkeep=keeptogether child=none dataheader=reprint datafooter=aligned title=none summary=aligned "
          "pageheader=none pagefooter=all columnbands=both overlay=overlay break=filter blank=off linesperpage=4 "
          "pagecolumns=3 bandcolumns=down2 passes=2 range=after subreport=childtitle reportpages=1 empty=nosubset"}) {
        SCOPED_TRACE(choices);
        ExpectLayoutHolds(choices);
    }
}

// A group kept together whose rows reached the second of two columns
// printed downwards moves to the next page in the order it printed: where
// all its rows fit in the first column there, they land one below the
// other in it, as the columns start afresh. Moved to the next page column
// with more rows than one column takes, each of its columns lands level
// with the first.
TEST_F(LayoutCauses, AKeptGroupMovedOverDownwardColumnsKeepsItsOrder)
{
    const struct
    {
        int PageColumns;
        QStringList Regions;
        const char *Expected;
    } cases[] = {
        {1, {"A", "A", "A", "A", "A", "B", "B", "B", "B", "B"}, "GA@1,0 R1@1,5 R2@1,15 R3@1,25 R4@1,35 R5@1,45 | "
            "GB@1,0 R6@1,5 R7@1,15 R8@1,25 R9@1,35 R10@1,45"},
        // B's rows reached the second band column of the first page column,
        // below its header printed again there.
        {2, {"A", "A", "A", "B", "B", "B", "B", "B", "B", "B", "B", "B"},
         "GA@1,0 R1@1,5 R2@1,15 R3@1,25 GB@41,0 R4@41,5 R5@41,15 R6@41,25 R7@41,35 GB@61,0 "
         "R8@61,5 R9@61,15 R10@61,25 R11@61,35 R12@61,45"},
    };
    for (const auto &c : cases) {
        TextWorld w;
        w.Page->SetColumnCount(c.PageColumns);
        w.Page->FmmColumnGap = 0;
        Sales data(CauseRows(c.Regions));
        auto *g = w.Band<TDQBandGroupHeader>("G", 0, 5);
        g->FGroupCondition = "[Sales.Region]";
        g->SetKeepTogether(true);
        g->SetReprintOnNewColumn(c.PageColumns > 1);
        w.Memo(g, "g", "G[Sales.Region]")->FmmWidth = 10000;
        auto *m = w.Band<TDQBandMasterData>("M", 10, 10);
        m->SetDataSetName("Sales");
        m->SetColumns(2);
        m->FmmColumnWidth = 20000;
        m->FmmColumnGap = 0;
        m->SetPrintColumnFirst(false);
        w.Memo(m, "row", "R[Sales.Amount]")->FmmWidth = 10000;
        EXPECT_EQ(templateparts::BuildTextsAt(w.Report), c.Expected) << c.PageColumns << " page columns";
    }
}

// Groups of rows in two columns printed downwards, LinesPerPage 2: each
// group's columns begin again below its header, and each column holds two
// rows over all the groups whose rows it took: a group whose first column
// is full goes on in the second, and the rows read in their order.
TEST_F(LayoutCauses, DownwardColumnsHoldTheirLinesOverEveryGroup)
{
    const struct
    {
        bool Kept;
        QStringList Regions;
        const char *Expected;
    } cases[] = {
        {false, {"A", "A", "A", "B", "B", "C", "C", "C"},
         "GA@1,0 R1@1,5 R2@1,15 R3@21,5 GB@1,25 R4@21,30 | R5@1,0 GC@1,10 R6@1,15 R7@21,15 R8@21,25"},
        // Kept groups moved to the next page: their rows, in the second
        // column only because the first was full, start in the first there;
        // the row after a group's first column goes on in the next column,
        // beside them.
        {true, {"A", "A", "A", "B", "B", "C", "C", "C"},
         "GA@1,0 R1@1,5 R2@1,15 R3@21,5 | GB@1,0 R4@1,5 R5@1,15 | GC@1,0 R6@1,5 R7@1,15 R8@21,5"},
    };
    for (const auto &c : cases) {
        TextWorld w;
        Sales data(CauseRows(c.Regions));
        auto *g = w.Band<TDQBandGroupHeader>("G", 0, 5);
        g->FGroupCondition = "[Sales.Region]";
        g->SetKeepTogether(c.Kept);
        w.Memo(g, "g", "G[Sales.Region]")->FmmWidth = 10000;
        auto *m = w.Band<TDQBandMasterData>("M", 10, 10);
        m->SetDataSetName("Sales");
        m->SetColumns(2);
        m->FmmColumnWidth = 20000;
        m->FmmColumnGap = 0;
        m->SetPrintColumnFirst(false);
        m->SetLinesPerPage(2);
        w.Memo(m, "row", "R[Sales.Amount]")->FmmWidth = 10000;
        EXPECT_EQ(templateparts::BuildTextsAt(w.Report), c.Expected) << (c.Kept ? "kept" : "not kept");
    }
}

// A break a record's NewPageCondition or the master's NewPageAfter asks for
// waits till a record prints: records whose detail rows the print condition
// leaves out print nothing, and where only such records follow, no page of
// the page header and footer alone trails the report.
TEST_F(LayoutCauses, ABreakWaitsForARecordThatPrints)
{
    const struct
    {
        const char *Name;
        const char *Condition; // none: NewPageAfter
        const char *NoDetail;
        const char *Expected;
    } cases[] = {
        {"the last record asks for a page and prints nothing", "[Sales.Amount] = 3", "3", "P1 R1 D1 R2 D2 F1"},
        {"a record asks for a page and prints nothing, the next prints", "[Sales.Amount] = 2", "2",
         "P1 R1 D1 F1|P2 R3 D3 F2"},
        {"the last two records ask for pages, the last prints nothing", "[Sales.Amount] >= 2", "3",
         "P1 R1 D1 F1|P2 R2 D2 F2"},
        {"a page after each record, the last prints nothing", nullptr, "3", "P1 R1 D1 F1|P2 R2 D2 F2"},
        {"a page after each record, one between prints nothing", nullptr, "2", "P1 R1 D1 F1|P2 R3 D3 F2"},
        {"a page after each record, the first prints nothing", nullptr, "1", "P1 R2 D2 F1|P2 R3 D3 F2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TextWorld w;
        Sales data(CauseRows({"A", "B", "C"}));
        w.Memo(w.Band<TDQBandPageHeader>("PH", 0, 5), "ph", "P[_DQ_Page]");
        auto *m = w.Band<TDQBandMasterData>("M", 10, 5);
        m->SetDataSetName("Sales");
        if (c.Condition)
            m->SetNewPageCondition(c.Condition);
        else
            m->SetNewPageAfter(true);
        w.Memo(m, "row", "R[Sales.Amount]");
        auto *d = w.Band<TDQBandDetailData>("D", 20, 5);
        d->SetDataSetName("1");
        d->SetMasterBand("M");
        d->FGroupCondition = QStringLiteral("[Sales.Amount] <> %1").arg(c.NoDetail);
        w.Memo(d, "det", "D[Sales.Amount]");
        w.Memo(w.Band<TDQBandPageFooter>("PF", 70, 5), "pf", "F[_DQ_Page]");
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(templateparts::DumpPages(
                      w.Report, [](const QString &l) { return templateparts::TextOf(l); }, " ", "|")
                      .toStdString(),
                  c.Expected);
    }
}

// The master breaks the page after each record; record 2, the last of group
// A, prints nothing. Group A's footer stays with its rows, and the page the
// break begins at record 3 shows group B's header above the data header
// printed again, as a break that does not wait does.
TEST_F(LayoutCauses, ABreakThatWaitedHeadsItsPageWithTheGroupOpening)
{
    TextWorld w;
    Sales data(CauseRows({"A", "A", "B", "B"}));
    w.Memo(w.Band<TDQBandPageHeader>("PH", 0, 5), "ph", "P[_DQ_Page]");
    auto *h = w.Band<TDQBandHeader>("H", 5, 5);
    h->SetReprintOnNewPage(true);
    w.Memo(h, "h", "H");
    auto *g = w.Band<TDQBandGroupHeader>("G", 10, 5);
    g->FGroupCondition = "[Sales.Region]";
    w.Memo(g, "g", "G[Sales.Region]");
    auto *m = w.Band<TDQBandMasterData>("M", 20, 5);
    m->SetDataSetName("Sales");
    m->SetNewPageAfter(true);
    w.Memo(m, "row", "R[Sales.Amount]");
    auto *d = w.Band<TDQBandDetailData>("D", 30, 5);
    d->SetDataSetName("1");
    d->SetMasterBand("M");
    d->FGroupCondition = "[Sales.Amount] <> 2";
    w.Memo(d, "det", "D[Sales.Amount]");
    auto *gf = w.Band<TDQBandGroupFooter>("GF", 40, 5);
    gf->SetGroupHeaderBandName("G");
    w.Memo(gf, "gf", "F[Sales.Region]");
    w.Memo(w.Band<TDQBandPageFooter>("PF", 70, 5), "pf", "F[_DQ_Page]");
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(
        templateparts::DumpPages(w.Report, [](const QString &l) { return templateparts::TextOf(l); }, " ", "|")
            .toStdString(),
        "P1 GA H R1 D1 FA F1|P2 GB H R3 D3 F2|P3 H R4 D4 FB F3");
}

// Masters without PrintIfSubsetEmpty, a group's first row with no detail
// row: the row prints nothing, and its group goes on with the next row
// (one header, one footer), not closed and opened again around nothing.
TEST_F(LayoutCauses, AGroupWhoseFirstRowPrintsNothingStaysOneGroup)
{
    TextWorld w;
    Sales data(CauseRows({"A", "B", "B", "C"}));
    auto *group = w.Band<TDQBandGroupHeader>("G", 0, 5);
    group->FGroupCondition = "[Sales.Region]";
    w.Memo(group, "g", "G[Sales.Region]");
    auto *m = w.Band<TDQBandMasterData>("M", 10, 5);
    m->SetDataSetName("Sales");
    w.Memo(m, "row", "R[Sales.Amount]");
    // Row 2 (the first of group B) has no detail: it prints nothing.
    auto *d = w.Band<TDQBandDetailData>("D", 20, 5);
    d->SetDataSetName("1");
    d->SetMasterBand("M");
    d->FGroupCondition = "[Sales.Amount] <> 2";
    w.Memo(d, "det", "D[Sales.Amount]");
    auto *f = w.Band<TDQBandGroupFooter>("F", 30, 5);
    w.Memo(f, "f", "F[Sales.Region]");
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(templateparts::DumpPages(
                  w.Report, [](const QString &l) { return templateparts::TextOf(l); }, " ", "|")
                  .toStdString(),
              "GA R1 D1 FA GB R3 D3 FB GC R4 D4 FC");
}

// A footer aligned to the bottom after a row kept with it: the next page
// column, below the title as this one, holds the row no better, so the row
// goes on with the footer to the next page, the footer at its bottom, never
// over the row.
TEST_F(LayoutCauses, AnAlignedFooterNeverPrintsAboveWhatPrintedBeforeIt)
{
    TextWorld w;
    w.Page->SetColumnCount(2);
    w.Page->FmmColumnGap = 0;
    QStringList lines;
    for (int i = 1; i <= 17; ++i)
        lines << QString::number(i);
    Sales data(CauseRows({lines.join("\r\n")}));
    w.Memo(w.Band<TDQBandReportTitle>("T", 0, 10), "t", "TITLE");
    auto *m = w.Band<TDQBandMasterData>("M", 20, 5);
    m->SetDataSetName("Sales");
    m->SetStretched(true);
    m->SetKeepFooter(true);
    w.Memo(m, "row", "[Sales.Region]")->SetStretched(true);
    auto *f = w.Band<TDQBandFooter>("F", 40, 10);
    f->SetDataBandName("M");
    f->SetAlignToBottom(true);
    w.Memo(f, "ftr", "END");
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(w.Cells("row").toStdString(), "0+67");
    const std::string at = templateparts::BuildTextsAt(w.Report);
    EXPECT_TRUE(at.starts_with("TITLE@1,0 | 1\\n2") && at.ends_with("17@1,0 END@1,70")) << at;
}

// A kept group with no record (the data band prints when empty) never
// closes through its footer; its keep request ends with the data, so the
// data footer aligned at the bottom of page 1 stays there when the aligned
// summary goes on to page 2, instead of moving along as part of the group.
TEST_F(LayoutCauses, AKeptGroupWithNoRecordsKeepsNothingPastItsData)
{
    TextWorld w;
    Sales data({});
    w.Memo(w.Band<TDQBandReportTitle>("T", 0, 40), "t", "TITLE");
    auto *g = w.Band<TDQBandGroupHeader>("G", 45, 10);
    g->FGroupCondition = "[Sales.Region]";
    g->SetKeepTogether(true);
    w.Memo(g, "g", "GROUP");
    auto *m = w.Band<TDQBandMasterData>("M", 60, 5);
    m->SetDataSetName("Sales");
    m->SetPrintIfEmpty(true);
    w.Memo(m, "row", "[Sales.Region]");
    auto *gf = w.Band<TDQBandGroupFooter>("GF", 70, 5);
    gf->SetGroupHeaderBandName("G");
    w.Memo(gf, "gf", "GF");
    auto *f = w.Band<TDQBandFooter>("F", 80, 10);
    f->SetDataBandName("M");
    f->SetAlignToBottom(true);
    w.Memo(f, "ftr", "END");
    auto *s = w.Band<TDQBandReportSummary>("S", 95, 5);
    s->SetAlignToBottom(true);
    w.Memo(s, "sum", "SUM");
    EXPECT_EQ(templateparts::BuildTextsAt(w.Report), "TITLE@1,0 GROUP@1,40 END@1,70 | SUM@1,75");
}

namespace {

// Two levels of groups over (Region, City, Amount): A/a1 holds eleven rows,
// which fill the page to its last 2 mm; A/a2, B/b1 and B/b2 one each. The
// inner header prints again on new pages; the rows fill their groups up
// with blank rows.
struct TwoGroupLevels
{
    TwoGroupLevels()
    {
        QList<QList<Variant>> rows;
        for (int amount : {1, 2, 11, 12, 13, 14, 15, 16, 17, 18, 19})
            rows << QList<Variant>{Variant("A"), Variant("a1"), Variant(amount)};
        rows << QList<Variant>{Variant("A"), Variant("a2"), Variant(3)}
             << QList<Variant>{Variant("B"), Variant("b1"), Variant(4)}
             << QList<Variant>{Variant("B"), Variant("b2"), Variant(5)};
        Data = std::make_unique<TableDataset>(nullptr, "Sales", QStringList{"Region", "City", "Amount"}, rows);
        Data->SetAliasName("Sales");
        auto *g1 = w.Band<TDQBandGroupHeader>("G1", 0, 6);
        g1->FGroupCondition = "[Sales.Region]";
        w.Memo(g1, "g1", "H1:[Sales.Region]");
        G2 = w.Band<TDQBandGroupHeader>("G2", 10, 6);
        G2->FGroupCondition = "[Sales.City]";
        G2->SetReprintOnNewPage(true);
        w.Memo(G2, "g2", "H2:[Sales.City]");
        auto *m = w.Band<TDQBandMasterData>("M", 20, 6);
        m->SetDataSetName("Sales");
        m->SetAutoAppendBlank(true);
        w.Memo(m, "row", "[Sales.Amount]");
        auto *f2 = w.Band<TDQBandGroupFooter>("F2", 30, 6);
        f2->SetGroupHeaderBandName("G2");
        w.Memo(f2, "f2", "F2:[Sales.City]");
        auto *f1 = w.Band<TDQBandGroupFooter>("F1", 40, 6);
        f1->SetGroupHeaderBandName("G1");
        w.Memo(f1, "f1", "F1:[Sales.Region]");
    }
    TextWorld w;
    std::unique_ptr<TableDataset> Data;
    TDQBandGroupHeader *G2 = nullptr;
};

} // namespace

// Blank rows fill only the room they find: a row that would not fit whole
// (with the child band it takes along, in its page column) ends them
// instead of breaking the page with no data left, where the page header
// and footer would print without their numbers.
TEST_F(LayoutCauses, BlankRowsStopWhereTheyWouldBreakThePage)
{
    const struct
    {
        const char *Name;
        bool KeepChild;
        int PageColumns;
    } cases[] = {
        {"child kept with its row", true, 1},
        {"child in two page columns", false, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TextWorld w;
        Sales data(CauseRows({"A", "B"}));
        w.Page->SetColumnCount(c.PageColumns);
        w.Memo(w.Band<TDQBandPageHeader>("PH", 0, 5), "ph", "P[_DQ_Page]");
        auto *m = w.Band<TDQBandMasterData>("M", 10, 10);
        m->SetDataSetName("Sales");
        m->SetAutoAppendBlank(true);
        m->SetChildBandName("C");
        m->SetKeepChild(c.KeepChild);
        w.Memo(m, "row", "[Sales.Region]");
        w.Memo(w.Band<TDQBandChild>("C", 30, 10), "child", "C[Sales.Amount]");
        w.Memo(w.Band<TDQBandPageFooter>("PF", 50, 5), "pf", "F[_DQ_Page]");
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        // Rows of 20 mm from 5 mm down to 75 mm: the two rows and one
        // blank row, then 10 mm left.
        EXPECT_EQ(w.Texts("ph").toStdString(), "P1");
        EXPECT_EQ(w.Texts("pf").toStdString(), "F1");
        EXPECT_EQ(w.Texts("row").toStdString(), "A,B,");
        EXPECT_EQ(w.Texts("child").toStdString(), "C1,C2,C");
    }
}

// Blank rows at a group break whose footers do not fit below: the page is
// filled up and the footers go on to the next page as any band that does
// not fit (the group's header printed again above them); no page of blank
// rows only, and the next group's headers print outer first, once.
TEST_F(LayoutCauses, GroupBreakBlankRowsFillOnlyThePageTheyStartOn)
{
    TwoGroupLevels r;
    ASSERT_TRUE(r.w.Build()) << r.w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(templateparts::DumpTexts(r.w.Report).toStdString(),
              "H1:A,H2:a1,1,2,11,12,13,14,15,16,17,18,19"
              "|H2:a1,F2:a1,H2:a2,3,,,,,,,,F2:a2,F1:A"
              "|H1:B,H2:b1,4,,,,,,,,,,F2:b1"
              "|H2:b2,5,,,,,,,,,,F2:b2,F1:B");
}

// Totals of two passes in a group header printed again where blank rows
// and footers go on: each print shows its own group's total.
TEST_F(LayoutCauses, TwoPassHeaderTotalsStayWithTheirGroupAroundBlankRows)
{
    TwoGroupLevels r;
    r.w.Report.FDoublePass = true;
    auto *total = templateparts::Add<TDQCalcMemoView>(r.w.Page, "total", 40, 0, 30, 5);
    total->FmmTop = r.G2->FmmTop;
    total->Memo()->SetText("S=[Sales.Amount]");
    total->CalcOptions()->SetCalcType(dqdcSum);
    total->CalcOptions()->SetAggrBandName("M");
    ASSERT_TRUE(r.w.Build()) << r.w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(r.w.Texts("g2").toStdString(), "H2:a1|H2:a1,H2:a2|H2:b1|H2:b2");
    EXPECT_EQ(r.w.Texts("total").toStdString(), "S=138|S=138,S=3|S=4|S=5");
}

// The column footer after the data, then a summary that finds no room
// below it: the summary goes on to the next column or page, and the column
// it leaves keeps its one footer, inside the printable area. A column
// footer printed after the summary (PrintBeforeSummaryBand) keeps its room
// below the summary.
TEST_F(LayoutCauses, ColumnFootersKeepTheirRoomAroundTheSummary)
{
    const struct
    {
        const char *Name;
        int PageColumns;
        bool FooterAfterSummary;
        const char *Expected;
    } cases[] = {
        {"summary in the next page column", 2, false, "1@1,0 2@1,10 3@1,20 4@1,30 5@1,40 6@1,50 7@1,60 K 7@1,70 Z@41,0"},
        {"summary on the next page", 1, false, "1@1,0 2@1,10 3@1,20 4@1,30 5@1,40 6@1,50 7@1,60 K 7@1,70 | Z@1,0"},
        {"footer after the summary", 1, true, "1@1,0 2@1,10 3@1,20 4@1,30 5@1,40 6@1,50 7@1,60 K 7@1,70 | Z@1,0 K @1,10"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TextWorld w;
        Sales data(CauseRows({"1", "2", "3", "4", "5", "6", "7"}));
        w.Page->SetColumnCount(c.PageColumns);
        auto *m = w.Band<TDQBandMasterData>("M", 0, 10);
        m->SetDataSetName("Sales");
        w.Memo(m, "row", "[Sales.Region]");
        w.Memo(w.Band<TDQBandReportSummary>("S", 20, 10), "sum", "Z");
        auto *cf = w.Band<TDQBandColumnFooter>("CF", 40, 10);
        cf->SetPrintBeforeSummaryBand(c.FooterAfterSummary);
        w.Memo(cf, "cf", "K [COUNT(M)]");
        EXPECT_EQ(templateparts::BuildTextsAt(w.Report), c.Expected);
    }
}

// Blank rows of the last group leave room for the summary as well as for
// the group and data footers: the summary ends the last page of rows.
TEST_F(LayoutCauses, LastGroupBlankRowsLeaveRoomForTheSummary)
{
    TextWorld w;
    Sales data(CauseRows({"A", "A", "B"}));
    auto *g = w.Band<TDQBandGroupHeader>("G", 0, 10);
    g->FGroupCondition = "[Sales.Region]";
    w.Memo(g, "g", "G[Sales.Region]");
    auto *m = w.Band<TDQBandMasterData>("M", 20, 10);
    m->SetDataSetName("Sales");
    m->SetAutoAppendBlank(true);
    w.Memo(m, "row", "[Sales.Amount]");
    auto *gf = w.Band<TDQBandGroupFooter>("GF", 40, 10);
    gf->SetGroupHeaderBandName("G");
    w.Memo(gf, "gf", "F[Sales.Region]");
    w.Memo(w.Band<TDQBandReportSummary>("S", 60, 10), "sum", "Z[COUNT(M)]");
    EXPECT_EQ(templateparts::BuildTextsAt(w.Report),
              "GA@1,0 1@1,10 2@1,20 @1,30 @1,40 @1,50 @1,60 FA@1,70 | GB@1,0 3@1,10 @1,20 @1,30 @1,40 @1,50 FB@1,60 Z3@1,70");
}

// An inner group closes whose only record printed nothing (the row has no
// detail): its headers still wait for a row. No blank rows print at its
// break: they would print above those headers, below the footer of the
// group before, and on a page that holds nothing of its own yet (one the
// outer group's break began, or the first) they would fill it alone and
// send the headers and the footer on to the next.
TEST_F(LayoutCauses, NoGroupBreakBlankRowsAboveHeadersWaitingForARow)
{
    const struct
    {
        const char *Name;
        bool OuterBreaks, Title;
        QList<QList<Variant>> Rows;
        const char *Expected;
    } cases[] = {
        {"the outer group's break began the page",
         true,
         false,
         {{Variant("A"), Variant("a1"), Variant(1)},
          {Variant("B"), Variant("b1"), Variant(2)},
          {Variant("B"), Variant("b2"), Variant(3)}},
         "H1:A,H2:a1,R1,D1,,,,,F2:a1,F1:A|H1:B,H2:b1,F2:b1,H2:b2,R3,D3,,,,F2:b2,F1:B"},
        {"the first page",
         false,
         false,
         {{Variant("A"), Variant("a1"), Variant(2)}, {Variant("A"), Variant("a2"), Variant(3)}},
         "H1:A,H2:a1,F2:a1,H2:a2,R3,D3,,,,F2:a2,F1:A"},
        {"below a title",
         false,
         true,
         {{Variant("A"), Variant("a1"), Variant(2)}, {Variant("A"), Variant("a2"), Variant(3)}},
         "T,H1:A,H2:a1,F2:a1,H2:a2,R3,D3,,,F2:a2,F1:A"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TableDataset data(nullptr, "Sales", {"Region", "City", "Amount"}, c.Rows);
        data.SetAliasName("Sales");
        TextWorld w;
        if (c.Title)
            w.Memo(w.Band<TDQBandReportTitle>("T", 0, 10), "t", "T");
        auto *g1 = w.Band<TDQBandGroupHeader>("G1", 10, 5);
        g1->FGroupCondition = "[Sales.Region]";
        g1->SetNewPageAfter(c.OuterBreaks);
        w.Memo(g1, "g1", "H1:[Sales.Region]");
        auto *g2 = w.Band<TDQBandGroupHeader>("G2", 15, 5);
        g2->FGroupCondition = "[Sales.City]";
        w.Memo(g2, "g2", "H2:[Sales.City]");
        auto *m = w.Band<TDQBandMasterData>("M", 20, 10);
        m->SetDataSetName("Sales");
        m->SetAutoAppendBlank(true);
        w.Memo(m, "row", "R[Sales.Amount]");
        // A row with amount 2 has no detail: it prints nothing.
        auto *d = w.Band<TDQBandDetailData>("D", 30, 10);
        d->SetDataSetName("1");
        d->SetMasterBand("M");
        d->FGroupCondition = "[Sales.Amount] <> 2";
        w.Memo(d, "det", "D[Sales.Amount]");
        auto *f2 = w.Band<TDQBandGroupFooter>("F2", 40, 5);
        f2->SetGroupHeaderBandName("G2");
        w.Memo(f2, "f2", "F2:[Sales.City]");
        auto *f1 = w.Band<TDQBandGroupFooter>("F1", 45, 5);
        f1->SetGroupHeaderBandName("G1");
        w.Memo(f1, "f1", "F1:[Sales.Region]");
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(templateparts::DumpTexts(w.Report).toStdString(), c.Expected);
    }
}

// A band that may split, three rows a page: the fourth row goes to the next
// page whole, the line count holds as for any band.
TEST_F(LayoutCauses, LinesPerPageHoldsForABandThatMaySplit)
{
    TextWorld w;
    auto *m = w.Band<TDQBandMasterData>("M", 0, 10);
    m->SetDataSetName("8");
    m->SetAllowSplit(true);
    m->SetLinesPerPage(3);
    w.Memo(m, "row", "R[_DQ_Line]");
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(w.Texts("row").toStdString(), "R1,R2,R3|R4,R5,R6|R7,R8");
}

// Headers with ReprintOnNewPage come again at the top of every page the
// records go on to, whichever band begins it: a child band, a group header,
// the master's NewPageAfter (for a group header), a group's NewPageAfter
// (for the data header).
TEST_F(LayoutCauses, HeadersComeAgainOnEveryPageTheRecordsGoOnTo)
{
    const struct
    {
        const char *Name;
        bool Child, Groups, GroupReprints, MasterBreaks, GroupBreaks;
        QStringList Rows;
        const char *Expected;
    } cases[] = {
        {"a child band begins the page", true, false, false, false, false, {"A", "A", "A", "A", "A"},
         "H,1,C1,2,C2,3,C3,4|H,C4,5,C5"},
        {"a group header begins the page", false, true, false, false, false, {"A", "A", "A", "B", "B", "C"},
         "GA,H,1,2,3,GB,4,5|H,GC,6"},
        {"the master breaks the page", false, true, true, true, false, {"A", "A", "B"}, "GA,1|GA,2|GB,3"},
        {"a group breaks the page", false, true, false, false, true, {"A", "A", "B"}, "GA,H,1,2|H,GB,3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TextWorld w;
        Sales data(CauseRows(c.Rows));
        if (!c.GroupReprints) {
            auto *h = w.Band<TDQBandHeader>("H", 0, 5);
            h->SetReprintOnNewPage(true);
            w.Memo(h, "h", "H");
        }
        if (c.Groups) {
            auto *g = w.Band<TDQBandGroupHeader>("G", 10, 10);
            g->FGroupCondition = "[Sales.Region]";
            g->SetReprintOnNewPage(c.GroupReprints);
            g->SetNewPageAfter(c.GroupBreaks);
            w.Memo(g, "g", "G[Sales.Region]");
        }
        auto *m = w.Band<TDQBandMasterData>("M", 30, 10);
        m->SetDataSetName("Sales");
        m->SetNewPageAfter(c.MasterBreaks);
        w.Memo(m, "row", "[Sales.Amount]");
        if (c.Child) {
            m->SetChildBandName("C");
            w.Memo(w.Band<TDQBandChild>("C", 50, 10), "c", "C[Sales.Amount]");
        }
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(w.Texts("").toStdString(), c.Expected);
    }
}

// A kept group moves to the next page only where that gains it something,
// and where it lands it counts as rows printed there:
// - under the page header of the first page, as under that of every page,
//   a group taller than the room left breaks there (the page would be left
//   with the header alone);
// - a moved group's rows count for LinesPerPage on the page it lands on;
// - a group holding as many rows as a page takes does not move for a row
//   past the limit (it would fill the next page as it fills this one).
TEST_F(LayoutCauses, AKeptGroupMovesOnlyWhereItGainsAndCountsWhereItLands)
{
    const struct
    {
        const char *Name;
        bool PageHeader;
        int LinesPerPage;
        QStringList Regions;
        const char *Rows;
    } cases[] = {
        {"under the first page's header", true, 0, {"A", "A", "A", "A", "A", "A", "A"}, "1,2,3,4,5,6|7"},
        {"lines where it lands", false, 2, {"A", "B", "B", "B"}, "1|2,3|4"},
        {"a part as long as a page", false, 2, {"A", "A", "A"}, "1,2|3"},
    };
    for (const auto &c : cases) {
        TextWorld w;
        Sales data(CauseRows(c.Regions));
        // A title is content of the page; the page header is not.
        if (c.PageHeader)
            w.Memo(w.Band<TDQBandPageHeader>("PH", 0, 10), "ph", "P[_DQ_Page]");
        else
            w.Memo(w.Band<TDQBandReportTitle>("T", 0, 10), "t", "title");
        auto *group = w.Band<TDQBandGroupHeader>("G", 20, 10);
        group->FGroupCondition = "[Sales.Region]";
        group->SetKeepTogether(true);
        w.Memo(group, "g", "[Sales.Region]");
        auto *m = w.Band<TDQBandMasterData>("M", 40, 10);
        m->SetDataSetName("Sales");
        m->SetLinesPerPage(c.LinesPerPage);
        w.Memo(m, "row", "[Sales.Amount]");
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(w.Texts("row").toStdString(), c.Rows) << c.Name;
    }
}

// A kept group written back where a break leads is tested there as a band
// printed there would be:
// - a group header printed again on the new page is not printed above the
//   moved group, which holds its header already;
// - a group that would not fit with the row that breaks on the next page
//   (whose page header, left out on the first page, takes room) stays
//   where it is.
TEST_F(LayoutCauses, AKeptGroupIsWrittenBackOnlyWhereItFits)
{
    {
        TextWorld w;
        Sales data(CauseRows({"A", "B", "B", "B", "B", "B"}));
        w.Memo(w.Band<TDQBandPageHeader>("PH", 0, 10), "ph", "P[_DQ_Page]");
        auto *group = w.Band<TDQBandGroupHeader>("G", 20, 10);
        group->FGroupCondition = "[Sales.Region]";
        group->SetKeepTogether(true);
        group->SetReprintOnNewPage(true);
        w.Memo(group, "g", "[Sales.Region]");
        auto *m = w.Band<TDQBandMasterData>("M", 40, 10);
        m->SetDataSetName("Sales");
        w.Memo(m, "row", "[Sales.Amount]");
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(w.Texts("row").toStdString(), "1|2,3,4,5,6");
        EXPECT_EQ(w.Texts("g").toStdString(), "A|B");
    }
    {
        TextWorld w;
        Sales data(CauseRows({"A", "A", "A", "A", "A", "A", "A"}));
        w.Memo(w.Band<TDQBandReportTitle>("T", 0, 5), "t", "TITLE");
        auto *ph = w.Band<TDQBandPageHeader>("PH", 6, 10);
        ph->SetPrintOnFirstPage(false);
        w.Memo(ph, "ph", "P[_DQ_Page]");
        auto *group = w.Band<TDQBandGroupHeader>("G", 20, 10);
        group->FGroupCondition = "[Sales.Region]";
        group->SetKeepTogether(true);
        w.Memo(group, "g", "[Sales.Region]");
        auto *m = w.Band<TDQBandMasterData>("M", 40, 10);
        m->SetDataSetName("Sales");
        w.Memo(m, "row", "[Sales.Amount]");
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(w.Texts("row").toStdString(), "1,2,3,4,5,6|7");
        EXPECT_EQ(w.Texts("g").toStdString(), "A|");
    }
}

// A group header kept with its footer whose group finds no room in the page
// column it stands in, below the title, nor in the next one (below the
// title as well): moving to that next column would part the group there
// again (its footer, or in a tighter column its row, going on to the next
// page); header, row and footer go on to the next page together.
TEST_F(LayoutCauses, AKeptHeaderGoesOnWithItsRowsToWhereTheyFit)
{
    TextWorld w;
    w.Page->SetColumnCount(2);
    w.Page->FmmColumnGap = 0;
    Sales data(CauseRows({"A"}));
    w.Memo(w.Band<TDQBandReportTitle>("T", 0, 10), "t", "TITLE");
    auto *group = w.Band<TDQBandGroupHeader>("G", 12, 10);
    group->FGroupCondition = "[Sales.Region]";
    group->SetKeepFooter(true);
    w.Memo(group, "g", "G[Sales.Region]");
    auto *m = w.Band<TDQBandMasterData>("M", 24, 60);
    m->SetDataSetName("Sales");
    w.Memo(m, "row", "R[Sales.Amount]");
    auto *f = w.Band<TDQBandGroupFooter>("F", 86, 5);
    f->SetGroupHeaderBandName("G");
    w.Memo(f, "f", "F[Sales.Region]");
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(templateparts::BuildTextsAt(w.Report), "TITLE@1,0 | GA@1,0 R1@1,10 FA@1,70");
}

// Kept with the footers (KeepFooter on the master or on the group header),
// the last records left out by the print condition: keeping starts again at
// the last record that prints, not at those that print nothing, so the
// last row goes on with the footer it is kept with to the next page (on the
// master: the data footer, which finds no room; on the group: the group
// footer, which finds none).
TEST_F(LayoutCauses, TheLastRowGoesOnWithTheFootersPastRecordsThatPrintNothing)
{
    const struct
    {
        bool OnGroup;
        const char *Condition;
        const char *Expected;
    } cases[] = {
        {false, "[Sales.Amount] < 7", "GA R1 R2 R3 R4 R5|R6 GF T"},
        {true, "[Sales.Amount] < 8", "GA R1 R2 R3 R4 R5 R6|R7 GF T"},
    };
    for (const auto &c : cases) {
        TextWorld w;
        Sales data(CauseRows({"A", "A", "A", "A", "A", "A", "A", "A", "A"}));
        auto *group = w.Band<TDQBandGroupHeader>("G", 0, 10);
        group->FGroupCondition = "[Sales.Region]";
        group->SetKeepFooter(c.OnGroup);
        w.Memo(group, "g", "G[Sales.Region]");
        auto *m = w.Band<TDQBandMasterData>("M", 12, 10);
        m->SetDataSetName("Sales");
        m->SetKeepFooter(!c.OnGroup);
        // The last rows print nothing.
        m->FGroupCondition = c.Condition;
        w.Memo(m, "row", "R[Sales.Amount]");
        auto *gf = w.Band<TDQBandGroupFooter>("GF", 24, 10);
        gf->SetGroupHeaderBandName("G");
        w.Memo(gf, "gf", "GF");
        auto *f = w.Band<TDQBandFooter>("F", 36, 10);
        f->SetDataBandName("M");
        w.Memo(f, "ftr", "T");
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(templateparts::DumpPages(
                      w.Report, [](const QString &l) { return templateparts::TextOf(l); }, " ", "|")
                      .toStdString(),
                  c.Expected)
            << (c.OnGroup ? "group" : "master");
    }
}

// A row that may split, the last of a kept group that began at the top of
// its page column (below the title), splits at the column's foot: its
// first part, printed at the foot of the kept group, stays with it there
// (moved along they would fill the next column as they fill this one), and
// the rest of the row goes on in the next column; none of its lines is
// dropped.
TEST_F(LayoutCauses, ARowSplitAtTheFootOfAKeptGroupGoesOnWithAllItsLines)
{
    TextWorld w;
    w.Page->SetColumnCount(2);
    w.Page->FmmColumnGap = 0;
    QStringList lines;
    for (int i = 1; i <= 12; ++i)
        lines << QStringLiteral("L%1").arg(i);
    Sales data(CauseRows({"R1", "R2", "R3", "R4", "R5", "R6", lines.join("\r\n")}));
    w.Memo(w.Band<TDQBandReportTitle>("T", 0, 10), "t", "TITLE");
    auto *group = w.Band<TDQBandGroupHeader>("G", 12, 10);
    group->FGroupCondition = "[Sales.Amount] > 0";
    group->SetKeepTogether(true);
    w.Memo(group, "g", "G");
    auto *m = w.Band<TDQBandMasterData>("M", 24, 5);
    m->SetDataSetName("Sales");
    m->SetAllowSplit(true);
    m->SetStretched(true);
    w.Memo(m, "row", "[Sales.Region]")->SetStretched(true);
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_TRUE(w.Report.Build().Warnings.isEmpty()) << w.Report.Build().Warnings.join(u'\n').toStdString();
    // (The dump writes a line break as \n.)
    EXPECT_EQ(templateparts::BuildTextsAt(w.Report),
              "TITLE@1,0 G@1,10 R1@1,20 R2@1,25 R3@1,30 R4@1,35 R5@1,40 R6@1,45 "
              "L1\\nL2\\nL3\\nL4\\nL5\\nL6\\nL7@1,50 L8\\nL9\\nL10\\nL11\\nL12@41,10");
}

// A row of a band printed across goes on beside the row before it, above
// where the keep its footer asks for began: the kept part is measured from
// the row's top, so a row that splits over the whole column is not moved
// along to fill the next page as well, and none of its lines is dropped.
TEST_F(LayoutCauses, AKeptRowBesideTheRowBeforeItCountsFromItsOwnTop)
{
    ExpectLayoutHolds("paper=short rows=7 text=pastpage split=allowsplit masterkeep=keepfooter datafooter=footer "
                      "pagefooter=all bandcolumns=across2");
}

// A band in columns printed downwards that fits in none of the columns left
// on its page (they all start where this one did) goes on to the next page
// at once: no headers are printed again over columns that hold no row, and
// the column footer lands below the rows, not over them.
TEST_F(LayoutCauses, ABandThatFitsNoColumnLeftGoesOnWithoutHeadersOverThem)
{
    ExpectLayoutHolds("paper=A4 rows=7 groupsize=2 groups=1 groupopt=keeptogether text=pastpage split=allowsplit "
                      "title=title pageheader=all pagefooter=all columnbands=both pagecolumns=2 bandcolumns=down2");
}

// A group footer (a band after a band's downward columns) finds no room
// below the columns and moves with the kept part to the next page. The
// columns' band goes on where its rows ended in their last column, not
// where the footer would have started below all columns (the page's
// column footer went past the bottom); the footer starts at the left of
// the columns, below every one of them, not in the last column (the rows
// after it went on in a column past the page's right).
TEST_F(LayoutCauses, AFooterMovedWithDownwardColumnsStartsBelowThemAtTheirLeft)
{
    for (const char *choices :
         {"paper=short rows=7 groupsize=5 groups=2 groupopt=keepfooter levels=2 child=child dataheader=reprintcol "
          "pageheader=all columnbands=both bandcolumns=down2",
          "paper=short rows=300 groupsize=5 groups=1 groupopt=keepfooter levels=3 text=lines3 child=child "
          "dataheader=reprint bandcolumns=down2"}) {
        SCOPED_TRACE(choices);
        ExpectLayoutHolds(choices);
    }
}

// A row kept with its child band (the band keeps its footer: keeping starts
// again at every record) goes on in the next band column, where the header
// is printed again above it; the child finds no room there and the row moves
// with it to the next page. The header printed again for that column stays
// behind: the new page prints the header itself, once, above the row.
TEST_F(LayoutCauses, AKeptRowMovedFromALaterColumnLeavesItsHeaderBehind)
{
    auto Lines = [](const QString &aStem, int aCount) {
        QStringList lines;
        for (int i = 1; i <= aCount; ++i)
            lines << aStem + QString::number(i);
        return lines.join(QStringLiteral("\r\n"));
    };
    const struct
    {
        const char *Name;
        bool Across;
    } cases[] = {
        {"columns across", true},
        {"columns downwards", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TextWorld w;
        Sales data(CauseRows({"A", Lines("B", 12)}));
        w.Memo(w.Band<TDQBandReportTitle>("T", 60, 10), "t", "T");
        auto *h = w.Band<TDQBandHeader>("H", 0, 5);
        h->SetReprintOnNewPage(true);
        h->SetReprintOnNewColumn(true);
        w.Memo(h, "h", "H");
        auto *m = w.Band<TDQBandMasterData>("M", 10, 5);
        m->SetDataSetName("Sales");
        SetTwoColumns(m, 40000, c.Across);
        m->SetKeepFooter(true);
        m->SetStretched(true);
        w.Memo(m, "row", "[Sales.Region]")->SetStretched(true);
        m->SetChildBandName("C");
        w.Memo(w.Band<TDQBandChild>("C", 20, 20), "c", "C[Sales.Amount]");
        w.Memo(w.Band<TDQBandFooter>("F", 50, 5), "f", "F");
        // (The dump writes a line break as \n.)
        EXPECT_EQ(templateparts::BuildTextsAt(w.Report),
                  "T@1,0 H@1,10 A@1,15 C1@1,20 | "
                  "H@1,0 B1\\nB2\\nB3\\nB4\\nB5\\nB6\\nB7\\nB8\\nB9\\nB10\\nB11\\nB12@1,5 C2@1,53 F@1,73");
    }
}

// A kept group prints its first rows in two band columns across; the header
// printed again for the second column stands in the header row above the
// group, beside the header the page began with. The group finds no room for
// its last rows and moves to the next page, where the page begins with the
// header again: the copy lands level with it, the group right below it, and
// the rows going on in the second column print no second copy over it.
// Pushed down by the header row's height, the group took more room than it
// moved for: its last rows printed over the rows above them, or a column
// footer over the page footer.
TEST_F(LayoutCauses, AHeaderCopyAboveAMovedGroupStaysInTheHeaderRow)
{
    QStringList regions;
    for (int i = 0; i < 7; ++i)
        regions << "A";
    for (int i = 0; i < 6; ++i)
        regions << "B";
    TextWorld w;
    Sales data(CauseRows(regions));
    auto *h = w.Band<TDQBandHeader>("H", 0, 5);
    h->SetDataBandName("M");
    h->SetReprintOnNewPage(true);
    h->SetReprintOnNewColumn(true);
    w.Memo(h, "h", "H");
    auto *g = w.Band<TDQBandGroupHeader>("G", 10, 5);
    g->FGroupCondition = "[Sales.Region]";
    g->SetKeepTogether(true);
    w.Memo(g, "g", "G[Sales.Region]");
    auto *m = w.Band<TDQBandMasterData>("M", 20, 20);
    m->SetDataSetName("Sales");
    SetTwoColumns(m, 40000, true);
    w.Memo(m, "row", "[Sales.Region][Sales.Amount]");
    EXPECT_EQ(templateparts::BuildTextsAt(w.Report),
              "GA@1,0 H@1,5 A1@1,10 H@41,5 A2@41,10 A3@1,30 A4@41,30 A5@1,50 A6@41,50 | H@1,0 A7@1,5 | "
              "H@1,0 GB@1,5 B8@1,10 B9@41,10 B10@1,30 B11@41,30 H@41,0 B12@1,50 B13@41,50");
}

// A kept group's first row finds room in neither band column printed
// downwards and the group moves to the next page: the header printed again
// over the second column, which the group leaves empty, stays behind. The
// new page prints that header over the second column when the rows reach it.
TEST_F(LayoutCauses, AHeaderPrintedAgainOverAColumnAKeptGroupLeavesEmptyStaysBehind)
{
    TextWorld w;
    Sales data(CauseRows({"A", "B1\r\nB2\r\nB3\r\nB4\r\nB5\r\nB6\r\nB7\r\nB8\r\nB9\r\nB10\r\nB11", "C", "D", "E", "F",
                          "G"}));
    w.Memo(w.Band<TDQBandReportTitle>("T", 70, 10), "t", "T");
    auto *h = w.Band<TDQBandHeader>("H", 0, 5);
    h->SetReprintOnNewPage(true);
    h->SetReprintOnNewColumn(true);
    w.Memo(h, "h", "H");
    auto *g = w.Band<TDQBandGroupHeader>("G", 10, 10);
    g->FGroupCondition = "[Sales.Amount] > 1";
    g->SetKeepTogether(true);
    w.Memo(g, "g", "G[Sales.Amount]");
    auto *m = w.Band<TDQBandMasterData>("M", 30, 5);
    m->SetDataSetName("Sales");
    SetTwoColumns(m, 40000, false);
    m->SetStretched(true);
    w.Memo(m, "row", "[Sales.Region]")->SetStretched(true);
    // (The dump writes a line break as \n.)
    EXPECT_EQ(templateparts::BuildTextsAt(w.Report),
              "T@1,0 G1@1,10 H@1,20 A@1,25 | "
              "H@1,0 G2@1,5 B1\\nB2\\nB3\\nB4\\nB5\\nB6\\nB7\\nB8\\nB9\\nB10\\nB11@1,15 C@1,59 D@1,64 E@1,69 F@1,74 "
              "H@41,0 G@41,15");
}

// A band kept whole (not the first band of its level) inside which each
// group keeps its header with its rows: where the band's part holds a
// page's lines and cannot move, the group's own part still can, so the
// header of the group a line limit breaks goes on with its first row.
TEST_F(LayoutCauses, AKeptGroupMovesWhereTheKeptBandAroundItCannot)
{
    TextWorld w;
    Sales data(CauseRows({"A", "A", "B", "B", "C"}));
    auto *first = w.Band<TDQBandMasterData>("X", 0, 5);
    first->SetDataSetName("1");
    w.Memo(first, "x", "X");
    auto *group = w.Band<TDQBandGroupHeader>("G", 10, 5);
    group->FGroupCondition = "[Sales.Region]";
    group->SetMasterBand("M");
    group->SetKeepTogether(true);
    w.Memo(group, "g", "G[Sales.Region]");
    auto *m = w.Band<TDQBandMasterData>("M", 20, 5);
    m->SetDataSetName("Sales");
    m->SetKeepTogether(true);
    m->SetLinesPerPage(4);
    w.Memo(m, "row", "R[Sales.Amount]");
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(templateparts::DumpPages(
                  w.Report, [](const QString &l) { return templateparts::TextOf(l); }, " ", "|")
                  .toStdString(),
              "X GA R1 R2 GB R3 R4|GC R5");
}

// A record asks for a new page (NewPageCondition) while the header of its
// group still waits for a row (the group's first record printed nothing):
// the header waits on and prints above that row after the break, not alone
// at the foot of the page before it. Where the group's own break (its
// header's NewPageAfter) began the page, the page holds nothing to leave
// and the row prints there.
TEST_F(LayoutCauses, AHeaderWaitingForItsRowPrintsAfterTheBreakTheRowAsksFor)
{
    for (const bool newPageAfter : {false, true}) {
        SCOPED_TRACE(newPageAfter ? "a page for each group" : "groups go on on the page");
        TextWorld w;
        Sales data(CauseRows({"A", "B", "B"}));
        w.Memo(w.Band<TDQBandPageHeader>("PH", 0, 5), "ph", "P[_DQ_Page]");
        auto *group = w.Band<TDQBandGroupHeader>("G", 10, 5);
        group->FGroupCondition = "[Sales.Region]";
        group->SetNewPageAfter(newPageAfter);
        w.Memo(group, "g", "G[Sales.Region]");
        auto *m = w.Band<TDQBandMasterData>("M", 20, 5);
        m->SetDataSetName("Sales");
        m->SetNewPageCondition("[Sales.Amount] = 3");
        w.Memo(m, "row", "R[Sales.Amount]");
        // Row 2, the first of group B, has no detail: it prints nothing.
        auto *d = w.Band<TDQBandDetailData>("D", 30, 5);
        d->SetDataSetName("1");
        d->SetMasterBand("M");
        d->FGroupCondition = "[Sales.Amount] <> 2";
        w.Memo(d, "det", "D[Sales.Amount]");
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(templateparts::DumpPages(
                      w.Report, [](const QString &l) { return templateparts::TextOf(l); }, " ", "|")
                      .toStdString(),
                  "P1 GA R1 D1|P2 GB R3 D3");
    }
}

// A stretched row taller than any page, after rows printed on the page,
// moves to the next page; its group's header, kept with it (KeepTogether
// or KeepFooter), goes along, and the row splits below it there, as it
// would split on any page, not leaving the header alone at the foot of the
// page before. The same for a row a page holds whole, but not below its
// kept header: it would split below the header on any page.
TEST_F(LayoutCauses, AHeaderGoesOnWithARowNoPageHoldsWhole)
{
    const auto lines = [](int aCount, int aFrom = 1) {
        QStringList l;
        for (int i = aFrom; i <= aCount; ++i)
            l << QStringLiteral("L%1").arg(i);
        return l.join("\\n");
    };
    const struct
    {
        int Lines;
        QString Pages;
    } cases[] = {
        {30, "G1@1,0 A@1,10 F1@1,15 | G2@1,0 " + lines(17) + "@1,10 | " + lines(30, 18) + "@1,0 F2@1,52"},
        {18, "G1@1,0 A@1,10 F1@1,15 | G2@1,0 " + lines(17) + "@1,10 | L18@1,0 F2@1,5"},
    };
    for (const auto &c : cases)
        for (const bool footer : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 lines, %2")
                             .arg(c.Lines)
                             .arg(footer ? "kept with the footer" : "kept together")
                             .toStdString());
            TextWorld w;
            Sales data(CauseRows({"A", lines(c.Lines).replace("\\n", "\r\n")}));
            auto *group = w.Band<TDQBandGroupHeader>("G", 0, 10);
            group->FGroupCondition = "[Sales.Amount]";
            group->SetKeepTogether(!footer);
            group->SetKeepFooter(footer);
            w.Memo(group, "g", "G[Sales.Amount]");
            auto *m = w.Band<TDQBandMasterData>("M", 12, 5);
            m->SetDataSetName("Sales");
            m->SetStretched(true);
            w.Memo(m, "row", "[Sales.Region]")->SetStretched(true);
            w.Memo(w.Band<TDQBandGroupFooter>("F", 20, 5), "f", "F[Sales.Amount]");
            ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
            // (The dump writes a line break as \n.)
            EXPECT_EQ(templateparts::BuildTextsAt(w.Report), c.Pages.toStdString());
        }
    // The matrix's layouts that showed the second, with one and three page
    // columns.
    ExpectLayoutsHold({
        "rows=300 groups=1 groupopt=keepfooter text=pastpage",
        "rows=7 groups=2 groupopt=keeptogether text=pastpage",
        "paper=short rows=300 groupsize=1 groups=1 groupopt=keepfooter levels=1 text=pastpage split=off "
        "masterkeep=none child=child dataheader=none datafooter=none title=none summary=none pageheader=none "
        "pagefooter=none columnbands=none overlay=none break=condition blank=off linesperpage=4 pagecolumns=3 "
        "bandcolumns=down2 passes=1 range=none subreport=childtitle reportpages=2 empty=subset",
    });
}

// Kept group headers that start a page column (moved there for room, or
// kept with the row's footers) and a stretched row in band columns printed
// downwards that fits below them in no column of any page: the row prints
// (and splits) below them where they stand, with its child band kept with
// it or not, not on in the next column or page with the headers left
// alone at the top of theirs.
TEST_F(LayoutCauses, ARowSplitsBelowItsKeptHeadersStartingAColumn)
{
    ExpectLayoutsHold({
        "rows=7 groups=2 groupopt=keepfooter text=pastpage child=keepchild pagecolumns=3 bandcolumns=down2",
        "rows=7 groups=2 groupopt=keeptogether text=pastpage blank=autoappend pagecolumns=3 bandcolumns=down2",
        "paper=short rows=7 groupsize=1 groups=2 groupopt=keeptogether levels=3 text=pastpage split=allowsplit "
        "masterkeep=none child=child dataheader=reprintcol datafooter=none title=none summary=aligned "
        "pageheader=all pagefooter=none columnbands=none overlay=overlay break=none blank=autoappend "
        "linesperpage=0 pagecolumns=3 bandcolumns=down2 passes=2 range=after subreport=fixed reportpages=1 "
        "empty=nosubset",
        "paper=short rows=300 groupsize=1 groups=2 groupopt=keepfooter levels=3 text=pastpage split=allowsplit "
        "masterkeep=keepfooter child=keepchild dataheader=reprintcol datafooter=footer title=title summary=none "
        "pageheader=notfirst pagefooter=none columnbands=none overlay=none break=none blank=off linesperpage=0 "
        "pagecolumns=3 bandcolumns=down2 passes=1 range=before subreport=childtitle reportpages=2 "
        "empty=subset",
    });
}

// Kept group headers and a data header start the second of three page
// columns below a tall title; the row after them, in band columns printed
// downwards, fits below them in neither that column nor the third (both
// begin below the title), but does on the next page. The headers go on
// with the row to that page, not left alone at the top of their column
// while the row starts the band columns of the next one.
TEST_F(LayoutCauses, KeptHeadersGoOnWithARowInBandColumnsToThePageThatHoldsThem)
{
    ExpectLayoutsHold({
        "paper=short rows=7 groupsize=30 groups=2 groupopt=keeptogether levels=3 text=lines3 split=allowsplit "
        "masterkeep=keepfooter child=none dataheader=header datafooter=aligned title=title summary=aligned "
        "pageheader=all pagefooter=notlast columnbands=none overlay=overlay break=none blank=autoappend "
        "linesperpage=4 pagecolumns=3 bandcolumns=down2 passes=1 range=before subreport=childtitle "
        "reportpages=1 empty=nosubset",
        "paper=short rows=300 groupsize=2 groups=2 groupopt=keeptogether levels=1 text=lines3 split=off "
        "masterkeep=keeptogether child=keepchild dataheader=header datafooter=aligned title=title summary=none "
        "pageheader=none pagefooter=all columnbands=none overlay=overlay break=condition blank=off "
        "linesperpage=0 pagecolumns=3 bandcolumns=down2 passes=2 range=before subreport=childtitle "
        "reportpages=1 empty=subset",
    });
}

// Two kept groups: the inner group's header breaks at a page column's
// foot, and the outer group's header goes on with it to the next page.
// There they hold no row yet, and the row after them, taller than any
// page and allowed to split only where nothing printed before it, splits
// below them: counted as rows of the part, the rows the part left behind
// moved the row on alone to the next column.
TEST_F(LayoutCauses, AnInnerKeptPartMovedOnHoldsNoRowsItLeftBehind)
{
    ExpectLayoutHolds("paper=short rows=300 groupsize=1 groups=2 groupopt=keeptogether levels=2 text=pastpage "
                      "split=off masterkeep=keeptogether child=keepchild dataheader=header datafooter=aligned "
                      "title=title summary=summary pageheader=none pagefooter=all columnbands=none overlay=overlay "
                      "break=filter blank=off linesperpage=4 pagecolumns=2 bandcolumns=1 passes=2 range=before "
                      "subreport=childsummary reportpages=2reset empty=subset");
}

// A row that may split, in band columns printed downwards, finds no room
// below its kept group header: it splits only where nothing printed before
// it, so it needs its whole height where it goes. The next page column,
// below the same title, holds the header and the row no better: both go
// on to the next page, not the header alone to that column.
TEST_F(LayoutCauses, AKeptHeaderSkipsAColumnItsSplittingRowDoesNotFitIn)
{
    TextWorld w;
    w.Page->SetColumnCount(2);
    w.Page->FmmColumnGap = 0;
    Sales data(CauseRows({"A"}));
    w.Memo(w.Band<TDQBandReportTitle>("T", 0, 50), "t", "TITLE");
    auto *group = w.Band<TDQBandGroupHeader>("G", 52, 10);
    group->FGroupCondition = "[Sales.Region]";
    group->SetKeepTogether(true);
    w.Memo(group, "g", "G[Sales.Region]");
    auto *m = w.Band<TDQBandMasterData>("M", 64, 25);
    m->SetDataSetName("Sales");
    m->SetAllowSplit(true);
    m->SetColumns(2);
    m->FmmColumnWidth = 20000;
    m->FmmColumnGap = 0;
    m->SetPrintColumnFirst(false);
    w.Memo(m, "row", "R[Sales.Amount]");
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(templateparts::BuildTextsAt(w.Report), "TITLE@1,0 | GA@1,0 R1@1,10");
}

// A record asks for a new page (NewPageCondition) and the next one prints
// nothing; the group footer after it finds no room in the page column and
// moves to the next one, below the data header printed again there. That
// header is no row of the records: the break waits on for the next group's
// first row, and the header is not printed twice at the top of the page
// the break begins.
TEST_F(LayoutCauses, AHeaderPrintedAgainInANewColumnTakesNoBreakARecordHolds)
{
    ExpectLayoutHolds("paper=short rows=300 groupsize=30 groups=2 groupopt=plain levels=2 text=lines3 split=off "
                      "masterkeep=none child=none dataheader=reprint datafooter=none title=none summary=none "
                      "pageheader=none pagefooter=none columnbands=none overlay=none break=condition blank=off "
                      "linesperpage=0 pagecolumns=2 bandcolumns=down2 passes=1 range=none subreport=none "
                      "reportpages=1 empty=nosubset");
}

// Page columns with no gap, a title of 50 mm and a row of 25 mm above a
// kept group header grouping on the Sales field aField, for the master
// band "M" the test adds below it.
static void TallTitleAboveAKeptGroup(TextWorld &w, int aColumns, const QString &aField)
{
    w.Page->SetColumnCount(aColumns);
    w.Page->FmmColumnGap = 0;
    w.Memo(w.Band<TDQBandReportTitle>("T", 0, 50), "t", "TITLE");
    auto *first = w.Band<TDQBandMasterData>("X", 52, 25);
    first->SetDataSetName("1");
    w.Memo(first, "x", "X");
    auto *group = w.Band<TDQBandGroupHeader>("G", 80, 10);
    group->FGroupCondition = "[Sales." + aField + "]";
    group->SetMasterBand("M");
    group->SetKeepTogether(true);
    w.Memo(group, "g", "G[Sales." + aField + "]");
}

// A kept group header that found no room in the first page column starts
// the second one, below a tall title as the first; its row finds no room
// there either. The next page's columns begin higher: the header goes on
// with the row, not left alone at the top of the column. With a third page
// column, as short, that holds it with its row no better, it still goes on
// to the next page; so it does where the row prints in band columns
// downwards.
TEST_F(LayoutCauses, AKeptHeaderStartingAShortColumnGoesOnWithItsRow)
{
    for (int columns : {2, 3}) {
        for (bool bandColumns : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 page columns, %2 band columns")
                             .arg(columns)
                             .arg(bandColumns ? 2 : 1)
                             .toStdString());
            TextWorld w;
            Sales data(CauseRows({"A"}));
            TallTitleAboveAKeptGroup(w, columns, "Region");
            auto *m = w.Band<TDQBandMasterData>("M", 92, 25);
            m->SetDataSetName("Sales");
            if (bandColumns)
                SetTwoColumns(m, 20000, false);
            w.Memo(m, "row", "R[Sales.Amount]");
            ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
            EXPECT_EQ(templateparts::BuildTextsAt(w.Report), "TITLE@1,0 X@1,50 | GA@1,0 R1@1,10");
        }
    }
    // The matrix's layouts that showed it in band columns, below a tall
    // title and below a child sub-report in the title.
    ExpectLayoutsHold({
        "paper=A4 rows=300 groups=1 groupopt=keepfooter text=pastpage dataheader=reprintcol title=title "
        "pagefooter=notlast columnbands=both blank=autoappend pagecolumns=3 bandcolumns=down2 passes=2",
        "paper=A4 rows=7 groupsize=1 groups=2 groupopt=keepfooter levels=3 text=pastpage split=off "
        "masterkeep=keeptogether child=keepchild dataheader=reprint datafooter=footer title=none summary=none "
        "pageheader=notfirst pagefooter=notlast columnbands=none overlay=overlay break=filter blank=off "
        "linesperpage=4 pagecolumns=3 bandcolumns=down2 passes=2 range=after subreport=childtitle "
        "reportpages=2reset empty=nosubset",
    });
}

// A data header printed again in each band column finds no room at the foot
// of a page column and moves on to the next one. Its copy in the next band
// column prints beside it there, not at the foot it left: printed down
// there, it broke the page under the row that asked for it, and that row's
// band columns went on from the old page's top, leaving a column footer
// over no row with the previous column's totals.
TEST_F(LayoutCauses, AHeaderMovedToANewColumnPrintsItsCopiesBesideIt)
{
    ExpectLayoutHolds("paper=short rows=300 groupsize=5 groups=1 groupopt=plain levels=1 text=pastpage split=off "
                      "masterkeep=none child=keepchild dataheader=reprintcol datafooter=none title=none "
                      "summary=none pageheader=all pagefooter=all columnbands=both overlay=none break=none "
                      "blank=off linesperpage=0 pagecolumns=2 bandcolumns=down2 passes=1 range=before "
                      "subreport=childtitle reportpages=1 empty=ifempty");
}

// Kept group headers start the second page column under the data header
// printed again there; the data header itself then finds no room below
// them. The third column prints that header again above them too, so it
// holds them no better: they go on with the header and the row to the next
// page, not left alone at the foot of their column.
TEST_F(LayoutCauses, KeptHeadersUnderAReprintedHeaderGoOnToThePageThatHoldsThem)
{
    ExpectLayoutHolds("paper=short rows=7 groupsize=5 groups=2 groupopt=keeptogether levels=3 text=lines3 "
                      "split=allowsplit masterkeep=keeptogether child=none dataheader=reprintcol "
                      "datafooter=footer title=title summary=none pageheader=all pagefooter=notlast "
                      "columnbands=none overlay=none break=none blank=autoappend linesperpage=0 pagecolumns=3 "
                      "bandcolumns=1 passes=2 range=before subreport=childtitle reportpages=2reset "
                      "empty=ifempty");
}

// A group kept together over two band columns printed downwards, its data
// header printed again over the second: below a tall title the group finds
// no room and moves to the next page, where its rows fit in the first
// column (the copy of the header stays behind). When the rows go on into
// the second column there, the header prints again above them.
TEST_F(LayoutCauses, AHeaderAgainInAColumnPrintsOverTheColumnsOfThePageAKeptGroupMovedTo)
{
    TextWorld w;
    Sales data(CauseRows(QStringList(7, "A")));
    w.Memo(w.Band<TDQBandReportTitle>("T", 0, 50), "title", "TITLE");
    auto *g = w.Band<TDQBandGroupHeader>("G", 50, 10);
    g->FGroupCondition = "[Sales.Region]";
    g->SetKeepTogether(true);
    w.Memo(g, "g", "G");
    auto *h = w.Band<TDQBandHeader>("H", 60, 10);
    h->SetDataBandName("M");
    h->SetReprintOnNewColumn(true);
    w.Memo(h, "h", "H");
    auto *m = w.Band<TDQBandMasterData>("M", 70, 10);
    m->SetDataSetName("Sales");
    SetTwoColumns(m, 40000, false);
    w.Memo(m, "row", "R[Sales.Amount]");
    for (bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        w.Report.FDoublePass = twoPasses;
        EXPECT_EQ(templateparts::BuildTextsAt(w.Report),
                  "TITLE@1,0 | G@1,0 H@1,10 R1@1,20 R2@1,30 R3@1,40 R4@1,50 R5@1,60 R6@1,70 H@41,10 R7@41,20");
    }
}

// A row taller than any page, in two band columns printed downwards, below
// its group's header printed again on every page: the next page gives it
// no more room than the first, so it splits below the header there
// instead of moving on and leaving the header alone on the first page.
TEST_F(LayoutCauses, ARowNoPageHoldsInDownwardColumnsSplitsBelowItsHeader)
{
    for (bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        RestartWorld t({"A"});
        t.W.Report.FDoublePass = twoPasses;
        t.Group->SetResetPageNo(false);
        t.Group->SetReprintOnNewPage(true);
        SetTwoColumns(t.Master, 40000, false);
        t.Master->SetStretched(true);
        t.Master->SetAllowSplit(true);
        t.Master->FmmHeight = 5000;
        t.Row->SetStretched(true);
        QString text = t.Data.Rows[0][1].AsString();
        for (int l = 2; l <= 16; ++l)
            text += QStringLiteral("\r\n%1").arg(l);
        t.Data.Rows[0][1] = Variant(text);
        ASSERT_TRUE(t.W.Build()) << t.W.Report.ErrorMsg.toStdString();
        EXPECT_EQ(t.W.Texts("g").toStdString(), "A|A") << t.W.Texts("").toStdString();
        EXPECT_EQ(t.W.Cells("row").toStdString(), "20+50 20+16") << t.W.Texts("").toStdString();
    }
}

// A row kept with its child band meets the page's end right below its group
// header (kept together, or with its footer). With the child it fits no new
// page, or none below that header: moving it on leaves the header alone at
// the foot or the top of its page while the row splits (or parts from its
// child) on the next page all the same. It prints below its header as a
// row without the keep would. In one and two page columns, in band columns
// printed downwards and across, and in one band column.
TEST_F(LayoutCauses, ARowKeptWithItsChildThatNoPageHoldsStaysWithItsHeader)
{
    static const char *const layouts[] = {
        // Taller with its child than any page, below a header kept with its
        // footer at the top of a page.
        "paper=short rows=7 groupsize=1 groups=1 groupopt=keepfooter levels=1 text=pastpage split=off "
        "masterkeep=none child=keepchild dataheader=none datafooter=footer title=title summary=aligned "
        "pageheader=all pagefooter=notlast columnbands=none overlay=none break=condition blank=autoappend "
        "linesperpage=0 pagecolumns=1 bandcolumns=down2 passes=1 range=main subreport=childsummary "
        "reportpages=1 empty=nosubset",
        "paper=short rows=7 groupsize=1 groups=1 groupopt=keepfooter levels=1 text=pastpage split=off "
        "masterkeep=none child=keepchild dataheader=none datafooter=footer title=title summary=aligned "
        "pageheader=all pagefooter=notlast columnbands=none overlay=none break=condition blank=autoappend "
        "linesperpage=0 pagecolumns=1 bandcolumns=1 passes=1 range=main subreport=childsummary "
        "reportpages=1 empty=nosubset",
        // A page holds it with its child, but not below the kept header
        // that starts it.
        "paper=A4 rows=7 groupsize=1 groups=1 groupopt=keeptogether levels=1 text=pastpage split=allowsplit "
        "masterkeep=none child=keepchild dataheader=header datafooter=footer title=none summary=summary "
        "pageheader=all pagefooter=all columnbands=both overlay=overlay break=none blank=autoappend "
        "linesperpage=0 pagecolumns=1 bandcolumns=down2 passes=2 range=after subreport=childtitle "
        "reportpages=1 empty=ifempty",
        // Page columns.
        "paper=short rows=7 groupsize=1 groups=1 groupopt=keepfooter levels=2 text=pastpage split=allowsplit "
        "masterkeep=keepfooter child=keepchild dataheader=header datafooter=aligned title=title summary=none "
        "pageheader=none pagefooter=all columnbands=both overlay=none break=filter blank=autoappend "
        "linesperpage=4 pagecolumns=2 bandcolumns=down2 passes=2 range=before subreport=childtitle "
        "reportpages=1 empty=nosubset",
        "paper=short rows=7 groupsize=1 groups=2 groupopt=keepfooter levels=2 text=pastpage split=off "
        "masterkeep=none child=keepchild dataheader=none datafooter=footer title=title summary=none "
        "pageheader=none pagefooter=notlast columnbands=both overlay=none break=filter blank=off "
        "linesperpage=4 pagecolumns=3 bandcolumns=1 passes=1 range=none subreport=childtitle reportpages=1 "
        "empty=subset",
        "paper=short rows=7 groupsize=1 groups=2 groupopt=keeptogether levels=2 text=pastpage split=off "
        "masterkeep=none child=keepchild dataheader=reprintcol datafooter=footer title=title summary=none "
        "pageheader=notfirst pagefooter=none columnbands=both overlay=none break=filter blank=off "
        "linesperpage=0 pagecolumns=2 bandcolumns=across2 passes=2 range=before subreport=childtitle "
        "reportpages=2reset empty=subset",
    };
    for (const char *layout : layouts) {
        SCOPED_TRACE(layout);
        ExpectLayoutHolds(layout);
    }
}

// A kept group header starts the second of three page columns below a tall
// title; its row, stretched, does not fit below it with its child band
// (KeepChild) and moves on. Where the row goes it needs room for its child
// as well, not only for a first line as a row split there would: the third
// column holds the header with them no better, the next page does. The
// header goes on with the row and its child, not left alone at the top of
// its column.
TEST_F(LayoutCauses, AKeptHeaderGoesOnWithARowThatMovesToKeepItsChild)
{
    {
        TextWorld w;
        Sales data(CauseRows({"A1\r\nA2\r\nA3\r\nA4\r\nA5"}));
        TallTitleAboveAKeptGroup(w, 3, "Amount");
        auto *m = w.Band<TDQBandMasterData>("M", 92, 5);
        m->SetDataSetName("Sales");
        m->SetStretched(true);
        m->SetKeepChild(true);
        m->SetChildBandName("C");
        w.Memo(m, "row", "[Sales.Region]")->SetStretched(true);
        w.Memo(w.Band<TDQBandChild>("C", 99, 5), "c", "C[Sales.Amount]");
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(templateparts::BuildTextsAt(w.Report), "TITLE@1,0 X@1,50 | G1@1,0 A1\\nA2\\nA3\\nA4\\nA5@1,10 C1@1,30");
    }
    // The same below two kept group headers and a data header, with the
    // master's footer kept as well.
    ExpectLayoutHolds("paper=short rows=7 groupsize=1 groups=2 groupopt=keeptogether levels=2 text=lines3 "
                      "split=off masterkeep=keepfooter child=keepchild dataheader=header datafooter=footer "
                      "title=none summary=aligned pageheader=all pagefooter=notlast columnbands=both overlay=none "
                      "break=none blank=off linesperpage=0 pagecolumns=3 bandcolumns=1 passes=1 range=before "
                      "subreport=childtitle reportpages=1 empty=nosubset");
}

// A row kept with its child (KeepChild) that no page holds with it, right
// below its group's header: moving on gains nothing (the row parts from its
// child on any page) and would leave the header alone at the foot of its
// page, so the row splits below the header, whatever printed above that.
// (Below a title and no header, the keep rule still takes it on.)
TEST_F(LayoutCauses, ARowNoPageHoldsWithItsChildStaysBelowItsHeader)
{
    // Lines aFrom..aTo of the row's text as the pages show them.
    const auto lines = [](int aFrom, int aTo, const char *aJoin) {
        QStringList l;
        for (int i = aFrom; i <= aTo; ++i)
            l << QStringLiteral("L%1").arg(i);
        return l.join(QLatin1String(aJoin));
    };
    const struct
    {
        const char *Name;
        bool Title;
        QString Expected;
    } cases[] = {
        {"the header alone above it", false,
         "G@1,0 " + lines(1, 17, "\\n") + "@1,10 | " + lines(18, 25, "\\n") + "@1,0 C@1,32"},
        {"a title above the header", true,
         "T@1,0 G@1,10 " + lines(1, 15, "\\n") + "@1,20 | " + lines(16, 25, "\\n") + "@1,0 C@1,40"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TextWorld w;
        Sales data(CauseRows({lines(1, 25, "\r\n")}));
        if (c.Title)
            w.Memo(w.Band<TDQBandReportTitle>("T", 0, 10), "t", "T");
        auto *group = w.Band<TDQBandGroupHeader>("G", 10, 10);
        group->FGroupCondition = "[Sales.Amount]";
        w.Memo(group, "g", "G");
        auto *m = w.Band<TDQBandMasterData>("M", 20, 5);
        m->SetDataSetName("Sales");
        m->SetStretched(true);
        m->SetAllowSplit(true);
        m->SetKeepChild(true);
        m->SetChildBandName("C");
        w.Memo(m, "row", "[Sales.Region]")->SetStretched(true);
        w.Memo(w.Band<TDQBandChild>("C", 30, 5), "c", "C");
        EXPECT_EQ(templateparts::BuildTextsAt(w.Report), c.Expected.toStdString());
    }
    // The layout that showed it: the group header printed again on the
    // next page, above the row's second part.
    ExpectLayoutHolds("paper=short rows=300 groupsize=1 groups=1 groupopt=reprint levels=2 text=pastpage "
                      "split=allowsplit masterkeep=none child=keepchild dataheader=header datafooter=none "
                      "title=title summary=none pageheader=all pagefooter=all columnbands=both overlay=overlay "
                      "break=condition blank=autoappend linesperpage=0 pagecolumns=1 bandcolumns=down2 passes=1 "
                      "range=before subreport=childsummary reportpages=2 empty=nosubset");
}

// A record of a kept group prints no row (its details are empty), but the
// group breaks after it print headers and an empty inner group. The next
// record that does print takes them along when its kept part moves on:
// keeping does not restart at it, so the group's header is not left at
// the foot of the page above nothing but an empty inner group.
TEST_F(LayoutCauses, HeadersPrintedByARecordWithNoRowGoOnWithTheNextRow)
{
    for (const char *choices :
         {"rows=300 groupsize=2 groups=2 groupopt=keepfooter levels=2 text=pastpage child=keepchild "
          "pageheader=all pagefooter=all columnbands=both passes=2 empty=nosubset",
          "rows=300 groupsize=2 groups=2 groupopt=keepfooter levels=2 text=lines3 child=keepchild "
          "pageheader=all pagefooter=all columnbands=both passes=2 empty=nosubset",
          "paper=A4 rows=7 groupsize=2 groups=2 groupopt=keepfooter levels=3 blank=autoappend linesperpage=4 "
          "empty=nosubset",
          "rows=7 groupsize=2 groups=2 groupopt=keeptogether levels=2 text=lines3 masterkeep=keepfooter child=child "
          "dataheader=reprint datafooter=footer pageheader=all pagefooter=all passes=2 empty=nosubset"}) {
        SCOPED_TRACE(choices);
        ExpectLayoutHolds(choices);
    }
}

// A group kept together moves to the top of the next page, where its first
// inner group (kept together too) finds no room for all its rows below it.
// That inner group would fit a page of its own, but moved there it would
// leave the outer header alone on its page: it stays, and its last row goes
// on. The same where the outer group's first inner group prints no row, in a
// layout of the matrix.
TEST_F(LayoutCauses, AnInnerKeptGroupLeavesNoOuterHeaderWithoutARow)
{
    // (The first inner group's master row has no details: it prints none.)
    ExpectLayoutHolds("paper=short rows=7 groupsize=2 groups=2 groupopt=keeptogether levels=2 text=lines3 split=off "
                      "masterkeep=keepfooter child=child dataheader=reprint datafooter=footer title=none "
                      "summary=none pageheader=all pagefooter=all columnbands=none overlay=overlay break=none "
                      "blank=autoappend linesperpage=4 pagecolumns=1 bandcolumns=down2 passes=2 range=main "
                      "subreport=none reportpages=2 empty=nosubset");
    TextWorld w;
    Sales data(CauseRows(QStringList(7, "A")));
    w.Memo(w.Band<TDQBandReportTitle>("T", 0, 75), "title", "TITLE");
    auto *outer = w.Band<TDQBandGroupHeader>("G", 80, 10);
    outer->FGroupCondition = "1";
    outer->SetKeepTogether(true);
    w.Memo(outer, "g", "G");
    auto *inner = w.Band<TDQBandGroupHeader>("I", 90, 10);
    inner->FGroupCondition = "[Sales.Region]";
    inner->SetKeepTogether(true);
    w.Memo(inner, "i", "I[Sales.Region]");
    auto *m = w.Band<TDQBandMasterData>("M", 100, 10);
    m->SetDataSetName("Sales");
    w.Memo(m, "row", "R[Sales.Amount]");
    EXPECT_EQ(templateparts::BuildTextsAt(w.Report),
              "TITLE@1,0 | G@1,0 IA@1,10 R1@1,20 R2@1,30 R3@1,40 R4@1,50 R5@1,60 R6@1,70 | R7@1,0");
}

// Kept group headers start a page (or page column) with no page header,
// and their stretched row, in band columns printed downwards, finds no
// room below them. A band in such columns moves on before it splits, but
// the next page prints a page header: it holds the row no better with the
// headers, and they would stay behind alone. The row splits below them.
// With and without AllowSplit, in one and two page columns.
TEST_F(LayoutCauses, AStretchedRowBelowKeptHeadersStartingAPageSplitsThere)
{
    static const char *const layouts[] = {
        "paper=short rows=300 groupsize=1 groups=2 groupopt=keeptogether levels=2 text=pastpage split=allowsplit "
        "masterkeep=none child=keepchild dataheader=none datafooter=aligned title=none summary=summary "
        "pageheader=notfirst pagefooter=none columnbands=none overlay=overlay break=filter blank=autoappend "
        "linesperpage=4 pagecolumns=2 bandcolumns=down2 passes=2 range=main subreport=fixed reportpages=2reset "
        "empty=nosubset",
        "paper=short rows=300 groupsize=1 groups=2 groupopt=keeptogether levels=2 text=pastpage split=allowsplit "
        "masterkeep=none child=keepchild dataheader=none datafooter=aligned title=none summary=summary "
        "pageheader=notfirst pagefooter=none columnbands=none overlay=overlay break=filter blank=autoappend "
        "linesperpage=4 pagecolumns=1 bandcolumns=down2 passes=2 range=main subreport=fixed reportpages=2reset "
        "empty=nosubset",
        "paper=short rows=300 groupsize=1 groups=2 groupopt=keeptogether levels=2 text=pastpage split=off "
        "masterkeep=none child=keepchild dataheader=none datafooter=aligned title=none summary=summary "
        "pageheader=notfirst pagefooter=none columnbands=none overlay=overlay break=filter blank=autoappend "
        "linesperpage=4 pagecolumns=2 bandcolumns=down2 passes=2 range=main subreport=fixed reportpages=2reset "
        "empty=nosubset",
    };
    for (const char *layout : layouts) {
        SCOPED_TRACE(layout);
        ExpectLayoutHolds(layout);
    }
}

// A data band kept whole moves to the next page (or page column) when its
// next group's kept header finds no room; the header prints below what
// moved, and its own keeping begins there again: when its first row then
// finds no room either, the header goes on with it, not left at the foot
// under the group before.
TEST_F(LayoutCauses, AKeptHeaderAfterAMovedPartGoesOnWithItsRow)
{
    for (const char *choices :
         {"rows=7 groups=2 groupopt=keeptogether masterkeep=keeptogether blank=autoappend range=before",
          "paper=A4 rows=7 groups=2 groupopt=keeptogether masterkeep=keeptogether blank=autoappend pagecolumns=3 "
          "passes=2 range=before",
          "paper=A4 rows=7 groupsize=2 groups=1 groupopt=keepfooter text=lines3 masterkeep=keeptogether title=title "
          "pageheader=notfirst columnbands=both blank=autoappend bandcolumns=down2 passes=2 range=before",
          "rows=7 groups=1 groupopt=keeptogether text=lines3 masterkeep=keeptogether child=child pageheader=all "
          "pagefooter=all columnbands=both bandcolumns=down2 passes=2 range=before"}) {
        SCOPED_TRACE(choices);
        ExpectLayoutHolds(choices);
    }
}

// Kept group headers and the data header start the middle page column
// below a tall title; the row, printed in band columns across, finds no
// room below them, and the last column of the page is no taller. They go
// on with the row to the next page, not left above nothing in their column.
TEST_F(LayoutCauses, KeptHeadersAboveRowsAcrossGoOnToThePageThatHoldsThem)
{
    ExpectLayoutHolds("rows=300 groups=2 groupopt=keeptogether text=lines3 child=keepchild dataheader=header "
                      "title=title pagefooter=notlast pagecolumns=3 bandcolumns=across2 passes=2 range=before "
                      "subreport=childtitle");
}

// No row to print, PrintIfEmpty and blank rows: the data header finds no
// room below the title and the group headers and begins the next page,
// where the blank rows below it fill the form. That page holds the
// header's first print, not a header printed again.
TEST_F(LayoutCauses, TheDataHeaderAboveBlankRowsOfAnEmptyReportIsItsPagesContent)
{
    ExpectLayoutHolds("paper=short rows=0 groupsize=2 groups=2 groupopt=resetpageno levels=1 text=line split=allowsplit "
                      "masterkeep=none child=none dataheader=reprint datafooter=none title=title summary=none "
                      "pageheader=all pagefooter=notlast columnbands=both overlay=overlay break=none blank=autoappend "
                      "linesperpage=4 pagecolumns=1 bandcolumns=down2 passes=1 range=after subreport=childtitle "
                      "reportpages=2reset empty=ifempty");
}

// In two passes a group header shows its group's total, recorded by the
// first pass. A header that splits at the page's end shows its own
// group's total in its parts, as one that fits does, not the value the
// text held before (the last group's total).
TEST_F(LayoutCauses, ASplitHeaderShowsItsGroupsTotalOfTheFirstPass)
{
    // (B's header starts 4 mm above the page's end: its name prints
    // there, its total on the next page.)
    TextWorld w;
    w.Report.FDoublePass = true;
    Sales data(CauseRows({"A", "A", "B", "B", "C"}));
    w.Memo(w.Band<TDQBandReportTitle>("T", 0, 46), "title", "TITLE");
    auto *g = w.Band<TDQBandGroupHeader>("G", 60, 10);
    g->FGroupCondition = "[Sales.Region]";
    g->SetAllowSplit(true);
    w.Memo(g, "g", "[Sales.Region]");
    auto *total = templateparts::Add<TDQCalcMemoView>(w.Page, "total", 1, 0, 30, 5);
    total->FmmTop = g->FmmTop + 5000;
    total->Memo()->SetText("H=[Sales.Amount]");
    total->CalcOptions()->SetCalcType(dqdcSum);
    total->CalcOptions()->SetAggrBandName("M");
    auto *m = w.Band<TDQBandMasterData>("M", 75, 10);
    m->SetDataSetName("Sales");
    w.Memo(m, "row", "[Sales.Amount]");
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(w.Texts("g").toStdString(), "A,B|C") << w.Texts("").toStdString();
    EXPECT_EQ(w.Texts("total").toStdString(), "H=3|H=7,H=5") << w.Texts("").toStdString();
}

// A band kept together over downward band columns moves to the next page
// column by column; its group's footer and the next group's header then
// print across below the columns, and the next group's rows start their
// columns afresh below them: they read after the rows of the columns
// above, not after those of the first column.
TEST_F(LayoutCauses, DownwardColumnsStartAfreshBelowTheGroupBandsAcrossThem)
{
    for (const char *choices :
         {"paper=A4 rows=300 groupsize=30 groups=1 groupopt=reprint levels=1 text=lines3 split=off "
          "masterkeep=keeptogether child=none dataheader=none datafooter=footer title=title summary=summary "
          "pageheader=notfirst pagefooter=all columnbands=none overlay=none break=filter blank=off linesperpage=0 "
          "pagecolumns=1 bandcolumns=down2 passes=2 range=before subreport=childtitle reportpages=1 empty=nosubset",
          "paper=A4 rows=300 groupsize=5 groups=1 groupopt=keeptogether levels=1 text=lines3 split=allowsplit "
          "masterkeep=keepfooter child=keepchild dataheader=none datafooter=none title=title summary=summary "
          "pageheader=all pagefooter=all columnbands=none overlay=overlay break=filter blank=off linesperpage=4 "
          "pagecolumns=3 bandcolumns=down2 passes=1 range=before subreport=childsummary reportpages=1 empty=ifempty"}) {
        SCOPED_TRACE(choices);
        ExpectLayoutHolds(choices);
    }
}

// A row past the line limit moves to the next page column with its kept
// group header; below a tall title it finds no room there, nor in a later
// column, but does on the next page: it moves on whole, and the header,
// which would head nothing where it stands, goes along, also where the
// row may split.
TEST_F(LayoutCauses, AKeptHeaderGoesOnWithARowTheLineLimitMovedThatMovesOnWhole)
{
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "the row may split" : "the row splits only where nothing printed before it");
        TextWorld w;
        w.Page->SetColumnCount(3);
        w.Page->FmmColumnGap = 0;
        Sales data(CauseRows({"A", "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\nL8\r\nL9"}));
        w.Memo(w.Band<TDQBandReportTitle>("T", 0, 50), "t", "TITLE");
        auto *group = w.Band<TDQBandGroupHeader>("G", 50, 10);
        group->FGroupCondition = "[Sales.Amount]";
        group->SetKeepTogether(true);
        w.Memo(group, "g", "G[Sales.Amount]");
        auto *m = w.Band<TDQBandMasterData>("M", 60, 5);
        m->SetDataSetName("Sales");
        m->SetLinesPerPage(1);
        m->SetAllowSplit(split);
        m->SetStretched(true);
        w.Memo(m, "row", "[Sales.Region]")->SetStretched(true);
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(templateparts::BuildTextsAt(w.Report),
                  "TITLE@1,0 G1@1,50 A@1,60 | G2@1,0 L1\\nL2\\nL3\\nL4\\nL5\\nL6\\nL7\\nL8\\nL9@1,10");
    }
    // The matrix's layouts that showed it, in three page columns.
    ExpectLayoutsHold({
        "paper=A4 rows=7 groupsize=1 groups=2 groupopt=keeptogether levels=2 text=pastpage split=allowsplit "
        "masterkeep=none child=none dataheader=header datafooter=footer title=none summary=summary pageheader=none "
        "pagefooter=all columnbands=none overlay=overlay break=none blank=autoappend linesperpage=4 pagecolumns=3 "
        "bandcolumns=1 passes=2 range=before subreport=childtitle reportpages=2 empty=ifempty",
        "paper=A4 rows=7 groupsize=1 groups=2 groupopt=keeptogether levels=2 text=pastpage split=allowsplit "
        "masterkeep=none child=none dataheader=reprintcol datafooter=footer title=title summary=summary "
        "pageheader=notfirst pagefooter=all columnbands=none overlay=none break=filter blank=autoappend "
        "linesperpage=4 pagecolumns=3 bandcolumns=across2 passes=2 range=after subreport=childtitle "
        "reportpages=2reset empty=ifempty",
        "paper=A4 rows=7 groupsize=1 groups=1 groupopt=keepfooter levels=3 text=pastpage split=allowsplit "
        "masterkeep=keepfooter child=child dataheader=none datafooter=footer title=title summary=summary "
        "pageheader=all pagefooter=notlast columnbands=both overlay=overlay break=condition blank=autoappend "
        "linesperpage=4 pagecolumns=3 bandcolumns=across2 passes=2 range=after subreport=fixed reportpages=1 "
        "empty=nosubset",
    });
}

// A band of aFirstHeight mm above groups A and B (the group kept, with a
// child band where aChild), over kept rows two to a page; the pages built,
// "|" between pages.
namespace {
std::string BandGroupAndKeptRowsOfTwoLines(int aFirstHeight, bool aChild)
{
    const int groupTop = aFirstHeight + (aChild ? 5 : 0);
    const int rowTop = groupTop + (aChild ? 20 : 10);
    TextWorld w;
    Sales data(CauseRows({"A", "A", "B", "B"}));
    auto *first = w.Band<TDQBandMasterData>("X", 0, aFirstHeight);
    first->SetDataSetName("1");
    w.Memo(first, "x", "X");
    auto *group = w.Band<TDQBandGroupHeader>("G", groupTop, 10);
    group->FGroupCondition = "[Sales.Region]";
    group->SetMasterBand("M");
    w.Memo(group, "g", "G[Sales.Region]");
    if (aChild) {
        group->SetKeepTogether(true);
        group->SetChildBandName("C");
        w.Memo(w.Band<TDQBandChild>("C", groupTop + 10, 5), "c", "C");
    }
    auto *m = w.Band<TDQBandMasterData>("M", rowTop, 5);
    m->SetDataSetName("Sales");
    m->SetKeepTogether(true);
    m->SetLinesPerPage(2);
    w.Memo(m, "row", "R[Sales.Amount]");
    if (!w.Build())
        return "build failed: " + w.Report.ErrorMsg.toStdString();
    return templateparts::DumpPages(w.Report, [](const QString &l) { return templateparts::TextOf(l); }, " ", "|")
        .toStdString();
}
} // namespace

// A band kept whole (KeepTogether, after a band before it) and its kept
// group: the second group's header child finds no room at the page's foot,
// and the band's part moves to the next page whole. There its rows fill the
// page's lines, so the next row moves on alone; the second group's own
// part, which began inside the band's, still goes on with it, not left at
// the foot of the page the band's part landed on.
TEST_F(LayoutCauses, AKeptGroupInsideAKeptPartThatMovedStillGoesOnWithItsRow)
{
    EXPECT_EQ(BandGroupAndKeptRowsOfTwoLines(45, true), "X|GA C R1 R2|GB C R3 R4");
    ExpectLayoutsHold({
        "paper=short rows=300 groupsize=1 groups=2 groupopt=keeptogether levels=1 text=line split=allowsplit "
        "masterkeep=keeptogether child=none dataheader=none datafooter=none title=none summary=aligned "
        "pageheader=all pagefooter=notlast columnbands=none overlay=overlay break=filter blank=autoappend "
        "linesperpage=4 pagecolumns=3 bandcolumns=1 passes=1 range=before subreport=childsummary reportpages=2 "
        "empty=nosubset",
        "paper=A4 rows=7 groupsize=1 groups=2 groupopt=keeptogether levels=1 text=pastpage split=off "
        "masterkeep=keeptogether child=keepchild dataheader=reprint datafooter=none title=title summary=summary "
        "pageheader=none pagefooter=notlast columnbands=none overlay=none break=condition blank=autoappend "
        "linesperpage=0 pagecolumns=2 bandcolumns=down2 passes=1 range=before subreport=fixed reportpages=2 "
        "empty=subset",
    });
}

// A band kept whole whose rows fill the page's lines cannot move; the
// header of the next group, printed after its last row, goes on with the
// row the line limit moves to the next page, not left at the page's foot.
TEST_F(LayoutCauses, HeadersAfterTheLastRowOfAKeptPartThatStaysGoOnWithTheirRow)
{
    EXPECT_EQ(BandGroupAndKeptRowsOfTwoLines(10, false), "X GA R1 R2|GB R3 R4");
}

// Kept group headers start a page column (their row found no room below
// them in the one before); the one-line row, met for the first time, may
// split, but not one line of it fits below them there either. Where it
// goes it needs more room than it had here: the next column, as short,
// holds the headers and the row no better, so they go on together to the
// next page, whose columns begin higher.
TEST_F(LayoutCauses, KeptHeadersGoOnWithARowThatPlacedNothingBelowThem)
{
    ExpectLayoutHolds("paper=short rows=7 groupsize=1 groups=2 groupopt=keeptogether levels=3 text=pastpage "
                      "split=off masterkeep=keeptogether child=child dataheader=none datafooter=footer title=title "
                      "summary=aligned pageheader=all pagefooter=all columnbands=both overlay=overlay break=filter "
                      "blank=autoappend linesperpage=4 pagecolumns=3 bandcolumns=across2 passes=1 range=before "
                      "subreport=childtitle reportpages=1 empty=subset");
}

// The last record of a group prints nothing (its details are empty); the
// group's blank rows and footer then print under the master kept with its
// data footer. They end with the group's rows: the next group's first row
// keeps afresh and does not carry them to its page (a page of blank rows
// and a footer alone), where the next group's restarted numbers read on a
// page of the group before it.
TEST_F(LayoutCauses, TheFootersClosingAGroupStayWithItsRows)
{
    ExpectLayoutsHold({
        "paper=short rows=300 groupsize=30 groups=1 groupopt=resetpageno levels=3 text=pastpage "
        "masterkeep=keepfooter datafooter=footer title=title pagefooter=all columnbands=both blank=autoappend "
        "bandcolumns=down2 empty=nosubset",
        "paper=A4 rows=300 groupsize=30 groups=1 groupopt=resetpageno levels=3 text=pastpage split=off "
        "masterkeep=keepfooter child=keepchild dataheader=reprintcol datafooter=footer title=title "
        "summary=summary pageheader=notfirst pagefooter=all columnbands=both overlay=overlay break=none "
        "blank=autoappend linesperpage=0 pagecolumns=1 bandcolumns=down2 passes=1 range=after "
        "subreport=childtitle reportpages=1 empty=nosubset",
    });
}

// A row taller than any column, printed downwards, finds the second band
// column of its page column empty and splits there: its first part starts
// at that column's top, not at the Y where the first column ended, and the
// column footer prints below it, not over the rows of the first column. A
// row kept with its footer that splits so keeps its first part where it
// printed (measured from that column's top, it fills the room any column
// has): moved on, it would leave the rest of the row no room.
TEST_F(LayoutCauses, ARowSplitInAnEmptyBandColumnStartsAtItsTop)
{
    ExpectLayoutsHold({
        "paper=short rows=7 groupsize=30 groups=2 groupopt=keeptogether levels=3 text=pastpage "
        "split=allowsplit masterkeep=none child=keepchild dataheader=none datafooter=aligned title=title "
        "summary=none pageheader=notfirst pagefooter=notlast columnbands=both overlay=overlay break=none "
        "blank=off linesperpage=0 pagecolumns=2 bandcolumns=down2 passes=2 range=after subreport=childsummary "
        "reportpages=1 empty=subset",
        "paper=short rows=300 groupsize=5 groups=0 groupopt=keeptogether levels=3 text=pastpage "
        "split=allowsplit masterkeep=keepfooter child=none dataheader=reprintcol datafooter=footer title=none "
        "summary=none pageheader=notfirst pagefooter=none columnbands=both overlay=none break=none "
        "blank=autoappend linesperpage=4 pagecolumns=3 bandcolumns=down2 passes=2 range=none subreport=none "
        "reportpages=1 empty=nosubset",
    });
}

// A row moves on to the next page column, where the group header printed
// again finds no room and breaks on to the next page itself. The row's band
// columns start in the page column the flow reached: its next row, split
// into the second band column, prints there, not in the second band column
// of the last page column of the page before, and the column footer of the
// first page column prints under it.
TEST_F(LayoutCauses, BandColumnsGoOnInThePageColumnAHeaderBrokeTo)
{
    ExpectLayoutsHold({
        "paper=short rows=7 groupsize=2 groups=1 groupopt=reprint levels=1 text=pastpage dataheader=reprint "
        "title=title pageheader=all pagefooter=notlast columnbands=both pagecolumns=3 bandcolumns=down2 "
        "passes=2 subreport=childtitle",
        "paper=short rows=7 groupsize=2 groups=1 groupopt=reprint levels=3 text=pastpage split=allowsplit "
        "masterkeep=keepfooter child=child dataheader=reprint datafooter=none title=title summary=aligned "
        "pageheader=all pagefooter=notlast columnbands=both overlay=none break=condition blank=off "
        "linesperpage=4 pagecolumns=3 bandcolumns=down2 passes=2 range=after subreport=childtitle "
        "reportpages=2 empty=nosubset",
    });
}

// A kept block moves past page columns that cannot hold it (or the row it
// breaks for moves on from the band column it reached): the columns it
// leaves get no data header printed again over no row.
TEST_F(LayoutCauses, AColumnTheRowsSkipGetsNoHeader)
{
    ExpectLayoutsHold({
        // Page columns 2 and 3 of page 1.
        "paper=A4 rows=7 groupsize=1 groups=2 groupopt=keepfooter levels=3 text=pastpage split=off "
        "masterkeep=keeptogether child=keepchild dataheader=reprint datafooter=footer title=none summary=none "
        "pageheader=notfirst pagefooter=notlast columnbands=none overlay=overlay break=filter blank=off "
        "linesperpage=4 pagecolumns=3 bandcolumns=down2 passes=2 range=after subreport=childtitle "
        "reportpages=2reset empty=nosubset",
        "paper=A4 rows=300 groupsize=1 groups=1 groupopt=keepfooter levels=1 text=pastpage split=off "
        "masterkeep=keeptogether child=none dataheader=reprintcol datafooter=none title=title summary=summary "
        "pageheader=none pagefooter=notlast columnbands=both overlay=none break=filter blank=autoappend "
        "linesperpage=0 pagecolumns=3 bandcolumns=down2 passes=2 range=after subreport=none reportpages=2 "
        "empty=ifempty",
        // The second band column, across first, a tall row left for the
        // next page column.
        "paper=short rows=7 groupsize=30 groups=0 groupopt=keeptogether levels=2 text=pastpage split=off "
        "masterkeep=none child=child dataheader=reprintcol datafooter=footer title=title summary=aligned "
        "pageheader=none pagefooter=none columnbands=both overlay=none break=none blank=off linesperpage=0 "
        "pagecolumns=2 bandcolumns=across2 passes=1 range=none subreport=none reportpages=2 empty=nosubset",
    });
}

// A kept group over two band columns printed downwards, its rows with a
// child band: the child of its first row went on into the second column
// when the group moved to the next page. There the group's rows land one
// below the other in the first column, each child right below its row (not
// beside it in the second column), and the next row goes on below them.
TEST_F(LayoutCauses, AChildBandMovedWithAKeptGroupStaysBelowItsRow)
{
    {
        TextWorld w;
        Sales data(CauseRows({"A", "B", "B", "B"}));
        w.Memo(w.Band<TDQBandReportTitle>("T", 0, 30), "title", "TITLE");
        auto *g = w.Band<TDQBandGroupHeader>("G", 30, 10);
        g->FGroupCondition = "[Sales.Region]";
        g->SetKeepTogether(true);
        w.Memo(g, "g", "G[Sales.Region]");
        auto *m = w.Band<TDQBandMasterData>("M", 40, 10);
        m->SetDataSetName("Sales");
        m->SetChildBandName("C");
        SetTwoColumns(m, 40000, false);
        w.Memo(m, "row", "R[Sales.Amount]");
        w.Memo(w.Band<TDQBandChild>("C", 50, 10), "c", "C[Sales.Amount]");
        for (bool twoPasses : {false, true}) {
            SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
            w.Report.FDoublePass = twoPasses;
            EXPECT_EQ(templateparts::BuildTextsAt(w.Report),
                      "TITLE@1,0 GA@1,30 R1@1,40 C1@1,50 | GB@1,0 R2@1,10 C2@1,20 R3@1,30 C3@1,40 R4@1,50 C4@1,60");
        }
    }
    // The same with a child band kept with its row, with details under the
    // rows (and a child under the group header), over page columns.
    ExpectLayoutsHold(
        {"paper=short rows=300 groupsize=5 groups=1 groupopt=keeptogether levels=2 text=lines3 split=allowsplit "
         "masterkeep=keeptogether child=child dataheader=reprintcol datafooter=footer title=title summary=aligned "
         "pageheader=notfirst pagefooter=all columnbands=both overlay=none break=filter blank=off linesperpage=0 "
         "pagecolumns=1 bandcolumns=down2 passes=1 range=before subreport=childsummary reportpages=1 empty=nosubset",
         "paper=A4 rows=300 groupsize=5 groups=1 groupopt=keeptogether levels=3 text=pastpage split=off "
         "masterkeep=none child=keepchild dataheader=reprintcol datafooter=none title=title summary=summary "
         "pageheader=all pagefooter=notlast columnbands=none overlay=overlay break=none blank=off linesperpage=0 "
         "pagecolumns=3 bandcolumns=down2 passes=2 range=before subreport=childsummary reportpages=2 empty=ifempty"});
}

// A record that prints no row follows a row in the last band column of a
// band printed across: the footer keep it begins starts where the next
// line of the columns will, at their left. The blank rows and the footer
// that go on with it to the next page keep their band columns there, not
// shifted one column left over the rows of the first column.
TEST_F(LayoutCauses, BlankRowsMovedWithAKeptFooterKeepTheirColumnsAcross)
{
    ExpectLayoutsHold({
        "rows=300 groupsize=30 groups=1 levels=3 masterkeep=keepfooter datafooter=footer blank=autoappend "
        "bandcolumns=across2 empty=nosubset",
        "rows=300 groupsize=30 groups=2 groupopt=keepfooter levels=2 blank=autoappend bandcolumns=across2 "
        "empty=nosubset",
        "rows=300 groupsize=5 groups=1 levels=2 masterkeep=keepfooter datafooter=footer pageheader=all "
        "pagefooter=all columnbands=both break=filter blank=autoappend bandcolumns=across2 passes=2",
        "paper=A4 rows=300 groupsize=30 groups=2 groupopt=resetpageno levels=2 text=lines3 split=allowsplit "
        "masterkeep=keepfooter child=child dataheader=reprintcol datafooter=aligned title=title pageheader=all "
        "pagefooter=all columnbands=both blank=autoappend pagecolumns=2 bandcolumns=across2 passes=2 range=after "
        "subreport=childsummary empty=nosubset",
    });
}

// A band kept whole moves to the next page with two groups that restart
// the page numbers; the second group's header, with the first part of its
// row, then moves on again alone. The restart goes with it: the page it
// lands on is the first of its group, not the second of the group before.
// The first group's restart stays where it landed: the page between reads
// "Q1", not the numbers of the page the part left ("Q2").
TEST_F(LayoutCauses, ARestartInsideAMovedPartGoesOnWithThePartOfItMovedLater)
{
    ExpectLayoutsHold({
        "paper=short rows=7 groupsize=1 groups=1 groupopt=resetpageno levels=1 text=pastpage "
        "split=allowsplit masterkeep=keeptogether child=child dataheader=reprint datafooter=footer "
        "title=none summary=summary pageheader=notfirst pagefooter=none columnbands=both overlay=none "
        "break=none blank=autoappend linesperpage=0 pagecolumns=1 bandcolumns=1 passes=1 range=before "
        "subreport=fixed reportpages=2reset empty=ifempty",
        "rows=7 groups=1 groupopt=resetpageno text=pastpage masterkeep=keeptogether pagefooter=all range=before",
    });
}

// A kept row lands in the first of two band columns printed downwards in
// the next page column; the header printed again over the second column
// lands beside it. The next row, taller than the room left in the second
// column and no better held by a new page, splits in that column, where
// its top was found, not at the left of the first column over the landed
// row.
TEST_F(LayoutCauses, ARowSplittingBesideALandedKeptRowStaysInItsColumn)
{
    ExpectLayoutsHold({
        "rows=7 text=pastpage masterkeep=keeptogether child=keepchild dataheader=reprintcol pageheader=notfirst "
        "pagecolumns=2 bandcolumns=down2 range=before",
        "rows=300 groupsize=5 groups=0 groupopt=keepfooter text=pastpage masterkeep=keeptogether child=keepchild "
        "dataheader=reprintcol datafooter=footer summary=summary pageheader=notfirst blank=autoappend "
        "linesperpage=4 pagecolumns=3 bandcolumns=down2 passes=2 range=before reportpages=2reset",
    });
}

// A group kept together over band columns printed across, its data header
// printed again on every page and over every column: the copy over the
// second column printed above the first group, before the kept group
// began. Moved to the next page, the group's rows stand in both columns
// there as they did: the header prints again over the second column too.
TEST_F(LayoutCauses, AKeptGroupMovedOverColumnsAcrossHasItsHeaderOverEveryColumn)
{
    {
        TextWorld w;
        Sales data(CauseRows({"A", "A", "A", "B", "B", "B", "B", "B", "B", "B"}));
        auto *h = w.Band<TDQBandHeader>("H", 0, 10);
        h->SetDataBandName("M");
        h->SetReprintOnNewPage(true);
        h->SetReprintOnNewColumn(true);
        w.Memo(h, "h", "H");
        auto *g = w.Band<TDQBandGroupHeader>("G", 10, 10);
        g->FGroupCondition = "[Sales.Region]";
        g->SetKeepTogether(true);
        w.Memo(g, "g", "G[Sales.Region]");
        auto *m = w.Band<TDQBandMasterData>("M", 20, 10);
        m->SetDataSetName("Sales");
        SetTwoColumns(m, 40000, true);
        w.Memo(m, "row", "R[Sales.Amount]");
        for (bool twoPasses : {false, true}) {
            SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
            w.Report.FDoublePass = twoPasses;
            EXPECT_EQ(templateparts::BuildTextsAt(w.Report),
                      "GA@1,0 H@1,10 R1@1,20 H@41,10 R2@41,20 R3@1,30 | "
                      "H@1,0 GB@1,10 R4@1,20 R5@41,20 R6@1,30 R7@41,30 R8@1,40 R9@41,40 H@41,0 R10@1,50");
        }
    }
    // The same for a kept group under a line limit, for the last row moved
    // with the footers it keeps (standing in the second column alone), and
    // for a data header the kept group holds itself.
    ExpectLayoutsHold(
        {"paper=A4 rows=300 groupsize=5 groups=2 groupopt=keeptogether levels=1 text=pastpage split=off "
         "masterkeep=none child=keepchild dataheader=reprintcol datafooter=footer title=none summary=none "
         "pageheader=notfirst pagefooter=none columnbands=both overlay=none break=none blank=off linesperpage=4 "
         "pagecolumns=1 bandcolumns=across2 passes=1 range=before subreport=none reportpages=1 empty=ifempty",
         "paper=short rows=300 groupsize=30 groups=2 groupopt=resetpageno levels=1 text=pastpage split=off "
         "masterkeep=keepfooter child=keepchild dataheader=reprintcol datafooter=footer title=title summary=aligned "
         "pageheader=none pagefooter=all columnbands=none overlay=none break=filter blank=autoappend linesperpage=0 "
         "pagecolumns=1 bandcolumns=across2 passes=1 range=none subreport=none reportpages=1 empty=subset",
         "paper=A4 rows=300 groupsize=5 groups=2 groupopt=keeptogether levels=2 text=line split=off masterkeep=none "
         "child=none dataheader=reprintcol datafooter=aligned title=title summary=none pageheader=notfirst "
         "pagefooter=all columnbands=both overlay=none break=none blank=off linesperpage=0 pagecolumns=3 "
         "bandcolumns=across2 passes=2 range=none subreport=fixed reportpages=2 empty=nosubset",
         "paper=short rows=7 groupsize=30 groups=2 groupopt=resetpageno levels=3 text=pastpage split=allowsplit "
         "masterkeep=keepfooter child=keepchild dataheader=reprintcol datafooter=aligned title=title summary=summary "
         "pageheader=notfirst pagefooter=none columnbands=none overlay=overlay break=filter blank=autoappend "
         "linesperpage=4 pagecolumns=3 bandcolumns=across2 passes=1 range=none subreport=childtitle "
         "reportpages=2reset empty=nosubset"});
}

// A kept row that moves to its next band column down before anything of
// the kept part printed begins the part there. Measured from where the row
// was first met, the part seemed short enough for the next page (which has
// a page header the first lacks): it moved, and the tall row printed past
// that page's bottom.
TEST_F(LayoutCauses, AKeptRowMovedToItsNextColumnDownBeginsThePartThere)
{
    ExpectLayoutsHold(
        {"paper=short rows=7 groupsize=1 groups=0 groupopt=plain levels=3 text=pastpage split=off "
         "masterkeep=keepfooter child=none dataheader=none datafooter=footer title=none summary=none "
         "pageheader=notfirst pagefooter=none columnbands=none overlay=none break=none blank=off linesperpage=0 "
         "pagecolumns=1 bandcolumns=down2 passes=1 range=none subreport=none reportpages=1 empty=ifempty",
         "paper=short rows=300 groupsize=30 groups=0 groupopt=resetpageno levels=3 text=pastpage split=off "
         "masterkeep=keepfooter child=child dataheader=none datafooter=aligned title=none summary=summary "
         "pageheader=notfirst pagefooter=none columnbands=none overlay=none break=none blank=off linesperpage=4 "
         "pagecolumns=1 bandcolumns=down2 passes=1 range=none subreport=childsummary reportpages=2 empty=ifempty"});
}

// A kept row that fits in no band column moves on with its kept part, and
// the part carries the data header printed again over the band column the
// row tried last. Where the part lands that header is still a copy: when
// the row, too tall for the page it landed on, moves on again with the
// part of a request made just above it, the copy is left out below the
// header the break prints again there, not printed twice in a row under
// it (with the row's split parts below them).
TEST_F(LayoutCauses, AHeaderCopyAPartCarriesStaysACopyWhereItLands)
{
    ExpectLayoutsHold({
        // The smallest, in band columns printed downwards and across.
        "rows=7 groupsize=2 groups=1 groupopt=keepfooter text=pastpage masterkeep=keeptogether child=keepchild "
        "dataheader=reprintcol bandcolumns=down2 range=before",
        "paper=A4 rows=300 groupsize=30 groups=2 groupopt=keeptogether text=pastpage masterkeep=keepfooter "
        "dataheader=reprintcol datafooter=footer pageheader=all pagefooter=all bandcolumns=across2 passes=2 "
        "range=before",
        // Levelled with the header the break printed, the copy moves on
        // again with a row split across.
        "paper=A4 rows=300 groupsize=2 groups=1 groupopt=keeptogether text=pastpage split=allowsplit "
        "masterkeep=keepfooter dataheader=reprintcol datafooter=aligned blank=autoappend pagecolumns=3 "
        "bandcolumns=across2 range=before subreport=childtitle",
        // The matrix's layouts that showed it.
        "paper=short rows=300 groupsize=5 groups=1 groupopt=keepfooter levels=1 text=pastpage "
        "split=allowsplit masterkeep=keeptogether child=child dataheader=reprintcol datafooter=none "
        "title=title summary=summary pageheader=all pagefooter=all columnbands=none overlay=overlay "
        "break=none blank=autoappend linesperpage=4 pagecolumns=2 bandcolumns=down2 passes=2 range=before "
        "subreport=childsummary reportpages=1 empty=ifempty",
        "paper=short rows=7 groupsize=5 groups=2 groupopt=keeptogether levels=3 text=pastpage split=off "
        "masterkeep=keepfooter child=keepchild dataheader=reprintcol datafooter=aligned title=none "
        "summary=aligned pageheader=none pagefooter=all columnbands=none overlay=none break=condition "
        "blank=autoappend linesperpage=0 pagecolumns=3 bandcolumns=down2 passes=1 range=after "
        "subreport=childtitle reportpages=2 empty=subset",
        "paper=A4 rows=300 groupsize=5 groups=2 groupopt=keeptogether levels=3 text=pastpage split=allowsplit "
        "masterkeep=keepfooter child=child dataheader=reprintcol datafooter=footer title=title "
        "summary=aligned pageheader=none pagefooter=notlast columnbands=none overlay=none break=none "
        "blank=autoappend linesperpage=4 pagecolumns=3 bandcolumns=down2 passes=1 range=after subreport=fixed "
        "reportpages=2 empty=nosubset",
        "paper=short rows=300 groupsize=30 groups=2 groupopt=keepfooter levels=3 text=pastpage split=off "
        "masterkeep=keeptogether child=none dataheader=reprintcol datafooter=aligned title=title "
        "summary=aligned pageheader=none pagefooter=notlast columnbands=both overlay=overlay break=filter "
        "blank=off linesperpage=0 pagecolumns=3 bandcolumns=down2 passes=1 range=before subreport=none "
        "reportpages=2 empty=subset",
        "paper=A4 rows=300 groupsize=30 groups=2 groupopt=keeptogether levels=2 text=pastpage split=off "
        "masterkeep=keepfooter child=none dataheader=reprintcol datafooter=footer title=title summary=none "
        "pageheader=all pagefooter=all columnbands=none overlay=overlay break=condition blank=off "
        "linesperpage=4 pagecolumns=2 bandcolumns=across2 passes=2 range=before subreport=childsummary "
        "reportpages=1 empty=nosubset",
        "paper=short rows=7 groupsize=2 groups=1 groupopt=keepfooter levels=1 text=pastpage split=off "
        "masterkeep=keeptogether child=keepchild dataheader=reprintcol datafooter=none title=title "
        "summary=aligned pageheader=all pagefooter=none columnbands=none overlay=overlay break=filter "
        "blank=autoappend linesperpage=4 pagecolumns=3 bandcolumns=down2 passes=2 range=before subreport=none "
        "reportpages=2reset empty=nosubset",
        "paper=short rows=7 groupsize=2 groups=1 groupopt=keepfooter levels=3 text=pastpage split=off "
        "masterkeep=keeptogether child=keepchild dataheader=reprintcol datafooter=footer title=title "
        "summary=summary pageheader=none pagefooter=notlast columnbands=both overlay=overlay break=condition "
        "blank=autoappend linesperpage=0 pagecolumns=3 bandcolumns=down2 passes=2 range=before subreport=none "
        "reportpages=2 empty=subset",
        "paper=short rows=7 groupsize=2 groups=1 groupopt=keeptogether levels=1 text=pastpage split=off "
        "masterkeep=keepfooter child=child dataheader=reprintcol datafooter=footer title=none summary=aligned "
        "pageheader=none pagefooter=notlast columnbands=none overlay=overlay break=filter blank=autoappend "
        "linesperpage=0 pagecolumns=3 bandcolumns=down2 passes=1 range=before subreport=childsummary "
        "reportpages=1 empty=nosubset",
        "paper=short rows=300 groupsize=30 groups=1 groupopt=keeptogether levels=2 text=pastpage split=off "
        "masterkeep=keepfooter child=keepchild dataheader=reprintcol datafooter=aligned title=title "
        "summary=aligned pageheader=none pagefooter=none columnbands=none overlay=overlay break=none "
        "blank=autoappend linesperpage=4 pagecolumns=3 bandcolumns=down2 passes=2 range=main subreport=fixed "
        "reportpages=1 empty=nosubset",
        "paper=A4 rows=300 groupsize=30 groups=1 groupopt=keeptogether levels=1 text=pastpage split=off "
        "masterkeep=keepfooter child=child dataheader=reprintcol datafooter=footer title=none summary=none "
        "pageheader=none pagefooter=notlast columnbands=both overlay=overlay break=none blank=off "
        "linesperpage=0 pagecolumns=1 bandcolumns=across2 passes=2 range=none subreport=childtitle "
        "reportpages=1 empty=ifempty",
        "paper=short rows=7 groupsize=2 groups=1 groupopt=keeptogether levels=1 text=pastpage split=off "
        "masterkeep=keepfooter child=none dataheader=reprintcol datafooter=aligned title=title "
        "summary=summary pageheader=all pagefooter=none columnbands=both overlay=overlay break=condition "
        "blank=autoappend linesperpage=0 pagecolumns=1 bandcolumns=down2 passes=1 range=main "
        "subreport=childtitle reportpages=2 empty=nosubset",
        "paper=short rows=300 groupsize=5 groups=2 groupopt=keeptogether levels=2 text=pastpage split=off "
        "masterkeep=keepfooter child=keepchild dataheader=reprintcol datafooter=footer title=none "
        "summary=aligned pageheader=none pagefooter=notlast columnbands=none overlay=none break=condition "
        "blank=off linesperpage=4 pagecolumns=1 bandcolumns=down2 passes=2 range=after subreport=childtitle "
        "reportpages=2reset empty=ifempty",
    });
}

// The rows of a master band after another one, kept together, in band
// columns printed downwards under a data header printed again over every
// column; a row kept with its child band that no column of any page holds
// with it. Moving on for it gains nothing: it prints as any row that does
// not fit (here on the next page, which holds it alone), and the header
// printed again over the second column while looking for room goes, not on
// with the kept rows to the next page, alone over an empty column there.
// The matrix's layouts that showed it, and the smallest.
TEST_F(LayoutCauses, ARowKeptWithItsChildThatNoColumnHoldsLeavesNoHeaderAlone)
{
    {
        TextWorld w;
        QStringList lines{"B"};
        for (int i = 1; i <= 19; ++i)
            lines << QString::number(i);
        Sales data(CauseRows({"A", lines.join("\r\n"), "C"}));
        // (The rows of a master band after another one are kept together.)
        auto *x = w.Band<TDQBandMasterData>("X", 0, 5);
        x->SetDataSetName("1");
        w.Memo(x, "x", "X");
        auto *h = w.Band<TDQBandHeader>("H", 10, 5);
        h->SetDataBandName("M");
        h->SetReprintOnNewPage(true);
        h->SetReprintOnNewColumn(true);
        w.Memo(h, "h", "H");
        auto *m = w.Band<TDQBandMasterData>("M", 20, 5);
        m->SetDataSetName("Sales");
        SetTwoColumns(m, 40000, false);
        m->SetStretched(true);
        m->SetKeepTogether(true);
        m->SetKeepChild(true);
        m->SetChildBandName("C");
        w.Memo(m, "row", "[Sales.Region]")->SetStretched(true);
        w.Memo(w.Band<TDQBandChild>("C", 30, 5), "c", "C[Sales.Amount]");
        // (The dump writes a line break as \n.)
        EXPECT_EQ(templateparts::BuildTextsAt(w.Report),
                  "X@1,0 H@1,5 A@1,10 C1@1,15 | "
                  "H@1,0 B\\n1\\n2\\n3\\n4\\n5\\n6\\n7\\n8\\n9\\n10\\n11\\n12\\n13\\n14\\n15\\n16\\n17@1,5 | "
                  "H@1,0 18\\n19@1,5 C2@1,13 C@1,18 C3@1,23");
    }
    ExpectLayoutsHold({
        "rows=7 text=pastpage masterkeep=keeptogether child=keepchild dataheader=reprintcol bandcolumns=down2 "
        "range=before",
        "paper=short rows=300 groupsize=5 groups=1 groupopt=keeptogether levels=1 text=pastpage split=off "
        "masterkeep=keeptogether child=keepchild dataheader=reprintcol datafooter=aligned title=title summary=none "
        "pageheader=all pagefooter=none columnbands=none overlay=overlay break=filter blank=off linesperpage=0 "
        "pagecolumns=1 bandcolumns=down2 passes=2 range=before subreport=fixed reportpages=2reset empty=ifempty",
        "paper=short rows=7 groupsize=5 groups=2 groupopt=plain levels=2 text=pastpage split=off "
        "masterkeep=keeptogether child=keepchild dataheader=reprintcol datafooter=aligned title=title summary=none "
        "pageheader=all pagefooter=none columnbands=none overlay=none break=filter blank=autoappend linesperpage=4 "
        "pagecolumns=3 bandcolumns=down2 passes=1 range=before subreport=childsummary reportpages=1 empty=ifempty",
        "paper=short rows=7 groupsize=2 groups=0 groupopt=newpageafter levels=1 text=pastpage split=allowsplit "
        "masterkeep=keeptogether child=keepchild dataheader=reprintcol datafooter=footer title=none summary=none "
        "pageheader=notfirst pagefooter=none columnbands=none overlay=none break=condition blank=autoappend "
        "linesperpage=4 pagecolumns=1 bandcolumns=down2 passes=1 range=before subreport=childtitle reportpages=1 "
        "empty=nosubset",
        "paper=short rows=7 groupsize=30 groups=1 groupopt=newpageafter levels=3 text=pastpage split=off "
        "masterkeep=keeptogether child=keepchild dataheader=reprintcol datafooter=aligned title=none "
        "summary=aligned pageheader=all pagefooter=none columnbands=none overlay=none break=none blank=off "
        "linesperpage=0 pagecolumns=3 bandcolumns=down2 passes=1 range=before subreport=none reportpages=2 "
        "empty=nosubset",
        "paper=short rows=7 groupsize=2 groups=1 groupopt=keeptogether levels=3 text=pastpage split=allowsplit "
        "masterkeep=keeptogether child=keepchild dataheader=reprintcol datafooter=footer title=none "
        "summary=summary pageheader=notfirst pagefooter=none columnbands=none overlay=overlay break=none "
        "blank=autoappend linesperpage=4 pagecolumns=2 bandcolumns=down2 passes=2 range=before subreport=fixed "
        "reportpages=1 empty=ifempty",
        "paper=short rows=7 groupsize=1 groups=0 groupopt=plain levels=1 text=pastpage split=off "
        "masterkeep=keeptogether child=keepchild dataheader=reprintcol datafooter=aligned title=title "
        "summary=summary pageheader=none pagefooter=none columnbands=none overlay=none break=condition blank=off "
        "linesperpage=0 pagecolumns=3 bandcolumns=down2 passes=1 range=before subreport=fixed reportpages=2reset "
        "empty=subset",
        "paper=short rows=300 groupsize=5 groups=1 groupopt=resetpageno levels=1 text=pastpage split=off "
        "masterkeep=keeptogether child=keepchild dataheader=reprintcol datafooter=none title=title summary=none "
        "pageheader=notfirst pagefooter=none columnbands=none overlay=none break=none blank=off linesperpage=4 "
        "pagecolumns=3 bandcolumns=down2 passes=2 range=before subreport=fixed reportpages=2 empty=ifempty",
        "paper=short rows=300 groupsize=30 groups=1 groupopt=keeptogether levels=2 text=pastpage split=allowsplit "
        "masterkeep=none child=keepchild dataheader=reprintcol datafooter=none title=none summary=summary "
        "pageheader=none pagefooter=none columnbands=none overlay=none break=filter blank=autoappend "
        "linesperpage=0 pagecolumns=1 bandcolumns=down2 passes=2 range=before subreport=none reportpages=1 "
        "empty=ifempty",
    });
}

// A data header printed again on every page waits on the stack behind the
// header of the first group when that group's header breaks the page: the
// new page prints the group header, then the data header once, not a copy
// of the data header above the group header as well. (With page columns
// the copy above the group's header stood again alone over a column the row
// then left.)
TEST_F(LayoutCauses, ADataHeaderNotPrintedYetIsNotPrintedAgainAtABreak)
{
    {
        TextWorld w;
        Sales data(CauseRows({"A", "A", "B"}));
        w.Memo(w.Band<TDQBandReportTitle>("T", 0, 75), "t", "T");
        auto *h = w.Band<TDQBandHeader>("H", 80, 5);
        h->SetDataBandName("M");
        h->SetReprintOnNewPage(true);
        w.Memo(h, "h", "H");
        auto *g = w.Band<TDQBandGroupHeader>("G", 90, 10);
        g->FGroupCondition = "[Sales.Region]";
        w.Memo(g, "g", "G[Sales.Region]");
        auto *m = w.Band<TDQBandMasterData>("M", 105, 5);
        m->SetDataSetName("Sales");
        w.Memo(m, "row", "R[Sales.Amount]");
        EXPECT_EQ(templateparts::BuildTextsAt(w.Report), "T@1,0 | GA@1,0 H@1,10 R1@1,15 R2@1,20 GB@1,25 R3@1,35");
    }
    ExpectLayoutHolds("paper=short rows=1 groupsize=5 groups=2 groupopt=resetpageno levels=2 text=lines3 "
                      "split=allowsplit masterkeep=keeptogether child=keepchild dataheader=reprint "
                      "datafooter=aligned title=title summary=summary pageheader=all pagefooter=notlast "
                      "columnbands=both overlay=none break=filter blank=off linesperpage=0 pagecolumns=3 "
                      "bandcolumns=down2 passes=2 range=none subreport=childtitle reportpages=2reset "
                      "empty=subset");
}
