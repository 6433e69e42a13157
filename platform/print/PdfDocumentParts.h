#pragma once
// What the files of the PDF document writer share (PdfDocument.cpp, the
// document; PdfPagePainter.cpp, a page's content; PdfText.cpp, text and
// fonts; PdfImages.cpp, pictures and patterns): number helpers, the stream
// compressor, the marks left for resource names, and the records of fonts
// and pages drawn apart from the document. Private to platform/print.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/Deflate.h"
#include "platform/core/FastDeflate.h"
#include "platform/print/PdfDocument.h"

// Numbers through a QByteArray, for the document's dictionaries.
inline void Num(QByteArray &out, double v, int Decimals = 3)
{
    char buf[PdfNumberMaxLength];
    out.append(buf, PdfFormatNumber(v, Decimals, buf));
}

inline QByteArray Nums(std::initializer_list<double> values)
{
    QByteArray out;
    for (double v : values) {
        if (!out.isEmpty())
            out += ' ';
        Num(out, v);
    }
    return out;
}

inline void AppendNums(PdfBytes &out, std::initializer_list<double> values)
{
    bool first = true;
    for (double v : values) {
        if (!first)
            out += ' ';
        first = false;
        out.AppendNumber(v);
    }
}

inline void Hex4(QByteArray &out, unsigned v)
{
    static const char digits[] = "0123456789ABCDEF";
    const char s[4] = {digits[(v >> 12) & 15], digits[(v >> 8) & 15], digits[(v >> 4) & 15], digits[v & 15]};
    out.append(s, 4);
}

// One compressor for all of a document's streams (or a painter's), made at
// the first one (making one per stream costs more than a page's stream).
// Each stream is a zlib stream made in one call, at the fastest level.
// Page content (text operators, numbers and names, much repeated) goes
// through the greedy encoder of our own, which takes about half
// libdeflate's time on it; the rest (font programs, pictures, character
// maps) through libdeflate, whose matches find more in such data (zlib's
// where libdeflate cannot be opened).
struct PdfDeflater
{
    std::unique_ptr<TDQZlibCompressor> C;
    QByteArray Out;

    PdfDeflater() = default;
    PdfDeflater(const PdfDeflater &) = delete;
    PdfDeflater &operator=(const PdfDeflater &) = delete;
    const QByteArray &Compress(QByteArrayView data, PdfStreamKind Kind)
    {
        const size_t size = static_cast<size_t>(data.size());
        if (Kind != PdfStreamKind::Picture) {
            // One encoder serves all the deflaters of a thread (the
            // document's and a painter's on the thread that writes the
            // document): its tables take a quarter of a megabyte, and what
            // it makes of a stream does not depend on those before.
            thread_local TFastDeflater fast;
            Room(TFastDeflater::ZlibBound(size));
            auto *out = reinterpret_cast<unsigned char *>(Out.data());
            Length = static_cast<qsizetype>(fast.CompressZlib(data.constData(), size, out) - out);
            return Out;
        }
        if (!C)
            C = std::make_unique<TDQZlibCompressor>(1);
        Room(C->Bound(size));
        const size_t n = C->Compress(data.constData(), size, Out.data(), static_cast<size_t>(Out.size()));
        if (n == 0)
            throw EPrintError(QStringLiteral("Cannot compress a PDF stream"));
        Length = static_cast<qsizetype>(n);
        return Out;
    }
    // The compressed bytes of Data, in a buffer of their own.
    QByteArray Packed(QByteArrayView Data, PdfStreamKind Kind)
    {
        const QByteArray &out = Compress(Data, Kind);
        return QByteArray(out.constData(), Length);
    }
    qsizetype Length = 0;

private:
    void Room(size_t Bound)
    {
        if (Out.size() < qsizetype(Bound))
            Out.resize(qsizetype(Bound));
    }
};

// A font that serves characters of a text font, as the pages need it.
struct PdfFaceFont
{
    QString Key;           // family, style, weight and slant: one document font
    double PixelSize = 0;  // the size its glyphs are drawn at
    double Units = 1000;   // design units per em
    // False for a font whose outlines cannot be embedded (no TrueType or
    // CFF tables): its glyphs are drawn as shapes.
    bool Embeddable = true;
    // A family without a bold (italic) face is emboldened (slanted) on
    // screen; the embedded font is the plain face.
    bool SynthBold = false;
    bool SynthItalic = false;
};

// Values by glyph id, in blocks of 64 glyphs made when one of their
// glyphs is first met, each value Empty until set: a font of tens of
// thousands of glyphs (a Chinese one) costs a painter or the document the
// blocks of the glyphs drawn, not an entry for every id up to the highest.
template <typename T, T Empty>
class PdfGlyphTable
{
public:
    bool Has(quint32 Glyph) const
    {
        const size_t block = Glyph / kBlock;
        return block < FBlocks.size() && FBlocks[block];
    }

    // Makes room for Glyph.
    void Add(quint32 Glyph)
    {
        const size_t block = Glyph / kBlock;
        if (block >= FBlocks.size())
            FBlocks.resize(block + 1);
        if (!FBlocks[block]) {
            FBlocks[block] = std::make_unique<Block>();
            FBlocks[block]->fill(Empty);
        }
    }

    // Calls Each(Glyph, Value) for every glyph whose value is not Empty, in
    // the order of their ids.
    template <class F> void ForEach(F Each) const
    {
        for (size_t b = 0; b < FBlocks.size(); ++b)
            if (const Block *block = FBlocks[b].get())
                for (quint32 i = 0; i < kBlock; ++i)
                    if ((*block)[i] != Empty)
                        Each(static_cast<quint32>(b) * kBlock + i, (*block)[i]);
    }

    // The value of Glyph, which has room.
    T &operator[](quint32 Glyph) { return (*FBlocks[Glyph / kBlock])[Glyph % kBlock]; }
    const T &operator[](quint32 Glyph) const { return (*FBlocks[Glyph / kBlock])[Glyph % kBlock]; }

private:
    static constexpr quint32 kBlock = 64;
    using Block = std::array<T, kBlock>;
    std::vector<std::unique_ptr<Block>> FBlocks;
};

// A font of the document: the glyphs used, their widths (thousandths of
// the em) and the characters they stand for.
struct PdfDocumentWriter::Font
{
    // The font serves the character Text in a font of Spec: the document
    // finds its own copy from them, once it writes the font.
    TFontSpec Spec;
    QString Text;
    QString Key;
    QByteArray Name;     // resource name
    PdfGlyphTable<int, -1> Widths;       // -1 not used
    PdfGlyphTable<char32_t, 0> Chars;    // 0 unknown
    double Units = 1000;
    int Object = 0;
    // False for a font whose outlines cannot be embedded (no TrueType or
    // CFF tables): its glyphs are drawn as shapes.
    bool Embeddable = true;
};

struct PdfDocumentWriter::Image
{
    int Object = 0;
    QByteArray Name;
};

// ---------------------------------------------------------------------------
// Pages drawn apart from the document

// Marks in a page's content where a name goes: a zero byte (content
// streams hold none: strings are written in hex), the kind, and the index
// of the resource among the page's own, in four bytes.
constexpr char kMarkFont = 'F';
constexpr char kMarkImage = 'I';
constexpr char kMarkPattern = 'P';
constexpr int kMarkLength = 6;

inline void AppendMark(PdfBytes &out, char kind, size_t local)
{
    const quint32 index = static_cast<quint32>(local);
    char mark[kMarkLength] = {0, kind};
    std::memcpy(mark + 2, &index, 4);
    out.Append(mark, kMarkLength);
}

// A colour operator ("rg" or "RG") with the colour's components.
void AppendColor(PdfBytes &out, TColor color, const char (&op)[3]);

// What a painter knows of a glyph it has met: one entry, looked up once
// for each glyph drawn.
struct PdfDrawGlyph
{
    int Width = -1;         // -1 not met
    char32_t PageChar = 0;  // its character on the page that used it last, 0 none
    uint64_t Stamp = 0;     // the page that used it last
    bool operator==(const PdfDrawGlyph &) const = default;
};

// A document font as one painter sees it: the glyph widths it has
// met, and which glyphs the page being drawn uses.
struct PdfDrawFont
{
    QString Key;
    // The font serves the character Text in a font of Spec: the document
    // finds its own copy from them.
    TFontSpec Spec;
    QString Text;
    double Units = 1000;
    bool Embeddable = true;
    int Doc = -1;  // the document's index, once given
    using Glyph = PdfDrawGlyph;
    PdfGlyphTable<Glyph, Glyph{}> Glyphs;
    uint64_t PageStamp = 0;  // the page that used the font last
    int Local = -1;          // the font's index among that page's

    // The entry of Id, whose width is Width.
    Glyph &Meet(quint32 Id, int Width)
    {
        if (!Glyphs.Has(Id))
            Glyphs.Add(Id);
        Glyph &g = Glyphs[Id];
        if (g.Width < 0)
            g.Width = Width;
        return g;
    }
};

struct PdfDrawState
{
    QHash<QString, std::shared_ptr<PdfDrawFont>> Fonts;
    // The same by the face font they were last asked for with.
    std::unordered_map<const PdfFaceFont *, PdfDrawFont *> FontsByFace;
    // Names the document has given, remembered so that it is asked once.
    QHash<QByteArray, int> KnownImages;
    QHash<QByteArray, int> KnownPatterns;
    uint64_t PageSerial = 0;
    PdfDeflater Deflater;
};

struct PdfDrawnPage
{
    PrintPageGeometry Geometry;
    // Compressed when Packed; else plain, with marks when Marked.
    QByteArray Content;
    bool Packed = false;
    bool Marked = false;

    struct GlyphUse
    {
        quint32 Glyph;
        int Width;
        char32_t Char;  // 0: none known
    };
    // A font of the page, by the facts the document needs to make it its
    // own; the drawing font itself stays with its thread.
    struct FontUse
    {
        QString Key;
        TFontSpec Spec;
        QString Text;
        double Units = 1000;
        bool Embeddable = true;
        PdfDrawFont *Font = nullptr;  // while drawing
        std::vector<quint32> Ids;     // while drawing
        std::vector<GlyphUse> Glyphs; // when finished
    };
    std::vector<FontUse> Fonts;

    // A picture or pattern the document had no name for while the page
    // was drawn, made ready to be written.
    struct Resource
    {
        bool Pattern = false;
        QByteArray Key;
        QByteArray Dict;  // a picture's without its soft mask
        QByteArray Data;
        bool Compress = false;  // Data is zlib data (compressed already)
        QByteArray MaskDict;    // a picture's soft mask, when translucent
        QByteArray MaskData;    // compressed
    };
    std::vector<Resource> Resources;
};
