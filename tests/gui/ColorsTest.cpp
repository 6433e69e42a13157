/*
 * Checks the conversions around TColor, whose low byte is red: system colours to fixed RGB values,
 * to and from QColor, to and from text, and the table of script constants. Most cases are tables
 * of input and expected value run in a loop. System colours have the high bit set, so they also
 * appear as negative numbers: clBtnFace is 0xFF00000F, or -16777201 as a signed 32-bit value.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "platform/core/Exception.h"
#include "platform/gui/Colors.h"

TEST(Colors, ColorToRgbMapsSystemColoursToFixedValues)
{
    struct Case
    {
        TColor In;
        TColor Out;
    };
    const Case cases[] = {
        {clRed, 0x0000FF},
        {0x123456, 0x123456},
        {clWindowText, 0x000000},
        {clWindow, 0xFFFFFF},
        {clBtnFace, 0xF0F0F0},
        {clHighlight, 0xFF9933},
        {static_cast<TColor>(0x8000000F), 0xF0F0F0}, // high bit alone also marks a system colour
        {clSystemColor | 0x7F, clBlack},              // unknown index
        {clNone, clNone},                             // not a system colour: unchanged
    };
    for (const Case &c : cases)
        EXPECT_EQ(ColorToRGB(c.In), c.Out) << std::hex << c.In;
}

TEST(Colors, QColorConversion)
{
    EXPECT_EQ(ColorToQColor(RGB(1, 2, 3)), QColor(1, 2, 3));
    EXPECT_EQ(ColorToQColor(clBtnFace), QColor(0xF0, 0xF0, 0xF0));
    // No colour becomes fully transparent, while clDefault below becomes opaque black.
    EXPECT_EQ(ColorToQColor(clNone).alpha(), 0);
    EXPECT_EQ(ColorToQColor(clDefault), QColor(0, 0, 0));
    // Red 0x11 lands in the low byte and blue 0x33 in the high one.
    EXPECT_EQ(QColorToColor(QColor(0x11, 0x22, 0x33)), 0x332211);
}

TEST(Colors, NamesAndNumbers)
{
    struct Case
    {
        const char *Text;
        TColor Value;
    };
    // Names match in any case; numbers may be decimal, signed, or hexadecimal after $ or 0x.
    const Case parse[] = {
        {"clRed", clRed}, {"CLRED", clRed}, {"clBtnFace", clBtnFace}, {"clNone", clNone},
        {"$00FF0000", clBlue}, {"$FF00000F", clBtnFace}, {"255", 255}, {"-16777201", clBtnFace},
        {"0x10", 16},
    };
    for (const Case &c : parse)
        EXPECT_EQ(StringToColor(QString::fromLatin1(c.Text)), c.Value) << c.Text;

    EXPECT_EQ(ColorToString(clGray), QStringLiteral("clGray")); // first name of 0x808080
    EXPECT_EQ(ColorToString(clSilver), QStringLiteral("clSilver"));
    EXPECT_EQ(ColorToString(clBtnFace), QStringLiteral("clBtnFace"));
    EXPECT_EQ(ColorToString(0x123456), QStringLiteral("$00123456"));
    TColor c = 0;
    // A web colour is refused here although the script constants contain it.
    EXPECT_FALSE(IdentToColor(QStringLiteral("red"), c));
    EXPECT_FALSE(IdentToColor(QStringLiteral("clWebFirebrick"), c));
    // An unknown name, a value past 32 bits or trailing letters must throw, not give a default
    // colour.
    for (const char *bad : {"", "clPurpleish", "$1FFFFFFFF", "12x", "99999999999"})
        EXPECT_THROW(StringToColor(QString::fromLatin1(bad)), EConvertError) << bad;
}

TEST(Colors, ScriptConstants)
{
    const QList<TColorConstant> &all = ColorConstants();
    ASSERT_EQ(all.size(), 194);
    // The comparison is case-sensitive, which the spelling checks further down depend on.
    auto find = [&](const char16_t *name) -> const TColorConstant * {
        for (const TColorConstant &c : all)
            if (QString::fromUtf16(c.Name) == QString::fromUtf16(name))
                return &c;
        return nullptr;
    };
    struct Case
    {
        const char16_t *Name;
        TColor Value;
    };
    const Case cases[] = {
        {u"clBtnFace", -16777201},   {u"clNone", 536870911},       {u"clDefault", 536870912},
        {u"clWebFirebrick", 2237106}, {u"clMenuBar", -16777186},   {u"clWebSnow", 0xFAFAFF},
        {u"clWebLightgrey", 0xD3D3D3}, {u"clWebDarkgreen", 0x006400}, {u"clWebDarkSlategray", 0x4F4F2F},
        {u"clWebDeepskyBlue", 0xFFBF00}, {u"clMedGray", 0xA4A0A0},
    };
    for (const Case &c : cases) {
        const TColorConstant *found = find(c.Name);
        ASSERT_NE(found, nullptr) << QString::fromUtf16(c.Name).toStdString();
        EXPECT_EQ(found->Value, c.Value) << QString::fromUtf16(c.Name).toStdString();
    }
    // Exactly one spelling of the irregular web names.
    EXPECT_EQ(find(u"clWebLightGrey"), nullptr);
    EXPECT_EQ(find(u"clWebDarkGreen"), nullptr);
    // No duplicate names.
    QSet<QString> names;
    // The set drops repeats, so equal sizes mean that no name occurs twice.
    for (const TColorConstant &c : all)
        names.insert(QString::fromUtf16(c.Name));
    EXPECT_EQ(names.size(), all.size());
}
