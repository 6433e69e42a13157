#include "platform/print/PdfDocument.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QIODevice>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QRawFont>
#include <QTextLayout>
#include <QtEndian>
#include <QVarLengthArray>

#include <libdeflate.h>

#include <algorithm>
#include <initializer_list>
#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/core/FastDeflate.h"
#include "platform/core/GuiOnDemand.h"
#include "platform/core/ThreadTable.h"
#include "platform/gui/CharGlyphs.h"
#include "platform/gui/Picture.h"
#include "platform/gui/QtCanvas.h"
#include "platform/print/PdfFontSubset.h"

namespace {

// Two decimal digits per entry: "00" "01" ... "99".
constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// Writes the decimal digits of N backwards, ending at End; the first digit.
Q_ALWAYS_INLINE char *DigitsBackwards(char *End, unsigned long long N)
{
    while (N >= 100) {
        const unsigned pair = static_cast<unsigned>(N % 100) * 2;
        N /= 100;
        *--End = kDigitPairs[pair + 1];
        *--End = kDigitPairs[pair];
    }
    if (N >= 10) {
        const unsigned pair = static_cast<unsigned>(N) * 2;
        *--End = kDigitPairs[pair + 1];
        *--End = kDigitPairs[pair];
    } else {
        *--End = char('0' + N);
    }
    return End;
}

// The scaled, rounded value N (N / 10^Decimals) written backwards, ending at
// End: the whole part, then the fraction without trailing zeros.
template <unsigned Scale, int Decimals>
Q_ALWAYS_INLINE char *ScaledBackwards(char *End, unsigned long long N)
{
    unsigned long long whole = N / Scale;
    unsigned long long frac = N % Scale;
    if (frac) {
        int digits = Decimals;
        while (frac % 10 == 0) {
            frac /= 10;
            --digits;
        }
        char *first = End - digits;
        char *p = DigitsBackwards(End, frac);
        while (p > first)
            *--p = '0';
        *--p = '.';
        End = p;
    }
    return DigitsBackwards(End, whole);
}

// Numbers through a QByteArray, for the document's dictionaries.
void Num(QByteArray &out, double v, int Decimals = 3)
{
    char buf[PdfNumberMaxLength];
    out.append(buf, PdfFormatNumber(v, Decimals, buf));
}

QByteArray Nums(std::initializer_list<double> values)
{
    QByteArray out;
    for (double v : values) {
        if (!out.isEmpty())
            out += ' ';
        Num(out, v);
    }
    return out;
}

void AppendNums(PdfBytes &out, std::initializer_list<double> values)
{
    bool first = true;
    for (double v : values) {
        if (!first)
            out += ' ';
        first = false;
        out.AppendNumber(v);
    }
}

void Hex4(QByteArray &out, unsigned v)
{
    static const char digits[] = "0123456789ABCDEF";
    const char s[4] = {digits[(v >> 12) & 15], digits[(v >> 8) & 15], digits[(v >> 4) & 15], digits[v & 15]};
    out.append(s, 4);
}

} // namespace

int PdfFormatNumber(double Value, int Decimals, char *Out)
{
    // The digits end in the middle of buf, so that a fixed-size copy from
    // the first one stays inside it.
    char buf[2 * PdfNumberMaxLength] = {};
    char *const end = buf + PdfNumberMaxLength;
    char *p;
    // Most numbers are whole pixels: written without scaling (the same
    // digits, as a whole number times a power of ten rounds to itself).
    // Comparing first keeps NaN and the infinities off the conversion.
    if (std::abs(Value) <= 1e12) {
        const long long whole = static_cast<long long>(Value);
        if (static_cast<double>(whole) == Value) {
            p = DigitsBackwards(end, static_cast<unsigned long long>(whole < 0 ? -whole : whole));
            if (whole < 0)
                *--p = '-';
            std::memcpy(Out, p, PdfNumberMaxLength);
            return static_cast<int>(end - p);
        }
    } else {
        Value = 0;
    }
    static constexpr double scales[] = {1, 10, 100, 1000, 10000};
    Decimals = std::clamp(Decimals, 0, 4);
    // Rounded half away from zero without the library call: the fraction
    // left after truncating is exact (below 2^52 the scaled value and its
    // whole part are less than one apart; above, every double is whole).
    const double scaled = Value * scales[Decimals];
    const long long truncated = static_cast<long long>(scaled);
    const double fraction = scaled - static_cast<double>(truncated);
    const long long n = truncated + (fraction >= 0.5) - (fraction <= -0.5);
    const bool negative = n < 0;
    const unsigned long long magnitude = static_cast<unsigned long long>(negative ? -n : n);
    switch (Decimals) {
    case 0: p = DigitsBackwards(end, magnitude); break;
    case 1: p = ScaledBackwards<10, 1>(end, magnitude); break;
    case 2: p = ScaledBackwards<100, 2>(end, magnitude); break;
    case 3: p = ScaledBackwards<1000, 3>(end, magnitude); break;
    default: p = ScaledBackwards<10000, 4>(end, magnitude); break;
    }
    // A negative number rounds to at least one unit of the last decimal,
    // so it never reads "-0".
    if (negative)
        *--p = '-';
    std::memcpy(Out, p, PdfNumberMaxLength);
    return static_cast<int>(end - p);
}

void PdfBytes::Grow(size_t Length)
{
    const size_t capacity = std::max({FCapacity * 2, FSize + Length, size_t(4096)});
    std::unique_ptr<char[]> data(new char[capacity]);
    if (FSize)
        std::memcpy(data.get(), FData.get(), FSize);
    FData = std::move(data);
    FCapacity = capacity;
}

void PdfBytes::AppendLong(long long Value)
{
    // As in PdfFormatNumber: a fixed-size copy from the first digit.
    char buf[2 * PdfNumberMaxLength] = {};
    char *const end = buf + PdfNumberMaxLength;
    char *p = DigitsBackwards(end, Value < 0 ? 0ULL - static_cast<unsigned long long>(Value)
                                             : static_cast<unsigned long long>(Value));
    if (Value < 0)
        *--p = '-';
    Ensure(PdfNumberMaxLength);
    std::memcpy(FData.get() + FSize, p, PdfNumberMaxLength);
    FSize += static_cast<size_t>(end - p);
}

// One compressor for all of a document's streams (or a painter's), made at
// the first one (making one per stream costs more than a page's stream).
// Each stream is a zlib stream made in one call, at the fastest level.
// Page content (text operators, numbers and names, much repeated) goes
// through the greedy encoder of our own, which takes about half
// libdeflate's time on it; the rest (font programs, pictures, character
// maps) through libdeflate, whose matches find more in such data.
struct PdfDeflater
{
    libdeflate_compressor *C = nullptr;
    QByteArray Out;

    PdfDeflater() = default;
    PdfDeflater(const PdfDeflater &) = delete;
    PdfDeflater &operator=(const PdfDeflater &) = delete;
    ~PdfDeflater() { libdeflate_free_compressor(C); }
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
            C = libdeflate_alloc_compressor(1);
        if (!C)
            throw EPrintError(QStringLiteral("Cannot compress a PDF stream"));
        Room(libdeflate_zlib_compress_bound(C, size));
        const size_t n = libdeflate_zlib_compress(C, data.constData(), size, Out.data(), static_cast<size_t>(Out.size()));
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

namespace {

// A text string as UTF-16 with byte-order mark, in hex.
QByteArray TextString(const QString &s)
{
    QByteArray out("<FEFF");
    for (QChar c : s)
        Hex4(out, c.unicode());
    out += '>';
    return out;
}

int PenWidth(const TCanvas &c)
{
    return std::max(1, c.Pen()->Width());
}

bool PenVisible(const TCanvas &c)
{
    return c.Pen()->Style() != psClear && c.Pen()->Mode() != pmNop;
}

double RayAngle(double cx, double cy, const TPoint &p)
{
    return std::atan2(-(p.Y - cy), p.X - cx) * 180.0 / M_PI;
}

} // namespace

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

namespace {

// The glyphs a character is drawn with, in one of the fonts of its text
// font (null: nothing to draw), placed relative to the pen on the baseline.
struct PdfShapedChar
{
    const PdfFaceFont *Font = nullptr;
    QVarLengthArray<quint32, 1> Glyphs;
    QVarLengthArray<QPointF, 1> Offsets;
    QVarLengthArray<int, 1> Widths;   // advances by design metrics, thousandths of the em
    std::vector<QPainterPath> Outlines;  // of a font not embedded, at its pixel size
    // Where the glyphs' ink lies, in pixels from the character's origin on
    // the baseline, y down; empty for a character without ink.
    QRectF Ink;
};

// Where underline and strike-out lines go in a text font.
struct PdfTextLines
{
    int Thickness = 1;
    int UnderlinePos = 1;  // below the baseline
    int StrikeOutPos = 0;  // above it
};

QString PdfFontKey(const QRawFont &Raw)
{
    return Raw.familyName() + u'\x1f' + Raw.styleName() + u'\x1f' + QString::number(Raw.weight()) + u'\x1f'
           + QString::number(int(Raw.style()));
}

// The font of Spec as the toolkit draws it, lines left to the pages.
QFont PdfTextFont(const TFontSpec &Spec)
{
    QFont font = DefaultTextMetrics().CreateQFont(Spec);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

// The glyphs of one text font's characters, shaped once for the process
// and read by every thread that draws pages. Only plain facts are kept: a
// toolkit font belongs to the thread that loaded it (its font files go when
// that thread ends), so a character is shaped on the thread that asks for
// it first, under the face's lock, and its glyphs, offsets and widths stay
// for all. Entries never change once made and never move, so a thread may
// keep pointers to them.
class PdfSharedFace
{
public:
    const TFontSpec Spec;

    explicit PdfSharedFace(const TFontSpec &S) : Spec(S) {}

    // The face of Spec, made the first time it is asked for. Faces stay
    // for the process (a few per font a report uses), so that what points
    // into them stays good.
    static PdfSharedFace *For(const TFontSpec &Spec)
    {
        static std::mutex lock;
        static std::vector<std::unique_ptr<PdfSharedFace>> faces;
        std::lock_guard<std::mutex> guard(lock);
        for (const std::unique_ptr<PdfSharedFace> &face : faces)
            if (face->Spec == Spec)
                return face.get();
        faces.push_back(std::make_unique<PdfSharedFace>(Spec));
        return faces.back().get();
    }

    // The glyphs of Ch, which is Length UTF-16 units of Text from Pos on.
    // The characters after it that are drawn and not shaped yet are shaped
    // with it, in one trip to the font engine (which may be another
    // thread's, see TFontEngineThread).
    const PdfShapedChar &Glyphs(char32_t Ch, const QString &Text, qsizetype Pos, qsizetype Length)
    {
        std::lock_guard<std::mutex> guard(FLock);
        auto it = FChars.find(Ch);
        if (it == FChars.end()) {
            Learn(Ch, Text, Pos, Length);
            it = FChars.find(Ch);
        }
        return it->second;
    }

    PdfTextLines Lines()
    {
        std::lock_guard<std::mutex> guard(FLock);
        if (!FLines) {
            PdfTextLines lines;
            DQRunFontWork([&] {
                const QFontMetricsF fm(PdfTextFont(Spec));
                lines.Thickness = std::max(1, static_cast<int>(std::lround(fm.lineWidth())));
                lines.UnderlinePos = std::max(1, static_cast<int>(std::lround(fm.underlinePos())));
                lines.StrikeOutPos = static_cast<int>(std::lround(fm.strikeOutPos()));
            });
            FLines = lines;
        }
        return *FLines;
    }

    // Whether TextOut draws the character at I of Text (a surrogate pair,
    // or a character that is neither a control character nor a space),
    // and its code point and length.
    static bool Drawn(const QString &Text, qsizetype I, char32_t &Ch, qsizetype &Length)
    {
        const QChar c = Text.at(I);
        const bool pair = c.isHighSurrogate() && I + 1 < Text.size() && Text.at(I + 1).isLowSurrogate();
        Ch = pair ? QChar::surrogateToUcs4(c, Text.at(I + 1)) : c.unicode();
        Length = pair ? 2 : 1;
        return pair || (c.unicode() >= 0x20 && !c.isSpace());
    }

private:
    // Shapes Ch (Length units of Text at Pos) and the drawn characters of
    // Text after it that are not shaped yet; under FLock.
    void Learn(char32_t Ch, const QString &Text, qsizetype Pos, qsizetype Length)
    {
        struct Wanted
        {
            char32_t Ch;
            QString Text;
        };
        std::vector<Wanted> wanted{{Ch, Text.mid(Pos, Length)}};
        for (qsizetype i = Pos + Length, length = 1; i < Text.size(); i += length) {
            char32_t ch;
            if (!Drawn(Text, i, ch, length) || FChars.count(ch))
                continue;
            if (std::none_of(wanted.begin(), wanted.end(), [&](const Wanted &w) { return w.Ch == ch; }))
                wanted.push_back({ch, Text.mid(i, length)});
        }
        std::vector<PdfShapedChar> shaped(wanted.size());
        DQRunFontWork([&] {
            for (size_t k = 0; k < wanted.size(); ++k)
                shaped[k] = Shape(wanted[k].Text);
        });
        for (size_t k = 0; k < wanted.size(); ++k)
            FChars.emplace(wanted[k].Ch, std::move(shaped[k]));
    }

    PdfShapedChar Shape(const QString &Text)
    {
        PdfShapedChar shaped;
        QList<QRawFont> raws;
        const TCharGlyphs g = DQShapeChar(PdfTextFont(Spec), Text, raws);
        if (g.Font < 0)
            return shaped;
        const QRawFont &raw = raws[g.Font];
        const PdfFaceFont &font = FontOf(raw);
        shaped.Font = &font;
        shaped.Glyphs = g.Glyphs;
        shaped.Offsets = g.Offsets;
        QRawFont design = raw;
        design.setPixelSize(font.Units);
        for (qsizetype k = 0; k < g.Glyphs.size(); ++k) {
            const quint32 glyph = g.Glyphs[k];
            QPointF advance;
            design.advancesForGlyphIndexes(&glyph, &advance, 1, QRawFont::UseDesignMetrics);
            shaped.Widths.append(static_cast<int>(std::lround(advance.x() * 1000.0 / font.Units)));
            const QRectF ink = raw.boundingRect(glyph).translated(g.Offsets[k]);
            if (!ink.isEmpty())
                shaped.Ink |= ink;
            if (!font.Embeddable)
                shaped.Outlines.push_back(raw.pathForGlyph(glyph));
        }
        return shaped;
    }

    // The face's font for a font that serves one of its characters.
    const PdfFaceFont &FontOf(const QRawFont &Raw)
    {
        const QString key = PdfFontKey(Raw);
        for (const PdfFaceFont &font : FFonts)
            if (font.Key == key && font.PixelSize == Raw.pixelSize())
                return font;
        PdfFaceFont font;
        font.Key = key;
        font.PixelSize = Raw.pixelSize();
        font.Units = std::max(1.0, double(Raw.unitsPerEm()));
        font.Embeddable = PdfFontEmbeddable(Raw);
        bool bold = false, italic = false;
        for (const QString &style : QFontDatabase::styles(Raw.familyName())) {
            bold = bold || QFontDatabase::weight(Raw.familyName(), style) >= QFont::DemiBold;
            italic = italic || QFontDatabase::italic(Raw.familyName(), style);
        }
        font.SynthBold = Spec.Bold() && !bold;
        font.SynthItalic = Spec.Italic() && !italic;
        FFonts.push_back(std::move(font));
        return FFonts.back();
    }

    std::mutex FLock;
    std::deque<PdfFaceFont> FFonts;
    std::unordered_map<char32_t, PdfShapedChar> FChars;
    std::optional<PdfTextLines> FLines;
};

// A thread's way into the shared faces: the characters it has looked up
// already, found again without the face's lock.
class PdfThreadFace
{
public:
    explicit PdfThreadFace(PdfSharedFace *Face) : FShared(Face) {}

    const TFontSpec &Spec() const { return FShared->Spec; }

    // The glyphs of Ch, which is Length UTF-16 units of Text from Pos on.
    const PdfShapedChar &Glyphs(char32_t Ch, const QString &Text, qsizetype Pos, qsizetype Length)
    {
        RecentChar &slot = FRecent[Ch & 255];
        if (slot.Ch == Ch)
            return *slot.Glyphs;
        auto it = FKnown.find(Ch);
        if (it == FKnown.end())
            it = FKnown.emplace(Ch, &FShared->Glyphs(Ch, Text, Pos, Length)).first;
        slot.Ch = Ch;
        slot.Glyphs = it->second;
        return *it->second;
    }

    const PdfTextLines &Lines()
    {
        if (!FLines)
            FLines = FShared->Lines();
        return *FLines;
    }

    // The face of Spec on this thread, good until the next call.
    static PdfThreadFace &For(const TFontSpec &Spec)
    {
        constexpr size_t MaxFaces = 32;
        thread_local std::vector<std::unique_ptr<PdfThreadFace>> faces;
        if (!faces.empty() && faces.back()->Spec() == Spec)
            return *faces.back();
        for (auto it = faces.rbegin(); it != faces.rend(); ++it)
            if ((*it)->Spec() == Spec) {
                std::unique_ptr<PdfThreadFace> face = std::move(*it);
                faces.erase(std::next(it).base());
                faces.push_back(std::move(face));
                return *faces.back();
            }
        if (faces.size() >= MaxFaces)
            faces.erase(faces.begin());
        faces.push_back(std::make_unique<PdfThreadFace>(PdfSharedFace::For(Spec)));
        return *faces.back();
    }

private:
    struct RecentChar
    {
        char32_t Ch = 0xFFFFFFFF;
        const PdfShapedChar *Glyphs = nullptr;
    };
    PdfSharedFace *FShared;
    std::unordered_map<char32_t, const PdfShapedChar *> FKnown;
    // The last character looked up in each of a few slots (by the low bits
    // of its code point), in front of FKnown.
    std::array<RecentChar, 256> FRecent;
    std::optional<PdfTextLines> FLines;
};

// The font a document embeds for Key, one of the fonts that serve the
// character Text in a font of Spec, loaded on the calling thread.
QRawFont PdfDocumentRawFont(const TFontSpec &Spec, const QString &Text, const QString &Key)
{
    QList<QRawFont> raws;
    DQShapeChar(PdfTextFont(Spec), Text, raws);
    for (const QRawFont &raw : raws)
        if (PdfFontKey(raw) == Key)
            return raw;
    throw EPrintError(QStringLiteral("The font %1 of a PDF page is not found again").arg(Key));
}

} // namespace

void PdfPrepareText(const TFontSpec &Spec, const QString &Text)
{
    PdfSharedFace *face = PdfSharedFace::For(Spec);
    // The first character not shaped yet is shaped with those after it,
    // in one trip to the font engine.
    qsizetype length = 1;
    for (qsizetype i = 0; i < Text.size(); i += length) {
        char32_t ch;
        if (PdfSharedFace::Drawn(Text, i, ch, length))
            face->Glyphs(ch, Text, i, length);
    }
}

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

namespace {

// Marks in a page's content where a name goes: a zero byte (content
// streams hold none: strings are written in hex), the kind, and the index
// of the resource among the page's own, in four bytes.
constexpr char kMarkFont = 'F';
constexpr char kMarkImage = 'I';
constexpr char kMarkPattern = 'P';
constexpr int kMarkLength = 6;

} // namespace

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

void PdfDrawnPageFree::operator()(PdfDrawnPage *Page) const
{
    delete Page;
}

// ---------------------------------------------------------------------------

PdfDocumentWriter::PdfDocumentWriter(QIODevice *Device) : FDevice(Device)
{
    FOffsets.push_back(0);  // object 0
    Write(QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
    FPagesObject = NewObject();
    FResourcesObject = NewObject();
}

PdfDocumentWriter::~PdfDocumentWriter() = default;

void PdfDocumentWriter::KeepUntilFontsWritten(std::shared_ptr<void> Held)
{
    if (!FFinished)
        FKeptUntilFontsWritten.push_back(std::move(Held));
}

int PdfDocumentWriter::NewObject()
{
    FOffsets.push_back(0);
    return static_cast<int>(FOffsets.size() - 1);
}

void PdfDocumentWriter::Write(QByteArrayView Bytes)
{
    // A failing device fails the document when it finishes (as a document
    // written at the end would); nothing more is written to it.
    if (FWriteError.isEmpty() && FDevice->write(Bytes.data(), Bytes.size()) != Bytes.size())
        FWriteError = FDevice->errorString().isEmpty() ? QStringLiteral("write error") : FDevice->errorString();
    FPos += Bytes.size();
}

void PdfDocumentWriter::BeginObject(int Number)
{
    FOffsets[Number] = FPos;
    Write(QByteArray::number(Number) + " 0 obj\n");
}

void PdfDocumentWriter::WriteStream(int Number, const QByteArray &Dict, QByteArrayView Data, bool Compress, bool Packed,
                                    PdfStreamKind Kind)
{
    QByteArrayView body(Data);
    if (Compress && !Packed) {
        if (!FDeflater)
            FDeflater = std::make_unique<PdfDeflater>();
        const QByteArray &out = FDeflater->Compress(Data, Kind);
        body = QByteArrayView(out.constData(), FDeflater->Length);
    }
    BeginObject(Number);
    Write("<<" + Dict + (Compress ? " /Filter /FlateDecode" : "") + " /Length " + QByteArray::number(body.size())
          + ">>\nstream\n");
    Write(body);
    Write(QByteArrayView("\nendstream\nendobj\n"));
}

PdfPagePainter *PdfDocumentWriter::BeginPage(const PrintPageGeometry &Page)
{
    if (FPage)
        EndPage();
    if (FFinished)
        throw EPrintError(QStringLiteral("The PDF document is finished"));
    // The painter and its buffer serve every page.
    if (!FPainter)
        FPainter = NewPainter();
    FPainter->StartPage(Page);
    FPage = FPainter.get();
    return FPage;
}

void PdfDocumentWriter::EndPage()
{
    if (!FPage)
        return;
    PdfPagePainter *page = FPage;
    FPage = nullptr;
    AppendPage(page->FinishPage());
}

std::unique_ptr<PdfPagePainter> PdfDocumentWriter::NewPainter()
{
    return std::unique_ptr<PdfPagePainter>(new PdfPagePainter(this));
}

int PdfDocumentWriter::KnownFont(const QString &Key)
{
    std::lock_guard<std::mutex> lock(FNamesLock);
    return FFontIndex.value(Key, -1);
}

int PdfDocumentWriter::KnownImage(const QByteArray &Key)
{
    std::lock_guard<std::mutex> lock(FNamesLock);
    return FImageByKey.value(Key, -1);
}

int PdfDocumentWriter::KnownPattern(const QByteArray &Key)
{
    std::lock_guard<std::mutex> lock(FNamesLock);
    return FPatterns.value(Key, -1);
}

void PdfDocumentWriter::AppendPage(PdfDrawnPagePtr Page)
{
    if (FPage)
        EndPage();
    if (FFinished)
        throw EPrintError(QStringLiteral("The PDF document is finished"));
    if (!Page)
        return;
    // The page's fonts, pictures and patterns get the names and objects
    // they would have had if the page had been drawn here: in the order the
    // page first used them, after those of the pages before it.
    std::vector<int> fonts(Page->Fonts.size(), -1);
    for (size_t i = 0; i < Page->Fonts.size(); ++i) {
        const PdfDrawnPage::FontUse &seen = Page->Fonts[i];
        int index = FFontIndex.value(seen.Key, -1);
        if (index < 0) {
            auto font = std::make_unique<Font>();
            font->Spec = seen.Spec;
            font->Text = seen.Text;
            font->Key = seen.Key;
            font->Units = seen.Units;
            font->Embeddable = seen.Embeddable;
            font->Name = "F" + QByteArray::number(FFonts.size() + 1);
            index = static_cast<int>(FFonts.size());
            FFonts.push_back(std::move(font));
            std::lock_guard<std::mutex> lock(FNamesLock);
            FFontIndex.insert(seen.Key, index);
        }
        fonts[i] = index;
        Font &font = *FFonts[size_t(index)];
        for (const PdfDrawnPage::GlyphUse &g : seen.Glyphs) {
            if (!font.Widths.Has(g.Glyph)) {
                font.Widths.Add(g.Glyph);
                font.Chars.Add(g.Glyph);
            }
            if (font.Widths[g.Glyph] < 0)
                font.Widths[g.Glyph] = g.Width;
            if (g.Char && !font.Chars[g.Glyph])
                font.Chars[g.Glyph] = g.Char;
        }
    }
    std::vector<int> resources(Page->Resources.size(), -1);
    for (size_t i = 0; i < Page->Resources.size(); ++i) {
        const PdfDrawnPage::Resource &r = Page->Resources[i];
        if (r.Pattern) {
            int object = FPatterns.value(r.Key, -1);
            if (object < 0) {
                object = NewObject();
                WriteStream(object, r.Dict, r.Data, false);
                std::lock_guard<std::mutex> lock(FNamesLock);
                FPatterns.insert(r.Key, object);
            }
            resources[i] = object;
            continue;
        }
        int index = FImageByKey.value(r.Key, -1);
        if (index < 0) {
            QByteArray dict = r.Dict;
            if (!r.MaskDict.isEmpty()) {
                const int mask = NewObject();
                WriteStream(mask, r.MaskDict, r.MaskData, true, true);
                dict += " /SMask " + QByteArray::number(mask) + " 0 R";
            }
            auto image = std::make_unique<Image>();
            image->Object = NewObject();
            WriteStream(image->Object, dict, r.Data, r.Compress, true);
            image->Name = "Im" + QByteArray::number(FImages.size() + 1);
            index = static_cast<int>(FImages.size());
            FImages.push_back(std::move(image));
            std::lock_guard<std::mutex> lock(FNamesLock);
            FImageByKey.insert(r.Key, index);
        }
        resources[i] = index;
    }

    const int content = NewObject();
    if (Page->Packed) {
        WriteStream(content, QByteArray(), Page->Content, true, true);
    } else if (!Page->Marked) {
        WriteStream(content, QByteArray(), Page->Content, true, false, PdfStreamKind::Content);
    } else {
        // The names in place of the marks.
        FMarked.clear();
        const QByteArray &in = Page->Content;
        const char *p = in.constData();
        const char *const end = p + in.size();
        while (p < end) {
            const char *mark = static_cast<const char *>(std::memchr(p, 0, size_t(end - p)));
            if (!mark || end - mark < kMarkLength) {
                FMarked.append(p, end - p);
                break;
            }
            FMarked.append(p, mark - p);
            quint32 local = 0;
            std::memcpy(&local, mark + 2, 4);
            switch (mark[1]) {
            case kMarkFont:
                FMarked += FFonts[size_t(fonts.at(local))]->Name;
                break;
            case kMarkImage:
                FMarked += FImages[size_t(resources.at(local))]->Name;
                break;
            default:
                FMarked += 'P' + QByteArray::number(resources.at(local));
                break;
            }
            p = mark + kMarkLength;
        }
        WriteStream(content, QByteArray(), FMarked, true, false, PdfStreamKind::Content);
    }
    const int object = NewObject();
    BeginObject(object);
    // The paper's exact size, to a ten-thousandth of a point.
    QByteArray box;
    Num(box, Page->Geometry.WidthPoints, 4);
    box += ' ';
    Num(box, Page->Geometry.HeightPoints, 4);
    Write("<</Type /Page /Parent " + QByteArray::number(FPagesObject) + " 0 R /MediaBox [0 0 " + box + "] /Resources "
          + QByteArray::number(FResourcesObject) + " 0 R /Contents " + QByteArray::number(content) + " 0 R>>\nendobj\n");
    FPageObjects.append(object);
}

void PdfDocumentWriter::Finish()
{
    EndPage();
    if (FFinished)
        return;
    if (FPageObjects.isEmpty())
        throw EPrintError(QStringLiteral("The print job has no pages"));
    FFinished = true;

    QByteArray fonts;
    for (auto &font : FFonts) {
        if (!font->Embeddable)
            continue;
        WriteFont(*font);
        fonts += " /" + font->Name + " " + QByteArray::number(font->Object) + " 0 R";
    }
    FKeptUntilFontsWritten.clear();
    // Resources shared by all pages.
    BeginObject(FResourcesObject);
    QByteArray res("<</ProcSet [/PDF /Text /ImageB /ImageC]");
    if (!fonts.isEmpty())
        res += " /Font <<" + fonts + ">>";
    if (!FImages.empty()) {
        res += " /XObject <<";
        for (const auto &image : FImages)
            res += " /" + image->Name + " " + QByteArray::number(image->Object) + " 0 R";
        res += ">>";
    }
    if (!FPatterns.isEmpty()) {
        // By object number: the hash's order changes from run to run, and
        // the same document should give the same bytes.
        QList<int> patterns = FPatterns.values();
        std::sort(patterns.begin(), patterns.end());
        res += " /Pattern <<";
        for (int object : patterns)
            res += " /P" + QByteArray::number(object) + " " + QByteArray::number(object) + " 0 R";
        res += ">> /ColorSpace <</CsP [/Pattern /DeviceRGB]>>";
    }
    Write(res + ">>\nendobj\n");

    BeginObject(FPagesObject);
    QByteArray kids;
    for (int p : FPageObjects)
        kids += QByteArray::number(p) + " 0 R ";
    Write("<</Type /Pages /Count " + QByteArray::number(FPageObjects.size()) + " /Kids [" + kids + "]>>\nendobj\n");
    const int info = NewObject();
    BeginObject(info);
    Write("<</Creator " + TextString(QStringLiteral("Dovetail")) + " /Producer " + TextString(QStringLiteral("Dovetail"))
          + (FTitle.isEmpty() ? QByteArray() : " /Title " + TextString(FTitle)) + ">>\nendobj\n");
    const int catalog = NewObject();
    BeginObject(catalog);
    Write("<</Type /Catalog /Pages " + QByteArray::number(FPagesObject) + " 0 R>>\nendobj\n");

    const qint64 xref = FPos;
    QByteArray table = "xref\n0 " + QByteArray::number(FOffsets.size()) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < FOffsets.size(); ++i)
        table += QByteArray::number(FOffsets[i]).rightJustified(10, '0') + " 00000 n \n";
    table += "trailer\n<</Size " + QByteArray::number(FOffsets.size()) + " /Root " + QByteArray::number(catalog)
             + " 0 R /Info " + QByteArray::number(info) + " 0 R>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    Write(table);
    if (!FWriteError.isEmpty())
        throw EPrintError(QStringLiteral("Cannot write the PDF document: %1").arg(FWriteError));
}

// ---------------------------------------------------------------------------
// Fonts

namespace {

QByteArray PostScriptName(const QRawFont &raw)
{
    QByteArray name;
    for (QChar c : raw.familyName() + u'-' + raw.styleName())
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-')
            name += char(c.unicode());
    return name.isEmpty() ? QByteArray("Font") : name;
}

} // namespace

void PdfDocumentWriter::WriteFont(Font &F)
{
    // The glyphs the pages use, in the order of their ids, and their widths.
    std::vector<quint32> glyphs;
    std::vector<int> widths;
    F.Widths.ForEach([&](quint32 Glyph, int Width) {
        glyphs.push_back(Glyph);
        widths.push_back(Width);
    });
    // The same font as the pages', found here: a font belongs to the thread
    // that made it (its font files go when the thread ends), and the pages
    // may come from other ones. It is found only now, not when a page first
    // used it, so that while pages are drawn its file is not mapped once
    // more; on the font-engine thread while one runs, which has the
    // engines loaded, else on this one. It is used and let go there, at
    // one em per pixel unit: in design units.
    struct
    {
        QByteArray Program;
        bool Cff = false;
        // The font's glyph of each of the program's, when they are
        // renumbered.
        std::vector<quint32> Order;
        QByteArray PostScriptName;
        QRectF Box;  // of the glyphs used, top-down: y grows downwards
        double Ascent = 0, Descent = 0, CapHeight = 0;
        bool Upright = true;
    } found;
    DQRunFontWork([&] {
        QRawFont raw = PdfDocumentRawFont(F.Spec, F.Text, F.Key);
        raw.setPixelSize(F.Units);
        found.Program = PdfSubsetFont(raw, glyphs, found.Cff, &found.Order);
        found.PostScriptName = PostScriptName(raw);
        for (const quint32 g : glyphs)
            found.Box |= raw.boundingRect(g);
        found.Ascent = raw.ascent();
        found.Descent = raw.descent();
        found.CapHeight = raw.capHeight();
        found.Upright = raw.style() == QFont::StyleNormal;
    });
    const QByteArray &program = found.Program;
    const bool cff = found.Cff;
    // A six-letter tag marks a subset.
    QByteArray tag;
    unsigned n = static_cast<unsigned>(F.Name.mid(1).toUInt());
    for (int i = 0; i < 6; ++i, n /= 26)
        tag += char('A' + n % 26);
    const QByteArray base = tag + "+" + found.PostScriptName;

    int file = 0;
    if (!program.isEmpty()) {
        file = NewObject();
        WriteStream(file, cff ? QByteArray("/Subtype /OpenType") : " /Length1 " + QByteArray::number(program.size()),
                    program, true, false, PdfStreamKind::Font);
    }
    // The pages' character codes are the font's glyph ids; a program whose
    // glyphs are renumbered gets the map from the one to the other (two
    // bytes a code, up to the highest kept).
    QByteArray cidToGid("/Identity");
    if (!program.isEmpty() && !cff && !found.Order.empty()) {
        QByteArray map(2 * (qsizetype(found.Order.back()) + 1), '\0');
        for (size_t i = 0; i < found.Order.size(); ++i)
            qToBigEndian<quint16>(static_cast<quint16>(i), map.data() + 2 * qsizetype(found.Order[i]));
        const int mapObject = NewObject();
        WriteStream(mapObject, QByteArray(), map, true, false, PdfStreamKind::Font);
        cidToGid = QByteArray::number(mapObject) + " 0 R";
    }

    // Widths in runs of consecutive glyphs.
    QByteArray w;
    for (size_t i = 0; i < glyphs.size();) {
        w += QByteArray::number(glyphs[i]) + " [";
        do
            w += QByteArray::number(widths[i]) + ' ';
        while (++i < glyphs.size() && glyphs[i] == glyphs[i - 1] + 1);
        w += "] ";
    }
    const QRectF &bbox = found.Box;
    const double k = 1000.0 / F.Units;
    const double ascent = found.Ascent * k;
    const double descent = -found.Descent * k;

    QByteArray cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    QByteArray entries;
    int count = 0;
    auto flush = [&] {
        if (count == 0)
            return;
        cmap += QByteArray::number(count) + " beginbfchar\n" + entries + "endbfchar\n";
        entries.clear();
        count = 0;
    };
    F.Chars.ForEach([&](quint32 g, char32_t c) {
        entries += '<';
        Hex4(entries, static_cast<unsigned>(g));
        entries += "> <";
        if (c > 0xFFFF) {
            Hex4(entries, QChar::highSurrogate(c));
            Hex4(entries, QChar::lowSurrogate(c));
        } else {
            Hex4(entries, c);
        }
        entries += ">\n";
        if (++count == 100)
            flush();
    });
    flush();
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    const int toUnicode = NewObject();
    WriteStream(toUnicode, QByteArray(), cmap, true, false, PdfStreamKind::Font);

    const int descriptor = NewObject();
    BeginObject(descriptor);
    // Top-down rectangles of the raw font: y grows downwards.
    Write("<</Type /FontDescriptor /FontName /" + base + " /Flags 4 /FontBBox ["
          + Nums({bbox.left() * k, -bbox.bottom() * k, bbox.right() * k, -bbox.top() * k}) + "] /ItalicAngle "
          + (found.Upright ? QByteArray("0") : QByteArray("-12")) + " /Ascent "
          + Nums({ascent}) + " /Descent " + Nums({descent}) + " /CapHeight " + Nums({found.CapHeight * k})
          + " /StemV 80" + (file ? (cff ? " /FontFile3 " : " /FontFile2 ") + QByteArray::number(file) + " 0 R" : QByteArray())
          + ">>\nendobj\n");
    const int cid = NewObject();
    BeginObject(cid);
    Write("<</Type /Font /Subtype /" + QByteArray(cff ? "CIDFontType0" : "CIDFontType2") + " /BaseFont /" + base
          + " /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor "
          + QByteArray::number(descriptor) + " 0 R /DW 1000 /W [" + w + "]"
          + (cff ? QByteArray() : " /CIDToGIDMap " + cidToGid) + ">>\nendobj\n");
    const int type0 = NewObject();
    BeginObject(type0);
    Write("<</Type /Font /Subtype /Type0 /BaseFont /" + base + " /Encoding /Identity-H /DescendantFonts ["
          + QByteArray::number(cid) + " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R>>\nendobj\n");
    F.Object = type0;
}

// ---------------------------------------------------------------------------
// Images

namespace {

// Content key of an image: its size, format and two hashes of its bits.
QByteArray ImageKey(const QImage &image)
{
    const size_t n = static_cast<size_t>(image.sizeInBytes());
    const size_t a = qHashBits(image.constBits(), n, 0x9e3779b9u);
    const size_t b = qHashBits(image.constBits(), n, 0x7f4a7c15u);
    QByteArray key;
    key.append(reinterpret_cast<const char *>(&a), sizeof a);
    key.append(reinterpret_cast<const char *>(&b), sizeof b);
    key += QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height()) + ':'
           + QByteArray::number(int(image.format()));
    return key;
}

} // namespace

// A picture this page already uses: the document's number, or -2 - i for
// the page's own resource i not yet named by the document; -1 when new.
int PdfPagePainter::FindImage(const QByteArray &Key)
{
    if (auto it = FState->KnownImages.constFind(Key); it != FState->KnownImages.constEnd())
        return *it;
    if (const int known = FWriter->KnownImage(Key); known >= 0) {
        FState->KnownImages.insert(Key, known);
        return known;
    }
    const std::vector<PdfDrawnPage::Resource> &resources = FDrawn->Resources;
    for (size_t i = 0; i < resources.size(); ++i)
        if (!resources[i].Pattern && resources[i].Key == Key)
            return -2 - static_cast<int>(i);
    return -1;
}

int PdfPagePainter::UseQImage(const QImage &Source)
{
    if (Source.isNull())
        return -1;
    const bool alpha = Source.hasAlphaChannel();
    const QImage image = Source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const QByteArray key = 'Q' + ImageKey(image);
    if (const int found = FindImage(key); found != -1)
        return found;
    const int w = image.width();
    const int h = image.height();
    QByteArray rgb(qsizetype(w) * h * 3, Qt::Uninitialized);
    QByteArray mask;
    bool translucent = false;
    if (alpha)
        mask.resize(qsizetype(w) * h);
    char *o = rgb.data();
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            *o++ = char(qRed(line[x]));
            *o++ = char(qGreen(line[x]));
            *o++ = char(qBlue(line[x]));
            if (alpha) {
                mask[qsizetype(y) * w + x] = char(qAlpha(line[x]));
                translucent = translucent || qAlpha(line[x]) != 255;
            }
        }
    }
    const QByteArray size = " /Width " + QByteArray::number(w) + " /Height " + QByteArray::number(h);
    PdfDrawnPage::Resource r;
    r.Key = key;
    if (translucent) {
        r.MaskDict = "/Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Interpolate true";
        r.MaskData = FState->Deflater.Packed(mask, PdfStreamKind::Picture);
    }
    r.Dict = "/Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Interpolate true";
    r.Data = FState->Deflater.Packed(rgb, PdfStreamKind::Picture);
    r.Compress = true;
    FDrawn->Resources.push_back(std::move(r));
    return -1 - static_cast<int>(FDrawn->Resources.size());
}

int PdfPagePainter::UseImage(TGraphic *Graphic, const TRect &Rect)
{
    if (!Graphic || Graphic->Empty())
        return -1;
    if (auto *jpeg = dynamic_cast<TJPEGImage *>(Graphic); jpeg && jpeg->Components() != 4) {
        // The picture's own bytes; the viewer decodes them.
        const QByteArray bytes = jpeg->SaveToBytes();
        const QByteArray key = 'J' + bytes;
        if (const int found = FindImage(key); found != -1)
            return found;
        PdfDrawnPage::Resource r;
        r.Key = key;
        r.Dict = "/Type /XObject /Subtype /Image /Width " + QByteArray::number(jpeg->Width()) + " /Height "
                 + QByteArray::number(jpeg->Height()) + " /ColorSpace "
                 + (jpeg->Components() == 1 ? "/DeviceGray" : "/DeviceRGB")
                 + " /BitsPerComponent 8 /Interpolate true /Filter /DCTDecode";
        r.Data = bytes;
        FDrawn->Resources.push_back(std::move(r));
        return -1 - static_cast<int>(FDrawn->Resources.size());
    }
    auto *bitmap = dynamic_cast<TBitmap *>(Graphic);
    if (bitmap && !bitmap->Transparent())
        return UseQImage(bitmap->ToImage());
    // Anything else as it paints itself, at its own size where it has one.
    int w = Graphic->Width();
    int h = Graphic->Height();
    if (w <= 0 || h <= 0 || qint64(w) * h > kMaxGraphicPixels) {
        w = Rect.Width();
        h = Rect.Height();
    }
    if (w <= 0 || h <= 0 || qint64(w) * h > kMaxGraphicPixels)
        return -1;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        Graphic->Draw(p, QRect(0, 0, w, h));
    }
    return UseQImage(image);
}

namespace {

void AppendMark(PdfBytes &out, char kind, size_t local)
{
    const quint32 index = static_cast<quint32>(local);
    char mark[kMarkLength] = {0, kind};
    std::memcpy(mark + 2, &index, 4);
    out.Append(mark, kMarkLength);
}

} // namespace

void PdfPagePainter::PutImageName(int Image)
{
    if (Image >= 0) {
        FOut += "Im";
        FOut.AppendInt(Image + 1);
    } else {
        AppendMark(FOut, kMarkImage, size_t(-2 - Image));
        FDrawn->Marked = true;
    }
}

void PdfPagePainter::PutPatternName(TBrushStyle Style)
{
    const PrintPageGeometry &g = FDrawn->Geometry;
    const double sx = 72.0 / g.DpiX;
    const double sy = 72.0 / g.DpiY;
    const QByteArray matrix = Nums({sx, 0, 0, -sy, g.OffsetX * sx, g.HeightPoints - g.OffsetY * sy});
    const QByteArray key = QByteArray::number(int(Style)) + ':' + matrix;
    int object = FState->KnownPatterns.value(key, -1);
    if (object < 0) {
        object = FWriter->KnownPattern(key);
        if (object >= 0)
            FState->KnownPatterns.insert(key, object);
    }
    if (object >= 0) {
        FOut += 'P';
        FOut.AppendInt(object);
        return;
    }
    std::vector<PdfDrawnPage::Resource> &resources = FDrawn->Resources;
    size_t local = 0;
    while (local < resources.size() && !(resources[local].Pattern && resources[local].Key == key))
        ++local;
    if (local == resources.size()) {
        // One 8 x 8 pixel cell, the lines one pixel wide.
        QByteArray cell;
        const bool hor = Style == bsHorizontal || Style == bsCross;
        const bool ver = Style == bsVertical || Style == bsCross;
        const bool fdiag = Style == bsFDiagonal || Style == bsDiagCross;
        const bool bdiag = Style == bsBDiagonal || Style == bsDiagCross;
        if (hor)
            cell += "0 0 8 1 re ";
        if (ver)
            cell += "0 0 1 8 re ";
        for (int i = 0; i < 8; ++i) {
            if (fdiag)
                cell += QByteArray::number(i) + ' ' + QByteArray::number(i) + " 1 1 re ";
            if (bdiag)
                cell += QByteArray::number(7 - i) + ' ' + QByteArray::number(i) + " 1 1 re ";
        }
        cell += "f\n";
        PdfDrawnPage::Resource r;
        r.Pattern = true;
        r.Key = key;
        r.Dict = "/Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 8 8] /XStep 8 /YStep 8 "
                 "/Resources <<>> /Matrix ["
                 + matrix + "]";
        r.Data = cell;
        resources.push_back(std::move(r));
    }
    AppendMark(FOut, kMarkPattern, local);
    FDrawn->Marked = true;
}

// ---------------------------------------------------------------------------
// Page content

namespace {

// The colour components k / 255 as numbers, formatted once.
struct PdfColorComponents
{
    char Text[256][8];
    unsigned char Length[256];

    PdfColorComponents()
    {
        for (int k = 0; k < 256; ++k) {
            char buf[PdfNumberMaxLength];
            Length[k] = static_cast<unsigned char>(PdfFormatNumber(k / 255.0, 3, buf));
            std::memcpy(Text[k], buf, Length[k]);
        }
    }
};

void AppendColor(PdfBytes &out, TColor color, const char (&op)[3])
{
    static const PdfColorComponents components;
    // Most calls repeat the colour before (a text colour, a frame colour):
    // its three components are written out once and copied after.
    struct LastColor
    {
        bool Known = false;
        TColor Color = clBlack;
        int Length = 0;
        char Text[3 * 8];
    };
    thread_local LastColor last;
    if (!last.Known || color != last.Color) {
        const QRgb rgb = ColorToQColor(color).rgb();
        const int parts[3] = {qRed(rgb), qGreen(rgb), qBlue(rgb)};
        int length = 0;
        for (int part : parts) {
            std::memcpy(last.Text + length, components.Text[part], components.Length[part]);
            length += components.Length[part];
            last.Text[length++] = ' ';
        }
        last.Length = length;
        last.Color = color;
        last.Known = true;
    }
    char *p = out.Reserve(sizeof last.Text + 3);
    std::memcpy(p, last.Text, sizeof last.Text);
    p += last.Length;
    *p++ = op[0];
    *p++ = op[1];
    *p++ = '\n';
    out.Commit(p);
}

// A glyph's adjustment in a TJ array: the same few values come back glyph
// after glyph (a font's width against the measured advance), so the text
// of each is kept by the value's bits, in a table per thread, and copied
// instead of being formatted again.
void AppendAdjustment(PdfBytes &out, double value)
{
    struct Entry
    {
        uint64_t Bits = 0;
        int Length = 0;  // 0: empty
        char Text[PdfNumberMaxLength];
    };
    thread_local TThreadTable<Entry, 256> known;
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Entry &e = known[(bits * 0x9E3779B97F4A7C15ull) >> 56];
    if (e.Length == 0 || e.Bits != bits) {
        e.Bits = bits;
        e.Length = PdfFormatNumber(value, 3, e.Text);
    }
    out.Append(e.Text, static_cast<size_t>(e.Length));
}

void AppendRect(PdfBytes &out, double x, double y, double w, double h)
{
    AppendNums(out, {x, y, w, h});
    out += " re\n";
}

void AppendIntRect(PdfBytes &out, int x, int y, int w, int h)
{
    out.AppendInt(x);
    out += ' ';
    out.AppendInt(y);
    out += ' ';
    out.AppendInt(w);
    out += ' ';
    out.AppendInt(h);
    out += " re\n";
}

// "x y w h re\nW n\n" at P, for values below 10^9 either way; the end.
constexpr size_t kClipRectLength = 4 * (PdfBytes::PdfSmallIntLength + 1) + 8;
char *PutClipRect(char *p, int x, int y, int w, int h)
{
    p = PdfBytes::PutInt(p, x);
    *p++ = ' ';
    p = PdfBytes::PutInt(p, y);
    *p++ = ' ';
    p = PdfBytes::PutInt(p, w);
    *p++ = ' ';
    p = PdfBytes::PutInt(p, h);
    return PdfBytes::Put(p, " re\nW n\n");
}

bool SmallInts(std::initializer_list<int> values)
{
    for (int v : values)
        if (v <= -1000000000 || v >= 1000000000)
            return false;
    return true;
}

} // namespace

PdfPagePainter::PdfPagePainter(PdfDocumentWriter *Writer)
    : FWriter(Writer), FState(std::make_unique<PdfDrawState>())
{
}

PdfPagePainter::~PdfPagePainter() = default;

void PdfPagePainter::StartPage(const PrintPageGeometry &Page)
{
    if (!(Page.WidthPoints > 0) || !(Page.HeightPoints > 0) || !std::isfinite(Page.WidthPoints)
        || !std::isfinite(Page.HeightPoints) || Page.DpiX <= 0 || Page.DpiY <= 0)
        throw EPrintError(QStringLiteral("Page without size: %1 x %2 points").arg(Page.WidthPoints).arg(Page.HeightPoints));
    // The document's fonts need the GUI application.
    DQNeedGuiApplication();
    FPainter.reset();
    FPicture.reset();
    FDrawn = PdfDrawnPagePtr(new PdfDrawnPage);
    FDrawn->Geometry = Page;
    ++FState->PageSerial;
    FOut.Clear();
    FTextOpen = false;
    FLineKnown = false;
    FFill.reset();
    FTextFont = nullptr;
    // Device pixels, y down, the origin at the printable area's corner.
    const double sx = 72.0 / Page.DpiX;
    const double sy = 72.0 / Page.DpiY;
    AppendNums(FOut, {sx, 0, 0, -sy, Page.OffsetX * sx, Page.HeightPoints - Page.OffsetY * sy});
    FOut += " cm\n";
}

PdfDrawnPagePtr PdfPagePainter::FinishPage()
{
    if (!FDrawn)
        throw EPrintError(QStringLiteral("No PDF page is being drawn"));
    FlushPainter();
    EndText();
    PdfDrawnPagePtr page = std::move(FDrawn);
    for (PdfDrawnPage::FontUse &use : page->Fonts) {
        const PdfDrawFont &font = *use.Font;
        use.Glyphs.reserve(use.Ids.size());
        for (quint32 glyph : use.Ids)
            use.Glyphs.push_back({glyph, font.Glyphs[glyph].Width, font.Glyphs[glyph].PageChar});
        use.Ids = {};
        use.Font = nullptr;
    }
    // A page whose names are all given is compressed here, on the thread
    // that drew it.
    if (page->Marked) {
        page->Content = QByteArray(FOut.View().data(), FOut.View().size());
    } else {
        page->Content = FState->Deflater.Packed(FOut.View(), PdfStreamKind::Content);
        page->Packed = true;
    }
    FOut.Clear();
    return page;
}

QPainter *PdfPagePainter::Painter()
{
    if (!FPainter) {
        FPicture = std::make_unique<QPicture>();
        FPainter = std::make_unique<QPainter>(FPicture.get());
    }
    return FPainter.get();
}

// What was painted goes onto the page as a picture over the content, at
// the device's resolution or less (at most 16 million pixels).
void PdfPagePainter::FlushPainter()
{
    if (!FPainter)
        return;
    FPainter->end();
    FPainter.reset();
    std::unique_ptr<QPicture> picture = std::move(FPicture);
    const QRect bounds = picture->boundingRect();
    if (bounds.isEmpty())
        return;
    const double scale = std::min(1.0, std::sqrt(16e6 / (double(bounds.width()) * bounds.height())));
    QImage image(std::max(1, int(bounds.width() * scale)), std::max(1, int(bounds.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.scale(scale, scale);
        p.translate(-bounds.left(), -bounds.top());
        picture->play(&p);
    }
    const int index = UseQImage(image);
    if (index == -1)
        return;
    EndText();
    FOut += "q\n";
    DrawImage(TRect{bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1}, index);
    FOut += "Q\n";
}

void PdfPagePainter::EndText()
{
    if (FTextOpen) {
        FOut += "ET\n";
        FTextOpen = false;
        FLineKnown = false;
    }
}

void PdfPagePainter::Begin(const TCanvas &Canvas, const TRect *Extra)
{
    EndText();
    const bool clipped = Canvas.HasClip();
    if (!clipped && Extra) {
        // The common case, a text in its own rectangle: one room check.
        const int w = std::max(0, Extra->Width()), h = std::max(0, Extra->Height());
        if (SmallInts({Extra->Left, Extra->Top, w, h})) {
            char *p = PdfBytes::Put(FOut.Reserve(2 + kClipRectLength), "q\n");
            FOut.Commit(PutClipRect(p, Extra->Left, Extra->Top, w, h));
            return;
        }
    }
    FOut += "q\n";
    if (clipped) {
        TRegion region;
        Canvas.GetClipRgn(region);
        const QList<TRect> rects = region.Rects();
        if (rects.isEmpty())
            FOut += "0 0 0 0 re\n";
        for (const TRect &r : rects)
            AppendIntRect(FOut, r.Left, r.Top, r.Width(), r.Height());
        FOut += "W n\n";
    }
    if (Extra) {
        const int w = std::max(0, Extra->Width()), h = std::max(0, Extra->Height());
        if (SmallInts({Extra->Left, Extra->Top, w, h})) {
            FOut.Commit(PutClipRect(FOut.Reserve(kClipRectLength), Extra->Left, Extra->Top, w, h));
            return;
        }
        AppendIntRect(FOut, Extra->Left, Extra->Top, w, h);
        FOut += "W n\n";
    }
}

void PdfPagePainter::End()
{
    FOut += "Q\n";
}

void PdfPagePainter::SetFill(TColor Color)
{
    AppendColor(FOut, Color, "rg");
}

void PdfPagePainter::SetStroke(TColor Color)
{
    AppendColor(FOut, Color, "RG");
}

bool PdfPagePainter::ApplyPen(const TCanvas &Canvas, bool SquareCapsWhenThick)
{
    if (!PenVisible(Canvas))
        return false;
    TColor color = Canvas.Pen()->Color();
    if (Canvas.Pen()->Mode() == pmBlack)
        color = clBlack;
    else if (Canvas.Pen()->Mode() == pmWhite)
        color = clWhite;
    SetStroke(color);
    const int w = PenWidth(Canvas);
    const QList<double> dashes = DQPenDashPattern(Canvas.Pen()->Style());
    // Thick lines end square; a one-pixel line ends at its end point.
    const bool square = w > 1 && (dashes.isEmpty() || SquareCapsWhenThick);
    FOut.AppendInt(w);
    FOut += square ? " w 0 j 2 J\n" : " w 0 j 0 J\n";
    if (!dashes.isEmpty()) {
        FOut += '[';
        for (double d : dashes) {
            FOut.AppendNumber(d);
            FOut += ' ';
        }
        FOut += "] 0 d\n";
    }
    return true;
}

bool PdfPagePainter::ApplyBrush(const TCanvas &Canvas)
{
    TBrush *brush = Canvas.Brush();
    const bool pattern = brush->Bitmap() && !brush->Bitmap()->Empty();
    if (!pattern && (brush->Style() == bsClear || brush->Color() == clNone))
        return false;
    if (!pattern && brush->Style() != bsSolid) {
        const QRgb rgb = ColorToQColor(brush->Color()).rgb();
        FOut += "/CsP cs ";
        AppendNums(FOut, {qRed(rgb) / 255.0, qGreen(rgb) / 255.0, qBlue(rgb) / 255.0});
        FOut += " /";
        PutPatternName(brush->Style());
        FOut += " scn\n";
        return true;
    }
    // A bitmap brush fills with the brush colour.
    SetFill(brush->Color() == clNone ? clBlack : brush->Color());
    return true;
}

void PdfPagePainter::PathRect(double X, double Y, double W, double H)
{
    AppendRect(FOut, X, Y, W, H);
}

void PdfPagePainter::PathArc(double Cx, double Cy, double Rx, double Ry, double StartDeg, double SpanDeg,
                             bool MoveFirst)
{
    // Angles counter-clockwise with y up; the page has y down.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(SpanDeg) / 90.0)));
    const double step = SpanDeg / segments * M_PI / 180.0;
    double a = StartDeg * M_PI / 180.0;
    auto pt = [&](double t, double &x, double &y) {
        x = Cx + Rx * std::cos(t);
        y = Cy - Ry * std::sin(t);
    };
    double x0, y0;
    pt(a, x0, y0);
    AppendNums(FOut, {x0, y0});
    FOut += MoveFirst ? " m\n" : " l\n";
    const double k = 4.0 / 3.0 * std::tan(step / 4.0);
    for (int i = 0; i < segments; ++i, a += step) {
        const double b = a + step;
        const double x1 = Cx + Rx * (std::cos(a) - k * std::sin(a));
        const double y1 = Cy - Ry * (std::sin(a) + k * std::cos(a));
        const double x2 = Cx + Rx * (std::cos(b) + k * std::sin(b));
        const double y2 = Cy - Ry * (std::sin(b) - k * std::cos(b));
        double x3, y3;
        pt(b, x3, y3);
        AppendNums(FOut, {x1, y1, x2, y2, x3, y3});
        FOut += " c\n";
    }
}

void PdfPagePainter::PathEllipse(double X, double Y, double W, double H)
{
    PathArc(X + W / 2, Y + H / 2, W / 2, H / 2, 0, 360, true);
    FOut += "h\n";
}

void PdfPagePainter::Polyline(const TCanvas &Canvas, const QList<TPoint> &Points)
{
    if (Points.size() < 2 || !PenVisible(Canvas))
        return;
    Begin(Canvas);
    ApplyPen(Canvas);
    QList<QPointF> poly;
    for (const TPoint &p : Points)
        poly.append(QPointF(p.X + 0.5, p.Y + 0.5));
    if (PenWidth(Canvas) == 1 && poly.size() == 2 && poly[0] != poly[1]) {
        // A one-pixel line leaves out its last pixel.
        const QPointF d = poly[1] - poly[0];
        const double len = std::max(std::abs(d.x()), std::abs(d.y()));
        poly[1] -= d / len * 0.5;
        poly[0] -= d / len * 0.5;
    }
    for (qsizetype i = 0; i < poly.size(); ++i) {
        AppendNums(FOut, {poly[i].x(), poly[i].y()});
        FOut += i == 0 ? " m\n" : " l\n";
    }
    FOut += "S\n";
    End();
}

void PdfPagePainter::Polygon(const TCanvas &Canvas, const QList<TPoint> &Points)
{
    if (Points.size() < 2)
        return;
    Begin(Canvas);
    auto path = [&](double d) {
        for (qsizetype i = 0; i < Points.size(); ++i) {
            AppendNums(FOut, {Points[i].X + d, Points[i].Y + d});
            FOut += i == 0 ? " m\n" : " l\n";
        }
        FOut += "h\n";
    };
    if (ApplyBrush(Canvas)) {
        path(0);
        FOut += "f*\n";
    }
    if (ApplyPen(Canvas)) {
        path(0.5);
        FOut += "S\n";
    }
    End();
}

void PdfPagePainter::Rectangle(const TCanvas &Canvas, const TRect &Rect)
{
    Begin(Canvas);
    const bool pen = PenVisible(Canvas);
    // Without a pen the filled area is one pixel smaller, as on the platform.
    if (ApplyBrush(Canvas)) {
        if (pen)
            PathRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
        else
            PathRect(Rect.Left, Rect.Top, Rect.Width() - 1, Rect.Height() - 1);
        FOut += "f\n";
    }
    if (pen) {
        const int w = PenWidth(Canvas);
        const double inset = (Canvas.Pen()->Style() == psInsideFrame && w > 1) ? (w - 1) / 2.0 : 0.0;
        const double x = Rect.Left + inset + 0.5;
        const double y = Rect.Top + inset + 0.5;
        const double ow = Rect.Width() - 1 - 2 * inset;
        const double oh = Rect.Height() - 1 - 2 * inset;
        ApplyPen(Canvas, true);
        if (ow <= 0 || oh <= 0) {
            AppendNums(FOut, {x, y});
            FOut += " m ";
            AppendNums(FOut, {x + ow, y + oh});
            FOut += " l S\n";
        } else {
            PathRect(x, y, ow, oh);
            FOut += "S\n";
        }
    }
    End();
}

void PdfPagePainter::RoundRect(const TCanvas &Canvas, const TRect &Rect, int EllipseWidth, int EllipseHeight)
{
    Begin(Canvas);
    const double x = Rect.Left + 0.5;
    const double y = Rect.Top + 0.5;
    const double w = Rect.Width() - 1;
    const double h = Rect.Height() - 1;
    const double rx = std::min(std::abs(EllipseWidth / 2.0), w / 2);
    const double ry = std::min(std::abs(EllipseHeight / 2.0), h / 2);
    auto path = [&] {
        if (rx <= 0 || ry <= 0) {
            PathRect(x, y, w, h);
            return;
        }
        PathArc(x + w - rx, y + ry, rx, ry, 0, 90, true);
        PathArc(x + rx, y + ry, rx, ry, 90, 90, false);
        PathArc(x + rx, y + h - ry, rx, ry, 180, 90, false);
        PathArc(x + w - rx, y + h - ry, rx, ry, 270, 90, false);
        FOut += "h\n";
    };
    const bool fill = ApplyBrush(Canvas);
    const bool stroke = ApplyPen(Canvas);
    if (fill || stroke) {
        path();
        FOut += fill && stroke ? "B\n" : fill ? "f\n" : "S\n";
    }
    End();
}

void PdfPagePainter::Ellipse(const TCanvas &Canvas, const TRect &Rect)
{
    Begin(Canvas);
    const int pw = PenWidth(Canvas);
    const double inset = (PenVisible(Canvas) && Canvas.Pen()->Style() == psInsideFrame && pw > 1) ? (pw - 1) / 2.0 : 0.0;
    const bool fill = ApplyBrush(Canvas);
    const bool stroke = ApplyPen(Canvas);
    if (fill || stroke) {
        PathEllipse(Rect.Left + inset + 0.5, Rect.Top + inset + 0.5, Rect.Width() - 1 - 2 * inset,
                    Rect.Height() - 1 - 2 * inset);
        FOut += fill && stroke ? "B\n" : fill ? "f\n" : "S\n";
    }
    End();
}

void PdfPagePainter::Arc(const TCanvas &Canvas, TArcKind Kind, const TRect &Rect, const TPoint &Start,
                         const TPoint &EndPoint)
{
    const double x = Rect.Left + 0.5;
    const double y = Rect.Top + 0.5;
    const double w = Rect.Width() - 1;
    const double h = Rect.Height() - 1;
    const double cx = Rect.Left + w / 2;
    const double cy = Rect.Top + h / 2;
    const double a0 = RayAngle(cx, cy, Start);
    double span = RayAngle(cx, cy, EndPoint) - a0;
    if (span <= 0)
        span += 360;
    Begin(Canvas);
    const bool fill = Kind != TArcKind::Arc && ApplyBrush(Canvas);
    const bool stroke = ApplyPen(Canvas);
    if (fill || stroke) {
        if (Kind == TArcKind::Pie) {
            AppendNums(FOut, {x + w / 2, y + h / 2});
            FOut += " m\n";
            PathArc(x + w / 2, y + h / 2, w / 2, h / 2, a0, span, false);
            FOut += "h\n";
        } else {
            PathArc(x + w / 2, y + h / 2, w / 2, h / 2, a0, span, true);
            if (Kind == TArcKind::Chord)
                FOut += "h\n";
        }
        FOut += fill && stroke ? "B\n" : fill ? "f\n" : "S\n";
    }
    End();
}

void PdfPagePainter::FillRect(const TCanvas &Canvas, const TRect &Rect)
{
    Begin(Canvas);
    if (ApplyBrush(Canvas)) {
        PathRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
        FOut += "f\n";
    }
    End();
}

void PdfPagePainter::FrameRect(const TCanvas &Canvas, const TRect &Rect)
{
    if (Canvas.Brush()->Style() == bsClear)
        return;
    Begin(Canvas);
    SetFill(Canvas.Brush()->Color());
    const int w = Rect.Width();
    const int h = Rect.Height();
    PathRect(Rect.Left, Rect.Top, w, 1);
    PathRect(Rect.Left, Rect.Bottom - 1, w, 1);
    PathRect(Rect.Left, Rect.Top, 1, h);
    PathRect(Rect.Right - 1, Rect.Top, 1, h);
    FOut += "f\n";
    End();
}

void PdfPagePainter::FocusRect(const TCanvas &Canvas, const TRect &Rect)
{
    Begin(Canvas);
    FOut += "0 0 0 RG 1 w 0 J [1 2] 0 d\n";
    PathRect(Rect.Left + 0.5, Rect.Top + 0.5, Rect.Width() - 1, Rect.Height() - 1);
    FOut += "S\n";
    End();
}

void PdfPagePainter::DrawImage(const TRect &Rect, int Image)
{
    if (Image == -1)
        return;
    AppendNums(FOut, {double(Rect.Width()), 0, 0, double(-Rect.Height()), double(Rect.Left), double(Rect.Bottom)});
    FOut += " cm /";
    PutImageName(Image);
    FOut += " Do\n";
}

void PdfPagePainter::StretchDraw(const TCanvas &Canvas, const TRect &Rect, TGraphic *Graphic)
{
    const int image = UseImage(Graphic, Rect);
    if (image == -1)
        return;
    Begin(Canvas);
    DrawImage(Rect, image);
    End();
}

void PdfPagePainter::CopyRect(const TCanvas &Canvas, const TRect &Dest, TCanvas *Source, const TRect &SourceRect)
{
    auto *src = dynamic_cast<TQtCanvas *>(Source);
    QImage *srcImage = src ? src->Image() : nullptr;
    if (!srcImage)
        return;
    const qint64 w = qint64(SourceRect.Right) - SourceRect.Left;
    const qint64 h = qint64(SourceRect.Bottom) - SourceRect.Top;
    if (w * h > kMaxGraphicPixels)
        throw EInvalidGraphicOperation(QStringLiteral("Source rectangle %1 x %2 is too large").arg(w).arg(h));
    const int image = UseQImage(srcImage->copy(SourceRect.ToQRect()));
    if (image == -1)
        return;
    Begin(Canvas);
    DrawImage(Dest, image);
    End();
}

void PdfPagePainter::BrushCopy(const TCanvas &Canvas, const TRect &Dest, TBitmap *Bitmap, const TRect &Source,
                               TColor Color)
{
    const qint64 sw = qint64(Source.Right) - Source.Left;
    const qint64 sh = qint64(Source.Bottom) - Source.Top;
    if (sw * sh > kMaxGraphicPixels)
        throw EInvalidGraphicOperation(QStringLiteral("Source rectangle %1 x %2 is too large").arg(sw).arg(sh));
    QImage part = Bitmap->ToImage().copy(Source.ToQRect()).convertToFormat(QImage::Format_ARGB32);
    const QRgb from = ColorToQColor(Color).rgb() & 0xFFFFFF;
    const QRgb to = ColorToQColor(Canvas.Brush()->Color()).rgb();
    for (int y = 0; y < part.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
            if ((line[x] & 0xFFFFFF) == from)
                line[x] = to;
    }
    const int image = UseQImage(part);
    if (image == -1)
        return;
    Begin(Canvas);
    DrawImage(Dest, image);
    End();
}

PdfDrawFont &PdfPagePainter::UseFont(const PdfFaceFont &Face, const TFontSpec &Spec, QStringView Text)
{
    if (&Face != FLastFace) {
        PdfDrawFont *&known = FState->FontsByFace[&Face];
        if (!known) {
            std::shared_ptr<PdfDrawFont> &slot = FState->Fonts[Face.Key];
            if (!slot) {
                slot = std::make_shared<PdfDrawFont>();
                slot->Key = Face.Key;
                slot->Spec = Spec;
                slot->Text = Text.toString();
                slot->Units = Face.Units;
                slot->Embeddable = Face.Embeddable;
            }
            known = slot.get();
        }
        FLastFace = &Face;
        FLastFont = known;
    }
    PdfDrawFont &font = *FLastFont;
    if (font.PageStamp != FState->PageSerial) {
        font.PageStamp = FState->PageSerial;
        font.Local = static_cast<int>(FDrawn->Fonts.size());
        PdfDrawnPage::FontUse use;
        use.Key = font.Key;
        use.Spec = font.Spec;
        use.Text = font.Text;
        use.Units = font.Units;
        use.Embeddable = font.Embeddable;
        use.Font = &font;
        FDrawn->Fonts.push_back(std::move(use));
        if (font.Doc < 0)
            font.Doc = FWriter->KnownFont(font.Key);
    }
    return font;
}

void PdfPagePainter::TextOut(const TCanvas &Canvas, const TTextOutput &o)
{
    const bool turned = o.Font.Orientation % 3600 != 0;
    // A turned text is drawn in its own space (its cell's top-left at the
    // origin, turned by the escapement, y down); any other in the page's,
    // from its cell's top-left.
    const double ox = turned ? 0 : o.Origin.X;
    const double oy = turned ? 0 : o.Origin.Y;

    PdfThreadFace &face = PdfThreadFace::For(o.Font);

    // The glyph runs first, into FText: every glyph at its measured
    // position, runs of glyphs of one font on one line as one TJ, with the
    // difference between the font's advance and the measured one as the
    // adjustment. The font set before the text (on the page or in the saved
    // state the text opens) is not set again.
    FText.Clear();
    const PdfDrawFont *textFont = FTextFont;
    double textSize = FTextSize;
    const PdfFaceFont *runFont = nullptr;
    PdfDrawFont *docFont = nullptr;  // the document's, as this painter sees it
    const uint64_t serial = FState->PageSerial;
    double size = 0;
    bool inRun = false;
    double penX = 0;      // where the viewer's pen stands after the last glyph
    double lineY = 0;
    bool glyphLast = false;  // the run's last item is a glyph string
    bool emboldened = false;
    bool synthetic = false;  // a run emboldened or slanted
    double skew = 0;
    // The text's first text matrix and its last one. The first is left
    // out of FText (firstTm is where it goes) until it is known whether the
    // text moves there from the text before.
    qsizetype firstTm = -1;
    double firstX = 0, firstY = 0, firstSkew = 0;
    double lastX = 0, lastY = 0, lastSkew = 0;
    auto putMatrix = [](PdfBytes &Out, double Skew, double X, double Y) {
        AppendNums(Out, {1, 0, Skew, -1, X, Y});
        Out += " Tm ";
    };
    // FText onto the page, its first text matrix put in (or, with Move, a
    // move there from the line that starts at FLineX, FLineY).
    auto putText = [&](bool Move) {
        const QByteArrayView text = FText.View();
        if (firstTm < 0) {
            FOut += text;
            return;
        }
        FOut += text.first(firstTm);
        if (Move) {
            char *p = FOut.Reserve(2 * PdfBytes::PdfSmallIntLength + 5);
            p = PdfBytes::PutInt(p, int(firstX) - int(FLineX));
            *p++ = ' ';
            p = PdfBytes::PutInt(p, int(FLineY) - int(firstY));
            FOut.Commit(PdfBytes::Put(p, " Td "));
        } else {
            putMatrix(FOut, firstSkew, firstX, firstY);
        }
        FOut += text.sliced(firstTm);
    };
    // Where the glyphs drawn put ink (empty while right < left).
    double inkLeft = 0, inkTop = 0, inkRight = -1, inkBottom = -1;
    struct OutlineGlyph
    {
        const QPainterPath *Path;
        QPointF At;  // on the baseline
    };
    std::vector<OutlineGlyph> shapes;
    auto closeRun = [&] {
        if (inRun)
            FText += "] TJ\n";
        inRun = false;
    };
    int x = 0;
    const qsizetype n = o.Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t ch;
        qsizetype length;
        const bool drawn = PdfSharedFace::Drawn(o.Text, i, ch, length);
        const bool pair = length == 2;
        if (drawn) {
            const PdfShapedChar &g = face.Glyphs(ch, o.Text, i, length);
            if (g.Font) {
                if (g.Font != runFont) {
                    closeRun();
                    runFont = g.Font;
                    docFont = &UseFont(*runFont, face.Spec(), QStringView(o.Text).mid(i, pair ? 2 : 1));
                    size = runFont->PixelSize;
                    if (docFont != textFont || size != textSize) {
                        FText += '/';
                        if (docFont->Doc >= 0) {
                            FText += 'F';
                            FText.AppendInt(docFont->Doc + 1);
                        } else {
                            AppendMark(FText, kMarkFont, size_t(docFont->Local));
                            FDrawn->Marked = true;
                        }
                        FText += ' ';
                        FText.AppendNumber(size);
                        FText += " Tf\n";
                        textFont = docFont;
                        textSize = size;
                    }
                    // A font without a bold or italic face is emboldened
                    // and slanted as the screen does it.
                    const bool embolden = runFont->SynthBold;
                    if (embolden != emboldened) {
                        if (embolden) {
                            AppendColor(FText, o.Color, "RG");
                            FText.AppendNumber(size / 64.0);
                            FText += " w 0 j 2 Tr\n";
                        } else {
                            FText += "0 Tr\n";
                        }
                        emboldened = embolden;
                    }
                    skew = runFont->SynthItalic ? 0.2126 : 0.0;
                    synthetic = synthetic || runFont->SynthBold || runFont->SynthItalic;
                }
                PdfDrawFont &font = *docFont;
                if (!font.Embeddable)
                    for (qsizetype k = 0; k < g.Glyphs.size(); ++k)
                        shapes.push_back({&g.Outlines[size_t(k)], QPointF(ox + x + g.Offsets[k].x(),
                                                                          oy + o.Metric.Ascent + g.Offsets[k].y())});
                else if (!g.Ink.isEmpty()) {
                    const double left = ox + x + g.Ink.left(), top = oy + o.Metric.Ascent + g.Ink.top();
                    const double right = left + g.Ink.width(), bottom = top + g.Ink.height();
                    if (inkRight < inkLeft) {
                        inkLeft = left, inkTop = top, inkRight = right, inkBottom = bottom;
                    } else {
                        inkLeft = std::min(inkLeft, left), inkTop = std::min(inkTop, top);
                        inkRight = std::max(inkRight, right), inkBottom = std::max(inkBottom, bottom);
                    }
                }
                for (qsizetype k = 0; font.Embeddable && k < g.Glyphs.size(); ++k) {
                    const double gx = ox + x + g.Offsets[k].x();
                    const double gy = oy + o.Metric.Ascent + g.Offsets[k].y();
                    if (!inRun || gy != lineY) {
                        closeRun();
                        if (firstTm < 0) {
                            firstTm = qsizetype(FText.Size());
                            firstX = gx, firstY = gy, firstSkew = skew;
                        } else {
                            putMatrix(FText, skew, gx, gy);
                        }
                        lastX = gx, lastY = gy, lastSkew = skew;
                        FText += '[';
                        glyphLast = false;
                        lineY = gy;
                        penX = gx;
                        inRun = true;
                    }
                    if (std::abs(gx - penX) > 1e-6) {
                        // Positive numbers move left, in thousandths of the size.
                        AppendAdjustment(FText, (penX - gx) * 1000.0 / size);
                        penX = gx;
                        glyphLast = false;
                    }
                    const quint32 glyph = g.Glyphs[k];
                    const int width = g.Widths[k];
                    PdfDrawFont::Glyph &met = font.Meet(glyph, width);
                    if (met.Stamp != serial) {
                        met.Stamp = serial;
                        met.PageChar = 0;
                        FDrawn->Fonts[size_t(font.Local)].Ids.push_back(glyph);
                    }
                    if (!met.PageChar && g.Glyphs.size() == 1)
                        met.PageChar = ch;
                    // Consecutive glyphs share one string.
                    FText.AppendGlyph(glyph, glyphLast);
                    glyphLast = true;
                    penX += width * size / 1000.0;
                }
            }
        }
        x += o.Advances.value(i);
        if (pair) {
            x += o.Advances.value(i + 1);
            ++i;
        }
    }
    closeRun();

    const bool background = o.BkMode == bkOpaque && o.BkColor != clNone && !o.Text.isEmpty();
    const bool lines = o.Font.Underline() || o.Font.StrikeOut();
    // The clip is left out where the glyphs lie well inside it (two pixels
    // of room for the hinted boxes against the outlines drawn).
    constexpr double kInkRoom = 2;
    const bool clipNeeded = (o.Options & etoClipped)
        && inkRight >= inkLeft
        && (inkLeft - kInkRoom < o.ClipRect.Left || inkTop - kInkRoom < o.ClipRect.Top
            || inkRight + kInkRoom > o.ClipRect.Right || inkBottom + kInkRoom > o.ClipRect.Bottom);
    if (!turned && !clipNeeded && !Canvas.HasClip() && !(o.Options & etoOpaque) && !background && !lines
        && !synthetic && shapes.empty()) {
        if (FText.Size() == 0)
            return;
        if (!FTextOpen) {
            FOut += "BT\n";
            FTextOpen = true;
        }
        if (FFill != o.Color) {
            SetFill(o.Color);
            FFill = o.Color;
        }
        // The first line moves from the last line of the text before,
        // where both lie on whole pixels (so that the viewer adds up the
        // very numbers written).
        auto whole = [](double v) { return v > -1e6 && v < 1e6 && double(int(v)) == v; };
        putText(FLineKnown && firstSkew == 0 && whole(firstX) && whole(firstY));
        if (firstTm >= 0) {
            FLineKnown = lastSkew == 0 && whole(lastX) && whole(lastY);
            FLineX = lastX;
            FLineY = lastY;
        }
        FTextFont = textFont;
        FTextSize = textSize;
        return;
    }

    Begin(Canvas, (o.Options & etoClipped) ? &o.ClipRect : nullptr);
    if (o.Options & etoOpaque) {
        SetFill(o.BkColor);
        PathRect(o.ClipRect.Left, o.ClipRect.Top, o.ClipRect.Width(), o.ClipRect.Height());
        FOut += "f\n";
    }
    if (o.Text.isEmpty()) {
        End();
        return;
    }
    if (turned) {
        const double a = -o.Font.Orientation / 10.0 * M_PI / 180.0;
        AppendNums(FOut, {std::cos(a), std::sin(a), -std::sin(a), std::cos(a), double(o.Origin.X), double(o.Origin.Y)});
        FOut += " cm\n";
    }
    if (background) {
        SetFill(o.BkColor);
        PathRect(ox, oy, o.Width, o.Metric.Height);
        FOut += "f\n";
    }
    SetFill(o.Color);
    if (FText.Size() != 0) {
        FOut += "BT\n";
        putText(false);
        FOut += "ET\n";
    }
    for (const OutlineGlyph &shape : shapes) {
        const QPainterPath &path = *shape.Path;
        auto point = [&](int e) {
            const QPainterPath::Element el = path.elementAt(e);
            FOut.AppendNumber(el.x + shape.At.x());
            FOut += ' ';
            FOut.AppendNumber(el.y + shape.At.y());
        };
        for (int e = 0; e < path.elementCount(); ++e) {
            const QPainterPath::Element el = path.elementAt(e);
            if (el.type == QPainterPath::CurveToElement && e + 2 < path.elementCount()) {
                point(e);
                FOut += ' ';
                point(e + 1);
                FOut += ' ';
                point(e + 2);
                FOut += " c\n";
                e += 2;
            } else {
                point(e);
                FOut += el.isMoveTo() ? " m\n" : " l\n";
            }
        }
        FOut += "f\n";
    }

    if (lines) {
        const PdfTextLines &metrics = face.Lines();
        const int thickness = metrics.Thickness;
        if (o.Font.Underline()) {
            const int y = o.Metric.Ascent + metrics.UnderlinePos;
            PathRect(ox, oy + std::min(y, o.Metric.Height - thickness), o.Width, thickness);
        }
        if (o.Font.StrikeOut()) {
            const int y = o.Metric.Ascent - metrics.StrikeOutPos;
            PathRect(ox, oy + y, o.Width, thickness);
        }
        FOut += "f\n";
    }
    End();
}
