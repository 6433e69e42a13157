/*
 * Checks that loaded graphics give back their source bytes unchanged, that formats convert into
 * one another, and that bad data is refused without losing what was held before. The helpers build
 * the input in memory: bitmaps and metafiles field by field through a chained byte writer, JPEG,
 * PNG and icon data through Qt's image writer. The bytes then go into a picture or a single
 * graphic, and the tests compare sizes, pixels and saved bytes. The damaged-data test patches the
 * hand-built bitmap at fixed offsets, so its field order and those offsets must change together.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include "platform/core/Stream.h"
#include "platform/gui/Picture.h"
#include "platform/gui/QtCanvas.h"
#include "platform/gui/RecordingCanvas.h"

namespace {

// Little-endian byte writer for building test files by hand.
struct Bytes
{
    QByteArray Data;
    // Keeps the low 8 bits of the value, so u16 and u32 can pass theirs on without masking;
    // returning *this lets the calls chain in file order.
    Bytes &u8(uint32_t v)
    {
        Data.append(char(v & 0xFF));
        return *this;
    }
    Bytes &u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes &u32(uint32_t v) { return u16(v).u16(v >> 16); }
    Bytes &raw(const QByteArray &b)
    {
        Data.append(b);
        return *this;
    }
    Bytes &zeros(int n) { return raw(QByteArray(n, '\0')); }
};

// 24-bit BMP, 2 x 2: red, green / blue, white (top row first), 300 dpi.
QByteArray smallBmp()
{
    Bytes b;
    const uint32_t stride = 8; // 2 pixels x 3 bytes, padded to 4
    // 14 bytes of file header, 40 of info header and two 8-byte rows make 70 bytes. The fields
    // patched by the damaged-data test start at offsets 10 (where the pixels begin), 14 (info
    // header size), 18 (width, then height) and 28 (bits per pixel). 11811 pixels per metre times
    // 0.0254 gives the 300 dpi.
    b.raw("BM").u32(14 + 40 + 2 * stride).u32(0).u32(14 + 40);
    b.u32(40).u32(2).u32(2).u16(1).u16(24).u32(0).u32(2 * stride).u32(11811).u32(11811).u32(0).u32(0);
    // Bottom row first: blue, white.
    b.u8(255).u8(0).u8(0).u8(255).u8(255).u8(255).u16(0);
    // Top row: red, green.
    b.u8(0).u8(0).u8(255).u8(0).u8(255).u8(0).u16(0);
    return b.Data;
}

QByteArray encodedWithQt(const QImage &image, const char *format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_TRUE(writer.write(image)) << format;
    return data;
}

QImage testImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 30));
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(20, 40, 220));
    return img;
}

// Placeable metafile header and a minimal metafile header.
QByteArray placeableWmf(int right, int bottom, int inch)
{
    Bytes b;
    // 22 bytes: signature, handle, the box from (0, 0) to (right, bottom), units per inch, a
    // reserved field and a checksum left at zero, which IconsAndMetafiles expects to load all the
    // same.
    b.u32(0x9AC6CDD7u).u16(0).u16(0).u16(0).u16(right).u16(bottom).u16(inch).u32(0).u16(0);
    // Sizes count 16-bit words: the 18-byte header and the 6-byte end record make 12 words, and
    // the largest record is 3 words.
    b.u16(1).u16(9).u16(0x300).u32(12).u16(0).u32(3).u16(0); // header
    b.u32(3).u16(0);                                          // end record
    return b.Data;
}

QByteArray enhancedMetafile(int frameRight, int frameBottom, const QString &description)
{
    Bytes b;
    const uint32_t descOffset = 108;
    const uint32_t total = descOffset + uint32_t(description.size()) * 2;
    b.u32(1).u32(descOffset);                        // type, header size
    b.u32(0).u32(0).u32(100).u32(50);                // bounds
    b.u32(0).u32(0).u32(frameRight).u32(frameBottom); // frame, 0.01 mm
    b.u32(0x464D4520u).u32(0x10000).u32(total).u32(1).u16(0).u16(0);
    b.u32(uint32_t(description.size())).u32(descOffset).u32(0);
    // The fields so far take 72 bytes; zeros fill the rest of the header so that the description
    // starts exactly at descOffset.
    b.zeros(int(descOffset) - b.Data.size());
    for (QChar c : description)
        b.u16(c.unicode());
    return b.Data;
}

} // namespace

TEST(Picture, JpegBytesRoundTripUnchanged)
{
    const QByteArray jpeg = encodedWithQt(testImage(40, 30), "JPG");
    ASSERT_FALSE(jpeg.isEmpty());

    TJPEGImage image;
    image.LoadFromBytes(jpeg);
    EXPECT_EQ(image.Width(), 40);
    EXPECT_EQ(image.Height(), 30);
    EXPECT_EQ(image.SaveToBytes(), jpeg);
    // Decoding for display does not touch the stored bytes.
    const QImage decoded = image.ToImage();
    ASSERT_EQ(decoded.size(), QSize(40, 30));
    EXPECT_NEAR(qBlue(decoded.pixel(5, 2)), 220, 12);
    EXPECT_NEAR(qRed(decoded.pixel(5, 27)), 200, 12);
    EXPECT_EQ(image.SaveToBytes(), jpeg);

    // Through a picture, a file and a stream with data before the picture.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("背景.jpg"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(jpeg);
    out.close();
    TPicture picture;
    picture.LoadFromFile(path);
    ASSERT_NE(dynamic_cast<TJPEGImage *>(picture.Graphic()), nullptr);
    picture.SaveToFile(dir.filePath(QStringLiteral("copy.jpg")));
    QFile back(dir.filePath(QStringLiteral("copy.jpg")));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), jpeg);

    TMemoryStream stream;
    stream.WriteBuffer("abc", 3);
    picture.Graphic()->SaveToStream(&stream);
    // The picture follows the three bytes of "abc", so loading has to begin at the stream's
    // current position, not at its start.
    stream.SetPosition(3);
    TJPEGImage fromStream;
    fromStream.LoadFromStream(&stream);
    EXPECT_EQ(fromStream.SaveToBytes(), jpeg);

    // A copy keeps the bytes too.
    TPicture copy;
    copy.Assign(&picture);
    EXPECT_EQ(copy.Graphic()->SaveToBytes(), jpeg);
    EXPECT_NE(copy.Graphic(), picture.Graphic());
}

TEST(Picture, BitmapKeepsItsBytesUntilChanged)
{
    const QByteArray bmp = smallBmp();
    TBitmap bitmap;
    bitmap.LoadFromBytes(bmp);
    ASSERT_EQ(bitmap.Width(), 2);
    ASSERT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.Image().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(bitmap.Image().pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(bitmap.Image().pixel(0, 1), qRgb(0, 0, 255));
    EXPECT_EQ(bitmap.XPelsPerMeter(), 11811);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    EXPECT_EQ(bitmap.SaveToBytes(), bmp);
    EXPECT_EQ(bitmap.TransparentColor(), clBlue); // bottom-left pixel

    bitmap.Canvas()->Brush()->SetColor(clBlack);
    // Right and bottom edges are excluded, so this blackens the single pixel (1, 1), which was
    // white. The loaded bytes no longer describe the image, and saving has to build new ones.
    bitmap.Canvas()->FillRect(Rect(1, 1, 2, 2));
    const QByteArray saved = bitmap.SaveToBytes();
    EXPECT_NE(saved, bmp);
    TBitmap reloaded;
    reloaded.LoadFromBytes(saved);
    EXPECT_EQ(reloaded.Image().pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(reloaded.Image().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(reloaded.XPelsPerMeter(), 11811); // the resolution survives

    // Other raster formats become bitmaps.
    TPicture picture;
    picture.LoadFromBytes(encodedWithQt(testImage(6, 4), "PNG"));
    ASSERT_NE(dynamic_cast<TBitmap *>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 6);
    EXPECT_TRUE(picture.Graphic()->SaveToBytes().startsWith("BM"));
}

TEST(Picture, ConversionsBetweenFormats)
{
    TBitmap bitmap;
    bitmap.SetImage(testImage(16, 16));
    TJPEGImage jpeg;
    jpeg.Assign(&bitmap); // compressed
    ASSERT_FALSE(jpeg.Empty());
    EXPECT_TRUE(jpeg.SaveToBytes().startsWith("\xFF\xD8"));
    EXPECT_EQ(jpeg.Width(), 16);

    TBitmap fromJpeg;
    fromJpeg.Assign(&jpeg);
    EXPECT_EQ(fromJpeg.Width(), 16);
    EXPECT_NEAR(qRed(fromJpeg.Image().pixel(3, 12)), 200, 16);

    TPicture picture;
    // jpeg is a local and is passed again after Bitmap() has replaced the picture's graphic, so
    // the picture must not take ownership of it.
    picture.SetGraphic(&jpeg);
    EXPECT_EQ(picture.Width(), 16);
    TBitmap *asBitmap = picture.Bitmap(); // replaces the JPEG with an empty bitmap
    EXPECT_TRUE(asBitmap->Empty());
    EXPECT_EQ(picture.Graphic(), asBitmap);
    // A graphic takes a picture's graphic; an empty picture has none to give.
    picture.SetGraphic(&jpeg);
    TBitmap fromPicture;
    fromPicture.Assign(&picture);
    EXPECT_EQ(fromPicture.Width(), 16);
    picture.Assign(nullptr);
    EXPECT_EQ(picture.Graphic(), nullptr);
    EXPECT_THROW(fromPicture.Assign(&picture), EConvertError);
    EXPECT_EQ(fromPicture.Width(), 16);
}

TEST(Picture, IconsAndMetafiles)
{
    QImage small = testImage(16, 16).convertToFormat(QImage::Format_ARGB32);
    const QByteArray ico = encodedWithQt(small, "ICO");
    TPicture picture;
    picture.LoadFromBytes(ico);
    ASSERT_NE(dynamic_cast<TIcon *>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 16);
    EXPECT_EQ(picture.Graphic()->SaveToBytes(), ico);

    const QByteArray wmf = placeableWmf(1440, 720, 1440);
    picture.LoadFromBytes(wmf);
    auto *meta = dynamic_cast<TMetafile *>(picture.Graphic());
    ASSERT_NE(meta, nullptr);
    EXPECT_FALSE(meta->Enhanced());
    // 1440 units at 1440 per inch are one inch: 96 pixels at 96 dpi, or 2540 hundredths of a
    // millimetre. The height of 720 units is half an inch, 48 pixels.
    EXPECT_EQ(meta->Width(), 96);
    EXPECT_EQ(meta->Height(), 48);
    EXPECT_EQ(meta->MMWidth(), 2540);
    EXPECT_EQ(meta->Inch(), 1440);
    EXPECT_EQ(meta->SaveToBytes(), wmf);

    // The explicit length 12 keeps the embedded zeros: CreatedBy() gives the part before the first
    // one, Description() the part after it. The frame of 2540 by 1270 hundredths of a millimetre
    // is 1 by 0.5 inch, hence 96 by 48 pixels.
    const QByteArray emf = enhancedMetafile(2540, 1270, QString::fromUtf16(u"Maker\0Form\0\0", 12));
    TMetafile enhanced;
    enhanced.LoadFromBytes(emf);
    EXPECT_TRUE(enhanced.Enhanced());
    EXPECT_EQ(enhanced.Width(), 96);
    EXPECT_EQ(enhanced.Height(), 48);
    EXPECT_EQ(enhanced.CreatedBy(), QStringLiteral("Maker"));
    EXPECT_EQ(enhanced.Description(), QStringLiteral("Form"));
    EXPECT_EQ(enhanced.SaveToBytes(), emf);

    // A metafile draws a placeholder where it stands.
    QImage img(60, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The inner scope destroys the canvas, and with it the painter on img, before the pixels
        // are read.
        TQtCanvas c(&img, 96);
        c.StretchDraw(Rect(10, 10, 50, 30), &enhanced);
    }
    EXPECT_NE(img.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(55, 35), qRgb(255, 255, 255));
}

TEST(Picture, DamagedDataIsRefusedAndNothingIsLost)
{
    const QByteArray bmp = smallBmp();
    const QByteArray jpeg = encodedWithQt(testImage(8, 8), "JPG");
    // Takes the bytes by value, so the original stays intact, and overwrites as many bytes as it
    // inserts, which keeps the other offsets valid.
    auto patched = [](QByteArray b, int offset, const QByteArray &with) {
        b.replace(offset, with.size(), with);
        return b;
    };
    struct Case
    {
        const char *What;
        QByteArray Data;
    };
    // Several entries probe the arithmetic of the size checks. The pixel offset 0x7FFFFFF0 plus 16
    // bytes of pixels is 0x80000000, beyond a signed 32-bit integer, and 100000 by 100000 pixels
    // at 3 bytes would need 30 GB. The icon entry asks for 500 bytes at offset 22, exactly where
    // its data ends, and zero units per inch would become a divisor when the size is worked out.
    const Case cases[] = {
        {"bitmap cut in its pixels", bmp.left(bmp.size() - 5)},
        {"bitmap cut in its header", bmp.left(20)},
        {"bitmap with odd header size", patched(bmp, 14, Bytes().u32(7).Data)},
        {"bitmap of huge size", patched(bmp, 18, Bytes().u32(100000).u32(100000).Data)},
        {"bitmap pixels beyond the end", patched(bmp, 10, Bytes().u32(0x7FFFFFF0).Data)},
        {"bitmap of 3 bits per pixel", patched(bmp, 28, Bytes().u16(3).Data)},
        {"jpeg start marker only", QByteArray("\xFF\xD8", 2)},
        {"jpeg segment past the end", jpeg.left(30)},
        {"jpeg without frame", QByteArray("\xFF\xD8\xFF\xDA\x00\x02\x00\x00\xFF\xD9", 10)},
        {"icon listing more images than it has", Bytes().u16(0).u16(1).u16(3).zeros(16).Data},
        {"icon image outside the data", Bytes().u16(0).u16(1).u16(1).u8(16).u8(16).u16(0).u16(1).u16(32).u32(500).u32(22).Data},
        {"placeable metafile without units", placeableWmf(100, 100, 0)},
        {"placeable metafile cut short", placeableWmf(100, 100, 96).left(30)},
        {"enhanced metafile longer than its data", enhancedMetafile(100, 100, QString()).left(100)},
        {"unknown format", QByteArray("hello, world")},
        {"nothing", QByteArray()},
    };
    for (const Case &c : cases) {
        TPicture picture;
        picture.LoadFromBytes(bmp);
        TGraphic *before = picture.Graphic();
        // The picture already holds a bitmap; finding the same graphic pointer and the same bytes
        // afterwards shows that a failed load does not let go of the old graphic.
        EXPECT_THROW(picture.LoadFromBytes(c.Data), EInvalidGraphic) << c.What;
        EXPECT_EQ(picture.Graphic(), before) << c.What;
        EXPECT_EQ(picture.Graphic()->SaveToBytes(), bmp) << c.What;
    }

    // A failed load leaves a graphic as it was.
    TJPEGImage image;
    image.LoadFromBytes(jpeg);
    EXPECT_THROW(image.LoadFromBytes(jpeg.left(40)), EInvalidGraphic);
    EXPECT_EQ(image.SaveToBytes(), jpeg);

    // Valid headers over garbage pixels: an error or a picture, never a crash.
    QByteArray garbage = jpeg;
    // Finds the start-of-scan marker. Skipping 20 bytes spares its header (14 bytes for three
    // components), and stopping 2 short of the end spares the end marker, so the load below
    // succeeds and the damage is met in decoding.
    const int sos = garbage.indexOf("\xFF\xDA");
    ASSERT_GT(sos, 0);
    for (int i = sos + 20; i < garbage.size() - 2; ++i)
        garbage[i] = char(i * 37);
    TJPEGImage broken;
    broken.LoadFromBytes(garbage);
    try {
        EXPECT_EQ(broken.ToImage().size(), QSize(8, 8));
    } catch (const EInvalidGraphic &) {
    }

    // A missing file names the file.
    TPicture picture;
    EXPECT_THROW(picture.LoadFromFile(QStringLiteral("/nonexistent/运单.bmp")), EFOpenError);
}

TEST(Picture, ChangeNotification)
{
    struct Counter : TObject
    {
        int Count = 0;
        void Changed(TObject *) { ++Count; }
    } counter;
    TPicture picture;
    // The handler refers to counter, which is declared before picture and so outlives it.
    picture.OnChange = MakeMethod<&Counter::Changed>(&counter);
    picture.LoadFromBytes(smallBmp());
    EXPECT_EQ(counter.Count, 1);
    // Bitmap() hands back the loaded bitmap here, whereas with a JPEG it puts an empty one in
    // place; the count rises by one, for the fill.
    picture.Bitmap()->Canvas()->FillRect(Rect(0, 0, 1, 1));
    EXPECT_EQ(counter.Count, 2); // drawing on the graphic reaches the picture
}
