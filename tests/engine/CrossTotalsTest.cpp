// Totals around a cross-tab: a row band whose cells print once per column,
// with totals under the grid, under each column, in the cross footer strip,
// per column group and over everything, each checked against sums worked
// out here from the data. Also cross group headers and footers, page
// footers of columns that run on over pages, and cells that stretch their
// row.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <tuple>
#include <numeric>

#include "platform/db/DBConnection.h"
#include "platform/db/DBQuery.h"

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TextWorld.h"
#include "tests/support/TestFiles.h"

using namespace templateparts;

namespace {

// Three rows and four columns in two groups (A, A, B, B).
const QList<int> RowIds = {1, 2, 5};
const QList<int> ColIds = {1, 3, 4, 10};
const QStringList ColGroups = {"A", "A", "B", "B"};

QString Join(const QList<int> &aValues)
{
    QStringList out;
    for (int v : aValues)
        out << QString::number(v);
    return out.join(u',');
}

int Sum(const QList<int> &aValues) { return std::accumulate(aValues.begin(), aValues.end(), 0); }

QList<int> ColsOf(const QString &aGroup)
{
    QList<int> out;
    for (qsizetype i = 0; i < ColIds.size(); ++i)
        if (ColGroups[i] == aGroup)
            out << ColIds[i];
    return out;
}

// A page 300 mm wide (280 mm to print on): across, a label column "CH",
// then per column group its header "CGH", the columns "C" and the group's
// footer "CGF", and the cross footer "CF" last; 260 mm in all. Down, the
// header "H", the rows "R" and the footer "F".
struct CrossTotalsWorld : TextWorld
{
    TableDataset Rows{nullptr, "Rows", {"id"}, {}};
    TableDataset Cols{nullptr, "Cols", {"id", "g"}, {}};
    TDQBand *R = nullptr, *F = nullptr, *H = nullptr;
    TDQBand *CH = nullptr, *CGH = nullptr, *C = nullptr, *CGF = nullptr, *CF = nullptr;

    CrossTotalsWorld()
    {
        Page->ChangePaper(256, 3000, 1000, 65535, dqpoPortrait);
        Rows.SetAliasName("Rows");
        Cols.SetAliasName("Cols");
        for (int id : RowIds)
            Rows.Rows << QList<Variant>{Variant(id)};
        for (qsizetype i = 0; i < ColIds.size(); ++i)
            Cols.Rows << QList<Variant>{Variant(ColIds[i]), Variant(ColGroups[i])};
        Rows.SetRangeEndCount(int(Rows.Rows.size()));
        Cols.SetRangeEndCount(int(Cols.Rows.size()));
        CH = Cross<TDQBandCrossHeader>("CH", 0, 30);
        CH->SetDataBandName("C");
        CGH = Cross<TDQBandCrossGroupHeader>("CGH", 30, 10);
        CGH->FGroupCondition = "[Cols.\"g\"]";
        C = Cross<TDQBandCrossMasterData>("C", 40, 30);
        C->SetDataSetName("Cols");
        CGF = Cross<TDQBandCrossGroupFooter>("CGF", 70, 30);
        CF = Cross<TDQBandCrossFooter>("CF", 100, 30);
        CF->SetDataBandName("C");
        H = Band<TDQBandHeader>("H", 0, 10);
        R = Band<TDQBandMasterData>("R", 10, 10);
        R->SetDataSetName("Rows");
        F = Band<TDQBandFooter>("F", 20, 10);
    }
    template <class T> T *Cross(const QString &aName, double aLeftMM, double aWidthMM)
    {
        return Add<T>(Page, aName, aLeftMM, 0, aWidthMM, 80);
    }
    // A cell where a row band and a cross band meet.
    TDQMemoView *Cell(TDQBand *aRow, TDQBand *aCross, const QString &aName, const QString &aText)
    {
        auto *m = Add<TDQMemoView>(Page, aName, aCross->FmmLeft / 1000.0 + 1, aRow->FmmTop / 1000.0,
                                   aCross->FmmWidth / 1000.0 - 2, 5);
        m->Memo()->SetText(aText);
        return m;
    }
};

} // namespace

using CrossTotals = EngineFunctionsTest;

TEST_F(CrossTotals, TotalsAroundTheGridAddUpTheData)
{
    const QString cell = QStringLiteral("[Rows.\"id\"]*[Cols.\"id\"]");
    const int rows = Sum(RowIds), cols = Sum(ColIds);
    QList<int> columnTotals, rowTotals, groupTotals, groupGrandTotals;
    for (int c : ColIds)
        columnTotals << c * rows;
    for (int r : RowIds)
        rowTotals << r * cols;
    for (int r : RowIds)
        for (const QString g : {"A", "B"})
            groupTotals << r * Sum(ColsOf(g));
    for (const QString g : {"A", "B"})
        groupGrandTotals << rows * Sum(ColsOf(g));
    struct Case
    {
        const char *Name;
        std::function<TDQBand *(CrossTotalsWorld &)> Row, Column;
        QString Text;
        QString Expected;
    };
    const Case cases[] = {
        {"row count under the grid", &CrossTotalsWorld::F, &CrossTotalsWorld::CH, "[COUNT(R)]",
         QString::number(RowIds.size())},
        {"row sum under the grid", &CrossTotalsWorld::F, &CrossTotalsWorld::CH, "[SUM([Rows.\"id\"], R)]",
         QString::number(rows)},
        {"column total under each column", &CrossTotalsWorld::F, &CrossTotalsWorld::C,
         "[SUM(" + cell + ", R)]", Join(columnTotals)},
        {"row total in the cross footer strip", &CrossTotalsWorld::R, &CrossTotalsWorld::CF,
         "[SUM(" + cell + ", C)]", Join(rowTotals)},
        {"row total, band named by default", &CrossTotalsWorld::R, &CrossTotalsWorld::CF, "[SUM(" + cell + ")]",
         Join(rowTotals)},
        {"grand total", &CrossTotalsWorld::F, &CrossTotalsWorld::CF, "[SUM(" + cell + ", R)]",
         QString::number(rows * cols)},
        {"group subtotal per column group", &CrossTotalsWorld::R, &CrossTotalsWorld::CGF,
         "[SUM(" + cell + ", C)]", Join(groupTotals)},
        {"group total under the grid", &CrossTotalsWorld::F, &CrossTotalsWorld::CGF, "[SUM(" + cell + ", R)]",
         Join(groupGrandTotals)},
        {"column count under each column", &CrossTotalsWorld::F, &CrossTotalsWorld::C, "[COUNT(R)]",
         "3,3,3,3"},
        {"largest cell of each column", &CrossTotalsWorld::F, &CrossTotalsWorld::C, "[MAX(" + cell + ", R)]",
         Join({5, 15, 20, 50})},
    };
    for (const Case &c : cases)
        for (bool twoPasses : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (twoPasses ? ", two passes" : ", one pass"));
            CrossTotalsWorld w;
            w.Report.FDoublePass = twoPasses;
            // The grid itself: each row's cell of each column.
            w.Cell(w.R, w.C, "cell", "[" + cell + "]");
            w.Cell(c.Row(w), c.Column(w), "total", c.Text);
            ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
            EXPECT_EQ(w.Texts("total").toStdString(), c.Expected.toStdString());
        }
}

namespace {

struct DumpedObject
{
    QString Name, Text;
    int Left = 0, Top = 0, Height = 0;
};

// The prepared pages' objects, page by page.
QList<QList<DumpedObject>> DumpedPages(TDQReport &aReport)
{
    QList<QList<DumpedObject>> pages;
    for (const QString &line : DQDumpEndPages(&aReport)) {
        if (line.startsWith(u"Page=")) {
            pages << QList<DumpedObject>();
        } else if (line.startsWith(u"Object=") && !pages.isEmpty()) {
            pages.last() << DumpedObject{NameOf(line), TextOf(line), Field(line, "Left"), Field(line, "Top"),
                                         Field(line, "Height")};
        }
    }
    return pages;
}

} // namespace

// Forty rows of thirty 10 mm columns on 80 mm wide pages: each row's
// columns run on over four pages. The one long value, in the last column,
// makes every row grow; each page has one footer with its own number.
TEST_F(CrossTotals, ColumnsRunningOnOverPagesGetOneFooterEachAndRowsGrow)
{
    TextWorld w;
    TableDataset rows(nullptr, "Rows", {"id"}, {});
    TableDataset cols(nullptr, "Cols", {"name"}, {});
    rows.SetAliasName("Rows");
    cols.SetAliasName("Cols");
    for (int i = 1; i <= 40; ++i)
        rows.Rows << QList<Variant>{Variant(i)};
    for (int i = 1; i <= 30; ++i)
        cols.Rows << QList<Variant>{
            Variant(i == 30 ? QStringLiteral("a long name of thirty letters") : QStringLiteral("c%1").arg(i))};
    rows.SetRangeEndCount(40);
    cols.SetRangeEndCount(30);
    Add<TDQBandCrossMasterData>(w.Page, "C", 0, 0, 10, 80)->SetDataSetName("Cols");
    auto *r = w.Band<TDQBandMasterData>("R", 0, 5);
    r->SetDataSetName("Rows");
    r->SetStretched(true);
    auto *cell = Add<TDQMemoView>(w.Page, "cell", 0.5, 0, 9, 5);
    cell->Memo()->SetText("[Cols.\"name\"]");
    cell->SetWordWrap(true);
    cell->SetStretched(true);
    Band<TDQBandPageFooter>(w.Page, "PF", 70, "P[_DQ_Page]");
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();

    const QList<QList<DumpedObject>> pages = DumpedPages(w.Report);
    ASSERT_FALSE(pages.isEmpty());
    int cells = 0, rowHeight = 0;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        QStringList footers;
        QList<int> tops;
        for (const DumpedObject &o : pages[p]) {
            if (o.Name == u"pf")
                footers << o.Text;
            if (o.Name != u"cell")
                continue;
            ++cells;
            if (rowHeight == 0)
                rowHeight = o.Height;
            EXPECT_EQ(o.Height, rowHeight) << o.Text.toStdString();
            if (!tops.contains(o.Top))
                tops << o.Top;
        }
        EXPECT_EQ(footers, QStringList{QStringLiteral("P%1").arg(p + 1)});
        // The rows stand one under the other, each as high as its cells.
        for (qsizetype i = 0; i < tops.size(); ++i)
            EXPECT_EQ(tops[i], i * rowHeight);
    }
    EXPECT_EQ(cells, 40 * 30);
    // The long value takes several lines in 9 mm.
    EXPECT_GT(rowHeight, 10000);
    // Four pages across for every page of rows.
    const int rowsPerPage = (80000 - 10000) / rowHeight;
    EXPECT_EQ(pages.size(), (40 + rowsPerPage - 1) / rowsPerPage * 4);
}

// dqtool builds a cross-tab over two queries: the header row prints each
// column group's header once, before its first column, and each group's
// footer after its last, the last one with its group's values too.
TEST(CrossTool, GroupHeadersOnceAndTheLastFooterWithItsValues)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("cross.sqlite"));
    {
        TDBConnection c;
        c.SetParam(QStringLiteral("Database"), db);
        c.SetParam(QStringLiteral("OpenMode"), QStringLiteral("Create"));
        c.Open();
        TDBQuery q(&c);
        for (const char *sql : {"CREATE TABLE cols (id INTEGER, g TEXT)",
                                "INSERT INTO cols VALUES (1, 'g1'), (2, 'g1'), (3, 'g2'), (4, 'g2')",
                                "CREATE TABLE rows (id INTEGER)", "INSERT INTO rows VALUES (1), (2), (3)"}) {
            q.SetSQL(QString::fromLatin1(sql));
            q.ExecSQL();
        }
    }
    const QString tpl = dir.filePath(QStringLiteral("cross.dqf"));
    {
        TDQReport r;
        TDQReportPage *page = AddPage(r);
        page->SetName(QStringLiteral("Page1"));
        page->ChangePaper(256, 3000, 1000, 65535, dqpoPortrait);
        Add<TDQBandCrossGroupHeader>(page, "CGH", 0, 0, 20, 80)->SetGroupCondition("[C.\"g\"]");
        Add<TDQBandCrossMasterData>(page, "Col", 20, 0, 20, 80)->SetDataSetName("C");
        Add<TDQBandCrossGroupFooter>(page, "CGF", 40, 0, 30, 80);
        AddBand<TDQBandHeader>(page, "Head", 0, 10);
        AddBand<TDQBandMasterData>(page, "Rows", 10, 10)->SetDataSetName("R");
        for (const auto &[name, left, width, text] :
             {std::tuple{"GroupHead", 1, 18, "[C.\"g\"]"}, std::tuple{"ColHead", 21, 18, "[C.\"id\"]"},
              std::tuple{"GroupFoot", 41, 28, "end [C.\"g\"]"}})
            Add<TDQMemoView>(page, name, left, 0, width, 5)->Memo()->SetText(text);
        Add<TDQMemoView>(page, "Cell", 21, 10, 18, 5)->Memo()->SetText("[R.\"id\"]:[C.\"id\"]");
        r.SaveToFile(tpl);
    }
    const ToolRun run = RunTool({QStringLiteral("build"), tpl, QStringLiteral("--db"), db, QStringLiteral("--query"),
                                 QStringLiteral("C=SELECT id, g FROM cols ORDER BY id"), QStringLiteral("--query"),
                                 QStringLiteral("R=SELECT id FROM rows ORDER BY id"), QStringLiteral("--dump")});
    ASSERT_EQ(run.Code, 0) << run.Out.toStdString() << run.Err.toStdString();
    QStringList heads, foots, cells;
    for (const QString &line : run.Out.split(u'\n')) {
        if (!line.startsWith(u"Object="))
            continue;
        const QString name = NameOf(line);
        if (name == u"GroupHead")
            heads << TextOf(line);
        else if (name == u"GroupFoot")
            foots << TextOf(line);
        else if (name == u"Cell")
            cells << TextOf(line);
    }
    EXPECT_EQ(heads, (QStringList{"g1", "g2"}));
    EXPECT_EQ(foots, (QStringList{"end g1", "end g2"}));
    EXPECT_EQ(cells.size(), 12);
}
