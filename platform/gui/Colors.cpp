/*
 * Converts report colours between their integer form, Qt colours and text. Painting goes through
 * ColorToQColor, which has ColorToRGB swap a system colour for an entry of a fixed table. Text
 * goes through StringToColor, which tries the name table and then a number, and through
 * ColorToString, which writes a name or a hex pattern that StringToColor reads back to the same
 * value. The tables are constant; the list that ColorConstants returns is built from them on first
 * use.
 */
#include "platform/gui/Colors.h"

#include "platform/core/Exception.h"

namespace {

// Fixed values of the system colours (the look of a current Windows desktop),
// indexed by the low byte of a system colour; 0x00BBGGRR.
constexpr TColor kSystemColors[] = {
    0xC8C8C8, // 0 scroll bar
    0x000000, // 1 background
    0xD1B499, // 2 active caption
    0xDBCDBF, // 3 inactive caption
    0xF0F0F0, // 4 menu
    0xFFFFFF, // 5 window
    0x646464, // 6 window frame
    0x000000, // 7 menu text
    0x000000, // 8 window text
    0x000000, // 9 caption text
    0xB4B4B4, // 10 active border
    0xFCF7F4, // 11 inactive border
    0xABABAB, // 12 application workspace
    0xFF9933, // 13 highlight
    0xFFFFFF, // 14 highlight text
    0xF0F0F0, // 15 button face
    0xA0A0A0, // 16 button shadow
    0x6D6D6D, // 17 grey text
    0x000000, // 18 button text
    0x544E43, // 19 inactive caption text
    0xFFFFFF, // 20 button highlight
    0x696969, // 21 3D dark shadow
    0xE3E3E3, // 22 3D light
    0x000000, // 23 tooltip text
    0xE1FFFF, // 24 tooltip background
    0xB5B5B5, // 25 (no constant)
    0xCC6600, // 26 hot-track
    0xEAD1B9, // 27 gradient active caption
    0xF2E4D7, // 28 gradient inactive caption
    0xFF9933, // 29 menu highlight
    0xF0F0F0, // 30 menu bar
};

// Named colours for ColorToIdent/IdentToColor; the first name of a value wins.
constexpr TColorConstant kIdentColors[] = {
    {u"clBlack", clBlack},
    {u"clMaroon", clMaroon},
    {u"clGreen", clGreen},
    {u"clOlive", clOlive},
    {u"clNavy", clNavy},
    {u"clPurple", clPurple},
    {u"clTeal", clTeal},
    {u"clGray", clGray},
    {u"clSilver", clSilver},
    {u"clRed", clRed},
    {u"clLime", clLime},
    {u"clYellow", clYellow},
    {u"clBlue", clBlue},
    {u"clFuchsia", clFuchsia},
    {u"clAqua", clAqua},
    {u"clWhite", clWhite},
    {u"clMoneyGreen", clMoneyGreen},
    {u"clSkyBlue", clSkyBlue},
    {u"clCream", clCream},
    {u"clMedGray", clMedGray},
    {u"clLtGray", clLtGray},
    {u"clDkGray", clDkGray},
    {u"clActiveBorder", clActiveBorder},
    {u"clActiveCaption", clActiveCaption},
    {u"clAppWorkSpace", clAppWorkSpace},
    {u"clBackground", clBackground},
    {u"clBtnFace", clBtnFace},
    {u"clBtnHighlight", clBtnHighlight},
    {u"clBtnShadow", clBtnShadow},
    {u"clBtnText", clBtnText},
    {u"clCaptionText", clCaptionText},
    {u"clDefault", clDefault},
    {u"clGradientActiveCaption", clGradientActiveCaption},
    {u"clGradientInactiveCaption", clGradientInactiveCaption},
    {u"clGrayText", clGrayText},
    {u"clHighlight", clHighlight},
    {u"clHighlightText", clHighlightText},
    {u"clHotLight", clHotLight},
    {u"clInactiveBorder", clInactiveBorder},
    {u"clInactiveCaption", clInactiveCaption},
    {u"clInactiveCaptionText", clInactiveCaptionText},
    {u"clInfoBk", clInfoBk},
    {u"clInfoText", clInfoText},
    {u"clMenu", clMenu},
    {u"clMenuBar", clMenuBar},
    {u"clMenuHighlight", clMenuHighlight},
    {u"clMenuText", clMenuText},
    {u"clNone", clNone},
    {u"clScrollBar", clScrollBar},
    {u"cl3DDkShadow", cl3DDkShadow},
    {u"cl3DLight", cl3DLight},
    {u"clWindow", clWindow},
    {u"clWindowFrame", clWindowFrame},
    {u"clWindowText", clWindowText},
};

// Kept apart from kIdentColors, so the name and value lookups below do not find these; they are
// published through ColorConstants alone. Blue is the high byte here too: clWebGold, 0x00D7FF, is
// red FF, green D7, blue 00. Names may share a value, as clWebCyan and clWebAqua do.
constexpr TColorConstant kWebColors[] = {
    {u"clWebSnow", 0xFAFAFF},
    {u"clWebFloralWhite", 0xF0FAFF},
    {u"clWebLavenderBlush", 0xF5F0FF},
    {u"clWebOldLace", 0xE6F5FD},
    {u"clWebIvory", 0xF0FFFF},
    {u"clWebCornSilk", 0xDCF8FF},
    {u"clWebBeige", 0xDCF5F5},
    {u"clWebAntiqueWhite", 0xD7EBFA},
    {u"clWebWheat", 0xB3DEF5},
    {u"clWebAliceBlue", 0xFFF8F0},
    {u"clWebGhostWhite", 0xFFF8F8},
    {u"clWebLavender", 0xFAE6E6},
    {u"clWebSeashell", 0xEEF5FF},
    {u"clWebLightYellow", 0xE0FFFF},
    {u"clWebPapayaWhip", 0xD5EFFF},
    {u"clWebNavajoWhite", 0xADDEFF},
    {u"clWebMoccasin", 0xB5E4FF},
    {u"clWebBurlywood", 0x87B8DE},
    {u"clWebAzure", 0xFFFFF0},
    {u"clWebMintcream", 0xFAFFF5},
    {u"clWebHoneydew", 0xF0FFF0},
    {u"clWebLinen", 0xE6F0FA},
    {u"clWebLemonChiffon", 0xCDFAFF},
    {u"clWebBlanchedAlmond", 0xCDEBFF},
    {u"clWebBisque", 0xC4E4FF},
    {u"clWebPeachPuff", 0xB9DAFF},
    {u"clWebTan", 0x8CB4D2},
    {u"clWebYellow", 0x00FFFF},
    {u"clWebDarkOrange", 0x008CFF},
    {u"clWebRed", 0x0000FF},
    {u"clWebDarkRed", 0x00008B},
    {u"clWebMaroon", 0x000080},
    {u"clWebIndianRed", 0x5C5CCD},
    {u"clWebSalmon", 0x7280FA},
    {u"clWebCoral", 0x507FFF},
    {u"clWebGold", 0x00D7FF},
    {u"clWebTomato", 0x4763FF},
    {u"clWebCrimson", 0x3C14DC},
    {u"clWebBrown", 0x2A2AA5},
    {u"clWebChocolate", 0x1E69D2},
    {u"clWebSandyBrown", 0x60A4F4},
    {u"clWebLightSalmon", 0x7AA0FF},
    {u"clWebLightCoral", 0x8080F0},
    {u"clWebOrange", 0x00A5FF},
    {u"clWebOrangeRed", 0x0045FF},
    {u"clWebFirebrick", 0x2222B2},
    {u"clWebSaddleBrown", 0x13458B},
    {u"clWebSienna", 0x2D52A0},
    {u"clWebPeru", 0x3F85CD},
    {u"clWebDarkSalmon", 0x7A96E9},
    {u"clWebRosyBrown", 0x8F8FBC},
    {u"clWebPaleGoldenrod", 0xAAE8EE},
    {u"clWebLightGoldenrodYellow", 0xD2FAFA},
    {u"clWebOlive", 0x008080},
    {u"clWebForestGreen", 0x228B22},
    {u"clWebGreenYellow", 0x2FFFAD},
    {u"clWebChartreuse", 0x00FF7F},
    {u"clWebLightGreen", 0x90EE90},
    {u"clWebAquamarine", 0xD4FF7F},
    {u"clWebSeaGreen", 0x578B2E},
    {u"clWebGoldenRod", 0x20A5DA},
    {u"clWebKhaki", 0x8CE6F0},
    {u"clWebOliveDrab", 0x238E6B},
    {u"clWebGreen", 0x008000},
    {u"clWebYellowGreen", 0x32CD9A},
    {u"clWebLawnGreen", 0x00FC7C},
    {u"clWebPaleGreen", 0x98FB98},
    {u"clWebMediumAquamarine", 0xAACD66},
    {u"clWebMediumSeaGreen", 0x71B33C},
    {u"clWebDarkGoldenRod", 0x0B86B8},
    {u"clWebDarkKhaki", 0x6BB7BD},
    {u"clWebDarkOliveGreen", 0x2F6B55},
    {u"clWebDarkgreen", 0x006400},
    {u"clWebLimeGreen", 0x32CD32},
    {u"clWebLime", 0x00FF00},
    {u"clWebSpringGreen", 0x7FFF00},
    {u"clWebMediumSpringGreen", 0x9AFA00},
    {u"clWebDarkSeaGreen", 0x8FBC8F},
    {u"clWebLightSeaGreen", 0xAAB220},
    {u"clWebPaleTurquoise", 0xEEEEAF},
    {u"clWebLightCyan", 0xFFFFE0},
    {u"clWebLightBlue", 0xE6D8AD},
    {u"clWebLightSkyBlue", 0xFACE87},
    {u"clWebCornFlowerBlue", 0xED9564},
    {u"clWebDarkBlue", 0x8B0000},
    {u"clWebIndigo", 0x82004B},
    {u"clWebMediumTurquoise", 0xCCD148},
    {u"clWebTurquoise", 0xD0E040},
    {u"clWebCyan", 0xFFFF00},
    {u"clWebAqua", 0xFFFF00},
    {u"clWebPowderBlue", 0xE6E0B0},
    {u"clWebSkyBlue", 0xEBCE87},
    {u"clWebRoyalBlue", 0xE16941},
    {u"clWebMediumBlue", 0xCD0000},
    {u"clWebMidnightBlue", 0x701919},
    {u"clWebDarkTurquoise", 0xD1CE00},
    {u"clWebCadetBlue", 0xA09E5F},
    {u"clWebDarkCyan", 0x8B8B00},
    {u"clWebTeal", 0x808000},
    {u"clWebDeepskyBlue", 0xFFBF00},
    {u"clWebDodgerBlue", 0xFF901E},
    {u"clWebBlue", 0xFF0000},
    {u"clWebNavy", 0x800000},
    {u"clWebDarkViolet", 0xD30094},
    {u"clWebDarkOrchid", 0xCC3299},
    {u"clWebMagenta", 0xFF00FF},
    {u"clWebFuchsia", 0xFF00FF},
    {u"clWebDarkMagenta", 0x8B008B},
    {u"clWebMediumVioletRed", 0x8515C7},
    {u"clWebPaleVioletRed", 0x9370DB},
    {u"clWebBlueViolet", 0xE22B8A},
    {u"clWebMediumOrchid", 0xD355BA},
    {u"clWebMediumPurple", 0xDB7093},
    {u"clWebPurple", 0x800080},
    {u"clWebDeepPink", 0x9314FF},
    {u"clWebLightPink", 0xC1B6FF},
    {u"clWebViolet", 0xEE82EE},
    {u"clWebOrchid", 0xD670DA},
    {u"clWebPlum", 0xDDA0DD},
    {u"clWebThistle", 0xD8BFD8},
    {u"clWebHotPink", 0xB469FF},
    {u"clWebPink", 0xCBC0FF},
    {u"clWebLightSteelBlue", 0xDEC4B0},
    {u"clWebMediumSlateBlue", 0xEE687B},
    {u"clWebLightSlateGray", 0x998877},
    {u"clWebWhite", 0xFFFFFF},
    {u"clWebLightgrey", 0xD3D3D3},
    {u"clWebGray", 0x808080},
    {u"clWebSteelBlue", 0xB48246},
    {u"clWebSlateBlue", 0xCD5A6A},
    {u"clWebSlateGray", 0x908070},
    {u"clWebWhiteSmoke", 0xF5F5F5},
    {u"clWebSilver", 0xC0C0C0},
    {u"clWebDimGray", 0x696969},
    {u"clWebMistyRose", 0xE1E4FF},
    {u"clWebDarkSlateBlue", 0x8B3D48},
    {u"clWebDarkSlategray", 0x4F4F2F},
    {u"clWebGainsboro", 0xDCDCDC},
    {u"clWebDarkGray", 0xA9A9A9},
    {u"clWebBlack", 0x000000},
};

// Reads an optional sign, then an optional "$" or "0x" prefix, then digits in the base the prefix
// chose. The sign comes before the prefix, so "-$10" is accepted. `value` is written on success
// only, which lets StringToColor pass its own variable straight in.
bool parseColorNumber(const QString &text, TColor &value)
{
    QString s = text.trimmed();
    bool negative = false;
    if (s.startsWith(u'-')) {
        negative = true;
        s.remove(0, 1);
    } else if (s.startsWith(u'+')) {
        s.remove(0, 1);
    }
    int base = 10;
    if (s.startsWith(u'$')) {
        base = 16;
        s.remove(0, 1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s.remove(0, 2);
    }
    // A bare sign or prefix, such as "-" or "$", leaves no digits to read.
    if (s.isEmpty())
        return false;
    bool ok = false;
    // Parsed as 64 bits wide, so that a number too big for a colour still arrives whole and the
    // range tests below can refuse it.
    const qulonglong magnitude = s.toULongLong(&ok, base);
    if (!ok)
        return false;
    // Hex texts name a 32-bit pattern ("$FF00000F"); decimal ones a signed value.
    if (base == 16) {
        if (magnitude > 0xFFFFFFFFull)
            return false;
        // Negation is done on unsigned values, where it wraps instead of overflowing: "-$10"
        // becomes 0xFFFFFFF0, which is -16. Without a sign, "$FF00000F" keeps its bits and becomes
        // -16777201, the value of clBtnFace.
        const uint32_t bits = negative ? 0u - static_cast<uint32_t>(magnitude) : static_cast<uint32_t>(magnitude);
        value = static_cast<TColor>(bits);
        return true;
    }
    const long long v = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    // A magnitude of 2147483648 passes the first test and the sign decides: with a minus it is
    // INT32_MIN and accepted, without one it is above INT32_MAX and refused. So "4278190095"
    // fails, although the same bits written as "$FF00000F" are accepted.
    if (magnitude > 0x80000000ull || v > INT32_MAX || v < INT32_MIN)
        return false;
    value = static_cast<TColor>(v);
    return true;
}

} // namespace

// Tells a system colour by its sign alone and uses its low byte as the table index; the bits
// between are ignored. clBtnFace is 0xFF00000F, so index 15 gives 0xF0F0F0. clNone and clDefault
// are positive and come back unchanged, so callers that paint must handle them first.
TColor ColorToRGB(TColor color)
{
    if (color < 0) {
        const int index = color & 0xFF;
        // The table ends at index 30. A higher low byte, as in -1 with its index of 255, falls
        // through to black rather than reading past the end.
        if (index < static_cast<int>(std::size(kSystemColors)))
            return kSystemColors[index];
        return clBlack;
    }
    return color;
}

QColor ColorToQColor(TColor color)
{
    // Must be tested before the conversion: the low 24 bits of clNone are all set, so it would
    // otherwise be painted as opaque white.
    if (color == clNone)
        return QColor(Qt::transparent);
    if (color == clDefault)
        return QColor(0, 0, 0);
    const TColor rgb = ColorToRGB(color);
    // Red sits in the lowest byte, the reverse of the usual RRGGBB notation: clSkyBlue, 0xF0CAA6,
    // gives red A6, green CA and blue F0.
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// Not a full inverse of ColorToQColor. A system colour comes back as its plain value, and clNone,
// which became transparent black, comes back as clBlack.
TColor QColorToColor(const QColor &color)
{
    return RGB(color.red(), color.green(), color.blue());
}

// Compares the raw value without resolving system colours, so 0xF0F0F0 has no name although
// clBtnFace paints the same. Where names share a value, table order decides: 0xC0C0C0 gives
// clSilver, not clLtGray, so reordering the table changes the text written out. `ident` is left
// alone when nothing matches.
bool ColorToIdent(TColor color, QString &ident)
{
    for (const TColorConstant &c : kIdentColors) {
        if (c.Value == color) {
            ident = QString::fromUtf16(c.Name);
            return true;
        }
    }
    return false;
}

// The text must match a whole name apart from case; surrounding blanks are not trimmed here,
// unlike in parseColorNumber. `color` is left alone when nothing matches.
bool IdentToColor(const QString &ident, TColor &color)
{
    for (const TColorConstant &c : kIdentColors) {
        if (ident.compare(QString::fromUtf16(c.Name), Qt::CaseInsensitive) == 0) {
            color = c.Value;
            return true;
        }
    }
    return false;
}

QString ColorToString(TColor color)
{
    QString ident;
    if (ColorToIdent(color, ident))
        return ident;
    // The cast to unsigned makes a negative colour print as its bit pattern instead of with a
    // minus sign: -1 gives "$FFFFFFFF". Zero padding keeps eight digits, so 0x0000F0 gives
    // "$000000F0".
    return QStringLiteral("$%1").arg(static_cast<uint32_t>(color), 8, 16, QLatin1Char('0')).toUpper();
}

TColor StringToColor(const QString &text)
{
    TColor color = 0;
    // Names go first, and the number is parsed only when no name matched. A web colour name fits
    // neither form and ends in the exception.
    if (IdentToColor(text, color) || parseColorNumber(text, color))
        return color;
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

// The list is filled once, on the first call, and later calls return the same object, so the
// reference stays valid while the program runs. Names that share a value each keep their own
// entry.
const QList<TColorConstant> &ColorConstants()
{
    // Every named colour scripts see: the ident table, then the web colours.
    static const QList<TColorConstant> list = [] {
        QList<TColorConstant> l;
        for (const auto &c : kIdentColors)
            l.append(c);
        for (const auto &c : kWebColors)
            l.append(c);
        return l;
    }();
    return list;
}
