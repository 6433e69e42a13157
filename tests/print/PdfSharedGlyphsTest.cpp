// The glyphs a character is drawn with are shaped once for the process and
// serve every thread that draws PDF pages: a page drawn on a thread after
// the thread that shaped its characters has ended (its fonts gone with it),
// or on threads that meet the same new characters at once, gives the same
// file as the first drawing; so do threads that ask one font-engine thread
// for their glyphs, and the text read back from that file is the text drawn.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <thread>
#include <vector>

#include "platform/gui/CharGlyphs.h"
#include "platform/gui/TextMetrics.h"
#include "platform/print/PdfCanvas.h"
#include "platform/print/PdfDocument.h"
#include "tests/print/PdfProbe.h"

namespace {

constexpr int kSharedDpi = 120;

PrintPageGeometry SharedGlyphsGeometry()
{
    PrintPageGeometry g;
    g.WidthPoints = 420;
    g.HeightPoints = 595.2756;
    g.DpiX = g.DpiY = kSharedDpi;
    return g;
}

// Text in font sizes no other test draws, so that the first drawing in the
// process shapes them: a Chinese face, emboldened and slanted (it has no
// bold or italic face), underlined and struck out, and a Type 1 family.
// Seed varies the characters.
void DrawSharedGlyphsPage(TCanvas &C, int Seed)
{
    C.Font()->SetName(QStringLiteral("宋体"));
    C.Font()->SetSize(19);
    C.Font()->SetStyle(TFontStyles{fsUnderline});
    C.TextOut(10, 10, QStringLiteral("收件人 %1 号 Order").arg(Seed * 7));
    C.Font()->SetStyle(TFontStyles{fsBold, fsItalic, fsStrikeOut});
    C.TextOut(10, 60, QString(QChar(char16_t(0x5000 + Seed))) + QStringLiteral(" 北京 total 3.50"));
    C.Font()->SetName(QStringLiteral("URW Gothic"));
    C.Font()->SetSize(17);
    C.Font()->SetStyle(TFontStyles{fsUnderline});
    C.TextOut(10, 110, QStringLiteral("Gothic %1").arg(Seed));
}

QByteArray SharedGlyphsDocument(int Seed)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PdfDocumentWriter writer(&buffer);
    TPdfCanvas canvas(writer.BeginPage(SharedGlyphsGeometry()), kSharedDpi, TRect{0, 0, 700, 990});
    DrawSharedGlyphsPage(canvas, Seed);
    writer.Finish();
    return buffer.data();
}

QByteArray SharedGlyphsOnThread(int Seed)
{
    QByteArray pdf;
    std::thread t([&] { pdf = SharedGlyphsDocument(Seed); });
    t.join();
    return pdf;
}

} // namespace

TEST(PdfSharedGlyphs, AThreadDrawsWhatAnEndedThreadShaped)
{
    const QByteArray first = SharedGlyphsOnThread(1);
    ASSERT_TRUE(first.startsWith("%PDF-1.4"));
    // Both families are embedded, the plain face and the emboldened one
    // each once.
    EXPECT_EQ(first.count("/Subtype /Type0"), 3);
    EXPECT_EQ(SharedGlyphsOnThread(1), first);
    EXPECT_EQ(SharedGlyphsDocument(1), first);
}

TEST(PdfSharedGlyphs, ThreadsMeetingNewCharactersAtOnceAgree)
{
    constexpr int kThreads = 4;
    std::vector<QByteArray> pdfs(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&pdfs, t] { pdfs[size_t(t)] = SharedGlyphsDocument(2); });
    for (std::thread &t : threads)
        t.join();
    const QByteArray alone = SharedGlyphsDocument(2);
    for (const QByteArray &pdf : pdfs)
        EXPECT_TRUE(pdf == alone);
    // Other characters give another page.
    EXPECT_FALSE(SharedGlyphsDocument(3) == alone);
}

namespace {

// The text pdftotext reads from Pdf, blanks left out (they are positions,
// not glyphs).
QString SharedGlyphsText(const QByteArray &Pdf)
{
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("glyphs.pdf"));
    {
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(Pdf);
    }
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    EXPECT_FALSE(tool.isEmpty()) << "pdftotext (poppler-utils) is not installed";
    QProcess p;
    p.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput()).remove(u' ').remove(u'\n');
}

} // namespace

TEST(PdfSharedGlyphs, ThreadsAskingOneFontEngineThreadAgree)
{
    // Characters no other test draws, shaped several to a trip to the
    // font-engine thread.
    constexpr int kThreads = 4;
    std::vector<QByteArray> pdfs(kThreads);
    {
        TFontEngineThread engines;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&pdfs, t] { pdfs[size_t(t)] = SharedGlyphsDocument(40); });
        for (std::thread &t : threads)
            t.join();
    }
    const QByteArray alone = SharedGlyphsDocument(40);
    for (const QByteArray &pdf : pdfs)
        EXPECT_TRUE(pdf == alone);
    // Each character is drawn with the glyphs the toolkit shapes for it
    // alone, line by line.
    const struct
    {
        const char *Family;
        int Size;
        uint8_t Style;
        QString Text;
    } lines[] = {
        {"宋体", 19, 0, QStringLiteral("收件人 280 号 Order")},
        {"宋体", 19, 3, QString(QChar(char16_t(0x5000 + 40))) + QStringLiteral(" 北京 total 3.50")},
        {"URW Gothic", 17, 0, QStringLiteral("Gothic 40")},
    };
    QByteArray want;
    for (const auto &line : lines) {
        TFont font;
        font.SetName(QString::fromUtf8(line.Family));
        font.SetSize(line.Size);
        TFontSpec spec = font.Spec(kSharedDpi);
        spec.Style = line.Style;
        const QFont q = DefaultTextMetrics().CreateQFont(spec);
        for (QChar c : line.Text) {
            if (c.isSpace())
                continue;
            QList<QRawFont> raws;
            for (quint32 glyph : DQShapeChar(q, QString(c), raws).Glyphs)
                want += QByteArray::number(glyph, 16).rightJustified(4, '0').toUpper();
        }
    }
    QByteArray drawn;
    for (const QByteArray &stream : pdfprobe::InflatedStreams(alone)) {
        if (!stream.contains(" Tf\n"))
            continue;
        static const QRegularExpression hex(QStringLiteral("<([0-9A-F]+)>"));
        // The glyph strings; a span's printed text (ActualText) is none.
        static const QRegularExpression actual(QStringLiteral("/ActualText <[0-9A-F]*>"));
        for (auto it = hex.globalMatch(QString::fromLatin1(stream).remove(actual)); it.hasNext();)
            drawn += it.next().captured(1).toLatin1();
    }
    EXPECT_EQ(drawn.toStdString(), want.toStdString());
    // And read back as the characters drawn.
    const QString text = SharedGlyphsText(alone);
    for (const QString &line : {QStringLiteral("收件人280号Order"), QString(QChar(char16_t(0x5000 + 40))) + QStringLiteral("北京total3.50"),
                                QStringLiteral("Gothic40")})
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << " in " << text.toStdString();
}
