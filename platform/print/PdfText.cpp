// Text on PDF pages: each text font's characters shaped once for the
// process and shared by the threads that draw pages, the painter's text
// (glyph runs in text objects, underline and strike-out), and the fonts the
// document embeds (CID fonts subset to the glyphs used, their widths and
// ToUnicode maps).
#include "platform/print/PdfDocument.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QtEndian>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/core/GuiOnDemand.h"
#include "platform/core/ThreadTable.h"
#include "platform/gui/CharGlyphs.h"
#include "platform/gui/QtCanvas.h"
#include "platform/print/PdfDocumentParts.h"
#include "platform/print/PdfFontSubset.h"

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

namespace {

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

} // namespace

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
    // Glyphs set further apart than the font sets them (the measured
    // advances against the drawn face's, a bold made by stroking) read as
    // words apart to a reader that guesses spaces from gaps: such a text
    // carries its printed text along (ActualText), so that it is searched
    // and copied as printed.
    bool spread = false;
    bool blank = false;  // a character drawn as nothing (a space) since the last glyph
    // FText onto the page, its first text matrix put in (or, with Move, a
    // move there from the line that starts at FLineX, FLineY).
    auto putGlyphs = [&](bool Move) {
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
    auto putText = [&](bool Move) {
        if (!spread) {
            putGlyphs(Move);
            return;
        }
        static const char hex[] = "0123456789ABCDEF";
        FOut += "/Span <</ActualText <FEFF";
        for (const QChar c : o.Text) {
            const char16_t u = c.unicode();
            FOut += hex[(u >> 12) & 15];
            FOut += hex[(u >> 8) & 15];
            FOut += hex[(u >> 4) & 15];
            FOut += hex[u & 15];
        }
        FOut += ">>> BDC\n";
        putGlyphs(Move);
        FOut += "EMC\n";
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
                        // Readers begin to see a space at a tenth of the
                        // size; where the text has one, the gap is meant.
                        if (gx - penX > 0.08 * size && !blank)
                            spread = true;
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
                    blank = false;
                    penX += width * size / 1000.0;
                }
            }
        }
        if (!drawn)
            blank = true;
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
