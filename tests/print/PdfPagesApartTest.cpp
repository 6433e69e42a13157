// Pages drawn apart from their document (a painter each, on other threads,
// in any order) and appended in page order give the same file, byte for
// byte, as pages drawn one by one in the document: fonts, pictures and
// patterns that pages first use out of order still get the names and
// objects of the order the pages are in.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/gui/Picture.h"
#include "platform/print/PdfCanvas.h"
#include "platform/print/PdfDocument.h"

namespace {

constexpr int kApartPages = 7;
constexpr int kApartDpi = 150;

PrintPageGeometry ApartGeometry(int Index)
{
    PrintPageGeometry g;
    g.WidthPoints = Index % 3 == 2 ? 420 : 595.2756;
    g.HeightPoints = 841.8898;
    g.DpiX = g.DpiY = kApartDpi;
    return g;
}

TRect ApartRect(int Index)
{
    const PrintPageGeometry g = ApartGeometry(Index);
    return TRect{0, 0, int(g.WidthPoints / 72 * kApartDpi), int(g.HeightPoints / 72 * kApartDpi)};
}

QImage ApartPicture(int Seed, bool Translucent)
{
    QImage image(24, 16, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 10 + Seed * 40, y * 15, Seed * 60, Translucent ? x * 10 : 255));
    return image;
}

// Page Index uses some resources every page uses and some first met on
// that page or a later one: a font only from the fourth page on, glyphs new
// on each page, hatch patterns by page, a picture per page parity, a
// translucent one, the same JPEG on two pages, and painter drawing.
void DrawApartPage(TCanvas &c, int Index)
{
    c.Font()->SetName(QStringLiteral("宋体"));
    c.Font()->SetSize(12);
    c.TextOut(20, 20, QStringLiteral("第%1页 收件人 Page %1").arg(Index + 1));
    // A character of its own on each page.
    c.TextOut(20, 60, QString(QChar(char16_t(0x4E00 + 37 * Index))) + QStringLiteral(" 北京"));
    if (Index % 2 == 1) {
        c.Font()->SetName(QStringLiteral("Arial"));
        c.Font()->SetStyle(TFontStyles{fsBold});
        c.TextOut(20, 100, QStringLiteral("Order %1 total 3.50").arg(Index * 17));
        c.Font()->SetStyle(TFontStyles{});
    }
    if (Index >= 3) {
        c.Font()->SetName(QStringLiteral("URW Gothic"));
        c.Font()->SetStyle(Index == 5 ? TFontStyles{fsItalic} : TFontStyles{});
        c.TextOut(20, 140, QStringLiteral("Gothic %1").arg(Index));
        c.Font()->SetStyle(TFontStyles{});
    }
    const TBrushStyle hatches[] = {bsCross, bsFDiagonal, bsHorizontal, bsDiagCross};
    c.Brush()->SetStyle(hatches[Index % 4]);
    c.Brush()->SetColor(TColor(0x3060C0));
    c.Rectangle(200, 200, 300, 260);
    c.Brush()->SetStyle(bsSolid);

    TBitmap bitmap;
    bitmap.SetImage(ApartPicture(Index % 2, false));
    c.StretchDraw(TRect{20, 300, 120, 360}, &bitmap);
    if (Index == 2 || Index == 6) {
        TBitmap translucent;
        translucent.SetImage(ApartPicture(3, true));
        translucent.SetTransparent(true);
        c.StretchDraw(TRect{140, 300, 200, 340}, &translucent);
    }
    if (Index == 1 || Index == 4) {
        TJPEGImage jpeg;
        jpeg.LoadFromBytes(TJPEGImage::Compress(ApartPicture(5, false).convertToFormat(QImage::Format_RGB32), 90));
        c.Draw(220, 300, &jpeg);
    }
}

void DrawApartPainter(PdfPagePainter *Page, int Index)
{
    if (Index % 3 != 0)
        return;
    QPainter *p = Page->Painter();
    p->setPen(QPen(Qt::darkGreen, 3));
    p->drawLine(30, 400, 200 + Index * 10, 420);
}

// Every page drawn in the document, one after another.
QByteArray ApartInOrder()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PdfDocumentWriter writer(&buffer);
    for (int i = 0; i < kApartPages; ++i) {
        // A canvas of its own for each page: its pen, brush and font do
        // not depend on the page drawn before.
        TPdfCanvas canvas(nullptr, kApartDpi, TRect{});
        PdfPagePainter *page = writer.BeginPage(ApartGeometry(i));
        canvas.SetPage(page, ApartRect(i));
        DrawApartPage(canvas, i);
        DrawApartPainter(page, i);
        canvas.SetPage(nullptr, TRect{});
        writer.EndPage();
    }
    writer.Finish();
    return buffer.data();
}

// Pages drawn by Threads threads, a painter each, taking pages in the order
// Order gives; appended in page order once all are drawn.
QByteArray ApartOnThreads(int Threads, const std::vector<int> &Order)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PdfDocumentWriter writer(&buffer);
    std::vector<PdfDrawnPagePtr> drawn(kApartPages);
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&] {
            std::unique_ptr<PdfPagePainter> painter = writer.NewPainter();
            for (size_t k = next++; k < Order.size(); k = next++) {
                const int i = Order[k];
                TPdfCanvas canvas(nullptr, kApartDpi, TRect{});
                painter->StartPage(ApartGeometry(i));
                canvas.SetPage(painter.get(), ApartRect(i));
                DrawApartPage(canvas, i);
                DrawApartPainter(painter.get(), i);
                canvas.SetPage(nullptr, TRect{});
                drawn[size_t(i)] = painter->FinishPage();
            }
        });
    for (std::thread &t : threads)
        t.join();
    for (PdfDrawnPagePtr &page : drawn)
        writer.AppendPage(std::move(page));
    writer.Finish();
    return buffer.data();
}

} // namespace

TEST(PdfPagesApart, DrawnOnThreadsInAnyOrderTheFileIsTheSame)
{
    const QByteArray reference = ApartInOrder();
    ASSERT_TRUE(reference.startsWith("%PDF-1.4"));
    // The fixture reaches what the marks are for: fonts, pictures (one with
    // a soft mask) and patterns named after the first page.
    EXPECT_TRUE(reference.contains("/F3 "));
    EXPECT_TRUE(reference.contains("/SMask "));
    EXPECT_TRUE(reference.contains("/DCTDecode"));
    EXPECT_GE(reference.count("/PatternType 1"), 4);

    std::vector<int> forward, backward;
    for (int i = 0; i < kApartPages; ++i) {
        forward.push_back(i);
        backward.insert(backward.begin(), i);
    }
    struct Case
    {
        const char *Name;
        int Threads;
        std::vector<int> Order;
    } cases[] = {
        {"one other thread, page order", 1, forward},
        {"one other thread, last page first", 1, backward},
        {"four threads", 4, forward},
        {"three threads, last page first", 3, backward},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray apart = ApartOnThreads(c.Threads, c.Order);
        EXPECT_EQ(apart.size(), reference.size());
        EXPECT_TRUE(apart == reference);
    }
}

TEST(PdfPagesApart, APainterFinishesOnlyAStartedPage)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PdfDocumentWriter writer(&buffer);
    std::unique_ptr<PdfPagePainter> painter = writer.NewPainter();
    EXPECT_THROW(painter->FinishPage(), EPrintError);
    PrintPageGeometry none;
    none.WidthPoints = 0;
    EXPECT_THROW(painter->StartPage(none), EPrintError);
    painter->StartPage(ApartGeometry(0));
    writer.AppendPage(painter->FinishPage());
    EXPECT_THROW(painter->FinishPage(), EPrintError);
    writer.Finish();
    EXPECT_EQ(writer.PageCount(), 1);
    // A finished document takes no more pages.
    painter->StartPage(ApartGeometry(0));
    EXPECT_THROW(writer.AppendPage(painter->FinishPage()), EPrintError);
}
