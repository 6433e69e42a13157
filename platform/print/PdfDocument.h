#pragma once
// A PDF document written directly, page by page, to a device: each page's
// content stream is compressed and written when the page ends, so memory
// stays flat however many pages there are. Page boxes are the exact paper
// sizes in points. Text goes out as glyphs of embedded fonts (CID-keyed,
// Identity-H, subset to the glyphs used with their ids kept, and a
// ToUnicode map so that the text can be searched and copied); JPEG
// pictures keep their bytes, other pictures are compressed with zlib.
//
// The drawing of a page (PdfPagePainter) reads pen, brush, clip and copy
// mode from the canvas that draws, and follows the pixel rules of the
// image canvas (TQtCanvas), so that a page looks the same on screen and in
// the file.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <mutex>
#include <vector>

#include "platform/gui/Canvas.h"
#include "platform/print/PrintBackend.h"

class QIODevice;
class QImage;
class QRawFont;
class QPainter;
class QPicture;
class TGraphic;
class PdfDocumentWriter;
struct PdfDeflater;
// What a stream holds, which picks its encoder: page content, and a font's
// program and character map, go through the fast one each thread keeps
// warm; picture bits through libdeflate's, made when first needed.
enum class PdfStreamKind { Content, Font, Picture };

// Numbers as PDF writes them: at most three (or Decimals, clamped to 0..4)
// decimals, rounded half away from zero, no trailing zeros, no exponent;
// "0" for values that are not finite or beyond a trillion. Writes the
// number at the start of Out, which must have room for PdfNumberMaxLength
// bytes (all of them may be overwritten), and returns its length.
inline constexpr int PdfNumberMaxLength = 24;
int PdfFormatNumber(double Value, int Decimals, char *Out);

// A byte buffer that grows by doubling, for content streams: appending is
// inline (a capacity check and a copy), numbers and glyph ids are written
// in place.
class PdfBytes
{
public:
    PdfBytes() = default;
    PdfBytes(const PdfBytes &) = delete;
    PdfBytes &operator=(const PdfBytes &) = delete;

    void Append(const char *Data, size_t Length)
    {
        Ensure(Length);
        std::memcpy(FData.get() + FSize, Data, Length);
        FSize += Length;
    }
    PdfBytes &operator+=(QByteArrayView Bytes)
    {
        Append(Bytes.data(), static_cast<size_t>(Bytes.size()));
        return *this;
    }
    // A literal's length is known where it is written: no search for its end.
    template <size_t N> PdfBytes &operator+=(const char (&Text)[N])
    {
        static_assert(N > 0);
        Ensure(N - 1);
        std::memcpy(FData.get() + FSize, Text, N - 1);
        FSize += N - 1;
        return *this;
    }
    PdfBytes &operator+=(char Byte)
    {
        Ensure(1);
        FData[FSize++] = Byte;
        return *this;
    }
    void AppendNumber(double Value, int Decimals = 3)
    {
        // Most numbers are whole pixels: written as the integers they are
        // (PdfFormatNumber writes a whole value with the same digits).
        if (Value >= -1e9 && Value <= 1e9) {
            const int whole = static_cast<int>(Value);
            if (static_cast<double>(whole) == Value) {
                AppendInt(whole);
                return;
            }
        }
        Ensure(PdfNumberMaxLength);
        FSize += static_cast<size_t>(PdfFormatNumber(Value, Decimals, FData.get() + FSize));
    }
    void AppendInt(long long Value)
    {
        if (Value > -1000000000 && Value < 1000000000) {
            Ensure(PdfSmallIntLength);
            FSize = static_cast<size_t>(PutInt(FData.get() + FSize, Value) - FData.get());
            return;
        }
        AppendLong(Value);
    }
    // Four upper-case hex digits of the low 16 bits.
    void AppendHex4(unsigned Value)
    {
        static constexpr char digits[] = "0123456789ABCDEF";
        Ensure(4);
        char *p = FData.get() + FSize;
        p[0] = digits[(Value >> 12) & 15];
        p[1] = digits[(Value >> 8) & 15];
        p[2] = digits[(Value >> 4) & 15];
        p[3] = digits[Value & 15];
        FSize += 4;
    }
    // A glyph id as four hex digits in angle brackets, or, with Join, added
    // to the string just before (whose closing bracket moves after it).
    void AppendGlyph(unsigned Glyph, bool Join)
    {
        static constexpr char digits[] = "0123456789ABCDEF";
        Ensure(6);
        char *p = FData.get() + FSize;
        if (Join)
            --p;
        else
            *p++ = '<';
        p[0] = digits[(Glyph >> 12) & 15];
        p[1] = digits[(Glyph >> 8) & 15];
        p[2] = digits[(Glyph >> 4) & 15];
        p[3] = digits[Glyph & 15];
        p[4] = '>';
        FSize = static_cast<size_t>(p + 5 - FData.get());
    }
    // Room for Length bytes, written from the pointer returned without
    // further checks and taken in with Commit.
    char *Reserve(size_t Length)
    {
        Ensure(Length);
        return FData.get() + FSize;
    }
    void Commit(const char *End) { FSize = static_cast<size_t>(End - FData.get()); }

    // The most PutInt writes.
    static constexpr size_t PdfSmallIntLength = 10;
    // Two decimal digits per entry: "00" "01" ... "99".
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
    // Writes Value (less than 10^9 either way) at P; returns the end. Pixel
    // positions and sizes, below 10000, are written in place.
    Q_ALWAYS_INLINE static char *PutInt(char *P, long long Value)
    {
        if (static_cast<unsigned long long>(Value) >= 10000)
            return PutLongerInt(P, Value);
        const auto v = static_cast<unsigned>(Value);
        if (v < 10) {
            *P = char('0' + v);
            return P + 1;
        }
        if (v < 100) {
            std::memcpy(P, kPairs + v * 2, 2);
            return P + 2;
        }
        const unsigned high = v / 100, low = (v % 100) * 2;
        if (high < 10) {
            *P = char('0' + high);
            std::memcpy(P + 1, kPairs + low, 2);
            return P + 3;
        }
        std::memcpy(P, kPairs + high * 2, 2);
        std::memcpy(P + 2, kPairs + low, 2);
        return P + 4;
    }
    // The same for any value: the digits two at a time from the last,
    // their count known first.
    static char *PutLongerInt(char *P, long long Value)
    {
        if (Value < 0) {
            *P++ = '-';
            Value = -Value;
        }
        auto v = static_cast<unsigned>(Value);
        const int length = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : v < 10000 ? 4 : v < 100000 ? 5
                         : v < 1000000 ? 6 : v < 10000000 ? 7 : v < 100000000 ? 8 : 9;
        char *const end = P + length;
        char *e = end;
        while (v >= 100) {
            const unsigned r = (v % 100) * 2;
            v /= 100;
            *--e = kPairs[r + 1];
            *--e = kPairs[r];
        }
        if (v >= 10) {
            *--e = kPairs[v * 2 + 1];
            *--e = kPairs[v * 2];
        } else {
            *--e = char('0' + v);
        }
        return end;
    }
    // Writes a literal at P; returns the end.
    template <size_t N> static char *Put(char *P, const char (&Text)[N])
    {
        std::memcpy(P, Text, N - 1);
        return P + N - 1;
    }
    void Chop(size_t Length) { FSize -= std::min(Length, FSize); }
    void Clear() { FSize = 0; }
    size_t Size() const { return FSize; }
    QByteArrayView View() const { return QByteArrayView(FData.get(), static_cast<qsizetype>(FSize)); }

private:
    void Ensure(size_t Length)
    {
        if (FCapacity - FSize < Length)
            Grow(Length);
    }
    void Grow(size_t Length);
    void AppendLong(long long Value);

    std::unique_ptr<char[]> FData;
    size_t FSize = 0;
    size_t FCapacity = 0;
};

// What the pages drawn by one painter keep from page to page: the glyph
// widths of the fonts, the resource names the document has given already,
// a compressor. Each painter has its own, so painters on different threads
// share nothing but the document's table of given names.
struct PdfDrawState;
struct PdfDrawFont;
struct PdfFaceFont;
// A page drawn apart from its document (PdfPagePainter::FinishPage): its
// content, compressed unless it still holds marks where resource names go,
// and the fonts, pictures and patterns it uses in order of first use.
struct PdfDrawnPage;
struct PdfDrawnPageFree
{
    void operator()(PdfDrawnPage *Page) const;
};
using PdfDrawnPagePtr = std::unique_ptr<PdfDrawnPage, PdfDrawnPageFree>;

// The content of one page, in device pixels (origin at the printable
// area's corner, y down). Every call takes the canvas whose state it uses.
//
// A painter draws on its own: the names of fonts, pictures and patterns
// the document has not given yet are left as marks, and the document puts
// them in when it takes the page (PdfDocumentWriter::AppendPage), in page
// order. So pages can be drawn on several threads, one painter each, and
// the file is the same byte for byte as when they are drawn one by one.
class PdfPagePainter
{
public:
    void Polyline(const TCanvas &Canvas, const QList<TPoint> &Points);
    void Polygon(const TCanvas &Canvas, const QList<TPoint> &Points);
    void Rectangle(const TCanvas &Canvas, const TRect &Rect);
    void RoundRect(const TCanvas &Canvas, const TRect &Rect, int EllipseWidth, int EllipseHeight);
    void Ellipse(const TCanvas &Canvas, const TRect &Rect);
    void Arc(const TCanvas &Canvas, TArcKind Kind, const TRect &Rect, const TPoint &Start, const TPoint &End);
    void FillRect(const TCanvas &Canvas, const TRect &Rect);
    void FrameRect(const TCanvas &Canvas, const TRect &Rect);
    void FocusRect(const TCanvas &Canvas, const TRect &Rect);
    void TextOut(const TCanvas &Canvas, const TTextOutput &Output);
    void StretchDraw(const TCanvas &Canvas, const TRect &Rect, TGraphic *Graphic);
    // Pixels copied from another canvas with a picture of their own (an
    // image canvas); others have nothing to copy.
    void CopyRect(const TCanvas &Canvas, const TRect &Dest, TCanvas *Source, const TRect &SourceRect);
    void BrushCopy(const TCanvas &Canvas, const TRect &Dest, TBitmap *Bitmap, const TRect &Source, TColor Color);
    // A painter for drawing that does not come through a canvas, in device
    // pixels; what it paints goes onto the page as a picture when the page
    // ends.
    QPainter *Painter();

    // A new page of the given geometry (see PdfDocumentWriter::BeginPage);
    // drops a page not finished. EPrintError for a page without size.
    void StartPage(const PrintPageGeometry &Page);
    // The page drawn since StartPage, for the document's AppendPage; the
    // painter is ready for the next page.
    PdfDrawnPagePtr FinishPage();
    ~PdfPagePainter();

private:
    friend class PdfDocumentWriter;
    explicit PdfPagePainter(PdfDocumentWriter *Writer);

    // Opens a graphics state clipped to the canvas's clip (and Extra);
    // ends the text object TextOut left open.
    void Begin(const TCanvas &Canvas, const TRect *Extra = nullptr);
    void EndText();
    void End();
    void SetFill(TColor Color);
    void SetStroke(TColor Color);
    // Sets the stroke colour, width, caps and dashes of the canvas pen;
    // false when the pen draws nothing.
    bool ApplyPen(const TCanvas &Canvas, bool SquareCapsWhenThick = false);
    // Sets the fill of the canvas brush; false for a clear brush.
    bool ApplyBrush(const TCanvas &Canvas);
    void PathRect(double X, double Y, double W, double H);
    void PathEllipse(double X, double Y, double W, double H);
    void PathArc(double Cx, double Cy, double Rx, double Ry, double StartDeg, double SpanDeg, bool MoveFirst);
    // Draws a picture resource (UseImage) into Rect.
    void DrawImage(const TRect &Rect, int Image);

    // Resources of the page, each a name for the content: the document's
    // when it has given one, else a mark the document replaces. Each
    // returns a handle for Put*Name, -1 for nothing to draw.
    int UseImage(TGraphic *Graphic, const TRect &Rect);
    int UseQImage(const QImage &Image);
    int FindImage(const QByteArray &Key);
    void PutImageName(int Image);
    // The pattern of a hatched brush on the page's grid; writes its name.
    void PutPatternName(TBrushStyle Style);
    // The document font of a glyph run's font, by Key (family and style),
    // counted as used by the page.
    // The painter's document font of Font, one of the fonts that serve the
    // character Text in a font of Spec, counted as used by the page.
    PdfDrawFont &UseFont(const PdfFaceFont &Font, const TFontSpec &Spec, QStringView Text);

    void FlushPainter();

    PdfDocumentWriter *FWriter;
    std::unique_ptr<PdfDrawState> FState;
    PdfDrawnPagePtr FDrawn;
    PdfBytes FOut;
    // Plain text (no clip its glyphs reach, no turn, no background, no
    // lines, nothing emboldened) goes straight onto the page, outside any
    // saved state: one text object holds such texts one after another
    // until something else is drawn, and the colour and font they set stay
    // for the next. What is set there, as far as it is known:
    bool FTextOpen = false;  // a BT without its ET
    std::optional<TColor> FFill;
    const PdfDrawFont *FTextFont = nullptr;
    double FTextSize = 0;
    // Where the open text object's last line starts, when its line matrix
    // is [1 0 0 -1 X Y] with whole X and Y: the next plain text moves from
    // there (Td) instead of setting a matrix of its own.
    bool FLineKnown = false;
    double FLineX = 0, FLineY = 0;
    PdfBytes FText;  // a text's runs, written before it is known which way it goes
    // The face UseFont was asked for last and its font (a face keeps its
    // font for the painter's life): text after text in one font.
    const PdfFaceFont *FLastFace = nullptr;
    PdfDrawFont *FLastFont = nullptr;
    std::unique_ptr<QPicture> FPicture;
    std::unique_ptr<QPainter> FPainter;
};

class PdfDocumentWriter
{
public:
    // Writes to Device (open for writing; not owned) as pages are ended.
    explicit PdfDocumentWriter(QIODevice *Device);
    ~PdfDocumentWriter();
    PdfDocumentWriter(const PdfDocumentWriter &) = delete;
    PdfDocumentWriter &operator=(const PdfDocumentWriter &) = delete;

    void SetTitle(const QString &Title) { FTitle = Title; }
    // A page in device pixels (see PrintPageGeometry); ends an open page.
    // EPrintError for a page without size.
    PdfPagePainter *BeginPage(const PrintPageGeometry &Page);
    void EndPage();
    // A painter of its own for drawing pages apart from the document, on
    // any one thread at a time; the document must outlive it.
    std::unique_ptr<PdfPagePainter> NewPainter();
    // Appends a page drawn by a painter of this document: its resources
    // get their names and objects, as if it had been drawn here. Pages go
    // into the file in the order they are appended; ends an open page.
    void AppendPage(PdfDrawnPagePtr Page);
    // Writes the fonts, the page tree and the cross-reference table; ends
    // an open page. EPrintError for a document without pages (the spooler
    // would print nothing and call it done) or when the device failed at
    // any point.
    void Finish();
    int PageCount() const { return static_cast<int>(FPageObjects.size()); }
    // Keeps Held until the fonts are written in Finish, or the writer goes
    // first (at once when the document is finished already): the threads
    // that drew its pages end meanwhile and are joined when Held goes, and
    // a font-engine thread it holds (see TFontEngineThread) finds the
    // fonts written, its engines loaded already.
    void KeepUntilFontsWritten(std::shared_ptr<void> Held);

private:
    friend class PdfPagePainter;
    friend struct PdfDrawState;
    struct Font;
    struct Image;

    int NewObject();
    void BeginObject(int Number);
    void Write(QByteArrayView Bytes);
    // Compress: the stream is zlib data, compressed here (by the encoder
    // for Kind) unless Packed says Data is compressed already.
    void WriteStream(int Number, const QByteArray &Dict, QByteArrayView Data, bool Compress, bool Packed = false,
                     PdfStreamKind Kind = PdfStreamKind::Picture);
    void WriteFont(Font &F);
    // The names given so far, for painters on any thread: the index of a
    // font or picture, the object of a pattern; -1 when not given yet.
    int KnownFont(const QString &Key);
    int KnownImage(const QByteArray &Key);
    int KnownPattern(const QByteArray &Key);

    QIODevice *FDevice;
    qint64 FPos = 0;
    QString FWriteError;  // the device's first failure
    QString FTitle;
    std::vector<qint64> FOffsets;  // by object number
    int FPagesObject = 0;
    int FResourcesObject = 0;
    QList<int> FPageObjects;
    std::unique_ptr<PdfPagePainter> FPainter;
    PdfPagePainter *FPage = nullptr;  // the open page
    std::unique_ptr<PdfDeflater> FDeflater;
    bool FFinished = false;
    std::vector<std::unique_ptr<Font>> FFonts;
    std::vector<std::unique_ptr<Image>> FImages;
    // The given names by key: written by the appending thread, read by
    // painters, under FNamesLock.
    std::mutex FNamesLock;
    QHash<QString, int> FFontIndex;
    QHash<QByteArray, int> FImageByKey;  // JPEG bytes behind 'J', other pictures' keys behind 'Q'
    QHash<QByteArray, int> FPatterns;    // object numbers
    QByteArray FMarked;  // a page's content with its names put in
    // Last, so that it goes first.
    std::vector<std::shared_ptr<void>> FKeptUntilFontsWritten;
};

// Gets the font of Spec and the glyphs of the characters of Text in it
// ready for every thread that draws PDF pages later (the fonts found, the
// characters shaped), so that the first pages drawn do not wait for the
// font engine; adds nothing to any document. Raises as drawing the text
// would.
void PdfPrepareText(const TFontSpec &Spec, const QString &Text);
