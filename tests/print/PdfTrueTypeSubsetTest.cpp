// TrueType subsets made table by table: installed faces draw the same
// outlines and advances from their subset as from the whole font, and the
// subset holds only the tables a PDF reader draws with; small hand-made
// fonts show which glyphs are kept (composite glyphs' components), the
// offset formats, the metrics that are cut short, and that damaged tables
// give no subset (the caller then falls back on HarfBuzz); the same fonts
// written to files give the same subsets read from there, and files whose
// face or tables cannot be found give none.
#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QPainterPath>
#include <QRawFont>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <vector>

#include "platform/print/PdfFontSubset.h"

namespace {

quint16 TtsU16(QByteArrayView Bytes, qsizetype At)
{
    return qFromBigEndian<quint16>(Bytes.data() + At);
}

quint32 TtsU32(QByteArrayView Bytes, qsizetype At)
{
    return qFromBigEndian<quint32>(Bytes.data() + At);
}

// The table directory of a one-face font file, read apart from the code
// under test: tag -> bytes (empty when a record points outside the file).
std::map<QByteArray, QByteArrayView> TtsTables(QByteArrayView Font)
{
    std::map<QByteArray, QByteArrayView> tables;
    if (Font.size() < 12)
        return tables;
    for (int i = 0; i < TtsU16(Font, 4) && 12 + 16 * (i + 1) <= Font.size(); ++i) {
        const qsizetype record = 12 + 16 * i;
        const qint64 offset = TtsU32(Font, record + 8), length = TtsU32(Font, record + 12);
        tables[QByteArray(Font.data() + record, 4)] =
            offset + length <= Font.size() ? Font.sliced(offset, length) : QByteArrayView();
    }
    return tables;
}

quint32 TtsChecksum(QByteArrayView Bytes)
{
    QByteArray padded(Bytes.data(), Bytes.size());
    padded.append((4 - padded.size() % 4) % 4, '\0');
    quint32 sum = 0;
    for (qsizetype i = 0; i < padded.size(); i += 4)
        sum += TtsU32(padded, i);
    return sum;
}

// Reads a TrueType font's glyphs and metrics through its own tables (kept
// as copies).
struct TtsFont
{
    std::map<QByteArray, QByteArray> T;

    explicit TtsFont(QByteArrayView Font)
    {
        for (const auto &[tag, bytes] : TtsTables(Font))
            T[tag] = bytes.toByteArray();
    }
    explicit TtsFont(const QRawFont &Raw)
    {
        for (const char *tag : {"head", "hhea", "maxp", "hmtx", "loca", "glyf", "cvt ", "fpgm", "prep"})
            T[tag] = Raw.fontTable(tag);
    }
    explicit TtsFont(const PdfTrueTypeTables &Tables)
        : T{{"head", Tables.Head.toByteArray()}, {"hhea", Tables.Hhea.toByteArray()},
            {"maxp", Tables.Maxp.toByteArray()}, {"hmtx", Tables.Hmtx.toByteArray()},
            {"loca", Tables.Loca.toByteArray()}, {"glyf", Tables.Glyf.toByteArray()}}
    {
    }

    PdfTrueTypeTables Tables() const
    {
        auto table = [&](const char *Tag) {
            const auto found = T.find(Tag);
            return found == T.end() ? QByteArrayView() : QByteArrayView(found->second);
        };
        return {table("head"), table("hhea"), table("maxp"), table("hmtx"), table("loca"),
                table("glyf"), table("cvt "), table("fpgm"), table("prep")};
    }

    int Count() const { return TtsU16(T.at("maxp"), 4); }
    bool LongLoca() const { return TtsU16(T.at("head"), 50) == 1; }
    int LongMetrics() const { return TtsU16(T.at("hhea"), 34); }
    quint32 Offset(int G) const
    {
        return LongLoca() ? TtsU32(T.at("loca"), 4 * G) : 2u * TtsU16(T.at("loca"), 2 * G);
    }
    QByteArrayView Glyph(int G) const { return QByteArrayView(T.at("glyf")).sliced(Offset(G), Offset(G + 1) - Offset(G)); }
    quint16 Advance(int G) const { return TtsU16(T.at("hmtx"), 4 * std::min(G, LongMetrics() - 1)); }
    quint16 SideBearing(int G) const
    {
        const int n = LongMetrics();
        return G < n ? TtsU16(T.at("hmtx"), 4 * G + 2) : TtsU16(T.at("hmtx"), 4 * n + 2 * (G - n));
    }
    // The glyphs a composite glyph is made of (none for a simple one).
    std::vector<int> Components(int G) const
    {
        std::vector<int> parts;
        const QByteArrayView g = Glyph(G);
        if (g.size() < 10 || qint16(TtsU16(g, 0)) >= 0)
            return parts;
        for (qsizetype at = 10;;) {
            const quint16 flags = TtsU16(g, at);
            parts.push_back(TtsU16(g, at + 2));
            at += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
            if (!(flags & 0x20))
                return parts;
        }
    }
};

// ---------------------------------------------------------------------------
// Installed faces

struct TtsFaceCase
{
    const char *Family;
    bool Bold;
    bool Italic;
    const char *Text;
    bool Composite;   // whether a glyph of Text is made of glyphs not drawn
};

const TtsFaceCase kTtsFaceCases[] = {
    {"DejaVu Sans", false, false, "Ä Å é ñ ǅ Order 42", true},
    {"DejaVu Sans", true, false, "Über Straße 3.50", true},
    {"Liberation Serif", false, true, "Zhang San, total 3.50", false},
    {"WenQuanYi Zen Hei", false, false, "收件人地址 北京市海淀区 Weight 重量", false},
};

TEST(PdfTrueTypeSubset, InstalledFacesDrawTheSameFromTheirSubset)
{
    for (const TtsFaceCase &c : kTtsFaceCases) {
        SCOPED_TRACE(c.Family);
        QFont qfont(QString::fromUtf8(c.Family));
        qfont.setPixelSize(64);
        qfont.setBold(c.Bold);
        qfont.setItalic(c.Italic);
        const QRawFont raw = QRawFont::fromFont(qfont);
        ASSERT_TRUE(raw.isValid());
        const QList<quint32> drawn = raw.glyphIndexesForString(QString::fromUtf8(c.Text));
        const std::vector<quint32> glyphs(drawn.begin(), drawn.end());
        bool cff = true;
        const QByteArray subset = PdfSubsetFont(raw, glyphs, cff);
        ASSERT_FALSE(subset.isEmpty());
        EXPECT_FALSE(cff);

        // Just the tables a PDF reader draws TrueType outlines with, and
        // every checksum right.
        const std::map<QByteArray, QByteArrayView> tables = TtsTables(subset);
        std::set<QByteArray> tags;
        for (const auto &[tag, bytes] : tables) {
            tags.insert(tag);
            EXPECT_FALSE(bytes.isEmpty()) << tag.constData();
        }
        const std::set<QByteArray> allowed = {"head", "hhea", "maxp", "hmtx", "loca", "glyf", "cvt ", "fpgm", "prep"};
        EXPECT_TRUE(std::includes(allowed.begin(), allowed.end(), tags.begin(), tags.end()));
        for (const char *needed : {"head", "hhea", "maxp", "hmtx", "loca", "glyf"})
            EXPECT_TRUE(tags.count(needed)) << needed;
        EXPECT_EQ(TtsChecksum(subset), 0xB1B0AFBAu);
        for (int i = 0; i < TtsU16(subset, 4); ++i) {
            const QByteArray tag = subset.mid(12 + 16 * i, 4);
            QByteArray bytes = tables.at(tag).toByteArray();
            if (tag == "head")
                bytes.replace(8, 4, QByteArray(4, '\0'));
            EXPECT_EQ(TtsU32(subset, 12 + 16 * i + 4), TtsChecksum(bytes)) << tag.constData();
        }

        // The same outlines and advances as the whole font; glyphs not
        // drawn (nor part of one drawn) are empty, and the font ends at
        // the last glyph drawn.
        const QRawFont fromSubset(subset, 64);
        ASSERT_TRUE(fromSubset.isValid());
        const TtsFont whole(raw);
        const TtsFont part(subset);
        std::set<int> kept(drawn.begin(), drawn.end());
        kept.insert(0);
        bool composite = false;
        for (quint32 g : drawn)
            for (int component : whole.Components(int(g))) {
                composite = composite || !std::count(drawn.begin(), drawn.end(), quint32(component));
                kept.insert(component);
                for (int inner : whole.Components(component))
                    kept.insert(inner);
            }
        EXPECT_EQ(composite, c.Composite);
        EXPECT_EQ(part.Count(), *kept.rbegin() + 1);
        for (int g = 0; g < part.Count(); ++g) {
            SCOPED_TRACE(g);
            if (!kept.count(g)) {
                EXPECT_TRUE(part.Glyph(g).isEmpty());
                EXPECT_TRUE(fromSubset.pathForGlyph(quint32(g)).isEmpty());
                continue;
            }
            EXPECT_TRUE(part.Glyph(g).startsWith(whole.Glyph(g)));
            EXPECT_EQ(part.Advance(g), whole.Advance(g));
            EXPECT_EQ(part.SideBearing(g), whole.SideBearing(g));
            EXPECT_TRUE(fromSubset.pathForGlyph(quint32(g)) == raw.pathForGlyph(quint32(g)));
        }
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(drawn);
        EXPECT_EQ(fromSubset.advancesForGlyphIndexes(drawn), advances);

        // Renumbered: the glyphs kept, in the order of their ids, draw as
        // the font's (a composite through its components' new ids).
        std::vector<quint32> order;
        const QByteArray renumbered = PdfSubsetFont(raw, glyphs, cff, &order);
        ASSERT_FALSE(renumbered.isEmpty());
        EXPECT_EQ(order, std::vector<quint32>(kept.begin(), kept.end()));
        EXPECT_EQ(TtsChecksum(renumbered), 0xB1B0AFBAu);
        EXPECT_EQ(TtsFont(renumbered).Count(), int(kept.size()));
        EXPECT_LT(renumbered.size(), subset.size());
        const QRawFont fromRenumbered(renumbered, 64);
        ASSERT_TRUE(fromRenumbered.isValid());
        for (size_t i = 0; i < order.size(); ++i) {
            SCOPED_TRACE(order[i]);
            EXPECT_TRUE(fromRenumbered.pathForGlyph(quint32(i)) == raw.pathForGlyph(order[i]));
            EXPECT_EQ(fromRenumbered.advancesForGlyphIndexes({quint32(i)}), raw.advancesForGlyphIndexes({order[i]}));
        }
    }
}

// ---------------------------------------------------------------------------
// Hand-made fonts

void TtsPut16(QByteArray &Out, qsizetype At, quint16 Value)
{
    qToBigEndian<quint16>(Value, Out.data() + At);
}

void TtsAppend16(QByteArray &Out, quint16 Value)
{
    Out.append(2, '\0');
    TtsPut16(Out, Out.size() - 2, Value);
}

// A simple glyph: a contour count, a bounding box and Extra bytes.
QByteArray TtsSimpleGlyph(int Extra)
{
    QByteArray g;
    TtsAppend16(g, 1);
    for (int i = 0; i < 4; ++i)
        TtsAppend16(g, quint16(100 * i));
    g.append(Extra, char(0x11));
    return g;
}

// A composite glyph of Parts, each with component flags (More components
// is set here).
QByteArray TtsCompositeGlyph(std::vector<std::pair<int, quint16>> Parts)
{
    QByteArray g;
    TtsAppend16(g, 0xFFFF);
    for (int i = 0; i < 4; ++i)
        TtsAppend16(g, 0);
    for (size_t i = 0; i < Parts.size(); ++i) {
        const quint16 flags = Parts[i].second | (i + 1 < Parts.size() ? 0x0020 : 0);
        TtsAppend16(g, flags);
        TtsAppend16(g, quint16(Parts[i].first));
        g.append((flags & 1) ? 4 : 2, '\x01');
        g.append((flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0, '\x02');
    }
    return g;
}

// A TrueType font made of Glyphs, Advances[g] and a side bearing of
// 10 + g, with LongMetrics full metrics.
struct TtsTinyFont
{
    QByteArray Head, Hhea, Maxp, Hmtx, Loca, Glyf, Cvt = QByteArray("\x00\x10", 2), Prep = QByteArray("\xB0\x01", 2);

    TtsTinyFont(const std::vector<QByteArray> &Glyphs, const std::vector<quint16> &Advances, int LongMetrics,
                bool LongLoca)
    {
        Head = QByteArray(54, '\0');
        TtsPut16(Head, 0, 1);
        qToBigEndian<quint32>(0x5F0F3CF5, Head.data() + 12);
        TtsPut16(Head, 18, 1000);
        TtsPut16(Head, 50, LongLoca ? 1 : 0);
        Hhea = QByteArray(36, '\0');
        TtsPut16(Hhea, 0, 1);
        TtsPut16(Hhea, 34, quint16(LongMetrics));
        Maxp = QByteArray(32, '\0');
        TtsPut16(Maxp, 0, 1);
        TtsPut16(Maxp, 4, quint16(Glyphs.size()));
        for (size_t g = 0; g < Glyphs.size(); ++g) {
            if (int(g) < LongMetrics)
                TtsAppend16(Hmtx, Advances[g]);
            TtsAppend16(Hmtx, quint16(10 + g));
        }
        auto offset = [&](qsizetype At) {
            if (LongLoca) {
                Loca.append(4, '\0');
                qToBigEndian<quint32>(quint32(At), Loca.data() + Loca.size() - 4);
            } else {
                TtsAppend16(Loca, quint16(At / 2));
            }
        };
        for (const QByteArray &g : Glyphs) {
            offset(Glyf.size());
            Glyf += g;
            Glyf.append(Glyf.size() % 2, '\0');
        }
        offset(Glyf.size());
    }

    PdfTrueTypeTables Tables() const { return {Head, Hhea, Maxp, Hmtx, Loca, Glyf, Cvt, {}, Prep}; }
};

std::vector<quint32> TtsGlyphs(std::initializer_list<quint32> Glyphs)
{
    return std::vector<quint32>(Glyphs);
}

// The face of Font as it lies in a font file whose first byte is Base
// bytes before it: the table directory, then the tables on four-byte
// boundaries, glyf followed by a table of 64 kB, so that bytes past glyf's
// end are still in the file.
QByteArray TtsFaceBytes(const TtsTinyFont &Font, qint64 Base)
{
    const std::vector<std::pair<const char *, QByteArray>> tables = {
        {"head", Font.Head}, {"hhea", Font.Hhea}, {"maxp", Font.Maxp},
        {"hmtx", Font.Hmtx}, {"loca", Font.Loca}, {"glyf", Font.Glyf},
        {"zzzz", QByteArray(65536, '\x33')}, {"cvt ", Font.Cvt}, {"prep", Font.Prep},
    };
    QByteArray face("\x00\x01\x00\x00", 4);
    TtsAppend16(face, quint16(tables.size()));
    face.append(6, '\0');
    qint64 at = 12 + 16 * qint64(tables.size());
    QByteArray body;
    for (const auto &[tag, bytes] : tables) {
        face.append(tag, 4);
        face.append(4, '\0');
        face.append(8, '\0');
        qToBigEndian<quint32>(quint32(Base + at + body.size()), face.data() + face.size() - 8);
        qToBigEndian<quint32>(quint32(bytes.size()), face.data() + face.size() - 4);
        body += bytes;
        body.append((4 - body.size() % 4) % 4, '\0');
    }
    return face + body;
}

// A font collection file of Faces.
QByteArray TtsCollectionBytes(const std::vector<TtsTinyFont> &Faces)
{
    QByteArray file("ttcf\x00\x01\x00\x00", 8);
    file.append(4, '\0');
    qToBigEndian<quint32>(quint32(Faces.size()), file.data() + 8);
    const qint64 header = 12 + 4 * qint64(Faces.size());
    QByteArray faces;
    for (const TtsTinyFont &f : Faces) {
        file.append(4, '\0');
        qToBigEndian<quint32>(quint32(header + faces.size()), file.data() + file.size() - 4);
        faces += TtsFaceBytes(f, header + faces.size());
    }
    return file + faces;
}

// Writes Bytes to Name in Dir; the font file of face Index there.
PdfFontFile TtsWriteFont(const QTemporaryDir &Dir, const QString &Name, const QByteArray &Bytes, int Index = 0)
{
    QFile out(Dir.filePath(Name));
    if (!out.open(QIODevice::WriteOnly) || out.write(Bytes) != Bytes.size())
        ADD_FAILURE() << "cannot write " << Name.toStdString();
    return {out.fileName(), Index};
}

struct TtsKeepCase
{
    const char *What;
    std::vector<quint32> Glyphs;
    std::set<int> Kept;
    int LongMetrics;   // in the subset
    int RenumberedLongMetrics;
};

TEST(PdfTrueTypeSubset, KeepsTheGlyphsDrawnAndTheirComponents)
{
    // 0 .notdef; 1-3 simple; 4 = 1 + 5 (word arguments, a scale);
    // 5 = 2 (x and y scales); 6 = 3 + 3 (a two by two matrix); 7 simple,
    // wider; 8 simple.
    const std::vector<QByteArray> glyphs = {
        TtsSimpleGlyph(3),
        TtsSimpleGlyph(6),
        TtsSimpleGlyph(1),
        TtsSimpleGlyph(0),
        TtsCompositeGlyph({{1, 0x0001 | 0x0008}, {5, 0}}),
        TtsCompositeGlyph({{2, 0x0040}}),
        TtsCompositeGlyph({{3, 0x0080}, {3, 0x0001}}),
        TtsSimpleGlyph(2),
        TtsSimpleGlyph(5),
    };
    const std::vector<quint16> advances = {500, 600, 600, 600, 600, 600, 600, 900, 600};
    const TtsTinyFont tiny(glyphs, advances, 9, false);
    const TtsFont whole(tiny.Tables());

    const TtsKeepCase cases[] = {
        {"nothing drawn", {}, {0}, 1, 1},
        {"a simple glyph", TtsGlyphs({2}), {0, 2}, 2, 2},
        {"composites of composites", TtsGlyphs({4}), {0, 1, 2, 4, 5}, 2, 2},
        {"a component twice", TtsGlyphs({6}), {0, 3, 6}, 2, 2},
        {"a wider glyph before the last", TtsGlyphs({7, 8}), {0, 7, 8}, 9, 3},
        {"the wider glyph last", TtsGlyphs({2, 7}), {0, 2, 7}, 4, 3},
        {"ids past the font's end", TtsGlyphs({1, 9, 70000}), {0, 1}, 2, 2},
    };
    for (const TtsKeepCase &c : cases) {
        SCOPED_TRACE(c.What);
        const QByteArray subset = PdfSubsetTrueType(tiny.Tables(), c.Glyphs);
        ASSERT_FALSE(subset.isEmpty());
        const TtsFont part(subset);
        EXPECT_EQ(part.Count(), *c.Kept.rbegin() + 1);
        EXPECT_EQ(part.LongMetrics(), c.LongMetrics);
        EXPECT_FALSE(part.LongLoca());
        EXPECT_EQ(TtsChecksum(subset), 0xB1B0AFBAu);
        EXPECT_EQ(part.T.at("cvt "), tiny.Cvt);
        EXPECT_EQ(part.T.at("prep"), tiny.Prep);
        EXPECT_FALSE(part.T.count("fpgm"));
        for (int g = 0; g < part.Count(); ++g) {
            SCOPED_TRACE(g);
            const bool kept = c.Kept.count(g) > 0;
            // Outlines start on four-byte boundaries.
            EXPECT_EQ(part.Offset(g) % 4, 0u);
            EXPECT_EQ(part.Glyph(g).startsWith(whole.Glyph(g)) && !part.Glyph(g).isEmpty(), kept);
            EXPECT_LT(part.Glyph(g).size(), kept ? whole.Glyph(g).size() + 4 : 1);
            EXPECT_EQ(part.SideBearing(g), kept ? whole.SideBearing(g) : 0);
            if (kept) {
                EXPECT_EQ(part.Advance(g), whole.Advance(g));
            }
        }
        // Subsetting the subset again changes nothing.
        EXPECT_EQ(PdfSubsetTrueType(part.Tables(), c.Glyphs), subset);

        // Renumbered: glyph i is the i-th glyph kept, components named by
        // their new ids; the same from a file.
        std::vector<quint32> order;
        const QByteArray renumbered = PdfSubsetTrueType(tiny.Tables(), c.Glyphs, &order);
        ASSERT_FALSE(renumbered.isEmpty());
        ASSERT_EQ(order, std::vector<quint32>(c.Kept.begin(), c.Kept.end()));
        const TtsFont re(renumbered);
        EXPECT_EQ(re.Count(), int(c.Kept.size()));
        EXPECT_EQ(re.LongMetrics(), c.RenumberedLongMetrics);
        EXPECT_EQ(TtsChecksum(renumbered), 0xB1B0AFBAu);
        for (int i = 0; i < re.Count(); ++i) {
            SCOPED_TRACE(order[size_t(i)]);
            const int g = int(order[size_t(i)]);
            EXPECT_EQ(re.Offset(i) % 4, 0u);
            EXPECT_EQ(re.Advance(i), whole.Advance(g));
            EXPECT_EQ(re.SideBearing(i), whole.SideBearing(g));
            std::vector<int> components;
            for (int part : re.Components(i))
                components.push_back(int(order[size_t(part)]));
            EXPECT_EQ(components, whole.Components(g));
            // Apart from the components' ids, the outline is the font's.
            QByteArray outline = re.Glyph(i).toByteArray();
            ASSERT_GE(outline.size(), whole.Glyph(g).size());
            outline.truncate(whole.Glyph(g).size());
            QByteArray expected = whole.Glyph(g).toByteArray();
            for (qsizetype at = 10; !components.empty() && at + 4 <= expected.size();) {
                const quint16 flags = TtsU16(expected, at);
                TtsPut16(expected, at + 2, TtsU16(outline, at + 2));
                at += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
                if (!(flags & 0x20))
                    break;
            }
            EXPECT_EQ(outline, expected);
        }
        // Every glyph of a renumbered subset kept: it is itself.
        std::vector<quint32> all(size_t(re.Count()));
        std::iota(all.begin(), all.end(), 0u);
        std::vector<quint32> again;
        EXPECT_EQ(PdfSubsetTrueType(re.Tables(), all, &again), renumbered);
        EXPECT_EQ(again.size(), order.size());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        std::vector<quint32> fromFile;
        EXPECT_EQ(PdfSubsetTrueTypeFile(TtsWriteFont(dir, QStringLiteral("tiny.ttf"), TtsFaceBytes(tiny, 0)), c.Glyphs,
                                        &fromFile),
                  renumbered);
        EXPECT_EQ(fromFile, order);
    }
}

TEST(PdfTrueTypeSubset, GlyphsAllEmptyKeepAnEmptyGlyf)
{
    // Spaces drawn with an empty .notdef: no outline bytes at all, but the
    // font still has its glyf table, and its subset is itself.
    const TtsTinyFont tiny({QByteArray(), QByteArray(), TtsSimpleGlyph(4)}, {500, 250, 600}, 3, false);
    const QByteArray subset = PdfSubsetTrueType(tiny.Tables(), TtsGlyphs({1}));
    ASSERT_FALSE(subset.isEmpty());
    const TtsFont part(subset);
    ASSERT_EQ(part.T.count("glyf"), 1u);
    EXPECT_TRUE(part.T.at("glyf").isEmpty());
    EXPECT_EQ(part.Count(), 2);
    EXPECT_EQ(part.Advance(1), 250);
    EXPECT_EQ(PdfSubsetTrueType(part.Tables(), TtsGlyphs({1})), subset);
}

TEST(PdfTrueTypeSubset, OffsetFormatFollowsTheOutlinesKept)
{
    // Outlines of 40,000 bytes in a font with long offsets: two fit short
    // offsets (at most 131,070 bytes), four do not.
    std::vector<QByteArray> glyphs(6, TtsSimpleGlyph(40000 - 10));
    glyphs[0] = TtsSimpleGlyph(0);
    const std::vector<quint16> advances(6, 700);
    {
        const TtsTinyFont tiny(glyphs, advances, 6, true);
        for (const auto &[glyphs, subsetLong] :
             {std::pair{TtsGlyphs({2, 5}), false}, std::pair{TtsGlyphs({1, 2, 3, 5}), true}}) {
            SCOPED_TRACE(subsetLong);
            const QByteArray subset = PdfSubsetTrueType(tiny.Tables(), glyphs);
            ASSERT_FALSE(subset.isEmpty());
            const TtsFont part(subset);
            EXPECT_EQ(part.LongLoca(), subsetLong);
            EXPECT_EQ(part.T.at("loca").size(), (subsetLong ? 4 : 2) * 7);
            EXPECT_EQ(part.Offset(6), quint32(part.T.at("glyf").size()));
            EXPECT_EQ(part.Glyph(2), TtsFont(tiny.Tables()).Glyph(2));
            EXPECT_EQ(part.Glyph(5), TtsFont(tiny.Tables()).Glyph(5));
            EXPECT_TRUE(part.Glyph(4).isEmpty());
        }
    }
}

struct TtsDamage
{
    const char *What;
    QByteArray TtsTinyFont::*Table;
    qsizetype At;        // -1: cut the table to Length bytes
    quint16 Value;
};

TEST(PdfTrueTypeSubset, DamagedTablesGiveNoSubset)
{
    const std::vector<QByteArray> glyphs = {TtsSimpleGlyph(2), TtsSimpleGlyph(4),
                                            TtsCompositeGlyph({{1, 0x0001}, {1, 0x0080}})};
    const std::vector<quint16> advances = {500, 600, 700};
    // Glyph 2 starts at byte 26 of glyf: its first component's glyph id
    // at 38, the second component's flags at 44 (it ends the glyph).
    const TtsDamage damages[] = {
        {"head too short", &TtsTinyFont::Head, -1, 53},
        {"not the magic number", &TtsTinyFont::Head, 12, 0x5F0E},
        {"an unknown offset format", &TtsTinyFont::Head, 50, 2},
        {"a maxp of another version", &TtsTinyFont::Maxp, 2, 0x5000},
        {"no glyphs", &TtsTinyFont::Maxp, 4, 0},
        {"more glyphs than offsets", &TtsTinyFont::Maxp, 4, 4},
        {"no full metrics", &TtsTinyFont::Hhea, 34, 0},
        {"more full metrics than glyphs", &TtsTinyFont::Hhea, 34, 4},
        {"metrics cut short", &TtsTinyFont::Hmtx, -1, 10},
        {"offsets cut short", &TtsTinyFont::Loca, -1, 6},
        {"a glyph past glyf's end", &TtsTinyFont::Loca, 6, 0x4000},
        {"a glyph ending before it starts", &TtsTinyFont::Loca, 2, 16},
        {"a glyph shorter than its header", &TtsTinyFont::Loca, 2, 2},
        {"a component past the font's last glyph", &TtsTinyFont::Glyf, 38, 3},
        {"more components than the glyph holds", &TtsTinyFont::Glyf, 44, 0x00A0},
        {"a component's matrix past its glyph's end", &TtsTinyFont::Glyf, 44, 0x0081},
    };
    // Read from a file too, where the bytes after a table are the next
    // table's and must not be taken for its own.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TtsTinyFont sound(glyphs, advances, 3, false);
    ASSERT_FALSE(PdfSubsetTrueType(sound.Tables(), TtsGlyphs({2})).isEmpty());
    ASSERT_FALSE(PdfSubsetTrueTypeFile(TtsWriteFont(dir, QStringLiteral("sound.ttf"), TtsFaceBytes(sound, 0)), TtsGlyphs({2})).isEmpty());
    for (const TtsDamage &d : damages) {
        SCOPED_TRACE(d.What);
        TtsTinyFont damaged = sound;
        QByteArray &table = damaged.*d.Table;
        if (d.At < 0)
            table.truncate(d.Value);
        else
            TtsPut16(table, d.At, d.Value);
        EXPECT_TRUE(PdfSubsetTrueType(damaged.Tables(), TtsGlyphs({2})).isEmpty());
        const PdfFontFile file = TtsWriteFont(dir, QStringLiteral("damaged.ttf"), TtsFaceBytes(damaged, 0));
        EXPECT_TRUE(PdfSubsetTrueTypeFile(file, TtsGlyphs({2})).isEmpty());
    }
}

TEST(PdfTrueTypeSubset, FontFileGivesTheSubsetOfItsFacesTables)
{
    // Two faces that differ in their glyphs and in their offset format.
    const TtsTinyFont first({TtsSimpleGlyph(3), TtsSimpleGlyph(6), TtsCompositeGlyph({{1, 0x0008}})},
                            {500, 600, 700}, 3, false);
    const TtsTinyFont second({TtsSimpleGlyph(1), TtsSimpleGlyph(9), TtsSimpleGlyph(2), TtsSimpleGlyph(5)},
                             {400, 400, 800, 800}, 2, true);
    const std::vector<quint32> glyphs = TtsGlyphs({2, 3});
    const QByteArray ofFirst = PdfSubsetTrueType(first.Tables(), glyphs);
    const QByteArray ofSecond = PdfSubsetTrueType(second.Tables(), glyphs);
    ASSERT_FALSE(ofFirst.isEmpty());
    ASSERT_FALSE(ofSecond.isEmpty());
    ASSERT_NE(ofFirst, ofSecond);

    const QByteArray single = TtsFaceBytes(first, 0);
    const QByteArray collection = TtsCollectionBytes({first, second});
    // The directory's glyf record made to end a byte past the file.
    QByteArray pastEnd = single;
    for (qsizetype record = 12; record < 12 + 16 * 9; record += 16)
        if (pastEnd.mid(record, 4) == "glyf")
            qToBigEndian<quint32>(quint32(pastEnd.size() + 1 - TtsU32(pastEnd, record + 8)), pastEnd.data() + record + 12);
    struct FileCase
    {
        const char *What;
        QByteArray Bytes;
        int Index;
        QByteArray Expected;   // empty: no subset
    };
    const FileCase cases[] = {
        {"a single face", single, 0, ofFirst},
        {"a collection's first face", collection, 0, ofFirst},
        {"a collection's second face", collection, 1, ofSecond},
        {"a face past the collection's last", collection, 2, {}},
        {"a second face of a single face's file", single, 1, {}},
        {"a negative face index", single, -1, {}},
        {"a table past the file's end", pastEnd, 0, {}},
        {"a directory cut short", single.left(12 + 16 * 4), 0, {}},
        {"a collection cut in its header", collection.left(14), 1, {}},
        {"no font", QByteArray("not a font at all"), 0, {}},
        {"an empty file", QByteArray(), 0, {}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.What);
        const PdfFontFile file = TtsWriteFont(dir, QString::fromLatin1(c.What), c.Bytes, c.Index);
        EXPECT_EQ(PdfSubsetTrueTypeFile(file, glyphs), c.Expected);
    }
    EXPECT_TRUE(PdfSubsetTrueTypeFile({dir.filePath(QStringLiteral("missing.ttf")), 0}, glyphs).isEmpty());
}

TEST(PdfTrueTypeSubset, FontOurSubsetterRefusesIsSubsetByHarfBuzz)
{
    // DejaVu Sans with one composite glyph naming a glyph past the font's
    // end: the font loads, its tables disagree.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    const QRawFont installed = QRawFont::fromFont(font);
    const PdfFontFile file = PdfFontFileOf(installed);
    QFile in(file.Path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    const quint32 aUmlaut = installed.glyphIndexesForString(QStringLiteral("Ä")).value(0);
    {
        const TtsFont whole{QByteArrayView(bytes)};
        ASSERT_FALSE(whole.Components(int(aUmlaut)).empty());
        const qsizetype glyf = TtsTables(bytes).at("glyf").data() - bytes.constData();
        qToBigEndian<quint16>(quint16(whole.Count()), bytes.data() + glyf + whole.Offset(int(aUmlaut)) + 12);
    }
    const QRawFont revised(bytes, 40);
    ASSERT_TRUE(revised.isValid());
    const std::vector<quint32> glyphs = TtsGlyphs({aUmlaut, 36});
    const TtsFont revisedTables(revised);
    const PdfTrueTypeTables tables = revisedTables.Tables();
    EXPECT_TRUE(PdfSubsetTrueType(tables, glyphs).isEmpty());

    bool cff = true;
    const QByteArray subset = PdfSubsetFontCopied(revised, glyphs, cff);
    ASSERT_FALSE(subset.isEmpty());
    EXPECT_FALSE(cff);
    const std::map<QByteArray, QByteArrayView> subsetTables = TtsTables(subset);
    for (const char *dropped : {"cmap", "name", "post", "OS/2", "GSUB", "GPOS"})
        EXPECT_FALSE(subsetTables.count(dropped)) << dropped;
    const QRawFont fromSubset(subset, 40);
    ASSERT_TRUE(fromSubset.isValid());
    EXPECT_TRUE(fromSubset.pathForGlyph(36) == installed.pathForGlyph(36));
}

} // namespace
