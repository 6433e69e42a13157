// The PDF document itself: numbers as PDF writes them, the objects and
// their streams, the pages appended in order, the cross-reference table and
// the trailer. A page's content is drawn in PdfPagePainter.cpp, its text and
// the fonts in PdfText.cpp, its pictures in PdfImages.cpp.
#include "platform/print/PdfDocument.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>

#include "platform/print/PdfDocumentParts.h"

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

} // namespace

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
