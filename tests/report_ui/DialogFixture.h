#pragma once
// The dialogs' world: a fake printer system (Laser, the default, and
// Labels), answering message boxes and file dialogs, and the report UI
// registered as start-up does.
#include <gtest/gtest.h>

#include "tests/support/FakePrinters.h"
#include "tests/support/FakeUi.h"

class DialogTest : public FakePrinterWorld
{
protected:
    void SetUp() override
    {
        InstallPrinters({{"Laser", fakeprinters::Laser()}, {"Labels", fakeprinters::Labels()}}, "Laser");
    }

    static constexpr int LaserIndex = 2;
    static constexpr int LabelsIndex = 3;

    TFakeUi Ui;
};
