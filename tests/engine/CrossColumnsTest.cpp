// Cross-tab columns and the report's column events: the begin-column event
// before each row's columns, the print-column event that may change a
// column's width, and a cross band that starts a new page after each
// column (NewPageAfter) or when its new-page condition holds. Cells read
// back as "left,top:text" in whole millimetres.
#include <gtest/gtest.h>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/model/MemoView.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"
#include "tests/support/Handlers.h"

using namespace templateparts;

namespace {

// Three 30 mm cross columns over two rows; 80 mm of width hold two.
struct CrossWorld
{
    TDQReport Report;
    TDQReportPage *Page = nullptr;
    TDQBand *Cross = nullptr;
    CrossWorld()
    {
        Report.FShowErrorMsg = false;
        Page = AddPage(Report);
        Cross = Add<TDQBandCrossMasterData>(Page, "C", 0, 0, 30, 80);
        Cross->SetDataSetName("3");
        AddBand<TDQBandMasterData>(Page, "M", 20)->SetDataSetName("2");
        Add<TDQMemoView>(Page, "cell", 1, 20, 20, 5)->Memo()->SetText("[_DQ_Line]");
    }
    std::string Cells()
    {
        EXPECT_TRUE(Report.PrepareReport()) << Report.ErrorMsg.toStdString();
        return DumpPages(
                   Report,
                   [](const QString &line) -> std::optional<QString> {
                       return QStringLiteral("%1,%2:%3")
                           .arg(Field(line, "Left") / 1000)
                           .arg(Field(line, "Top") / 1000)
                           .arg(TextOf(line));
                   },
                   QStringLiteral(" "), QStringLiteral(" | "))
            .toStdString();
    }
};

struct ColumnLog : TObject
{
    QStringList Lines;
    int NewWidth = 0;
    static void Begin(TObject *aSelf, TObject *aBand)
    {
        static_cast<ColumnLog *>(aSelf)->Lines << "begin " + static_cast<TDQView *>(aBand)->Name();
    }
    static void Column(TObject *aSelf, int32_t aColumn, int32_t &aWidth)
    {
        auto *self = static_cast<ColumnLog *>(aSelf);
        self->Lines << QStringLiteral("%1:%2").arg(aColumn).arg(aWidth);
        if (self->NewWidth > 0)
            aWidth = self->NewWidth;
    }
};


} // namespace

using CrossColumns = EngineTest;

TEST_F(CrossColumns, ColumnEventsSeeAndChangeTheWidthInScreenPixels)
{
    CrossWorld w;
    ColumnLog log;
    // 76 pixels are about 20 mm: all three columns fit across.
    log.NewWidth = 76;
    w.Report.FOnBeginColumn = Handler(&ColumnLog::Begin, &log);
    w.Report.FOnPrintColumn = Handler(&ColumnLog::Column, &log);
    EXPECT_EQ(w.Cells(), "1,0:1 21,0:2 41,0:3 1,10:1 21,10:2 41,10:3");
    // Each column starts from its own width again.
    EXPECT_EQ(log.Lines.join(u' ').toStdString(), "begin M 1:113 2:113 3:113 begin M 1:113 2:113 3:113");
}

TEST_F(CrossColumns, ForcedBreaksMoveTheNextColumnsToTheNextPage)
{
    const struct
    {
        const char *Name;
        bool NewPageAfter;
        const char *Condition;
        const char *Expected;
    } cases[] = {
        {"no break", false, "", "1,0:1 31,0:2 1,10:1 31,10:2 | 1,0:3 1,10:3"},
        {"new page after each", true, "", "1,0:1 1,10:1 | 1,0:2 1,10:2 | 1,0:3 1,10:3"},
        // No break after the last column: no empty page.
        {"condition always", false, "1 = 1", "1,0:1 1,10:1 | 1,0:2 1,10:2 | 1,0:3 1,10:3"},
        {"condition never", false, "1 = 2", "1,0:1 31,0:2 1,10:1 31,10:2 | 1,0:3 1,10:3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        CrossWorld w;
        w.Cross->SetNewPageAfter(c.NewPageAfter);
        w.Cross->SetNewPageCondition(QString::fromLatin1(c.Condition));
        EXPECT_EQ(w.Cells(), c.Expected);
    }
}

// A row that moves to a new page before it prints (its page is full, or
// it reached its rows per page) prints its columns there as a row that
// fits does: the second row starts page 3, after the page that took the
// first row's third column, and its own third column goes on to page 4.
TEST_F(CrossColumns, RowMovedToANewPageTakesItsColumns)
{
    const struct
    {
        const char *Name;
        int32_t LinesPerPage;
        double TitleMM;
        const char *Expected;
    } cases[] = {
        {"fits", 0, 0, "1,0:1 31,0:2 1,10:1 31,10:2 | 1,0:3 1,10:3"},
        {"rows per page", 1, 0, "1,0:1 31,0:2 | 1,0:3 | 1,0:1 31,0:2 | 1,0:3"},
        {"page full", 0, 65, "40,0:T 1,65:1 31,65:2 | 1,65:3 | 1,0:1 31,0:2 | 1,0:3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        CrossWorld w;
        TDQBand *m = static_cast<TDQBand *>(w.Page->FindObject(QStringLiteral("M")));
        m->SetLinesPerPage(c.LinesPerPage);
        if (c.TitleMM > 0) {
            AddBand<TDQBandReportTitle>(w.Page, "T", 40, c.TitleMM);
            Add<TDQMemoView>(w.Page, "t", 40, 40, 20, 5)->Memo()->SetText("T");
        }
        EXPECT_EQ(w.Cells(), c.Expected);
    }
}

// A cross child column prints right after each column of the band it
// belongs to, and moves on to the next page with it.
TEST_F(CrossColumns, ChildColumnFollowsEachColumn)
{
    CrossWorld w;
    w.Cross->SetChildBandName("CC");
    Add<TDQBandCrossChild>(w.Page, "CC", 30, 0, 10, 80);
    Add<TDQMemoView>(w.Page, "child", 31, 20, 8, 5)->Memo()->SetText("x");
    EXPECT_EQ(w.Cells(), "1,0:1 31,0:x 41,0:2 71,0:x 1,10:1 31,10:x 41,10:2 71,10:x | 1,0:3 31,0:x 1,10:3 31,10:x");
}
