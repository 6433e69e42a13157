/*
 * Checks how pictures are put on a canvas and what the drawing helpers around them return.
 * DQPrintGraphic first runs against a recording canvas, which shows the drawing path chosen
 * through the logged operations and copy modes, and then against Qt canvases, where the resulting
 * pixels are compared. The off-screen canvas is tested the same way, by rendering it to a target
 * image. The images are built in memory, so no picture files are needed. The remaining tests cover
 * bitmap resolution, the font size box and text height.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPicture>

#include "platform/core/Exception.h"
#include "platform/gui/QtCanvas.h"
#include "platform/gui/RecordingCanvas.h"
#include "report/model/PictureDraw.h"
#include "tests/support/ByteWriter.h"

namespace {

QByteArray BmpBytes(const QImage &Image)
{
    QByteArray out;
    QBuffer buf(&out);
    // QImage can save only to a device that is open, and with no file name to go by the format has
    // to be given explicitly.
    buf.open(QIODevice::WriteOnly);
    Image.save(&buf, "BMP");
    return out;
}

// A 4 x 2 image: left half black, right half white.
QImage HalfBlack()
{
    QImage img(4, 2, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the white half must be filled and not assumed.
    img.fill(Qt::white);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            img.setPixel(x, y, qRgb(0, 0, 0));
    return img;
}

std::unique_ptr<TBitmap> Bitmap(const QImage &Image)
{
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetImage(Image);
    return bmp;
}

std::unique_ptr<TJPEGImage> Jpeg()
{
    auto jpg = std::make_unique<TJPEGImage>();
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::gray);
    jpg->LoadFromBytes(TJPEGImage::Compress(img, 90));
    return jpg;
}

// A placeable metafile of 100 x 50 units at 1440 per inch and its header.
std::unique_ptr<TMetafile> Metafile()
{
    ByteWriter w;
    w.I32(0x9AC6CDD7).U16(0).U16(0).U16(0).U16(100).U16(50).U16(1440).I32(0).U16(0);
    // Only the header is present, with no drawing records. That is enough here, because the tests
    // look at the recorded class and not at drawn output.
    w.U16(1).U16(9).U16(0x300).I32(9).U16(0).I32(0).U16(0);
    auto wmf = std::make_unique<TMetafile>();
    wmf->LoadFromBytes(w.B);
    return wmf;
}

// Index and text are independent fields, so a test can combine them freely. ItemText returns an
// empty string for an index outside the list.
class TFakeSizeBox : public TDQFontSizeBox
{
public:
    int FIndex = -1;
    QString FText;
    QStringList FItems;
    int ItemIndex() const override { return FIndex; }
    QString Text() const override { return FText; }
    void SetText(const QString &Value) override { FText = Value; }
    QString ItemText(int Index) const override { return FItems.value(Index); }
};

} // namespace

TEST(PrintGraphic, ChoosesTheDrawingPathByKindAndFlags)
{
    auto wmf = Metafile();
    auto jpg = Jpeg();
    auto bmp = Bitmap(HalfBlack());
    auto mono = Bitmap(HalfBlack().convertToFormat(QImage::Format_Mono));
    // If the conversion did not give a one-bit bitmap, the last case would test the colour path
    // instead.
    ASSERT_TRUE(mono->Monochrome());
    struct Step { QString graphicClass; TCopyMode mode; };
    struct Case { const char *what; TGraphic *graphic; bool transparent, direct, device; QList<Step> steps; };
    // None of the paths sets this mode itself, so finding it in a step proves that the path left
    // the copy mode alone.
    const TCopyMode keep = cmPatCopy; // the canvas's mode before the call
    // Without device drawing there is one plain draw in the graphic's own class. With it, a JPEG
    // becomes a bitmap unless direct drawing is asked for, and transparency turns the copy into an
    // AND. A transparent colour bitmap takes two passes, AND and then invert, whose order matters.
    // Metafiles ignore the device flag.
    const QList<Case> cases = {
        {"metafile, device drawing", wmf.get(), true, false, true, {{"TMetafile", keep}}},
        {"metafile, plain", wmf.get(), false, true, false, {{"TMetafile", keep}}},
        {"JPEG, plain", jpg.get(), false, false, false, {{"TJPEGImage", keep}}},
        {"bitmap, plain", bmp.get(), true, false, false, {{"TBitmap", keep}}},
        {"JPEG converted to a bitmap", jpg.get(), false, false, true, {{"TBitmap", cmSrcCopy}}},
        {"JPEG drawn directly", jpg.get(), false, true, true, {{"TJPEGImage", cmSrcCopy}}},
        {"JPEG drawn directly, transparent", jpg.get(), true, true, true, {{"TJPEGImage", cmSrcAnd}}},
        {"bitmap through its bits", bmp.get(), false, false, true, {{"TBitmap", cmSrcCopy}}},
        {"bitmap with a mask", bmp.get(), true, false, true, {{"TBitmap", cmSrcAnd}, {"TBitmap", cmSrcInvert}}},
        {"colour bitmap ignores direct drawing", bmp.get(), true, true, true,
         {{"TBitmap", cmSrcAnd}, {"TBitmap", cmSrcInvert}}},
        {"monochrome bitmap drawn directly", mono.get(), true, true, true, {{"TBitmap", cmSrcAnd}}},
    };
    const TRect rect{5, 6, 45, 26};
    for (const Case &c : cases) {
        TRecordingCanvas canvas;
        canvas.SetCopyMode(keep);
        DQPrintGraphic(&canvas, rect, c.graphic, c.transparent, c.direct, c.device);
        // Stops the test on a mismatch, since the loop below indexes the operations by step.
        ASSERT_EQ(canvas.Ops().size(), c.steps.size()) << c.what;
        for (int i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(canvas.Ops()[i].Op, TRecordedOp::Picture) << c.what;
            EXPECT_EQ(canvas.Ops()[i].GraphicClass, c.steps[i].graphicClass) << c.what;
            EXPECT_EQ(canvas.Ops()[i].CopyMode, c.steps[i].mode) << c.what;
            EXPECT_EQ(canvas.Ops()[i].Rect, rect) << c.what;
        }
    }
}

TEST(PrintGraphic, EmptyOrMissingPictureDrawsNothing)
{
    TRecordingCanvas canvas;
    TBitmap empty;
    DQPrintGraphic(&canvas, TRect{0, 0, 10, 10}, &empty, false, false, true);
    DQPrintGraphic(&canvas, TRect{0, 0, 10, 10}, nullptr, false, false, true);
    EXPECT_TRUE(canvas.Ops().isEmpty());
}

TEST(PrintGraphic, RendersOpaqueAndTransparentAt96Dpi)
{
    auto bmp = Bitmap(HalfBlack());
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    {
        // The inner block destroys the canvas before the pixels are read.
        TQtCanvas canvas(&image);
        DQPrintGraphic(&canvas, TRect{0, 0, 20, 10}, bmp.get(), false, false, true);
        DQPrintGraphic(&canvas, TRect{20, 0, 40, 10}, bmp.get(), true, false, true);
    }
    // Opaque: stretched 5x, white part covers the red.
    EXPECT_EQ(image.pixel(2, 5), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(17, 5), qRgb(255, 255, 255));
    // Transparent: black drawn, white lets the red through.
    EXPECT_EQ(image.pixel(22, 5), qRgb(0, 0, 0));
    // The second picture starts at x = 20, so 22 and 37 are the same spots, 2 and 17, that were
    // checked in the first.
    EXPECT_EQ(image.pixel(37, 5), qRgb(255, 0, 0));
    // Below the pictures nothing changed.
    EXPECT_EQ(image.pixel(5, 15), qRgb(255, 0, 0));
}

TEST(PrintGraphic, TransparentOnADeviceWithoutRasterOperationsCutsOutWhite)
{
    // A recorded painting stands in for a printer: it cannot AND or XOR.
    auto bmp = Bitmap(HalfBlack());
    QPicture recorded;
    {
        TQtCanvas canvas(&recorded, 96);
        DQPrintGraphic(&canvas, TRect{0, 0, 20, 10}, bmp.get(), true, false, true);
    }
    QImage image(20, 10, QImage::Format_RGB32);
    // On red, a white half that was painted and not cut out would show as white at x = 17.
    image.fill(qRgb(255, 0, 0));
    {
        QPainter p(&image);
        p.drawPicture(0, 0, recorded);
    }
    EXPECT_EQ(image.pixel(2, 5), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(17, 5), qRgb(255, 0, 0));
}

TEST(DeviceCompatibleCanvas, RendersItsTopLeftPartWithTheCopyMode)
{
    QImage target(30, 30, QImage::Format_RGB32);
    target.fill(qRgb(0, 0, 255));
    TQtCanvas canvas(&target);
    TDQDeviceCompatibleCanvas mem(&canvas, 20, 20);
    EXPECT_EQ(mem.CompatibleBitmap().pixel(10, 10), qRgb(255, 255, 255)); // starts white
    mem.Brush()->SetColor(clRed);
    mem.FillRect(TRect{0, 0, 5, 20});
    // The rectangle's size is copied, without stretching.
    mem.RenderToDevice(TRect{10, 10, 20, 20}, 0, cmSrcCopy);
    // Source columns 0 to 4 are red and 5 to 9 white, so they land at x 10 to 14 and 15 to 19.
    // Column 22 lies outside the rectangle and stays blue.
    EXPECT_EQ(target.pixel(12, 15), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(17, 15), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(22, 15), qRgb(0, 0, 255));
    // AND: white keeps the blue, red AND blue is black.
    mem.RenderToDevice(TRect{0, 0, 10, 10}, 0, cmSrcAnd);
    EXPECT_EQ(target.pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_EQ(target.pixel(7, 2), qRgb(0, 0, 255));
}

TEST(DeviceCompatibleCanvas, FontKeepsItsPointSizeAtTheTargetResolution)
{
    TRecordingCanvas printer(600);
    TDQDeviceCompatibleCanvas mem(&printer, 10, 10);
    EXPECT_EQ(mem.PixelsPerInch(), 600);
    EXPECT_EQ(mem.Font()->Size(), 9);
    EXPECT_EQ(mem.Font()->PixelsPerInch(), 600);
    // 9 points at 600 per inch are 9 * 600 / 72 = 75 pixels; the minus sign marks a character
    // height.
    EXPECT_EQ(mem.Font()->Height(), -75);
}

TEST(GetBitmapPixels, ReadsTheBitmapHeaderResolution)
{
    struct Case { int dotsPerMeter; int expected; };
    // 3780 dots per metre * 0.0254 gives 96.01, and 11811 gives 299.9994, which must round to 300
    // and not be cut to 299. Zero and negative values fall back to 96.
    for (const Case c : {Case{3780, 96}, Case{11811, 300}, Case{0, 96}, Case{-5, 96}}) {
        QImage img(2, 2, QImage::Format_RGB32);
        img.fill(Qt::white);
        QByteArray bytes = BmpBytes(img);
        ASSERT_GE(bytes.size(), 46);
        // These offsets hold the horizontal and vertical resolution, low byte first. The cast to
        // unsigned keeps the shift well defined for -5.
        for (int at : {38, 42})
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = char((uint32_t(c.dotsPerMeter) >> (8 * i)) & 0xFF);
        TBitmap bmp;
        bmp.LoadFromBytes(bytes);
        int x = 0, y = 0;
        DQGetBitmapPixels(&bmp, x, y);
        EXPECT_EQ(x, c.expected) << c.dotsPerMeter;
        EXPECT_EQ(y, c.expected) << c.dotsPerMeter;
    }
    auto jpg = Jpeg();
    int x = 0, y = 0;
    DQGetBitmapPixels(jpg.get(), x, y);
    EXPECT_EQ(x, 96);
    EXPECT_EQ(y, 96);
}

TEST(FontSizeBox, ShowsAndReadsTheTableEntries)
{
    TFakeSizeBox box;
    // A height of -16 has a named entry in the table. -17 has none, so the numeric size is shown
    // instead.
    DQSetFontSize(&box, -16, 12);
    EXPECT_EQ(box.FText, QStringLiteral("小四"));
    DQSetFontSize(&box, -17, 13);
    EXPECT_EQ(box.FText, "13");

    box.FIndex = 9;
    EXPECT_EQ(DQGetFontSize(&box), -16);
    box.FIndex = 0;
    EXPECT_EQ(DQGetFontSize(&box), -56);
    // With nothing selected the typed text is used, and text that is not a number gives 0 without
    // an exception.
    box.FIndex = -1;
    box.FText = "15";
    EXPECT_EQ(DQGetFontSize(&box), 15);
    box.FText = "abc";
    EXPECT_EQ(DQGetFontSize(&box), 0);
    // Thirteen empty strings fill indexes 0 to 12, which puts "72" at 13 and "x" at 14. These two
    // are read from the item text, and there a failed conversion throws.
    box.FItems = QStringList(13, QString()) << "72" << "x";
    box.FIndex = 13;
    EXPECT_EQ(DQGetFontSize(&box), 72);
    box.FIndex = 14;
    EXPECT_THROW(DQGetFontSize(&box), EConvertError);
}

TEST(PictureDrawHelpers, EmptyMarkAndCanvasHeight)
{
    auto mark = DQCreateBitmap("DQ_EMPTY");
    EXPECT_EQ(mark->Width(), 16);
    // An unknown name yields an empty bitmap, not a null pointer.
    EXPECT_TRUE(DQCreateBitmap("NO_SUCH")->Empty());
    TFont font;
    font.SetSize(9);
    const int h9 = DQCanvasHeight("Ag", &font);
    font.SetSize(18);
    // Only the order is compared, because exact heights depend on the installed fonts.
    EXPECT_GT(DQCanvasHeight("Ag", &font), h9);
    EXPECT_GT(h9, 0);
}
