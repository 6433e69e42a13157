/*
 * Holds the value classes for drawing: fonts, pens and brushes, plus the type descriptions through
 * which reflection reads and sets their properties. Property writes go through the setters, which
 * compare, store and then call Changed, so an assignment without effect sends no notice. Assign
 * instead writes the fields directly and sends one notice at the end. Font sizes in points turn
 * into pixel heights at the font's own resolution, and Spec turns them into heights for a given
 * device.
 */
#include "platform/gui/Graphics.h"

#include <typeinfo>

#include "platform/gui/Picture.h"

// The local static builds the description on the first call and returns the same pointer
// afterwards, so it is ready even when another static initialiser asks for it. The other TypeInfo
// functions here work alike.
const TTypeInfo *TypeInfoColor()
{
    static const TTypeInfo *t = IntegerTypeInfo(QStringLiteral("TColor"));
    return t;
}

const TTypeInfo *TypeInfoFontStyle()
{
    // Names are passed without numbers, so their order is what ties them to the enum: fsBold is 0,
    // fsStrikeOut 3. A value added to the enum needs its name here at the same position; this
    // holds for the other enumerations below too.
    static const TTypeInfo *t = EnumTypeInfo(QStringLiteral("TFontStyle"),
        {QStringLiteral("fsBold"), QStringLiteral("fsItalic"), QStringLiteral("fsUnderline"), QStringLiteral("fsStrikeOut")});
    return t;
}

const TTypeInfo *TypeInfoFontStyles()
{
    // The set description is built on the element description, which this call creates first if
    // nobody has asked for it yet.
    static const TTypeInfo *t = SetTypeInfo(QStringLiteral("TFontStyles"), TypeInfoFontStyle());
    return t;
}

const TTypeInfo *TypeInfoFontPitch()
{
    static const TTypeInfo *t = EnumTypeInfo(QStringLiteral("TFontPitch"),
        {QStringLiteral("fpDefault"), QStringLiteral("fpVariable"), QStringLiteral("fpFixed")});
    return t;
}

const TTypeInfo *TypeInfoFontQuality()
{
    static const TTypeInfo *t = EnumTypeInfo(QStringLiteral("TFontQuality"),
        {QStringLiteral("fqDefault"), QStringLiteral("fqDraft"), QStringLiteral("fqProof"),
         QStringLiteral("fqNonAntialiased"), QStringLiteral("fqAntialiased"), QStringLiteral("fqClearType"),
         QStringLiteral("fqClearTypeNatural")});
    return t;
}

const TTypeInfo *TypeInfoFontCharset()
{
    // The bounds are those of TFontCharset, which is one unsigned byte.
    static const TTypeInfo *t = IntegerTypeInfo(QStringLiteral("TFontCharset"), 0, 255);
    return t;
}

namespace {

// A font's size in points and height in pixels (negative: the character
// height without the leading), up to 1638 points: the largest font the
// designer offers, and the largest a report file keeps.
const TTypeInfo *TypeInfoFontSize()
{
    static const TTypeInfo *t = IntegerTypeInfo(QStringLiteral("TFontSize"), 0, 1638);
    return t;
}

const TTypeInfo *TypeInfoFontHeight()
{
    // The lower bound is the largest font size turned into pixels at 96 per inch: 1638 * 96 / 72 =
    // 2184. Change it together with the limit in TypeInfoFontSize.
    static const TTypeInfo *t = IntegerTypeInfo(QStringLiteral("TFontHeight"), -2184, 0);
    return t;
}

} // namespace

const TTypeInfo *TypeInfoPenStyle()
{
    static const TTypeInfo *t = EnumTypeInfo(QStringLiteral("TPenStyle"),
        {QStringLiteral("psSolid"), QStringLiteral("psDash"), QStringLiteral("psDot"), QStringLiteral("psDashDot"),
         QStringLiteral("psDashDotDot"), QStringLiteral("psClear"), QStringLiteral("psInsideFrame")});
    return t;
}

const TTypeInfo *TypeInfoPenMode()
{
    // pmCopy, the pen's initial mode, sits at position 4; moving a name would shift the meaning of
    // the ordinals after it.
    static const TTypeInfo *t = EnumTypeInfo(QStringLiteral("TPenMode"),
        {QStringLiteral("pmBlack"), QStringLiteral("pmWhite"), QStringLiteral("pmNop"), QStringLiteral("pmNot"),
         QStringLiteral("pmCopy"), QStringLiteral("pmNotCopy"), QStringLiteral("pmMergePenNot"),
         QStringLiteral("pmMaskPenNot"), QStringLiteral("pmMergeNotPen"), QStringLiteral("pmMaskNotPen"),
         QStringLiteral("pmMerge"), QStringLiteral("pmNotMerge"), QStringLiteral("pmMask"), QStringLiteral("pmNotMask"),
         QStringLiteral("pmXor"), QStringLiteral("pmNotXor")});
    return t;
}

const TTypeInfo *TypeInfoBrushStyle()
{
    static const TTypeInfo *t = EnumTypeInfo(QStringLiteral("TBrushStyle"),
        {QStringLiteral("bsSolid"), QStringLiteral("bsClear"), QStringLiteral("bsHorizontal"),
         QStringLiteral("bsVertical"), QStringLiteral("bsFDiagonal"), QStringLiteral("bsBDiagonal"),
         QStringLiteral("bsCross"), QStringLiteral("bsDiagCross")});
    return t;
}

// ---------------------------------------------------------------------------

DQ_IMPLEMENT_CLASS(TGraphicsObject)

void TGraphicsObject::Changed()
{
    OnChange(this);
}

// ---------------------------------------------------------------------------

DQ_BEGIN_CLASS(TFont)
    b.Ord("Charset", TypeInfoFontCharset(), &Self::Charset, &Self::SetCharset);
    b.Ord("Color", TypeInfoColor(), &Self::Color, &Self::SetColor);
    b.Ord("Height", TypeInfoFontHeight(), &Self::Height, &Self::SetHeight);
    b.Str("Name", &Self::Name, &Self::SetName, StringTypeInfo(QStringLiteral("TFontName")));
    // The last argument equals the field's initial value in the header, as for Pitch and Quality
    // below.
    b.Int("Orientation", &Self::Orientation, &Self::SetOrientation, 0);
    b.Ord("Pitch", TypeInfoFontPitch(), &Self::Pitch, &Self::SetPitch, fpDefault);
    // Size is marked as not stored because it is computed from Height, which is published as well.
    // Writing it by name goes through the range check, unlike a direct call of SetSize.
    b.Ord("Size", TypeInfoFontSize(), &Self::Size, &Self::SetSizeInRange).Stored = false;
    b.Ord("Style", TypeInfoFontStyles(), &Self::Style, &Self::SetStyle);
    b.Ord("Quality", TypeInfoFontQuality(), &Self::Quality, &Self::SetQuality, fqDefault);
DQ_END_CLASS

TFont::TFont() : FName(QStringLiteral("宋体")) {}

// Copies the looks of another font but keeps this font's own PixelsPerInch and listener. A font at
// 192 per inch that takes -12 from one at 96 gets 9 points, which is -24 pixels here. A source
// that is no font, null included, goes to the inherited Assign.
void TFont::Assign(TPersistent *Source)
{
    if (auto *src = dynamic_cast<TFont *>(Source)) {
        FName = src->FName;
        if (FPixelsPerInch != src->FPixelsPerInch)
            FHeight = src->HeightAt(FPixelsPerInch);
        else
            FHeight = src->FHeight;
        FStyle = src->FStyle;
        FColor = src->FColor;
        FCharset = src->FCharset;
        FPitch = src->FPitch;
        FOrientation = src->FOrientation;
        FQuality = src->FQuality;
        FCharWidth = src->FCharWidth;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

void TFont::SetName(const QString &Value)
{
    // An empty name keeps the current face, as the platform does.
    if (Value.isEmpty() || Value == FName)
        return;
    FName = Value;
    Changed();
}

void TFont::SetHeight(int Value)
{
    if (Value == FHeight)
        return;
    FHeight = Value;
    Changed();
}

// The minus sign makes the result a character height: 9 points at 96 per inch give -(9 * 96 / 72)
// = -12.
void TFont::SetSize(int Value)
{
    SetHeight(-MulDiv(Value, FPixelsPerInch, 72));
}

void TFont::SetSizeInRange(int Value)
{
    // The limits come from the type description, so the check, its message and the published range
    // cannot drift apart.
    const TTypeInfo *t = TypeInfoFontSize();
    if (Value < t->MinValue || Value > t->MaxValue)
        throw EConvertError(QStringLiteral("Value must be between %1 and %2").arg(t->MinValue).arg(t->MaxValue));
    SetSize(Value);
}

// Both paths must end in the same field values. The setter path may send up to five notices, one
// for each attribute that changes; a height of 0 takes the size branch there and stays 0.
void TFont::SetStored(const QString &Name, int HeightOrSize, TFontStyles Style, TColor Color,
                      TFontCharset Charset)
{
    // A font nobody listens to (a text object's being read) takes the
    // values directly: the notices would reach no one.
    if (OnChange || &typeid(*this) != &typeid(TFont)) {
        SetName(Name);
        if (HeightOrSize < 0)
            SetHeight(HeightOrSize);
        else
            SetSize(HeightOrSize);
        SetStyle(Style);
        SetColor(Color);
        SetCharset(Charset);
        return;
    }
    if (!Name.isEmpty())
        FName = Name;
    FHeight = HeightOrSize < 0 ? HeightOrSize : -MulDiv(HeightOrSize, FPixelsPerInch, 72);
    // SetStyle is bypassed on this path, so its mask is repeated here; without it unknown style
    // bits would be kept.
    constexpr TFontStyles known{fsBold, fsItalic, fsUnderline, fsStrikeOut};
    FStyle = Style * known;
    FColor = Color;
    FCharset = Charset;
}

void TFont::SetPixelsPerInch(int Value)
{
    if (Value <= 0 || Value == FPixelsPerInch)
        return;
    FPixelsPerInch = Value;
    Changed();
}

void TFont::SetStyle(TFontStyles Value)
{
    // Only the four known styles exist.
    Value = Value * TFontStyles{fsBold, fsItalic, fsUnderline, fsStrikeOut};
    if (Value == FStyle)
        return;
    FStyle = Value;
    Changed();
}

void TFont::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    Changed();
}

void TFont::SetCharset(TFontCharset Value)
{
    if (Value == FCharset)
        return;
    FCharset = Value;
    Changed();
}

void TFont::SetPitch(TFontPitch Value)
{
    if (Value == FPitch)
        return;
    FPitch = Value;
    Changed();
}

void TFont::SetOrientation(int Value)
{
    if (Value == FOrientation)
        return;
    FOrientation = Value;
    Changed();
}

void TFont::SetQuality(TFontQuality Value)
{
    if (Value == FQuality)
        return;
    FQuality = Value;
    Changed();
}

void TFont::SetCharWidth(int Value)
{
    // Negative widths become 0, the value for the font's own width.
    Value = std::max(0, Value);
    if (Value == FCharWidth)
        return;
    FCharWidth = Value;
    Changed();
}

int TFont::HeightAt(int deviceDpi) const
{
    if (deviceDpi <= 0 || deviceDpi == FPixelsPerInch)
        return FHeight;
    if (FHeight > 0)
        return MulDiv(FHeight, deviceDpi, FPixelsPerInch);
    return -MulDiv(Size(), deviceDpi, 72);
}

// Gathers what is needed for measuring and for creating the Qt font. Colour, character set, pitch
// and quality are not part of it.
TFontSpec TFont::Spec(int deviceDpi) const
{
    TFontSpec s;
    s.Name = FName;
    s.Height = HeightAt(deviceDpi);
    s.Style = static_cast<uint8_t>(FStyle.ToOrd());
    s.CharWidth = FCharWidth;
    s.Orientation = FOrientation;
    return s;
}

QFont TFont::ToQFont(int deviceDpi) const
{
    return DefaultTextMetrics().CreateQFont(Spec(deviceDpi));
}

// ---------------------------------------------------------------------------

DQ_BEGIN_CLASS(TPen)
    b.Ord("Color", TypeInfoColor(), &Self::Color, &Self::SetColor, clBlack);
    b.Ord("Mode", TypeInfoPenMode(), &Self::Mode, &Self::SetMode, pmCopy);
    b.Ord("Style", TypeInfoPenStyle(), &Self::Style, &Self::SetStyle, psSolid);
    b.Int("Width", &Self::Width, &Self::SetWidth, 1);
DQ_END_CLASS

void TPen::Assign(TPersistent *Source)
{
    // The cast yields null for a null source as well as for another class, and both then go to the
    // inherited Assign.
    if (auto *src = dynamic_cast<TPen *>(Source)) {
        FColor = src->FColor;
        FMode = src->FMode;
        FStyle = src->FStyle;
        FWidth = src->FWidth;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

void TPen::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    Changed();
}

void TPen::SetMode(TPenMode Value)
{
    if (Value == FMode)
        return;
    FMode = Value;
    Changed();
}

void TPen::SetStyle(TPenStyle Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    Changed();
}

void TPen::SetWidth(int Value)
{
    if (Value == FWidth)
        return;
    FWidth = Value;
    Changed();
}

// ---------------------------------------------------------------------------

DQ_BEGIN_CLASS(TBrush)
    b.Ord("Color", TypeInfoColor(), &Self::Color, &Self::SetColor, clWhite);
    b.Ord("Style", TypeInfoBrushStyle(), &Self::Style, &Self::SetStyle, bsSolid);
DQ_END_CLASS

void TBrush::Assign(TPersistent *Source)
{
    if (auto *src = dynamic_cast<TBrush *>(Source)) {
        FColor = src->FColor;
        FStyle = src->FStyle;
        // The reference is copied, not the bitmap, so both brushes then point at the same pattern.
        FBitmap = src->FBitmap.Get();
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

void TBrush::SetColor(TColor Value)
{
    // A clear brush passes this test even when the colour stays the same, because setting a colour
    // must still turn it solid.
    if (Value == FColor && FStyle != bsClear)
        return;
    FColor = Value;
    if (FStyle == bsClear)
        FStyle = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    Changed();
}

TBitmap *TBrush::Bitmap() const
{
    // SetBitmap and Assign store nothing but a TBitmap in the reference, which is what permits the
    // static cast. The cast needs the full class, hence the include of Picture.h.
    return static_cast<TBitmap *>(FBitmap.Get());
}

void TBrush::SetBitmap(TBitmap *Value)
{
    // There is no comparison here: setting the same bitmap again sends another notice.
    FBitmap = Value;
    Changed();
}
