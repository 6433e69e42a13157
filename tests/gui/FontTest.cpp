/*
 * Checks how TFont keeps its attributes and turns them into device heights, QFont objects and
 * change notices, with a short look at TPen and TBrush. Height and point size are tied together by
 * the font's resolution, so the tests set one and read the other. Notices go through OnChange to a
 * ChangeCounter, whose count is compared with the number of setters that changed something. The
 * family checks ask Qt which font it matched, so they depend on the fonts available to the test
 * run.
 */
#include <gtest/gtest.h>

#include <QFontInfo>

#include "platform/gui/Graphics.h"

namespace {

// Counts OnChange calls of a graphics object.
struct ChangeCounter : TObject
{
    int Count = 0;
    void Changed(TObject *) { ++Count; }
};

} // namespace

TEST(Font, ProgramDefaults)
{
    TFont f;
    EXPECT_EQ(f.Name(), QStringLiteral("宋体"));
    EXPECT_EQ(f.Height(), -12);
    // The size follows from the height: 12 * 72 / 96 is 9.
    EXPECT_EQ(f.Size(), 9);
    EXPECT_EQ(f.PixelsPerInch(), 96);
    EXPECT_EQ(f.Charset(), 134);
    EXPECT_EQ(f.Color(), clWindowText);
    EXPECT_TRUE(f.Style().Empty());
}

TEST(Font, SizeAndHeightAtResolutions)
{
    struct Case
    {
        int Ppi;
        int Size;
        int Height;
    };
    // Height = -MulDiv(Size, Ppi, 72), halves away from zero.
    const Case cases[] = {
        {96, 9, -12}, {96, 10, -13}, {96, 12, -16}, {96, 11, -15}, {96, 5, -7},
        {600, 9, -75}, {600, 10, -83}, {600, 12, -100}, {600, 1, -8},
    };
    for (const Case &c : cases) {
        TFont f;
        // The resolution is set first, since SetSize works out the height from it: 10 pt is 13.33
        // at 96, giving -13, and 83.33 at 600, giving -83.
        f.SetPixelsPerInch(c.Ppi);
        f.SetSize(c.Size);
        EXPECT_EQ(f.Height(), c.Height) << c.Ppi << " dpi, " << c.Size << " pt";
        // Rounding the height must not change the size read back: 5 pt at 96 is held as -7, which
        // is 5.25 pt and reads as 5.
        EXPECT_EQ(f.Size(), c.Size) << c.Ppi << " dpi, " << c.Size << " pt";
    }
    TFont f;
    f.SetHeight(-16);
    EXPECT_EQ(f.Size(), 12);
    f.SetHeight(-13); // 9.75 pt reads as 10
    EXPECT_EQ(f.Size(), 10);
    f.SetHeight(20); // a cell height counts the same way
    // The sign is turned over on the way: 20 * 72 / 96 is 15, read as -15.
    EXPECT_EQ(f.Size(), -15);
}

TEST(Font, DeviceHeightKeepsThePointSize)
{
    TFont f;
    f.SetHeight(-16); // 12 pt at 96
    EXPECT_EQ(f.HeightAt(96), -16);
    EXPECT_EQ(f.HeightAt(600), -100);
    EXPECT_EQ(f.HeightAt(300), -50);
    f.SetHeight(20); // cell heights scale
    // 20 * 600 / 96 is 125, and the sign is kept.
    EXPECT_EQ(f.HeightAt(600), 125);

    TFont printer;
    printer.SetPixelsPerInch(600);
    TFont screen;
    screen.SetName(QStringLiteral("Arial"));
    screen.SetSize(10);
    screen.SetStyle({fsBold, fsItalic});
    screen.SetColor(clRed);
    screen.SetOrientation(900);
    // Assign carries the point size over and leaves the target's resolution alone, so the height
    // is worked out anew. 10 pt at 600 gives -83, while scaling the rounded screen height of -13
    // would give -81.
    printer.Assign(&screen);
    EXPECT_EQ(printer.Size(), 10);
    EXPECT_EQ(printer.Height(), -83);
    EXPECT_EQ(printer.PixelsPerInch(), 600);
    EXPECT_EQ(printer.Name(), QStringLiteral("Arial"));
    EXPECT_EQ(printer.Style(), (TFontStyles{fsBold, fsItalic}));
    EXPECT_EQ(printer.Color(), clRed);
    EXPECT_EQ(printer.Orientation(), 900);

    const TFontSpec device = screen.Spec(600);
    EXPECT_EQ(device.Height, -83);
    // Bold is bit 0 and italic bit 1, hence 3.
    EXPECT_EQ(device.Style, 3);
    EXPECT_EQ(device.Orientation, 900);
}

TEST(Font, QtFontForADevice)
{
    TFont f;
    f.SetName(QStringLiteral("Arial"));
    f.SetSize(12);
    f.SetStyle({fsBold, fsUnderline});
    const QFont screen = f.ToQFont(96);
    // Qt gets the height without its sign: 12 pt is 16 pixels at 96 and 100 at 600.
    EXPECT_EQ(screen.pixelSize(), 16);
    EXPECT_FALSE(screen.kerning());
    EXPECT_TRUE(screen.bold());
    EXPECT_TRUE(screen.underline());
    EXPECT_FALSE(screen.italic());
    EXPECT_EQ(f.ToQFont(600).pixelSize(), 100);
    // The font table decides the family.
    EXPECT_EQ(QFontInfo(screen).family(), QStringLiteral("Liberation Sans"));
    f.SetName(QStringLiteral("宋体"));
    EXPECT_EQ(QFontInfo(f.ToQFont(96)).family(), QStringLiteral("WenQuanYi Zen Hei"));
}

TEST(Font, ChangeNotificationsAndStyleBits)
{
    TFont f;
    ChangeCounter counter;
    f.OnChange = MakeMethod<&ChangeCounter::Changed>(&counter);
    f.SetHeight(-12); // unchanged: no notification
    f.SetName(QString()); // an empty name keeps the face
    EXPECT_EQ(counter.Count, 0);
    EXPECT_EQ(f.Name(), QStringLiteral("宋体"));
    f.SetSize(12);
    f.SetColor(clBlue);
    f.SetStyle({fsBold});
    // One notice for each of the three setters above, as each changed its value.
    EXPECT_EQ(counter.Count, 3);

    // Published Style: a set over bold, italic, underline, strikeout.
    SetOrdProp(&f, QStringLiteral("Style"), (1 << fsBold) | (1 << fsUnderline));
    // Each style is the bit at its ordinal, so bold at 0 and underline at 2 make 5.
    EXPECT_EQ(GetOrdProp(&f, QStringLiteral("Style")), 0b101);
    EXPECT_EQ(f.Style(), (TFontStyles{fsBold, fsUnderline}));
    // Colours keep their sign through reflection.
    SetOrdProp(&f, QStringLiteral("Color"), -16777201);
    EXPECT_EQ(f.Color(), clBtnFace);
    // The property is found whatever the case of its name.
    EXPECT_EQ(GetOrdProp(&f, QStringLiteral("color")), -16777201);
    const TPropInfo *size = GetPropInfo(&f, QStringLiteral("Size"));
    ASSERT_NE(size, nullptr);
    // Size is published but not stored, as it can be worked out from the height.
    EXPECT_FALSE(size->IsStoredFor(&f));
    EXPECT_NE(GetPropInfo(&f, QStringLiteral("Orientation")), nullptr);
    EXPECT_NE(GetPropInfo(&f, QStringLiteral("Quality")), nullptr);
}

TEST(Font, StoredAttributesAreSetAsTheSettersSetThem)
{
    // Heard or not, a font takes the stored attributes as the setters one
    // after the other leave them (an empty name keeps the face, a height of
    // 0 or more is a size in points at the font's resolution, unknown style
    // bits go), with one notice for each setter that changed something.
    struct Case
    {
        const char *Name;
        int HeightOrSize;
        uint64_t StyleBits;
        TColor Color;
        TFontCharset Charset;
        int PixelsPerInch;
    };
    const Case cases[] = {
        {"Arial", -13, 0, clBlack, 1, 96},
        {"", 10, 1u << fsBold, clBlue, 134, 96},
        {"宋体", -12, 0, clWindowText, 134, 96}, // the defaults: nothing changes
        {"Tahoma", 0, 0xF0u | (1u << fsItalic), 0x123456, 0, 120},
        {"Courier New", 12, 0xFu, clRed, 2, 120},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString name = QString::fromUtf8(c.Name);
        const TFontStyles style = TFontStyles::FromOrd(c.StyleBits);
        // The first font takes all attributes in one call with a listener, the second does so
        // without one, and the third goes through the setters as the reference.
        TFont heard, quiet, bySetters;
        ChangeCounter heardCount, setterCount;
        heard.OnChange = MakeMethod<&ChangeCounter::Changed>(&heardCount);
        bySetters.OnChange = MakeMethod<&ChangeCounter::Changed>(&setterCount);
        for (TFont *f : {&heard, &quiet, &bySetters})
            f->SetPixelsPerInch(c.PixelsPerInch);
        // Setting the resolution may have sent notices of its own, so both counts restart here and
        // cover only the attributes.
        heardCount.Count = setterCount.Count = 0;

        heard.SetStored(name, c.HeightOrSize, style, c.Color, c.Charset);
        quiet.SetStored(name, c.HeightOrSize, style, c.Color, c.Charset);
        bySetters.SetName(name);
        // Zero goes to SetSize, not SetHeight. In the last row 12 pt at 120 dpi gives a height of
        // -20.
        if (c.HeightOrSize < 0)
            bySetters.SetHeight(c.HeightOrSize);
        else
            bySetters.SetSize(c.HeightOrSize);
        bySetters.SetStyle(style);
        bySetters.SetColor(c.Color);
        bySetters.SetCharset(c.Charset);

        for (TFont *f : {&heard, &quiet}) {
            EXPECT_EQ(f->Name(), bySetters.Name());
            EXPECT_EQ(f->Height(), bySetters.Height());
            EXPECT_EQ(f->Style(), bySetters.Style());
            EXPECT_EQ(f->Color(), bySetters.Color());
            EXPECT_EQ(f->Charset(), bySetters.Charset());
            EXPECT_EQ(f->PixelsPerInch(), c.PixelsPerInch);
        }
        // The number of notices must agree too, so one notice for the whole call would fail where
        // several attributes change.
        EXPECT_EQ(heardCount.Count, setterCount.Count);
    }
}

TEST(Font, PenAndBrush)
{
    TPen pen;
    EXPECT_EQ(pen.Color(), clBlack);
    EXPECT_EQ(pen.Width(), 1);
    EXPECT_EQ(pen.Style(), psSolid);
    EXPECT_EQ(pen.Mode(), pmCopy);
    TPen other;
    other.SetColor(clRed);
    other.SetWidth(3);
    other.SetStyle(psDashDot);
    // The colour, width and style of the source all differ from the defaults, so an attribute
    // missed by Assign would show.
    pen.Assign(&other);
    EXPECT_EQ(pen.Color(), clRed);
    EXPECT_EQ(pen.Width(), 3);
    EXPECT_EQ(pen.Style(), psDashDot);

    TBrush brush;
    EXPECT_EQ(brush.Color(), clWhite);
    EXPECT_EQ(brush.Style(), bsSolid);
    brush.SetStyle(bsClear);
    brush.SetColor(clRed); // a colour makes a clear brush solid
    EXPECT_EQ(brush.Style(), bsSolid);
    brush.SetStyle(bsDiagCross);
    brush.SetColor(clBlue); // hatches stay
    EXPECT_EQ(brush.Style(), bsDiagCross);

    // Assigning a pen to a font is refused.
    TFont font;
    EXPECT_THROW(font.Assign(&pen), EConvertError);
    // These numbers are the ordinals of the names, so inserting a style before either one would
    // break the check.
    EXPECT_EQ(GetEnumValue(TypeInfoPenStyle(), QStringLiteral("psInsideFrame")), 6);
    EXPECT_EQ(GetEnumValue(TypeInfoBrushStyle(), QStringLiteral("bsDiagCross")), 7);
}
