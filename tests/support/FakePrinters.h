#pragma once
// Printers of the fake printer system shared by the printer-layer tests,
// and a fixture that installs them for one test and clears every
// process-wide printer object around it.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

#include "platform/print/FakePrintBackend.h"
#include "report/output/DQPrinter.h"
#include "report/output/PrinterList.h"
#include "tests/support/FakeWindowHost.h"

namespace fakeprinters {

inline PrintPaper Paper(int code, const char *name, int w, int h, const char *key = "", int margin = 423)
{
    PrintPaper p;
    p.Code = code;
    p.Name = QString::fromUtf8(name);
    p.Key = QString::fromUtf8(key);
    p.Width = w;
    p.Height = h;
    p.MarginLeft = p.MarginTop = p.MarginRight = p.MarginBottom = margin;
    return p;
}

// A4, Letter, A5 and a user size; two trays; 600 dpi; duplex; mono.
inline PrinterCapabilities Laser()
{
    PrinterCapabilities c;
    c.Papers = {Paper(9, "A4", 2100, 2970, "iso_a4_210x297mm"), Paper(1, "Letter", 2159, 2794, "na_letter_8.5x11in"),
                Paper(11, "A5", 1480, 2100, "iso_a5_148x210mm"), Paper(256, "Custom", 0, 0)};
    c.Bins = {PrintBin{"Automatic", "auto", 7}, PrintBin{"Tray 1", "tray-1", 281}, PrintBin{"Manual", "manual", 4}};
    c.CustomMinWidth = 254;
    c.CustomMinHeight = 254;
    c.CustomMaxWidth = 4318;
    c.CustomMaxHeight = 5588;
    c.CustomMarginLeft = c.CustomMarginTop = c.CustomMarginRight = c.CustomMarginBottom = 423;
    c.CanDuplex = true;
    c.DpiX = c.DpiY = 600;
    c.DefaultPaper = 9;
    c.DefaultBin = 7;
    c.DefaultDuplex = 2;
    return c;
}

// Lists A4 a tenth of a millimetre off; colour; 300 dpi.
inline PrinterCapabilities Plotter()
{
    PrinterCapabilities c;
    c.Papers = {Paper(9, "A4", 2101, 2969, "iso_a4_210x297mm", 0), Paper(8, "A3", 2970, 4200, "iso_a3_297x420mm", 0)};
    c.CanColor = true;
    c.DefaultColor = true;
    c.DpiX = c.DpiY = 300;
    c.DefaultPaper = 8;
    c.DefaultLandscape = true;
    return c;
}

// Labels only, black and white.
inline PrinterCapabilities Labels()
{
    PrinterCapabilities c;
    c.Papers = {Paper(1001, "Label 100x150", 1000, 1500, "oe_label_100x150mm", 0)};
    c.Bilevel = true;
    c.DpiX = c.DpiY = 203;
    c.DefaultPaper = 1001;
    return c;
}

// A printer object on printer Index of the list, its settings read.
inline std::unique_ptr<TDQPrinter> On(int Index)
{
    auto p = std::make_unique<TDQPrinter>();
    p->SetPrinterIndex(Index);
    p->GetSettings();
    return p;
}

} // namespace fakeprinters

// A test that owns the process's printer system: the fake backend it
// installs in the window host it holds (the printer list and printer
// object are dropped around it, so nothing built on another backend
// survives; the host from before the test comes back at its end).
class FakePrinterWorld : public ::testing::Test
{
protected:
    void InstallPrinters(std::initializer_list<std::pair<const char *, PrinterCapabilities>> printers,
                         const char *defaultName)
    {
        Backend = std::make_shared<FakePrintBackend>();
        for (const auto &[name, caps] : printers)
            Backend->AddPrinter(name, caps);
        Backend->SetDefault(defaultName);
        Install(Backend);
    }
    void TearDown() override { Install(nullptr); }

    static void Install(std::shared_ptr<FakePrintBackend> backend)
    {
        DQFreePrinter();
        DQFreePrinters();
        ChangeHost([&](TDQWindowHost &H) { H.PrintSystem = std::move(backend); });
    }
    // Changes a service of the test's host.
    static void ChangeHost(const std::function<void(TDQWindowHost &)> &Change)
    {
        DQInstallWindowHost(DQWindowHostWith(Change));
    }

    TFakeWindowHost Host{DQWindowHost()};
    std::shared_ptr<FakePrintBackend> Backend;
};

class FakePrintersTest : public FakePrinterWorld
{
protected:
    void SetUp() override
    {
        InstallPrinters({{"Laser", fakeprinters::Laser()},
                         {"Plotter", fakeprinters::Plotter()},
                         {"Labels", fakeprinters::Labels()}},
                        "Plotter");
    }

    // List indexes of the fake printers.
    static constexpr int LaserIndex = 2;
    static constexpr int PlotterIndex = 3;
    static constexpr int LabelsIndex = 4;
};
