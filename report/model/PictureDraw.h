#pragma once
// Drawing pictures so that they come out the same on the screen, in the
// preview and on printers: plain stretch drawing, drawing through a bitmap,
// transparent drawing with a mask, or drawing into a memory canvas of the
// target's resolution that is then copied. Plus the picture resolution
// helper and the font-size table of the designer's size box.
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

#include "platform/gui/Canvas.h"
#include "platform/gui/Picture.h"
#include "platform/gui/QtCanvas.h"

// A white memory canvas of the target canvas's resolution; what is drawn on
// it is copied to the target with RenderToDevice.
class TDQDeviceCompatibleCanvas : public TQtCanvas
{
    DQ_CLASS(TDQDeviceCompatibleCanvas, TQtCanvas)
public:
    // aPalette is accepted for the callers' sake; there are no palettes here.
    TDQDeviceCompatibleCanvas(TCanvas *aReferenceDC, int aWidth, int aHeight, int aPalette = 0);
    ~TDQDeviceCompatibleCanvas() override;

    // The canvas font takes the target's pixels per inch and keeps its
    // point size, so text drawn here has the size it would have there.
    void AdaptFont();
    // Copies the memory bitmap from its top-left corner to aDestRect on the
    // target (no stretching) with the raster operation aCopyMode.
    void RenderToDevice(const TRect &aDestRect, int aPalette, TCopyMode aCopyMode);

    const QImage &CompatibleBitmap() const { return FCompatibleBitmap; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

private:
    TCanvas *FReferenceDC;
    QImage FCompatibleBitmap;
    int FWidth;
    int FHeight;
};

// Draws aGraphic into aRect of aCanvas. aDeviceDraw false (or a metafile or
// icon) is plain stretch drawing; otherwise bitmaps go through their bits,
// other pictures are converted to a bitmap first (or drawn directly with
// aDirectDraw). aTransparent makes white transparent.
void DQPrintGraphic(TCanvas *aCanvas, const TRect &aRect, TGraphic *aGraphic, bool aTransparent, bool aDirectDraw,
                    bool aDeviceDraw);

// A bitmap of the program's own by name ("DQ_EMPTY": the empty-picture
// mark); an empty bitmap for names it does not have.
std::unique_ptr<TBitmap> DQCreateBitmap(const QString &Name);

// Height of text in font, measured as on the screen.
int DQCanvasHeight(const QString &Text, TFont *Font);

// Resolution of a picture: 96 x 96 unless its stored bytes are a BMP file,
// then the header's pixels per metre / 39.37, rounded (96 when not positive).
void DQGetBitmapPixels(TGraphic *Graphic, int &xPerInch, int &yPerInch);

// Font heights (pixels, negative) of the size box's 13 named entries, and
// their names: 13 Chinese names, then 13 other names.
extern const int16_t DQDefaultFontSize[13];
extern const char16_t *const DQDefaultFontSizeStr[26];

// The designer's size box as the two helpers below use it.
class TDQFontSizeBox
{
public:
    virtual ~TDQFontSizeBox() = default;
    // -1 when the user typed a text instead of choosing an entry.
    virtual int ItemIndex() const = 0;
    virtual QString Text() const = 0;
    virtual void SetText(const QString &Value) = 0;
    virtual QString ItemText(int Index) const = 0;
};

// Shows the name of the entry of height aHeight (Chinese names when the
// default font is "宋体"), else aSize as a number.
void DQSetFontSize(TDQFontSizeBox *aComboBox, int aHeight, int aSize);
// The chosen entry's height; a typed text as an integer (0 when no number);
// an entry beyond the table as an integer (EConvertError when no number).
int DQGetFontSize(TDQFontSizeBox *aComboBox);
