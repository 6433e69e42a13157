// The report data dialog on a report with two data sets: captions, ticks
// from the dictionary, OK writing the ticks and Cancel leaving them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "platform/core/StringTable.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/model/Dataset.h"
#include "report/model/LibrarySettings.h"
#include "report/objeditui/ReportDataForm.h"

namespace {

// Opens the report data dialog over two globally registered data sets and checks how its ticks
// relate to the dictionary's list of enabled ones. TReportDataDialogSets must exist before the
// dialog opens, since it puts the data sets within reach. WhenReportDataShown has to be called
// before each modal call and queues the checks and the closing click. The first round ends in
// Cancel, so the second starts from the same enabled list.
struct TReportDataDialogSets
{
    TComponent Module;
    TReportDataDialogSets()
    {
        Module.SetName(QStringLiteral("Db"));
        for (const char *n : {"Orders", "Cust"})
            (new TDQUserDataset(&Module))->SetName(QString::fromUtf8(n));
        DQRegisterGlobalComponent(&Module);
    }
    // The destructor's body runs before its members are destroyed, so Module is unregistered while
    // it still exists.
    ~TReportDataDialogSets() { DQUnregisterGlobalComponent(&Module); }
};

// Once the dialog is up: Step on it, then the button pressed.
void WhenReportDataShown(std::function<void(TDQEditorReportDataForm *)> Step, bool Ok)
{
    // The lambda copies Step and Ok because it runs after this function has returned, inside the
    // dialog's own event loop.
    QTimer::singleShot(0, [Step, Ok] {
        auto *form = dynamic_cast<TDQEditorReportDataForm *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        Step(form);
        (Ok ? form->OkButton() : form->CancelButton())->click();
    });
}

TEST(ReportDataDialog, TicksComeFromTheDictionaryAndOnlyOkStoresThem)
{
    TReportDataDialogSets sets;
    TDQReport report;
    TStringList *enabled = report.Dictionary()->EnabledDatasets();
    enabled->Add(QStringLiteral("Db.Orders"));

    WhenReportDataShown(
        [](TDQEditorReportDataForm *f) {
            EXPECT_EQ(f->windowTitle(), QString::fromUtf8("选择报表数据源"));
            EXPECT_EQ(f->OkButton()->text(), DQLoadStr(47000));
            EXPECT_EQ(f->CancelButton()->text(), DQLoadStr(47001));
            ASSERT_EQ(f->DataSetList()->count(), 2);
            // Orders was created before Cust, yet Cust comes first in the list, so rows are not in
            // order of creation.
            EXPECT_EQ(f->DataSetList()->item(0)->text(), QStringLiteral("Db.Cust"));
            EXPECT_EQ(f->DataSetList()->item(0)->checkState(), Qt::Unchecked);
            EXPECT_EQ(f->DataSetList()->item(1)->checkState(), Qt::Checked);
            // The data set chosen last is the current entry.
            EXPECT_EQ(f->DataSetList()->currentRow(), 1);
            // A change made just to be thrown away by Cancel.
            f->DataSetList()->item(0)->setCheckState(Qt::Checked);
        },
        false);
    EXPECT_FALSE(TDQEditorReportDataForm().Edit(&report, QStringLiteral("Db.Orders")));
    ASSERT_EQ(enabled->Count(), 1);
    EXPECT_EQ(enabled->Strings(0), QStringLiteral("Db.Orders"));

    WhenReportDataShown(
        [](TDQEditorReportDataForm *f) {
            // This round passes an empty name as the last choice, and the first row is current.
            EXPECT_EQ(f->DataSetList()->currentRow(), 0);
            f->DataSetList()->item(0)->setCheckState(Qt::Checked);
            f->DataSetList()->item(1)->setCheckState(Qt::Unchecked);
        },
        true);
    EXPECT_TRUE(DQEditReportData(&report, QString()));
    ASSERT_EQ(enabled->Count(), 1);
    // The ticks were swapped, so Db.Orders has to be gone from the list and not merely joined by
    // Db.Cust.
    EXPECT_EQ(enabled->Strings(0), QStringLiteral("Db.Cust"));
}

} // namespace
