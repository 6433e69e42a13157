#pragma once
// The dialogs' world: a fake printer system (Laser, the default, and
// Labels), answering message boxes and file dialogs, and the report UI
// registered as start-up does.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include "tests/support/FakePrinters.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/PrintDialog.h"
#include "report/ui/ReportUi.h"
#include "tests/support/FakeUi.h"

class DialogTest : public FakePrinterWorld
{
protected:
    void SetUp() override
    {
        InstallPrinters({{"Laser", fakeprinters::Laser()}, {"Labels", fakeprinters::Labels()}}, "Laser");
    }

    // Adds the report windows to the test's host, as start-up does.
    static void AddReportUi() { ChangeHost(DQAddReportUi); }

    // Presses the preview's print button and answers its print dialog:
    // `Choose` taken (empty: as offered), then OK or Cancel. Returns the
    // printer the dialog offered.
    static QString PrintFrom(TDQPreviewForm &Form, const QString &Choose, bool Ok = true)
    {
        QString offered;
        QTimer::singleShot(0, [&] {
            auto *dialog = dynamic_cast<TDQPrintDialogForm *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            offered = dialog->cmbPrinters->currentText();
            if (!Choose.isEmpty())
                dialog->cmbPrinters->setCurrentIndex(dialog->cmbPrinters->findText(Choose));
            (Ok ? dialog->btnOK : dialog->btnCancel)->click();
        });
        Form.Action(QStringLiteral("btnPrint"))->trigger();
        return offered;
    }

    static constexpr int LaserIndex = 2;
    static constexpr int LabelsIndex = 3;

    TFakeUi Ui;
};
