#pragma once
// Pictures: a graphic of one format (bitmap, JPEG, icon, metafile) and the
// picture that holds one of them. Every graphic keeps the bytes it was
// loaded from and saves exactly those bytes again until its image is
// changed, so a stored picture never loses quality or its header data. All
// readers check their input: damaged bytes raise EInvalidGraphic.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <algorithm>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Exception.h"

class QPainter;
class TStream;
class TCanvas;
class TQtCanvas;

DQ_DECLARE_EXCEPTION(EInvalidGraphic, Exception)
DQ_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception)

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TBitmapHandleType { bmDIB, bmDDB };
enum TTransparentMode { tmAuto, tmFixed };

// Type information of the bitmap enumerations, for scripts.
const TTypeInfo *TypeInfoPixelFormat();       // "TPixelFormat"
const TTypeInfo *TypeInfoBitmapHandleType();  // "TBitmapHandleType"
const TTypeInfo *TypeInfoTransparentMode();   // "TTransparentMode"

// Largest image any reader decodes (width x height, 64 megapixels: an A4
// scan at 600 dpi fits); larger headers are treated as damaged rather than
// allocated.
constexpr qint64 kMaxGraphicPixels = qint64(64) * 1024 * 1024;

class TGraphic : public TPersistent
{
    DQ_CLASS(TGraphic, TPersistent)
public:
    TGraphic() = default;
    ~TGraphic() override = default;

    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Bitmaps resize; the other formats cannot and ignore it.
    virtual void SetWidth(int Value);
    virtual void SetHeight(int Value);
    bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool Value);
    bool Modified() const { return FModified; }
    void SetModified(bool Value);
    // No palettes here: always 0.
    int Palette() const { return 0; }
    void SetPalette(int) {}
    bool PaletteModified() const { return false; }
    void SetPaletteModified(bool) {}

    // The stored form of the graphic: replaces the contents with `bytes`
    // (EInvalidGraphic when they are not a valid picture of this format) /
    // returns the bytes to store.
    virtual void LoadFromBytes(const QByteArray &bytes) = 0;
    virtual QByteArray SaveToBytes() const = 0;

    // Reads from the stream's position to its end / writes at its position.
    void LoadFromStream(TStream *Stream);
    void SaveToStream(TStream *Stream) const;
    // EFOpenError when the file cannot be read; saving is atomic.
    void LoadFromFile(const QString &FileName);
    void SaveToFile(const QString &FileName) const;

    // The picture as pixels (null for an empty graphic).
    virtual QImage ToImage() const = 0;
    // Draws the graphic stretched into rect.
    virtual void Draw(QPainter &painter, const QRect &rect) const;

    TNotifyEvent OnChange;

protected:
    virtual void Changed();

private:
    bool FTransparent = false;
    bool FModified = false;
};

// Device-independent bitmap. Loads BMP files; other raster formats Qt reads
// (PNG, GIF) are converted. Saves the loaded BMP bytes unchanged until the
// image is changed, then a fresh 24-bit (or 32-bit with alpha) BMP.
class TBitmap : public TGraphic
{
    DQ_CLASS(TBitmap, TGraphic)
public:
    TBitmap();
    ~TBitmap() override;

    // From another graphic: a bitmap is copied with its stored bytes; any
    // other graphic is drawn into a new image of its size. nullptr empties.
    void Assign(TPersistent *Source) override;

    bool Empty() const override { return FImage.isNull(); }
    // A bitmap with one side 0 has no image but keeps the other side, so
    // setting Width and then Height gives a bitmap of both.
    int Width() const override { return FImage.isNull() ? FNullSize.width() : FImage.width(); }
    int Height() const override { return FImage.isNull() ? FNullSize.height() : FImage.height(); }
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    void SetSize(int AWidth, int AHeight);

    void LoadFromBytes(const QByteArray &bytes) override;
    QByteArray SaveToBytes() const override;
    QImage ToImage() const override;
    void Draw(QPainter &painter, const QRect &rect) const override;

    // The image; changing it through Canvas or SetImage drops the stored bytes.
    const QImage &Image() const { return FImage; }
    void SetImage(const QImage &image);
    // A canvas that draws on the image (created on first use, owned).
    TCanvas *Canvas();

    TPixelFormat PixelFormat() const;
    void SetPixelFormat(TPixelFormat Value);
    bool Monochrome() const { return FImage.format() == QImage::Format_Mono || FImage.format() == QImage::Format_MonoLSB; }
    void SetMonochrome(bool Value);
    // Always a device-independent image; asking for a device-dependent one
    // changes nothing.
    TBitmapHandleType HandleType() const { return bmDIB; }
    void SetHandleType(TBitmapHandleType) {}
    // Kept for callers that set it; there are no palettes to ignore.
    bool IgnorePalette() const { return FIgnorePalette; }
    void SetIgnorePalette(bool Value) { FIgnorePalette = Value; }
    // Releasing device resources: the image has none, so it stays as it is.
    void Dormant() {}
    void FreeImage() {}
    // Turns the bitmap into a two-colour mask: pixels of TransparentColor
    // become white, all others black.
    void Mask(int32_t TransparentColor);
    // The colour that is transparent when Transparent is set: in tmAuto
    // mode the bottom-left pixel's colour.
    int32_t TransparentColor() const;
    void SetTransparentColor(int32_t Value);
    TTransparentMode TransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode Value);
    // Start of a pixel row; EInvalidGraphicOperation outside the image.
    uchar *ScanLine(int Row);
    // Resolution stored in the BMP header, 0 when unknown.
    int XPelsPerMeter() const { return FXPelsPerMeter; }
    int YPelsPerMeter() const { return FYPelsPerMeter; }

private:
    void ImageChanged();

    QImage FImage;
    QSize FNullSize{0, 0}; // the sides set while the image is null
    QByteArray FBytes; // the loaded BMP bytes while the image is unchanged
    int FBitCount = 0; // bits per pixel of those bytes
    int FXPelsPerMeter = 0;
    int FYPelsPerMeter = 0;
    int32_t FTransparentColor = 0;
    TTransparentMode FTransparentMode = tmAuto;
    bool FIgnorePalette = false;
    std::unique_ptr<TQtCanvas> FCanvas;
};

// JPEG picture: keeps the original bytes and always saves them unchanged;
// decodes them with libjpeg for drawing.
class TJPEGImage : public TGraphic
{
    DQ_CLASS(TJPEGImage, TGraphic)
public:
    TJPEGImage() = default;

    // From a JPEG: its bytes. From any other graphic: its image compressed
    // with CompressionQuality. nullptr empties.
    void Assign(TPersistent *Source) override;

    bool Empty() const override { return FBytes.isEmpty(); }
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }

    // Checks the markers and reads the frame size; the pixels are decoded
    // on first use.
    void LoadFromBytes(const QByteArray &bytes) override;
    QByteArray SaveToBytes() const override { return FBytes; }
    // EInvalidGraphic when the data cannot be decoded.
    QImage ToImage() const override;
    void Draw(QPainter &painter, const QRect &rect) const override;

    int CompressionQuality() const { return FQuality; }
    void SetCompressionQuality(int Value) { FQuality = std::clamp(Value, 1, 100); }
    bool Grayscale() const { return FComponents == 1; }
    // Colour components of the frame: 1 (grey), 3 (YCbCr) or 4 (CMYK).
    int Components() const { return FComponents; }

    // Compresses an image (used by Assign); EInvalidGraphic on failure.
    static QByteArray Compress(const QImage &image, int quality);

private:
    QByteArray FBytes;
    int FWidth = 0;
    int FHeight = 0;
    int FComponents = 0;
    int FQuality = 90;
    mutable QImage FDecoded;
};

// Windows icon file (.ico): bytes kept; the largest image is shown.
class TIcon : public TGraphic
{
    DQ_CLASS(TIcon, TGraphic)
public:
    TIcon() = default;
    void Assign(TPersistent *Source) override;

    bool Empty() const override { return FBytes.isEmpty(); }
    int Width() const override { return FImage.width(); }
    int Height() const override { return FImage.height(); }
    void LoadFromBytes(const QByteArray &bytes) override;
    QByteArray SaveToBytes() const override { return FBytes; }
    QImage ToImage() const override { return FImage; }

private:
    QByteArray FBytes;
    QImage FImage;
};

// Windows metafile (placeable WMF or EMF). It cannot be rendered here: the
// bytes are kept and saved unchanged, the size is read from the header, and
// drawing shows a placeholder frame with a cross.
class TMetafile : public TGraphic
{
    DQ_CLASS(TMetafile, TGraphic)
public:
    TMetafile() = default;
    void Assign(TPersistent *Source) override;

    bool Empty() const override { return FBytes.isEmpty(); }
    // Pixels at 96 per inch.
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    void LoadFromBytes(const QByteArray &bytes) override;
    QByteArray SaveToBytes() const override { return FBytes; }
    QImage ToImage() const override;
    void Draw(QPainter &painter, const QRect &rect) const override;

    void Clear();
    bool Enhanced() const { return FEnhanced; }
    void SetEnhanced(bool Value) { FEnhanced = Value; }
    // Size in hundredths of a millimetre.
    int MMWidth() const { return FMMWidth; }
    int MMHeight() const { return FMMHeight; }
    void SetMMWidth(int Value) { FMMWidth = Value; }
    void SetMMHeight(int Value) { FMMHeight = Value; }
    // Units per inch of a placeable metafile (0 for EMF).
    uint16_t Inch() const { return FInch; }
    void SetInch(uint16_t Value) { FInch = Value; }
    // Author and description of an EMF.
    QString CreatedBy() const { return FCreatedBy; }
    QString Description() const { return FDescription; }

private:
    QByteArray FBytes;
    bool FEnhanced = true;
    int FWidth = 0;
    int FHeight = 0;
    int FMMWidth = 0;
    int FMMHeight = 0;
    uint16_t FInch = 0;
    QString FCreatedBy;
    QString FDescription;
};

enum class TGraphicFormat { Unknown, Bitmap, Jpeg, Icon, Metafile, OtherImage };

// Recognises a picture format by its first bytes.
TGraphicFormat DetectGraphicFormat(const QByteArray &bytes);

// Holds at most one graphic (owned).
class TPicture : public TPersistent
{
    DQ_CLASS(TPicture, TPersistent)
public:
    TPicture();
    ~TPicture() override;

    // From a picture or a graphic: a copy of its graphic; nullptr empties.
    void Assign(TPersistent *Source) override;

    TGraphic *Graphic() const { return FGraphic.get(); }
    // Stores a copy of Value (a new graphic of the same class); nullptr empties.
    void SetGraphic(TGraphic *Value);
    // Takes ownership.
    void SetGraphic(std::unique_ptr<TGraphic> Value);
    // The graphic as a bitmap / icon / metafile: when the picture holds
    // another kind (or none) it is replaced by a new empty one.
    TBitmap *Bitmap();
    void SetBitmap(TBitmap *Value) { SetGraphic(Value); }
    TIcon *Icon();
    void SetIcon(TIcon *Value) { SetGraphic(Value); }
    TMetafile *Metafile();
    void SetMetafile(TMetafile *Value) { SetGraphic(Value); }

    int Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int Height() const { return FGraphic ? FGraphic->Height() : 0; }
    void Clear() { SetGraphic(std::unique_ptr<TGraphic>()); }

    // The format is taken from the bytes (BMP, JPEG, ICO, WMF/EMF; other
    // raster formats become a bitmap). EInvalidGraphic for anything else.
    void LoadFromFile(const QString &FileName);
    // Saves the graphic's stored bytes; nothing when the picture is empty.
    void SaveToFile(const QString &FileName) const;
    void LoadFromBytes(const QByteArray &bytes);
    // A new graphic of the format found in bytes.
    static std::unique_ptr<TGraphic> CreateGraphicFromBytes(const QByteArray &bytes);

    TNotifyEvent OnChange;

protected:
    // A graphic can take a picture's graphic: bitmap.Assign(picture).
    void AssignTo(TPersistent *Dest) override;

private:
    void GraphicChanged(TObject *);
    void Changed();

    std::unique_ptr<TGraphic> FGraphic;
};
