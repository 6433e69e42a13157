// The automatic page length of continuous forms: with the report's first
// flag set the last prepared page ends just below its lowest object, on a
// user-defined paper without a bottom margin; dqtool's dump shows it.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"
#include "tests/support/TestFiles.h"

namespace {

// An A4 page with 10 mm margins whose 10 mm master data band prints Rows
// numbered rows: 27 fill the first page.
TDQReportPage *AddA4RowsPage(TDQReport &r, int Rows)
{
    auto *page = new TDQReportPage(&r, 9, 2100, 2970, 65535, dqpoPortrait);
    r.Pages()->Append(page);
    for (int i = 0; i < 4; ++i)
        page->SetMargin(i, 10000);
    templateparts::Band<TDQBandMasterData>(page, QStringLiteral("M"), 0, QStringLiteral("[_DQ_Line]"))
        ->SetDataSetName(QString::number(Rows));
    return page;
}

// The lowest object bottom of a prepared page in screen pixels, each
// object's top and height taken in whole pixels.
int LowestObjectPx(TDQReport &r, TDQEndPage *Page)
{
    Page->StreamToObjects(&r, false);
    int lowest = 0;
    for (TDQView *v : Page->CachePage()->Objects())
        lowest = std::max(lowest, DQToScreenPixels(v->FmmTop, dqutMMThousandths) +
                                      DQToScreenPixels(v->FmmHeight, dqutMMThousandths));
    Page->RemoveCachePage();
    return lowest;
}

} // namespace

using AutoPageLength = EngineTest;

TEST_F(AutoPageLength, TheLastPageEndsBelowItsLowestObject)
{
    struct Case
    {
        const char *Name;
        bool Flag;
        int Increment; // screen pixels
        int Rows;
    };
    const Case cases[] = {
        {"flag off: the paper stays", false, 0, 30},
        {"flag on", true, 0, 30},
        {"flag on with pixels added", true, 19, 30},
        {"flag on, one page only", true, 0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TDQReport r;
        r.FShowErrorMsg = false;
        r.SetFlags(0, c.Flag);
        r.FIncPageLength = c.Increment;
        AddA4RowsPage(r, c.Rows);
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        TDQEndPages *pages = r.EndPages();
        ASSERT_EQ(pages->Count(), c.Rows > 27 ? 2 : 1);
        TDQEndPage *last = pages->Pages(pages->Count() - 1);
        if (pages->Count() > 1) {
            // Only the last page changes.
            EXPECT_EQ(pages->Pages(0)->FPageSize, 9);
            EXPECT_EQ(pages->Pages(0)->FPageHeight, 2970);
            EXPECT_EQ(pages->Pages(0)->FmmMarginBottom, 10000);
        }
        if (!c.Flag) {
            EXPECT_EQ(last->FPageSize, 9);
            EXPECT_EQ(last->FPageHeight, 2970);
            EXPECT_EQ(last->FmmMarginBottom, 10000);
            continue;
        }
        const int rowsOnLast = c.Rows > 27 ? c.Rows - 27 : c.Rows;
        const int height = LowestObjectPx(r, last) + DQToScreenPixels(10000, dqutMMThousandths) + c.Increment + 2;
        EXPECT_EQ(last->FPageSize, 256);
        EXPECT_EQ(last->FmmMarginBottom, 0);
        EXPECT_EQ(last->FmmMarginTop, 10000);
        EXPECT_EQ(last->PrinterInfo.ScreenPageHeight, height);
        EXPECT_EQ(last->FPageHeight, DQToMMThousandths(height, dqutScreenPixels) / 100);
        EXPECT_EQ(last->FPageWidth, 2100);
        // The top margin, 10 mm a row and the last row's 5 mm text, plus the
        // pixels added and two more (tenths of a millimetre).
        const int expectedTenths = 100 + 100 * (rowsOnLast - 1) + 50 + (c.Increment + 2) * 254 / 96;
        EXPECT_NEAR(last->FPageHeight, expectedTenths, 5);
        // The pages read back from a prepared-report file as they are.
        TMemoryStream stored;
        pages->SaveToStream(&stored);
        stored.SetPosition(0);
        TDQReport reader;
        ASSERT_TRUE(reader.EndPages()->LoadFromStream(&stored));
        TDQEndPage *again = reader.EndPages()->Pages(reader.EndPages()->Count() - 1);
        EXPECT_EQ(again->FPageSize, 256);
        EXPECT_EQ(again->FPageHeight, last->FPageHeight);
        EXPECT_EQ(again->FmmMarginBottom, 0);
    }
}

// A template file whose report flags have bit 0 set: dqtool build dumps its
// last page on paper 256, as long as its lowest object needs.
TEST_F(AutoPageLength, DqtoolBuildDumpsTheFittedLastPage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("continuous.dqf"));
    {
        TDQReport r;
        r.SetFlags(0, true);
        AddA4RowsPage(r, 30);
        r.SaveToFile(file);
    }
    const ToolRun build = RunTool({QStringLiteral("build"), file, QStringLiteral("--dump")});
    ASSERT_EQ(build.Code, 0) << build.Out.toStdString() << build.Err.toStdString();
    const QStringList lines = build.Out.split(u'\n', Qt::SkipEmptyParts);
    QStringList heads;
    int lowest = 0;
    for (const QString &line : lines) {
        if (line.startsWith(u"Page=")) {
            heads << line;
            lowest = 0;
        } else if (line.startsWith(u"Object=")) {
            lowest = std::max(lowest, DQToScreenPixels(templateparts::Field(line, "Top"), dqutMMThousandths) +
                                          DQToScreenPixels(templateparts::Field(line, "Height"), dqutMMThousandths));
        }
    }
    ASSERT_EQ(heads.size(), 2);
    EXPECT_EQ(heads[0], QStringLiteral("Page=1 Paper=9 Width=2100 Height=2970 Orientation=0"));
    const int height = lowest + DQToScreenPixels(10000, dqutMMThousandths) + 2;
    EXPECT_EQ(heads[1], QStringLiteral("Page=2 Paper=256 Width=2100 Height=%1 Orientation=0")
                            .arg(DQToMMThousandths(height, dqutScreenPixels) / 100));
}

// An object moved 26 m down: the fitted page stops at the tallest height a
// prepared page keeps (0x7FFF tenths of a millimetre), and the saved file
// reads back. A save whose pages would not read back writes nothing and
// says so.
TEST_F(AutoPageLength, TheFittedHeightStaysWithinWhatAPreparedPageKeeps)
{
    QTemporaryDir dir;
    TDQReport r;
    r.FShowErrorMsg = false;
    r.SetFlags(0, true);
    TDQReportPage *page = AddA4RowsPage(r, 1);
    TDQBand *band = nullptr;
    for (TDQView *v : page->Objects())
        if (v->Name() == QStringLiteral("M"))
            band = dynamic_cast<TDQBand *>(v);
    ASSERT_NE(band, nullptr);
    TDQMemoView *far = templateparts::AddMemo(page, band, QStringLiteral("Far"), QStringLiteral("far"), 1);
    far->FmmTop += 26000 * 1000;
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    TDQEndPage *last = r.EndPages()->Pages(r.EndPages()->Count() - 1);
    EXPECT_LE(last->FPageHeight, 0x7FFF);
    EXPECT_GT(last->FPageHeight, 0x7FFF - 5);
    const QString file = dir.filePath(QStringLiteral("far.dqp"));
    r.SavePreparedReport(file);
    TDQReport reader;
    ASSERT_TRUE(reader.LoadPreparedReport(file)) << reader.ErrorMsg.toStdString();
    EXPECT_EQ(reader.EndPages()->Pages(reader.EndPages()->Count() - 1)->FPageHeight, last->FPageHeight);

    last->FPageHeight = 529268;
    const QString refused = dir.filePath(QStringLiteral("refused.dqp"));
    try {
        r.SavePreparedReport(refused);
        ADD_FAILURE() << "a page that does not read back was saved";
    } catch (const EWriteError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("does not read back"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(refused));
}
