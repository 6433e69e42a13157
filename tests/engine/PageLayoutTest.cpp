// Where rows land when columns, kept groups, blank rows and page breaks
// meet: no two texts at one place on a page, nothing below the printable
// area, blank rows that leave the footer its room, and the rows that start
// a new page for a condition or after a group's footer.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "report/engine/EndPages.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TextWorld.h"

namespace {

// Each prepared page's text objects as "text@left,top" (whole millimetres).
QList<QStringList> Placed(TDQReport &aReport)
{
    QList<QStringList> pages;
    for (const QString &line : DQDumpEndPages(&aReport)) {
        if (line.startsWith(u"Page=")) {
            pages << QStringList();
            continue;
        }
        if (line.startsWith(u"Object=") && !pages.isEmpty())
            pages.last() << QStringLiteral("%1@%2,%3")
                                .arg(templateparts::TextOf(line))
                                .arg(templateparts::Field(line, "Left") / 1000)
                                .arg(templateparts::Field(line, "Top") / 1000);
    }
    return pages;
}

// The master band over Sales, its amounts in two band columns 12 mm wide
// and 1 mm apart.
TDQBandMasterData *AmountsInTwoColumns(TextWorld &w, double aTopMM, double aHeightMM)
{
    auto *master = w.Band<TDQBandMasterData>("M", aTopMM, aHeightMM);
    master->SetDataSetName("Sales");
    master->SetColumns(2);
    master->FmmColumnWidth = 12000;
    master->FmmColumnGap = 1000;
    w.Memo(master, "amount", "[Sales.Amount]")->FmmWidth = 10000;
    return master;
}

// Places taken by more than one text on the same page.
QStringList Overprinted(TDQReport &aReport)
{
    QStringList twice;
    int n = 0;
    for (const QStringList &page : Placed(aReport)) {
        ++n;
        QSet<QString> seen;
        for (const QString &item : page) {
            const QString place = item.section(u'@', 1);
            if (seen.contains(place))
                twice << QStringLiteral("page %1: %2").arg(n).arg(item);
            seen.insert(place);
        }
    }
    return twice;
}

// Objects whose bottom lies below aBottom (thousandths of a millimetre
// from the printable area's top).
QStringList Below(TDQReport &aReport, int32_t aBottom)
{
    QStringList below;
    for (const QString &line : DQDumpEndPages(&aReport))
        if (line.startsWith(u"Object=") &&
            (templateparts::Field(line, "Top") + templateparts::Field(line, "Height") > aBottom || templateparts::Field(line, "Top") < 0))
            below << line;
    return below;
}

QList<QList<Variant>> Rows(const QList<QPair<const char *, int>> &aRows)
{
    QList<QList<Variant>> rows;
    for (const auto &r : aRows)
        rows << QList<Variant>{Variant(QString::fromLatin1(r.first)), Variant(r.second)};
    return rows;
}

} // namespace

using PageLayout = EngineTest;

// Groups kept together in two page columns: a group that does not fit the
// rest of column 1 moves whole to column 2, one that does not fit column 2
// to the next page's column 1.
TEST_F(PageLayout, KeptGroupsMoveWholeToTheNextPageColumn)
{
    TextWorld w;
    Sales data(Rows({{"A", 1}, {"A", 2}, {"A", 3}, {"B", 4}, {"B", 5}, {"B", 6}, {"B", 7},
                     {"C", 8}, {"C", 9}, {"C", 10}, {"C", 11}, {"C", 12}}));
    w.Page->SetColumnCount(2);
    auto *group = w.Band<TDQBandGroupHeader>("G", 0, 10);
    group->FGroupCondition = "[Sales.Region]";
    group->SetKeepTogether(true);
    w.Memo(group, "g", "[Sales.Region]");
    auto *master = w.Band<TDQBandMasterData>("M", 20, 10);
    master->SetDataSetName("Sales");
    w.Memo(master, "amount", "[Sales.Amount]");
    auto *footer = w.Band<TDQBandGroupFooter>("GF", 40, 10);
    w.Memo(footer, "gf", "end");
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(Overprinted(w.Report), QStringList());
    // 80 mm a column, 40 mm wide (the printable area's places): A (50 mm) in column
    // 1, B (60 mm) in column 2, C (70 mm) on the next page in column 1.
    const QList<QStringList> pages = Placed(w.Report);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0].join(u' ').toStdString(),
              "A@1,0 1@1,10 2@1,20 3@1,30 end@1,40 B@41,0 4@41,10 5@41,20 6@41,30 7@41,40 end@41,50");
    EXPECT_EQ(pages[1].join(u' ').toStdString(), "C@1,0 8@1,10 9@1,20 10@1,30 11@1,40 12@1,50 end@1,60");
}

// A band in two columns printed across, on a page of two page columns:
// after a page column or page break its columns go on in the page column
// it is in, not over the rows of the first.
TEST_F(PageLayout, BandColumnsGoOnInTheirPageColumn)
{
    TextWorld w;
    QList<QList<Variant>> rows;
    for (int i = 1; i <= 30; ++i)
        rows << QList<Variant>{Variant("A"), Variant(i)};
    Sales data(rows);
    w.Page->SetColumnCount(2);
    AmountsInTwoColumns(w, 0, 11);
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(Overprinted(w.Report), QStringList());
    // Seven pairs a page column (11 mm rows in 80 mm), page columns 40 mm
    // apart, band columns 13 mm apart.
    const QList<QStringList> pages = Placed(w.Report);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0].mid(12, 4).join(u' ').toStdString(), "13@1,66 14@14,66 15@41,0 16@54,0");
    EXPECT_EQ(pages[1].mid(0, 2).join(u' ').toStdString(), "29@1,0 30@14,0");
}

// Kept groups of nine rows over a band in two columns printed downwards:
// a group that does not fit moves whole, its header on top (once, also
// when the header is printed again on each page) and its second column
// below the header, not over it.
TEST_F(PageLayout, KeptGroupsOverDownwardColumnsMoveWhole)
{
    struct Case
    {
        const char *Name;
        bool Reprint;
        int PageColumns;
        const char *Second; // the second group's place
    };
    const Case cases[] = {
        {"one page column", false, 1, "GH@1,0 10@1,5 11@1,15 12@1,25 13@1,35 14@1,45 15@1,55 16@1,65 17@14,5 18@14,15"},
        {"header printed again", true, 1, "GH@1,0 10@1,5 11@1,15 12@1,25 13@1,35 14@1,45 15@1,55 16@1,65 17@14,5 18@14,15"},
        {"two page columns", false, 2, "GH@41,0 10@41,5 11@41,15 12@41,25 13@41,35 14@41,45 15@41,55 16@41,65 17@54,5 18@54,15"},
        {"two page columns, header printed again", true, 2, "GH@41,0 10@41,5 11@41,15 12@41,25 13@41,35 14@41,45 15@41,55 16@41,65 17@54,5 18@54,15"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TextWorld w;
        QList<QList<Variant>> rows;
        for (int i = 0; i < 18; ++i)
            rows << QList<Variant>{Variant(QStringLiteral("G%1").arg(i / 9)), Variant(i + 1)};
        Sales data(rows);
        w.Page->SetColumnCount(c.PageColumns);
        auto *group = templateparts::LabelBand<TDQBandGroupHeader>(w.Page, "GH", 0, 5);
        group->FGroupCondition = "[Sales.Region]";
        group->SetKeepTogether(true);
        group->SetReprintOnNewPage(c.Reprint);
        auto *master = AmountsInTwoColumns(w, 10, 10);
        master->SetPrintColumnFirst(false);
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(Overprinted(w.Report), QStringList());
        const QList<QStringList> pages = Placed(w.Report);
        ASSERT_EQ(pages.size(), c.PageColumns == 1 ? 2 : 1);
        EXPECT_EQ(pages[0].mid(0, 10).join(u' ').toStdString(),
                  "GH@1,0 1@1,5 2@1,15 3@1,25 4@1,35 5@1,45 6@1,55 7@1,65 8@14,5 9@14,15");
        EXPECT_EQ(pages.last().mid(pages.last().size() - 10).join(u' ').toStdString(), c.Second);
    }
}

// A band in two columns printed downwards, below a 40 mm title: a row that
// fits in neither column goes to the next page, whole (a tall band) or as
// far as it fits and then on (a stretched text); nothing runs past the
// printable area.
TEST_F(PageLayout, ABandThatFitsNoColumnGoesToTheNextPage)
{
    for (const bool stretched : {false, true}) {
        SCOPED_TRACE(stretched ? "stretched text" : "tall band");
        TextWorld w;
        Sales data(Rows({{"A", 1}, {"B", 2}}));
        auto *title = w.Band<TDQBandReportTitle>("T", 0, 40);
        w.Memo(title, "t", "title");
        auto *master = w.Band<TDQBandMasterData>("M", 50, stretched ? 10 : 50);
        master->SetDataSetName("Sales");
        master->SetColumns(2);
        master->SetPrintColumnFirst(false);
        master->FmmColumnWidth = 40000;
        TDQMemoView *text = w.Memo(master, "text", stretched ? "Row [Sales.Region]\n1\n2\n3\n4\n5\n6\n7\n8\n9" : "Row [Sales.Region]");
        if (stretched) {
            // Ten 5 mm lines: 50 mm, more than the 40 mm under the title.
            master->SetStretched(true);
            text->SetStretched(true);
        }
        // (The build reloads the template afterwards: the page is asked first.)
        const int32_t bottom = w.Page->GetCurrentBottomY();
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(Below(w.Report, bottom), QStringList());
        EXPECT_EQ(Overprinted(w.Report), QStringList());
        const QString texts = w.Texts("text");
        EXPECT_TRUE(texts.startsWith(u"|Row A")) << texts.toStdString();
        if (stretched) {
            // Every line printed, the second row beside the first.
            EXPECT_EQ(texts.count(u'9'), 2) << texts.toStdString();
        }
    }
}

// Blank rows of a one-column band fill the page up to its footer: three
// rows, four blank rows and the footer make one page.
TEST_F(PageLayout, BlankRowsLeaveTheFooterItsRoom)
{
    TextWorld w;
    Sales data(Rows({{"A", 1}, {"A", 2}, {"A", 3}}));
    auto *master = w.Band<TDQBandMasterData>("M", 0, 10);
    master->SetDataSetName("Sales");
    master->SetAutoAppendBlank(true);
    w.Memo(master, "amount", "[Sales.Amount]");
    auto *footer = w.Band<TDQBandFooter>("F", 20, 10);
    footer->SetDataBandName("M");
    w.Memo(footer, "f", "total");
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(w.Texts("amount").toStdString(), "1,2,3,,,,");
    EXPECT_EQ(w.Texts("f").toStdString(), "total");
    EXPECT_EQ(w.Report.EndPages()->Count(), 1);
}

// A new-page condition is asked after a row, on the record that follows:
// the row it holds for starts the new page. A group footer with
// NewPageAfter breaks after the last group too; what follows it (the
// summary) starts the page it leaves.
TEST_F(PageLayout, BreaksForAConditionAndAfterTheLastGroupFooter)
{
    {
        TextWorld w;
        Sales data(Rows({{"A", 1}, {"A", 2}, {"A", 3}, {"A", 4}}));
        auto *master = w.Band<TDQBandMasterData>("M", 0, 10);
        master->SetDataSetName("Sales");
        master->SetNewPageCondition("[Sales.Amount] = 3");
        w.Memo(master, "amount", "[Sales.Amount]");
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(w.Texts("amount").toStdString(), "1,2|3,4");
    }
    {
        TextWorld w;
        Sales data(Rows({{"A", 1}, {"B", 2}}));
        auto *group = w.Band<TDQBandGroupHeader>("G", 0, 10);
        group->FGroupCondition = "[Sales.Region]";
        auto *master = w.Band<TDQBandMasterData>("M", 20, 10);
        master->SetDataSetName("Sales");
        w.Memo(master, "amount", "[Sales.Amount]");
        auto *footer = w.Band<TDQBandGroupFooter>("GF", 40, 10);
        footer->SetNewPageAfter(true);
        w.Memo(footer, "gf", "end");
        w.Memo(w.Band<TDQBandReportSummary>("S", 60, 10), "s", "summary");
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(templateparts::Texts(w.Report).toStdString(), "1,end|2,end|summary");
    }
}

// A group kept with its footer over a band of two columns printed
// downwards that fills its pages with blank rows: the blank rows leave the
// footer its room below the lowest column, and a last row that goes over
// with its footer takes no blank rows along. Nothing overprints or leaves
// the printable area, no page holds only its page header, and the group
// header prints once a group (and again where a group goes on when it is
// printed again on new pages), never twice for the same page.
TEST_F(PageLayout, BlankRowsUnderAGroupKeptWithItsFooter)
{
    struct Case
    {
        const char *Name;
        bool Reprint;
        int PageColumns;
    };
    const Case cases[] = {
        {"one page column", false, 1},
        {"header printed again", true, 1},
        {"two page columns", false, 2},
        {"two page columns, header printed again", true, 2},
    };
    // Group sizes: a one-row group before a short one; a group whose last
    // row lands in the second column of a full page.
    const QList<QPair<int, int>> sizes = {{1, 3}, {8, 3}};
    for (const Case &c : cases)
        for (const auto &size : sizes) {
            SCOPED_TRACE(QStringLiteral("%1, groups of %2 and %3").arg(c.Name).arg(size.first).arg(size.second).toStdString());
            TextWorld w;
            QList<QList<Variant>> rows;
            for (int i = 0; i < size.first + size.second; ++i)
                rows << QList<Variant>{Variant(QStringLiteral("G%1").arg(i < size.first ? 0 : 1)), Variant(i + 1)};
            Sales data(rows);
            w.Page->SetColumnCount(c.PageColumns);
            templateparts::LabelBand<TDQBandPageHeader>(w.Page, "PH", 0, 5);
            auto *group = templateparts::LabelBand<TDQBandGroupHeader>(w.Page, "GH", 10, 5);
            group->FGroupCondition = "[Sales.Region]";
            group->SetKeepFooter(true);
            group->SetReprintOnNewPage(c.Reprint);
            auto *master = AmountsInTwoColumns(w, 20, 10);
            master->SetPrintColumnFirst(false);
            master->SetAutoAppendBlank(true);
            templateparts::LabelBand<TDQBandGroupFooter>(w.Page, "GF", 40, 5)
                ->SetGroupHeaderBandName(QStringLiteral("GH"));
            const int32_t bottom = w.Page->GetCurrentBottomY();
            ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
            EXPECT_EQ(Overprinted(w.Report), QStringList());
            EXPECT_EQ(Below(w.Report, bottom), QStringList());
            QStringList all;
            for (const QStringList &page : Placed(w.Report)) {
                EXPECT_GT(page.size(), 1) << page.join(u' ').toStdString();
                all << page;
            }
            const QString texts = all.join(u' ');
            for (int i = 1; i <= size.first + size.second; ++i)
                EXPECT_EQ(all.filter(QRegularExpression(QStringLiteral("^%1@").arg(i))).size(), 1)
                    << i << ": " << texts.toStdString();
            // Printed again, the header also tops the page where the first
            // group's last row goes on with its footer.
            const int repeated = c.Reprint && size.first == 8 ? 1 : 0;
            EXPECT_EQ(all.filter(QRegularExpression("^GH@")).size(), 2 + repeated) << texts.toStdString();
            EXPECT_EQ(all.filter(QRegularExpression("^GF@")).size(), 2) << texts.toStdString();
        }
    // Each group on a page of its own: its rows, blank rows down both
    // columns, the footer below them.
    TextWorld w;
    Sales data(Rows({{"A", 1}, {"B", 2}, {"B", 3}, {"B", 4}}));
    templateparts::LabelBand<TDQBandPageHeader>(w.Page, "PH", 0, 5);
    auto *group = templateparts::LabelBand<TDQBandGroupHeader>(w.Page, "GH", 10, 5);
    group->FGroupCondition = "[Sales.Region]";
    group->SetKeepFooter(true);
    group->SetReprintOnNewPage(true);
    auto *master = AmountsInTwoColumns(w, 20, 10);
    master->SetPrintColumnFirst(false);
    master->SetAutoAppendBlank(true);
    templateparts::LabelBand<TDQBandGroupFooter>(w.Page, "GF", 40, 5)->SetGroupHeaderBandName(QStringLiteral("GH"));
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    const QList<QStringList> pages = Placed(w.Report);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0].join(u' ').toStdString(), "PH@1,0 GH@1,5 1@1,10 @1,20 @1,30 @1,40 @1,50 @1,60 @14,10 @14,20 "
                                                 "@14,30 @14,40 @14,50 @14,60 GF@1,70");
    EXPECT_EQ(pages[1].join(u' ').toStdString(), "PH@1,0 GH@1,5 2@1,10 3@1,20 4@1,30 @1,40 @1,50 @1,60 @14,10 @14,20 "
                                                 "@14,30 @14,40 @14,50 @14,60 GF@1,70");
}
