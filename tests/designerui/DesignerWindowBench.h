#pragma once
// The designer window tests' bench: a report with its named data page and a
// named report page, designed in the real designer window over the fake UI
// services, with the designer's services added to the window host.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <optional>

#include "report/designer/DesignSession.h"
#include "report/designerui/DesignerForm.h"
#include "report/designerui/DesignerUi.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/inspector/InspForm.h"
#include "tests/support/DesignerHost.h"
#include "tests/support/FakeUi.h"
#include "tests/support/TemplateParts.h"

class TDesignerWindowBench : public ::testing::Test
{
protected:
    // Makes Report with its data page and Page; a screen size of 0 leaves
    // the page's own.
    void MakeReport(int ScreenWidth = 0, int ScreenHeight = 0)
    {
        Host.emplace(DQWindowHostWithDesigner());
        Report = std::make_unique<TDQReport>();
        Report->GetDataPage()->CreateName(false);
        Page = templateparts::AddPage(*Report);
        Page->CreateName(false);
        if (ScreenWidth > 0) {
            Page->PrinterInfo.ScreenPageWidth = ScreenWidth;
            Page->PrinterInfo.ScreenPageHeight = ScreenHeight;
        }
    }
    // Opens the designer window on Report at the given size, on Tab when
    // one is given; Modal: blocking the other windows, as the program runs
    // it.
    void OpenDesigner(int Width, int Height, int Tab = -1, bool Modal = false)
    {
        Session = DQCreateDesignSession();
        Form = dynamic_cast<TDQDesignerForm *>(Session->Window());
        if (Modal)
            Form->setWindowModality(Qt::ApplicationModal);
        Session->Prepare({.Report = Report.get()});
        Report->FDesigner = Session.get();
        Report->FDesigning = true;
        Form->Open();
        Form->resize(Width, Height);
        if (Tab >= 0)
            Session->SelectTab(Tab);
        QCoreApplication::processEvents();
    }
    // The designer window's object inspector, docked or floating.
    TDQInspForm *Inspector() const
    {
        for (QWidget *w : Form->findChildren<QWidget *>())
            if (auto *insp = dynamic_cast<TDQInspForm *>(w))
                return insp;
        return nullptr;
    }
    // The names of the page's objects, in their order.
    QStringList PageObjectNames() const
    {
        QStringList names;
        for (TDQView *v : Page->PageObjects())
            if (v)
                names << v->GetName();
        return names;
    }
    void TearDown() override
    {
        Session.reset();
        if (Report)
            Report->FDesigner = nullptr;
    }

    std::optional<TFakeWindowHost> Host;
    TFakeUi Ui;
    std::unique_ptr<TDQReport> Report;
    TDQReportPage *Page = nullptr;
    std::unique_ptr<TDQDesignSession> Session;
    TDQDesignerForm *Form = nullptr;
};
