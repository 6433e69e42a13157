// JPEG pictures on a machine without libjpeg (or with a library that is not
// it): decoding and compressing fail as for a damaged JPEG, with an error
// that names the library, never a crash. The library is named by a test
// hook; the real one is loaded again afterwards.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include "platform/gui/JpegCodec.h"
#include "platform/gui/Picture.h"

namespace {

const char *const DefaultJpegFile = "libjpeg.so.62";

// A JPEG of W x H, blue over red (the edge on a block boundary when H is a
// multiple of 32), written by Qt's own image plugin, which needs no hook
// of ours.
QByteArray JpegLibraryTestJpeg(int W, int H)
{
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(qRgb(200, 40, 40));
    for (int y = 0; y < H / 2; ++y)
        for (int x = 0; x < W; ++x)
            image.setPixel(x, y, qRgb(30, 60, 220));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPG");
    EXPECT_TRUE(writer.write(image));
    return data;
}

} // namespace

class JpegWithoutLibrary : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override { DQSetJpegLibraryFile(QString::fromLatin1(GetParam())); }
    void TearDown() override { DQSetJpegLibraryFile(QString::fromLatin1(DefaultJpegFile)); }
};

TEST_P(JpegWithoutLibrary, DecodingAndCompressingFailNamingTheLibrary)
{
    const QString file = QString::fromLatin1(GetParam());
    const QByteArray bytes = JpegLibraryTestJpeg(32, 32);
    ASSERT_FALSE(bytes.isEmpty());

    // The codec itself: false with the loader's error.
    QImage image;
    QString error;
    EXPECT_FALSE(DQDecodeJpeg(bytes, image, error));
    EXPECT_TRUE(image.isNull());
    EXPECT_TRUE(error.startsWith(QStringLiteral("the JPEG library "))) << error.toStdString();
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    EXPECT_EQ(error, DQJpegLibraryError());
    QByteArray encoded;
    error.clear();
    EXPECT_FALSE(DQEncodeJpeg(QImage(4, 4, QImage::Format_RGB32), 90, encoded, error));
    EXPECT_TRUE(encoded.isEmpty());
    EXPECT_TRUE(error.contains(file)) << error.toStdString();

    // A picture still loads (its markers are read without libjpeg), and
    // fails as a damaged one when its pixels are wanted.
    TJPEGImage picture;
    picture.LoadFromBytes(bytes);
    EXPECT_EQ(picture.Width(), 32);
    EXPECT_EQ(picture.SaveToBytes(), bytes);
    try {
        picture.ToImage();
        ADD_FAILURE() << "decoding without libjpeg must fail";
    } catch (const EInvalidGraphic &e) {
        EXPECT_TRUE(e.Message().contains(file)) << e.what();
    }
    try {
        TJPEGImage::Compress(QImage(4, 4, QImage::Format_RGB32), 75);
        ADD_FAILURE() << "compressing without libjpeg must fail";
    } catch (const EInvalidGraphic &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("JPEG image cannot be compressed: the JPEG library ")))
            << e.what();
    }
    TBitmap bitmap;
    bitmap.SetImage(QImage(4, 4, QImage::Format_RGB32));
    TJPEGImage fromBitmap;
    EXPECT_THROW(fromBitmap.Assign(&bitmap), EInvalidGraphic);

    // Once the library is back, the same picture decodes: the failure is
    // not kept.
    DQSetJpegLibraryFile(QString::fromLatin1(DefaultJpegFile));
    const QImage decoded = picture.ToImage();
    ASSERT_EQ(decoded.size(), QSize(32, 32));
    EXPECT_NEAR(qBlue(decoded.pixel(16, 4)), 220, 16);
    EXPECT_NEAR(qRed(decoded.pixel(16, 28)), 200, 16);
    EXPECT_TRUE(DQJpegLibraryError().isEmpty()) << DQJpegLibraryError().toStdString();
}

// A file that does not exist, and a library that lacks the functions.
INSTANTIATE_TEST_SUITE_P(Files, JpegWithoutLibrary, ::testing::Values("libdq-no-such-jpeg.so.62", "libc.so.6"));

// The codec through the loaded library: a round trip keeps the picture,
// and a damaged JPEG still fails with libjpeg's own message.
TEST(JpegLibraryLoad, TheLoadedLibraryEncodesAndDecodes)
{
    QImage source(24, 8, QImage::Format_RGB32);
    source.fill(qRgb(20, 180, 90));
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(DQEncodeJpeg(source, 90, bytes, error)) << error.toStdString();
    EXPECT_TRUE(bytes.startsWith("\xFF\xD8"));
    QImage back;
    ASSERT_TRUE(DQDecodeJpeg(bytes, back, error)) << error.toStdString();
    ASSERT_EQ(back.size(), source.size());
    EXPECT_NEAR(qGreen(back.pixel(12, 4)), 180, 8);

    error.clear();
    EXPECT_FALSE(DQDecodeJpeg(bytes.left(20), back, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains(QStringLiteral("libjpeg.so"))) << error.toStdString();
}
