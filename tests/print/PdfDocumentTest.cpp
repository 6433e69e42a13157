// The PDF writer against the image canvas: the same drawing on both, the
// PDF rasterised by poppler at 96 dpi, must give the same picture; the
// text comes back from the file, Chinese included; pages keep their sizes.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

#include "platform/core/Deflate.h"
#include "platform/gui/Picture.h"
#include "platform/gui/QtCanvas.h"
#include "platform/print/PdfCanvas.h"
#include "platform/print/PdfDocument.h"
#include "platform/print/PdfPageWriter.h"
#include "tests/print/PdfProbe.h"

namespace {

struct PdfFixturePage
{
    double WidthMM;
    double HeightMM;
    QString Title;   // Chinese, in the title font
    QString Line;    // Latin and Chinese mixed, in a Latin font
};

// Heights of whole pixels at 96 dpi: the rasteriser places a page's
// content from its bottom edge, a fraction of a pixel off otherwise.
const PdfFixturePage kPdfFixturePages[] = {
    {210, 254, QStringLiteral("收件人地址"), QStringLiteral("Order 42: 北京市海淀区 total 3.50")},
    {230, 127, QStringLiteral("快递运单"), QStringLiteral("Sender 寄件人 Zhang San, 021-5555")},
    {148, 190.5, QStringLiteral("货物名称"), QStringLiteral("Weight 重量 12.5 kg, fragile")},
};

QImage PdfFixturePicture()
{
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 8, (x / 10 + y / 10) % 2 ? 220 : 40));
    return image;
}

// One page of a waybill-like report: frames, lines of several pens, filled
// boxes, text in two fonts (Chinese through the CJK family and as fallback
// in a Latin one), underlined and turned text, a clipped text, pictures.
void DrawPdfFixturePage(TCanvas &c, const PdfFixturePage &page, int index)
{
    const int w = static_cast<int>(page.WidthMM / 25.4 * 96);
    const int h = static_cast<int>(page.HeightMM / 25.4 * 96);
    c.Pen()->SetColor(clBlack);
    c.Pen()->SetWidth(1);
    c.Brush()->SetStyle(bsClear);
    c.Rectangle(10, 10, w - 10, h - 10);
    c.Pen()->SetWidth(3);
    c.MoveTo(20, 60);
    c.LineTo(w - 20, 60);
    c.Pen()->SetWidth(1);
    c.Pen()->SetStyle(psDash);
    c.MoveTo(20, 70);
    c.LineTo(w - 20, 70);
    c.Pen()->SetStyle(psSolid);
    c.MoveTo(w / 2, 80);
    c.LineTo(w / 2, h - 20);
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(TColor(0xC0E0F0));
    c.FillRect(TRect{30, 80, w / 2 - 10, 110});
    c.Pen()->SetColor(TColor(0x0000C0));
    c.Rectangle(w / 2 + 10, 80, w - 30, 120);
    c.Brush()->SetStyle(bsClear);
    c.Ellipse(w / 2 + 20, 130, w / 2 + 80, 170);

    c.Font()->SetName(QStringLiteral("宋体"));
    c.Font()->SetSize(16);
    c.Font()->SetColor(clBlack);
    // The CJK family has no bold or italic face: the screen makes them.
    c.Font()->SetStyle(index == 1 ? TFontStyles{fsBold, fsItalic} : TFontStyles{});
    c.TextOut(24, 22, page.Title);
    c.Font()->SetStyle(TFontStyles{});
    c.Font()->SetName(QStringLiteral("Arial"));
    c.Font()->SetSize(10);
    c.TextOut(34, 86, page.Line);
    // A font with PostScript outlines.
    c.Font()->SetName(QStringLiteral("URW Gothic"));
    c.TextOut(140, 130, QStringLiteral("Outlines of another kind"));
    c.Font()->SetName(QStringLiteral("Arial"));
    c.Font()->SetStyle(TFontStyles{fsBold, fsUnderline});
    c.Font()->SetColor(TColor(0x202080));
    c.TextOut(34, 130, QStringLiteral("Page %1 / 3").arg(index + 1));
    c.Font()->SetStyle(TFontStyles{});
    const TRect clip{34, 150, 120, 170};
    c.ExtTextOut(34, 152, etoClipped, &clip, QStringLiteral("Clipped text that runs past its box"));
    c.Font()->SetOrientation(900);
    c.TextOut(w - 24, h - 30, QStringLiteral("Turned 90"));
    c.Font()->SetOrientation(0);

    TBitmap bitmap;
    bitmap.SetImage(PdfFixturePicture());
    c.StretchDraw(TRect{30, 180, 110, 240}, &bitmap);
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(TJPEGImage::Compress(PdfFixturePicture(), 95));
    c.Draw(130, 180, &jpeg);
}

QString PdfTool(const char *name)
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    EXPECT_FALSE(path.isEmpty()) << name << " (poppler-utils) is not installed";
    return path;
}

QByteArray RunPdfTool(const char *name, const QStringList &args)
{
    QProcess p;
    p.start(PdfTool(name), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Pdf as the file Name in Dir; its path.
QString SavedPdf(const QTemporaryDir &Dir, const char *Name, const QByteArray &Pdf)
{
    const QString file = Dir.filePath(QString::fromLatin1(Name));
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    EXPECT_EQ(out.write(Pdf), Pdf.size());
    return file;
}

// The pages of File rasterised by poppler at 96 dpi, as page-N.png in Dir.
void RasterisedAt96(const QString &File, const QTemporaryDir &Dir)
{
    RunPdfTool("pdftoppm", {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-aaVector"), QStringLiteral("no"),
                            QStringLiteral("-png"), File, Dir.filePath(QStringLiteral("page"))});
}

// Share of pixels whose grey levels differ by more than a quarter.
double PdfPixelDifference(const QImage &a, const QImage &b)
{
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
    const int w = std::min(ga.width(), gb.width());
    const int h = std::min(ga.height(), gb.height());
    qint64 differ = 0;
    for (int y = 0; y < h; ++y) {
        const uchar *la = ga.constScanLine(y);
        const uchar *lb = gb.constScanLine(y);
        for (int x = 0; x < w; ++x)
            if (std::abs(int(la[x]) - int(lb[x])) > 64)
                ++differ;
    }
    return double(differ) / (double(w) * h);
}

QByteArray WritePdfFixture(int Dpi)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PdfDocumentWriter writer(&buffer);
    writer.SetTitle(QStringLiteral("运单 fixture"));
    TPdfCanvas canvas(nullptr, Dpi, TRect{});
    int index = 0;
    for (const PdfFixturePage &page : kPdfFixturePages) {
        PrintPageGeometry g;
        g.WidthPoints = page.WidthMM / 25.4 * 72;
        g.HeightPoints = page.HeightMM / 25.4 * 72;
        g.DpiX = g.DpiY = Dpi;
        canvas.SetPage(writer.BeginPage(g), TRect{0, 0, int(page.WidthMM / 25.4 * Dpi), int(page.HeightMM / 25.4 * Dpi)});
        DrawPdfFixturePage(canvas, page, index++);
        writer.EndPage();
        canvas.SetPage(nullptr, TRect{});
    }
    writer.Finish();
    return buffer.data();
}

} // namespace

TEST(PdfDocument, PagesLookAsOnTheImageCanvas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RasterisedAt96(SavedPdf(dir, "fixture.pdf", WritePdfFixture(96)), dir);
    int index = 0;
    for (const PdfFixturePage &page : kPdfFixturePages) {
        SCOPED_TRACE(index);
        const int w = static_cast<int>(std::lround(page.WidthMM / 25.4 * 96));
        const int h = static_cast<int>(std::lround(page.HeightMM / 25.4 * 96));
        QImage expected(w, h, QImage::Format_RGB32);
        expected.fill(Qt::white);
        {
            TQtCanvas canvas(&expected, 96);
            DrawPdfFixturePage(canvas, page, index);
        }
        const QImage actual(dir.filePath(QStringLiteral("page-%1.png").arg(index + 1)));
        ASSERT_FALSE(actual.isNull());
        EXPECT_LE(std::abs(actual.width() - w), 1);
        EXPECT_LE(std::abs(actual.height() - h), 1);
        EXPECT_LT(PdfPixelDifference(actual, expected), 0.004);
        // The comparison sees a drawing two pixels off.
        QImage shifted(w, h, QImage::Format_RGB32);
        shifted.fill(Qt::white);
        {
            QPainter p(&shifted);
            p.drawImage(2, 0, expected);
        }
        EXPECT_GT(PdfPixelDifference(actual, shifted), 0.004);
        ++index;
    }
}

// Plain texts one after another, among texts that need a saved state of
// their own (underlined, clipped where they run past their box) and other
// drawing: what a text leaves set on the page (colour, font) must be what
// the next one finds.
void DrawTextRun(TCanvas &c)
{
    auto font = [&](const char *Name, int Size, TColor Color, TFontStyles Style) {
        c.Font()->SetName(QString::fromUtf8(Name));
        c.Font()->SetSize(Size);
        c.Font()->SetColor(Color);
        c.Font()->SetStyle(Style);
    };
    // Texts over what is there, as a report draws them.
    c.Brush()->SetStyle(bsClear);
    font("Arial", 12, clRed, {});
    c.TextOut(20, 20, QStringLiteral("Alpha first"));
    const TRect roomy{20, 50, 300, 80};
    c.ExtTextOut(24, 54, etoClipped, &roomy, QStringLiteral("Beta inside its box"));
    font("Arial", 12, clBlue, {fsBold, fsUnderline});
    c.TextOut(20, 90, QStringLiteral("Gamma underlined"));
    font("Arial", 12, clRed, {});
    c.TextOut(20, 120, QStringLiteral("Delta after it"));
    font("宋体", 14, clBlack, {});
    c.TextOut(20, 150, QStringLiteral("快递运单"));
    font("Arial", 12, TColor(0x008000), {});
    const TRect tight{20, 180, 110, 200};
    c.ExtTextOut(20, 182, etoClipped, &tight, QStringLiteral("Clipped text that runs past its box"));
    c.Pen()->SetColor(clBlack);
    c.Rectangle(10, 10, 330, 210);
    font("Arial", 12, clRed, {});
    c.TextOut(160, 20, QStringLiteral("Epsilon"));
}

TEST(PdfDocument, PlainTextsShareTheirStateAndKeepTheClipsTheyNeed)
{
    constexpr int W = 340, H = 220;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        PdfDocumentWriter writer(&buffer);
        TPdfCanvas canvas(nullptr, 96, TRect{});
        PrintPageGeometry g;
        g.WidthPoints = W * 0.75;
        g.HeightPoints = H * 0.75;
        g.DpiX = g.DpiY = 96;
        canvas.SetPage(writer.BeginPage(g), TRect{0, 0, W, H});
        DrawTextRun(canvas);
        writer.EndPage();
        canvas.SetPage(nullptr, TRect{});
        writer.Finish();
    }
    const QByteArray pdf = buffer.data();
    QByteArray content;
    for (const QByteArray &stream : pdfprobe::InflatedStreams(pdf))
        if (stream.contains("BT\n"))
            content = stream;
    ASSERT_FALSE(content.isEmpty());
    // Only the text that runs past its box is clipped; the plain texts
    // between other drawing share three text objects, the underlined and
    // the clipped one have one each.
    EXPECT_EQ(content.count("W n\n"), 1) << content.toStdString();
    EXPECT_EQ(content.count("BT\n"), 5) << content.toStdString();
    EXPECT_EQ(content.count("BT\n"), content.count("ET\n"));
    EXPECT_EQ(content.count("q\n"), content.count("Q\n"));
    // A text after another in the same text object moves from where that
    // one's line starts.
    EXPECT_TRUE(content.contains(" Td ")) << content.toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RasterisedAt96(SavedPdf(dir, "run.pdf", pdf), dir);
    const QImage actual(dir.filePath(QStringLiteral("page-1.png")));
    ASSERT_FALSE(actual.isNull());
    QImage expected(W, H, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        TQtCanvas canvas(&expected, 96);
        DrawTextRun(canvas);
    }
    EXPECT_LT(PdfPixelDifference(actual, expected), 0.004);
    // Colours count: a text in the colour or font of the text before the
    // last would differ here.
    auto reddish = [](const QImage &Image, const QRect &Area) {
        int n = 0;
        for (int y = Area.top(); y <= Area.bottom(); ++y)
            for (int x = Area.left(); x <= Area.right(); ++x) {
                const QColor c = Image.pixelColor(x, y);
                n += c.red() > 160 && c.green() < 100 && c.blue() < 100;
            }
        return n;
    };
    for (const QRect &area : {QRect(20, 120, 120, 20), QRect(160, 20, 100, 20)}) {
        const int want = reddish(expected, area);
        EXPECT_GT(want, 20);
        EXPECT_NEAR(reddish(actual, area), want, want / 4);
    }
}

TEST(PdfDocument, TextComesBackAndPagesKeepTheirSize)
{
    const QByteArray pdf = WritePdfFixture(300);
    EXPECT_TRUE(pdfprobe::CrossReferenceIsConsistent(pdf));
    // Every compressed stream is one whole zlib stream of its stated length.
    int flate = 0;
    EXPECT_EQ(pdfprobe::BadFlateStreams(pdf, &flate), 0);
    EXPECT_GE(flate, 3);
    const QList<QSizeF> sizes = pdfprobe::PageSizes(pdf);
    ASSERT_EQ(sizes.size(), 3);
    EXPECT_NEAR(sizes[0].width(), 595.2756, 0.0001);
    EXPECT_NEAR(sizes[0].height(), 720, 0.0001);
    // 230 x 127 mm is not rounded to whole points.
    EXPECT_NEAR(sizes[1].width(), 651.9685, 0.0001);
    EXPECT_NEAR(sizes[1].height(), 360.0, 0.0001);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = SavedPdf(dir, "text.pdf", pdf);
    const QString text = QString::fromUtf8(RunPdfTool("pdftotext", {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file,
                                                                    QStringLiteral("-")}));
    for (const PdfFixturePage &page : kPdfFixturePages) {
        EXPECT_TRUE(text.contains(page.Title)) << page.Title.toStdString();
        // Blanks are positions, not glyphs: compare without them.
        QString line = page.Line;
        QString flat = text;
        EXPECT_TRUE(flat.remove(u' ').contains(line.remove(u' '))) << page.Line.toStdString();
    }
    const QString info = QString::fromUtf8(RunPdfTool("pdfinfo", {file}));
    EXPECT_TRUE(info.contains(QStringLiteral("运单 fixture")));
}

TEST(PdfDocument, BadPagesAndEmptyDocumentsAreErrors)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PdfDocumentWriter writer(&buffer);
    PrintPageGeometry g;
    const struct
    {
        double W, H;
        int Dpi;
    } bad[] = {{0, 100, 96}, {100, -1, 96}, {NAN, 100, 96}, {100, INFINITY, 96}, {100, 100, 0}};
    for (const auto &b : bad) {
        g.WidthPoints = b.W;
        g.HeightPoints = b.H;
        g.DpiX = g.DpiY = b.Dpi;
        EXPECT_THROW(writer.BeginPage(g), EPrintError);
    }
    EXPECT_THROW(writer.Finish(), EPrintError);
}

// The resources list hatch patterns in object order, not in the order of a
// hash that changes from run to run: the same drawing gives the same bytes.
TEST(PdfDocument, HatchPatternsAreListedInObjectOrder)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PdfDocumentWriter writer(&buffer);
    PrintPageGeometry g;
    g.WidthPoints = 595;
    g.HeightPoints = 842;
    g.DpiX = g.DpiY = 96;
    TPdfCanvas canvas(writer.BeginPage(g), 96, TRect{0, 0, 793, 1122});
    const TBrushStyle hatches[] = {bsDiagCross, bsHorizontal, bsCross, bsVertical, bsBDiagonal, bsFDiagonal};
    int x = 10;
    for (TBrushStyle style : hatches) {
        canvas.Brush()->SetStyle(style);
        canvas.Brush()->SetColor(TColor(0x3060C0));
        canvas.Rectangle(x, 10, x + 40, 50);
        x += 50;
    }
    canvas.SetPage(nullptr, TRect{});
    writer.Finish();

    const QByteArray pdf = buffer.data();
    const qsizetype from = pdf.indexOf("/Pattern <<");
    ASSERT_GE(from, 0);
    const QByteArray list = pdf.mid(from + 11, pdf.indexOf(">>", from) - from - 11);
    QList<int> objects;
    for (const QByteArray &entry : list.split('R')) {
        const QList<QByteArray> words = entry.simplified().split(' ');
        if (words.size() == 3 && words[0].startsWith("/P"))
            objects.append(words[0].mid(2).toInt());
    }
    ASSERT_EQ(objects.size(), 6) << list.constData();
    EXPECT_TRUE(std::is_sorted(objects.begin(), objects.end())) << list.constData();
}

TEST(PdfDocument, PrintToFileWritesPagesAsTheyEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PrintPageGeometry g;
    g.WidthPoints = 230 / 25.4 * 72;
    g.HeightPoints = 127 / 25.4 * 72;
    g.DpiX = g.DpiY = 300;
    auto drawPage = [](PdfPagePainter *page) {
        TPdfCanvas canvas(page, 300, TRect{0, 0, 2716, 1500});
        canvas.Font()->SetName(QStringLiteral("宋体"));
        canvas.TextOut(100, 100, QStringLiteral("寄件人"));
    };

    // Written, then replaced whole; an aborted job leaves the file as it was.
    const QString name = dir.filePath(QStringLiteral("out.pdf"));
    for (int pages : {2, 1}) {
        PdfFileJob job(name, QStringLiteral("t"));
        for (int i = 0; i < pages; ++i) {
            drawPage(job.BeginPdfPage(g));
            job.EndPage();
        }
        EXPECT_EQ(job.PageCount(), pages);
        job.Finish();
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray pdf = f.readAll();
        EXPECT_TRUE(pdfprobe::CrossReferenceIsConsistent(pdf));
        const QList<QSizeF> sizes = pdfprobe::PageSizes(pdf);
        ASSERT_EQ(sizes.size(), pages);
        EXPECT_NEAR(sizes[0].width(), 651.97, 0.005);
    }
    QFile before(name);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray kept = before.readAll();
    {
        PdfFileJob dropped(name, QString());
        drawPage(dropped.BeginPdfPage(g));
        dropped.Abort();
        dropped.Finish();
    }
    QFile after(name);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), kept);

    // A file that cannot be written fails the job when it finishes.
    PdfFileJob bad(dir.filePath(QStringLiteral("missing/dir/out.pdf")), QString());
    drawPage(bad.BeginPdfPage(g));
    bad.EndPage();
    EXPECT_THROW(bad.Finish(), EPrintError);

    // Nothing drawn is no document; the two kinds of page do not mix.
    PdfFileJob empty(dir.filePath(QStringLiteral("empty.pdf")), QString());
    EXPECT_THROW(empty.Finish(), EPrintError);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("empty.pdf"))));
    PdfFileJob mixed(dir.filePath(QStringLiteral("mixed.pdf")), QString());
    mixed.BeginPdfPage(g);
    mixed.EndPage();
    EXPECT_THROW(mixed.BeginPage(g), EPrintError);
}

TEST(PdfDocument, DeviceFailureFailsTheDocumentAtTheEnd)
{
    // A device that takes the first bytes, then no more (a full disk).
    class PdfFullDevice : public QIODevice
    {
    public:
        qint64 Room = 2000;

    protected:
        qint64 readData(char *, qint64) override { return -1; }
        qint64 writeData(const char *, qint64 len) override
        {
            if (len > Room)
                return -1;
            Room -= len;
            return len;
        }
    };
    PdfFullDevice device;
    device.open(QIODevice::WriteOnly);
    PdfDocumentWriter writer(&device);
    PrintPageGeometry g;
    g.WidthPoints = g.HeightPoints = 300;
    g.DpiX = g.DpiY = 96;
    for (int i = 0; i < 3; ++i) {
        TPdfCanvas canvas(writer.BeginPage(g), 96, TRect{0, 0, 400, 400});
        canvas.TextOut(10, 10, QStringLiteral("Page text that fills the device"));
        canvas.Rectangle(5, 5, 300, 300);
        EXPECT_NO_THROW(writer.EndPage());
    }
    EXPECT_THROW(writer.Finish(), EPrintError);
}

// Where libdeflate cannot be opened (no such file, or a library without its
// functions), pictures are compressed by zlib: the document is whole, and
// its streams inflate to what they hold when libdeflate compresses them.
TEST(PdfDocument, PicturesAreCompressedWithoutLibdeflate)
{
    DQSetDeflateLibraryFile(DQDeflateLibraryFile);
    const QByteArray withLib = WritePdfFixture(96);
    const QList<QByteArray> expected = pdfprobe::InflatedStreams(withLib);
    EXPECT_TRUE(DQDeflateLibraryError().isEmpty()) << DQDeflateLibraryError().toStdString();
    for (const char *file : {"libdq-no-such-deflate.so.0", "libc.so.6"}) {
        SCOPED_TRACE(file);
        DQSetDeflateLibraryFile(file);
        const QByteArray pdf = WritePdfFixture(96);
        EXPECT_TRUE(DQDeflateLibraryError().contains(QString::fromLatin1(file))) << DQDeflateLibraryError().toStdString();
        int count = 0;
        EXPECT_EQ(pdfprobe::BadFlateStreams(pdf, &count), 0);
        EXPECT_TRUE(pdfprobe::CrossReferenceIsConsistent(pdf));
        EXPECT_EQ(pdfprobe::InflatedStreams(pdf), expected);
        EXPECT_EQ(count, expected.size());
    }
    DQSetDeflateLibraryFile(DQDeflateLibraryFile);
    // The fixture has pictures compressed apart from the page content.
    EXPECT_GE(expected.size(), 6);
}
