// A painter writes a text it has drawn before from what it kept of it:
// every page draws the same texts, each next to variants that differ in
// one thing only, so a text taken for another shows as a page whose
// content differs from the first page's, which is drawn before any font
// has its name and so keeps nothing.
#include <gtest/gtest.h>

#include <QBuffer>

#include <functional>

#include "platform/print/PdfCanvas.h"
#include "platform/print/PdfDocument.h"
#include "tests/print/PdfProbe.h"

namespace {

struct PdfRunCase
{
    const char *What;
    QString Text;
    std::function<void(TCanvas &)> Set;  // from the plain state
};

void PdfRunPlain(TCanvas &c)
{
    c.Font()->SetName(QStringLiteral("宋体"));
    c.Font()->SetSize(12);
    c.Font()->SetStyle(TFontStyles{});
    c.Font()->SetColor(clBlack);
    c.SetTextCharacterExtra(0);
    c.Brush()->SetStyle(bsClear);
}

const QList<PdfRunCase> &PdfRunCases()
{
    static const QList<PdfRunCase> cases = {
        {"plain", QStringLiteral("华东区"), nullptr},
        {"another text", QStringLiteral("华北区"), nullptr},
        {"a longer text", QStringLiteral("华东区 1"), nullptr},
        {"another size", QStringLiteral("华东区"), [](TCanvas &c) { c.Font()->SetSize(14); }},
        {"another font", QStringLiteral("华东区"), [](TCanvas &c) { c.Font()->SetName(QStringLiteral("Arial")); }},
        {"bold (made by the screen)", QStringLiteral("华东区"),
         [](TCanvas &c) { c.Font()->SetStyle(TFontStyles{fsBold}); }},
        {"bold in red", QStringLiteral("华东区"),
         [](TCanvas &c) {
             c.Font()->SetStyle(TFontStyles{fsBold});
             c.Font()->SetColor(clRed);
         }},
        {"italic", QStringLiteral("华东区"), [](TCanvas &c) { c.Font()->SetStyle(TFontStyles{fsItalic}); }},
        {"wider spacing", QStringLiteral("华东区"), [](TCanvas &c) { c.SetTextCharacterExtra(3); }},
        {"underlined", QStringLiteral("华东区"), [](TCanvas &c) { c.Font()->SetStyle(TFontStyles{fsUnderline}); }},
        {"Latin", QStringLiteral("83.8"), nullptr},
        {"Latin, wider", QStringLiteral("83.8"), [](TCanvas &c) { c.SetTextCharacterExtra(1); }},
        {"a blank inside", QStringLiteral("8 3.8"), nullptr},
        {"a character of another plane", QString::fromUcs4(U"a\U00020000b"), nullptr},
    };
    return cases;
}

// Each case twice, at two places, and the plain text between the cases.
void DrawPdfRunPage(TCanvas &c)
{
    int y = 10;
    for (int round = 0; round < 2; ++round) {
        for (const PdfRunCase &k : PdfRunCases()) {
            PdfRunPlain(c);
            c.TextOut(20 + 7 * round, y, QStringLiteral("华东区"));
            if (k.Set)
                k.Set(c);
            c.TextOut(200 + 11 * round, y, k.Text);
            y += 30;
        }
    }
}

// The content streams of the pages (the streams that set a font).
QList<QByteArray> PdfRunPageContents(const QByteArray &Pdf)
{
    QList<QByteArray> pages;
    for (const QByteArray &s : pdfprobe::InflatedStreams(Pdf))
        if (s.contains(" Tf\n"))
            pages.append(s);
    return pages;
}

} // namespace

TEST(PdfTextRuns, TextsDrawnAgainComeOutAsTheFirstTime)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PdfDocumentWriter writer(&buffer);
    TPdfCanvas canvas(nullptr, 96, TRect{});
    PrintPageGeometry g;
    g.WidthPoints = 595;
    g.HeightPoints = 842;
    g.DpiX = g.DpiY = 96;
    for (int page = 0; page < 3; ++page) {
        canvas.SetPage(writer.BeginPage(g), TRect{0, 0, 793, 1122});
        DrawPdfRunPage(canvas);
        writer.EndPage();
        canvas.SetPage(nullptr, TRect{});
    }
    writer.Finish();

    const QList<QByteArray> pages = PdfRunPageContents(buffer.data());
    ASSERT_EQ(pages.size(), 3);
    // Every case has its own text object, and they are not all alike.
    EXPECT_EQ(pages[0].count("BT\n"), 4 * PdfRunCases().size());
    EXPECT_EQ(pages[1], pages[0]);
    EXPECT_EQ(pages[2], pages[0]);
}

TEST(PdfTextRuns, PagesDrawnApartAgreeWithPagesDrawnInPlace)
{
    // A painter of its own draws the pages after one that gave the fonts
    // their names: the same file as drawing them in place.
    auto write = [](bool Apart) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        PdfDocumentWriter writer(&buffer);
        TPdfCanvas canvas(nullptr, 96, TRect{});
        PrintPageGeometry g;
        g.WidthPoints = 595;
        g.HeightPoints = 842;
        g.DpiX = g.DpiY = 96;
        std::unique_ptr<PdfPagePainter> painter = writer.NewPainter();
        for (int page = 0; page < 3; ++page) {
            if (Apart && page > 0) {
                painter->StartPage(g);
                canvas.SetPage(painter.get(), TRect{0, 0, 793, 1122});
                DrawPdfRunPage(canvas);
                canvas.SetPage(nullptr, TRect{});
                writer.AppendPage(painter->FinishPage());
                continue;
            }
            canvas.SetPage(writer.BeginPage(g), TRect{0, 0, 793, 1122});
            DrawPdfRunPage(canvas);
            writer.EndPage();
            canvas.SetPage(nullptr, TRect{});
        }
        writer.Finish();
        return buffer.data();
    };
    const QByteArray inPlace = write(false);
    EXPECT_EQ(write(true), inPlace);
    EXPECT_EQ(PdfRunPageContents(inPlace).size(), 3);
}
