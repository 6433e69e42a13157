// A size the printer cannot take: the job goes on the smallest paper the
// printer lists that holds the page as it lies, the page unscaled at the
// paper's top-left corner, never turned onto a paper of the spooler's
// choosing.
#include <gtest/gtest.h>

#include <QPainter>

#include "tests/support/FakePrinters.h"

namespace {

using fakeprinters::Paper;

// Letter first and the default, as on a printer set up in America; no
// user sizes.
PrinterCapabilities Fixed()
{
    PrinterCapabilities c;
    c.Papers = {Paper(1, "Letter", 2159, 2794, "na_letter_8.5x11in"), Paper(9, "A4", 2100, 2970, "iso_a4_210x297mm"),
                Paper(11, "A5", 1480, 2100, "iso_a5_148x210mm"), Paper(8, "A3", 2970, 4200, "iso_a3_297x420mm")};
    c.DpiX = c.DpiY = 600;
    c.DefaultPaper = 1;
    return c;
}

double Points(int tenths)
{
    return tenths * 72.0 / 254;
}

class PaperFit : public FakePrinterWorld
{
protected:
    void SetUp() override
    {
        InstallPrinters({{"Fixed", Fixed()}, {"Laser", fakeprinters::Laser()}}, "Fixed");
    }

    // One page with a mark at its top-left corner, through a printer object.
    const FakePrintBackend::Job &Print(int index, int width, int height, TDQPrinterOrientation orientation)
    {
        auto p = fakeprinters::On(index);
        p->SetPrinterInfo(256, width, height, 65535, orientation, true);
        p->BeginDoc();
        p->NewPage();
        p->Canvas()->Painter()->fillRect(0, 0, 50, 50, Qt::black);
        p->EndDoc();
        return *Backend->Jobs().back();
    }
};

TEST_F(PaperFit, SizeThePrinterCannotTakeGoesOnTheSmallestPaperHoldingIt)
{
    struct Case
    {
        const char *name;
        int index;
        int width, height; // as the page lies
        TDQPrinterOrientation orientation;
        QString key;       // empty: the size goes as it is
        int paperWidth, paperHeight;
    };
    const Case cases[] = {
        {"waybill 210 x 120 on A4, not Letter turned", 2, 2100, 1200, dqpoPortrait, "iso_a4_210x297mm", 2100, 2970},
        {"a tenth over A4 still on A4", 2, 2101, 1200, dqpoPortrait, "iso_a4_210x297mm", 2100, 2970},
        {"small label on A5", 2, 1400, 1000, dqpoPortrait, "iso_a5_148x210mm", 1480, 2100},
        {"wider than A4 on Letter", 2, 2110, 1200, dqpoPortrait, "na_letter_8.5x11in", 2159, 2794},
        {"landscape page on A5 lying", 2, 2100, 1200, dqpoLandscape, "iso_a5_148x210mm", 1480, 2100},
        {"larger than every paper on the default", 2, 5000, 5000, dqpoPortrait, "na_letter_8.5x11in", 2159, 2794},
        {"beyond the user sizes of a laser on its default", 3, 6000, 6000, dqpoPortrait, "iso_a4_210x297mm", 2100, 2970},
        {"a size the laser takes stays", 3, 2100, 1200, dqpoPortrait, "", 2100, 1200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FakePrintBackend::Job &job = Print(c.index, c.width, c.height, c.orientation);
        EXPECT_EQ(job.Settings.PaperKey, c.key);
        EXPECT_EQ(job.Settings.PaperFitted, !c.key.isEmpty());
        EXPECT_EQ(job.Settings.PaperWidth, c.paperWidth);
        EXPECT_EQ(job.Settings.PaperHeight, c.paperHeight);
        EXPECT_EQ(job.Settings.Landscape, c.orientation == dqpoLandscape);
        // The page is the paper as it lies, its drawing where it was.
        ASSERT_EQ(job.Pages.size(), 1u);
        const bool lying = c.orientation == dqpoLandscape;
        const PrintPageGeometry &g = job.Pages[0].Geometry;
        EXPECT_NEAR(g.WidthPoints, Points(lying ? c.paperHeight : c.paperWidth), 1e-6);
        EXPECT_NEAR(g.HeightPoints, Points(lying ? c.paperWidth : c.paperHeight), 1e-6);
        EXPECT_EQ(job.Pages[0].Picture.boundingRect(), QRect(0, 0, 50, 50));
    }
}

TEST_F(PaperFit, PrinterListingNothingGetsTheRequestAsItIs)
{
    PrinterCapabilities none;
    PrintJobSettings s;
    s.PaperCode = 256;
    s.PaperWidth = 2100;
    s.PaperHeight = 1200;
    DQFitJobPaper(none, s);
    EXPECT_FALSE(s.PaperFitted);
    EXPECT_TRUE(s.PaperKey.isEmpty());
    EXPECT_EQ(s.PaperWidth, 2100);

    // A file is written at the page's own size.
    s.FileName = QStringLiteral("out.pdf");
    DQFitJobPaper(Fixed(), s);
    EXPECT_FALSE(s.PaperFitted);
}

} // namespace
