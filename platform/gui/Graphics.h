#pragma once
// Fonts, pens and brushes as the report objects, the designer and scripts
// use them. Each notifies OnChange after every change, so a canvas can pick
// the new value up.
#include <QFont>
#include <QString>

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Rounding.h"
#include "platform/gui/Colors.h"
#include "platform/gui/TextMetrics.h"

class TBitmap;

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
enum TFontQuality { fqDefault, fqDraft, fqProof, fqNonAntialiased, fqAntialiased, fqClearType, fqClearTypeNatural };
using TFontCharset = uint8_t;

constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;
constexpr TFontCharset GB2312_CHARSET = 134;

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

// Type information of the drawing enumerations, for reflection and scripts.
const TTypeInfo *TypeInfoColor();       // "TColor"
const TTypeInfo *TypeInfoFontStyle();   // "TFontStyle"
const TTypeInfo *TypeInfoFontStyles();  // "TFontStyles"
const TTypeInfo *TypeInfoFontPitch();   // "TFontPitch"
const TTypeInfo *TypeInfoFontQuality(); // "TFontQuality"
const TTypeInfo *TypeInfoFontCharset(); // "TFontCharset"
const TTypeInfo *TypeInfoPenStyle();    // "TPenStyle"
const TTypeInfo *TypeInfoPenMode();     // "TPenMode"
const TTypeInfo *TypeInfoBrushStyle();  // "TBrushStyle"

class TGraphicsObject : public TPersistent
{
    DQ_CLASS(TGraphicsObject, TPersistent)
public:
    TNotifyEvent OnChange;

protected:
    // Fires OnChange.
    virtual void Changed();
};

// A font. The font keeps its height in pixels at PixelsPerInch (96 unless a
// device canvas sets its own); Size is derived from it in points. Negative
// heights are character heights, positive ones cell heights, as the
// desktop platform counts them.
class TFont : public TGraphicsObject
{
    DQ_CLASS(TFont, TGraphicsObject)
public:
    // "宋体", 9 points (-12 pixels at 96 per inch), window text colour,
    // GB2312 character set: the program's default font.
    TFont();
    // A font of the face, size in points, colour and character set given,
    // at 96 pixels per inch: what the setters would make of the default
    // font, without their change notices (nobody listens yet).
    TFont(const QString &Name, int Size, TColor Color, TFontCharset Charset)
        : FName(Name), FHeight(-MulDiv(Size, 96, 72)), FColor(Color), FCharset(Charset)
    {
    }

    // From another font: every attribute. When the two fonts differ in
    // PixelsPerInch the point size is kept (the height is recalculated).
    void Assign(TPersistent *Source) override;

    QString Name() const { return FName; }
    void SetName(const QString &Value);
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    // Points: -MulDiv(Height, 72, PixelsPerInch). Setting it sets Height to
    // -MulDiv(Value, PixelsPerInch, 72).
    int Size() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }
    void SetSize(int Value);
    // The published Size (scripts, property access by name): a size outside
    // the inspector's range (0 to 1638, what a report file keeps) is refused
    // with its message, instead of making pages that cannot be read back.
    void SetSizeInRange(int Value);
    int PixelsPerInch() const { return FPixelsPerInch; }
    // Changes the resolution only; Height stays (Size follows).
    void SetPixelsPerInch(int Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset Value);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch Value);
    // Text angle in tenths of degrees, counter-clockwise.
    int Orientation() const { return FOrientation; }
    void SetOrientation(int Value);
    TFontQuality Quality() const { return FQuality; }
    void SetQuality(TFontQuality Value);
    // Average character width the font is scaled to; 0 = its own width.
    int CharWidth() const { return FCharWidth; }
    void SetCharWidth(int Value);

    bool Bold() const { return FStyle.Contains(fsBold); }

    // The attributes a stored font holds, left as SetName, SetHeight (for a
    // negative height, SetSize with points otherwise), SetStyle, SetColor
    // and SetCharset one after the other leave them, with their notices.
    void SetStored(const QString &Name, int HeightOrSize, TFontStyles Style, TColor Color,
                   TFontCharset Charset);

    // The font on a device of deviceDpi pixels per inch: the same height when
    // the resolutions agree, otherwise the same point size at deviceDpi (a
    // positive cell height is scaled).
    int HeightAt(int deviceDpi) const;
    TFontSpec Spec(int deviceDpi) const;
    TFontSpec Spec() const { return Spec(FPixelsPerInch); }
    // Qt font for a device: the family through the font table, exact pixel
    // size, kerning off.
    QFont ToQFont(int deviceDpi) const;

private:
    QString FName;
    int FHeight = -12;
    int FPixelsPerInch = 96;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    TFontCharset FCharset = GB2312_CHARSET;
    TFontPitch FPitch = fpDefault;
    int FOrientation = 0;
    TFontQuality FQuality = fqDefault;
    int FCharWidth = 0;
};

class TPen : public TGraphicsObject
{
    DQ_CLASS(TPen, TGraphicsObject)
public:
    TPen() = default;
    void Assign(TPersistent *Source) override;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TPenMode Mode() const { return FMode; }
    void SetMode(TPenMode Value);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value);
    // Pixels; values below 1 draw one pixel wide.
    int Width() const { return FWidth; }
    void SetWidth(int Value);

private:
    TColor FColor = clBlack;
    TPenMode FMode = pmCopy;
    TPenStyle FStyle = psSolid;
    int FWidth = 1;
};

class TBrush : public TGraphicsObject
{
    DQ_CLASS(TBrush, TGraphicsObject)
public:
    TBrush() = default;
    void Assign(TPersistent *Source) override;

    TColor Color() const { return FColor; }
    // Setting a colour on a clear brush makes it solid.
    void SetColor(TColor Value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value);
    // Pattern bitmap (not owned); while set it replaces colour and style.
    TBitmap *Bitmap() const;
    void SetBitmap(TBitmap *Value);

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
    TObjectRef<TObject> FBitmap;
};
