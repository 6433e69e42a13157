#pragma once
// The dialogs' world: a fake printer system (Laser, the default, and
// Labels), answering message boxes and file dialogs, and the report UI
// registered as start-up does.
#include <gtest/gtest.h>

#include "tests/output/FakePrinters.h"
#include "tests/widgets/FakeUi.h"

class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Backend = std::make_shared<FakePrintBackend>();
        Backend->AddPrinter("Laser", fakeprinters::Laser());
        Backend->AddPrinter("Labels", fakeprinters::Labels());
        Backend->SetDefault("Laser");
        Install(Backend);
    }
    void TearDown() override { Install(nullptr); }

    static void Install(std::shared_ptr<FakePrintBackend> backend)
    {
        DQFreePrinter();
        DQFreePrinters();
        DQSetPrintBackend(std::move(backend));
    }

    static constexpr int LaserIndex = 2;
    static constexpr int LabelsIndex = 3;

    std::shared_ptr<FakePrintBackend> Backend;
    TFakeUi Ui;
};
