// An author makes a multiple report in the designer: the report itself is
// picked from the inspector's object list, its type and data set are set
// there, saved with the template, and dqtool builds one copy of the pages
// per row.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QTemporaryDir>

#include "platform/db/DBConnection.h"
#include "platform/db/DBQuery.h"
#include "report/engine/Bands.h"
#include "report/inspcore/InspectorCore.h"
#include "report/inspector/InspForm.h"
#include "report/inspector/PropGrid.h"
#include "report/model/Dataset.h"
#include "tests/designerui/DesignerWindowBench.h"
#include "tests/support/TestFiles.h"

using namespace templateparts;

namespace {

TDQInspForm *DesignerInspector(QObject *Form)
{
    for (QObject *child : Form->children())
        if (auto *f = dynamic_cast<TDQInspForm *>(child))
            return f;
    return nullptr;
}

class MultipleReportDesign : public TDesignerWindowBench
{
protected:
    // Picks the object list's Line, then clicks the name of the grid's row
    // Row: the hint panel's text below the grid.
    std::string HintOf(TDQInspForm *Insp, const QString &Line, const QString &Row)
    {
        Insp->RefreshObjects();
        TDQObjectCombo *objects = Insp->ObjectCombo();
        const int line = objects->findText(Line);
        if (line < 0)
            return "no line " + Line.toStdString();
        objects->setCurrentIndex(line);
        emit objects->activated(line);
        QCoreApplication::processEvents();
        TDQPropertyInspectorItem *item = Insp->Inspector()->FindRow(Row);
        if (!item)
            return "no row " + Row.toStdString();
        TDQPropGrid *grid = Insp->Grid();
        grid->SetTopRow(item->Row());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, grid->RowHeight() / 2));
        QCoreApplication::processEvents();
        return Insp->LabelCommon()->text().toStdString();
    }
};

} // namespace

TEST_F(MultipleReportDesign, TheReportsTypeAndDataSetAreSetInTheInspectorAndSaved)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("orders.sqlite"));
    {
        TDBConnection c;
        c.SetParam(QStringLiteral("Database"), db);
        c.SetParam(QStringLiteral("OpenMode"), QStringLiteral("Create"));
        c.Open();
        TDBQuery q(&c);
        for (const char *sql : {"CREATE TABLE orders (id INTEGER PRIMARY KEY, name TEXT)",
                                "INSERT INTO orders (name) VALUES ('Li'), ('Wang'), ('Zhao')"}) {
            q.SetSQL(QString::fromLatin1(sql));
            q.ExecSQL();
        }
    }
    MakeReport();
    Page->SetName(QStringLiteral("Page1"));
    auto *title = AddBand<TDQBandReportTitle>(Page, QStringLiteral("Title"), 0, 6);
    AddMemo(Page, title, QStringLiteral("Card"), QStringLiteral("[Orders.\"name\"]"));
    OpenDesigner(1000, 760, 1);
    TDQInspForm *insp = DesignerInspector(Form);
    ASSERT_NE(insp, nullptr);

    // The report is the last entry of the object list; picking it shows
    // its own properties.
    insp->RefreshObjects();
    TDQObjectCombo *objects = insp->ObjectCombo();
    const int line = objects->findText(QStringLiteral("Report TDQReport"));
    ASSERT_GE(line, 0) << "the object list has no line for the report";
    EXPECT_EQ(line, objects->count() - 1);
    objects->setCurrentIndex(line);
    emit objects->activated(line);
    QCoreApplication::processEvents();
    TDQInspectorCore *core = insp->Inspector();
    ASSERT_EQ(core->ObjectCount(), 1);
    ASSERT_EQ(core->Object(0), Report.get());
    // Only what the template keeps is offered: a setting of the program
    // that owns the report would be lost at the next save.
    EXPECT_NE(core->FindRow(QStringLiteral("ReportType")), nullptr);
    for (const char *unsaved : {"ModalPreview", "DefaultCopies", "PreviewButtons", "OnBeginPage"})
        EXPECT_EQ(core->FindRow(QString::fromLatin1(unsaved)), nullptr) << unsaved;
    // The data set row offers the report's data sets.
    auto *orders = new TDQUserDataset(Report.get());
    orders->SetAliasName(QStringLiteral("Orders"));
    TDQPropertyInspectorItem *dataSetRow = core->FindRow(QStringLiteral("DataSetName"));
    ASSERT_NE(dataSetRow, nullptr);
    QStringList offered;
    dataSetRow->Editor()->GetValues(offered);
    EXPECT_EQ(offered, QStringList{QStringLiteral("Orders")});
    delete orders;
    core->SetRowText(QStringLiteral("ReportType"), QStringLiteral("dqrtMultiple"));
    core->SetRowText(QStringLiteral("DataSetName"), QStringLiteral("Orders"));
    EXPECT_EQ(Report->FReportType, dqrtMultiple);
    EXPECT_EQ(Report->FDataSetName, QStringLiteral("Orders"));
    // The writes stay on the report, and make it one to save.
    EXPECT_EQ(core->Object(0), Report.get());
    EXPECT_TRUE(Session->GetModified());

    const QString file = dir.filePath(QStringLiteral("cards.dqf"));
    Session->SetCurDocName(file);
    ASSERT_TRUE(Session->FileSave());
    {
        TDQReport again;
        ASSERT_TRUE(again.LoadFromFile(file)) << again.ErrorMsg.toStdString();
        EXPECT_EQ(again.FReportType, dqrtMultiple);
        EXPECT_EQ(again.FDataSetName, QStringLiteral("Orders"));
    }
    const ToolRun run = RunTool({QStringLiteral("build"), file, QStringLiteral("--dump"), QStringLiteral("--db"), db,
                                 QStringLiteral("--query"), QStringLiteral("Orders=SELECT name FROM orders ORDER BY id")});
    ASSERT_EQ(run.Code, 0) << run.Out.toStdString() << run.Err.toStdString();
    EXPECT_EQ(run.Out.count(QStringLiteral("Page=")), 3);
    QStringList cards;
    for (const QString &l : run.Out.split(u'\n'))
        if (l.startsWith(u"Object=") && NameOf(l) == QStringLiteral("Card"))
            cards << TextOf(l);
    EXPECT_EQ(cards, (QStringList{"Li", "Wang", "Zhao"}));
    // Without the query the build says which data set it missed.
    const ToolRun missing = RunTool({QStringLiteral("build"), file, QStringLiteral("--dump")});
    EXPECT_NE(missing.Code, 0);
    EXPECT_TRUE((missing.Out + missing.Err).contains(QStringLiteral("no data set \"Orders\""))) << missing.Out.toStdString();
}

// The report's own DataSetName row says what the report's data set does;
// a band's row keeps the band's text.
TEST_F(MultipleReportDesign, TheReportsDataSetRowHasAHintOfItsOwn)
{
    MakeReport();
    Page->SetName(QStringLiteral("Page1"));
    auto *rows = AddBand<TDQBandMasterData>(Page, QStringLiteral("Rows"), 0, 6);
    rows->SetDataSetName(QStringLiteral("Orders"));
    Report->FReportType = dqrtMultiple;
    OpenDesigner(1000, 760, 2);
    TDQInspForm *insp = DesignerInspector(Form);
    ASSERT_NE(insp, nullptr);
    EXPECT_EQ(HintOf(insp, QStringLiteral("Report TDQReport"), QStringLiteral("DataSetName")),
              "多报表逐行遍历的数据集，每一行打印一遍所有页");
    EXPECT_EQ(HintOf(insp, QStringLiteral("Rows TDQBandMasterData"), QStringLiteral("DataSetName")),
              "栏所遍历的数据集");
}
