// Font subsets made from the font file mapped in place are the bytes of the
// subsets made from tables copied out of the font, for faces of a
// collection, TrueType and CFF faces and several glyph sets; a font whose
// tables differ from every file's (loaded from memory, its head changed)
// is subset from its own tables.
#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QRawFont>
#include <QtEndian>

#include <thread>
#include <vector>

#include "platform/print/PdfFontSubset.h"

namespace {

struct SubsetFontCase
{
    const char *Family;
    bool Bold;
    bool Italic;
    const char *FileName;   // the file the tables are read from
    int Index;              // the face in it
    bool Cff;
};

// Faces that set-up installs: two faces of a collection, TrueType faces of
// several styles, CFF outlines, and a family that Qt names with its
// foundry (two foundries make it).
const SubsetFontCase kSubsetFontCases[] = {
    {"WenQuanYi Zen Hei", false, false, "wqy-zenhei.ttc", 0, false},
    {"WenQuanYi Zen Hei Sharp", false, false, "wqy-zenhei.ttc", 2, false},
    {"DejaVu Sans", false, false, "DejaVuSans.ttf", 0, false},
    {"DejaVu Sans", true, false, "DejaVuSans-Bold.ttf", 0, false},
    {"Liberation Serif", false, true, "LiberationSerif-Italic.ttf", 0, false},
    {"URW Gothic", false, false, "URWGothic-Book.otf", 0, true},
    {"Standard Symbols PS", false, false, "StandardSymbolsPS.otf", 0, true},
};

QRawFont SubsetCaseFont(const SubsetFontCase &Case)
{
    QFont font(QString::fromUtf8(Case.Family));
    font.setPixelSize(40);
    font.setBold(Case.Bold);
    font.setItalic(Case.Italic);
    return QRawFont::fromFont(font);
}

// The glyphs of Text, in the order the text uses them (with repeats), and
// Extra.
std::vector<quint32> SubsetGlyphsFor(const QRawFont &Raw, const QString &Text, std::vector<quint32> Extra = {})
{
    std::vector<quint32> glyphs;
    for (quint32 glyph : Raw.glyphIndexesForString(Text))
        glyphs.push_back(glyph);
    glyphs.insert(glyphs.end(), Extra.begin(), Extra.end());
    return glyphs;
}

// Glyph sets: none but glyph 0, the glyphs of Latin and of Chinese text,
// and a set holding ids past the font's last glyph.
std::vector<std::vector<quint32>> SubsetGlyphSets(const QRawFont &Raw)
{
    return {
        {},
        SubsetGlyphsFor(Raw, QStringLiteral("Order 42: total 3.50, Zhang San")),
        SubsetGlyphsFor(Raw, QStringLiteral("收件人地址 北京市海淀区 快递运单 Weight 重量")),
        SubsetGlyphsFor(Raw, QStringLiteral("Ag"), {1, 3, 70000}),
    };
}

TEST(PdfFontSubset, FileSubsetsAreTheCopiedSubsetsBytes)
{
    for (const SubsetFontCase &c : kSubsetFontCases) {
        SCOPED_TRACE(c.Family);
        const QRawFont raw = SubsetCaseFont(c);
        ASSERT_TRUE(raw.isValid());
        ASSERT_TRUE(raw.familyName().startsWith(QString::fromUtf8(c.Family))) << raw.familyName().toStdString();

        const PdfFontFile file = PdfFontFileOf(raw);
        EXPECT_TRUE(file.Path.endsWith(QLatin1Char('/') + QLatin1String(c.FileName))) << file.Path.toStdString();
        EXPECT_EQ(file.Index, c.Index);
        EXPECT_TRUE(PdfFontEmbeddable(raw));

        for (const std::vector<quint32> &glyphs : SubsetGlyphSets(raw)) {
            SCOPED_TRACE(glyphs.size());
            bool copiedCff = !c.Cff, fileCff = !c.Cff;
            const QByteArray copied = PdfSubsetFontCopied(raw, glyphs, copiedCff);
            const QByteArray mapped = PdfSubsetFont(raw, glyphs, fileCff);
            ASSERT_FALSE(copied.isEmpty());
            EXPECT_EQ(copiedCff, c.Cff);
            EXPECT_EQ(fileCff, c.Cff);
            EXPECT_TRUE(mapped == copied) << mapped.size() << " bytes against " << copied.size();
        }
    }
}

// The bytes of the sfnt font File with one byte of table Tag changed (At
// counts from the table's end when negative): the same font to every
// reader, but no longer the file's.
QByteArray SubsetRevisedFont(const QString &File, const char *Tag, int At)
{
    QFile in(File);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = in.readAll();
    if (bytes.size() < 12)
        return {};
    const int tables = qFromBigEndian<quint16>(bytes.constData() + 4);
    for (int i = 0; i < tables && 12 + 16 * (i + 1) <= bytes.size(); ++i) {
        const char *record = bytes.constData() + 12 + 16 * i;
        if (QByteArray(record, 4) != Tag)
            continue;
        const qint64 offset = qFromBigEndian<quint32>(record + 8);
        const qint64 length = qFromBigEndian<quint32>(record + 12);
        const qint64 at = offset + (At < 0 ? length + At : At);
        if (at < offset || at >= offset + length || at >= bytes.size())
            return {};
        bytes[at] = char(bytes[at] ^ 0x5A);
        return bytes;
    }
    return {};
}

struct SubsetRevision
{
    const char *Tag;
    int At;
    bool Kept;   // whether the subset keeps the changed byte
};

// A byte changed in each table checked against the file: the font's
// revision, its line gap, the most points in a glyph, and two tables a
// TrueType subset leaves out: the maker's id and the last byte of the
// names (not the family's).
const SubsetRevision kSubsetRevisions[] = {
    {"head", 7, true}, {"hhea", 9, true}, {"maxp", 7, true}, {"OS/2", 61, false}, {"name", -1, false},
};

TEST(PdfFontSubset, FontWithoutItsFileIsSubsetFromItsOwnTables)
{
    const QRawFont installed = SubsetCaseFont(kSubsetFontCases[2]);
    const PdfFontFile file = PdfFontFileOf(installed);
    ASSERT_FALSE(file.Path.isEmpty());

    // The file's bytes unchanged, loaded from memory: the file may serve.
    QFile in(file.Path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QRawFont same(in.readAll(), 40);
    ASSERT_TRUE(same.isValid());
    EXPECT_EQ(PdfFontFileOf(same).Path, file.Path);

    // A table changed: no file is trusted, and the subset carries the
    // changed table, as the copied one does.
    for (const SubsetRevision &r : kSubsetRevisions) {
        SCOPED_TRACE(r.Tag);
        const QByteArray revisedBytes = SubsetRevisedFont(file.Path, r.Tag, r.At);
        ASSERT_FALSE(revisedBytes.isEmpty());
        const QRawFont revised(revisedBytes, 40);
        ASSERT_TRUE(revised.isValid());
        ASSERT_EQ(revised.familyName(), installed.familyName());
        EXPECT_TRUE(PdfFontFileOf(revised).Path.isEmpty());
        EXPECT_TRUE(PdfFontEmbeddable(revised));
        for (const std::vector<quint32> &glyphs : SubsetGlyphSets(revised)) {
            SCOPED_TRACE(glyphs.size());
            bool copiedCff = true, cff = true;
            const QByteArray copied = PdfSubsetFontCopied(revised, glyphs, copiedCff);
            const QByteArray subset = PdfSubsetFont(revised, glyphs, cff);
            ASSERT_FALSE(copied.isEmpty());
            EXPECT_FALSE(cff);
            EXPECT_TRUE(subset == copied);
            bool fileCff = true;
            EXPECT_EQ(subset == PdfSubsetFont(installed, glyphs, fileCff), !r.Kept);
        }
    }
}

TEST(PdfFontSubset, TypeOneFontHasNoFileAndNothingToEmbed)
{
    // A Type 1 font has no tables: no file can be checked against it, and
    // there are no outlines a subset could hold.
    QFile in(QStringLiteral("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QRawFont typeOne(in.readAll(), 40);
    ASSERT_TRUE(typeOne.isValid());
    EXPECT_TRUE(PdfFontFileOf(typeOne).Path.isEmpty());
    EXPECT_FALSE(PdfFontEmbeddable(typeOne));
    bool cff = true;
    EXPECT_TRUE(PdfSubsetFont(typeOne, SubsetGlyphsFor(typeOne, QStringLiteral("Order 42")), cff).isEmpty());
    EXPECT_FALSE(cff);
}

TEST(PdfFontSubset, ThreadsSubsettingAtOnceGetTheSameBytes)
{
    const SubsetFontCase &chinese = kSubsetFontCases[0];
    const QRawFont raw = SubsetCaseFont(chinese);
    const std::vector<quint32> glyphs = SubsetGlyphsFor(raw, QStringLiteral("收件人地址 北京市海淀区"));
    bool cff = false;
    const QByteArray expected = PdfSubsetFontCopied(raw, glyphs, cff);
    ASSERT_FALSE(expected.isEmpty());

    std::vector<QByteArray> results(4);
    std::vector<std::thread> threads;
    for (QByteArray &result : results)
        threads.emplace_back([&result]() {
            // Fonts belong to the thread that makes them.
            const QRawFont own = SubsetCaseFont(kSubsetFontCases[0]);
            bool threadCff = false;
            result = PdfSubsetFont(own, SubsetGlyphsFor(own, QStringLiteral("收件人地址 北京市海淀区")), threadCff);
        });
    for (std::thread &thread : threads)
        thread.join();
    for (const QByteArray &result : results)
        EXPECT_TRUE(result == expected);
}

} // namespace
