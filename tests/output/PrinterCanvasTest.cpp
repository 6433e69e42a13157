#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "tests/support/FakePrinters.h"

namespace {

using fakeprinters::On;

// The top-left part of a recorded page, played back one to one on white.
QImage Render(const FakePrintBackend::Page &page, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    painter.drawPicture(0, 0, page.Picture);
    return img;
}

bool Dark(const QImage &img, int x, int y)
{
    return qGray(img.pixel(x, y)) < 128;
}

// Bounding box of the pixels that are not white, empty when there are none.
QRect Ink(const QImage &img, const QRect &area)
{
    QRect box;
    const QRect r = area & img.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Counts pixels of the image that are clearly red / clearly black.
struct Colours
{
    int Red = 0;
    int Black = 0;
};

Colours Count(const QImage &img, const QRect &area)
{
    Colours c;
    const QRect r = area & img.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor px = QColor::fromRgb(img.pixel(x, y));
            if (px.red() > 150 && px.green() < 100 && px.blue() < 100)
                ++c.Red;
            else if (px.red() < 100 && px.green() < 100 && px.blue() < 100)
                ++c.Black;
        }
    return c;
}

} // namespace

using PrinterCanvas = FakePrintersTest;

// A page drawn with the canvas calls every report object uses lands on the
// printer's page in its device pixels: 600 per inch on the laser.
TEST_F(PrinterCanvas, CanvasCallsLandOnTheOpenPageAtThePrinterResolution)
{
    auto p = On(LaserIndex);
    p->BeginDoc();
    p->NewPage();
    TCanvas *c = p->Canvas();
    EXPECT_EQ(c->PixelsPerInch(), 600);
    EXPECT_EQ(c->DeviceRect(), Rect(0, 0, 4961 - 200, 7016 - 200));
    c->Font()->SetName(QStringLiteral("Arial"));
    c->Font()->SetSize(10);
    c->Font()->SetColor(clBlack);
    EXPECT_EQ(c->Font()->Height(), -83);

    c->Brush()->SetColor(clSilver);
    c->Rectangle(100, 100, 700, 400);
    c->Brush()->SetStyle(bsClear);
    const QString text = QStringLiteral("WAYBILL 0123");
    c->TextOut(1000, 200, text);
    const int textWidth = c->TextWidth(text);
    const int textHeight = c->TextHeight(text);
    p->EndPage();
    p->EndDoc();

    ASSERT_EQ(Backend->Jobs().size(), 1u);
    ASSERT_EQ(Backend->Jobs()[0]->Pages.size(), 1u);
    const QImage img = Render(Backend->Jobs()[0]->Pages[0], 2000, 600);
    // The frame covers 100..699 x 100..399, its inside has the brush.
    EXPECT_TRUE(Dark(img, 100, 100));
    EXPECT_TRUE(Dark(img, 699, 399));
    EXPECT_TRUE(Dark(img, 400, 100));
    EXPECT_FALSE(Dark(img, 700, 250));
    EXPECT_FALSE(Dark(img, 400, 400));
    EXPECT_EQ(img.pixel(400, 250), qRgb(0xC0, 0xC0, 0xC0));
    // The text fills its measured cell at 600 dpi: a 10-point capital is
    // more than 50 device pixels high (it would be about 10 at 96 dpi).
    const QRect cell(1000, 200, textWidth, textHeight);
    const QRect ink = Ink(img, QRect(900, 0, 1100, 600));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(cell.contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    EXPECT_GT(ink.height(), 50);
    EXPECT_GT(ink.width(), textWidth * 8 / 10);
}

// Between pages the canvas measures as before and its drawing calls are
// dropped: neither the page just ended nor the next one gets them.
TEST_F(PrinterCanvas, BetweenPagesItMeasuresAndDrawsNothing)
{
    auto p = On(LaserIndex);
    TDQPrinterCanvas *c = p->Canvas();
    c->Font()->SetSize(12);
    c->Brush()->SetColor(clBlack);

    p->BeginDoc();
    p->NewPage();
    const int width = c->TextWidth(QStringLiteral("运单"));
    c->FillRect(Rect(0, 0, 10, 10));
    p->EndPage();

    EXPECT_EQ(c->Painter(), nullptr);
    EXPECT_EQ(c->PixelsPerInch(), 600);
    EXPECT_EQ(c->TextWidth(QStringLiteral("运单")), width);
    c->FillRect(Rect(0, 0, 3000, 3000));
    c->TextOut(500, 500, QStringLiteral("lost"));

    p->NewPage();
    c->FillRect(Rect(20, 30, 40, 50));
    p->EndDoc();
    // Drawing after the job is just as harmless.
    c->FillRect(Rect(0, 0, 3000, 3000));

    const auto &pages = Backend->Jobs()[0]->Pages;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(Ink(Render(pages[0], 1000, 1000), QRect(0, 0, 1000, 1000)), QRect(0, 0, 10, 10));
    EXPECT_EQ(Ink(Render(pages[1], 1000, 1000), QRect(0, 0, 1000, 1000)), QRect(20, 30, 20, 20));
}

// The handle names the printer's context: the same through the whole job,
// pages open or not, and unlike any other canvas's.
TEST_F(PrinterCanvas, HandleIdentifiesThePrinterContext)
{
    auto p = On(LaserIndex);
    auto other = On(LaserIndex);
    QImage img(10, 10, QImage::Format_RGB32);
    TQtCanvas screen(&img, 96);
    TQtCanvas measuring(static_cast<QPaintDevice *>(nullptr), 96);

    // Through the base class, as the engine compares them.
    auto handle = [](TCanvas *c) { return c->Handle(); };
    TCanvas *c = p->Canvas();
    EXPECT_NE(handle(c), 0);  // idle: the information context
    EXPECT_EQ(handle(c), reinterpret_cast<intptr_t>(p->DC()));
    EXPECT_NE(handle(c), handle(other->Canvas()));

    p->BeginDoc();
    const intptr_t job = handle(c);
    EXPECT_NE(job, 0);
    EXPECT_EQ(job, reinterpret_cast<intptr_t>(p->DC()));
    p->NewPage();
    EXPECT_EQ(handle(c), job);
    EXPECT_EQ(handle(p->Canvas()), handle(c));
    EXPECT_NE(handle(&screen), job);
    EXPECT_NE(handle(&measuring), job);
    EXPECT_NE(handle(other->Canvas()), job);
    p->EndPage();
    EXPECT_EQ(handle(c), job);
    p->NewPage();
    EXPECT_EQ(handle(c), job);
    p->EndDoc();
    // The job's context is gone and the canvas with it; the next query
    // makes an information context and binds the canvas to that.
    EXPECT_EQ(handle(c), 0);
    TDQDeviceContext *idle = p->DC();
    ASSERT_NE(idle, nullptr);
    EXPECT_FALSE(idle->Printing);
    EXPECT_EQ(handle(c), reinterpret_cast<intptr_t>(idle));

    // The virtual printer has no context, so nothing to identify.
    auto virt = On(1);
    EXPECT_EQ(handle(virt->Canvas()), 0);
    EXPECT_EQ(virt->Canvas()->Painter(), nullptr);
}

// Coloured text on a two-colour device comes out black; white stays white.
// A colour printer keeps the colour.
TEST_F(PrinterCanvas, TwoColourDevicesDrawColouredTextBlack)
{
    struct Case
    {
        int Printer;
        TColor Color;
        bool ExpectRed;
    };
    const Case cases[] = {{LabelsIndex, clRed, false}, {PlotterIndex, clRed, true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Printer);
        auto p = On(k.Printer);
        p->BeginDoc();
        p->NewPage();
        TCanvas *c = p->Canvas();
        c->Font()->SetName(QStringLiteral("Arial"));
        c->Font()->SetSize(20);
        c->Font()->SetStyle(TFontStyles{fsBold});
        c->Brush()->SetStyle(bsClear);
        // Set after the page began: the colour rule holds at drawing time.
        c->Font()->SetColor(k.Color);
        c->TextOut(10, 10, QStringLiteral("HHHH"));
        const QRect cell(10, 10, c->TextWidth(QStringLiteral("HHHH")), c->TextHeight(QStringLiteral("H")));
        // White text on a black bar stays white.
        c->Brush()->SetColor(clBlack);
        c->Brush()->SetStyle(bsSolid);
        c->FillRect(Rect(0, 300, 400, 500));
        c->Brush()->SetStyle(bsClear);
        c->Font()->SetColor(clWhite);
        c->TextOut(10, 320, QStringLiteral("HHHH"));
        p->EndDoc();

        const QImage img = Render(Backend->Jobs().back()->Pages[0], 500, 500);
        const Colours text = Count(img, cell);
        EXPECT_GT(text.Red + text.Black, 100);
        if (k.ExpectRed) {
            EXPECT_GT(text.Red, 100);
        } else {
            EXPECT_EQ(text.Red, 0);
            EXPECT_EQ(c->Font()->Color(), clWhite);  // white was left alone
        }
        EXPECT_GT(Count(img, QRect(10, 320, cell.width(), cell.height())).Black, 0);
        EXPECT_LT(Count(img, QRect(10, 320, cell.width(), cell.height())).Black, cell.width() * cell.height());
    }
}

// The canvas follows the device it is bound to: another printer rescales
// the font, keeping its point size.
TEST_F(PrinterCanvas, ResolutionFollowsTheContext)
{
    auto p = On(LaserIndex);
    TDQPrinterCanvas *c = p->Canvas();
    c->Font()->SetSize(10);
    EXPECT_EQ(c->PixelsPerInch(), 600);
    const int at600 = c->TextHeight(QStringLiteral("X"));

    p->SetPrinterIndex(LabelsIndex);
    EXPECT_EQ(c->Painter(), nullptr);  // no page open
    ASSERT_NE(p->DC(), nullptr);
    EXPECT_EQ(c->PixelsPerInch(), 203);
    EXPECT_EQ(c->Font()->PixelsPerInch(), 203);
    EXPECT_EQ(c->Font()->Size(), 10);
    EXPECT_LT(c->TextHeight(QStringLiteral("X")), at600 / 2);
    EXPECT_EQ(c->DeviceRect(), Rect(0, 0, 799, 1199));  // 100 x 150 mm at 203 dpi

    // A font handed over at screen resolution keeps its point size here.
    TFont screenFont;
    screenFont.SetSize(10);
    c->SetFont(&screenFont);
    EXPECT_EQ(c->Font()->PixelsPerInch(), 203);
    EXPECT_EQ(c->Font()->Size(), 10);
}

// A device mode changed during a job takes effect at the next page; the
// canvas is rebound to the reset context and draws on that page.
TEST_F(PrinterCanvas, ContextResetInAJobRebindsTheCanvas)
{
    auto p = On(LaserIndex);
    TDQPrinterCanvas *c = p->Canvas();
    p->BeginDoc();
    p->NewPage();
    EXPECT_EQ(c->DeviceRect(), Rect(0, 0, 4761, 6816));
    const intptr_t job = static_cast<TCanvas *>(c)->Handle();
    p->EndPage();

    std::unique_ptr<TDQDevMode> dm = p->GetDevMode();
    ASSERT_NE(dm, nullptr);
    dm->dmOrientation = 2;
    p->SetDevMode(dm.get());
    p->NewPage();
    EXPECT_EQ(c->DeviceRect(), Rect(0, 0, 6816, 4761));
    EXPECT_EQ(static_cast<TCanvas *>(c)->Handle(), job);
    ASSERT_NE(c->Painter(), nullptr);
    c->Brush()->SetColor(clBlack);
    c->FillRect(Rect(5000, 10, 5010, 20));
    p->EndDoc();

    const auto &pages = Backend->Jobs()[0]->Pages;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].Picture.boundingRect(), QRect());
    EXPECT_EQ(Ink(Render(pages[1], 5100, 100), QRect(0, 0, 5100, 100)), QRect(5000, 10, 10, 10));
}
