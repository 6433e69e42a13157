/*
 * Follows a paper request from SetPrinterInfo through the printer's fields into the device mode,
 * and from there into the job, the page geometry and the scale factors. Most tests take a printer
 * from On, make one request and read a copy of the device mode back. The laser stands for a real
 * driver, while entry 1 is a virtual printer that has no device mode and keeps the request in its
 * fields. Paper sizes are in tenths of a millimetre throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "tests/support/FakePrinters.h"

namespace {

using fakeprinters::On;

// Returns a copy, so a test can keep or edit it without touching the printer. A missing device
// mode is recorded as a failure and replaced by an empty record, because a fatal assertion can't
// be used in a function that returns a value.
TDQDevMode DevMode(TDQPrinter &p)
{
    const TDQDevMode *dm = p.GetPDevMode();
    EXPECT_NE(dm, nullptr);
    return dm ? *dm : TDQDevMode{};
}

} // namespace

using PaperRequest = FakePrintersTest;

// A width and height of 0 leave the size to the code. The driver knows paper 9, so the mode names
// it by code alone, with the explicit size flags clear, and lying down its width reads 2970.
TEST_F(PaperRequest, DriverPaperInLandscape)
{
    auto p = On(LaserIndex);
    p->SetPrinterInfo(9, 0, 0, 15, dqpoLandscape, false);
    EXPECT_EQ(p->PaperSize, 9);
    EXPECT_EQ(p->Orientation, dqpoLandscape);
    EXPECT_EQ(p->Bin, 15);
    const TDQDevMode dm = DevMode(*p);
    EXPECT_EQ(dm.dmOrientation, 2);
    EXPECT_EQ(dm.dmPaperSize, 9);
    EXPECT_EQ(dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), 0u);
    // Masked before comparing, so further flags may be set without failing the test.
    EXPECT_EQ(dm.dmFields & 0x1903u, 0x1903u);
    EXPECT_EQ(dm.dmDefaultSource, 7);  // bin 15 is not listed: left alone
    EXPECT_TRUE(dm.dmFormName.isEmpty());
    EXPECT_EQ(p->PaperWidth(), 2970);
}

// A width of 2000 is 100 units off the 2100 of code 9, so the code is given up for 256 and the
// size is written out in full.
TEST_F(PaperRequest, OddSizeOfAStandardCodeBecomesTheCustomPaper)
{
    auto p = On(LaserIndex);
    p->SetPrinterInfo(9, 2000, 2970, 65535, dqpoPortrait, false);
    EXPECT_EQ(p->PaperSize, 256);
    const TDQDevMode dm = DevMode(*p);
    EXPECT_EQ(dm.dmPaperSize, 256);
    EXPECT_EQ(dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), DM_PAPERWIDTH | DM_PAPERLENGTH);
    EXPECT_EQ(dm.dmPaperWidth, 2000);
    EXPECT_EQ(dm.dmPaperLength, 2970);
    EXPECT_EQ(dm.dmFormName, QStringLiteral("Custom"));
    // 65535 is listed (the default bin): the driver's own default is written.
    EXPECT_EQ(dm.dmDefaultSource, 7);
    EXPECT_TRUE(dm.dmFields & DM_DEFAULTSOURCE);
    // Within a tenth of a millimetre the code stays.
    p->SetPrinterInfo(9, 2101, 2969, 65535, dqpoPortrait, false);
    EXPECT_EQ(p->PaperSize, 9);
}

// The request gives the size as the page lies, 1840 x 2600. It is stored turned, 2600 x 1840, in
// both the paper list and the device mode, and PaperWidth and PaperHeight turn it back for
// landscape.
TEST_F(PaperRequest, CustomPaperInLandscapeIsKeptInPortraitTerms)
{
    auto p = On(LaserIndex);
    p->SetPrinterInfo(256, 1840, 2600, 281, dqpoLandscape, false);
    TDQPrinterInfo *info = p->PrinterInfo();
    // The custom paper is the last entry of the printer's paper list.
    const int last = info->PaperSizesCount() - 1;
    EXPECT_EQ(info->GetPaperWidth(last), 2600);
    EXPECT_EQ(info->GetPaperHeight(last), 1840);
    const TDQDevMode dm = DevMode(*p);
    EXPECT_EQ(dm.dmPaperWidth, 2600);
    EXPECT_EQ(dm.dmPaperLength, 1840);
    EXPECT_EQ(dm.dmDefaultSource, 281);
    EXPECT_EQ(p->PaperWidth(), 1840);
    EXPECT_EQ(p->PaperHeight(), 2600);
}

// The request has no size, so 1300 x 1840 must come from the added paper's table row. Unlike a
// driver paper, it keeps its code and still has its size written out.
TEST_F(PaperRequest, AddedPaperUsesItsListedSize)
{
    auto p = On(LaserIndex);
    p->SetPrinterInfo(801, 0, 0, -1, dqpoPortrait, false);
    EXPECT_EQ(p->PaperSize, 801);
    const TDQDevMode dm = DevMode(*p);
    EXPECT_EQ(dm.dmPaperSize, 801);
    EXPECT_EQ(dm.dmPaperWidth, 1300);
    EXPECT_EQ(dm.dmPaperLength, 1840);
    EXPECT_EQ(dm.dmFormName, QStringLiteral("Custom"));
    // An unknown code becomes the custom paper's.
    p->SetPrinterInfo(4711, 1000, 1000, -1, dqpoPortrait, false);
    EXPECT_EQ(p->PaperSize, 256);
}

TEST_F(PaperRequest, IsEqualTolerances)
{
    auto p = On(LaserIndex);
    // Sets the state that each case below is compared with; a case differs from it in one respect
    // at most, or in both sizes for the 3 tenths case.
    p->SetPrinterInfo(256, 2300, 1270, 281, dqpoPortrait, true);
    struct Case
    {
        // The bins -1 and 0x1FFFF both have 0xFFFF, that is 65535, in their low sixteen bits, and
        // match like 65535 does.
        int Code, Width, Height, Bin;
        TDQPrinterOrientation Or;
        TDQDuplex Duplex;
        bool Want;
    };
    const Case cases[] = {
        {256, 2300, 1270, 281, dqpoPortrait, dqdpDefault, true},
        {256, 2303, 1267, 281, dqpoPortrait, dqdpDefault, true},   // 3 tenths either way
        {256, 2304, 1270, 281, dqpoPortrait, dqdpDefault, false},  // 4 tenths
        {256, 2300, 1274, 281, dqpoPortrait, dqdpDefault, false},
        {256, 2300, 1270, 7, dqpoPortrait, dqdpDefault, false},
        {256, 2300, 1270, 65535, dqpoPortrait, dqdpDefault, true}, // any bin
        {256, 2300, 1270, -1, dqpoPortrait, dqdpDefault, true},
        {256, 2300, 1270, 0x1FFFF, dqpoPortrait, dqdpDefault, true},
        {9, 2300, 1270, 281, dqpoPortrait, dqdpDefault, false},
        {256, 2300, 1270, 281, dqpoLandscape, dqdpDefault, false},
        {256, 2300, 1270, 281, dqpoPortrait, dqdpVertical, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(p->IsEqual(c.Code, c.Width, c.Height, c.Bin, c.Or, c.Duplex), c.Want)
            << c.Code << " " << c.Width << "x" << c.Height << " bin " << c.Bin << " or " << c.Or << " dup " << int(c.Duplex);
}

// The last argument of SetPrinterInfo forces a write. Without it, a request equal to the current
// state leaves the device mode alone.
TEST_F(PaperRequest, RepeatedRequestWritesOnlyWhenImmediate)
{
    auto p = On(LaserIndex);
    p->SetPrinterInfo(9, 2100, 2970, 281, dqpoPortrait, false);
    TDQDevMode marked = DevMode(*p);
    // A marker: FCopies is still 1, so a 7 that survives shows that nothing was written, and a 1
    // shows that the mode was written again.
    marked.dmCopies = 7;
    p->SetDevMode(&marked);

    p->SetPrinterInfo(9, 2100, 2970, 281, dqpoPortrait, false);
    EXPECT_EQ(DevMode(*p).dmCopies, 7);  // nothing written
    p->SetPrinterInfo(9, 2100, 2970, 281, dqpoPortrait, true);
    EXPECT_EQ(DevMode(*p).dmCopies, 1);  // written again
}

TEST_F(PaperRequest, CopiesColourAndDuplex)
{
    auto p = On(LaserIndex);
    // A copy count of zero is written to the device mode as 1.
    p->FCopies = 0;
    p->SetPrinterInfo(9, 0, 0, -1, dqpoPortrait, true);
    TDQDevMode dm = DevMode(*p);
    EXPECT_EQ(dm.dmCopies, 1);
    EXPECT_EQ(dm.dmColor, 1);
    EXPECT_EQ(dm.dmDuplex, 2);  // dqdpDefault: the driver's setting stays
    EXPECT_TRUE(dm.dmFields & DM_DUPLEX);

    struct Case
    {
        TDQDuplex Duplex;
        int Want;
    };
    for (const Case c : {Case{dqdpNone, 1}, Case{dqdpHorizontal, 3}, Case{dqdpVertical, 2}}) {
        p->FDuplex = c.Duplex;
        p->FCopies = 3;
        p->FColorPrint = true;
        // Forced, so the new duplex, copies and colour reach the device mode although the paper
        // request is the same on each pass.
        p->SetPrinterInfo(9, 0, 0, -1, dqpoPortrait, true);
        dm = DevMode(*p);
        EXPECT_EQ(dm.dmDuplex, c.Want);
        EXPECT_EQ(dm.dmCopies, 3);
        EXPECT_EQ(dm.dmColor, 2);
    }
}

// An open job locks the paper and orientation, even against a forced request, so both still read
// as they did before BeginDoc.
TEST_F(PaperRequest, RequestsAreIgnoredWhilePrinting)
{
    auto p = On(LaserIndex);
    p->BeginDoc();
    p->SetPrinterInfo(11, 0, 0, -1, dqpoLandscape, true);
    EXPECT_EQ(p->PaperSize, 9);
    EXPECT_EQ(p->Orientation, dqpoPortrait);
    p->Abort();
}

TEST_F(PaperRequest, VirtualPrinterStoresTheRequestOnly)
{
    auto p = On(1);
    p->SetPrinterInfo(256, 2300, 1270, -1, dqpoPortrait, false);
    EXPECT_EQ(p->PaperSize, 256);
    EXPECT_EQ(p->GetPDevMode(), nullptr);
    EXPECT_EQ(p->PaperWidth(), 2300);
    EXPECT_EQ(p->PaperHeight(), 1270);
}

// Sizes become points as tenths of a millimetre / 254 x 72: 2300 gives 651.9685 and 1270 gives
// 360. The custom paper travels as a size with an empty paper key.
TEST_F(PaperRequest, JobCarriesTheRequestToThePrinterSystem)
{
    auto p = On(LaserIndex);
    p->FDuplex = dqdpHorizontal;
    p->FCopies = 2;
    p->SetPrinterInfo(256, 2300, 1270, 281, dqpoPortrait, true);
    p->BeginDoc();
    p->NewPage();
    p->EndDoc();
    ASSERT_EQ(Backend->Jobs().size(), 1u);
    const FakePrintBackend::Job &job = *Backend->Jobs()[0];
    EXPECT_TRUE(job.Settings.PaperKey.isEmpty());
    EXPECT_EQ(job.Settings.PaperWidth, 2300);
    EXPECT_EQ(job.Settings.PaperHeight, 1270);
    EXPECT_FALSE(job.Settings.Landscape);
    EXPECT_EQ(job.Settings.BinKey, QStringLiteral("tray-1"));
    EXPECT_EQ(job.Settings.Duplex, 3);
    EXPECT_TRUE(job.Settings.DuplexChosen);  // over the printer's own setting
    EXPECT_EQ(job.Settings.Copies, 2);
    EXPECT_EQ(job.Settings.Color, 1);
    EXPECT_NEAR(job.Pages[0].Geometry.WidthPoints, 651.9685, 1e-3);
    EXPECT_NEAR(job.Pages[0].Geometry.HeightPoints, 360.0, 1e-3);

    // A paper change inside a job takes effect at the next page.
    p->BeginDoc();
    p->NewPage();
    p->EndPage();
    TDQDevMode dm = DevMode(*p);
    dm.dmPaperSize = 11;
    // The mode still carries the explicit 2300 x 1270 of the request above. Clearing both flags
    // lets code 11 decide the size.
    dm.dmFields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
    dm.dmOrientation = 2;
    p->SetDevMode(&dm);
    p->NewPage();
    p->EndDoc();
    ASSERT_EQ(Backend->Jobs().size(), 2u);
    const auto &pages = Backend->Jobs()[1]->Pages;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NEAR(pages[1].Geometry.WidthPoints, 595.2756, 1e-3);  // A5 lying
    EXPECT_NEAR(pages[1].Geometry.HeightPoints, 419.5276, 1e-3);
}

// Pixel sizes are rounded to the nearest whole number at 600 dpi for the printer and 96 for the
// screen: 2970 gives 7015.7, so 7016, and 1122.5, so 1123. The factors divide the rounded sizes,
// not the resolutions.
TEST_F(PaperRequest, GeometryRecord)
{
    auto p = On(LaserIndex);
    p->SetPrinterInfo(9, 0, 0, -1, dqpoPortrait, true);
    TDQPageInfo info;
    p->FillPrinterInfo(info);
    EXPECT_EQ(info.PrinterPageWidth, 4961);  // 2100 x 600 x 0.03937 / 10 = 4960.62
    EXPECT_EQ(info.PrinterPageHeight, 7016);
    EXPECT_EQ(info.ScreenPageWidth, 794);
    EXPECT_EQ(info.ScreenPageHeight, 1123);
    EXPECT_EQ(info.PrinterOffsetX, 100);
    EXPECT_EQ(info.PrinterOffsetY, 100);
    EXPECT_DOUBLE_EQ(p->FFactorX, 4961.0 / 794);
    EXPECT_DOUBLE_EQ(p->FFactorY, 7016.0 / 1123);

    p->SetPrinterInfo(9, 0, 0, -1, dqpoLandscape, true);
    p->FillPrinterInfo(info);
    EXPECT_EQ(info.PrinterPageWidth, 7016);
    EXPECT_EQ(info.ScreenPageWidth, 1123);
}

// A virtual printer fills in the screen size alone, here A5 lying: 2100 gives 794 and 1480 gives
// 559. The caller's printer size and offsets stay, and the factor is worked out from them.
TEST_F(PaperRequest, VirtualGeometryKeepsThePrinterFields)
{
    auto p = On(1);
    p->SetPrinterInfo(11, 0, 0, -1, dqpoLandscape, false);
    TDQPageInfo info{111, 222, 0, 0, 5, 6};
    p->FillPrinterInfo(info);
    EXPECT_EQ(info, (TDQPageInfo{111, 222, 794, 559, 5, 6}));
    EXPECT_DOUBLE_EQ(p->FFactorX, 111.0 / 794);
}

TEST_F(PaperRequest, ScalesStayFiniteForEmptyRecordsAndPapers)
{
    // The virtual printer's custom paper of no size, and a record whose
    // printer fields were never filled.
    auto p = On(1);
    // Assigned directly, without SetPrinterInfo, so the custom paper gets no size and the screen
    // width comes out as 0, which must not end up as a divisor.
    p->PaperSize = 256;
    TDQPageInfo info;
    p->FillPrinterInfo(info);
    EXPECT_EQ(info.ScreenPageWidth, 0);
    for (double f : {p->FFactorX, p->FFactorY}) {
        EXPECT_TRUE(std::isfinite(f));
        EXPECT_GT(f, 0);
    }
    TDQPageInfo unfilled;
    p->PaperSize = 9;
    p->FillPrinterInfo(unfilled);
    // The printer width is still 0 here, and 0 / 794 would be a scale of zero, so the factor falls
    // back to 1.
    EXPECT_DOUBLE_EQ(p->FFactorX, 1.0);

    // A real printer whose custom paper has no size yet.
    auto laser = On(LaserIndex);
    laser->FDefaultPaperWidth = 0;
    laser->FDefaultPaperHeight = 0;
    laser->PaperSize = 256;
    TDQPageInfo zero;
    laser->FillPrinterInfo(zero);
    EXPECT_EQ(zero.PrinterPageWidth, 0);
    // With no page size to divide, a real printer falls back to the ratio of the resolutions, 600
    // / 96 = 6.25.
    EXPECT_DOUBLE_EQ(laser->FFactorX, 600.0 / 96);
    EXPECT_DOUBLE_EQ(laser->FFactorY, 600.0 / 96);
}

// DQPrinter hands out the same object on each call. Entry 0 keeps its own display name while its
// paper defaults come from the printer it resolves to.
TEST_F(PaperRequest, ProcessWidePrinter)
{
    TDQPrinter *p = DQPrinter();
    EXPECT_EQ(p, DQPrinter());
    EXPECT_EQ(p->FPrinterIndex, 0);
    EXPECT_EQ(p->FCopies, 1);
    // Entry 0 resolves to the plotter, whose default paper is A3 lying.
    EXPECT_EQ(p->DefaultPaper, 8);
    EXPECT_EQ(p->FDefaultPaperOr, dqpoLandscape);
    EXPECT_EQ(p->PrinterName(), QStringLiteral("默认打印机"));
}

// The hook edits a device mode that is taken over when it returns true. After false the edit is
// dropped, so the copies stay at 4 and not 9.
TEST_F(PaperRequest, PropertiesDialogEditsACopy)
{
    auto p = On(LaserIndex);
    EXPECT_FALSE(p->PropertiesDlg());  // no dialog registered
    std::optional<TFakeWindowHost> dialog;
    const auto useDialog = [&dialog](TDQPrinterPropertiesHook hook) {
        // The old host has to go first: emplace alone would have its argument, the new host, built
        // while the old one was still alive.
        dialog.reset();
        dialog.emplace(DQWindowHostWith([&](TDQWindowHost &H) { H.PrinterProperties = std::move(hook); }));
    };
    useDialog([](const QString &printer, const PrinterCapabilities &, TDQDevMode &dm) {
        EXPECT_EQ(printer, QStringLiteral("Laser"));
        dm.dmCopies = 4;
        return true;
    });
    EXPECT_TRUE(p->PropertiesDlg());
    EXPECT_EQ(DevMode(*p).dmCopies, 4);
    useDialog([](const QString &, const PrinterCapabilities &, TDQDevMode &dm) {
        dm.dmCopies = 9;
        return false;
    });
    EXPECT_FALSE(p->PropertiesDlg());
    EXPECT_EQ(DevMode(*p).dmCopies, 4);
    dialog.reset();
    auto virt = On(1);
    EXPECT_FALSE(virt->PropertiesDlg());
}

// SetPageOr swaps width and height when the orientation changes, so asking for portrait again
// leaves 2100 x 2970. Negative values and a column count of 0 are ignored, and the earlier setting
// stays.
TEST(PageSetting, Setters)
{
    TDQPageSetting s;
    EXPECT_EQ(s.PageSize, 0);
    EXPECT_EQ(s.ColCount(), 0);
    s.PageWidth = 2100;
    s.PageHeight = 2970;
    s.SetPageOr(dqpoPortrait);
    EXPECT_EQ(s.PageWidth, 2100);
    s.SetPageOr(dqpoLandscape);
    EXPECT_EQ(s.PageWidth, 2970);
    EXPECT_EQ(s.PageHeight, 2100);
    s.SetValue(0, 12.5);
    s.SetValue(0, -1);
    s.SetValue(4, 3);
    s.SetValue(4, -3);
    EXPECT_DOUBLE_EQ(s.MarginLeft(), 12.5);
    EXPECT_DOUBLE_EQ(s.ColGap(), 3);
    s.SetColCount(2);
    s.SetColCount(0);
    EXPECT_EQ(s.ColCount(), 2);
}
