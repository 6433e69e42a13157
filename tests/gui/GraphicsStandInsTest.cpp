// What scripts need of the drawing classes beyond the report's own use: a
// canvas without a device, a bitmap sized one side at a time, masks, the
// clipboard data handles and canvases freed while locked.
#include <gtest/gtest.h>

#include "platform/gui/ClipboardData.h"
#include "platform/gui/NullCanvas.h"
#include "platform/gui/Picture.h"

TEST(GraphicsStandIns, NullCanvasKeepsItsStateAndDrawsNothing)
{
    TNullCanvas canvas;
    canvas.Pen()->SetWidth(4);
    canvas.Brush()->SetColor(clRed);
    canvas.MoveTo(3, 4);
    canvas.LineTo(10, 12);
    EXPECT_EQ(canvas.PenPos(), (TPoint{10, 12}));
    canvas.Rectangle(0, 0, 5, 5);
    canvas.FloodFill(1, 1, clWhite, fsSurface);
    canvas.TextOut(0, 0, QStringLiteral("运单"));
    canvas.CopyRect(TRect{0, 0, 5, 5}, &canvas, TRect{0, 0, 5, 5});
    TBitmap bitmap;
    bitmap.SetSize(2, 2);
    canvas.Draw(0, 0, &bitmap);
    // Text moves the pen past what it wrote, as on every canvas.
    EXPECT_EQ(canvas.PenPos(), (TPoint{canvas.TextWidth(QStringLiteral("运单")), 0}));
    EXPECT_EQ(canvas.Pen()->Width(), 4);
    EXPECT_EQ(canvas.Brush()->Color(), clRed);
    EXPECT_EQ(canvas.Handle(), 0);
    EXPECT_GT(canvas.TextWidth(QStringLiteral("运单")), 0);
    EXPECT_TRUE(canvas.DeviceRect().IsEmpty());
}

TEST(GraphicsStandIns, BitmapSidesSetOneAtATime)
{
    TBitmap b;
    b.SetWidth(10);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Width(), 10);
    EXPECT_EQ(b.Height(), 0);
    b.SetHeight(6);
    EXPECT_FALSE(b.Empty());
    EXPECT_EQ(b.Image().size(), QSize(10, 6));
    b.SetWidth(0);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Height(), 6);
    b.Assign(nullptr);
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    // Past the pixel cap nothing is allocated and the bitmap stays.
    b.SetSize(3, 3);
    EXPECT_THROW(b.SetSize(100000, 100000), EInvalidGraphicOperation);
    EXPECT_EQ(b.Image().size(), QSize(3, 3));
}

TEST(GraphicsStandIns, MaskTurnsTheTransparentColourWhite)
{
    TBitmap b;
    b.SetSize(2, 1);
    QImage image = b.Image();
    image.setPixel(0, 0, qRgb(255, 0, 0));
    b.SetImage(image);
    b.Mask(clRed);
    EXPECT_TRUE(b.Monochrome());
    EXPECT_EQ(b.Image().pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(b.Image().pixel(1, 0) & 0xFFFFFF, 0u);
}

TEST(GraphicsStandIns, ClipboardDataKeepsOnlyTheLatestHandles)
{
    const uint32_t first = StoreClipboardData(CF_BITMAP, QByteArrayLiteral("first"));
    QByteArray bytes;
    ASSERT_TRUE(FetchClipboardData(CF_BITMAP, first, bytes));
    EXPECT_EQ(bytes, QByteArrayLiteral("first"));
    // The handle is of its format only.
    EXPECT_FALSE(FetchClipboardData(CF_ENHMETAFILE, first, bytes));
    EXPECT_FALSE(FetchClipboardData(CF_BITMAP, 0, bytes));
    uint32_t last = first;
    for (int i = 0; i < kClipboardDataKept; ++i) {
        const uint32_t h = StoreClipboardData(CF_ENHMETAFILE, QByteArray::number(i));
        EXPECT_GT(h, last);
        last = h;
    }
    EXPECT_FALSE(FetchClipboardData(CF_BITMAP, first, bytes));
    ASSERT_TRUE(FetchClipboardData(CF_ENHMETAFILE, last, bytes));
    EXPECT_EQ(bytes, QByteArray::number(kClipboardDataKept - 1));
}

TEST(GraphicsStandIns, CanvasFreedWhileLockedReleasesItsLock)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(2, 2);
    TCanvas *canvas = bitmap->Canvas();
    canvas->Lock();
    canvas->Lock();
    EXPECT_EQ(canvas->LockCount(), 2);
    bitmap.reset(); // the canvas goes with it, unlocked first
    TNullCanvas other;
    other.Unlock(); // more unlocks than locks do nothing
    EXPECT_EQ(other.LockCount(), 0);
    EXPECT_TRUE(other.TryLock());
    EXPECT_EQ(other.LockCount(), 1);
}
