/*
 * Turns property values into grid text and back, with one editor class per kind of value: numbers,
 * enumerations, sets, colors, cursors, dates, variants, strings and object references. GetValue
 * formats what getters such as GetOrdValue read, GetValues fills the pick list, and SetValue
 * parses text and hands the result to a setter, with EDQPropEditor thrown for values refused here.
 * AllEqual tells whether the selected objects agree. Several editors fall back to
 * TDQIntegerPropEditor, so plain numbers are accepted beside names. The owner-draw methods paint
 * pick list entries and put back the pen and brush settings they change.
 */
#include "report/inspcore/StdPropEditors.h"

#include <QFontDatabase>

#include <algorithm>
#include <cmath>

#include "platform/core/Component.h"
#include "platform/core/Strings.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Colors.h"
#include "platform/gui/Graphics.h"
#include "report/engine/WindowHost.h"
#include "report/model/ReportServices.h"
#include "report/model/View.h"

namespace {


const QString InvalidValue = QStringLiteral("Invalid property value");

[[noreturn]] void RaiseInvalid() { throw EDQPropEditor(InvalidValue); }

struct TNamedValue
{
    const char *Name;
    int Value;
};

constexpr TNamedValue Charsets[] = {
    {"ANSI_CHARSET", 0},          {"DEFAULT_CHARSET", 1},     {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77},          {"SHIFTJIS_CHARSET", 128},  {"HANGEUL_CHARSET", 129},
    {"JOHAB_CHARSET", 130},       {"GB2312_CHARSET", 134},    {"CHINESEBIG5_CHARSET", 136},
    {"GREEK_CHARSET", 161},       {"TURKISH_CHARSET", 162},   {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},      {"ARABIC_CHARSET", 178},    {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204},     {"THAI_CHARSET", 222},      {"EASTEUROPE_CHARSET", 238},
    {"OEM_CHARSET", 255},
};

constexpr TNamedValue Cursors[] = {
    {"crDefault", 0},     {"crNone", -1},      {"crArrow", -2},     {"crCross", -3},      {"crIBeam", -4},
    {"crSizeNESW", -6},   {"crSizeNS", -7},    {"crSizeNWSE", -8},  {"crSizeWE", -9},     {"crUpArrow", -10},
    {"crHourGlass", -11}, {"crDrag", -12},     {"crNoDrop", -13},   {"crHSplit", -14},    {"crVSplit", -15},
    {"crMultiDrag", -16}, {"crSQLWait", -17},  {"crNo", -18},       {"crAppStart", -19},  {"crHelp", -20},
    {"crHandPoint", -21}, {"crSizeAll", -22},
};

// Leaves ident untouched when no entry has the value, so callers can test the result and print the
// number instead.
template <size_t N>
bool ValueToIdent(const TNamedValue (&table)[N], int value, QString &ident)
{
    for (const auto &e : table)
        if (e.Value == value) {
            ident = QString::fromLatin1(e.Name);
            return true;
        }
    return false;
}

// Case is ignored, so "crarrow" gives -2 from the cursor table. value is written only on a match.
template <size_t N>
bool IdentToValue(const TNamedValue (&table)[N], const QString &ident, int &value)
{
    for (const auto &e : table)
        if (ident.compare(QLatin1String(e.Name), Qt::CaseInsensitive) == 0) {
            value = e.Value;
            return true;
        }
    return false;
}

template <size_t N>
QStringList Idents(const TNamedValue (&table)[N])
{
    QStringList r;
    for (const auto &e : table)
        r << QString::fromLatin1(e.Name);
    return r;
}

// Modifier bits lie above the low byte, which holds the key code. Ctrl+C is therefore scCtrl |
// 'C', that is 0x4000 + 0x43 = 0x4043.
constexpr int scShift = 0x2000;
constexpr int scCtrl = 0x4000;
constexpr int scAlt = 0x8000;

QString KeyName(int key)
{
    // For letters and digits the key code equals the character code, so no table is needed.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return QString(QChar(key));
    // F1 to F24 are consecutive codes: 0x7B gives 0x7B - 0x70 + 1 = 12, hence "F12".
    if (key >= 0x70 && key <= 0x87)
        return QStringLiteral("F%1").arg(key - 0x70 + 1);
    static const TNamedValue keys[] = {
        {"Backspace", 0x08}, {"Tab", 0x09},   {"Enter", 0x0D}, {"Esc", 0x1B},   {"Space", 0x20},
        {"PgUp", 0x21},      {"PgDn", 0x22},  {"End", 0x23},   {"Home", 0x24},  {"Left", 0x25},
        {"Up", 0x26},        {"Right", 0x27}, {"Down", 0x28},  {"Insert", 0x2D}, {"Delete", 0x2E},
    };
    // The result of ValueToIdent can be ignored, because name stays empty for a key without an
    // entry and callers read empty as "no such key".
    QString name;
    ValueToIdent(keys, key, name);
    return name;
}

// Inverts KeyName by trying the codes 1 to 255 in turn, so a key added there is understood here as
// well. 0 means that no key has the name.
int KeyFromName(const QString &name)
{
    for (int key = 1; key < 0x100; ++key) {
        const QString n = KeyName(key);
        if (!n.isEmpty() && n.compare(name, Qt::CaseInsensitive) == 0)
            return key;
    }
    return 0;
}

// NaN and the infinities are ruled out first; NaN compares unequal even to its own truncation and
// would otherwise count as fractional.
bool HasFraction(double v) { return std::isfinite(v) && v != std::trunc(v); }

} // namespace

// The host's dialogs can be absent, so the Edit methods below test for null and then do nothing.
IDQPropEditorDialogs *DQPropEditorDialogs() { return DQWindowHost().PropEditorDialogs; }

// Indexed by variant type code. TDQVariantTypePropEditor also turns a position back into a code,
// so entries must not move: "Double" sits at 5 and stands for code 5.
const char *const DQVarTypeNames[21] = {
    "Unassigned", "Null", "Smallint", "Integer", "Single", "Double", "Currency", "Date", "OleStr", "", "",
    "Boolean",    "",     "",         "",        "",       "Shortint", "Byte",  "Word", "LongWord", "Int64"};

// The position is the stored ordinal: mrCancel is 2 and mrYesToAll is 14. Inserting an entry would
// change what the later ordinals are called.
const char *const DQModalResults[15] = {"mrNone", "mrOk", "mrCancel", "mrAbort", "mrRetry",
                                        "mrIgnore", "mrYes", "mrNo", "", "", "", "",
                                        "mrAll", "mrNoToAll", "mrYesToAll"};

// Built on the first call and then shared. It holds 26 Ctrl letters, 26 Ctrl+Alt letters, 12
// function keys under 4 modifier sets, and 8 combinations with Insert, Delete and Backspace, 108
// in all.
const std::vector<int> &DQStdShortCuts()
{
    static const std::vector<int> list = [] {
        std::vector<int> r;
        for (int c = 'A'; c <= 'Z'; ++c)
            r.push_back(scCtrl | c);
        for (int c = 'A'; c <= 'Z'; ++c)
            r.push_back(scCtrl | scAlt | c);
        for (int mods : {0, scCtrl, scShift, scShift | scCtrl})
            for (int f = 0x70; f <= 0x7B; ++f)
                r.push_back(mods | f);
        for (int s : {0x2D, scShift | 0x2D, scCtrl | 0x2D, 0x2E, scShift | 0x2E, scCtrl | 0x2E, scAlt | 0x08,
                      scShift | scAlt | 0x08})
            r.push_back(s);
        return r;
    }();
    return list;
}

// Modifiers are written in the fixed order Shift, Ctrl, Alt, so scShift | scCtrl | 0x2E gives
// "Shift+Ctrl+Delete". A key without a name makes the whole text empty, even when modifiers are
// set.
QString DQShortCutToText(int shortCut)
{
    const QString key = KeyName(shortCut & 0xFF);
    if (key.isEmpty())
        return QString();
    QString r;
    if (shortCut & scShift)
        r += QStringLiteral("Shift+");
    if (shortCut & scCtrl)
        r += QStringLiteral("Ctrl+");
    if (shortCut & scAlt)
        r += QStringLiteral("Alt+");
    return r + key;
}

int DQTextToShortCut(const QString &text)
{
    QString rest = text.trimmed();
    int mods = 0;
    // Prefixes may come in any order and case, but each just once. "alt+shift+f4" loses "alt+" in
    // the first round and "shift+" in the second; "f4" is 0x73, so the result is 0xA073. A
    // repeated prefix stays in rest, names no key and gives 0.
    for (bool found = true; found;) {
        found = false;
        for (const auto &[name, bit] : {std::pair{"Shift+", scShift}, std::pair{"Ctrl+", scCtrl},
                                       std::pair{"Alt+", scAlt}})
            if (rest.startsWith(QLatin1String(name), Qt::CaseInsensitive) && !(mods & bit)) {
                mods |= bit;
                rest = rest.mid(static_cast<qsizetype>(qstrlen(name)));
                found = true;
            }
    }
    const int key = KeyFromName(rest);
    return key ? (mods | key) : 0;
}

bool DQCharsetToIdent(int charset, QString &ident) { return ValueToIdent(Charsets, charset, ident); }
bool DQIdentToCharset(const QString &ident, int &charset) { return IdentToValue(Charsets, ident, charset); }
QStringList DQCharsetIdents() { return Idents(Charsets); }
bool DQCursorToIdent(int cursor, QString &ident) { return ValueToIdent(Cursors, cursor, ident); }
bool DQIdentToCursor(const QString &ident, int &cursor) { return IdentToValue(Cursors, ident, cursor); }
QStringList DQCursorIdents() { return Idents(Cursors); }

// ---------------------------------------------------------------------------
// Ordinals

bool TDQOrdinalPropEditor::AllEqual()
{
    // Object 0 is the reference, and with one object the loop is skipped and the answer is true.
    // The other AllEqual methods follow the same pattern with their own kind of value.
    const int64_t v = GetOrdValue(0);
    for (int i = 1; i < PropCount(); ++i)
        if (GetOrdValue(i) != v)
            return false;
    return true;
}

QString TDQIntegerPropEditor::GetValue()
{
    const TTypeInfo *t = GetPropTypeInfo();
    const int64_t v = GetOrdValue();
    // An unsigned 32-bit value may arrive as a negative number; the cast makes -1 print as
    // 4294967295.
    if (t && t->OrdType == otULong)
        return QString::number(static_cast<uint32_t>(v));
    return QString::number(v);
}

void TDQIntegerPropEditor::SetValue(const QString &value) { SetChecked(StrToInt64(value)); }

void TDQIntegerPropEditor::SetChecked(int64_t value)
{
    // Bounds are held as 64-bit values, so an unsigned 32-bit type's range
    // compares (and prints) without wrapping.
    const TTypeInfo *t = GetPropTypeInfo();
    // With limits 0 to 255, the value 256 throws and nothing is stored. Without type info no limit
    // is applied.
    if (t && (value < t->MinValue || value > t->MaxValue))
        throw EDQPropEditor(QStringLiteral("Value must be between %1 and %2").arg(t->MinValue).arg(t->MaxValue));
    SetOrdValue(value);
}

QString TDQCharPropEditor::GetValue()
{
    const int64_t v = GetOrdValue();
    // Codes 33 to 127 show as the character itself, the rest as "#" and a number: 65 shows as "A",
    // a space as "#32".
    if (v > 32 && v < 128)
        return QString(QChar(static_cast<char16_t>(v)));
    return QStringLiteral("#%1").arg(v);
}

void TDQCharPropEditor::SetValue(const QString &value)
{
    // Reverses GetValue. Empty text stores 0, one character stores its code, and longer text must
    // be "#" plus a number, so "#13" stores 13. A lone "#" counts as the character, code 35.
    int64_t code = 0;
    if (value.size() == 1)
        code = value.at(0).unicode();
    else if (value.size() > 1) {
        if (value.at(0) != u'#')
            RaiseInvalid();
        code = StrToInt64(value.mid(1));
    }
    const TTypeInfo *t = GetPropTypeInfo();
    if (t && (code < t->MinValue || code > t->MaxValue))
        throw EDQPropEditor(QStringLiteral("Value must be between %1 and %2").arg(t->MinValue).arg(t->MaxValue));
    SetOrdValue(code);
}

TDQPropAttrs TDQEnumPropEditor::GetAttrs() { return {praValueList, praMultiSelect, praSortList}; }

QString TDQEnumPropEditor::GetValue()
{
    const TTypeInfo *t = GetPropTypeInfo();
    int64_t v = GetOrdValue();
    // An out-of-range value is shown under the type's last name, so GetEnumName is not asked for a
    // number the type does not have.
    if (t && (v < t->MinValue || v > t->MaxValue))
        v = t->MaxValue;
    return GetEnumName(t, v);
}

void TDQEnumPropEditor::GetValues(QStringList &values)
{
    const TTypeInfo *t = GetPropTypeInfo();
    if (!t)
        return;
    // For a range that starts below zero the names of 0 and 1 are offered, instead of one entry
    // per value from MinValue on as in the loop below.
    if (t->MinValue < 0) {
        values << GetEnumName(t, 0) << GetEnumName(t, 1);
        return;
    }
    for (int64_t v = t->MinValue; v <= t->MaxValue; ++v)
        values << GetEnumName(t, v);
}

void TDQEnumPropEditor::SetValue(const QString &value)
{
    const TTypeInfo *t = GetPropTypeInfo();
    const int64_t v = GetEnumValue(t, value);
    // A text that resolves to a number outside the type's range is refused before anything is
    // stored.
    if (!t || v < t->MinValue || v > t->MaxValue)
        RaiseInvalid();
    SetOrdValue(v);
}

TDQPropAttrs TDQSetPropEditor::GetAttrs() { return {praSubProperties, praMultiSelect, praReadOnly}; }

QString TDQSetPropEditor::GetValue()
{
    const TTypeInfo *t = GetPropTypeInfo();
    const uint64_t bits = static_cast<uint64_t>(GetOrdValue());
    QStringList names;
    // Bit i stands for element i: the value 5, binary 101, lists elements 0 and 2. A set with no
    // bits shows as "[]".
    for (int i = 0; i < 32; ++i)
        if ((bits >> i) & 1u)
            names << GetEnumName(t ? t->CompType : nullptr, i);
    return QLatin1Char('[') + names.join(QLatin1Char(',')) + QLatin1Char(']');
}

void TDQSetPropEditor::GetSubProps(TDQPropEditorList &result, const TDQGetEditorClassProc &)
{
    // One True or False editor is made per element of CompType, lowest first. Without element type
    // info there is nothing to list.
    const TTypeInfo *t = GetPropTypeInfo();
    if (!t || !t->CompType)
        return;
    for (int64_t e = t->CompType->MinValue; e <= t->CompType->MaxValue; ++e)
        result.push_back(std::make_unique<TDQSetElemPropEditor>(*this, static_cast<int>(e)));
}

TDQPropAttrs TDQSetElemPropEditor::GetAttrs() { return {praValueList, praMultiSelect, praSortList}; }

QString TDQSetElemPropEditor::GetPropName()
{
    // The row carries the element's own name, not the name of the set property.
    const TTypeInfo *t = GetPropTypeInfo();
    return GetEnumName(t ? t->CompType : nullptr, FElement);
}

QString TDQSetElemPropEditor::GetValue()
{
    return ((static_cast<uint64_t>(GetOrdValue()) >> FElement) & 1u) ? QStringLiteral("True") : QStringLiteral("False");
}

void TDQSetElemPropEditor::GetValues(QStringList &values) { values << QStringLiteral("False") << QStringLiteral("True"); }

void TDQSetElemPropEditor::SetValue(const QString &value)
{
    // The set is read as a whole, one bit is changed, and the set is written back. With the value
    // 5 and FElement 1, "True" gives 7; text other than "True" clears the bit.
    uint64_t bits = static_cast<uint64_t>(GetOrdValue());
    if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        bits |= uint64_t(1) << FElement;
    else
        bits &= ~(uint64_t(1) << FElement);
    SetOrdValue(static_cast<int64_t>(bits));
}

bool TDQSetElemPropEditor::AllEqual()
{
    // Looks at this element's bit alone: the sets 5 and 4 differ as a whole yet agree on element
    // 2.
    const bool first = (static_cast<uint64_t>(GetOrdValue(0)) >> FElement) & 1u;
    for (int i = 1; i < PropCount(); ++i)
        if (((static_cast<uint64_t>(GetOrdValue(i)) >> FElement) & 1u) != first)
            return false;
    return true;
}

TDQPropAttrs TDQShortCutPropEditor::GetAttrs() { return {praValueList, praMultiSelect}; }

QString TDQShortCutPropEditor::GetValue()
{
    const int v = static_cast<int>(GetOrdValue());
    return v == 0 ? QStringLiteral("(None)") : DQShortCutToText(v);
}

void TDQShortCutPropEditor::GetValues(QStringList &values)
{
    values << QStringLiteral("(None)");
    for (int s : DQStdShortCuts())
        values << DQShortCutToText(s);
}

void TDQShortCutPropEditor::SetValue(const QString &value)
{
    int v = 0;
    // Empty text and "(None)" store 0, the value GetValue shows as "(None)". For other text a 0
    // from DQTextToShortCut means that it was not understood.
    if (!value.isEmpty() && value.compare(QLatin1String("(None)"), Qt::CaseInsensitive) != 0) {
        v = DQTextToShortCut(value);
        if (v == 0)
            RaiseInvalid();
    }
    SetOrdValue(v);
}

TDQPropAttrs TDQColorPropEditor::GetAttrs()
{
    return {praValueList, praDialog, praMultiSelect, praOwnerDrawValues};
}

QString TDQColorPropEditor::GetValue() { return ColorToString(static_cast<TColor>(GetOrdValue())); }

void TDQColorPropEditor::GetValues(QStringList &values)
{
    // Names starting with "clWeb" are kept out of the pick list; SetValue applies no such filter
    // to typed text.
    for (const TColorConstant &c : ColorConstants()) {
        const QString name = QString::fromUtf16(c.Name);
        if (!name.startsWith(QLatin1String("clWeb")))
            values << name;
    }
}

void TDQColorPropEditor::SetValue(const QString &value)
{
    TColor c = 0;
    // Color names are tried first. Other text is parsed as a number and held to the type's range
    // by the integer editor.
    if (IdentToColor(value, c))
        SetOrdValue(static_cast<int64_t>(c));
    else
        TDQIntegerPropEditor::SetValue(value);
}

void TDQColorPropEditor::Edit()
{
    // PickColor works on a local copy, so nothing is written when it returns false.
    int32_t c = static_cast<int32_t>(GetOrdValue());
    if (DQPropEditorDialogs() && DQPropEditorDialogs()->PickColor(c))
        SetOrdValue(c);
}

void TDQColorPropEditor::ValuesMeasureHeight(const QString &, TCanvas &canvas, int &height)
{
    height = canvas.TextHeight(QStringLiteral("Wg")) + 2;
}

void TDQColorPropEditor::ValuesMeasureWidth(const QString &, TCanvas &canvas, int &width)
{
    // Added to the width passed in. The swatch is a square as high as the row, hence one text
    // height.
    width += canvas.TextHeight(QStringLiteral("Wg"));
}

void TDQColorPropEditor::ValuesDrawValue(const QString &value, TCanvas &canvas, const TRect &rect, bool selected)
{
    // The row height is also the side of the swatch: in a 20-pixel row it takes 20 pixels, and the
    // text starts at rect.Left + 21.
    const int h = rect.Bottom - rect.Top;
    TColor color = clBlack;
    try {
        // A text that cannot be turned into a color must not stop the list from painting, so its
        // swatch stays black.
        color = StringToColor(value);
    } catch (const Exception &) {
    }
    const TColor rgb = ColorToRGB(color);
    // One channel above 192 is enough to count as light, so pure red gets a black frame. Darker
    // colors get a white frame when selected, otherwise one in their own color.
    const bool light = (rgb & 0xFF) > 192 || ((rgb >> 8) & 0xFF) > 192 || ((rgb >> 16) & 0xFF) > 192;
    const TColor oldBrush = canvas.Brush()->Color();
    const TColor oldPen = canvas.Pen()->Color();
    // Filled before the brush changes, so the margin around the swatch has the caller's background
    // color.
    canvas.FillRect(TRect{rect.Left, rect.Top, rect.Left + h, rect.Bottom});
    canvas.Brush()->SetColor(color);
    canvas.Pen()->SetColor(light ? clBlack : (selected ? clWhite : color));
    canvas.Rectangle(rect.Left + 1, rect.Top + 1, rect.Left + h - 1, rect.Bottom - 1);
    // Brush and pen go back before TextRect, so the text is drawn with the settings the caller
    // chose.
    canvas.Brush()->SetColor(oldBrush);
    canvas.Pen()->SetColor(oldPen);
    canvas.TextRect(TRect{rect.Left + h, rect.Top, rect.Right, rect.Bottom}, rect.Left + h + 1, rect.Top + 1, value);
}

TDQPropAttrs TDQCursorPropEditor::GetAttrs()
{
    return {praValueList, praMultiSelect, praSortList, praOwnerDrawValues};
}

QString TDQCursorPropEditor::GetValue()
{
    const int v = static_cast<int>(GetOrdValue());
    QString ident;
    // A cursor number without a name shows as digits, a form SetValue also takes through the
    // integer editor.
    return DQCursorToIdent(v, ident) ? ident : QString::number(v);
}

void TDQCursorPropEditor::GetValues(QStringList &values) { values << DQCursorIdents(); }

void TDQCursorPropEditor::SetValue(const QString &value)
{
    int v = 0;
    if (DQIdentToCursor(value, v))
        SetOrdValue(v);
    else
        TDQIntegerPropEditor::SetValue(value);
}

namespace {

// Pictures of the cursors, drawn with the canvas in a DQCursorSampleSize
// cell: white shapes outlined in black, the hot spot where the desktop's
// cursor has it.
struct TCursorPen
{
    // X and Y are the top-left corner of the cell, and the drawing methods take coordinates
    // relative to it. The canvas is held by reference, so the object must not outlive it.
    TCanvas &Canvas;
    int X, Y;

    TPoint At(int Px, int Py) const { return TPoint{X + Px, Y + Py}; }
    void Shape(std::initializer_list<TPoint> Points, TColor Fill = clWhite) const
    {
        QList<TPoint> moved;
        for (const TPoint &pt : Points)
            moved << At(pt.X, pt.Y);
        // The brush keeps this color after the call; code that fills something next has to set its
        // own.
        Canvas.Brush()->SetColor(Fill);
        Canvas.Polygon(moved);
    }
    void Line(int X1, int Y1, int X2, int Y2) const
    {
        Canvas.MoveTo(X + X1, Y + Y1);
        Canvas.LineTo(X + X2, Y + Y2);
    }
    // An arrow head at (Tx, Ty) pointing along (Dx, Dy), each -1, 0 or 1.
    void Head(int Tx, int Ty, int Dx, int Dy) const
    {
        // A diagonal head has legs of 6 pixels: at (2, 2) pointing along (-1, -1) its corners are
        // (2, 2), (8, 2) and (2, 8). A straight head goes 4 back and 4 to each side: at (10, 0)
        // pointing up the corners are (10, 0), (6, 4) and (14, 4).
        if (Dx != 0 && Dy != 0)
            Shape({{Tx, Ty}, {Tx - 6 * Dx, Ty}, {Tx, Ty - 6 * Dy}}, clBlack);
        else
            Shape({{Tx, Ty}, {Tx - 4 * Dx + 4 * Dy, Ty - 4 * Dy + 4 * Dx}, {Tx - 4 * Dx - 4 * Dy, Ty - 4 * Dy - 4 * Dx}},
                  clBlack);
    }
    // A line with a head at each end.
    void TwoHeads(int X1, int Y1, int X2, int Y2) const
    {
        // Each head points away from the other end. For a line from (10, 0) to (10, 20) the signs
        // give (0, -1) at the top and (0, 1) at the bottom.
        const auto sign = [](int v) { return (v > 0) - (v < 0); };
        Line(X1, Y1, X2, Y2);
        Head(X1, Y1, sign(X1 - X2), sign(Y1 - Y2));
        Head(X2, Y2, sign(X2 - X1), sign(Y2 - Y1));
    }
    // The tip lies exactly on the cell's corner, so other shapes of a combined cursor are placed
    // to the right and below.
    void Arrow() const { Shape({{0, 0}, {0, 16}, {4, 12}, {7, 19}, {9, 18}, {6, 11}, {11, 11}}); }
    // An hourglass W wide with its top-left at (Hx, Hy), 2W - 2 high.
    void HourGlass(int Hx, int Hy, int W) const
    {
        // h is the height, m the row of the waist, and n the length of the straight sides before
        // the glass narrows. For W = 13 and Hy = 0 these are 24, 12 and 4. The black triangle is
        // the sand in the lower half, and the two lines are the end plates.
        const int h = 2 * W - 2, m = Hy + W - 1, n = W / 3;
        Shape({{Hx + 1, Hy}, {Hx + W - 1, Hy}, {Hx + W - 1, Hy + n}, {Hx + W / 2 + 1, m}, {Hx + W - 1, Hy + h - n},
               {Hx + W - 1, Hy + h}, {Hx + 1, Hy + h}, {Hx + 1, Hy + h - n}, {Hx + W / 2 - 1, m}, {Hx + 1, Hy + n}});
        Shape({{Hx + 3, Hy + h - 2}, {Hx + W - 3, Hy + h - 2}, {Hx + W / 2, m + 2}}, clBlack);
        Line(Hx, Hy, Hx + W + 1, Hy);
        Line(Hx, Hy + h, Hx + W + 1, Hy + h);
    }
    void Sheet(int Sx, int Sy) const
    {
        Canvas.Brush()->SetColor(clWhite);
        Canvas.Rectangle(X + Sx, Y + Sy, X + Sx + 9, Y + Sy + 11);
        Line(Sx + 2, Sy + 3, Sx + 7, Sy + 3);
        Line(Sx + 2, Sy + 6, Sx + 7, Sy + 6);
    }
    void NoSign(int Cx, int Cy, int R) const
    {
        // The clear brush leaves the inside of the ring see-through. Width 1 and the solid style
        // must be set again afterwards, as the other shapes count on them. The slash ends at about
        // 7/10 of the radius, where the diagonal meets the ring: for R = 9 the offset is 6.
        Canvas.Pen()->SetWidth(3);
        Canvas.Brush()->SetStyle(bsClear);
        Canvas.Ellipse(X + Cx - R, Y + Cy - R, X + Cx + R, Y + Cy + R);
        Line(Cx - R * 7 / 10, Cy - R * 7 / 10, Cx + R * 7 / 10, Cy + R * 7 / 10);
        Canvas.Brush()->SetStyle(bsSolid);
        Canvas.Pen()->SetWidth(1);
    }
    // The lines are given once, for upright bars, and the lambda swaps x and y for the other
    // direction: the bar from (9, 2) to (9, 19) becomes one from (2, 9) to (19, 9). The heads need
    // a direction as well, so they are placed separately.
    void Splitter(bool Across) const
    {
        // Two bars with arrows leading away from them.
        const auto l = [&](int a1, int b1, int a2, int b2) { Across ? Line(a1, b1, a2, b2) : Line(b1, a1, b2, a2); };
        l(9, 2, 9, 19);
        l(12, 2, 12, 19);
        l(1, 10, 7, 10);
        l(14, 10, 20, 10);
        if (Across) {
            Head(1, 10, -1, 0);
            Head(20, 10, 1, 0);
        } else {
            Head(10, 1, 0, -1);
            Head(10, 20, 0, 1);
        }
    }
};

} // namespace

void DQDrawCursorSample(TCanvas &canvas, int cursor, int x, int y)
{
    // The five settings changed below are saved here and put back at the end, also for a cursor
    // that draws nothing, so the caller can go on painting with its own.
    const TColor oldBrush = canvas.Brush()->Color();
    const TBrushStyle oldBrushStyle = canvas.Brush()->Style();
    const TColor oldPen = canvas.Pen()->Color();
    const TPenStyle oldPenStyle = canvas.Pen()->Style();
    const int oldWidth = canvas.Pen()->Width();
    // The shapes need this starting state: Shape sets a brush color but neither the brush style
    // nor the pen.
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Pen()->SetColor(clBlack);
    canvas.Pen()->SetStyle(psSolid);
    canvas.Pen()->SetWidth(1);
    const TCursorPen c{canvas, x, y};
    switch (cursor) {
    case 0:  // crDefault
    case -2: // crArrow
        c.Arrow();
        break;
    case -3: // crCross
        c.Line(10, 0, 10, 21);
        c.Line(0, 10, 21, 10);
        break;
    case -4: // crIBeam
        c.Line(5, 1, 9, 1);
        c.Line(11, 1, 15, 1);
        c.Line(10, 2, 10, 19);
        c.Line(5, 19, 9, 19);
        c.Line(11, 19, 15, 19);
        break;
    case -6: // crSizeNESW
        c.TwoHeads(18, 2, 2, 18);
        break;
    case -7: // crSizeNS
        c.TwoHeads(10, 0, 10, 20);
        break;
    case -8: // crSizeNWSE
        c.TwoHeads(2, 2, 18, 18);
        break;
    case -9: // crSizeWE
        c.TwoHeads(0, 10, 20, 10);
        break;
    case -10: // crUpArrow
        c.Shape({{10, 0}, {16, 7}, {12, 7}, {12, 21}, {8, 21}, {8, 7}, {4, 7}});
        break;
    case -11: // crHourGlass
        c.HourGlass(3, 0, 13);
        break;
    case -12: // crDrag
        c.Arrow();
        c.Sheet(9, 17);
        break;
    case -13: // crNoDrop
        c.Arrow();
        c.NoSign(17, 21, 6);
        break;
    case -14: // crHSplit
        c.Splitter(true);
        break;
    case -15: // crVSplit
        c.Splitter(false);
        break;
    case -16: // crMultiDrag
        c.Arrow();
        // The rear sheet comes first, so the white fill of the second, 3 pixels further left and 3
        // lower, covers part of it.
        c.Sheet(12, 14);
        c.Sheet(9, 17);
        break;
    case -17: // crSQLWait
        c.HourGlass(3, 0, 13);
        canvas.Brush()->SetColor(clWhite);
        // Two ellipses and a box form an upright cylinder beside the lower half of the hourglass.
        // The bottom ellipse comes last, over the lower edge of the box.
        canvas.Ellipse(x + 14, y + 17, x + 24, y + 21);
        canvas.Rectangle(x + 14, y + 19, x + 24, y + 27);
        canvas.Ellipse(x + 14, y + 25, x + 24, y + 29);
        break;
    case -18: // crNo
        c.NoSign(10, 10, 9);
        break;
    case -19: // crAppStart
        c.Arrow();
        c.HourGlass(12, 11, 9);
        break;
    case -20: // crHelp
        c.Arrow();
        // A question mark: its hook, stem and dot.
        canvas.Pen()->SetWidth(2);
        canvas.Polyline({c.At(13, 9), c.At(15, 7), c.At(19, 7), c.At(21, 9), c.At(21, 11), c.At(18, 14), c.At(18, 17)});
        canvas.Pen()->SetWidth(1);
        canvas.Brush()->SetColor(clBlack);
        canvas.Rectangle(x + 17, y + 19, x + 20, y + 22);
        break;
    case -21: // crHandPoint
        c.Shape({{6, 0}, {8, 0}, {9, 1}, {9, 8}, {11, 7}, {13, 8}, {15, 8}, {17, 9}, {19, 10}, {19, 16}, {17, 21},
                 {8, 21}, {3, 14}, {2, 11}, {3, 10}, {5, 11}, {5, 1}});
        c.Line(12, 9, 12, 13);
        c.Line(15, 9, 15, 13);
        break;
    case -22: // crSizeAll
        c.TwoHeads(10, 0, 10, 20);
        c.TwoHeads(0, 10, 20, 10);
        break;
    default: // crNone and numbers that name no cursor
        break;
    }
    canvas.Pen()->SetWidth(oldWidth);
    canvas.Pen()->SetStyle(oldPenStyle);
    canvas.Pen()->SetColor(oldPen);
    canvas.Brush()->SetStyle(oldBrushStyle);
    canvas.Brush()->SetColor(oldBrush);
}

void TDQCursorPropEditor::ValuesMeasureHeight(const QString &, TCanvas &canvas, int &height)
{
    // The row must hold the sample with 2 pixels above and below it, even when the text is lower
    // than that.
    height = std::max(canvas.TextHeight(QStringLiteral("Wg")), DQCursorSampleSize + 4);
}

void TDQCursorPropEditor::ValuesMeasureWidth(const QString &, TCanvas &, int &width)
{
    width += DQCursorSampleSize + 4;
}

void TDQCursorPropEditor::ValuesDrawValue(const QString &value, TCanvas &canvas, const TRect &rect, bool)
{
    int cursor = 0;
    // Entries can be names or numbers, since GetValue shows unnamed cursors as digits. The
    // fallback 1 matches no case in DQDrawCursorSample, so an unreadable text appears without a
    // sample.
    if (!DQIdentToCursor(value, cursor)) {
        bool ok = false;
        cursor = value.trimmed().toInt(&ok);
        if (!ok)
            cursor = 1; // no picture
    }
    canvas.FillRect(rect);
    DQDrawCursorSample(canvas, cursor, rect.Left + 2, rect.Top + 2);
    // The 4 added pixels are the sample's left and right margins, the same amount that
    // ValuesMeasureWidth reserves.
    const int text = rect.Left + DQCursorSampleSize;
    canvas.TextRect(TRect{text + 4, rect.Top, rect.Right, rect.Bottom}, text + 5, rect.Top + 1, value);
}

TDQPropAttrs TDQFontCharsetPropEditor::GetAttrs() { return {praValueList, praMultiSelect, praSortList}; }

QString TDQFontCharsetPropEditor::GetValue()
{
    const int v = static_cast<int>(GetOrdValue());
    QString ident;
    // The low byte alone is looked up: 460 & 0xFF is 204, which shows as RUSSIAN_CHARSET. A number
    // without a name is printed in full, not masked.
    return DQCharsetToIdent(v & 0xFF, ident) ? ident : QString::number(v);
}

void TDQFontCharsetPropEditor::GetValues(QStringList &values) { values << DQCharsetIdents(); }

void TDQFontCharsetPropEditor::SetValue(const QString &value)
{
    int v = 0;
    if (DQIdentToCharset(value, v))
        SetOrdValue(v);
    else
        TDQIntegerPropEditor::SetValue(value);
}

TDQPropAttrs TDQModalResultPropEditor::GetAttrs() { return {praValueList, praMultiSelect}; }

QString TDQModalResultPropEditor::GetValue()
{
    const int64_t v = GetOrdValue();
    // The bounds must match the size of DQModalResults; values outside it are shown as numbers.
    if (v >= 0 && v < 15)
        return QString::fromLatin1(DQModalResults[v]);
    return QString::number(v);
}

void TDQModalResultPropEditor::GetValues(QStringList &values)
{
    for (const char *name : DQModalResults)
        values << QString::fromLatin1(name);
}

void TDQModalResultPropEditor::SetValue(const QString &value)
{
    // Empty text means 0 and is settled before the table is searched.
    if (value.isEmpty()) {
        SetOrdValue(0);
        return;
    }
    // The position of the name is the value, so "mryes" stores 6. Text that matches no entry goes
    // to the integer editor as a number.
    for (int i = 0; i < 15; ++i)
        if (value.compare(QLatin1String(DQModalResults[i]), Qt::CaseInsensitive) == 0) {
            SetOrdValue(i);
            return;
        }
    TDQIntegerPropEditor::SetValue(value);
}

TDQPropAttrs TDQPenStylePropEditor::GetAttrs()
{
    // Keeps the pick list, multi-select and sorting of the enumeration editor and adds own drawing
    // of the entries.
    return TDQEnumPropEditor::GetAttrs() + TDQPropAttrs{praOwnerDrawValues};
}

void TDQPenStylePropEditor::ValuesMeasureHeight(const QString &, TCanvas &canvas, int &height)
{
    height = canvas.TextHeight(QStringLiteral("Wg")) + 2;
}

void TDQPenStylePropEditor::ValuesMeasureWidth(const QString &, TCanvas &canvas, int &width)
{
    // The line sample is two row heights wide, so twice the text height is added to the width
    // passed in.
    width += 2 * canvas.TextHeight(QStringLiteral("Wg"));
}

void TDQPenStylePropEditor::ValuesDrawValue(const QString &value, TCanvas &canvas, const TRect &rect, bool)
{
    const int h = rect.Bottom - rect.Top;
    const int64_t style = GetEnumValue(TypeInfoPenStyle(), value);
    const TColor oldBrush = canvas.Brush()->Color();
    const TColor oldPen = canvas.Pen()->Color();
    const TPenStyle oldStyle = canvas.Pen()->Style();
    canvas.FillRect(TRect{rect.Left, rect.Top, rect.Left + 2 * h, rect.Bottom});
    canvas.Brush()->SetColor(clWindow);
    canvas.Pen()->SetColor(clWindowText);
    // The frame is drawn before the sample's pen style is set, so its border does not take on the
    // dash pattern.
    canvas.Rectangle(rect.Left + 1, rect.Top + 1, rect.Left + 2 * h - 1, rect.Bottom - 1);
    // A text that resolves to no style in this range is drawn as a solid line.
    canvas.Pen()->SetStyle(style >= psSolid && style <= psInsideFrame ? TPenStyle(style) : psSolid);
    // Two passes one pixel apart thicken the line without touching the pen width. In a 20-pixel
    // row they lie at rect.Top + 10 and rect.Top + 11.
    const int y = rect.Top + h / 2;
    for (int dy = 0; dy < 2; ++dy) {
        canvas.MoveTo(rect.Left + 1, y + dy);
        canvas.LineTo(rect.Left + 2 * h - 1, y + dy);
    }
    canvas.Pen()->SetStyle(oldStyle);
    canvas.Pen()->SetColor(oldPen);
    canvas.Brush()->SetColor(oldBrush);
    canvas.TextRect(TRect{rect.Left + 2 * h, rect.Top, rect.Right, rect.Bottom}, rect.Left + 2 * h + 1, rect.Top + 1,
                    value);
}

TDQPropAttrs TDQBrushStylePropEditor::GetAttrs()
{
    return TDQEnumPropEditor::GetAttrs() + TDQPropAttrs{praOwnerDrawValues};
}

void TDQBrushStylePropEditor::ValuesMeasureHeight(const QString &, TCanvas &canvas, int &height)
{
    height = canvas.TextHeight(QStringLiteral("Wg")) + 2;
}

void TDQBrushStylePropEditor::ValuesMeasureWidth(const QString &, TCanvas &canvas, int &width)
{
    width += 2 * canvas.TextHeight(QStringLiteral("Wg"));
}

void TDQBrushStylePropEditor::ValuesDrawValue(const QString &value, TCanvas &canvas, const TRect &rect, bool)
{
    const int h = rect.Bottom - rect.Top;
    const int64_t style = GetEnumValue(TypeInfoBrushStyle(), value);
    const TColor oldBrush = canvas.Brush()->Color();
    const TBrushStyle oldBrushStyle = canvas.Brush()->Style();
    const TColor oldPen = canvas.Pen()->Color();
    // Starting with the window color means that an unknown text needs no branch of its own: it
    // looks the same as the clear style.
    canvas.Brush()->SetColor(clWindow);
    canvas.FillRect(TRect{rect.Left, rect.Top, rect.Left + h, rect.Bottom});
    // The clear style shows as a plain window-coloured square.
    if (style > bsClear && style <= bsDiagCross) {
        canvas.Brush()->SetColor(clWindowText);
        canvas.Brush()->SetStyle(TBrushStyle(style));
    } else if (style == bsSolid) {
        canvas.Brush()->SetColor(clWindowText);
    }
    canvas.Pen()->SetColor(clWindowText);
    canvas.Rectangle(rect.Left + 1, rect.Top + 1, rect.Left + h - 1, rect.Bottom - 1);
    // All three settings return to the caller's before the text is drawn, as a hatched brush must
    // not carry over into the next entry.
    canvas.Brush()->SetStyle(oldBrushStyle);
    canvas.Brush()->SetColor(oldBrush);
    canvas.Pen()->SetColor(oldPen);
    canvas.TextRect(TRect{rect.Left + h, rect.Top, rect.Right, rect.Bottom}, rect.Left + h + 1, rect.Top + 1, value);
}

// ---------------------------------------------------------------------------
// Numbers, variants, dates

QString TDQFloatPropEditor::GetValue()
{
    const double v = GetFloatValue();
    // A fractional value shows at most two decimals, so 1.234 appears as "1.23". Whole numbers,
    // NaN and the infinities go through FloatToStr.
    return HasFraction(v) ? FormatFloat(QStringLiteral("0.##"), v) : FloatToStr(v);
}

void TDQFloatPropEditor::SetValue(const QString &value) { SetFloatValue(StrToFloat(value)); }

bool TDQFloatPropEditor::AllEqual()
{
    const double v = GetFloatValue(0);
    for (int i = 1; i < PropCount(); ++i)
        if (GetFloatValue(i) != v)
            return false;
    return true;
}

QString TDQInt64PropEditor::GetValue() { return QString::number(GetInt64Value()); }

void TDQInt64PropEditor::SetValue(const QString &value) { SetInt64Value(StrToInt64(value)); }

bool TDQInt64PropEditor::AllEqual()
{
    const int64_t v = GetInt64Value(0);
    for (int i = 1; i < PropCount(); ++i)
        if (GetInt64Value(i) != v)
            return false;
    return true;
}

TDQPropAttrs TDQVariantPropEditor::GetAttrs() { return {praSubProperties, praMultiSelect}; }

QString TDQVariantPropEditor::GetValue()
{
    const Variant v = GetVarValue();
    // Types listed here need a text of their own. An object reference shows as "ERROR" instead of
    // being converted.
    switch (v.Type()) {
    case varDispatch:
        return QStringLiteral("ERROR");
    case varCurrency:
        return CurrToStr(v.AsCurrency());
    case varBoolean:
        return v.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case varNull:
        return QStringLiteral("(Null)");
    default:
        return VarToStr(v);
    }
}

void TDQVariantPropEditor::SetValue(const QString &value)
{
    // The old type decides what the new text may become, so it is read before the write. A
    // currency value is considered for conversion only when the text contains the currency symbol;
    // otherwise the text is stored as a string.
    const VarType oldType = GetVarValue().Type();
    Variant v(value);
    if (value.isEmpty())
        v = Variant();
    else if (value.compare(QLatin1String("(Null)"), Qt::CaseInsensitive) == 0)
        v = Variant::Null();
    else if (oldType != varCurrency || value.contains(DQFormatSettings().CurrencyString)) {
        // Kept as the old type only when the text survives the round trip,
        // so "12.0" typed over an integer stays the text it was.
        try {
            // Typing "15" over an integer casts to 15, whose text is "15" again, so the integer
            // type is kept. Dates skip this comparison, because one date can be written in several
            // ways. A failed cast leaves v as the typed text.
            Variant converted = v.CastTo(oldType);
            if (oldType == varDate || VarToStr(converted) == value)
                v = converted;
        } catch (const Exception &) {
        }
    }
    SetVarValue(v);
}

void TDQVariantPropEditor::GetSubProps(TDQPropEditorList &result, const TDQGetEditorClassProc &)
{
    // Adds a single row in which the variant's type is shown and changed apart from its value.
    result.push_back(std::make_unique<TDQVariantTypePropEditor>(*this));
}

namespace {

QString VarTypeName(VarType code)
{
    // Masking drops flag bits, such as the one for arrays, so the name is that of the base type
    // and the code can index the table.
    code &= varTypeMask;
    if (code <= 20 && DQVarTypeNames[code][0])
        return QString::fromLatin1(DQVarTypeNames[code]);
    // The program's own strings are UTF-16 (varUString); both show as String.
    if (code == varString || code == varUString)
        return QStringLiteral("String");
    return QStringLiteral("(Unknown)");
}

} // namespace

TDQPropAttrs TDQVariantTypePropEditor::GetAttrs() { return {praValueList, praMultiSelect, praSortList}; }

QString TDQVariantTypePropEditor::GetValue() { return VarTypeName(GetVarValue().Type()); }

void TDQVariantTypePropEditor::GetValues(QStringList &values)
{
    for (const char *name : DQVarTypeNames)
        if (name[0])
            values << QString::fromLatin1(name);
    // Added by hand, because the string type codes lie beyond the end of the table.
    values << QStringLiteral("String");
}

void TDQVariantTypePropEditor::SetValue(const QString &value)
{
    int code = -1;
    // The position found is the type code, so "Integer" gives 3. The comparison is exact here,
    // unlike the name lookups above that ignore case.
    for (int i = 0; i < 21 && code < 0; ++i)
        if (DQVarTypeNames[i][0] && value == QLatin1String(DQVarTypeNames[i]))
            code = i;
    if (code < 0 && value == QLatin1String("String"))
        code = varUString;
    if (code < 0)
        throw EDQPropEditor(QStringLiteral("Unknown Type"));
    Variant v;
    if (code == varNull)
        v = Variant::Null();
    else if (code != varEmpty) {
        try {
            // The value is carried over when it can be cast. Otherwise the property gets what an
            // unassigned variant becomes in the new type, so the type change still takes effect.
            v = GetVarValue().CastTo(static_cast<VarType>(code));
        } catch (const Exception &) {
            v = Variant().CastTo(static_cast<VarType>(code));
        }
    }
    SetVarValue(v);
}

bool TDQVariantTypePropEditor::AllEqual()
{
    // Compares types alone: the integers 1 and 2 count as equal here.
    const VarType t = GetVarValue(0).Type();
    for (int i = 1; i < PropCount(); ++i)
        if (GetVarValue(i).Type() != t)
            return false;
    return true;
}

QString TDQDatePropEditor::GetValue()
{
    const double v = GetFloatValue();
    // 0 stands for "no date" and shows as empty text; SetValue turns empty text back into 0. The
    // time and date-time editors follow the same rule.
    return v == 0 ? QString() : DateToStr(v);
}

void TDQDatePropEditor::SetValue(const QString &value) { SetFloatValue(value.isEmpty() ? 0 : StrToDate(value)); }

QString TDQTimePropEditor::GetValue()
{
    const double v = GetFloatValue();
    return v == 0 ? QString() : TimeToStr(v);
}

void TDQTimePropEditor::SetValue(const QString &value) { SetFloatValue(value.isEmpty() ? 0 : StrToTime(value)); }

QString TDQDateTimePropEditor::GetValue()
{
    const double v = GetFloatValue();
    return v == 0 ? QString() : DateTimeToStr(v);
}

void TDQDateTimePropEditor::SetValue(const QString &value)
{
    SetFloatValue(value.isEmpty() ? 0 : StrToDateTime(value));
}

// ---------------------------------------------------------------------------
// Strings

QString TDQStringPropEditor::GetValue() { return GetStrValue(); }

void TDQStringPropEditor::SetValue(const QString &value) { SetStrValue(value); }

bool TDQStringPropEditor::AllEqual()
{
    const QString v = GetStrValue(0);
    for (int i = 1; i < PropCount(); ++i)
        if (GetStrValue(i) != v)
            return false;
    return true;
}

void TDQComponentNamePropEditor::SetValue(const QString &value)
{
    // A name is what scripts and expressions call the object by: it must be
    // an identifier, as a component's own name must.
    if (value.isEmpty())
        throw EDQPropEditor(QStringLiteral("名称不能为空!"));
    if (!IsValidIdent(value))
        throw EDQPropEditor(
            QStringLiteral("\"%1\"不是有效的名称: 名称以字母或下划线开头, 只含字母、数字和下划线!").arg(value));
    // An object keeps its name when another one of its report has the new
    // name: that is a refused value, reported before anything is said to
    // be modified. Asked of the report here too, as the object itself asks
    // only while its report is designed.
    for (int i = 0; i < PropCount(); ++i)
        if (auto *view = dynamic_cast<TDQView *>(GetInstance(i)); view && view->ReportServices())
            if (TDQView *other = view->ReportServices()->FindObject(value); other && other != view)
                throw EDQPropEditor(QStringLiteral("已有名为%1的对象!").arg(value));
    // The name is written to the objects directly and read back below, because an object can
    // refuse it by silently keeping its old one. GetPropInfo is asked per object, as the selection
    // may mix classes.
    for (int i = 0; i < PropCount(); ++i)
        SetStrProp(GetInstance(i), GetPropInfo(i), value);
    // This check also covers a selection of several objects where one of them did not take the
    // common name. Modified is reached only when all of them report the new name.
    for (int i = 0; i < PropCount(); ++i)
        if (GetStrValue(i) != value)
            throw EDQPropEditor(QStringLiteral("已有名为%1的对象!").arg(value));
    Modified();
}

// The families are asked of Qt on each call, so the list follows the fonts available at that
// moment.
void TDQFontNamePropEditor::GetValues(QStringList &values) { values << QFontDatabase::families(); }

// ---------------------------------------------------------------------------
// Objects

QString TDQClassPropEditor::GetValue()
{
    const TTypeInfo *t = GetPropTypeInfo();
    // Shows the declared class in parentheses, such as "(TFont)", and nothing of the object's
    // contents.
    return QStringLiteral("(%1)").arg(t ? t->Name : QString());
}

void TDQClassPropEditor::GetSubProps(TDQPropEditorList &result, const TDQGetEditorClassProc &getEditorClass)
{
    // Objects whose property is null are left out, so the sub-properties come from the existing
    // values alone.
    std::vector<TObject *> objects;
    for (int i = 0; i < PropCount(); ++i)
        if (TObject *o = GetObjValue(i))
            objects.push_back(o);
    DQGetObjectsProps(FDesigner, objects, tkAny, getEditorClass, result, false);
}

void TDQFontPropEditor::Edit()
{
    auto *font = dynamic_cast<TFont *>(GetObjValue());
    if (!font || !DQPropEditorDialogs())
        return;
    // The dialog edits a copy, so cancelling leaves the object's font as it was. The pointer
    // passed on refers to a local that ends with this method, so a property setter must take over
    // the contents and not keep the pointer.
    TFont chosen;
    chosen.Assign(font);
    if (DQPropEditorDialogs()->PickFont(chosen))
        SetObjValue(&chosen);
}

void TDQStringsPropEditor::Edit()
{
    auto *lines = dynamic_cast<TStrings *>(GetObjValue());
    if (!lines || !DQPropEditorDialogs())
        return;
    // Works like the font editor: the lines are edited in a separate list and reach the property
    // only when EditStrings returns true.
    TStringList edited;
    edited.Assign(lines);
    if (DQPropEditorDialogs()->EditStrings(edited))
        SetObjValue(&edited);
}

TDQPropAttrs TDQComponentPropEditor::GetAttrs()
{
    const TPropInfo *p = GetPropInfo(0);
    // A reference that cannot be written gets no pick list and is marked read-only.
    TDQPropAttrs a = p && p->IsWritable() ? TDQPropAttrs{praValueList, praMultiSelect, praSortList, praComponentRef}
                                          : TDQPropAttrs{praMultiSelect, praReadOnly, praComponentRef};
    // Sub-properties are offered only when all selected objects refer to the same component. They
    // are marked volatile because another reference brings another set of rows.
    if (dynamic_cast<TComponent *>(GetObjValue()) && AllEqual())
        a = a + TDQPropAttrs{praSubProperties, praVolatileSubProperties};
    return a;
}

QString TDQComponentPropEditor::GetValue()
{
    // Null and an object that is not a component both show as empty text, as neither has a
    // component name.
    TObject *o = GetObjValue();
    if (!o)
        return QString();
    auto *c = dynamic_cast<TComponent *>(o);
    return c ? GetComponentName(c) : QString();
}

void TDQComponentPropEditor::GetValues(QStringList &values)
{
    const TTypeInfo *t = GetPropTypeInfo();
    if (t)
        GetComponentNames(t->ClassType, values);
}

void TDQComponentPropEditor::SetValue(const QString &value)
{
    TComponent *c = nullptr;
    if (!value.isEmpty()) {
        // Empty text skips this and stores null. A name must resolve to a component that inherits
        // from the property's class; an unknown name and a wrong class are refused alike, before
        // SetObjValue is reached.
        c = GetComponent(value);
        const TTypeInfo *t = GetPropTypeInfo();
        if (!c || !t || !c->InheritsFrom(t->ClassType))
            RaiseInvalid();
    }
    SetObjValue(c);
}

void TDQComponentPropEditor::GetSubProps(TDQPropEditorList &result, const TDQGetEditorClassProc &getEditorClass)
{
    // GetAttrs offers these rows only when the references agree, so the same component then
    // appears in the list once per selected object.
    std::vector<TObject *> objects;
    for (int i = 0; i < PropCount(); ++i)
        if (TObject *o = GetObjValue(i))
            objects.push_back(o);
    DQGetObjectsProps(FDesigner, objects, tkAny, getEditorClass, result, true);
}

bool TDQComponentPropEditor::AllEqual()
{
    // Compares the references themselves; two separate components with equal contents count as
    // different.
    TObject *v = GetObjValue(0);
    for (int i = 1; i < PropCount(); ++i)
        if (GetObjValue(i) != v)
            return false;
    return true;
}
