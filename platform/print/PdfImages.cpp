// The pictures and hatch patterns of PDF pages: each picture kept once by
// its content (JPEG bytes as they are, other pictures compressed, a soft
// mask for translucent ones), and the names a page's content gives them.
#include "platform/print/PdfDocument.h"

#include <QImage>
#include <QPainter>

#include "platform/gui/Picture.h"
#include "platform/print/PdfDocumentParts.h"

// ---------------------------------------------------------------------------
// Images

namespace {

// Content key of an image: its size, format and two hashes of its bits.
QByteArray ImageKey(const QImage &image)
{
    // Two seeds make two independent hashes of the whole pixel buffer. The pixels themselves are
    // not in the key, so equal keys are taken as equal pictures.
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
    // The painter's own table is asked first, then the document writer; a number the writer knows
    // is copied into the table so that the next search stops here.
    if (auto it = FState->KnownImages.constFind(Key); it != FState->KnownImages.constEnd())
        return *it;
    if (const int known = FWriter->KnownImage(Key); known >= 0) {
        FState->KnownImages.insert(Key, known);
        return known;
    }
    const std::vector<PdfDrawnPage::Resource> &resources = FDrawn->Resources;
    // Patterns share this list, and the Pattern test keeps them out of the search. Resource 0
    // comes back as -2 and resource 2 as -4, which leaves -1 free for a picture not found.
    for (size_t i = 0; i < resources.size(); ++i)
        if (!resources[i].Pattern && resources[i].Key == Key)
            return -2 - static_cast<int>(i);
    return -1;
}

// Gives the picture's number as FindImage does, adding it to the page's resources when it is new;
// here -1 means a null image.
int PdfPagePainter::UseQImage(const QImage &Source)
{
    if (Source.isNull())
        return -1;
    const bool alpha = Source.hasAlphaChannel();
    // Straight alpha, not premultiplied, is needed because the colours and the mask are stored as
    // two separate pictures.
    const QImage image = Source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The leading letter keeps these hashed keys apart from the JPEG keys, which begin with J.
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
                // A picture can have an alpha channel and still be opaque at each pixel; it then
                // gets no mask.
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
    // The size is read after the append: the first resource gives -2, the same as -2 - i for index
    // 0.
    return -1 - static_cast<int>(FDrawn->Resources.size());
}

// Takes the most direct form the graphic allows: JPEG bytes untouched, an opaque bitmap's pixels,
// or else a drawing into a transparent image. Rect is a fallback for the size and does not place
// the picture.
int PdfPagePainter::UseImage(TGraphic *Graphic, const TRect &Rect)
{
    if (!Graphic || Graphic->Empty())
        return -1;
    // Four-component JPEGs take the painted way, since the dictionary below names just gray or
    // RGB.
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
    // The target rectangle replaces an own size that is empty or too large; if it fails the same
    // test, the picture is left out.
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

void PdfPagePainter::PutImageName(int Image)
{
    if (Image >= 0) {
        FOut += "Im";
        FOut.AppendInt(Image + 1);
    } else {
        // A resource without a document name is written as a mark with its index: -2 gives index
        // 0. Image must not be -1, which would wrap to a huge index; DrawImage turns it away
        // first.
        AppendMark(FOut, kMarkImage, size_t(-2 - Image));
        // FinishPage leaves the content of a marked page unpacked, so the marks stay readable.
        FDrawn->Marked = true;
    }
}

void PdfPagePainter::PutPatternName(TBrushStyle Style)
{
    const PrintPageGeometry &g = FDrawn->Geometry;
    const double sx = 72.0 / g.DpiX;
    const double sy = 72.0 / g.DpiY;
    // A pattern's matrix maps to the page's default space, regardless of the cm written by
    // StartPage, so the same device matrix is repeated here. It is also in the key: a page of
    // another resolution, height or offset needs its own pattern.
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
        // Both diagonals are stairs of single pixels: at i = 2 one fills the pixel at 2,2 and the
        // other the pixel at 5,2.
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
        // PaintType 2 means a cell without colour. ApplyBrush gives the colour with scn, so the
        // key needs none and brushes of different colours share one pattern.
        r.Dict = "/Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 8 8] /XStep 8 /YStep 8 "
                 "/Resources <<>> /Matrix ["
                 + matrix + "]";
        r.Data = cell;
        resources.push_back(std::move(r));
    }
    AppendMark(FOut, kMarkPattern, local);
    FDrawn->Marked = true;
}
