/*
 * Tests the picture object from stored bytes to drawn pixels. Helpers assemble streams and
 * embedded-object wrappers by hand, so loading is checked against known bytes and saving must
 * reproduce them. Blob data passes through a chain that the tests take link by link: skip a short
 * header, unwrap an embedded object, recognise the kind, then load with a bitmap as the fallback.
 * The view tests then cover where a picture comes from (dataset, file or web address), how its
 * rectangle is computed, and how a temporary file replaces the image in memory between drawings.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "platform/gui/QtCanvas.h"
#include "platform/gui/RecordingCanvas.h"
#include "report/interp/ScriptValues.h"
#include "report/model/Dataset.h"
#include "report/model/PictureView.h"
#include "tests/support/ByteWriter.h"
#include "tests/model/ViewStream.h"
#include "platform/gui/Picture.h"
#include "report/model/ObjectFactory.h"
#include "tests/support/FakeReport.h"

namespace {

class TPictureTestReport : public TFakeReport
{
public:
    // Printing is the default, so a test has to ask for design mode to see design-time marks.
    explicit TPictureTestReport(TDQDocMode Mode = dqdmPrinting) { FDocMode = Mode; }
};

// The view part (version 15) of a plain object with invisible frames, in
// the printing or the template form.
ByteWriter ViewPart(const QString &Name, uint32_t Flags, bool Designing, const QString &Memo = QString())
{
    // Memo text is stored with a closing line break, while an empty memo stays an empty string.
    return TViewBytes{.Designing = Designing,
                      .Name = Name,
                      .Bounds = {0, 0, 26458, 13229, 0, 0},
                      .Flags = Flags,
                      .Text = Memo.isEmpty() ? QString() : Memo + QStringLiteral("\r\n")}
        .Writer();
}

// Picture flags as the constructor sets them: Printable, PrintFrame,
// PictureStretched, PictureRatio.
constexpr uint32_t DefaultFlags = 0x18000006;

QByteArray BmpBytes(int W, int H, QRgb Fill)
{
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Fill);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return out;
}

QByteArray JpegBytes()
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::gray);
    return TJPEGImage::Compress(img, 90);
}

// Picture block: kind, absolute end position, data.
ByteWriter &PictureBlock(ByteWriter &W, int Kind, const QByteArray &Data)
{
    W.U8(Kind);
    // The end is counted from the start of the whole stream: the bytes so far, 4 for this field,
    // then the data. With 100 bytes written and 10 of data it is 114. W must therefore already
    // hold everything that precedes the block.
    W.I32(W.B.size() + 4 + Data.size());
    return W.Raw(Data);
}


// An embedded-object wrapper: 20-byte header (signature, header size,
// object type, ...), padding to header size + 12, the class name, the
// size int32 at header size + name length + 21, then the data.
QByteArray Wrapper(int ObjectType, const QByteArray &ClassName, const QByteArray &Data, int HeaderSize = 20)
{
    ByteWriter w;
    // These fields add up to 20 bytes, the default header size. The name length counts the closing
    // zero.
    w.Bytes({0x15, 0x1C}).U16(HeaderSize).I32(ObjectType).U16(0).U16(ClassName.size() + 1).U16(0).U16(0).I32(0);
    while (w.B.size() < HeaderSize + 12)
        w.U8(0);
    w.Raw(ClassName).U8(0);
    // For "DIB" and a 20-byte header the name starts at 32, its zero is at 35, the size sits at 20
    // + 3 + 21 = 44 and the data begins at 48.
    while (w.B.size() < HeaderSize + ClassName.size() + 21)
        w.U8(0);
    w.I32(Data.size()).Raw(Data);
    return w.B;
}

struct BlobEvents : TObject
{
    QByteArray Blob;
    bool Null = false;
    // Latin-1 maps one byte to one character, which lets binary data travel as a string Variant.
    void GetValue(TObject *, const QString &, Variant &Value) { Value = QString::fromLatin1(Blob); }
    void IsNull(const QString &, bool &Result) { Result = Null; }
};

} // namespace

TEST(PictureViewStream, Version1WithAnImageInBothForms)
{
    const QByteArray bmp = BmpBytes(4, 2, qRgb(10, 20, 30));
    // The picture part is the same in both forms; only the view part before it differs, and the
    // stream mode has to match it.
    for (bool designing : {false, true}) {
        ByteWriter w = ViewPart("Picture1", DefaultFlags, designing);
        w.U16(1).U8(dqpsPicture);
        // The blob type says JPEG although the data is a bitmap. Loading has to keep the stored
        // value and not correct it from the image.
        PictureBlock(w, 1, bmp).U8(dqbtJPEG).U8(dqpfMicrosoft);
        const TDQStreamMode mode = designing ? dqsmDesigning : dqsmPrinting;
        auto view = LoadNewView<TDQPictureView>(w.B, mode);
        EXPECT_EQ(view->Name(), "Picture1");
        ASSERT_NE(view->Picture()->Graphic(), nullptr);
        EXPECT_EQ(view->Picture()->Width(), 4);
        EXPECT_EQ(view->BlobType(), dqbtJPEG);
        EXPECT_EQ(view->PictureFormat(), dqpfMicrosoft);
        // Comparing whole streams also covers the absolute end position, which the view has to
        // compute again when saving.
        EXPECT_EQ(SaveView(view.get(), mode), w.B) << (designing ? "template form" : "printing form");

        QStringList dump;
        view->DumpFields(dump);
        EXPECT_TRUE(dump.contains("PictureSource=0"));
        EXPECT_TRUE(dump.contains("BlobType=3"));
        EXPECT_TRUE(dump.contains("PictureFormat=1"));
        EXPECT_TRUE(dump.contains("Picture=TBitmap 4x2"));
    }
}

TEST(PictureViewStream, Version0DefaultsBlobTypeAndFormat)
{
    ByteWriter w = ViewPart("P", DefaultFlags, false);
    // Version 0 ends after the picture block, with no blob type or format bytes.
    w.U16(0).U8(dqpsFileName);
    PictureBlock(w, 0, QByteArray());
    auto view = std::make_unique<TDQPictureView>();
    // Both properties get values other than the expected ones first, so the test can tell a reset
    // by the load from a value that was just left alone.
    view->SetBlobType(dqbtIcon);
    view->SetPictureFormat(dqpfAuto);
    view->StreamMode = dqsmPrinting;
    TMemoryStream s;
    LoadBytes(s, w.B);
    view->LoadFromStream(&s);
    EXPECT_EQ(view->PictureSource(), dqpsFileName);
    EXPECT_EQ(view->BlobType(), dqbtAuto);
    EXPECT_EQ(view->PictureFormat(), dqpfBorland);
    EXPECT_EQ(view->Picture()->Graphic(), nullptr);
}

TEST(PictureViewStream, PictureEndOutsideTheStreamIsAnError)
{
    ByteWriter w = ViewPart("P", DefaultFlags, false);
    // The block claims to end at 100000, far past the two data bytes. The load has to fail and not
    // accept a shortened picture.
    w.U16(1).U8(0).U8(1).I32(100000).Raw("BM");
    auto view = std::make_unique<TDQPictureView>();
    view->StreamMode = dqsmPrinting;
    TMemoryStream s;
    LoadBytes(s, w.B);
    EXPECT_THROW(view->LoadFromStream(&s), Exception);
}

TEST(PictureView, Defaults)
{
    TDQPictureView v;
    EXPECT_EQ(v.Typ, 1);
    EXPECT_EQ(v.BaseName, "Picture");
    EXPECT_EQ(v.FFlags, DefaultFlags);
    EXPECT_TRUE(v.GetPictureStretched());
    EXPECT_TRUE(v.GetPictureRatio());
    EXPECT_FALSE(v.GetPictureCenter());
    EXPECT_FALSE(v.GetTransparent());
    EXPECT_EQ(v.PictureSource(), dqpsPicture);
    EXPECT_EQ(v.PictureFormat(), dqpfBorland);
    EXPECT_EQ(v.BlobType(), dqbtAuto);
    EXPECT_EQ(v.GetViewCommon(), QStringLiteral("[图片]"));
    Variant value;
    // The picture is published as an object property, so the Variant carries the same pointer that
    // Picture() returns.
    EXPECT_TRUE(v.GetPropValue(&v, "PICTURE", value));
    EXPECT_EQ(V2O(value), v.Picture());
}

TEST(PictureView, TargetRectangle)
{
    // With ratio, the smaller scale wins: 200 x 100 in a 100 x 100 object is scaled by 0.5 to 100
    // x 50, and centring adds (100 - 50) / 2 = 25 to the top, giving 35. Without ratio a stretched
    // picture fills the object, so centring has no effect. An unstretched one keeps its size and
    // may stick out: centring 200 in 100 puts the left edge at 10 + (100 - 200) / 2 = -40.
    struct Case { int pw, ph; bool stretched, ratio, center; TRect expected; };
    // Object at (10, 10), 100 x 100 pixels.
    const QList<Case> cases = {
        {200, 100, true, true, false, {10, 10, 110, 60}},
        {200, 100, true, true, true, {10, 35, 110, 85}},
        {50, 100, true, true, false, {10, 10, 60, 110}},
        {50, 100, true, true, true, {35, 10, 85, 110}},
        {200, 100, true, false, true, {10, 10, 110, 110}},
        {40, 20, false, true, false, {10, 10, 50, 30}},
        {40, 20, false, false, true, {40, 50, 80, 70}},
        {200, 100, false, false, true, {-40, 10, 160, 110}},
    };
    TPictureTestReport report;
    for (const Case &c : cases) {
        TDQPictureView v;
        v.SetParentReport(&report);
        v.SetspBounds(10, 10, 100, 100);
        TBitmap bmp;
        // The size alone decides the rectangle, so the pixels need no content.
        bmp.SetSize(c.pw, c.ph);
        v.Picture()->SetGraphic(&bmp);
        v.SetPictureStretched(c.stretched);
        v.SetPictureRatio(c.ratio);
        v.SetPictureCenter(c.center);
        EXPECT_EQ(v.PictureRect(), c.expected) << c.pw << "x" << c.ph << " s" << c.stretched << " r" << c.ratio
                                              << " c" << c.center;
    }
}

TEST(PictureBlob, HeaderAndKindRecognition)
{
    const QByteArray bmp = BmpBytes(4, 2, qRgb(0, 0, 0));
    // The header is four marker bytes and a 32-bit size, 8 in all. It counts only if the size
    // equals the bytes that follow: one too many gives offset 0, as does a marker with no size
    // after it.
    EXPECT_EQ(DQBlobHeaderOffset(ByteWriter().Bytes({1, 0, 0, 1}).I32(bmp.size()).Raw(bmp).B), 8);
    EXPECT_EQ(DQBlobHeaderOffset(ByteWriter().Bytes({1, 0, 0, 1}).I32(bmp.size() + 1).Raw(bmp).B), 0);
    EXPECT_EQ(DQBlobHeaderOffset(QByteArray("\x01\x00\x00\x01", 4)), 0);

    // Bitmap is also the answer for unknown or empty data, so it is a guess that still has to
    // survive loading. A JPEG needs both its start and its end marker.
    struct Case { QByteArray bytes; TDQBlobType kind; };
    const QList<Case> cases = {
        {"BMxxxx", dqbtBitmap}, {"BAxxxx", dqbtBitmap}, {"PTxx", dqbtBitmap}, {"GIF89a", dqbtBitmap},
        {QByteArray("\xFF\xD8\xFF\xE0\x00\xFF\xD9", 7), dqbtJPEG},
        {QByteArray("\xFF\xD8\xFF\xE0\x00\x00\x00", 7), dqbtBitmap},  // no end marker
        {QByteArray("\xFF\xD8\xFF\xD9", 4), dqbtBitmap},              // too short
        {QByteArray("\x00\x00\x01\x00\x01\x00", 6), dqbtIcon},
        {QByteArray("\xD7\xCD\xC6\x9A\x00\x00", 6), dqbtMetafile},
        {QByteArray("\x01\x00\x00\x00\x78\x00\x00", 7), dqbtMetafile},
        {"hello", dqbtBitmap}, {QByteArray(), dqbtBitmap},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DQRecognizeBlobKind(c.bytes, 0), c.kind) << c.bytes.toHex().constData();
    // From a start position.
    EXPECT_EQ(DQRecognizeBlobKind(QByteArray("12345678\x00\x00\x01\x00", 12), 8), dqbtIcon);
}

TEST(PictureBlob, UnwrapsEmbeddedObjects)
{
    const QByteArray bmp = BmpBytes(4, 2, qRgb(255, 0, 0));
    // Dropping the 14-byte file header leaves the bare bitmap that a "DIB" object carries.
    const QByteArray dib = bmp.mid(14);

    QByteArray data = Wrapper(3, "DIB", dib);
    ASSERT_TRUE(DQUnwrapEmbeddedObject(data));
    EXPECT_EQ(data.left(2), "BM");
    EXPECT_EQ(data.mid(14), dib);
    // Loading shows that the file header put in front of the data is usable and not merely
    // present.
    TBitmap loaded;
    loaded.LoadFromBytes(data);
    EXPECT_EQ(loaded.Image().pixel(1, 1), qRgb(255, 0, 0));

    // A wrapped file behind the 8-byte header loses that header.
    data = Wrapper(2, "Paint.Picture", ByteWriter().Bytes({1, 0, 0, 1}).I32(bmp.size()).Raw(bmp).B, 26);
    // A header size of 26 moves the name to offset 38 and the size to 26 + 13 + 21 = 60, so the
    // offsets have to be derived from the header and not fixed.
    ASSERT_TRUE(DQUnwrapEmbeddedObject(data));
    EXPECT_EQ(data, bmp);
}

TEST(PictureBlob, DamagedWrapperIsNotRecognised)
{
    // A valid wrapper is the base, and each entry below damages a copy, so a rejection can be
    // traced to that damage.
    const QByteArray good = Wrapper(3, "DIB", BmpBytes(4, 2, 0).mid(14));
    QList<QByteArray> damaged;
    damaged << good.left(good.size() - 1);                        // data cut short
    damaged << good.left(35);                                     // size field missing
    QByteArray hugeHeader = good;
    // Sets the header size to 0x7FFF, or 32767, which is far longer than the data.
    hugeHeader[2] = char(0xFF), hugeHeader[3] = char(0x7F);       // class name beyond the blob
    damaged << hugeHeader;
    QByteArray negative = good;
    for (int i = 0; i < 4; ++i)
        negative[20 + 3 + 21 + i] = char(0xFF);                   // size -1
    damaged << negative;
    damaged << QByteArray("\x15\x1C\x14\x00\x03\x00\x00\x00\x00\x00", 10); // no class name
    QByteArray unterminated = good;
    // The name starts at offset 32; from there to the end no zero byte is left to stop it.
    unterminated.replace(32, unterminated.size() - 32, QByteArray(unterminated.size() - 32, 'A'));
    damaged << unterminated;                                      // class name without its zero
    for (const QByteArray &bad : damaged) {
        QByteArray data = bad;
        EXPECT_FALSE(DQUnwrapEmbeddedObject(data)) << bad.toHex().constData();
        // A refused wrapper must leave the caller's bytes unchanged, because they may still be
        // tried as a plain picture.
        EXPECT_EQ(data, bad);
        TPicture picture;
        EXPECT_FALSE(DQLoadBlobPicture(&picture, bad, dqbtAuto, dqpfMicrosoft));
        EXPECT_TRUE(picture.Graphic() == nullptr || picture.Graphic()->Empty());
    }
}

TEST(PictureBlob, LoadsByFormatAndKind)
{
    const QByteArray bmp = BmpBytes(4, 2, qRgb(0, 255, 0));
    const QByteArray jpeg = JpegBytes();
    // The given kind is only the first attempt: a bitmap declared as JPEG still loads through the
    // bitmap retry. Cutting two bytes off the JPEG removes its end marker, so it is taken for a
    // bitmap and fails. The wrapper is opened for the Microsoft format but not for Borland.
    struct Case { const char *what; QByteArray blob; TDQBlobType kind; TDQPictureFormat format; bool ok; QString cls; };
    const QList<Case> cases = {
        {"auto format, header", ByteWriter().Bytes({1, 0, 0, 1}).I32(bmp.size()).Raw(bmp).B, dqbtAuto, dqpfAuto, true,
         "TBitmap"},
        {"borland bitmap", bmp, dqbtBitmap, dqpfBorland, true, "TBitmap"},
        {"JPEG recognised", jpeg, dqbtAuto, dqpfBorland, true, "TJPEGImage"},
        {"JPEG without its end is tried as a bitmap", jpeg.left(jpeg.size() - 2), dqbtAuto, dqpfBorland, false,
         "TBitmap"},
        {"wrong kind retried as bitmap", bmp, dqbtJPEG, dqpfBorland, true, "TBitmap"},
        {"wrapped DIB", Wrapper(3, "DIB", bmp.mid(14)), dqbtAuto, dqpfMicrosoft, true, "TBitmap"},
        {"wrapper ignored for borland", Wrapper(3, "DIB", bmp.mid(14)), dqbtAuto, dqpfBorland, false, "TBitmap"},
    };
    for (const Case &c : cases) {
        TPicture picture;
        EXPECT_EQ(DQLoadBlobPicture(&picture, c.blob, c.kind, c.format), c.ok) << c.what;
        // A graphic object exists even after a failed load, so callers must rely on the result or
        // on Empty(), not on a null check.
        ASSERT_NE(picture.Graphic(), nullptr) << c.what;
        EXPECT_EQ(picture.Graphic()->ClassName(), c.cls) << c.what;
        if (c.ok) {
            EXPECT_FALSE(picture.Graphic()->Empty()) << c.what;
        }
    }
}

TEST(PictureView, GetBlobFromTheDataset)
{
    TPictureTestReport report;
    TDQUserDataset ds;
    BlobEvents ev;
    // The dataset holds no data of its own; the two handlers supply the value and the null state
    // for the field.
    ds.FOnGetFieldValue = MakeMethod<&BlobEvents::GetValue>(&ev);
    ds.FOnGetFieldIsNull = MakeMethod<&BlobEvents::IsNull>(&ev);
    TDQPictureView v;
    v.SetParentReport(&report);
    v.FDataSet = &ds;
    v.FDataFieldName = "Photo";
    v.SetPictureFormat(dqpfAuto);

    ev.Blob = BmpBytes(6, 3, qRgb(1, 2, 3));
    v.GetBlob();
    EXPECT_EQ(v.Picture()->Width(), 6);

    // A null field has to clear the picture left by the previous call, or one record would show
    // the image of another.
    ev.Null = true;
    v.GetBlob();
    EXPECT_EQ(v.Picture()->Graphic(), nullptr);

    // Null is switched off again so that only the empty-table flag can explain the cleared
    // picture.
    ev.Null = false;
    report.FEmptyTable = true;
    v.GetBlob();
    EXPECT_EQ(v.Picture()->Graphic(), nullptr);
}

TEST(PictureView, PlaceOnEndPageBySource)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("pic.bmp");
    {
        // The inner block closes the file, so its contents are on disk before the view loads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(BmpBytes(5, 5, qRgb(9, 9, 9)));
    }
    TPictureTestReport report;
    struct Case { TDQPictureSource source; QString line; int width; };
    // A missing file and an unreachable address both end with width 0 and no exception. The host
    // name uses a reserved ending that cannot resolve, so the result does not depend on a network.
    for (const Case &c : {Case{dqpsFileName, file, 5}, Case{dqpsFileName, dir.filePath("none.bmp"), 0},
                          Case{dqpsHttp, "http://example.invalid/a.png", 0}}) {
        TDQPictureView v;
        v.SetParentReport(&report);
        v.SetPictureSource(c.source);
        v.Memo()->Add(c.line);
        v.SetTextOnly(true);
        // A width of 2 afterwards would mean that the earlier picture had been kept after a failed
        // load.
        TBitmap old;
        old.SetSize(2, 2);
        v.Picture()->SetGraphic(&old);
        v.StreamMode = dqsmPrinting;
        TMemoryStream out;
        v.PlaceOnEndPage(&out);
        EXPECT_EQ(v.Picture()->Width(), c.width) << c.line.toStdString();
        ASSERT_GT(out.Size(), 1);
        EXPECT_EQ(uint8_t(out.Bytes()[0]), 1); // type code, then the object
    }
    TDQPictureView hidden;
    hidden.SetParentReport(&report);
    hidden.SetVisible(false);
    TMemoryStream out;
    hidden.PlaceOnEndPage(&out);
    // An invisible object writes nothing at all, not even its type code.
    EXPECT_EQ(out.Size(), 0);
}

TEST(PictureView, TempFileHoldsTheImageBetweenDrawingsAndIsStillWritten)
{
    const QByteArray bmp = BmpBytes(4, 2, qRgb(7, 7, 7));
    ByteWriter w = ViewPart("P", DefaultFlags | DQFlagUseTempFile, false);
    w.U16(1).U8(0);
    PictureBlock(w, 1, bmp).U8(dqbtAuto).U8(dqpfBorland);
    QString tempName;
    {
        auto view = LoadNewView<TDQPictureView>(w.B, dqsmPrinting);
        // The name is copied because the view no longer exists when the file is checked at the
        // end.
        tempName = view->FTempFileName;
        ASSERT_FALSE(tempName.isEmpty());
        EXPECT_TRUE(QFile::exists(tempName));
        // Loading moved the image to the file, so memory holds no graphic until something needs
        // it.
        EXPECT_EQ(view->Picture()->Graphic(), nullptr);
        EXPECT_EQ(view->FTempFileType, 0);
        // The saved bytes have to match the input although the image is only on disk, so saving
        // must fetch it from there.
        EXPECT_EQ(SaveView(view.get(), dqsmPrinting), w.B);

        TPictureTestReport report;
        view->SetParentReport(&report);
        TRecordingCanvas canvas;
        view->Draw(&canvas);
        bool drew = false;
        for (const TRecordedOp &op : canvas.Ops())
            drew = drew || op.Op == TRecordedOp::Picture;
        EXPECT_TRUE(drew);
        // Drawing brings the image back for one operation and lets it go again afterwards.
        EXPECT_EQ(view->Picture()->Graphic(), nullptr);
    }
    // The file belongs to the view and is removed with it at the end of the inner block.
    EXPECT_FALSE(QFile::exists(tempName));
}

TEST(PictureView, DesignPlaceholderOnlyWhileDesigning)
{
    // The same empty view is drawn in both modes. The caption is a design aid, so a printed page
    // must show no text where the picture is missing.
    for (TDQDocMode mode : {dqdmDesigning, dqdmPrinting}) {
        TPictureTestReport report(mode);
        TDQPictureView v;
        v.SetParentReport(&report);
        v.SetspBounds(0, 0, 100, 50);
        TRecordingCanvas canvas;
        v.Draw(&canvas);
        const QStringList texts = canvas.TextStrings();
        if (mode == dqdmDesigning) {
            // Guards the indexed reads that follow.
            ASSERT_EQ(texts.size(), 1);
            EXPECT_EQ(texts[0], QStringLiteral("[图片]"));
            EXPECT_EQ(canvas.Texts()[0].X, 20);
            EXPECT_EQ(canvas.Texts()[0].Y, 3);
        } else {
            EXPECT_TRUE(texts.isEmpty());
        }
    }
}

TEST(PictureView, RendersAt96Dpi)
{
    TPictureTestReport report(dqdmPrinting);
    TDQPictureView v;
    v.SetParentReport(&report);
    v.SetspBounds(10, 10, 100, 100);
    // 2 x 1 image, left red, right blue: drawn 100 x 50 at the top.
    QImage img(2, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img.setPixel(1, 0, qRgb(0, 0, 255));
    TBitmap bmp;
    bmp.SetImage(img);
    v.Picture()->SetGraphic(&bmp);
    QImage image(130, 130, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TQtCanvas canvas(&image);
        v.Draw(&canvas);
    }
    // The picture covers x 10 to 109 and y 10 to 59, with the colours meeting at x = 60. Smooth
    // scaling may blend near that line, so the samples are taken well away from it.
    EXPECT_EQ(image.pixel(20, 20), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(100, 50), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(50, 80), qRgb(255, 255, 255)); // below the picture
    EXPECT_EQ(image.pixel(5, 20), qRgb(255, 255, 255));  // left of the object
}

TEST(PictureViewFactory, TypeCodeOneCreatesThePicture)
{
    // Code 1 is the view's Typ and also the first byte PlaceOnEndPage writes, so the three must
    // stay equal for stored pages to create the right class.
    EXPECT_EQ(DQCreateObject(1, QString())->ClassType(), TDQPictureView::StaticClass());
}
