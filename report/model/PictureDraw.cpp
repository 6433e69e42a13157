/*
 * Draws a graphic into a rectangle of a canvas and picks the route by graphic type, flags and what
 * the target can do. DQPrintGraphic decides: plain stretching, copying through an RGB image, mask
 * and XOR for transparency, or, when no bitmap can be made, a TDQDeviceCompatibleCanvas whose
 * content is then copied over. Some routes leave the canvas's copy mode changed, so callers that
 * care must save and restore it. The rest are small helpers for the built-in bitmap, text height,
 * BMP resolution and the font-size box.
 */
#include "report/model/PictureDraw.h"

#include <QPainter>
#include <QPaintDevice>

#include "platform/core/Rounding.h"
#include "platform/core/SysUtils.h"
#include "report/model/LibrarySettings.h"

DQ_IMPLEMENT_CLASS(TDQDeviceCompatibleCanvas)

namespace {

// Whether the canvas carries out AND / XOR raster operations. Image-backed
// canvases do; printer and PDF canvases copy instead, so they get pictures
// whose transparent part is already cut out.
bool SupportsRasterOps(TCanvas *Canvas)
{
    // A canvas that is not a TQtCanvas is taken to support them. For a Qt canvas without an image
    // of its own, the device under its painter decides.
    auto *qt = dynamic_cast<TQtCanvas *>(Canvas);
    if (!qt)
        return true;
    if (qt->Image())
        return true;
    QPainter *p = qt->Painter();
    return p && p->device() && p->device()->devType() == QInternal::Image;
}

// Only pure white matches and alpha is ignored: 0xFEFFFF is not white.
bool IsWhite(QRgb c) { return (c & 0x00FFFFFF) == 0x00FFFFFF; }

// RGB32 gives 32-bit scan lines, which lets the loops below read them as QRgb.
QImage OpaqueImage(TBitmap *Bitmap) { return Bitmap->ToImage().convertToFormat(QImage::Format_RGB32); }

void DrawImage(TCanvas *Canvas, const TRect &Rect, const QImage &Image, TCopyMode Mode)
{
    TBitmap bmp;
    bmp.SetImage(Image);
    // The mode is put back on both ways out, so the caller's copy mode survives a failing draw.
    const TCopyMode saved = Canvas->CopyMode();
    Canvas->SetCopyMode(Mode);
    try {
        Canvas->StretchDraw(Rect, &bmp);
    } catch (...) {
        Canvas->SetCopyMode(saved);
        throw;
    }
    Canvas->SetCopyMode(saved);
}

// Drawing through the bitmap's bits, stretched into Rect.
void DrawDIB(TCanvas *Canvas, const TRect &Rect, TBitmap *Bitmap)
{
    // Uses the mode already set on the canvas, so the caller must choose it first.
    DrawImage(Canvas, Rect, OpaqueImage(Bitmap), Canvas->CopyMode());
}

// White is transparent: AND with the mask (white where transparent, black
// elsewhere), then XOR with the image whose transparent part is black.
void DrawTransparent(TCanvas *Canvas, const TRect &Rect, TBitmap *Bitmap)
{
    const QImage src = OpaqueImage(Bitmap);
    if (!SupportsRasterOps(Canvas)) {
        // The target would just copy the mask, so white pixels get alpha 0 instead and one
        // ordinary draw is enough.
        QImage cut = src.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < cut.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(cut.scanLine(y));
            for (int x = 0; x < cut.width(); ++x)
                if (IsWhite(line[x]))
                    line[x] = 0;
        }
        DrawImage(Canvas, Rect, cut, cmSrcCopy);
        return;
    }
    QImage mask(src.size(), QImage::Format_RGB32);
    // Shares its data with src until the first scanLine call detaches it, so src can still be read
    // unchanged.
    QImage erased = src;
    for (int y = 0; y < src.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        auto *m = reinterpret_cast<QRgb *>(mask.scanLine(y));
        auto *e = reinterpret_cast<QRgb *>(erased.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const bool white = IsWhite(in[x]);
            m[x] = white ? 0xFFFFFFFFu : 0xFF000000u;
            if (white)
                e[x] = 0xFF000000u;
        }
    }
    // The AND must come first. Under a white pixel the target is ANDed with white and XORed with
    // black, so it stays as it was. Under a red pixel the AND makes it black and the XOR then puts
    // red there.
    DrawImage(Canvas, Rect, mask, cmSrcAnd);
    DrawImage(Canvas, Rect, erased, cmSrcInvert);
}

void DrawBitmap(TCanvas *Canvas, const TRect &Rect, TBitmap *Bitmap, bool Transparent)
{
    if (Transparent) {
        // The mode set here is still set on return.
        Canvas->SetCopyMode(cmSrcAnd);
        DrawTransparent(Canvas, Rect, Bitmap);
    } else {
        Canvas->SetCopyMode(cmSrcCopy);
        DrawDIB(Canvas, Rect, Bitmap);
    }
}

void DrawDirect(TCanvas *Canvas, const TRect &Rect, TGraphic *Graphic, bool Transparent)
{
    // With AND, white source pixels leave the target alone and black ones turn it black.
    Canvas->SetCopyMode(Transparent ? cmSrcAnd : cmSrcCopy);
    Canvas->StretchDraw(Rect, Graphic);
}

// The picture as a bitmap of its own size, else of a quarter of it; null
// when neither can be made.
std::unique_ptr<TBitmap> ToBitmap(TGraphic *Graphic)
{
    // The second round has a sixteenth of the pixels: 8000 x 4000 becomes 2000 x 1000. A side
    // under 4 pixels becomes 0 there and is skipped.
    for (int divisor : {1, 4}) {
        try {
            const int w = Graphic->Width() / divisor;
            const int h = Graphic->Height() / divisor;
            if (w <= 0 || h <= 0 || qint64(w) * h > kMaxGraphicPixels)
                continue;
            QImage image(w, h, QImage::Format_RGB32);
            // Parts the graphic does not paint stay white, which transparent drawing later treats
            // as see-through.
            image.fill(Qt::white);
            {
                // The inner block ends the painter before the image is handed on.
                QPainter p(&image);
                Graphic->Draw(p, QRect(0, 0, w, h));
            }
            auto bmp = std::make_unique<TBitmap>();
            bmp->SetImage(image);
            return bmp;
        } catch (const std::exception &) {
            // a failed conversion only leads to the next fallback
        }
    }
    return nullptr;
}

} // namespace

// The base class is constructed before FCompatibleBitmap, so it gets a callback that returns the
// bitmap's address instead of the bitmap. The reference canvas is not owned and must outlive this
// object. Negative sizes become 0, which leaves the bitmap null.
TDQDeviceCompatibleCanvas::TDQDeviceCompatibleCanvas(TCanvas *aReferenceDC, int aWidth, int aHeight, int)
    : TQtCanvas([this]() { return &FCompatibleBitmap; }, []() {}, aReferenceDC ? aReferenceDC->PixelsPerInch() : 96),
      FReferenceDC(aReferenceDC), FWidth(std::max(0, aWidth)), FHeight(std::max(0, aHeight))
{
    // Multiplied in 64 bits, so huge sizes cannot wrap around and pass the limit.
    if (qint64(FWidth) * FHeight > kMaxGraphicPixels)
        throw EInvalidGraphicOperation(QStringLiteral("Canvas of %1 x %2 pixels is too large").arg(FWidth).arg(FHeight));
    if (FWidth > 0 && FHeight > 0) {
        FCompatibleBitmap = QImage(FWidth, FHeight, QImage::Format_RGB32);
        FCompatibleBitmap.fill(Qt::white);
    }
    if (FReferenceDC)
        SetMetrics(&FReferenceDC->Metrics());
    AdaptFont();
}

TDQDeviceCompatibleCanvas::~TDQDeviceCompatibleCanvas() = default;

void TDQDeviceCompatibleCanvas::AdaptFont()
{
    const int ppi = PixelsPerInch();
    if (Font()->PixelsPerInch() != ppi) {
        // The point size is read before the resolution changes and set again afterwards: 10 points
        // are about 13 pixels at 96 per inch, but about 83 at 600.
        const int size = Font()->Size();
        Font()->SetPixelsPerInch(ppi);
        Font()->SetSize(size);
    }
}

void TDQDeviceCompatibleCanvas::RenderToDevice(const TRect &aDestRect, int, TCopyMode aCopyMode)
{
    if (!FReferenceDC || FCompatibleBitmap.isNull())
        return;
    // The smaller of both sizes is copied, pixel for pixel: a 100 x 100 bitmap and a 200 x 50
    // target give 100 x 50.
    const int w = std::min(aDestRect.Right - aDestRect.Left, FWidth);
    const int h = std::min(aDestRect.Bottom - aDestRect.Top, FHeight);
    if (w <= 0 || h <= 0)
        return;
    const TRect dest{aDestRect.Left, aDestRect.Top, aDestRect.Left + w, aDestRect.Top + h};
    DrawImage(FReferenceDC, dest, FCompatibleBitmap.copy(0, 0, w, h), aCopyMode);
}

void DQPrintGraphic(TCanvas *aCanvas, const TRect &aRect, TGraphic *aGraphic, bool aTransparent, bool aDirectDraw,
                    bool aDeviceDraw)
{
    if (!aCanvas || !aGraphic || aGraphic->Empty())
        return;
    // This route ignores aTransparent and draws with the copy mode the caller left on the canvas.
    if (!aDeviceDraw || dynamic_cast<TMetafile *>(aGraphic) || dynamic_cast<TIcon *>(aGraphic)) {
        aCanvas->StretchDraw(aRect, aGraphic);
        return;
    }
    if (auto *bmp = dynamic_cast<TBitmap *>(aGraphic)) {
        // Direct drawing of a bitmap is kept for monochrome ones, whatever aDirectDraw says for
        // others.
        if (aDirectDraw && bmp->Monochrome())
            DrawDirect(aCanvas, aRect, aGraphic, aTransparent);
        else
            DrawBitmap(aCanvas, aRect, bmp, aTransparent);
        return;
    }
    if (aDirectDraw) {
        DrawDirect(aCanvas, aRect, aGraphic, aTransparent);
        return;
    }
    if (std::unique_ptr<TBitmap> converted = ToBitmap(aGraphic)) {
        DrawBitmap(aCanvas, aRect, converted.get(), aTransparent);
        return;
    }
    // No bitmap could be made: draw through a memory canvas of the target.
    TDQDeviceCompatibleCanvas compatible(aCanvas, aRect.Right - aRect.Left, aRect.Bottom - aRect.Top);
    compatible.StretchDraw(TRect{0, 0, compatible.Width(), compatible.Height()}, aGraphic);
    // The memory canvas starts out white, so with AND the places the graphic left unpainted do not
    // change the target.
    compatible.RenderToDevice(aRect, 0, aTransparent ? cmSrcAnd : cmSrcCopy);
}

std::unique_ptr<TBitmap> DQCreateBitmap(const QString &Name)
{
    auto bmp = std::make_unique<TBitmap>();
    if (Name.compare(QStringLiteral("DQ_EMPTY"), Qt::CaseInsensitive) == 0) {
        // A small framed landscape: the mark of a picture object without image.
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(QColor(128, 128, 128));
        // A one-pixel outline reaches one pixel past the given size, so 15 covers columns 0 to 15.
        p.drawRect(0, 0, 15, 15);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 128, 0));
        const QPoint hill[] = {QPoint(2, 13), QPoint(7, 6), QPoint(11, 10), QPoint(14, 13)};
        p.drawPolygon(hill, 4);
        p.setBrush(QColor(255, 192, 0));
        p.drawEllipse(QPoint(11, 4), 2, 2);
        p.end();
        bmp->SetImage(image);
    }
    return bmp;
}

int DQCanvasHeight(const QString &Text, TFont *Font)
{
    // There is no device behind this canvas; it serves only for measuring at 96 pixels per inch. A
    // null Font leaves the canvas's default font.
    TQtCanvas canvas(static_cast<QPaintDevice *>(nullptr), 96);
    if (Font)
        canvas.SetFont(Font);
    return canvas.TextHeight(Text);
}

void DQGetBitmapPixels(TGraphic *Graphic, int &xPerInch, int &yPerInch)
{
    // Set first, so that each early return below leaves a usable result.
    xPerInch = 96;
    yPerInch = 96;
    if (!Graphic || Graphic->Empty())
        return;
    // Offsets 38 and 42 are 24 and 28 past the 14-byte file header; the last byte read is 45,
    // hence the minimum of 46.
    const QByteArray bytes = Graphic->SaveToBytes();
    // File header (14 bytes), then the info header's pixels per metre at 24 and 28.
    if (bytes.size() < 46 || bytes[0] != 'B' || bytes[1] != 'M')
        return;
    auto i32 = [&](int at) {
        const auto *b = reinterpret_cast<const uchar *>(bytes.constData()) + at;
        return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    };
    // 3780 pixels per metre give 96 per inch, 11811 give 300.
    const int x = int(Round(i32(38) / 39.37));
    const int y = int(Round(i32(42) / 39.37));
    xPerInch = x > 0 ? x : 96;
    yPerInch = y > 0 ? y : 96;
}

const int16_t DQDefaultFontSize[13] = {-56, -48, -35, -32, -29, -24, -21, -20, -19, -16, -14, -12, -10};

const char16_t *const DQDefaultFontSizeStr[26] = {
    u"初号", u"小初", u"一号", u"小一", u"二号", u"小二", u"三号", u"小三", u"四号",
    u"小四", u"五号", u"小五", u"六号", u"5",    u"6",    u"7",    u"8",    u"9",
    u"10",   u"11",   u"12",   u"14",   u"16",   u"18",   u"20",   u"22",
};

void DQSetFontSize(TDQFontSizeBox *aComboBox, int aHeight, int aSize)
{
    if (!aComboBox)
        return;
    // Both name sets run parallel to the heights, so one index serves both. With the Chinese set,
    // height -16 is entry 9, "小四".
    const int offset = DQDefaultFontName() == QStringLiteral("宋体") ? 0 : 13;
    for (int i = 0; i < 13; ++i)
        if (DQDefaultFontSize[i] == aHeight) {
            aComboBox->SetText(QString::fromUtf16(DQDefaultFontSizeStr[offset + i]));
            return;
        }
    aComboBox->SetText(QString::number(aSize));
}

int DQGetFontSize(TDQFontSizeBox *aComboBox)
{
    if (!aComboBox)
        return 0;
    const int index = aComboBox->ItemIndex();
    // The sign tells the results apart: a table entry gives a negative height, such as -16 for
    // index 9, while a typed "12" gives 12.
    if (index >= 0 && index <= 12)
        return DQDefaultFontSize[index];
    if (index < 0)
        return StrToIntDef(aComboBox->Text(), 0);
    return StrToInt(aComboBox->ItemText(index));
}
