#pragma once
// The dialogs' world: a fake printer system (Laser, the default, and
// Labels), answering message boxes and file dialogs, and the report UI
// registered as start-up does.
#include <gtest/gtest.h>

#include "tests/support/FakePrinters.h"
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

    static constexpr int LaserIndex = 2;
    static constexpr int LabelsIndex = 3;

    TFakeUi Ui;
};
