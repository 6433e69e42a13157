/*
 * Loads, keeps, converts, draws and saves pictures in several file formats. TPicture looks at the
 * leading bytes, creates the matching graphic, lets it load and becomes its owner and listener, so
 * a change travels from the graphic through TPicture to the outside. Each loader checks the
 * headers against the data length and the pixel limit, and sets its members only after the last
 * check, so a failed load leaves the old picture in place. The loaded file bytes are kept beside
 * the pixels; TBitmap returns them when saving until its pixels are edited. JPEG pixels are
 * decoded on first demand, and metafiles are drawn as a placeholder.
 */
#include "platform/gui/Picture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cstring>

#include "platform/core/Rounding.h"
#include "platform/core/Stream.h"
#include "platform/gui/Colors.h"
// libjpeg runs in a file of its own; its errors come back as a message,
// never as a jump through C++ frames.
#include "platform/gui/JpegCodec.h"
#include "platform/gui/QtCanvas.h"

namespace {

// Little-endian reads with bounds; `ok` turns false on the first read past
// the end and stays false.
class ByteReader
{
public:
    // Keeps a reference to the array, which must therefore outlive the reader. A read that does
    // not fit returns 0 and leaves no mark, so callers that must tell a real 0 from missing data
    // ask Has first.
    explicit ByteReader(const QByteArray &data) : FData(data) {}
    // Offsets and counts are 64 bits wide, so the sum of two 32-bit values taken from a file
    // cannot wrap round and pass.
    bool Has(qint64 offset, qint64 count) const { return offset >= 0 && count >= 0 && offset + count <= FData.size(); }
    // The cast to uchar prevents sign extension: a byte 0xFF must read as 255, not as 0xFFFFFFFF.
    uint32_t U8(qint64 offset) const { return Has(offset, 1) ? uchar(FData[offset]) : 0; }
    uint32_t U16(qint64 offset) const { return Has(offset, 2) ? (U8(offset) | (U8(offset + 1) << 8)) : 0; }
    uint32_t U32(qint64 offset) const { return Has(offset, 4) ? (U16(offset) | (U16(offset + 2) << 16)) : 0; }
    int32_t S32(qint64 offset) const { return static_cast<int32_t>(U32(offset)); }
    int16_t S16(qint64 offset) const { return static_cast<int16_t>(U16(offset)); }
    // High byte first, the order JPEG uses for its lengths and dimensions.
    uint32_t BE16(qint64 offset) const { return Has(offset, 2) ? ((U8(offset) << 8) | U8(offset + 1)) : 0; }
    qint64 Size() const { return FData.size(); }

private:
    const QByteArray &FData;
};

// Appends numbers low byte first, so U16(0x1234) adds 34 12. It builds BMP files and the one-image
// icon files given to Qt.
class ByteWriter
{
public:
    void U8(uint32_t v) { FData.append(char(v & 0xFF)); }
    void U16(uint32_t v)
    {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v)
    {
        U16(v);
        U16(v >> 16);
    }
    QByteArray &Data() { return FData; }

private:
    QByteArray FData;
};

// Declared as not returning, so the checks that call it need no return or else branch behind them.
[[noreturn]] void invalid(const char *what, const QString &detail)
{
    throw EInvalidGraphic(QStringLiteral("%1 is not valid: %2").arg(QLatin1String(what), detail));
}

// The length is passed explicitly since signatures are compared as bytes, not as text; data
// shorter than the signature does not match.
bool startsWith(const QByteArray &bytes, const char *magic, int length)
{
    return bytes.size() >= length && std::memcmp(bytes.constData(), magic, length) == 0;
}

bool isPng(const QByteArray &b) { return startsWith(b, "\x89PNG\r\n\x1a\n", 8); }
bool isGif(const QByteArray &b) { return startsWith(b, "GIF87a", 6) || startsWith(b, "GIF89a", 6); }

// Decodes with Qt within the pixel limit; a null image on failure.
QImage decodeWithQt(const QByteArray &bytes, const char *format)
{
    // Declared before the reader, so it is destroyed after it; the reader keeps a pointer to it.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The size is asked for before the pixels are read, so an oversized picture is refused before
    // memory is taken for it. The product is computed in 64 bits: 70000 x 70000 would overflow an
    // int.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxGraphicPixels)
        return QImage();
    return reader.read();
}

// Checks a BMP file's headers against its length before anything decodes it.
struct BmpInfo
{
    // Both resolutions stay 0 for the 12-byte header, which has no such fields; encodeBmp then
    // uses its default.
    int XPelsPerMeter = 0;
    int YPelsPerMeter = 0;
    int BitCount = 0;
};

// Header sizes of 12 and of 40 to 124 bytes are accepted, and everything read later is measured
// against the real data length. It returns the values the decoded image does not give TBitmap: the
// stored depth and the resolution.
BmpInfo checkBmp(const QByteArray &bytes)
{
    const ByteReader r(bytes);
    // 14 bytes of file header and the smallest info header, 12 bytes, must be there; this length
    // test has to come before the two bytes are indexed.
    if (!r.Has(0, 14 + 12) || bytes[0] != 'B' || bytes[1] != 'M')
        invalid("Bitmap image", QStringLiteral("no bitmap file header (%1 bytes)").arg(bytes.size()));
    const uint32_t offBits = r.U32(10);
    const uint32_t headerSize = r.U32(14);
    if (headerSize != 12 && (headerSize < 40 || headerSize > 124))
        invalid("Bitmap image", QStringLiteral("unknown info header size %1 at byte 14").arg(headerSize));
    if (!r.Has(14, headerSize))
        invalid("Bitmap image", QStringLiteral("the info header of %1 bytes ends past the data (%2 bytes)").arg(headerSize).arg(bytes.size()));
    BmpInfo info;
    // 64 bits hold the negated height even for the lowest 32-bit value, and also the product of
    // both sides.
    qint64 width = 0;
    qint64 height = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    // The short header has 16-bit sides, no compression field and colour entries of three bytes
    // instead of four.
    if (headerSize == 12) {
        width = r.U16(18);
        height = r.S16(20);
        info.BitCount = int(r.U16(24));
    } else {
        width = r.S32(18);
        height = r.S32(22);
        info.BitCount = int(r.U16(28));
        compression = r.U32(30);
        info.XPelsPerMeter = r.S32(38);
        info.YPelsPerMeter = r.S32(42);
        colorsUsed = r.U32(46);
    }
    // A negative height means that the rows are stored from top to bottom; for the checks just the
    // number of rows matters.
    height = height < 0 ? -height : height;
    if (width <= 0 || height <= 0 || width * height > kMaxGraphicPixels)
        invalid("Bitmap image", QStringLiteral("size %1 x %2").arg(width).arg(height));
    if (info.BitCount != 1 && info.BitCount != 4 && info.BitCount != 8 && info.BitCount != 16 && info.BitCount != 24
        && info.BitCount != 32)
        invalid("Bitmap image", QStringLiteral("%1 bits per pixel").arg(info.BitCount));
    // 0 is uncompressed, 1 and 2 are the run-length forms, 3 is uncompressed with colour masks.
    if (compression > 3)
        invalid("Bitmap image", QStringLiteral("compression %1").arg(compression));
    if (offBits < 14 + headerSize || offBits > uint32_t(bytes.size()))
        invalid("Bitmap image", QStringLiteral("pixel data offset %1 outside the data (%2 bytes)").arg(offBits).arg(bytes.size()));
    if (info.BitCount <= 8) {
        // A count of 0 stands for the full table: 4 bits per pixel give 16 entries, which take 64
        // bytes at four bytes each.
        const qint64 entries = colorsUsed ? colorsUsed : (qint64(1) << info.BitCount);
        if (entries > 256 || !r.Has(14 + headerSize, entries * (headerSize == 12 ? 3 : 4)))
            invalid("Bitmap image", QStringLiteral("colour table of %1 entries").arg(entries));
    }
    // Just the uncompressed forms have a length that follows from the dimensions; run-length data
    // is left to the decoder.
    if (compression == 0 || compression == 3) {
        // Rows are padded to multiples of four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31)
        // / 32 = 4 words, so 16 bytes.
        const qint64 stride = ((width * info.BitCount + 31) / 32) * 4;
        if (offBits + stride * height > bytes.size())
            invalid("Bitmap image", QStringLiteral("pixel data of %1 bytes at byte %2, the data has %3 bytes")
                                        .arg(stride * height)
                                        .arg(offBits)
                                        .arg(bytes.size()));
    }
    return info;
}

// Writes an uncompressed BMP: 32 bits per pixel if the image has an alpha channel, otherwise 24.
// The result starts with 14 + 40 bytes of headers, directly followed by the pixels, as there is no
// colour table.
QByteArray encodeBmp(const QImage &source, int xPels, int yPels)
{
    const bool alpha = source.hasAlphaChannel();
    // Both formats store a pixel as one QRgb, which the row loop below relies on.
    const QImage image = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int bpp = alpha ? 32 : 24;
    const int w = image.width();
    const int h = image.height();
    const uint32_t stride = ((uint32_t(w) * bpp + 31) / 32) * 4;
    const uint32_t dataSize = stride * uint32_t(h);
    ByteWriter out;
    out.U8('B');
    out.U8('M');
    out.U32(14 + 40 + dataSize);
    out.U32(0);
    out.U32(14 + 40);
    out.U32(40);
    out.U32(uint32_t(w));
    out.U32(uint32_t(h));
    out.U16(1);
    out.U16(uint32_t(bpp));
    out.U32(0);
    out.U32(dataSize);
    // The unit is pixels per metre; 3780 is about 96 per inch (96 / 0.0254 = 3779.5) and stands in
    // when no resolution is known.
    out.U32(uint32_t(xPels > 0 ? xPels : 3780));
    out.U32(uint32_t(yPels > 0 ? yPels : 3780));
    out.U32(0);
    out.U32(0);
    QByteArray &data = out.Data();
    data.reserve(data.size() + dataSize);
    // A positive height in the header means that the bottom row comes first.
    for (int y = h - 1; y >= 0; --y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        uint32_t written = 0;
        for (int x = 0; x < w; ++x) {
            // BMP stores blue before green before red.
            out.U8(qBlue(line[x]));
            out.U8(qGreen(line[x]));
            out.U8(qRed(line[x]));
            written += 3;
            if (alpha) {
                out.U8(qAlpha(line[x]));
                ++written;
            }
        }
        // Fills the row up to the stride: 5 pixels of 24 bits write 15 bytes and need one more.
        // Rows of 32 bits already end on a multiple of four.
        for (; written < stride; ++written)
            out.U8(0);
    }
    return data;
}

// The largest picture file read: the largest picture's pixels at four
// bytes each, and room for a header.
constexpr qint64 MaxPictureFileSize = kMaxGraphicPixels * 4 + (qint64(1) << 20);

QByteArray readWholeFile(const QString &fileName)
{
    // Only plain files of a picture's size: a FIFO, a terminal or a device
    // (/dev/zero) is refused before anything is read, and so is a file
    // too large to be a picture (a huge sparse file).
    QFile file;
    OpenPlainFileForReading(file, fileName, MaxPictureFileSize, QStringLiteral("a picture"));
    QByteArray bytes;
    // The file error is looked at as well, so a read that stopped early is not taken for a short
    // file.
    if (!ReadDeviceLimited(file, MaxPictureFileSize, bytes) || file.error() != QFileDevice::NoError)
        throw EReadError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    // The file can grow between opening and reading, so the length is tested again on what was
    // read.
    if (bytes.size() > MaxPictureFileSize)
        throw EReadError(QStringLiteral("File \"%1\" is too large to read as a picture").arg(fileName));
    return bytes;
}

// Draws a grey frame with both diagonals where a picture cannot be shown. The painter's state is
// saved and restored, so the caller's pen, brush and hints survive.
void drawPlaceholder(QPainter &painter, const QRect &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QColor(128, 128, 128), 1);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Half a pixel inwards puts the one-pixel lines on pixel centres: a width of 10 at 0 runs from
    // 0.5 to 9.5 and stays within pixels 0 to 9.
    const QRectF r(rect.left() + 0.5, rect.top() + 0.5, rect.width() - 1, rect.height() - 1);
    painter.drawRect(r);
    painter.drawLine(r.topLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomLeft());
    painter.restore();
}

} // namespace

// ---------------------------------------------------------------------------
// TGraphic

DQ_IMPLEMENT_CLASS(TGraphic)

void TGraphic::SetWidth(int) {}
// Setting a size has no effect at this level; TBitmap has setters that do resize.
void TGraphic::SetHeight(int) {}

void TGraphic::SetTransparent(bool Value)
{
    if (Value == FTransparent)
        return;
    FTransparent = Value;
    Changed();
}

// Setting the flag goes through Changed and so notifies the listener; clearing it is silent.
void TGraphic::SetModified(bool Value)
{
    if (Value)
        Changed();
    else
        FModified = false;
}

void TGraphic::Changed()
{
    // The flag is set before the notice, so a listener that asks for it already sees the graphic
    // as modified.
    FModified = true;
    OnChange(this);
}

// Takes everything from the stream's current position to its end, so the picture must be the last
// thing in the stream. An empty rest is passed on too, and the loaders in this program section
// refuse it as having no header.
void TGraphic::LoadFromStream(TStream *Stream)
{
    if (!Stream)
        throw EInvalidGraphicOperation(QStringLiteral("No stream to load the picture from"));
    const int64_t remaining = Stream->Size() - Stream->Position();
    // The difference is negative when the position lies behind the end. The upper bound of 1 GiB
    // is tested before memory is taken for the data.
    if (remaining < 0 || remaining > int64_t(1) << 30)
        throw EInvalidGraphic(QStringLiteral("Picture data of %1 bytes cannot be loaded").arg(remaining));
    QByteArray bytes(static_cast<qsizetype>(remaining), Qt::Uninitialized);
    Stream->ReadBuffer(bytes.data(), remaining);
    LoadFromBytes(bytes);
}

void TGraphic::SaveToStream(TStream *Stream) const
{
    if (!Stream)
        throw EInvalidGraphicOperation(QStringLiteral("No stream to save the picture to"));
    // The bytes are complete before the first write, so a failure to encode leaves the stream
    // untouched.
    const QByteArray bytes = SaveToBytes();
    Stream->WriteBuffer(bytes.constData(), bytes.size());
}

void TGraphic::LoadFromFile(const QString &FileName)
{
    LoadFromBytes(readWholeFile(FileName));
}

void TGraphic::SaveToFile(const QString &FileName) const
{
    SaveFileAtomically(FileName, SaveToBytes());
}

void TGraphic::Draw(QPainter &painter, const QRect &rect) const
{
    // Works for graphics that can give their pixels; an empty one draws nothing. The image is
    // stretched to the rectangle, whatever its proportions.
    const QImage image = ToImage();
    if (!image.isNull())
        painter.drawImage(rect, image);
}

// ---------------------------------------------------------------------------
// TBitmap

DQ_IMPLEMENT_CLASS(TBitmap)

const TTypeInfo *TypeInfoPixelFormat()
{
    // The names must stay in the order of TPixelFormat, since their position is their value.
    static const TTypeInfo *t = EnumTypeInfo(
        QStringLiteral("TPixelFormat"),
        {QStringLiteral("pfDevice"), QStringLiteral("pf1bit"), QStringLiteral("pf4bit"), QStringLiteral("pf8bit"),
         QStringLiteral("pf15bit"), QStringLiteral("pf16bit"), QStringLiteral("pf24bit"), QStringLiteral("pf32bit"),
         QStringLiteral("pfCustom")});
    return t;
}

const TTypeInfo *TypeInfoBitmapHandleType()
{
    static const TTypeInfo *t =
        EnumTypeInfo(QStringLiteral("TBitmapHandleType"), {QStringLiteral("bmDIB"), QStringLiteral("bmDDB")});
    return t;
}

const TTypeInfo *TypeInfoTransparentMode()
{
    static const TTypeInfo *t =
        EnumTypeInfo(QStringLiteral("TTransparentMode"), {QStringLiteral("tmAuto"), QStringLiteral("tmFixed")});
    return t;
}

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

// From another bitmap it takes pixels, stored file bytes and transparency; from another kind of
// graphic just the pixels. Null empties the bitmap.
void TBitmap::Assign(TPersistent *Source)
{
    if (!Source) {
        FImage = QImage();
        FNullSize = QSize(0, 0);
        FBytes.clear();
        FXPelsPerMeter = FYPelsPerMeter = 0;
        Changed();
        return;
    }
    if (auto *src = dynamic_cast<TBitmap *>(Source)) {
        // QImage and QByteArray share their data until one side writes, so this copy costs little
        // even for a large picture.
        FImage = src->FImage;
        FNullSize = src->FNullSize;
        FBytes = src->FBytes;
        FBitCount = src->FBitCount;
        FXPelsPerMeter = src->FXPelsPerMeter;
        FYPelsPerMeter = src->FYPelsPerMeter;
        FTransparentColor = src->FTransparentColor;
        FTransparentMode = src->FTransparentMode;
        // Comes after the other fields because it sends a notice of its own when the flag differs,
        // and a listener should then find the whole new bitmap.
        SetTransparent(src->Transparent());
        Changed();
        return;
    }
    if (auto *src = dynamic_cast<TGraphic *>(Source)) {
        // Here the source's file bytes are of no use to a bitmap; SetImage drops the old ones too,
        // so saving encodes a new BMP.
        SetImage(src->ToImage());
        return;
    }
    TGraphic::Assign(Source);
}

// Every edit of the pixels that should be announced ends here. Dropping the stored file bytes is
// essential: SaveToBytes would otherwise return the old picture, and PixelFormat would report the
// old depth.
void TBitmap::ImageChanged()
{
    FBytes.clear();
    Changed();
}

void TBitmap::SetImage(const QImage &image)
{
    FImage = image;
    FNullSize = QSize(0, 0);
    ImageChanged();
}

// Changes the size without scaling: the old picture stays at the top left, is cut off where it no
// longer fits, and new area is white. The result is a 32-bit image whatever the format was before.
void TBitmap::SetSize(int AWidth, int AHeight)
{
    // Negative sides count as 0.
    AWidth = std::max(0, AWidth);
    AHeight = std::max(0, AHeight);
    if (AWidth == Width() && AHeight == Height())
        return;
    if (qint64(AWidth) * AHeight > kMaxGraphicPixels)
        throw EInvalidGraphicOperation(QStringLiteral("Bitmap size %1 x %2 is too large").arg(AWidth).arg(AHeight));
    // Built apart from FImage, so that a failed allocation throws while the old picture is still
    // whole.
    QImage image;
    if (AWidth > 0 && AHeight > 0) {
        image = QImage(AWidth, AHeight, QImage::Format_RGB32);
        if (image.isNull())
            throw EInvalidGraphicOperation(
                QStringLiteral("Out of memory for a bitmap of %1 x %2").arg(AWidth).arg(AHeight));
        image.fill(Qt::white);
        if (!FImage.isNull()) {
            QPainter p(&image);
            p.drawImage(0, 0, FImage);
        }
    }
    FImage = image;
    // A null QImage has no size, so a bitmap with one side of 0, such as 100 x 0, keeps its sides
    // here. This lets width and height be set one after the other.
    FNullSize = image.isNull() ? QSize(AWidth, AHeight) : QSize(0, 0);
    ImageChanged();
}

void TBitmap::SetWidth(int Value)
{
    SetSize(Value, Height());
}

void TBitmap::SetHeight(int Value)
{
    SetSize(Width(), Value);
}

// Accepts BMP as well as PNG and GIF. Of the latter two just the pixels and the resolution are
// kept, so such a picture is saved as BMP.
void TBitmap::LoadFromBytes(const QByteArray &bytes)
{
    if (isPng(bytes) || isGif(bytes)) {
        const QImage image = decodeWithQt(bytes, nullptr);
        if (image.isNull())
            invalid("Bitmap image", QStringLiteral("the image data cannot be decoded"));
        FImage = image;
        FXPelsPerMeter = image.dotsPerMeterX();
        FYPelsPerMeter = image.dotsPerMeterY();
        // Clears bytes left from an earlier BMP, which no longer belong to these pixels.
        ImageChanged();
        return;
    }
    // The headers are checked first, so the decoder gets data whose sizes and offsets have been
    // compared with its length.
    const BmpInfo info = checkBmp(bytes);
    const QImage image = decodeWithQt(bytes, "BMP");
    if (image.isNull())
        invalid("Bitmap image", QStringLiteral("the pixel data cannot be decoded"));
    FImage = image;
    FBytes = bytes;
    FBitCount = info.BitCount;
    FXPelsPerMeter = info.XPelsPerMeter;
    FYPelsPerMeter = info.YPelsPerMeter;
    // Changed is called directly, since ImageChanged would clear the file bytes stored just above.
    Changed();
}

// An unedited BMP comes back byte for byte, including its depth and compression. Otherwise the
// pixels are encoded anew, and an empty bitmap gives an empty array.
QByteArray TBitmap::SaveToBytes() const
{
    if (!FBytes.isEmpty())
        return FBytes;
    if (FImage.isNull())
        return QByteArray();
    return encodeBmp(FImage, FXPelsPerMeter, FYPelsPerMeter);
}

QImage TBitmap::ToImage() const
{
    return FImage;
}

void TBitmap::Draw(QPainter &painter, const QRect &rect) const
{
    if (FImage.isNull())
        return;
    if (!Transparent()) {
        painter.drawImage(rect, FImage);
        return;
    }
    // The transparent colour becomes see-through.
    QImage masked = FImage.convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked off here and in the comparison, so the match depends on the colour alone.
    const QRgb key = ColorToQColor(TransparentColor()).rgb() & 0xFFFFFF;
    for (int y = 0; y < masked.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = 0;
    }
    // The masking was done on a converted copy; the bitmap itself keeps its pixels and sends no
    // notice.
    painter.drawImage(rect, masked);
}

// Created on first use and owned by the bitmap, which is why the two callbacks can hold this. The
// canvas asks for the image through the first one and reports drawing through the second, which
// drops the stored file bytes.
TCanvas *TBitmap::Canvas()
{
    if (!FCanvas) {
        FCanvas = std::make_unique<TQtCanvas>(
            [this]() -> QImage * {
                // Painting needs a true-colour image.
                if (!FImage.isNull() && (FImage.format() == QImage::Format_Mono || FImage.format() == QImage::Format_MonoLSB
                                         || FImage.format() == QImage::Format_Indexed8))
                    FImage = FImage.convertToFormat(QImage::Format_RGB32);
                // The address is that of the member, so the canvas finds the current image even
                // after SetSize or a load has replaced it.
                return &FImage;
            },
            [this]() { ImageChanged(); }, 96);
    }
    return FCanvas.get();
}

// Replaces the picture by its one-bit mask: white where a pixel has the given colour, black
// elsewhere.
void TBitmap::Mask(int32_t TransparentColor)
{
    if (FImage.isNull())
        return;
    const QRgb key = ColorToQColor(TransparentColor).rgb() & 0xFFFFFF;
    QImage mask(FImage.size(), QImage::Format_RGB32);
    for (int y = 0; y < FImage.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(mask.scanLine(y));
        // pixel() returns the real colour for palette images too, so the source needs no
        // conversion.
        for (int x = 0; x < FImage.width(); ++x)
            line[x] = (FImage.pixel(x, y) & 0xFFFFFF) == key ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    SetImage(mask.convertToFormat(QImage::Format_Mono));
}

TPixelFormat TBitmap::PixelFormat() const
{
    // A loaded file keeps the depth it was stored with.
    if (!FBytes.isEmpty()) {
        switch (FBitCount) {
        case 1:
            return pf1bit;
        case 4:
            return pf4bit;
        case 8:
            return pf8bit;
        case 16:
            return pf15bit;
        case 24:
            return pf24bit;
        case 32:
            return pf32bit;
        default:
            break;
        }
    }
    // With no stored bytes the format in memory decides. An indexed image tells its depth by its
    // number of colours: up to 16 count as 4 bits.
    switch (FImage.format()) {
    case QImage::Format_Invalid:
        return pfDevice;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return pf1bit;
    case QImage::Format_Indexed8:
        return FImage.colorCount() <= 16 ? pf4bit : pf8bit;
    case QImage::Format_RGB555:
        return pf15bit;
    case QImage::Format_RGB16:
        return pf16bit;
    case QImage::Format_RGB888:
        return pf24bit;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return pf32bit;
    default:
        return pfCustom;
    }
}

// Converts the pixels and drops the stored file bytes. Nothing happens when the bitmap is empty or
// already has that format.
void TBitmap::SetPixelFormat(TPixelFormat Value)
{
    if (FImage.isNull() || Value == PixelFormat())
        return;
    QImage::Format format = QImage::Format_RGB32;
    switch (Value) {
    case pf1bit:
        format = QImage::Format_Mono;
        break;
    case pf4bit:
    case pf8bit:
        format = QImage::Format_Indexed8;
        break;
    case pf15bit:
        format = QImage::Format_RGB555;
        break;
    case pf16bit:
        format = QImage::Format_RGB16;
        break;
    case pf24bit:
        format = QImage::Format_RGB888;
        break;
    // The formats not listed, pf32bit among them, use the 32-bit format set above.
    default:
        break;
    }
    SetImage(FImage.convertToFormat(format));
}

void TBitmap::SetMonochrome(bool Value)
{
    if (Value != Monochrome())
        SetPixelFormat(Value ? pf1bit : pf32bit);
}

// In automatic mode the colour is read from the bottom left pixel at each call, so it follows the
// picture as it changes. An empty bitmap has no such pixel and gives clDefault.
int32_t TBitmap::TransparentColor() const
{
    if (FTransparentMode == tmFixed)
        return FTransparentColor;
    if (FImage.isNull())
        return clDefault;
    return QColorToColor(FImage.pixelColor(0, FImage.height() - 1));
}

void TBitmap::SetTransparentColor(int32_t Value)
{
    FTransparentColor = Value;
    // clDefault is the way back to automatic mode; another colour fixes it.
    FTransparentMode = Value == clDefault ? tmAuto : tmFixed;
    Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode Value)
{
    if (Value == FTransparentMode)
        return;
    // Must run before the mode changes: TransparentColor still reads the corner pixel now, and
    // this freezes that colour. After the switch it would return the old fixed value.
    if (Value == tmFixed)
        FTransparentColor = TransparentColor();
    FTransparentMode = Value;
    Changed();
}

// Gives direct access to one row, in whatever format the image has at the moment. No notice is
// sent here, since the writing happens after the return.
uchar *TBitmap::ScanLine(int Row)
{
    if (FImage.isNull() || Row < 0 || Row >= FImage.height())
        throw EInvalidGraphicOperation(QStringLiteral("Scan line index out of range"));
    // The caller may write the row: the stored bytes no longer match.
    FBytes.clear();
    return FImage.scanLine(Row);
}

// ---------------------------------------------------------------------------
// TJPEGImage

DQ_IMPLEMENT_CLASS(TJPEGImage)

void TJPEGImage::Assign(TPersistent *Source)
{
    if (!Source) {
        FBytes.clear();
        FWidth = FHeight = FComponents = 0;
        FDecoded = QImage();
        Changed();
        return;
    }
    if (auto *src = dynamic_cast<TJPEGImage *>(Source)) {
        FBytes = src->FBytes;
        FWidth = src->FWidth;
        FHeight = src->FHeight;
        FComponents = src->FComponents;
        FQuality = src->FQuality;
        // Sharing the decoded pixels saves the copy from decoding the same bytes again.
        FDecoded = src->FDecoded;
        Changed();
        return;
    }
    if (auto *src = dynamic_cast<TGraphic *>(Source)) {
        const QImage image = src->ToImage();
        if (image.isNull()) {
            Assign(nullptr);
            return;
        }
        // Another graphic is compressed at this image's quality and then loaded like a file, so
        // size and components come from the same header parsing, and the notice is sent there.
        LoadFromBytes(Compress(image, FQuality));
        return;
    }
    TGraphic::Assign(Source);
}

// Walks the marker segments up to the frame header to learn size and components, without decoding
// a pixel. Data damaged behind that header is therefore accepted here and reported by ToImage.
void TJPEGImage::LoadFromBytes(const QByteArray &bytes)
{
    const ByteReader r(bytes);
    if (r.Size() < 4 || r.U8(0) != 0xFF || r.U8(1) != 0xD8)
        invalid("JPEG image", QStringLiteral("no start-of-image marker (%1 bytes)").arg(bytes.size()));
    // Starts behind the two bytes of the start-of-image marker. Each pass moves forward or throws,
    // so the loop ends.
    qint64 pos = 2;
    int width = 0;
    int height = 0;
    int components = 0;
    bool frame = false;
    while (!frame) {
        if (!r.Has(pos, 2))
            invalid("JPEG image", QStringLiteral("the data ends at byte %1 before the frame header").arg(bytes.size()));
        if (r.U8(pos) != 0xFF)
            invalid("JPEG image", QStringLiteral("no marker at byte %1").arg(pos));
        while (r.Has(pos + 1, 1) && r.U8(pos + 1) == 0xFF)
            ++pos; // fill bytes
        // If the data ends here this reads as 0, and the length test below then refuses the
        // segment.
        const uint32_t marker = r.U8(pos + 1);
        // These markers stand alone and have no length field, so just their two bytes are skipped.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        // End of image or start of scan data before a frame header: the size would remain unknown.
        if (marker == 0xD9 || marker == 0xDA)
            invalid("JPEG image", QStringLiteral("no frame header before byte %1").arg(pos));
        // The length counts its own two bytes, hence the minimum of 2. A segment at byte 2 with
        // length 16 is followed by the next marker at 2 + 2 + 16 = 20.
        const uint32_t length = r.BE16(pos + 2);
        if (length < 2 || !r.Has(pos + 2, length))
            invalid("JPEG image", QStringLiteral("segment at byte %1 of %2 bytes runs past the end (%3 bytes)")
                                      .arg(pos)
                                      .arg(length)
                                      .arg(bytes.size()));
        // The frame headers lie in C0 to CF; C4, C8 and CC in that range have other uses.
        const bool sof = (marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            // Eight bytes cover the length, one byte of precision, height, width and the component
            // count, which are the fields read below.
            if (length < 8)
                invalid("JPEG image", QStringLiteral("frame header at byte %1 too short").arg(pos));
            height = int(r.BE16(pos + 5));
            width = int(r.BE16(pos + 7));
            components = int(r.U8(pos + 9));
            frame = true;
        }
        pos += 2 + length;
    }
    if (width <= 0 || height <= 0 || qint64(width) * height > kMaxGraphicPixels)
        invalid("JPEG image", QStringLiteral("frame size %1 x %2").arg(width).arg(height));
    // One component is grey, three are colour, four are colour with black; these match the output
    // forms of DQDecodeJpeg.
    if (components != 1 && components != 3 && components != 4)
        invalid("JPEG image", QStringLiteral("%1 colour components").arg(components));
    FBytes = bytes;
    FWidth = width;
    FHeight = height;
    FComponents = components;
    // Pixels decoded from the former bytes must go, or ToImage would return the old picture.
    FDecoded = QImage();
    Changed();
}

// Decodes on the first call and keeps the result for the next ones. A failure throws and is not
// remembered, so drawing or converting a damaged picture throws again at each attempt.
QImage TJPEGImage::ToImage() const
{
    if (FBytes.isEmpty())
        return QImage();
    if (FDecoded.isNull()) {
        QString error;
        QImage image;
        if (!DQDecodeJpeg(FBytes, image, error))
            invalid("JPEG image", error);
        FDecoded = image;
    }
    return FDecoded;
}

void TJPEGImage::Draw(QPainter &painter, const QRect &rect) const
{
    const QImage image = ToImage();
    if (!image.isNull())
        painter.drawImage(rect, image);
}

// A null image is refused by the encoder and ends in the exception too.
QByteArray TJPEGImage::Compress(const QImage &image, int quality)
{
    QByteArray bytes;
    QString error;
    if (!DQEncodeJpeg(image, quality, bytes, error))
        throw EInvalidGraphic(QStringLiteral("JPEG image cannot be compressed: %1").arg(error));
    return bytes;
}

// ---------------------------------------------------------------------------
// TIcon

DQ_IMPLEMENT_CLASS(TIcon)

void TIcon::Assign(TPersistent *Source)
{
    if (!Source) {
        FBytes.clear();
        FImage = QImage();
        Changed();
        return;
    }
    if (auto *src = dynamic_cast<TIcon *>(Source)) {
        FBytes = src->FBytes;
        FImage = src->FImage;
        Changed();
        return;
    }
    // Icons copy from icons alone; other graphics are left to the inherited Assign.
    TGraphic::Assign(Source);
}

// Picks the best image of the file for display but keeps the whole file in FBytes.
void TIcon::LoadFromBytes(const QByteArray &bytes)
{
    const ByteReader r(bytes);
    // Type 1 is an icon and 2 a cursor; both have the same directory layout.
    if (!r.Has(0, 6) || r.U16(0) != 0 || (r.U16(2) != 1 && r.U16(2) != 2))
        invalid("Icon image", QStringLiteral("no icon header (%1 bytes)").arg(bytes.size()));
    const int count = int(r.U16(4));
    // The directory follows the 6-byte header with 16 bytes for each image.
    if (count == 0 || !r.Has(6, qint64(count) * 16))
        invalid("Icon image", QStringLiteral("%1 images listed in %2 bytes").arg(count).arg(bytes.size()));
    // The largest image, then the deepest.
    int best = -1;
    qint64 bestArea = -1;
    int bestBits = -1;
    for (int i = 0; i < count; ++i) {
        const qint64 e = 6 + qint64(i) * 16;
        const uint32_t size = r.U32(e + 8);
        const uint32_t offset = r.U32(e + 12);
        // Tested for every entry, so one bad entry makes the file invalid even if another image
        // would have been chosen.
        if (size == 0 || !r.Has(offset, size))
            invalid("Icon image", QStringLiteral("image %1 (%2 bytes at byte %3) lies outside the data (%4 bytes)")
                                      .arg(i)
                                      .arg(size)
                                      .arg(offset)
                                      .arg(bytes.size()));
        // A side is stored in one byte, in which 0 stands for 256.
        const qint64 w = r.U8(e) ? r.U8(e) : 256;
        const qint64 h = r.U8(e + 1) ? r.U8(e + 1) : 256;
        const int bits = int(r.U16(e + 6));
        // Among 16 x 16 at 32 bits, 32 x 32 at 8 bits and 32 x 32 at 32 bits the last is taken. On
        // a full tie the earlier entry stays.
        if (w * h > bestArea || (w * h == bestArea && bits > bestBits)) {
            best = i;
            bestArea = w * h;
            bestBits = bits;
        }
    }
    // Decode that image alone, as a one-image icon file.
    const qint64 e = 6 + qint64(best) * 16;
    const uint32_t size = r.U32(e + 8);
    const uint32_t offset = r.U32(e + 12);
    const QByteArray data = bytes.mid(offset, size);
    QImage image;
    // An icon entry may contain a complete PNG file, which is decoded directly.
    if (isPng(data)) {
        image = decodeWithQt(data, "PNG");
    } else {
        ByteWriter single;
        // Builds a new header (reserved 0, type 1, one image) so that Qt has no other image to
        // choose from. A cursor's entry is thus also handed over as an icon.
        single.U16(0);
        single.U16(1);
        single.U16(1);
        // The first 8 bytes of the entry, from the sides to the depth, are taken over; size and
        // offset follow anew.
        single.Data().append(bytes.mid(e, 8));
        single.U32(size);
        // The image now starts right behind the header and the single entry, at byte 22.
        single.U32(6 + 16);
        single.Data().append(data);
        image = decodeWithQt(single.Data(), "ICO");
    }
    if (image.isNull())
        invalid("Icon image", QStringLiteral("image %1 cannot be decoded").arg(best));
    FBytes = bytes;
    FImage = image;
    Changed();
}

// ---------------------------------------------------------------------------
// TMetafile

DQ_IMPLEMENT_CLASS(TMetafile)

void TMetafile::Assign(TPersistent *Source)
{
    if (!Source) {
        Clear();
        return;
    }
    if (auto *src = dynamic_cast<TMetafile *>(Source)) {
        FBytes = src->FBytes;
        FEnhanced = src->FEnhanced;
        FWidth = src->FWidth;
        FHeight = src->FHeight;
        FMMWidth = src->FMMWidth;
        FMMHeight = src->FMMHeight;
        FInch = src->FInch;
        FCreatedBy = src->FCreatedBy;
        FDescription = src->FDescription;
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

// Empties the metafile and notifies, which is what assigning null does as well.
void TMetafile::Clear()
{
    FBytes.clear();
    FWidth = FHeight = FMMWidth = FMMHeight = 0;
    FInch = 0;
    FCreatedBy.clear();
    FDescription.clear();
    Changed();
}

// Reads size and description from a placeable or an enhanced header; the drawing records are not
// played.
void TMetafile::LoadFromBytes(const QByteArray &bytes)
{
    const ByteReader r(bytes);
    if (r.Has(0, 4) && r.U32(0) == 0x9AC6CDD7u) {
        // Placeable metafile: bounding box in units of `inch` per inch.
        if (!r.Has(0, 22 + 18))
            invalid("Metafile", QStringLiteral("placeable header cut short (%1 bytes)").arg(bytes.size()));
        const int left = r.S16(6);
        const int top = r.S16(8);
        const int right = r.S16(10);
        const int bottom = r.S16(12);
        const int inch = int(r.U16(14));
        const uint32_t type = r.U16(22);
        // The inner header must give its own size as 9 words, which are those 18 bytes. A zero
        // inch is refused because the sizes below are divided by it.
        if (inch == 0 || right <= left || bottom <= top || (type != 1 && type != 2) || r.U16(24) != 9)
            invalid("Metafile", QStringLiteral("placeable header (box %1,%2,%3,%4, %5 units per inch)")
                                    .arg(left)
                                    .arg(top)
                                    .arg(right)
                                    .arg(bottom)
                                    .arg(inch));
        FBytes = bytes;
        FEnhanced = false;
        FInch = uint16_t(inch);
        // 2540 hundredths of a millimetre make an inch, and 96 is the pixel count for one. A box
        // 1440 wide at 1440 units per inch gives 2540 and 96.
        FMMWidth = MulDiv(right - left, 2540, inch);
        FMMHeight = MulDiv(bottom - top, 2540, inch);
        FWidth = MulDiv(right - left, 96, inch);
        FHeight = MulDiv(bottom - top, 96, inch);
        FCreatedBy.clear();
        FDescription.clear();
        Changed();
        return;
    }
    // An enhanced metafile starts with a header record of type 1 and has its signature at byte 40.
    if (r.Has(0, 88) && r.U32(0) == 1 && r.U32(40) == 0x464D4520u) {
        const uint32_t headerSize = r.U32(4);
        const uint32_t total = r.U32(48);
        if (headerSize < 88 || !r.Has(0, headerSize) || total < headerSize || total > uint32_t(bytes.size()))
            invalid("Metafile", QStringLiteral("enhanced header (header %1 bytes, file %2 bytes, data %3 bytes)")
                                    .arg(headerSize)
                                    .arg(total)
                                    .arg(bytes.size()));
        // The frame is in hundredths of a millimetre, both edges inclusive.
        const qint64 frameW = qint64(r.S32(32)) - r.S32(24);
        const qint64 frameH = qint64(r.S32(36)) - r.S32(28);
        // The upper bound, 100 metres, keeps the values within an int for the conversions below.
        if (frameW < 0 || frameH < 0 || frameW > 10000000 || frameH > 10000000)
            invalid("Metafile", QStringLiteral("frame %1 x %2").arg(frameW).arg(frameH));
        const uint32_t descChars = r.U32(60);
        const uint32_t descOffset = r.U32(64);
        QString createdBy;
        QString description;
        // The description is optional: an offset or length that does not fit is ignored and leaves
        // both texts empty, instead of refusing the picture.
        if (descChars > 0 && descOffset >= 88 && r.Has(descOffset, qint64(descChars) * 2)) {
            QString text(qsizetype(descChars), Qt::Uninitialized);
            for (uint32_t i = 0; i < descChars; ++i)
                text[i] = QChar(char16_t(r.U16(descOffset + 2 * qint64(i))));
            // The text holds the creating program and the title, separated by a zero character.
            // value() gives an empty string for a missing part.
            const QStringList parts = text.split(QChar(0));
            createdBy = parts.value(0);
            description = parts.value(1);
        }
        FBytes = bytes;
        FEnhanced = true;
        FInch = 0;
        FMMWidth = int(frameW);
        FMMHeight = int(frameH);
        FWidth = MulDiv(int(frameW), 96, 2540);
        FHeight = MulDiv(int(frameH), 96, 2540);
        FCreatedBy = createdBy;
        FDescription = description;
        Changed();
        return;
    }
    invalid("Metafile", QStringLiteral("neither a placeable nor an enhanced metafile (%1 bytes)").arg(bytes.size()));
}

// Returns a white image of the metafile's size with the placeholder on it, or a null image if the
// size is zero or over the pixel limit.
QImage TMetafile::ToImage() const
{
    if (FBytes.isEmpty() || FWidth <= 0 || FHeight <= 0 || qint64(FWidth) * FHeight > kMaxGraphicPixels)
        return QImage();
    QImage image(FWidth, FHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    drawPlaceholder(p, image.rect());
    return image;
}

void TMetafile::Draw(QPainter &painter, const QRect &rect) const
{
    // Unlike ToImage this does not ask for a valid size, because the rectangle comes from the
    // caller.
    if (!FBytes.isEmpty())
        drawPlaceholder(painter, rect);
}

// ---------------------------------------------------------------------------
// TPicture

DQ_IMPLEMENT_CLASS(TPicture)

TGraphicFormat DetectGraphicFormat(const QByteArray &bytes)
{
    // Just the leading bytes are compared; whether the rest is valid is found out by the loader of
    // the chosen class.
    const ByteReader r(bytes);
    if (startsWith(bytes, "BM", 2))
        return TGraphicFormat::Bitmap;
    if (startsWith(bytes, "\xFF\xD8\xFF", 3))
        return TGraphicFormat::Jpeg;
    // Type 2, a cursor, is not recognised here, although TIcon itself can load one.
    if (r.Has(0, 6) && r.U16(0) == 0 && r.U16(2) == 1 && r.U16(4) > 0)
        return TGraphicFormat::Icon;
    if (r.Has(0, 4) && r.U32(0) == 0x9AC6CDD7u)
        return TGraphicFormat::Metafile;
    // 44 bytes reach to the end of the signature. A file between 44 and 88 bytes is thus still
    // named a metafile and then refused by TMetafile with a fitting message.
    if (r.Has(0, 44) && r.U32(0) == 1 && r.U32(40) == 0x464D4520u)
        return TGraphicFormat::Metafile;
    if (isPng(bytes) || isGif(bytes))
        return TGraphicFormat::OtherImage;
    return TGraphicFormat::Unknown;
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

// Gives back a loaded graphic with no listener yet. If loading throws, the unique pointer frees
// the unfinished object.
std::unique_ptr<TGraphic> TPicture::CreateGraphicFromBytes(const QByteArray &bytes)
{
    std::unique_ptr<TGraphic> graphic;
    switch (DetectGraphicFormat(bytes)) {
    case TGraphicFormat::Bitmap:
    // PNG and GIF have no class of their own; TBitmap loads them.
    case TGraphicFormat::OtherImage:
        graphic = std::make_unique<TBitmap>();
        break;
    case TGraphicFormat::Jpeg:
        graphic = std::make_unique<TJPEGImage>();
        break;
    case TGraphicFormat::Icon:
        graphic = std::make_unique<TIcon>();
        break;
    case TGraphicFormat::Metafile:
        graphic = std::make_unique<TMetafile>();
        break;
    case TGraphicFormat::Unknown:
        throw EInvalidGraphic(QStringLiteral("Unknown picture format (%1 bytes)").arg(bytes.size()));
    }
    graphic->LoadFromBytes(bytes);
    return graphic;
}

void TPicture::Assign(TPersistent *Source)
{
    if (!Source) {
        SetGraphic(std::unique_ptr<TGraphic>());
        return;
    }
    if (auto *src = dynamic_cast<TPicture *>(Source)) {
        SetGraphic(src->Graphic());
        return;
    }
    if (auto *src = dynamic_cast<TGraphic *>(Source)) {
        SetGraphic(src);
        return;
    }
    TPersistent::Assign(Source);
}

// Lets a graphic take its content from a picture: the destination's own Assign does any
// conversion, for example from JPEG to bitmap.
void TPicture::AssignTo(TPersistent *Dest)
{
    if (FGraphic && dynamic_cast<TGraphic *>(Dest)) {
        Dest->Assign(FGraphic.get());
        return;
    }
    TPersistent::AssignTo(Dest);
}

// Stores a copy and leaves Value with the caller. The overload with a unique pointer takes the
// object itself.
void TPicture::SetGraphic(TGraphic *Value)
{
    if (!Value) {
        SetGraphic(std::unique_ptr<TGraphic>());
        return;
    }
    // The picture's own graphic is left as it is, without a copy or a notice.
    if (Value == FGraphic.get())
        return;
    // The copy is created through the class record, so it has the same class as Value and not a
    // common base.
    std::unique_ptr<TObject> created(Value->ClassType()->Create(nullptr));
    auto *copy = dynamic_cast<TGraphic *>(created.get());
    if (!copy)
        throw EInvalidGraphicOperation(QStringLiteral("Cannot copy a %1").arg(Value->ClassName()));
    // The object is handed from one owner to the other; nothing between these two lines can throw.
    created.release();
    std::unique_ptr<TGraphic> graphic(copy);
    // Filled before the picture listens to it, so the notices of this Assign do not reach the
    // picture's listener; one follows from SetGraphic.
    graphic->Assign(Value);
    SetGraphic(std::move(graphic));
}

// The single place where the graphic is replaced. The former one is destroyed here, so pointers to
// it obtained earlier become invalid.
void TPicture::SetGraphic(std::unique_ptr<TGraphic> Value)
{
    FGraphic = std::move(Value);
    // Replaces a listener the graphic may have had, so later edits of it reach the picture.
    if (FGraphic)
        FGraphic->OnChange = MakeMethod<&TPicture::GraphicChanged>(this);
    Changed();
}

// Asking for the bitmap changes a picture that holds something else: that graphic is discarded,
// not converted, and an empty bitmap takes its place. The picture remains the owner of the
// returned object. Icon and Metafile work the same way.
TBitmap *TPicture::Bitmap()
{
    if (auto *bitmap = dynamic_cast<TBitmap *>(FGraphic.get()))
        return bitmap;
    auto bitmap = std::make_unique<TBitmap>();
    TBitmap *result = bitmap.get();
    SetGraphic(std::move(bitmap));
    return result;
}

TIcon *TPicture::Icon()
{
    if (auto *icon = dynamic_cast<TIcon *>(FGraphic.get()))
        return icon;
    auto icon = std::make_unique<TIcon>();
    TIcon *result = icon.get();
    SetGraphic(std::move(icon));
    return result;
}

TMetafile *TPicture::Metafile()
{
    if (auto *metafile = dynamic_cast<TMetafile *>(FGraphic.get()))
        return metafile;
    auto metafile = std::make_unique<TMetafile>();
    TMetafile *result = metafile.get();
    SetGraphic(std::move(metafile));
    return result;
}

void TPicture::LoadFromFile(const QString &FileName)
{
    LoadFromBytes(readWholeFile(FileName));
}

void TPicture::LoadFromBytes(const QByteArray &bytes)
{
    // The new graphic is built completely before the old one is replaced.
    SetGraphic(CreateGraphicFromBytes(bytes));
}

void TPicture::SaveToFile(const QString &FileName) const
{
    // An empty picture writes no file and reports no error.
    if (FGraphic)
        FGraphic->SaveToFile(FileName);
}

// Passes a graphic's notice on under the picture's own name: listeners receive the picture as
// sender, not the graphic.
void TPicture::GraphicChanged(TObject *)
{
    Changed();
}

void TPicture::Changed()
{
    OnChange(this);
}
