#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include "report/output/PaperInfo.h"
#include "tests/support/FakePrinters.h"

namespace {

// Shows what the printer object holds.
class ProbePrinter : public TDQPrinter
{
public:
    std::shared_ptr<TDQPrinterInfo> Held() const { return FCurrentInfo; }
};

// A printer object on one list entry, with the driver's defaults read, as
// the report engine sets one up.
std::unique_ptr<ProbePrinter> ProbeOn(int index)
{
    auto p = std::make_unique<ProbePrinter>();
    p->SetPrinterIndex(index);
    p->GetSettings();
    return p;
}

} // namespace

using PrinterObject = FakePrintersTest;

TEST_F(PrinterObject, VirtualPrinterHasNoContext)
{
    auto p = ProbeOn(1);
    EXPECT_EQ(p->DC(), nullptr);
    EXPECT_EQ(p->GetPDevMode(), nullptr);
    EXPECT_EQ(p->PageGutters(), TRect{});
    EXPECT_EQ(p->PixelsPerInch(), (TPoint{96, 96}));
    EXPECT_EQ(p->PrintableWidth(), 0);
    EXPECT_FALSE(p->HasColor());
    p->PaperSize = 9;
    EXPECT_EQ(p->PaperWidth(), 2100);
    EXPECT_EQ(p->PaperHeight(), 2970);
    p->Orientation = dqpoLandscape;
    EXPECT_EQ(p->PaperWidth(), 2970);
    EXPECT_EQ(p->PaperHeight(), 2100);
    // Without a device mode the defaults are A4 with the current size.
    EXPECT_EQ(p->DefaultPaper, 9);
    EXPECT_FALSE(DQPrinters()->GetPrinterInfo(1)->IsValid());  // tried once, not again
}

TEST_F(PrinterObject, CustomPaperWithoutSizeAnswersTheDefaultSize)
{
    auto p = ProbeOn(1);
    p->FDefaultPaperWidth = 1234;
    p->FDefaultPaperHeight = 567;
    p->PaperSize = 256;
    EXPECT_EQ(p->PaperWidth(), 1234);
    EXPECT_EQ(p->PaperHeight(), 567);
    p->PaperSize = 4711;  // not listed: the custom paper too
    EXPECT_EQ(p->PaperWidth(), 1234);
}

TEST_F(PrinterObject, DriverDefaultsAndGeometry)
{
    auto p = ProbeOn(LaserIndex);
    EXPECT_EQ(p->PaperSize, 9);
    EXPECT_EQ(p->DefaultPaper, 9);
    EXPECT_EQ(p->Bin, 7);
    EXPECT_EQ(p->Orientation, dqpoPortrait);
    EXPECT_EQ(p->FDefaultPaperWidth, 2100);
    EXPECT_EQ(p->FDefaultPaperHeight, 2970);
    EXPECT_EQ(p->PixelsPerInch(), (TPoint{600, 600}));
    // 4.23 mm edges at 600 dpi are 100 pixels.
    EXPECT_EQ(p->PageGutters(), (TRect{100, 100, 100, 100}));
    EXPECT_EQ(p->PrintableWidth(), 4961 - 200);
    EXPECT_EQ(p->PrintableHeight(), 7016 - 200);
    EXPECT_TRUE(p->CanGrayScale());
    EXPECT_FALSE(p->HasColor());

    auto plotter = ProbeOn(PlotterIndex);
    EXPECT_EQ(plotter->PaperSize, 8);
    EXPECT_EQ(plotter->Orientation, dqpoLandscape);
    EXPECT_EQ(plotter->FDefaultPaperWidth, 4200);  // as the default paper lies
    EXPECT_EQ(plotter->FDefaultPaperOr, dqpoLandscape);
    EXPECT_TRUE(plotter->HasColor());
    EXPECT_EQ(plotter->Bin, -1);  // "let the printer choose", sign-extended
}

TEST_F(PrinterObject, SwitchingCarriesThePaperOverWithinATenth)
{
    auto p = ProbeOn(LaserIndex);
    p->SetPrinterIndex(PlotterIndex);  // lists A4 as 2101 x 2969
    EXPECT_EQ(p->PaperSize, 9);
    p->SetPrinterIndex(LaserIndex);
    EXPECT_EQ(p->PaperSize, 9);
    p->SetPrinterIndex(LabelsIndex);   // nothing near 2100 x 2970
    EXPECT_EQ(p->PaperSize, 256);

    // A5 on the laser has no partner on the plotter either.
    auto q = ProbeOn(LaserIndex);
    q->PaperSize = 11;
    q->SetPrinterIndex(PlotterIndex);
    EXPECT_EQ(q->PaperSize, 256);
}

TEST_F(PrinterObject, SwitchingToTheEntryAlreadyHeldChangesOnlyTheIndex)
{
    auto p = ProbeOn(PlotterIndex);
    const TDQDevMode *before = p->GetPDevMode();
    ASSERT_NE(before, nullptr);
    p->PaperSize = 4711;
    p->SetPrinterIndex(0);  // the default printer is the plotter
    EXPECT_EQ(p->FPrinterIndex, 0);
    EXPECT_EQ(p->PaperSize, 4711);
    EXPECT_EQ(p->GetPDevMode(), before);  // nothing was freed
    EXPECT_EQ(p->PrinterName(), QStringLiteral("默认打印机"));

    p->SetPrinterIndex(-1);
    EXPECT_EQ(p->FPrinterIndex, 0);
    EXPECT_THROW(p->SetPrinterIndex(99), EStringListError);
    EXPECT_EQ(p->FPrinterIndex, 0);
}

TEST_F(PrinterObject, HeldInformationSurvivesTheList)
{
    auto p = ProbeOn(LaserIndex);
    std::weak_ptr<TDQPrinterInfo> held = p->Held();
    ASSERT_FALSE(held.expired());
    DQFreePrinters();
    ASSERT_FALSE(held.expired());
    EXPECT_EQ(held.lock()->Device(), QStringLiteral("Laser"));
    // The printer works on with a new list.
    EXPECT_EQ(p->PaperWidth(), 2100);
}

TEST_F(PrinterObject, LifeCycleCallsOutOfOrderDoNothing)
{
    auto p = ProbeOn(LaserIndex);
    p->NewPage();
    p->EndPage();
    p->EndDoc();
    p->Abort();
    EXPECT_FALSE(p->Printing());
    EXPECT_TRUE(Backend->Jobs().empty());

    p->BeginDoc();
    p->BeginDoc();  // ignored while printing
    p->EndPage();   // no page open
    p->NewPage();
    p->NewPage();   // second NewPage without EndPage
    EXPECT_EQ(p->PageNumber(), 1);
    p->EndPage();
    p->EndDoc();
    ASSERT_EQ(Backend->Jobs().size(), 1u);
    EXPECT_EQ(Backend->Jobs()[0]->Pages.size(), 1u);
    EXPECT_TRUE(Backend->Jobs()[0]->Finished);
    EXPECT_EQ(p->PageNumber(), 0);
}

TEST_F(PrinterObject, AbortEndsTheJobWithoutFinishingIt)
{
    auto p = ProbeOn(LaserIndex);
    p->BeginDoc();
    p->NewPage();
    p->Abort();
    EXPECT_FALSE(p->Printing());
    EXPECT_FALSE(p->Aborted());
    ASSERT_EQ(Backend->Jobs().size(), 1u);
    EXPECT_TRUE(Backend->Jobs()[0]->Aborted);
    EXPECT_FALSE(Backend->Jobs()[0]->Finished);
    // Idle again: an information context is made on demand.
    EXPECT_NE(p->DC(), nullptr);
    EXPECT_FALSE(p->DC()->Printing);
}

TEST_F(PrinterObject, PagesAreDrawnInDevicePixelsOnTheExactPaper)
{
    auto p = ProbeOn(LaserIndex);
    p->SetTitle(QStringLiteral("Waybill"));
    p->BeginDoc();
    EXPECT_TRUE(p->DC()->Printing);
    p->NewPage();
    QPainter *painter = p->Canvas()->Painter();
    ASSERT_NE(painter, nullptr);
    painter->drawRect(0, 0, 600, 300);
    p->EndPage();
    EXPECT_EQ(p->Canvas()->Painter(), nullptr);
    p->EndDoc();

    ASSERT_EQ(Backend->Jobs().size(), 1u);
    const FakePrintBackend::Job &job = *Backend->Jobs()[0];
    EXPECT_EQ(job.Printer, QStringLiteral("Laser"));
    EXPECT_EQ(job.Settings.Title, QStringLiteral("Waybill"));
    EXPECT_EQ(job.Settings.PaperKey, QStringLiteral("iso_a4_210x297mm"));
    EXPECT_EQ(job.Settings.BinKey, QStringLiteral("auto"));
    EXPECT_EQ(job.Settings.Duplex, 2);  // the driver's default, untouched
    EXPECT_FALSE(job.Settings.DuplexChosen);
    const PrintPageGeometry &g = job.Pages[0].Geometry;
    EXPECT_NEAR(g.WidthPoints, 595.2756, 1e-3);
    EXPECT_NEAR(g.HeightPoints, 841.8898, 1e-3);
    EXPECT_EQ(g.DpiX, 600);
    EXPECT_EQ(g.OffsetX, 100);
    EXPECT_EQ(g.OffsetY, 100);
    EXPECT_EQ(job.Pages[0].Picture.boundingRect(), QRect(0, 0, 600, 300));
}

TEST_F(PrinterObject, FailuresAreReportedAndLeaveThePrinterIdle)
{
    auto virt = ProbeOn(1);
    try {
        virt->BeginDoc();
        FAIL() << "printing on the virtual printer must fail";
    } catch (const EPrintError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("没有选择打印机：请在打印对话框的“打印机”中选择一台打印机"))) << e.what();
    }
    EXPECT_FALSE(virt->Printing());

    auto p = ProbeOn(LaserIndex);
    Backend->SetRefuseJobs(true);
    EXPECT_THROW(p->BeginDoc(), EPrintError);
    EXPECT_FALSE(p->Printing());

    Backend->SetRefuseJobs(false);
    Backend->SetFailJobs(true);
    p->BeginDoc();
    p->NewPage();
    EXPECT_THROW(p->EndDoc(), EPrintError);
    EXPECT_FALSE(p->Printing());
    EXPECT_EQ(p->PageNumber(), 0);

    // A job without pages is not reported as printed.
    Backend->SetFailJobs(false);
    p->BeginDoc();
    EXPECT_THROW(p->EndDoc(), EPrintError);

    Install(std::make_shared<FakePrintBackend>());
    auto none = ProbeOn(0);
    try {
        none->BeginDoc();
        FAIL() << "printing without printers must fail";
    } catch (const EPrintError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("没有可用的打印机"))) << e.what();
    }
}

TEST_F(PrinterObject, PrintToFileNeedsNoPrinter)
{
    Install(std::make_shared<FakePrintBackend>());
    QTemporaryDir dir;
    auto p = ProbeOn(0);
    p->SetFileName(dir.filePath(QStringLiteral("page.pdf")));
    p->SetPrinterInfo(256, 2300, 1270, -1, dqpoPortrait, true);
    p->BeginDoc();
    p->NewPage();
    EXPECT_EQ(p->PixelsPerInch(), (TPoint{600, 600}));
    EXPECT_EQ(p->PageGutters(), TRect{});
    ASSERT_NE(p->Canvas()->Painter(), nullptr);
    EXPECT_EQ(p->Canvas()->PixelsPerInch(), 600);
    EXPECT_EQ(p->Canvas()->DeviceRect(), Rect(0, 0, 5433, 3000));
    p->Canvas()->Rectangle(0, 0, 100, 100);
    p->EndDoc();
    QFile f(p->FileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("/MediaBox [0 0 651.9685 360]"));
    // Back to idle on the virtual printer: no context.
    EXPECT_EQ(p->DC(), nullptr);
}

TEST_F(PrinterObject, PrinterCanvasFollowsTheDevice)
{
    auto labels = ProbeOn(LabelsIndex);
    TDQPrinterCanvas *canvas = labels->Canvas();
    canvas->Font()->SetSize(10);
    canvas->Font()->SetColor(clRed);
    canvas->UpdateDeviceContext();
    EXPECT_EQ(canvas->Font()->Color(), clBlack);
    EXPECT_EQ(canvas->Font()->PixelsPerInch(), 203);
    EXPECT_EQ(canvas->Font()->Size(), 10);
    canvas->Font()->SetColor(clWhite);
    canvas->UpdateDeviceContext();
    EXPECT_EQ(canvas->Font()->Color(), clWhite);

    auto plotter = ProbeOn(PlotterIndex);
    plotter->Canvas()->Font()->SetColor(clRed);
    plotter->Canvas()->UpdateDeviceContext();
    EXPECT_EQ(plotter->Canvas()->Font()->Color(), clRed);
}

// A listed printer that gives no answer is asked once, not at every need
// (the build asks for the geometry at every page); the next build or print
// job asks once more. A printer that answered keeps its facts.
TEST_F(PrinterObject, UnansweredPrinterIsAskedOncePerJob)
{
    DQPrinters()->GetPrinterInfo(LaserIndex);  // the list, read at start-up
    Backend->SetNoAnswer(true);
    TDQPrinter p;
    p.SetPrinterIndex(LaserIndex);
    const int before = Backend->CapabilityQueries();
    for (int i = 0; i < 5; ++i) {
        p.SetPrinterInfo(9, 2100, 2970, 65535, i % 2 ? dqpoLandscape : dqpoPortrait, false);
        EXPECT_EQ(p.PixelsPerInch(), (TPoint{96, 96}));
        EXPECT_EQ(p.DC(), nullptr);
    }
    EXPECT_EQ(Backend->CapabilityQueries() - before, 1);
    p.RetryUnansweredPrinter();
    EXPECT_EQ(p.DC(), nullptr);
    EXPECT_EQ(Backend->CapabilityQueries() - before, 2);

    Backend->SetNoAnswer(false);
    TDQPrinter answering;
    answering.SetPrinterIndex(PlotterIndex);
    EXPECT_NE(answering.DC(), nullptr);
    const int answered = Backend->CapabilityQueries();
    answering.RetryUnansweredPrinter();
    answering.SetPrinterInfo(9, 2100, 2970, 65535, dqpoPortrait, false);
    EXPECT_EQ(answering.PixelsPerInch(), (TPoint{300, 300}));
    EXPECT_EQ(Backend->CapabilityQueries(), answered);
}

// A printer that did not answer when its context was first needed is not
// written off for the process: once it answers, the next job (a new
// printer object or a retry of the same one) gets its context.
TEST_F(PrinterObject, PrinterThatFailedOnceIsTriedAgain)
{
    DQPrinters()->GetPrinterInfo(LaserIndex);
    Backend->SetNoAnswer(true);
    TDQPrinter p;
    p.SetPrinterIndex(LaserIndex);
    EXPECT_EQ(p.DC(), nullptr);
    Backend->SetNoAnswer(false);
    TDQPrinter fresh;
    fresh.SetPrinterIndex(LaserIndex);
    EXPECT_NE(fresh.DC(), nullptr);
    p.RetryUnansweredPrinter();
    EXPECT_NE(p.DC(), nullptr);
}
