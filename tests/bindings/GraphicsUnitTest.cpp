// The Graphics unit through the real interpreter: its constants against the
// platform's type information and colour table, drawing on a bitmap's
// canvas compared pixel by pixel, what the canvas methods forward, and the
// members that do more than forward.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include "BindingsTestSupport.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Colors.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Picture.h"
#include "platform/gui/RecordingCanvas.h"

using namespace DQBind;

namespace {

// Walks the unit's entries in order and returns the first constant whose name matches exactly,
// including case, so a script's looser spelling such as clwebdarkGreen would not be found here.
// Other kinds of entry are skipped. The result points into the unit's own table, and null means
// there is no such constant, which callers must check before they read the value.
const TEntry *GfxConstEntry(const QString &Name)
{
    for (const TEntry &e : GraphicsUnit().Entries())
        if (e.Kind == TEntryKind::Const && e.Name == Name)
            return &e;
    return nullptr;
}

// A recording canvas the scripts reach through GfxCanvas.
TRecordingCanvas *&GfxRecorder()
{
    // Handed out by reference so that a test can set it and clear it again. It is null until a
    // test points it at a canvas of its own, and this variable does not own that canvas.
    static TRecordingCanvas *canvas = nullptr;
    return canvas;
}

// Reads the recorder at each call, not at registration, so the one registered function serves
// whatever canvas the running test has set.
void GfxCanvasFunction(Variant &Value, TInterpreterArgs &) { Value = O2V(GfxRecorder()); }

// The image of the bitmap a script hands to GfxKeep (the script's objects
// go with its program).
QImage &GfxKept()
{
    static QImage image;
    return image;
}

// Holds the value a script passes to GfxHold, so that a test can look at its variant type from C++
// after the run. Echoed text would show the value but not whether it is a set or an integer. It
// keeps its content between tests until the next GfxHold.
Variant &GfxHeld()
{
    static Variant value;
    return value;
}

void GfxHoldFunction(Variant &, TInterpreterArgs &Args) { GfxHeld() = Args.Values[0]; }

// Anything that is not a TBitmap makes the cast give null, and a null image is stored then, so a
// wrong argument cannot leave an earlier test's picture in place to be compared.
void GfxKeepFunction(Variant &, TInterpreterArgs &Args)
{
    auto *bitmap = dynamic_cast<TBitmap *>(V2O(Args.Values[0]));
    // copy() makes a deep copy with pixels of its own, so later drawing on the bitmap or freeing
    // it does not touch what the test compares.
    GfxKept() = bitmap ? bitmap->Image().copy() : QImage();
}

// Registers the three helper functions with the global interpreter adapter. A test must call this
// before it runs a script that names GfxCanvas, GfxKeep or GfxHold. Later calls return at once,
// because the adapter is shared by the tests of the process and the functions need adding just
// once.
void EnsureGfxCanvasFunction()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    EnsureBoundUnits();
    // The argument count and the type array belong together: 0 with an empty array here, 1 with
    // one element for the two functions below. Change both when a helper gains an argument.
    GlobalInterpreterAdapter()->AddFunction(QStringLiteral("System"), QStringLiteral("GfxCanvas"), GfxCanvasFunction,
                                            0, TypeArray({}), 0);
    GlobalInterpreterAdapter()->AddFunction(QStringLiteral("System"), QStringLiteral("GfxKeep"), GfxKeepFunction, 1,
                                            TypeArray({0}), 0);
    GlobalInterpreterAdapter()->AddFunction(QStringLiteral("System"), QStringLiteral("GfxHold"), GfxHoldFunction, 1,
                                            TypeArray({0}), 0);
}


} // namespace

// Checks three things against each other for each name: its place in the list, the type
// information and the unit's constant. For example pmXor is the fifteenth name of its group, so
// its ordinal must be 14, the value the scripts further down also expect.
TEST(GraphicsUnit, EnumerationConstantsAreTheOrdinalsOfThePlatformsTypes)
{
    // Each group, in value order, against the enumeration's type
    // information: same names, same count, values 0..n-1 as 8-bit integers.
    const struct
    {
        const TTypeInfo *Type;
        const char *Names;
    } groups[] = {
        {TypeInfoFontStyle(), "fsBold fsItalic fsUnderline fsStrikeOut"},
        {TypeInfoFontPitch(), "fpDefault fpVariable fpFixed"},
        {TypeInfoPenStyle(), "psSolid psDash psDot psDashDot psDashDotDot psClear psInsideFrame"},
        {TypeInfoPenMode(),
         "pmBlack pmWhite pmNop pmNot pmCopy pmNotCopy pmMergePenNot pmMaskPenNot pmMergeNotPen pmMaskNotPen "
         "pmMerge pmNotMerge pmMask pmNotMask pmXor pmNotXor"},
        {TypeInfoBrushStyle(), "bsSolid bsClear bsHorizontal bsVertical bsFDiagonal bsBDiagonal bsCross bsDiagCross"},
        {TypeInfoFillStyle(), "fsSurface fsBorder"},
        {TypeInfoFillMode(), "fmAlternate fmWinding"},
        {TypeInfoCanvasStates(), "csHandleValid csFontValid csPenValid csBrushValid"},
        {TypeInfoProgressStage(), "psStarting psRunning psEnding"},
        {TypeInfoBitmapHandleType(), "bmDIB bmDDB"},
        {TypeInfoPixelFormat(), "pfDevice pf1bit pf4bit pf8bit pf15bit pf16bit pf24bit pf32bit pfCustom"},
        {TypeInfoTransparentMode(), "tmAuto tmFixed"},
    };
    int total = 0;
    for (const auto &g : groups) {
        // The place of a name after the split is its expected ordinal, so the names must stay in
        // value order with exactly one space between them. A double space would give an empty name
        // and shift the rest.
        const QStringList names = QString::fromLatin1(g.Names).split(u' ');
        SCOPED_TRACE(g.Names);
        for (int i = 0; i < names.size(); ++i) {
            EXPECT_EQ(GetEnumName(g.Type, i), names[i]);
            const TEntry *e = GfxConstEntry(names[i]);
            // Has to be an ASSERT, since the next lines read through the pointer. It ends the
            // whole test, so later groups are not checked after a missing constant.
            ASSERT_NE(e, nullptr) << names[i].toStdString();
            EXPECT_EQ(e->Value.Type(), varShortInt) << names[i].toStdString();
            EXPECT_EQ(e->Value.AsInt64(), GetEnumValue(g.Type, names[i])) << names[i].toStdString();
        }
        // Asks for the ordinal just past the last name, for example 4 for the font styles. An
        // empty answer shows that the type ends where the list does, so a value added at the end
        // of the enumeration fails here even though the names before it still match.
        EXPECT_EQ(GetEnumName(g.Type, names.size()), QString()) << "the type has more values than the group";
        total += int(names.size());
    }
    // Guards the table itself: dropping a group would otherwise pass unnoticed. The same 62 is
    // subtracted in the colour test to separate these constants from the colours, so both places
    // must change together.
    EXPECT_EQ(total, 62);
}

TEST(GraphicsUnit, ColourConstantsAreThePlatformsColours)
{
    // Every colour of the platform's table under its own name as a 32-bit
    // integer; the web colours are the CSS colours of their names.
    int web = 0;
    // Goes from the platform's table to the unit, so this loop finds colours the unit lacks or
    // holds with another value. Constants the unit has beyond the table are caught by the count
    // after the loop.
    for (const TColorConstant &c : ColorConstants()) {
        const QString name = QString::fromUtf16(c.Name);
        SCOPED_TRACE(name.toStdString());
        const TEntry *e = GfxConstEntry(name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Value.Type(), varInteger);
        EXPECT_EQ(e->Value.AsInteger(), c.Value);
        if (name.startsWith(QLatin1String("clWeb"))) {
            ++web;
            // Dropping the five letters of "clWeb" and lowering the case leaves a CSS name, so
            // clWebFirebrick becomes "firebrick". Qt reads that as red 178, green 34, blue 34. A
            // TColor has red in its lowest byte, which makes 34 * 65536 + 34 * 256 + 178 =
            // 2237106, the number the script below echoes.
            const QColor css = QColor::fromString(name.mid(5).toLower());
            ASSERT_TRUE(css.isValid());
            EXPECT_EQ(c.Value, QColorToColor(css));
        }
    }
    EXPECT_EQ(web, 140);
    const TCensus census = Census(GraphicsUnit());
    // What is left after the enumeration values must be as many constants as the table has
    // colours. Adding any other constant to the unit breaks this line, and so does an enumeration
    // group added without raising the 62.
    EXPECT_EQ(census.Constants - 62, int(ColorConstants().size()));

    // Through a script, in any case.
    RunBoundCases({
        {"begin Echo(clBtnFace); Echo(clNone); Echo(clDefault); Echo(clWebFirebrick); Echo(clwebdarkGreen); "
         "Echo(VarType(clRed)); Echo(VarType(pmXor)); Echo(pmXor); end;",
         "-16777201|536870911|536870912|2237106|25600|3|16|14"},
        {"begin Echo(clWebLightGrey = clWebLightgrey); Echo(clWebDeepSkyBlue); end;", "True|16760576"},
        {"program UsesGraphics; uses Graphics; begin Echo(clRed); Echo(bsDiagCross); end.", "255|7"},
    });
}

// Draws with overlapping rules about edges and compares the whole picture, so a shape that is one
// pixel too wide or too short shows up. The expected rows are indexed as expected[y][x] and must
// stay ten letters wide and six rows high.
TEST(GraphicsUnit, ShapesDrawnOnABitmapCanvasSurviveAPngRoundTrip)
{
    // Shapes only: fonts differ between machines. Each letter is a pixel.
    const char *const expected[] = {
        "RRRRYBBBBY", //
        "RRRRYBGGBY", //
        "RRRRYBGGBY", //
        "YYYYYBBBBY", //
        "YYYYYYYYYY", //
        "BBBBBBBBBB", //
    };
    EnsureGfxCanvasFunction();
    // Right and bottom edges are excluded: the red fill covers columns 0 to 3 and rows 0 to 2, and
    // the line to x = 10 ends at column 9. The rectangle's blue outline runs through columns 5 to
    // 8 and rows 0 to 3, leaving a lime middle of 2x2. The flood fill then replaces the connected
    // white around (1, 4), so it relies on a new bitmap being white. PenPos.X is read last and
    // still gives 10, so neither Rectangle nor FloodFill moves the pen.
    const TBoundRun r = RunBound(QStringLiteral(
        "var b: TBitmap; c: TCanvas; begin b := TBitmap.Create; b.Width := 10; b.Height := 6; c := b.Canvas; "
        "c.Brush.Color := clRed; c.FillRect(Rect(0, 0, 4, 3)); "
        "c.Pen.Color := clBlue; c.MoveTo(0, 5); c.LineTo(10, 5); "
        "c.Brush.Color := clLime; c.Rectangle(5, 0, 9, 4); "
        "c.Brush.Color := clYellow; c.FloodFill(1, 4, clWhite, fsSurface); "
        "Echo(c.PenPos.X); Echo(b.Empty); GfxKeep(b); end;"));
    // Stops here if the script failed, since it may not have reached GfxKeep, and GfxKept would
    // then still hold the image of an earlier test.
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    EXPECT_EQ(BoundEchoLines().join(u'|'), QStringLiteral("10|False"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("shapes.png"));
    // PNG is lossless, so the pixels can be compared exactly after reading the file back. A lossy
    // format would need a tolerance.
    ASSERT_TRUE(GfxKept().save(file, "PNG"));
    const QImage png(file);
    ASSERT_EQ(png.size(), QSize(10, 6));
    const QHash<char, QRgb> colours{{'R', qRgb(255, 0, 0)},
                                    {'G', qRgb(0, 255, 0)},
                                    {'B', qRgb(0, 0, 255)},
                                    {'Y', qRgb(255, 255, 0)}};
    // The size was asserted above, so each coordinate lies inside the image. The mask drops the
    // alpha byte on both sides, because only the red, green and blue parts are under test.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(png.pixel(x, y) & 0xFFFFFF, colours.value(expected[y][x]) & 0xFFFFFF)
                << "pixel " << x << "," << y;
}

// Covers the three ways one bitmap reaches another's canvas. The source is freed before the target
// is kept, so the result must not depend on the source's pixels still being there.
TEST(GraphicsUnit, PicturesDrawAndCopyBetweenBitmapCanvases)
{
    // A red 2x2 bitmap drawn, stretched and copied onto a white 8x4 one;
    // probes at the places each call covers.
    EnsureGfxCanvasFunction();
    // Draw covers columns 0 and 1 of rows 0 and 1. StretchDraw blows the 2x2 source up to columns
    // 4 to 7 over the full height, and CopyRect puts it at columns 0 and 1 of rows 2 and 3.
    // Columns 2 and 3 are not touched by these, and drawing nil at (2, 2) must neither fail nor
    // paint.
    const TBoundRun r = RunBound(QStringLiteral(
        "var s, d: TBitmap; begin s := TBitmap.Create; s.Width := 2; s.Height := 2; "
        "s.Canvas.Brush.Color := clRed; s.Canvas.FillRect(Rect(0, 0, 2, 2)); "
        "d := TBitmap.Create; d.Width := 8; d.Height := 4; "
        "d.Canvas.Draw(0, 0, s); d.Canvas.StretchDraw(Rect(4, 0, 8, 4), s); "
        "d.Canvas.CopyRect(Rect(0, 2, 2, 4), s.Canvas, Rect(0, 0, 2, 2)); "
        "d.Canvas.Draw(2, 2, nil); s.Free; GfxKeep(d); end;"));
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    const QImage img = GfxKept();
    ASSERT_EQ(img.size(), QSize(8, 4));
    // The probes sit at the corners of each covered area and just outside it. For example (1, 1)
    // is the last pixel of the plain draw and (2, 0) the first one beyond it, while (7, 3) is the
    // far corner of the stretched copy.
    const struct
    {
        int X, Y;
        QRgb Colour;
    } probes[] = {{0, 0, qRgb(255, 0, 0)}, {1, 1, qRgb(255, 0, 0)}, {2, 0, qRgb(255, 255, 255)},
                  {3, 3, qRgb(255, 255, 255)}, {4, 0, qRgb(255, 0, 0)}, {7, 3, qRgb(255, 0, 0)},
                  {0, 2, qRgb(255, 0, 0)}, {1, 3, qRgb(255, 0, 0)}, {2, 2, qRgb(255, 255, 255)}};
    for (const auto &p : probes)
        EXPECT_EQ(img.pixel(p.X, p.Y) & 0xFFFFFF, p.Colour & 0xFFFFFF) << p.X << "," << p.Y;
}

// Uses a canvas that records operations instead of painting. The arguments of a call mostly differ
// from each other, as in Arc(1, 2, 3, 4, 5, 6, 7, 8), so two that were swapped on the way from the
// script would change the recorded operation.
TEST(GraphicsUnit, CanvasMethodsForwardTheirArgumentsInOrder)
{
    EnsureGfxCanvasFunction();
    TRecordingCanvas canvas;
    // The canvas lives on this function's stack. It must be set before the script runs, because
    // GfxCanvas hands the script whatever is set at that moment.
    GfxRecorder() = &canvas;
    const TBoundRun r = RunBound(QStringLiteral(
        "var c: TCanvas; begin c := GfxCanvas; c.Brush.Color := clAqua; c.Pen.Width := 3; "
        "c.TextRect(Rect(10, 20, 110, 40), 2, 3, 'abc'); c.Arc(1, 2, 3, 4, 5, 6, 7, 8); "
        "c.Pie(0, 0, 10, 10, 10, 5, 0, 5); c.RoundRect(1, 1, 9, 9, 4, 2); c.Ellipse(5, 6, 7, 8); "
        "c.FrameRect(Rect(1, 1, 4, 4)); c.DrawFocusRect(Rect(2, 2, 5, 5)); "
        "c.FloodFill(3, 4, clRed, fsBorder); c.PenPos := Point(4, 4); c.LineTo(9, 4); end;"));
    // Cleared before the first ASSERT, because a failing ASSERT returns from the test and would
    // leave the static pointer aimed at a canvas that no longer exists.
    GfxRecorder() = nullptr;
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    const QList<TRecordedOp> &ops = canvas.Ops();
    QList<TRecordedOp::Kind> kinds;
    for (const TRecordedOp &op : ops)
        kinds << op.Op;
    // TextRect fills its rectangle and then writes.
    const QList<TRecordedOp::Kind> want{TRecordedOp::Text,      TRecordedOp::Arc,       TRecordedOp::Arc,
                                        TRecordedOp::RoundRect, TRecordedOp::Ellipse,   TRecordedOp::FrameRect,
                                        TRecordedOp::FocusRect, TRecordedOp::FloodFill, TRecordedOp::Line};
    // Must hold before the checks below, which index the operations from 0 to 8. It also shows
    // that setting a brush colour, a pen width or PenPos records nothing by itself, and that Pie
    // arrives as an Arc operation told apart by its ArcKind.
    ASSERT_EQ(kinds, want);
    const TTextOutput &text = ops[0].Output;
    EXPECT_EQ(text.Text, QStringLiteral("abc"));
    EXPECT_EQ(text.X, 2);
    EXPECT_EQ(text.Y, 3);
    // The rectangle becomes the clip of the text, while 2 and 3 stay as the script gave them: they
    // are canvas coordinates and are not shifted by the rectangle's corner at (10, 20).
    EXPECT_EQ(text.ClipRect, (TRect{10, 20, 110, 40}));
    EXPECT_EQ(ops[1].Rect, (TRect{1, 2, 3, 4}));
    // The first four numbers are the bounding box, and the last four become two points in the
    // order given.
    EXPECT_EQ(ops[1].Points, (QList<TPoint>{TPoint{5, 6}, TPoint{7, 8}}));
    EXPECT_EQ(ops[1].ArcKind, TArcKind::Arc);
    EXPECT_EQ(ops[2].ArcKind, TArcKind::Pie);
    EXPECT_EQ(ops[3].Size, (TSize{4, 2}));
    EXPECT_EQ(ops[4].Rect, (TRect{5, 6, 7, 8}));
    // Pen and brush were set before the first call, so the recorded operation carries the state
    // that was current when it was drawn.
    EXPECT_EQ(ops[4].Pen.Width, 3);
    EXPECT_EQ(ops[4].Brush.Color, clAqua);
    EXPECT_EQ(ops[7].Points, QList<TPoint>{(TPoint{3, 4})});
    EXPECT_EQ(ops[7].Color, clRed);
    EXPECT_EQ(ops[7].FillStyle, fsBorder);
    // The start comes from the PenPos assignment and the end from LineTo, so this also proves that
    // setting the property moves the pen.
    EXPECT_EQ(ops[8].Points, (QList<TPoint>{TPoint{4, 4}, TPoint{9, 4}}));
}

// Reads back what scripts assign, to pin both the value and the variant type that each getter
// returns. Setters that refuse a value are covered by the cases that expect an error.
TEST(GraphicsUnit, PropertiesConvertBothWays)
{
    // The style reads back as a set value of exactly bits 0 and 2.
    EnsureGfxCanvasFunction();
    // The value leaves the script through GfxHold because its variant type is what matters here,
    // and the checks on it run in C++.
    const TBoundRun style = RunBound(QStringLiteral(
        "var f: TFont; begin f := TFont.Create; f.Style := [fsBold, fsUnderline]; GfxHold(f.Style); end;"));
    ASSERT_EQ(style.Code, -100) << style.Message.toStdString();
    EXPECT_EQ(GfxHeld().Type(), varSet());
    // Each member of the set is one bit at its ordinal: fsBold is 0 and fsUnderline is 2, so the
    // number is 1 + 4 = 5.
    EXPECT_EQ(V2S(GfxHeld()), 5);
    // Each case is a script and its echoes joined by bars, or null and then the expected code and
    // part of the message. Size 12 at 96 pixels per inch gives the height -12 * 96 / 72 = -16.
    // Bounds are tested just outside: pfCustom is 8, so 9 fails, and 70000 does not fit 16
    // unsigned bits. Assigning a font to a canvas copies its settings, so c.Font = f is False,
    // while a brush keeps the very bitmap it was given. A second Unlock leaves LockCount at 0.
    // Reading Metafile replaces a picture's bitmap, so its width becomes 0.
    RunBoundCases({
        // A font's style as a set: bits 0 and 2.
        {"var f: TFont; begin f := TFont.Create; f.Size := 12; Echo(f.Height); f.Name := 'Arial'; "
         "f.Pitch := fpFixed; f.Charset := 0; f.Color := clRed; Echo(f.Name + ' ' + IntToStr(f.Pitch) + ' ' + "
         "IntToStr(f.Charset) + ' ' + IntToStr(f.Color)); Echo(f.Handle); f.Handle := 0; Echo(f.PixelsPerInch); end;",
         "-16|Arial 2 0 255|0|96"},
        {"var f: TFont; begin f := TFont.Create; f.Handle := 1234; end;", nullptr, 0, "not available"},
        {"var f, g: TFont; begin f := TFont.Create; f.Size := 20; g := TFont.Create; g.Assign(f); Echo(g.Size); "
         "g.Assign(TPen.Create); end;",
         nullptr, 0, "Cannot assign a TPen to a TFont"},
        // Enumerated properties: published ones read as 32-bit integers,
        // the bitmap's and metafile's wrappers as 8- and 16-bit unsigned.
        {"var p: TPen; b: TBitmap; m: TMetafile; begin p := TPen.Create; p.Mode := pmXor; Echo(VarType(p.Mode)); "
         "Echo(p.Mode); b := TBitmap.Create; Echo(VarType(b.PixelFormat)); Echo(VarType(b.HandleType)); "
         "Echo(VarType(b.TransparentMode)); m := TMetafile.Create; m.Inch := 1440; Echo(VarType(m.Inch)); "
         "Echo(m.Inch); end;",
         "3|14|17|17|17|18|1440"},
        {"var m: TMetafile; begin m := TMetafile.Create; m.Inch := 70000; end;", nullptr, 0, "Range check error"},
        {"var p: TPen; begin p := TPen.Create; p.Style := 7; end;", nullptr, 0},
        {"var b: TBitmap; begin b := TBitmap.Create; b.PixelFormat := 9; end;", nullptr, 0, "Range check error"},
        {"var b: TBitmap; begin b := TBitmap.Create; b.Width := 3; b.Height := 2; b.PixelFormat := pf1bit; "
         "Echo(b.PixelFormat); Echo(b.Monochrome); b.TransparentColor := clRed; Echo(b.TransparentMode); "
         "b.HandleType := bmDDB; Echo(b.HandleType); b.IgnorePalette := True; Echo(b.IgnorePalette); end;",
         "1|True|1|0|True"},
        // Brush bitmap, canvas objects and records.
        {"var br: TBrush; b: TBitmap; begin br := TBrush.Create; b := TBitmap.Create; br.Bitmap := b; "
         "Echo(br.Bitmap = b); br.Bitmap := nil; Echo(br.Bitmap = nil); br.Style := bsCross; Echo(br.Style); end;",
         "True|True|6"},
        {"var b: TBitmap; c: TCanvas; f: TFont; begin b := TBitmap.Create; b.Width := 30; b.Height := 20; "
         "c := b.Canvas; Echo(c.ClipRect.Right); Echo(c.ClipRect.Bottom); c.PenPos := Point(3, 4); "
         "Echo(c.PenPos.Y); f := TFont.Create; f.Size := 30; c.Font := f; Echo(c.Font.Size); Echo(c.Font = f); "
         "Echo(c.CopyMode); Echo(c.LockCount); Echo(c.TryLock); Echo(c.LockCount); c.Unlock; c.Unlock; "
         "Echo(c.LockCount); Echo(c.TextWidth('') = 0); Echo(c.TextHeight('Wg') > 0); end;",
         "30|20|4|30|False|13369376|0|True|1|0|True|True"},
        // The picture's own members.
        {"var p: TPicture; begin p := TPicture.Create; Echo(p.Width); p.Bitmap.Width := 5; p.Bitmap.Height := 7; "
         "Echo(p.Width); Echo(p.Height); Echo(p.Graphic.ClassName); Echo(p.Metafile.ClassName); "
         "Echo(p.Width); Echo(p.SupportsClipboardFormat(2)); Echo(p.SupportsClipboardFormat(1)); "
         "Echo(VarType(p.PictureAdapter)); end;",
         "0|5|7|TBitmap|TMetafile|0|True|False|13"},
    });
}

// Covers members with behaviour of their own: errors raised before arguments are converted,
// canvases without a device, and calls that change the object even though they fail. The expected
// codes differ by cause, so a case that fails for another reason does not pass.
TEST(GraphicsUnit, MembersThatDoMoreThanForward)
{
    // Polygon is registered but not implemented and ends with code 2 and its name, whereas Pixels
    // has no entry in the unit and ends with -1. A number or a TPoint in place of a TRect gives
    // 109, but an object of the wrong class is a typecast error with code 0. ScanLine accepts rows
    // 0 to 3 of a bitmap four high, so 4 fails. The resource loads clear the bitmap first, which
    // is why it is empty after the exception; keep that order if the loaders change.
    RunBoundCases({
        // Not implemented members fail before looking at their argument.
        {"var c: TCanvas; begin c := TCanvas.Create; c.Polygon(1); end;", nullptr, 2, "TCanvas.Polygon"},
        {"var c: TCanvas; begin c := TCanvas.Create; c.Polyline('x'); end;", nullptr, 2, "TCanvas.Polyline"},
        {"var b: TBitmap; begin b := TBitmap.Create; b.Canvas.TextExtent('a'); end;", nullptr, 2,
         "TCanvas.TextExtent"},
        {"var p: TPicture; begin p := TPicture.Create; p.PictureAdapter := nil; end;", nullptr, 2,
         "TPicture.PictureAdapter"},
        // A canvas has no pixels.
        {"var b: TBitmap; begin b := TBitmap.Create; Echo(b.Canvas.Pixels[0, 0]); end;", nullptr, -1},
        // Records and objects of the wrong kind.
        {"var c: TCanvas; begin c := TCanvas.Create; c.TextRect(5, 2, 3, 'x'); end;", nullptr, 109},
        {"var c: TCanvas; begin c := TCanvas.Create; c.FillRect(Point(1, 2)); end;", nullptr, 109},
        {"var c: TCanvas; begin c := TCanvas.Create; c.Draw(0, 0, TPen.Create); end;", nullptr, 0,
         "Invalid class typecast"},
        {"var c: TCanvas; begin c := TCanvas.Create; c.Draw(0, 0, nil); c.MoveTo('a', 1); end;", nullptr, 0},
        // The created canvas has no device: drawing changes nothing harmful.
        {"var c: TCanvas; begin c := TCanvas.Create; Echo(c.ClassName); Echo(c.InheritsFrom(TCanvas)); "
         "c.Rectangle(0, 0, 10, 10); c.FloodFill(1, 1, clRed, fsSurface); c.TextOut(1, 1, 'x'); "
         "c.CopyRect(Rect(0, 0, 5, 5), c, Rect(0, 0, 5, 5)); Echo(c.Handle); c.Lock; c.Free; end;",
         "TCanvas|True|0"},
        {"Echo(TCanvas.Create.Pen.Width)", "1"},
        {"var c: TObject; begin c := TCanvas.Create; Echo(c.InheritsFrom(TCanvas)); Echo(c.ClassType = TCanvas); "
         "c.Free; end;",
         "True|True"},
        // ScanLine is a method: with brackets it lacks its argument.
        {"var b: TBitmap; begin b := TBitmap.Create; b.Width := 4; b.Height := 4; "
         "Echo(VarType(b.ScanLine(1)) = VarType(nil)); end;",
         "True"},
        {"var b: TBitmap; begin b := TBitmap.Create; b.Width := 4; b.Height := 4; Echo(b.ScanLine[1]); end;",
         nullptr, 182},
        {"var b: TBitmap; begin b := TBitmap.Create; b.Width := 4; b.Height := 4; b.ScanLine(4); end;", nullptr, 0},
        // Resources: the bitmap is emptied before the (failing) load.
        {"var b: TBitmap; begin b := TBitmap.Create; b.Width := 4; b.Height := 4; try "
         "b.LoadFromResourceName(0, 'LOGO'); except Echo('failed'); end; Echo(b.Empty); end;",
         "failed|True"},
        {"var b: TBitmap; begin b := TBitmap.Create; b.Width := 4; b.Height := 4; try "
         "b.LoadFromResourceID(0, 101); except Echo('failed'); end; Echo(b.Width); end;",
         "failed|0"},
        // Emptied even when an argument does not convert.
        {"var b: TBitmap; begin b := TBitmap.Create; b.Width := 4; b.Height := 4; try "
         "b.LoadFromResourceID('x', 101); except Echo('failed'); end; Echo(b.Width); end;",
         "failed|0"},
        // A mask: the transparent colour white, everything else black.
        {"var b: TBitmap; begin b := TBitmap.Create; b.Width := 2; b.Height := 1; b.Canvas.Brush.Color := clRed; "
         "b.Canvas.FillRect(Rect(0, 0, 1, 1)); b.Mask(clRed); Echo(b.Monochrome); "
         "Echo(b.ReleaseHandle); Echo(b.ReleasePalette); Echo(b.ReleaseMaskHandle); Echo(b.MaskHandle); end;",
         "True|0|0|0|0"},
    });
}

// SaveToClipboardFormat returns its results through its three arguments, so these cases check that
// values reach the script's own variables and that LoadFromClipboardFormat accepts them again.
TEST(GraphicsUnit, ClipboardFormatsStoreIntoIntegerVariables)
{
    // Only the low 16 bits of the format are replaced: $70000 is 458752, and storing bitmap format
    // 2 gives 458754. An empty picture leaves the variables alone, hence 5 and 6. Once Metafile
    // has been read the picture holds a metafile, and the format becomes 14. The saved data does
    // not depend on the picture, since loading works after Assign(nil) has emptied it. A literal
    // such as 'x' cannot receive a result and is refused, and so is a data value like 999999 that
    // no save handed out.
    RunBoundCases({
        {"var b, c: TBitmap; f, d, p: Integer; begin b := TBitmap.Create; b.Width := 3; b.Height := 2; "
         "f := 0; d := 0; p := 0; b.SaveToClipboardFormat(f, d, p); Echo(f); Echo(d > 0); Echo(p); "
         "c := TBitmap.Create; c.LoadFromClipboardFormat(f, d, p); Echo(c.Width); Echo(c.Height); end;",
         "2|True|0|3|2"},
        // The high 16 bits of the format variable stay.
        {"var b: TBitmap; f, d, p: Integer; begin b := TBitmap.Create; f := $70000; d := 0; p := 0; "
         "b.SaveToClipboardFormat(f, d, p); Echo(f); end;",
         "458754"},
        {"var pic: TPicture; m: TMetafile; f, d, p: Integer; begin pic := TPicture.Create; f := 5; d := 6; p := 7; "
         "pic.SaveToClipboardFormat(f, d, p); Echo(f); Echo(d); m := pic.Metafile; "
         "pic.SaveToClipboardFormat(f, d, p); Echo(f); pic.Bitmap.Width := 1; pic.Bitmap.Height := 1; "
         "pic.SaveToClipboardFormat(f, d, p); pic.Assign(nil); pic.LoadFromClipboardFormat(f, d, p); "
         "Echo(pic.Graphic.ClassName); Echo(pic.Width); end;",
         "5|6|14|TBitmap|1"},
        {"var b: TBitmap; f, d, p: Integer; begin b := TBitmap.Create; f := 0; d := 0; p := 0; "
         "b.SaveToClipboardFormat(f, 'x', p); end;",
         nullptr, 0, "integer variables"},
        {"var b: TBitmap; begin b := TBitmap.Create; b.LoadFromClipboardFormat(2, 999999, 0); end;", nullptr, 0,
         "holds no picture"},
        {"var b: TBitmap; begin b := TBitmap.Create; b.LoadFromClipboardFormat(14, 1, 0); end;", nullptr, 0,
         "Unsupported clipboard format 14"},
        {"var i: TIcon; f, d, p: Integer; begin i := TIcon.Create; f := 0; d := 0; p := 0; "
         "i.SaveToClipboardFormat(f, d, p); end;",
         nullptr, 0, "has no clipboard format"},
    });
}

// Extreme sizes, extreme coordinates and objects that are already freed must end in a script error
// or in harmless drawing, never in a crash of the host program. Cases that expect an echo read the
// bitmap afterwards to show that it survived.
TEST(GraphicsUnit, LimitsAndFreedGraphicsAreScriptErrors)
{
    // The cap is on the area, not on one side: 100000 x 100000 is ten thousand million pixels and
    // is refused, while 100000 x 1 passes. A rectangle from -2000000000 to 2000000000 spans
    // 4000000000, more than a signed 32-bit integer holds (2147483647), so code that computes
    // widths must use a wider type. Destinations that large are simply clipped, but a source
    // rectangle that large would become a picture and meets the cap. Drawing a bitmap onto its own
    // canvas reads and writes the same pixels and must still work.
    RunBoundCases({
        // A size past the pixel cap is refused before anything is allocated.
        {"var b: TBitmap; begin b := TBitmap.Create; b.Width := 100000; b.Height := 100000; end;", nullptr, 0,
         "too large"},
        {"var b: TBitmap; begin b := TBitmap.Create; b.Width := 100000; b.Height := 1; Echo(b.Width); "
         "b.Width := -5; Echo(b.Empty); end;",
         "100000|True"},
        // A bitmap freed with its canvas: the canvas is gone too.
        {"var b: TBitmap; c: TCanvas; begin b := TBitmap.Create; b.Width := 2; b.Height := 2; c := b.Canvas; "
         "c.Lock; b.Free; c.Rectangle(0, 0, 1, 1); end;",
         nullptr, -1},
        // A picture's bitmap replaced by a metafile: the old object is gone.
        {"var p: TPicture; b: TBitmap; begin p := TPicture.Create; b := p.Bitmap; p.Metafile; Echo(b.Width); end;",
         nullptr, -1},
        // Drawing a freed graphic draws nothing; a bitmap onto its own canvas.
        {"var b, s: TBitmap; begin b := TBitmap.Create; b.Width := 4; b.Height := 4; s := TBitmap.Create; "
         "s.Free; b.Canvas.Draw(0, 0, s); b.Canvas.Draw(1, 1, b); b.Canvas.StretchDraw(Rect(0, 0, 2, 2), b); "
         "b.Canvas.BrushCopy(Rect(0, 0, 4, 4), b, Rect(0, 0, 4, 4), clWhite); Echo(b.Width); end;",
         "4"},
        // Coordinates at the ends of the integer range draw what is visible.
        {"var b: TBitmap; c: TCanvas; begin b := TBitmap.Create; b.Width := 50; b.Height := 50; c := b.Canvas; "
         "c.Rectangle(-2000000000, -2000000000, 2000000000, 2000000000); "
         "c.Ellipse(-2000000000, -2000000000, 2000000000, 2000000000); "
         "c.RoundRect(-2000000000, -2000000000, 2000000000, 2000000000, 2000000000, 2000000000); "
         "c.Pie(-2000000000, -2000000000, 2000000000, 2000000000, 1, 1, -2000000000, 5); "
         "c.FillRect(Rect(-2000000000, -2000000000, 2000000000, 2000000000)); "
         "c.StretchDraw(Rect(-2000000000, -2000000000, 2000000000, 2000000000), b); "
         "c.MoveTo(-2000000000, -2000000000); c.LineTo(2000000000, 2000000000); "
         "c.PenPos := Point(2000000000, 0); c.LineTo(0, 0); "
         "c.TextRect(Rect(-2000000000, -2000000000, 2000000000, 2000000000), -2000000000, 5, 'abc'); "
         "Echo(b.Width); end;",
         "50"},
        // A copied part is a picture of its own: it has the same cap.
        {"var b: TBitmap; begin b := TBitmap.Create; b.Width := 5; b.Height := 5; "
         "b.Canvas.CopyRect(Rect(0, 0, 5, 5), b.Canvas, Rect(-2000000000, -2000000000, 2000000000, 2000000000)); "
         "end;",
         nullptr, 0, "too large"},
        {"var b: TBitmap; begin b := TBitmap.Create; b.Width := 5; b.Height := 5; "
         "b.Canvas.BrushCopy(Rect(0, 0, 5, 5), b, Rect(0, 0, 100000, 100000), clWhite); end;",
         nullptr, 0, "too large"},
        {"var b: TBitmap; begin b := TBitmap.Create; b.Canvas.Rectangle(0, 0, 5, 5); "
         "b.Canvas.FloodFill(0, 0, clWhite, fsSurface); Echo(b.Empty); end;",
         "True"},
    });
}

// Pins the whole list of members, so adding, removing, renaming or reordering a registration means
// editing these tables too. Members are listed under the class that registers them: scripts write
// b.Width on a bitmap, but the entry is TGraphic.Width. Read-only members such as
// TCanvas.LockCount appear in the first table and not in the second.
TEST(GraphicsUnit, MembersAreTheVocabularyScriptsUse)
{
    // Reads (constructors, methods, getters) and writes per class, in
    // registration order; the not-implemented ones are marked.
    const struct
    {
        TEntryKind Kind;
        const char *Names;
    } tables[] = {
        {TEntryKind::Get,
         "TFont.Create TFont.Assign TFont.Handle TFont.PixelsPerInch TFont.Charset TFont.Color TFont.Height "
         "TFont.Name TFont.Pitch TFont.Size TFont.Style "
         "TPen.Create TPen.Assign TPen.Handle TPen.Color TPen.Mode TPen.Style TPen.Width "
         "TBrush.Create TBrush.Assign TBrush.Bitmap TBrush.Handle TBrush.Color TBrush.Style "
         "TCanvas.Create TCanvas.Arc TCanvas.BrushCopy TCanvas.Chord TCanvas.CopyRect TCanvas.Draw "
         "TCanvas.DrawFocusRect TCanvas.Ellipse TCanvas.FillRect TCanvas.FloodFill TCanvas.FrameRect TCanvas.LineTo "
         "TCanvas.Lock TCanvas.MoveTo TCanvas.Pie TCanvas.Polygon* TCanvas.Polyline* TCanvas.Rectangle "
         "TCanvas.Refresh TCanvas.RoundRect TCanvas.StretchDraw TCanvas.TextExtent* TCanvas.TextHeight "
         "TCanvas.TextOut TCanvas.TextRect TCanvas.TextWidth TCanvas.TryLock TCanvas.Unlock TCanvas.ClipRect "
         "TCanvas.Handle TCanvas.LockCount TCanvas.PenPos TCanvas.Brush TCanvas.CopyMode TCanvas.Font TCanvas.Pen "
         "TGraphic.LoadFromFile TGraphic.SaveToFile TGraphic.LoadFromStream TGraphic.SaveToStream "
         "TGraphic.LoadFromClipboardFormat TGraphic.SaveToClipboardFormat TGraphic.Empty TGraphic.Height "
         "TGraphic.Modified TGraphic.Palette TGraphic.PaletteModified TGraphic.Transparent TGraphic.Width "
         "TPicture.Create TPicture.LoadFromFile TPicture.SaveToFile TPicture.LoadFromClipboardFormat "
         "TPicture.SaveToClipboardFormat TPicture.SupportsClipboardFormat TPicture.Assign TPicture.Bitmap "
         "TPicture.Graphic TPicture.PictureAdapter TPicture.Height TPicture.Icon TPicture.Metafile TPicture.Width "
         "TMetafile.Create TMetafile.Clear TMetafile.LoadFromStream TMetafile.SaveToFile TMetafile.SaveToStream "
         "TMetafile.LoadFromClipboardFormat TMetafile.SaveToClipboardFormat TMetafile.Assign "
         "TMetafile.ReleaseHandle TMetafile.CreatedBy TMetafile.Description TMetafile.Enhanced TMetafile.Handle "
         "TMetafile.MMWidth TMetafile.MMHeight TMetafile.Inch "
         "TBitmap.Create TBitmap.Assign TBitmap.Dormant TBitmap.FreeImage TBitmap.LoadFromClipboardFormat "
         "TBitmap.LoadFromStream TBitmap.LoadFromResourceName TBitmap.LoadFromResourceID TBitmap.Mask "
         "TBitmap.ReleaseHandle TBitmap.ReleaseMaskHandle TBitmap.ReleasePalette TBitmap.SaveToClipboardFormat "
         "TBitmap.SaveToStream TBitmap.Canvas TBitmap.Handle TBitmap.HandleType TBitmap.IgnorePalette "
         "TBitmap.MaskHandle TBitmap.Monochrome TBitmap.PixelFormat TBitmap.ScanLine TBitmap.TransparentColor "
         "TBitmap.TransparentMode "
         "TIcon.Create TIcon.Assign TIcon.LoadFromStream TIcon.ReleaseHandle TIcon.SaveToStream TIcon.Handle"},
        {TEntryKind::Set,
         "TFont.Handle TFont.PixelsPerInch TFont.Charset TFont.Color TFont.Height TFont.Name TFont.Pitch TFont.Size "
         "TFont.Style TPen.Handle TPen.Color TPen.Mode TPen.Style TPen.Width TBrush.Bitmap TBrush.Handle "
         "TBrush.Color TBrush.Style TCanvas.Handle TCanvas.PenPos TCanvas.Brush TCanvas.CopyMode TCanvas.Font "
         "TCanvas.Pen TGraphic.Height TGraphic.Modified TGraphic.Palette TGraphic.PaletteModified "
         "TGraphic.Transparent TGraphic.Width TPicture.Bitmap TPicture.Graphic TPicture.PictureAdapter "
         "TPicture.Icon TPicture.Metafile TMetafile.Enhanced TMetafile.Handle TMetafile.MMWidth TMetafile.MMHeight "
         "TMetafile.Inch TBitmap.Handle TBitmap.HandleType TBitmap.IgnorePalette TBitmap.Monochrome "
         "TBitmap.PixelFormat TBitmap.TransparentColor TBitmap.TransparentMode TIcon.Handle"},
    };
    // Rebuilds each list from the entries in the table's form and compares it as a whole, order
    // included. The star reflects the entry's NotImplemented flag alone: the setter of
    // TPicture.PictureAdapter has none, although assigning to it ends with code 2 in an earlier
    // test.
    for (const auto &t : tables) {
        QStringList got;
        for (const TEntry &e : GraphicsUnit().Entries())
            if (e.Kind == t.Kind)
                got << e.Class->ClassName() + u'.' + e.Name + (e.NotImplemented ? QStringLiteral("*") : QString());
        EXPECT_EQ(got, QString::fromLatin1(t.Names).split(u' '));
    }
    // The argument counts the Part's kind marks give, and the var marks of
    // SaveToClipboardFormat.
    const struct
    {
        const char *Member;
        int Count;
    } counts[] = {{"TCanvas.Arc", 8}, {"TCanvas.BrushCopy", 4}, {"TCanvas.CopyRect", 3}, {"TCanvas.RoundRect", 6},
                  {"TCanvas.FloodFill", 4}, {"TCanvas.TextRect", 4}, {"TCanvas.Lock", 0}, {"TCanvas.Create", 0},
                  {"TBitmap.LoadFromResourceName", 2}, {"TBitmap.ScanLine", 1}, {"TPicture.SaveToClipboardFormat", 3},
                  {"TGraphic.LoadFromClipboardFormat", 3}, {"TCanvas.TextExtent", 1}};
    // Looks up each member among the Get entries, where constructors and methods are found as
    // well. The kind is tested before Class is used, so entries of other kinds are not asked for a
    // class name.
    for (const auto &c : counts) {
        const TEntry *found = nullptr;
        for (const TEntry &e : GraphicsUnit().Entries())
            if (e.Kind == TEntryKind::Get && e.Class->ClassName() + u'.' + e.Name == QLatin1String(c.Member))
                found = &e;
        // Ends the test on a misspelt or removed member, because the checks below read through the
        // pointer.
        ASSERT_NE(found, nullptr) << c.Member;
        EXPECT_EQ(found->ParamCount, c.Count) << c.Member;
        // Of the members in this table, only TPicture.SaveToClipboardFormat matches. The loading
        // counterpart ends in LoadFromClipboardFormat and takes plain values.
        if (QByteArray(c.Member).endsWith("SaveToClipboardFormat")) {
            for (int i = 0; i < 3; ++i) {
                // Tests the one bit and leaves the rest of the type open. Without this mark on an
                // argument, the call could not store its result in the script's variable.
                EXPECT_TRUE(found->Types()[size_t(i)] & varVarFlag) << c.Member << " argument " << i;
            }
        }
    }
}

// Writes a bitmap from a script and reads it back twice, once through a picture that must choose
// the graphic class itself and once through a new bitmap whose pixels are kept for the checks
// below.
TEST(GraphicsUnit, GraphicsGoToFilesAndBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bmp = dir.filePath(QStringLiteral("drawn.bmp"));
    const QString missing = dir.filePath(QStringLiteral("missing.bmp"));
    // Both paths are filled in by one arg call, which replaces every %1 and %2 in a single pass,
    // so a percent sign inside a path is not taken for a placeholder. The paths stand inside
    // quoted script strings and must not contain an apostrophe.
    const QString source = QStringLiteral(
        "var b: TBitmap; p: TPicture; begin b := TBitmap.Create; b.Width := 3; b.Height := 2; "
        "b.Canvas.Brush.Color := clBlue; b.Canvas.FillRect(Rect(0, 0, 1, 1)); b.SaveToFile('%1'); "
        "p := TPicture.Create; p.LoadFromFile('%1'); Echo(p.Graphic.ClassName); Echo(p.Width); Echo(p.Height); "
        "b.Free; b := TBitmap.Create; b.LoadFromFile('%1'); GfxKeep(b); "
        "try p.LoadFromFile('%2'); except Echo('missing'); end; Echo(p.Width); end;")
                               .arg(bmp, missing);
    EnsureGfxCanvasFunction();
    const TBoundRun r = RunBound(source);
    ASSERT_EQ(r.Code, -100) << r.Message.toStdString();
    // The last 3 is the picture's width after the failed load: TPicture keeps its old graphic when
    // the file is missing, unlike the resource loads of TBitmap, which empty the bitmap first.
    EXPECT_EQ(BoundEchoLines().join(u'|'), QStringLiteral("TBitmap|3|2|missing|3"));
    ASSERT_EQ(GfxKept().size(), QSize(3, 2));
    EXPECT_EQ(GfxKept().pixel(0, 0) & 0xFFFFFF, qRgb(0, 0, 255) & 0xFFFFFF);
    // Column 1 lies just outside the filled rectangle, so it must have kept the white of a new
    // bitmap through saving and loading.
    EXPECT_EQ(GfxKept().pixel(1, 0) & 0xFFFFFF, qRgb(255, 255, 255) & 0xFFFFFF);
    // The same missing file without a try block: the error now reaches the caller as the result of
    // the run instead of being handled in the script.
    const TBoundRun bad = RunBound(QStringLiteral("TBitmap.Create.LoadFromFile('%1')").arg(missing));
    EXPECT_EQ(bad.Code, 0);
}

// Saves and loads within one script through a memory stream, then checks the two ways a load is
// refused: an object that is not a stream, and a stream whose content is not a bitmap.
TEST(GraphicsUnit, GraphicsGoThroughStreams)
{
    // Position is set back to 0 before each load from a memory stream, because writing leaves it
    // at the end and the load would find no bytes. The 12 passed to Write is the full length of
    // 'not a bitmap'.
    RunBoundCases({
        {"var b, c: TBitmap; s: TMemoryStream; begin b := TBitmap.Create; b.Width := 3; b.Height := 2; "
         "s := TMemoryStream.Create; b.SaveToStream(s); s.Position := 0; c := TBitmap.Create; c.LoadFromStream(s); "
         "Echo(c.Width); Echo(c.Height); end;",
         "3|2"},
        {"var b: TBitmap; begin b := TBitmap.Create; b.LoadFromStream(TStringList.Create); end;", nullptr, 0,
         "Invalid class typecast"},
        // Bytes that are no bitmap leave a native error.
        {"var b: TBitmap; s: TMemoryStream; begin b := TBitmap.Create; s := TMemoryStream.Create; "
         "s.Write('not a bitmap', 12); s.Position := 0; b.LoadFromStream(s); end;",
         nullptr, 0},
    });
}
