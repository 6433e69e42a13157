/*
 * Implements the picture object of a report: getting its image from a file or a dataset blob,
 * fitting it into the object's rectangle, drawing it and streaming it. GetBlob passes field bytes
 * to DQLoadBlobPicture, which strips wrappers, recognises the format and fills FPicture;
 * PlaceOnEndPage resolves file names, runs the before-print hooks and writes the object to the
 * page stream. With UseTempFile set, the image may live in a temporary file while FPicture is
 * empty, so Draw and SaveToStream fetch it from there. LoadFromStream and SaveToStream must keep
 * the same field order.
 */
#include "report/model/PictureView.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "platform/core/Rounding.h"
#include "platform/core/StringTable.h"
#include "platform/core/SysUtils.h"
#include "report/interp/ScriptValues.h"
#include "report/model/Dataset.h"
#include "report/model/LibrarySettings.h"
#include "report/model/PictureDraw.h"
#include "report/model/ObjectFactory.h"
#include "report/model/ReportStream.h"

namespace {

QString EnumName(const char *s) { return QString::fromLatin1(s); }

} // namespace

const TTypeInfo *TypeInfoDQPictureSource()
{
    // A name's position is its ordinal, the number also written to streams: dqpsFileName is 1.
    // Reordering the names would change what stored reports mean.
    static const TTypeInfo *t = EnumTypeInfo(QStringLiteral("TDQPictureSource"),
                                             {EnumName("dqpsPicture"), EnumName("dqpsFileName"), EnumName("dqpsHttp")});
    return t;
}

const TTypeInfo *TypeInfoDQBlobType()
{
    static const TTypeInfo *t =
        EnumTypeInfo(QStringLiteral("TDQBlobType"), {EnumName("dqbtBitmap"), EnumName("dqbtMetafile"), EnumName("dqbtIcon"),
                                                    EnumName("dqbtJPEG"), EnumName("dqbtGIF"), EnumName("dqbtAuto")});
    return t;
}

const TTypeInfo *TypeInfoDQPictureFormat()
{
    static const TTypeInfo *t = EnumTypeInfo(QStringLiteral("TDQPictureFormat"),
                                             {EnumName("dqpfBorland"), EnumName("dqpfMicrosoft"), EnumName("dqpfAuto")});
    return t;
}

DQ_BEGIN_CLASS(TDQPictureView)
    b.Bool("UseTempFile", &Self::GetUseTempFile, &Self::SetUseTempFile, false);
    // The final 5 is the default, dqbtAuto, counted from 0 in TypeInfoDQBlobType.
    b.Ord("BlobType", TypeInfoDQBlobType(), &Self::BlobType, &Self::SetBlobType, 5);
    b.Ord("PictureFormat", TypeInfoDQPictureFormat(), &Self::PictureFormat, &Self::SetPictureFormat, 0);
    b.Str("DataField", &Self::DataField, &Self::SetDataFieldProp);
    b.Obj("Picture", TPicture::StaticClass(), &Self::Picture, &Self::SetPicture);
    b.Bool("PictureCenter", &Self::GetPictureCenter, &Self::SetPictureCenter, false);
    // The constructor sets ratio and stretching to true as well; keep these defaults in step with
    // it.
    b.Bool("PictureRatio", &Self::GetPictureRatio, &Self::SetPictureRatio, true);
    b.Bool("PictureStretched", &Self::GetPictureStretched, &Self::SetPictureStretched, true);
    b.Bool("Transparent", &Self::GetTransparent, &Self::SetTransparent, false);
    b.Bool("DirectDraw", &Self::GetDirectDraw, &Self::SetDirectDraw, false);
    b.Ord("PictureSource", TypeInfoDQPictureSource(), &Self::PictureSource, &Self::SetPictureSource, 0);
    b.Bool("ReprintOnOverFlow", &Self::GetReprintOnOverFlow, &Self::SetReprintOnOverFlow, false);
    b.Str("ShiftWith", &Self::ShiftWith, &Self::SetShiftWith);
    b.Ord("BandAlign", TypeInfoDQBandAlign(), &Self::BandAlign, &Self::SetBandAlign, 0);
    b.Ord("FillColor", TypeInfoColor(), &Self::FillColor, &Self::SetFillColor);
    b.Obj("LeftFrame", TDQFrameLine::StaticClass(), &Self::GetLeftFrame, &Self::SetLeftFrame);
    b.Obj("TopFrame", TDQFrameLine::StaticClass(), &Self::GetTopFrame, &Self::SetTopFrame);
    b.Obj("RightFrame", TDQFrameLine::StaticClass(), &Self::GetRightFrame, &Self::SetRightFrame);
    b.Obj("BottomFrame", TDQFrameLine::StaticClass(), &Self::GetBottomFrame, &Self::SetBottomFrame);
    b.Obj("ShadowStyle", TDQShadowStyle::StaticClass(), &Self::GetShadowStyle, &Self::SetShadowStyle);
    b.Str("ExpressionDelimiters", &Self::GetExpressionDelimiters, &Self::SetExpressionDelimiters);
    b.Str("Url", &Self::Url, &Self::SetUrl);
    b.Bool("Printable", &Self::GetPrintable, &Self::SetPrintable, true);
    b.Bool("ParentHeight", &Self::GetParentHeight, &Self::SetParentHeight, false);
    b.Bool("ParentWidth", &Self::GetParentWidth, &Self::SetParentWidth, false);
    // The event field belongs to the base class TDQReportView, so its member pointer is cast to
    // one of this class.
    b.Event("OnPreviewClick", TypeInfoDQPreviewClickEvent(),
            static_cast<TDQPreviewClickEvent Self::*>(&TDQReportView::FOnPreviewClick));
    b.Event("OnPreviewClickUrl", TypeInfoDQPreviewClickUrlEvent(),
            static_cast<TDQPreviewClickUrlEvent Self::*>(&TDQReportView::FOnPreviewClickUrl));
DQ_END_CLASS

namespace {

const uchar *U(const QByteArray &b) { return reinterpret_cast<const uchar *>(b.constData()); }

// The sum is formed in 64 bits, so a large size read from the data cannot overflow and pass the
// test.
bool HasBytes(const QByteArray &b, qint64 at, qint64 count) { return at >= 0 && count >= 0 && at + count <= b.size(); }

// Neither reader checks bounds: callers must make sure with HasBytes or a size test that 2 or 4
// bytes are there. Unaligned positions are fine.
uint16_t Word(const QByteArray &b, int at) { return qFromLittleEndian<uint16_t>(U(b) + at); }
int32_t Int(const QByteArray &b, int at) { return qFromLittleEndian<int32_t>(U(b) + at); }

bool StartsWith(const QByteArray &b, int at, std::initializer_list<int> bytes)
{
    // Data too short for the signature simply does not match.
    if (!HasBytes(b, at, qint64(bytes.size())))
        return false;
    int i = at;
    for (int v : bytes)
        if (U(b)[i++] != uchar(v))
            return false;
    return true;
}

void PutInt(QByteArray &b, int32_t v)
{
    char raw[4];
    qToLittleEndian<int32_t>(v, raw);
    b.append(raw, 4);
}

void PutWord(QByteArray &b, uint16_t v)
{
    char raw[2];
    qToLittleEndian<uint16_t>(v, raw);
    b.append(raw, 2);
}

// The program cannot turn a Windows metafile into an enhanced one; it keeps
// the metafile and puts the placeable header in front that carries the
// extents (hundredths of a millimetre), so that its size is known.
QByteArray PlaceableMetafile(const QByteArray &Wmf, int XExt, int YExt)
{
    QByteArray out;
    PutInt(out, int32_t(0x9AC6CDD7u));
    PutWord(out, 0);
    // The box is stored as signed 16-bit values, so extents are limited to 32767 and negative ones
    // become 0.
    const uint16_t box[4] = {0, 0, uint16_t(std::clamp(XExt, 0, 0x7FFF)), uint16_t(std::clamp(YExt, 0, 0x7FFF))};
    for (uint16_t v : box)
        PutWord(out, v);
    // Units per inch: 2540 hundredths of a millimetre are one inch, so an extent of 5080 means 2
    // inches.
    PutWord(out, 2540);
    PutInt(out, 0);
    // The checksum is the XOR of the ten words written so far. It must be computed before it is
    // appended itself and before the metafile follows.
    uint16_t sum = 0;
    for (int i = 0; i + 1 < out.size(); i += 2)
        sum ^= Word(out, i);
    PutWord(out, sum);
    out.append(Wmf);
    return out;
}

// Where the pixels of a bitmap file made from the DIB start: after the
// file header, the info header and the colour table. Bitmap readers find
// the pixels through it, so it is filled in rather than left 0.
int32_t DibPixelOffset(const QByteArray &Dib)
{
    if (!HasBytes(Dib, 0, 4))
        return 0;
    const int32_t headerSize = Int(Dib, 0);
    // The old 12-byte header has 3-byte colour entries: with 8 bits per pixel the pixels start at
    // 14 + 12 + 768 = 794.
    if (headerSize == 12 && HasBytes(Dib, 0, 12)) {
        const int bits = Word(Dib, 10);
        return 14 + 12 + (bits <= 8 ? (1 << bits) * 3 : 0);
    }
    if (headerSize < 40 || !HasBytes(Dib, 0, 40))
        return 0;
    const int bits = Word(Dib, 14);
    const int32_t compression = Int(Dib, 16);
    const int32_t used = Int(Dib, 32);
    qint64 table = 0;
    // A colour count outside 1 to 256 means a full table: 8 bits and count 0 give 14 + 40 + 1024 =
    // 1078. A plain 24-bit image without a table gives 54. Headers longer than 40 bytes hold the
    // masks themselves, so the 12 extra bytes are added just for size 40.
    if (bits <= 8)
        table = qint64(used > 0 && used <= 256 ? used : (1 << std::min(bits, 8))) * 4;
    else if (compression == 3 && headerSize == 40)
        table = 12; // the three colour masks
    else if (used > 0 && used <= 256)
        table = qint64(used) * 4;
    return int32_t(14 + headerSize + table);
}

// KindOfTempFileType is the inverse and must change together with this. Whatever is not a
// metafile, icon or JPEG counts as a bitmap, type 0.
uint8_t TempFileTypeOf(TGraphic *Graphic)
{
    if (dynamic_cast<TMetafile *>(Graphic))
        return 1;
    if (dynamic_cast<TIcon *>(Graphic))
        return 2;
    if (dynamic_cast<TJPEGImage *>(Graphic))
        return 3;
    return 0;
}

TDQBlobType KindOfTempFileType(uint8_t Type)
{
    switch (Type) {
    case 1:
        return dqbtMetafile;
    case 2:
        return dqbtIcon;
    case 3:
        return dqbtJPEG;
    default:
        return dqbtBitmap;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Blob decoding.

int DQBlobHeaderOffset(const QByteArray &Blob)
{
    // The length must match as well as the four marker bytes: a 108-byte blob has to say 100.
    // Otherwise picture data that happens to begin with the same bytes would lose its first 8.
    if (Blob.size() >= 8 && StartsWith(Blob, 0, {0x01, 0x00, 0x00, 0x01}) && Int(Blob, 4) == Blob.size() - 8)
        return 8;
    return 0;
}

TDQBlobType DQRecognizeBlobKind(const QByteArray &Blob, int Start)
{
    // A Start outside the blob gives dqbtBitmap, the same answer as for unknown content.
    if (!HasBytes(Blob, Start, 0))
        return dqbtBitmap;
    const QByteArray head = Blob.mid(Start, 2);
    for (const char *sig : {"BM", "BA", "CI", "CP", "IC", "PT"})
        if (head == QByteArray(sig))
            return dqbtBitmap;
    // Reported as a bitmap because DQCreateGraphicOfKind has the bitmap class read GIF data too.
    if (Blob.mid(Start, 3) == QByteArray("GIF"))
        return dqbtBitmap;
    // Both the start marker and an end marker in the blob's last two bytes are required; otherwise
    // the data counts as a bitmap.
    if (StartsWith(Blob, Start, {0xFF, 0xD8}) && Blob.size() - Start > 4 &&
        StartsWith(Blob, Blob.size() - 2, {0xFF, 0xD9}))
        return dqbtJPEG;
    if (StartsWith(Blob, Start, {0x00, 0x00, 0x01, 0x00}))
        return dqbtIcon;
    if (StartsWith(Blob, Start, {0xD7, 0xCD, 0xC6, 0x9A}) || StartsWith(Blob, Start, {0x01, 0x00, 0x00, 0x00, 0x78, 0x00}))
        return dqbtMetafile;
    return dqbtBitmap;
}

// Takes the picture out of an embedded-object wrapper. Data is replaced only when the whole
// wrapper could be parsed; on false it is as it was, so the caller can still try it as a plain
// picture.
bool DQUnwrapEmbeddedObject(QByteArray &Data)
{
    // Header: signature, header size, object type, name/class lengths and
    // offsets, 4 more bytes (20 in all).
    if (Data.size() < 10 || !StartsWith(Data, 0, {0x15, 0x1C}))
        return false;
    const int headerSize = Word(Data, 2);
    const int32_t objectType = Int(Data, 4);
    // The class name follows three 4-byte fields after the header and ends with a zero byte.
    const qint64 classAt = qint64(headerSize) + 12;
    if (!HasBytes(Data, classAt, 1))
        return false;
    const int nul = Data.indexOf('\0', classAt);
    if (nul < 0)
        return false;
    const QByteArray className = Data.mid(classAt, nul - classAt);
    // 21 is the 12 bytes before the name, its zero byte and 8 bytes behind it. With a 30-byte
    // header and a name of 6 letters the size field is at 57.
    const qint64 sizeAt = qint64(headerSize) + className.size() + 21;
    if (!HasBytes(Data, sizeAt, 4))
        return false;
    const int32_t dataSize = Int(Data, int(sizeAt));
    // The stored size comes from the data, so it is checked against what is really there before
    // anything is cut out.
    if (dataSize < 0 || !HasBytes(Data, sizeAt + 4, dataSize))
        return false;
    QByteArray inner = Data.mid(sizeAt + 4, dataSize);

    if (objectType == 3 && className == "DIB") {
        // A DIB lacks the 14-byte file header that a bitmap file starts with; it is built here:
        // "BM", total size, two zero words and the pixel offset.
        QByteArray file("BM");
        PutInt(file, dataSize + 14);
        PutWord(file, 0);
        PutWord(file, 0);
        PutInt(file, DibPixelOffset(inner));
        inner.prepend(file);
    } else if (objectType == 3 && className == "METAFILEPICT") {
        if (inner.size() < 8)
            return false;
        // The extents are signed 16-bit values. The 8 bytes that hold them are dropped, as the
        // placeable header takes over their job.
        const int xExt = int16_t(Word(inner, 2));
        const int yExt = int16_t(Word(inner, 4));
        Data = PlaceableMetafile(inner.mid(8), xExt, yExt);
        return true;
    }
    // The content can carry the 8-byte blob prefix once more; it is removed only when "BM" follows
    // directly.
    if (StartsWith(inner, 0, {0x01, 0x00, 0x00, 0x01}) && inner.mid(8, 2) == QByteArray("BM"))
        inner.remove(0, 8);
    Data = inner;
    return true;
}

std::unique_ptr<TGraphic> DQCreateGraphicOfKind(TDQBlobType Kind)
{
    switch (Kind) {
    case dqbtMetafile:
        return std::make_unique<TMetafile>();
    case dqbtIcon:
        return std::make_unique<TIcon>();
    case dqbtJPEG:
        return std::make_unique<TJPEGImage>();
    default:
        // GIF has no class of its own: the bitmap reads it.
        return std::make_unique<TBitmap>();
    }
}

bool DQLoadBlobPicture(TPicture *Picture, const QByteArray &Blob, TDQBlobType Kind, TDQPictureFormat Format)
{
    // The order matters: prefix off, wrapper off, then recognition, which looks at the first bytes
    // of what is left.
    QByteArray data = Blob.mid(DQBlobHeaderOffset(Blob));
    // The result is ignored on purpose of the flow: a failed unwrapping leaves data unchanged and
    // it is loaded as it is.
    if (Format != dqpfBorland && StartsWith(data, 0, {0x15, 0x1C}))
        DQUnwrapEmbeddedObject(data);
    const TDQBlobType kind = Kind == dqbtAuto ? DQRecognizeBlobKind(data, 0) : Kind;

    // The picture is touched only after a load succeeded, so a failed attempt leaves nothing half
    // loaded behind.
    auto tryLoad = [&](TDQBlobType k) {
        std::unique_ptr<TGraphic> graphic = DQCreateGraphicOfKind(k);
        try {
            graphic->LoadFromBytes(data);
        } catch (const std::exception &) {
            return false;
        }
        Picture->SetGraphic(std::move(graphic));
        return true;
    };
    if (tryLoad(kind))
        return true;
    // A wrong or misjudged kind gets a second chance as a bitmap. Bitmap and GIF are left out
    // because they used the bitmap class already.
    if (kind != dqbtBitmap && kind != dqbtGIF && tryLoad(dqbtBitmap))
        return true;
    // Replaces the former image, so a record with a bad blob does not show the picture of the one
    // before.
    Picture->SetGraphic(std::make_unique<TBitmap>());
    return false;
}

// ---------------------------------------------------------------------------

TDQPictureView::TDQPictureView() : FPicture(std::make_unique<TPicture>())
{
    Typ = dqtcPicture;
    BaseName = QStringLiteral("Picture");
    SetPictureStretched(true);
    SetPictureRatio(true);
    SetTransparent(false);
}

TDQPictureView::~TDQPictureView()
{
    // The file is ours whether or not the flag is still set.
    if (!FTempFileName.isEmpty())
        QFile::remove(FTempFileName);
}

bool TDQPictureView::GetPropValue(TObject *aObject, const QString &aPropName, Variant &aValue,
                                  const QList<Variant> &aArgs)
{
    // The comparison is case-sensitive: only the upper-case name is answered here, other spellings
    // go on to the base class.
    if (aPropName == QStringLiteral("PICTURE")) {
        aValue = O2V(FPicture.get());
        return true;
    }
    return TDQReportView::GetPropValue(aObject, aPropName, aValue, aArgs);
}

QString TDQPictureView::GetViewCommon()
{
    const QString s = DQLoadStr(47228);
    // The built-in text stands in when the string table yields none.
    return s.isEmpty() ? QStringLiteral("[图片]") : s;
}

void TDQPictureView::ClearContents()
{
    FPicture->Clear();
    TDQReportView::ClearContents();
}

std::unique_ptr<TBitmap> TDQPictureView::GetExportPicture(bool)
{
    // The caller owns the copy; without a graphic it is an empty bitmap.
    auto bmp = std::make_unique<TBitmap>();
    if (FPicture->Graphic())
        bmp->Assign(FPicture->Graphic());
    return bmp;
}

void TDQPictureView::LoadFromTempFile(TPicture *Into) const
{
    // Does nothing without a file, so callers must still check what they got. The graphic is
    // loaded before it is handed over, so a failing load leaves Into unchanged.
    if (FTempFileName.isEmpty() || !QFileInfo::exists(FTempFileName))
        return;
    std::unique_ptr<TGraphic> graphic = DQCreateGraphicOfKind(KindOfTempFileType(FTempFileType));
    graphic->LoadFromFile(FTempFileName);
    Into->SetGraphic(std::move(graphic));
}

void TDQPictureView::ReleaseToTempFile()
{
    TGraphic *graphic = FPicture->Graphic();
    // An empty picture is not written, so an image already in the file is not overwritten with
    // nothing.
    if (!graphic || graphic->Empty())
        return;
    FTempFileType = TempFileTypeOf(graphic);
    // The name is kept, so later images of this object reuse the same file.
    if (FTempFileName.isEmpty())
        FTempFileName = DQGetTmpFileName();
    if (FTempFileName.isEmpty())
        return; // no temporary file to be had: keep the image in memory
    // Saved before the picture is cleared: if saving throws, the image is still in memory.
    graphic->SaveToFile(FTempFileName);
    FPicture->Clear();
}

void TDQPictureView::PlaceOnEndPage(TStream *Stream)
{
    BeginDraw(Canvas);
    // The hook and the expansion work on the copy FMemo1, so FMemo keeps the original text for the
    // next time.
    FMemo1->Assign(FMemo.get());
    if (TDQCustomReport *host = FParentReport) {
        QStringList lines;
        for (int i = 0; i < FMemo1->Count(); ++i)
            lines << FMemo1->Strings(i);
        host->InternalOnBeforePrint(lines, this);
        FMemo1->Clear();
        for (const QString &line : lines)
            FMemo1->Add(line);
    }
    // The source is settled after the report's hook, which may have changed the lines, and before
    // FOnBeforePrint, whose handler thus finds the picture loaded.
    if (!OutputOnly && FMemo1->Count() > 0) {
        if (FPictureSource == dqpsFileName) {
            QString name = FMemo1->Strings(0);
            ExpandVariables(name);
            // Cleared first, so an empty name or a missing file prints no picture instead of the
            // previous one.
            FPicture->Clear();
            if (!name.isEmpty() && QFileInfo(name).isFile())
                FPicture->LoadFromFile(name);
        } else if (FPictureSource == dqpsHttp) {
            // Nothing is fetched: an address yields an empty picture.
            QString address = FMemo1->Strings(0);
            ExpandVariables(address);
            FPicture->Clear();
        }
    }
    if (!OutputOnly && FOnBeforePrint)
        FOnBeforePrint(this);
    // Tested after the handlers, so that a script can hide the object; a hidden one writes nothing
    // at all.
    if (!FVisible)
        return;
    // The type byte, and for add-in objects the class name, come before the object's own data so
    // that a reader knows what to create.
    DQWriteByte(Stream, Typ);
    if (Typ == DQAddInObjectCode)
        DQWriteString(Stream, ClassName());
    SaveToStream(Stream);
}

void TDQPictureView::GetBlob()
{
    TDQCustomReport *host = FParentReport;
    // Each way without data clears the picture, or the image of the previous record would be shown
    // again.
    if (host && host->EmptyTable()) {
        FPicture->Clear();
        return;
    }
    // The cast also yields null when no dataset is set, so one test covers both cases.
    auto *dataset = dynamic_cast<TDQDataset *>(FDataSet);
    if (!dataset || dataset->FieldIsNull(FDataFieldName)) {
        FPicture->Clear();
        return;
    }
    TMemoryStream blob;
    dataset->AssignBlobFieldTo(FDataFieldName, &blob);
    // A failing load leaves an empty bitmap and is not reported.
    DQLoadBlobPicture(FPicture.get(), blob.Bytes(), FBlobType, FPictureFormat);
}

TRect TDQPictureView::PictureRect() const
{
    // As used here, GetspLeft gives left, top, width, height, right and bottom for 0 to 5.
    const int L = GetspLeft(0), T = GetspLeft(1);
    const int W = GetspLeft(2), H = GetspLeft(3);
    const int pw = FPicture->Width(), ph = FPicture->Height();
    if (!GetPictureStretched()) {
        const int w = int(Round(pw * FactorX));
        const int h = int(Round(ph * FactorY));
        int x = L, y = T;
        if (GetPictureCenter()) {
            // A picture larger than the object gets a negative shift and sticks out evenly: width
            // 160 in 100 moves it 30 to the left. Draw clips the excess.
            x += (W - w) / 2;
            y += (H - h) / 2;
        }
        return TRect{x, y, x + w, y + h};
    }
    // The size test prevents a division by zero; an empty picture takes the full rectangle below.
    if (GetPictureRatio() && pw != 0 && ph != 0) {
        const double kx = double(W) / pw;
        const double ky = double(H) / ph;
        int w, h;
        // The smaller factor wins, so the whole picture fits. A 400 x 100 picture in 200 x 100 has
        // factors 0.5 and 1: it becomes 200 x 50 and, when centred, starts 25 lower.
        if (kx >= ky) {
            h = H;
            w = int(Round(pw * ky));
        } else {
            w = W;
            h = int(Round(ph * kx));
        }
        int x = L, y = T;
        if (GetPictureCenter()) {
            x += (W - w) / 2;
            y += (H - h) / 2;
        }
        return TRect{x, y, x + w, y + h};
    }
    return TRect{L, T, GetspLeft(4), GetspLeft(5)};
}

void TDQPictureView::DrawPlaceholder()
{
    SetDesignFont(Canvas->Font());
    const int L = GetspLeft(0), T = GetspLeft(1);
    const TRect r{L, T, GetspLeft(4), GetspLeft(5)};
    Canvas->Brush()->SetStyle(bsClear);
    // The text starts at 20 to leave room for the 16-pixel mark drawn at 1.
    Canvas->TextRect(r, L + 20, T + 3, GetViewCommon());
    std::unique_ptr<TBitmap> mark = DQCreateBitmap(QStringLiteral("DQ_EMPTY"));
    Canvas->Draw(L + 1, T + 2, mark.get());
}

// Draws background, picture and frame. BeginDraw and CalcGaps are paired with RestoreCoord, and
// SaveState with RestoreState, on the normal path as well as after an exception, so a failed draw
// does not leave the coordinates or the canvas altered for the next object.
void TDQPictureView::Draw(TCanvas *aCanvas)
{
    BeginDraw(aCanvas);
    CalcGaps();
    const int level = Canvas->SaveState();
    bool fromTempFile = false;
    // The image goes back to the temporary file: when it came from there
    // the file already holds it.
    auto release = [&]() {
        if (fromTempFile)
            FPicture->Clear();
        else if (GetUseTempFile())
            ReleaseToTempFile();
    };
    try {
        TRect drawRect;
        _DrawRect(drawRect);
        // Only an empty picture is fetched, so an image in memory takes precedence over the file.
        if (GetUseTempFile() && (!FPicture->Graphic() || FPicture->Graphic()->Empty())) {
            LoadFromTempFile(FPicture.get());
            fromTempFile = FPicture->Graphic() != nullptr;
        }
        // The clip must be set before the background and picture are drawn, as an unstretched
        // picture can be larger than the object.
        Canvas->IntersectClipRect(drawRect);
        ShowBackGround();
        // Skips the picture when the gaps have turned the rectangle inside out.
        if (GetspLeft(4) >= GetspLeft(0) && GetspLeft(5) >= GetspLeft(1)) {
            TGraphic *graphic = FPicture->Graphic();
            if (!graphic || graphic->Empty()) {
                if (DocMode() == dqdmDesigning)
                    DrawPlaceholder();
            } else {
                // DQPrintGraphic may leave another copy mode behind, and its plain stretching
                // relies on the one set here. Outside printing that plain route is the one taken.
                const TCopyMode saved = Canvas->CopyMode();
                Canvas->SetCopyMode(GetTransparent() ? cmSrcAnd : cmSrcCopy);
                DQPrintGraphic(Canvas, PictureRect(), graphic, GetTransparent(), GetDirectDraw(),
                               DocMode() == dqdmPrinting);
                Canvas->SetCopyMode(saved);
            }
        }
    } catch (...) {
        Canvas->RestoreState(level);
        release();
        RestoreCoord();
        throw;
    }
    // Undone before ShowFrame, so the frame is not cut off by the picture's clip region.
    Canvas->RestoreState(level);
    release();
    ShowFrame();
    RestoreCoord();
}

void TDQPictureView::LoadFromStream(TStream *Stream)
{
    TDQReportView::LoadFromStream(Stream);
    // Reads what SaveToStream wrote, in the same order. Version 0 data has neither blob type nor
    // picture format and gets fixed values instead; reading them regardless would consume bytes of
    // whatever follows.
    const uint16_t version = DQReadWord(Stream);
    FPictureSource = DQReadEnum(Stream, dqpsHttp, "picture source");
    DQLoadPicture(Stream, FPicture.get());
    if (version >= 1) {
        FBlobType = DQReadEnum(Stream, dqbtAuto, "blob type");
        FPictureFormat = DQReadEnum(Stream, dqpfAuto, "picture format");
    } else {
        FBlobType = dqbtAuto;
        FPictureFormat = dqpfBorland;
    }
    // Moves the loaded image out of memory at once; Draw brings it back when needed.
    if (GetUseTempFile())
        ReleaseToTempFile();
}

void TDQPictureView::SaveToStream(TStream *Stream)
{
    TDQReportView::SaveToStream(Stream);
    // The two bytes at the end belong to version 1 and later; a new field needs a higher version
    // and a matching branch in LoadFromStream.
    DQWriteWord(Stream, DQPictureViewVersion);
    DQWriteByte(Stream, uint8_t(FPictureSource));
    // While the image lives in the temporary file the stream still carries it.
    TGraphic *graphic = FPicture->Graphic();
    if (GetUseTempFile() && (!graphic || graphic->Empty()) && !FTempFileName.isEmpty()) {
        // Loaded into a local picture, so saving does not bring the image back into FPicture.
        TPicture held;
        LoadFromTempFile(&held);
        DQWritePicture(Stream, &held);
    } else {
        DQWritePicture(Stream, FPicture.get());
    }
    DQWriteByte(Stream, uint8_t(FBlobType));
    DQWriteByte(Stream, uint8_t(FPictureFormat));
}

void TDQPictureView::DumpFields(QStringList &Lines)
{
    TDQReportView::DumpFields(Lines);
    TGraphic *graphic = FPicture->Graphic();
    // Enumerations are listed as ordinals, and a missing graphic as "(none)".
    Lines << QStringLiteral("PictureSource=%1").arg(int(FPictureSource))
          << QStringLiteral("Picture=%1 %2x%3")
                 .arg(graphic ? graphic->ClassName() : QStringLiteral("(none)"))
                 .arg(FPicture->Width())
                 .arg(FPicture->Height())
          << QStringLiteral("BlobType=%1").arg(int(FBlobType))
          << QStringLiteral("PictureFormat=%1").arg(int(FPictureFormat));
}
