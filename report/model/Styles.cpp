/*
 * Implements the value objects that views and reports carry, and turns text styles, frame lines
 * and display formats into stream bytes and back. Lengths are stored in thousandths of a
 * millimetre and converted on access, to the designer's unit or to pixels depending on the mode of
 * the owning view's report. Text styles travel as one block, a version word and a count ahead of
 * the records, and are loaded through a scratch list. Readers and writers mirror each other field
 * by field, so a change of order or size on one side needs the same change on the other, and a new
 * version number if old streams must still load.
 */
#include "report/model/Styles.h"

#include "platform/core/NameCompare.h"
#include "platform/core/Rounding.h"
#include "platform/core/StringTable.h"
#include "platform/core/SysUtils.h"
#include "report/model/LibrarySettings.h"
#include "report/model/ReportStream.h"

// The names stand in enumerator order, so a new enumerator needs its name at the same position.
// The static local builds the table once, on the first call.
const TTypeInfo *TypeInfoDQHAlign()
{
    static const TTypeInfo *t = EnumTypeInfo(QStringLiteral("TDQHAlign"), {QStringLiteral("dqhLeft"), QStringLiteral("dqhCenter"),
                                                                           QStringLiteral("dqhRight"), QStringLiteral("dqhEuqal")});
    return t;
}

const TTypeInfo *TypeInfoDQVAlign()
{
    static const TTypeInfo *t = EnumTypeInfo(QStringLiteral("TDQVAlign"),
                                             {QStringLiteral("dqvTop"), QStringLiteral("dqvCenter"), QStringLiteral("dqvBottom")});
    return t;
}

DQ_BEGIN_CLASS(TDQHighlight)
    b.Ord("Color", TypeInfoColor(), &Self::Color, &Self::SetColor);
    b.Obj("Font", TFont::StaticClass(), &Self::Font, &Self::SetFont);
    b.Str("Condition", &Self::Condition, &Self::SetCondition);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQFrameLine)
    b.Bool("Visible", &Self::Visible, &Self::SetVisible, false);
    b.Ord("Style", TypeInfoPenStyle(), &Self::Style, &Self::SetStyle, 0);
    b.Ord("Color", TypeInfoColor(), &Self::Color, &Self::SetColor, 0);
    b.Float("Width", &Self::GetWidth, &Self::SetWidth);
    b.Bool("DoubleFrame", &Self::DoubleFrame, &Self::SetDoubleFrame, false);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQShadowStyle)
    b.Bool("Visible", &Self::Visible, &Self::SetVisible, false);
    b.Ord("Color", TypeInfoColor(), &Self::Color, &Self::SetColor, 0);
    b.Float("Width", &Self::GetWidth, &Self::SetWidth);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQTextStyle)
    b.Obj("Font", TFont::StaticClass(), &Self::Font, &Self::SetFont);
    b.Ord("HAlign", TypeInfoDQHAlign(), &Self::HAlign, &Self::SetHAlign);
    b.Ord("VAlign", TypeInfoDQVAlign(), &Self::VAlign, &Self::SetVAlign);
    b.Ord("FillColor", TypeInfoColor(), &Self::FillColor, &Self::SetFillColor);
    b.Str("StyleName", &Self::StyleName, &Self::SetStyleName);
DQ_END_CLASS

DQ_IMPLEMENT_CLASS(TDQTextStyles)

namespace {

// A null view or a view without a report gives pixels, as does a report in a mode other than
// designing. The unit is looked up on each call, so the same stored width reads as a different
// number once the mode changes.
TDQUnitType UnitsOf(TDQCustomView *View)
{
    IDQReportServices *report = View ? View->ReportServices() : nullptr;
    return report && report->DocMode() == dqdmDesigning ? DQUnits : dqutScreenPixels;
}

// Gives whole screen pixels whatever unit the designer is set to.
int ToPixels(int32_t MM) { return static_cast<int>(Round(DQFromMMThousandths(MM, dqutScreenPixels))); }

// The localised character set number (text 47337), 134 when missing.
int LocalCharset()
{
    int v = 134;
    TryStrToInt(DQLoadStr(47337), v);
    return v;
}

} // namespace

// ---------------------------------------------------------------------------

TDQHighlight::TDQHighlight() = default;
TDQHighlight::~TDQHighlight() = default;

void TDQHighlight::Assign(TPersistent *Source)
{
    if (auto *src = dynamic_cast<TDQHighlight *>(Source)) {
        FCondition = src->FCondition;
        // Copies the contents into the font this object already owns, so the two highlights never
        // share one font.
        FFont->Assign(src->FFont.get());
        FColor = src->FColor;
        return;
    }
    TDQPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------

TDQUnitType TDQFrameLine::GetUnits() const { return UnitsOf(FParentView); }
double TDQFrameLine::GetWidth() const { return DQFromMMThousandths(FmmWidth, GetUnits()); }
void TDQFrameLine::SetWidth(double Value) { FmmWidth = DQToMMThousandths(Value, GetUnits()); }
int TDQFrameLine::GetspWidth() const { return ToPixels(FmmWidth); }
void TDQFrameLine::SetspWidth(int Value) { FmmWidth = DQToMMThousandths(Value, dqutScreenPixels); }

void TDQFrameLine::Assign(TPersistent *Source)
{
    if (auto *src = dynamic_cast<TDQFrameLine *>(Source)) {
        FVisible = src->FVisible;
        FStyle = src->FStyle;
        FColor = src->FColor;
        FDoubleFrame = src->FDoubleFrame;
        SetWidth(src->GetWidth());
        return;
    }
    TDQPersistent::Assign(Source);
}

bool TDQFrameLine::IsEqual(TDQFrameLine *Line) const
{
    // A null line is never equal. Widths are compared after rounding to pixels, so stored values a
    // few thousandths apart still match when they round to the same count.
    return Line && FVisible == Line->FVisible && FColor == Line->FColor && GetspWidth() == Line->GetspWidth() &&
           FDoubleFrame == Line->FDoubleFrame;
}

// ---------------------------------------------------------------------------

TDQUnitType TDQShadowStyle::GetUnits() const { return UnitsOf(FParentView); }
double TDQShadowStyle::GetWidth() const { return DQFromMMThousandths(FmmWidth, GetUnits()); }
void TDQShadowStyle::SetWidth(double Value) { FmmWidth = DQToMMThousandths(Value, GetUnits()); }
int TDQShadowStyle::GetspWidth() const { return ToPixels(FmmWidth); }
void TDQShadowStyle::SetspWidth(int Value) { FmmWidth = DQToMMThousandths(Value, dqutScreenPixels); }

void TDQShadowStyle::Assign(TPersistent *Source)
{
    if (auto *src = dynamic_cast<TDQShadowStyle *>(Source)) {
        FVisible = src->FVisible;
        FColor = src->FColor;
        FmmWidth = src->FmmWidth;
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------

TDQTextStyle::TDQTextStyle() : FFont(std::make_unique<TFont>())
{
    FFont->SetName(DQDefaultFontName());
    FFont->SetSize(10);
    FFont->SetColor(clBlack);
    FFont->SetCharset(static_cast<TFontCharset>(LocalCharset()));
}

TDQTextStyle::~TDQTextStyle() = default;

void TDQTextStyle::Assign(TPersistent *Source)
{
    if (auto *src = dynamic_cast<TDQTextStyle *>(Source)) {
        // The name is copied too. Assigning one style to another in the same list therefore leaves
        // two with the same name, and a lookup by name then finds only the earlier one.
        FStyleName = src->FStyleName;
        FHAlign = src->FHAlign;
        FVAlign = src->FVAlign;
        FFillColor = src->FFillColor;
        FFont->Assign(src->FFont.get());
        FDisplayFormat = src->FDisplayFormat;
        FmmWidth = src->FmmWidth;
        FmmHeight = src->FmmHeight;
        return;
    }
    TDQNamedItem::Assign(Source);
}

void TDQTextStyle::CreateUniqueName()
{
    auto *styles = dynamic_cast<TDQTextStyles *>(Collection());
    // Starting at the count usually hits a free number at once. With three styles in the list it
    // tries Style3, and if that is taken, Style4 and so on. A style outside a style list has
    // nothing to clash with and becomes Style1.
    int n = styles ? styles->Count() : 1;
    QString name;
    do {
        name = QStringLiteral("Style") + QString::number(n++);
    } while (styles && styles->IndexOfName(name));
    FStyleName = name;
}

// An index other than 0 means the height, here and in the setter.
int TDQTextStyle::GetspLeft(int Index) const { return ToPixels(Index == 0 ? FmmWidth : FmmHeight); }

void TDQTextStyle::SetspLeft(int Index, int Value)
{
    (Index == 0 ? FmmWidth : FmmHeight) = DQToMMThousandths(Value, dqutScreenPixels);
}

// ---------------------------------------------------------------------------

TDQTextStyles::TDQTextStyles(TDQCustomReport *aReport)
    : TDQNamedItems(aReport, TDQTextStyle::StaticClass()), FReport(aReport)
{
}

TDQTextStyle *TDQTextStyles::IndexOfName(const QString &Name) const
{
    // A linear search in list order, so the first of several equal names wins.
    for (int i = 0; i < Count(); ++i)
        if (DQCmp(GetColumn(i)->FStyleName, Name))
            return GetColumn(i);
    return nullptr;
}

void TDQTextStyles::Apply()
{
    // A list made without a report, such as the one the application object owns, has nothing to
    // reapply to.
    if (FReport)
        FReport->ReapplyTextStyles();
}

void TDQTextStyles::SaveToStream(TStream *Stream)
{
    // Version 1 marks blocks whose display format carries a 16-bit separator; ReadBlock uses this
    // word to choose the separator's size. The field order below must stay the one ReadBlock
    // expects.
    DQWriteWord(Stream, 1);
    DQWriteInt32(Stream, Count());
    for (int i = 0; i < Count(); ++i) {
        TDQTextStyle *s = GetColumn(i);
        DQWriteString(Stream, s->FStyleName, QStringLiteral("text style name"));
        DQWriteByte(Stream, static_cast<uint8_t>(s->FHAlign));
        DQWriteByte(Stream, static_cast<uint8_t>(s->FVAlign));
        DQWriteFont(Stream, s->FFont.get());
        DQWriteInt32(Stream, s->FFillColor);
        DQWriteInt32(Stream, s->FmmWidth);
        DQWriteInt32(Stream, s->FmmHeight);
        _WriteDisplayFormat(Stream, s->FDisplayFormat);
    }
}

void TDQTextStyles::LoadFromStream(TStream *Stream)
{
    // Read into a scratch list first: a damaged block leaves the styles
    // as they were.
    TDQTextStyles read(FReport);
    // An exception thrown in here leaves before Assign runs, which is what keeps the current
    // styles intact.
    read.ReadBlock(Stream);
    Assign(&read);
}

void TDQTextStyles::ReadBlock(TStream *Stream)
{
    Clear();
    const uint16_t version = DQReadWord(Stream);
    const int32_t count = DQReadInt32(Stream);
    // The smallest style record: empty name, two bytes, an empty-named
    // font, three integers and an old display format.
    constexpr int64_t minStyle = 2 + 2 + (2 + 4 + 2 + 4 + 2) + 12 + 4;
    // The minimum adds up to 4 + 14 + 12 + 4 = 34 bytes, so a count of 3 needs at least 102 bytes
    // and is refused when 100 are left. The product is 64-bit and cannot overflow for a 32-bit
    // count. This stops a damaged count before styles are allocated for it; it is only a lower
    // bound, so a later read can still run out of data. The message steps back 4 bytes to point at
    // the count itself.
    if (count < 0 || count * minStyle > Stream->Size() - Stream->Position())
        throw EReadError(QStringLiteral("Stream read error at position %1: %2 text styles cannot fit the %3 bytes left")
                             .arg(Stream->Position() - 4)
                             .arg(count)
                             .arg(Stream->Size() - Stream->Position()));
    for (int i = 0; i < count; ++i) {
        TDQTextStyle *s = Add();
        s->FStyleName = DQReadString(Stream);
        const uint8_t h = DQReadByte(Stream);
        const uint8_t v = DQReadByte(Stream);
        // Bytes beyond the last enumerator fall back to left and top instead of being cast to a
        // value the enum lacks: a stored 9 becomes dqhLeft.
        s->FHAlign = h <= dqhEuqal ? static_cast<TDQHAlign>(h) : dqhLeft;
        s->FVAlign = v <= dqvBottom ? static_cast<TDQVAlign>(v) : dqvTop;
        DQReadFont(Stream, s->FFont.get());
        s->FFillColor = DQReadInt32(Stream);
        s->FmmWidth = DQReadInt32(Stream);
        s->FmmHeight = DQReadInt32(Stream);
        // Version 0 blocks hold a one-byte separator; other versions are read with the wide one.
        _ReadDisplayFormat(Stream, s->FDisplayFormat, version != 0);
    }
}

void _ReadDisplayFormat(TStream *Stream, TDQFormat &Format, bool WideSeparator)
{
    uint8_t b[3];
    DQReadAtomBytes(Stream, b, 3);
    // Takes four bytes in total for the old form and five for the wide one. A wrong flag would
    // shift everything read after it by one byte.
    const char16_t sep = WideSeparator ? DQReadWord(Stream) : DQReadByte(Stream);
    Format.FormatIndex1 = b[0];
    Format.FormatIndex2 = b[1];
    Format.FormatPercent = b[2];
    Format.FormatdelimiterChar = sep;
}

void _WriteDisplayFormat(TStream *Stream, const TDQFormat &Format)
{
    // The separator is split by hand, low byte first, so the layout does not depend on the
    // machine: a comma, 0x002C, is stored as 2C 00.
    const uint16_t sep = Format.FormatdelimiterChar;
    const unsigned char b[5] = {uint8_t(Format.FormatIndex1), uint8_t(Format.FormatIndex2),
                                uint8_t(Format.FormatPercent), uint8_t(sep), uint8_t(sep >> 8)};
    DQWriteBytes(Stream, b, 5);
}

void DQWriteDisplayFormat(TDQAtomWriter &Atoms, const TDQFormat &Format)
{
    // Same fields and order as _WriteDisplayFormat, but added to a writer the caller owns. Nothing
    // is flushed here, so that remains the caller's step.
    Atoms.Byte(uint8_t(Format.FormatIndex1))
        .Byte(uint8_t(Format.FormatIndex2))
        .Byte(uint8_t(Format.FormatPercent))
        .Word(Format.FormatdelimiterChar);
}

void DQReadFrameLine(TStream *Stream, TDQFrameLine *Line, int Version)
{
    Line->FVisible = DQReadBoolean(Stream);
    // Version 0 stored 7 and above for a double solid line.
    const uint8_t style = Version >= 1 ? DQReadEnumByte(Stream, 6, "frame line style") : DQReadByte(Stream);
    Line->FColor = static_cast<TColor>(DQReadInt32(Stream));
    Line->FmmWidth = DQReadLength(Stream, "frame line width");
    // From version 1 the double flag is the record's last field and is read after the width.
    // Version 0 has no such field, so reading one there would eat into the next record.
    if (Version >= 1) {
        Line->FStyle = DQPenStyles[style];
        Line->FDoubleFrame = DQReadBoolean(Stream);
    } else if (style >= 7) {
        // In version 0 a style of 7 or more gives a solid double line, while 3 gives
        // DQPenStyles[3] as a single line. Testing for 7 first also keeps the table index within 0
        // to 6.
        Line->FStyle = psSolid;
        Line->FDoubleFrame = true;
    } else {
        Line->FStyle = DQPenStyles[style];
        Line->FDoubleFrame = false;
    }
}

void DQWriteFrameLine(TStream *Stream, TDQFrameLine *Line)
{
    // Goes through the writer form so that both overloads share one field order.
    TDQAtomWriter atoms(Stream);
    DQWriteFrameLine(atoms, Line);
    atoms.Flush();
}

void DQWriteFrameLine(TDQAtomWriter &Atoms, TDQFrameLine *Line)
{
    // Written in the layout DQReadFrameLine expects for version 1 and above. The style goes out as
    // its enumerator number and comes back as an index into DQPenStyles, so that table must keep
    // enumerator order for a line to survive saving and loading.
    Atoms.Boolean(Line->FVisible)
        .Byte(static_cast<uint8_t>(Line->FStyle))
        .Int32(static_cast<int32_t>(Line->FColor))
        .Int32(Line->FmmWidth)
        .Boolean(Line->FDoubleFrame);
}
