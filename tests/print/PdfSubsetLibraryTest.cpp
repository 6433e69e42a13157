// Font subsets on a machine without HarfBuzz's subsetter (or with a library
// that is not it): the fonts only it subsets (CFF outlines) get no subset,
// as when it fails on a font, and a PDF drawn with them is still written,
// those fonts not embedded. TrueType fonts, which our own subsetter takes,
// are not touched. The library is named by a test hook; the real one is
// loaded again afterwards.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFont>
#include <QProcess>
#include <QRawFont>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <vector>

#include "platform/print/PdfCanvas.h"
#include "platform/print/PdfDocument.h"
#include "platform/print/PdfFontSubset.h"
#include "platform/print/PdfPageWriter.h"
#include "tests/print/PdfProbe.h"

namespace {

const char *const DefaultSubsetFile = "libharfbuzz-subset.so.0";
const char *const SubsetCffFamily = "URW Gothic";
const char *const SubsetTrueTypeFamily = "DejaVu Sans";

QRawFont SubsetLibraryFont(const char *Family)
{
    QFont font(QString::fromLatin1(Family));
    font.setPixelSize(40);
    return QRawFont::fromFont(font);
}

std::vector<quint32> SubsetLibraryGlyphs(const QRawFont &Raw)
{
    std::vector<quint32> glyphs;
    for (quint32 glyph : Raw.glyphIndexesForString(QStringLiteral("Order 42, Zhang San")))
        glyphs.push_back(glyph);
    return glyphs;
}

// One page with a line in each family.
QByteArray SubsetLibraryPdf()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PdfDocumentWriter writer(&buffer);
    TPdfCanvas canvas(nullptr, 96, TRect{});
    PrintPageGeometry g;
    g.WidthPoints = 595;
    g.HeightPoints = 420;
    g.DpiX = g.DpiY = 96;
    canvas.SetPage(writer.BeginPage(g), TRect{0, 0, 793, 560});
    canvas.Font()->SetSize(12);
    canvas.Font()->SetName(QString::fromLatin1(SubsetCffFamily));
    canvas.TextOut(40, 40, QStringLiteral("Outlines of another kind"));
    canvas.Font()->SetName(QString::fromLatin1(SubsetTrueTypeFamily));
    canvas.TextOut(40, 80, QStringLiteral("Order 42"));
    writer.EndPage();
    canvas.SetPage(nullptr, TRect{});
    writer.Finish();
    return buffer.data();
}

// pdffonts' lines for Pdf: a name, then type, encoding and the "emb",
// "sub" and "uni" columns.
QStringList SubsetLibraryFontLines(const QByteArray &Pdf)
{
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("fonts.pdf"));
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    EXPECT_EQ(out.write(Pdf), Pdf.size());
    out.close();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdffonts"));
    EXPECT_FALSE(tool.isEmpty()) << "pdffonts (poppler-utils) is not installed";
    QProcess p;
    p.start(tool, {file});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).mid(2);
}

// Whether the font whose PostScript name holds Name is embedded, per
// pdffonts' "emb" column; a test failure when it is not listed.
bool SubsetLibraryEmbedded(const QStringList &Lines, const QString &Name)
{
    for (const QString &line : Lines)
        if (line.contains(Name)) {
            const QStringList columns = line.split(u' ', Qt::SkipEmptyParts);
            // From the end: object id, generation, uni, sub, emb.
            return columns.size() >= 5 && columns[columns.size() - 5] == QLatin1String("yes");
        }
    ADD_FAILURE() << Name.toStdString() << " is not in the PDF";
    return false;
}

} // namespace

class SubsetWithoutLibrary : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override { PdfSetSubsetLibraryFile(QString::fromLatin1(GetParam())); }
    void TearDown() override { PdfSetSubsetLibraryFile(QString::fromLatin1(DefaultSubsetFile)); }
};

TEST_P(SubsetWithoutLibrary, CffFontsGetNoSubsetAndTheDocumentIsStillWritten)
{
    const QString file = QString::fromLatin1(GetParam());
    const QRawFont cff = SubsetLibraryFont(SubsetCffFamily);
    const QRawFont trueType = SubsetLibraryFont(SubsetTrueTypeFamily);
    ASSERT_TRUE(cff.familyName().startsWith(QString::fromLatin1(SubsetCffFamily))) << cff.familyName().toStdString();
    ASSERT_TRUE(trueType.familyName().startsWith(QString::fromLatin1(SubsetTrueTypeFamily)));
    const std::vector<quint32> cffGlyphs = SubsetLibraryGlyphs(cff);
    const std::vector<quint32> trueTypeGlyphs = SubsetLibraryGlyphs(trueType);

    // From the file and from the copied tables alike: no subset, the
    // outlines still told CFF.
    bool isCff = false, copiedCff = false;
    EXPECT_TRUE(PdfSubsetFont(cff, cffGlyphs, isCff).isEmpty());
    EXPECT_TRUE(isCff);
    EXPECT_TRUE(PdfSubsetFontCopied(cff, cffGlyphs, copiedCff).isEmpty());
    EXPECT_TRUE(copiedCff);
    EXPECT_TRUE(PdfSubsetLibraryError().contains(file)) << PdfSubsetLibraryError().toStdString();

    // TrueType outlines are subset without the library.
    std::vector<quint32> order;
    bool trueTypeCff = true;
    const QByteArray trueTypeWithout = PdfSubsetFont(trueType, trueTypeGlyphs, trueTypeCff, &order);
    EXPECT_FALSE(trueTypeWithout.isEmpty());
    EXPECT_FALSE(trueTypeCff);

    // A document drawn in both: written whole, the CFF font not embedded.
    const QByteArray without = SubsetLibraryPdf();
    EXPECT_TRUE(pdfprobe::CrossReferenceIsConsistent(without));
    const QStringList fontsWithout = SubsetLibraryFontLines(without);
    EXPECT_FALSE(SubsetLibraryEmbedded(fontsWithout, QStringLiteral("URWGothic"))) << fontsWithout.join(u'\n').toStdString();
    EXPECT_TRUE(SubsetLibraryEmbedded(fontsWithout, QStringLiteral("DejaVuSans"))) << fontsWithout.join(u'\n').toStdString();

    // With the library back, both are subset again, the TrueType one to
    // the same bytes.
    PdfSetSubsetLibraryFile(QString::fromLatin1(DefaultSubsetFile));
    isCff = false;
    EXPECT_FALSE(PdfSubsetFont(cff, cffGlyphs, isCff).isEmpty());
    EXPECT_TRUE(isCff);
    EXPECT_TRUE(PdfSubsetLibraryError().isEmpty()) << PdfSubsetLibraryError().toStdString();
    std::vector<quint32> orderWith;
    EXPECT_EQ(PdfSubsetFont(trueType, trueTypeGlyphs, trueTypeCff, &orderWith), trueTypeWithout);
    EXPECT_EQ(orderWith, order);
    const QStringList fontsWith = SubsetLibraryFontLines(SubsetLibraryPdf());
    EXPECT_TRUE(SubsetLibraryEmbedded(fontsWith, QStringLiteral("URWGothic"))) << fontsWith.join(u'\n').toStdString();
    EXPECT_TRUE(SubsetLibraryEmbedded(fontsWith, QStringLiteral("DejaVuSans"))) << fontsWith.join(u'\n').toStdString();
}

// A file that does not exist, and a library that lacks the functions.
INSTANTIATE_TEST_SUITE_P(Files, SubsetWithoutLibrary,
                         ::testing::Values("libdq-no-such-harfbuzz-subset.so.0", "libc.so.6"));
