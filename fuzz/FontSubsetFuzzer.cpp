// TrueType subsets made table by table: any bytes are read as a font
// file's tables and subset for two sets of glyphs, ids kept and renumbered;
// a subset, read as a font and subset again for the same glyphs (all of
// them when renumbered), is itself, and a renumbered one holds the glyphs
// its order names, in order. The same bytes written to a file and read
// from there give the same subsets, unless the file is refused as a whole
// (a collection's face is read, and only its reading is tried).
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include <unistd.h>

#include "fuzz/FuzzSupport.h"
#include "platform/print/PdfFontSubset.h"

namespace {

// Table Tag of a one-face font file: empty when there is none or its
// record points outside the file.
QByteArrayView FuzzSfntTable(QByteArrayView Font, const char *Tag)
{
    if (Font.size() < 12)
        return {};
    const int tables = qFromBigEndian<quint16>(Font.data() + 4);
    for (int i = 0; i < tables && 12 + 16 * qsizetype(i + 1) <= Font.size(); ++i) {
        const char *record = Font.data() + 12 + 16 * i;
        if (std::memcmp(record, Tag, 4) != 0)
            continue;
        const qint64 offset = qFromBigEndian<quint32>(record + 8);
        const qint64 length = qFromBigEndian<quint32>(record + 12);
        return offset + length <= Font.size() ? Font.sliced(offset, length) : QByteArrayView();
    }
    return {};
}

// Whether a font file of these bytes is refused whole: not a one-face
// font file, or a table record pointing outside it.
bool FuzzSfntFileRefused(QByteArrayView Font)
{
    if (Font.size() < 12)
        return true;
    const quint32 version = qFromBigEndian<quint32>(Font.data());
    if (version != 0x00010000 && version != 0x4F54544F && version != 0x74727565 && version != 0x74797031)
        return true;
    const int tables = qFromBigEndian<quint16>(Font.data() + 4);
    if (12 + 16 * qsizetype(tables) > Font.size())
        return true;
    for (int i = 0; i < tables; ++i) {
        const char *record = Font.data() + 12 + 16 * i;
        if (qint64(qFromBigEndian<quint32>(record + 8)) + qFromBigEndian<quint32>(record + 12) > Font.size())
            return true;
    }
    return false;
}

PdfTrueTypeTables FuzzTrueTypeTables(QByteArrayView Font)
{
    return {FuzzSfntTable(Font, "head"), FuzzSfntTable(Font, "hhea"), FuzzSfntTable(Font, "maxp"),
            FuzzSfntTable(Font, "hmtx"), FuzzSfntTable(Font, "loca"), FuzzSfntTable(Font, "glyf"),
            FuzzSfntTable(Font, "cvt "), FuzzSfntTable(Font, "fpgm"), FuzzSfntTable(Font, "prep")};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QByteArrayView font(reinterpret_cast<const char *>(Data), qsizetype(Size));
    const PdfTrueTypeTables tables = FuzzTrueTypeTables(font);
    // Every glyph of a small font; every 97th of a large one, with ids
    // past the end of most.
    std::vector<quint32> every(600), sparse;
    std::iota(every.begin(), every.end(), 0u);
    for (quint32 g = 0; g < 45000; g += 97)
        sparse.push_back(g);
    // One file for the process, written again for each input.
    static const PdfFontFile file{QDir::temp().filePath(QStringLiteral("dq-font-subset-fuzz-%1.ttf").arg(::getpid())), 0};
    QFile out(file.Path);
    const bool written = out.open(QIODevice::WriteOnly) && out.write(font.data(), font.size()) == font.size();
    out.close();
    const bool collection = font.startsWith("ttcf");
    const bool refused = FuzzSfntFileRefused(font);
    for (const std::vector<quint32> *glyphs : {&every, &sparse}) {
        const QByteArray subset = PdfSubsetTrueType(tables, *glyphs);
        if (!subset.isEmpty())
            DQFuzzCheck(PdfSubsetTrueType(FuzzTrueTypeTables(subset), *glyphs) == subset,
                        "a subset subset again for its glyphs is not itself");
        std::vector<quint32> order;
        const QByteArray renumbered = PdfSubsetTrueType(tables, *glyphs, &order);
        DQFuzzCheck(renumbered.isEmpty() == subset.isEmpty() && renumbered.isEmpty() == order.empty(),
                    "a renumbered subset is made where ids kept are not, or has no order");
        if (!renumbered.isEmpty()) {
            DQFuzzCheck(order.front() == 0 && std::is_sorted(order.begin(), order.end()) &&
                            std::adjacent_find(order.begin(), order.end()) == order.end(),
                        "a renumbered subset's glyphs are not its font's in order, glyph 0 first");
            const PdfTrueTypeTables again = FuzzTrueTypeTables(renumbered);
            DQFuzzCheck(again.Maxp.size() >= 6 && qFromBigEndian<quint16>(again.Maxp.data() + 4) == order.size(),
                        "a renumbered subset does not hold as many glyphs as its order");
            std::vector<quint32> all(order.size()), same;
            std::iota(all.begin(), all.end(), 0u);
            DQFuzzCheck(PdfSubsetTrueType(again, all, &same) == renumbered &&
                            same.size() == order.size(),
                        "a renumbered subset subset again for all its glyphs is not itself");
        }
        if (!written)
            continue;
        const QByteArray fromFile = PdfSubsetTrueTypeFile(file, *glyphs);
        std::vector<quint32> fileOrder;
        const QByteArray renumberedFromFile = PdfSubsetTrueTypeFile(file, *glyphs, &fileOrder);
        if (!collection) {
            DQFuzzCheck(fromFile == (refused ? QByteArray() : subset),
                        "a font read from its file is not subset as its tables in memory");
            DQFuzzCheck(renumberedFromFile == (refused ? QByteArray() : renumbered) &&
                            fileOrder == (refused ? std::vector<quint32>() : order),
                        "a font read from its file is not renumbered as its tables in memory");
        }
    }
    QFile::remove(file.Path);
    return 0;
}
