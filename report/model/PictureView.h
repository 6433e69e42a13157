#pragma once
// The picture object: an image stored in the template, an image file named
// by its text, or the image in a blob field (whose kind it can recognise
// from the first bytes). It scales the image into its rectangle, keeping
// the aspect ratio or centring it on request.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

#include "platform/gui/Picture.h"
#include "report/model/ReportView.h"

enum TDQPictureSource { dqpsPicture, dqpsFileName, dqpsHttp };
enum TDQBlobType { dqbtBitmap, dqbtMetafile, dqbtIcon, dqbtJPEG, dqbtGIF, dqbtAuto };
enum TDQPictureFormat { dqpfBorland, dqpfMicrosoft, dqpfAuto };
const TTypeInfo *TypeInfoDQPictureSource();
const TTypeInfo *TypeInfoDQBlobType();
const TTypeInfo *TypeInfoDQPictureFormat();

constexpr uint16_t DQPictureViewVersion = 1;

// Flag bits of the picture object.
constexpr uint32_t DQFlagPictureCenter = 0x01;
constexpr uint32_t DQFlagPictureRatio = 0x02;
constexpr uint32_t DQFlagPictureStretched = 0x04;
constexpr uint32_t DQFlagDirectDraw = 0x08;
constexpr uint32_t DQFlagUseTempFile = 0x10;

// --- blob decoding (pure functions over the blob's bytes) ---------------

// 8 when the blob starts with the words 1 and 0x0100 followed by an int32
// equal to its size - 8 (a header some database tools write), else 0.
int DQBlobHeaderOffset(const QByteArray &Blob);
// The kind of the image at Start by its first bytes; anything unknown is
// taken as a bitmap.
TDQBlobType DQRecognizeBlobKind(const QByteArray &Blob, int Start);
// Unpacks the image inside an embedded-object wrapper (starts 15 1C).
// False, and Data unchanged, when the wrapper is damaged: any offset or
// size outside the blob means the data is not recognised.
bool DQUnwrapEmbeddedObject(QByteArray &Data);
// Loads the blob's image into Picture as the object would: header and
// wrapper removed by Format, kind from Kind (dqbtAuto: recognised). A kind
// that fails is retried as a bitmap; when that fails too the picture holds
// an empty bitmap and false is returned.
bool DQLoadBlobPicture(TPicture *Picture, const QByteArray &Blob, TDQBlobType Kind, TDQPictureFormat Format);
// A new empty graphic of the kind (a bitmap for GIF and auto).
std::unique_ptr<TGraphic> DQCreateGraphicOfKind(TDQBlobType Kind);

class TDQPictureView : public TDQReportView
{
    DQ_CLASS(TDQPictureView, TDQReportView)
public:
    TDQPictureView();
    ~TDQPictureView() override;

    bool GetPropValue(TObject *aObject, const QString &aPropName, Variant &aValue,
                      const QList<Variant> &aArgs = {}) override;
    QString GetViewCommon() override;
    void ClearContents() override;
    // The picture itself (the frame is not part of it).
    std::unique_ptr<TBitmap> GetExportPicture(bool WithFrame) override;

    void PlaceOnEndPage(TStream *Stream) override;
    // Loads the image of the bound blob field for the current record.
    void GetBlob() override;
    void Draw(TCanvas *aCanvas) override;
    void LoadFromStream(TStream *Stream) override;
    void SaveToStream(TStream *Stream) override;
    void DumpFields(QStringList &Lines) override;

    // The rectangle the image is drawn into, from the scaled geometry
    // (between CalcGaps and RestoreCoord).
    TRect PictureRect() const;

    TPicture *Picture() const { return FPicture.get(); }
    void SetPicture(TPicture *Value) { FPicture->Assign(Value); }
    TDQPictureSource PictureSource() const { return FPictureSource; }
    void SetPictureSource(TDQPictureSource Value) { FPictureSource = Value; }
    TDQBlobType BlobType() const { return FBlobType; }
    void SetBlobType(TDQBlobType Value) { FBlobType = Value; }
    TDQPictureFormat PictureFormat() const { return FPictureFormat; }
    void SetPictureFormat(TDQPictureFormat Value) { FPictureFormat = Value; }
    QString DataField() const { return GetDataField(); }
    void SetDataFieldProp(const QString &Value) { SetDataField(Value); }

    bool GetPictureCenter() const { return GetFlag(DQFlagPictureCenter); }
    void SetPictureCenter(bool Value) { SetFlag(DQFlagPictureCenter, Value); }
    bool GetPictureRatio() const { return GetFlag(DQFlagPictureRatio); }
    void SetPictureRatio(bool Value) { SetFlag(DQFlagPictureRatio, Value); }
    bool GetPictureStretched() const { return GetFlag(DQFlagPictureStretched); }
    void SetPictureStretched(bool Value) { SetFlag(DQFlagPictureStretched, Value); }
    bool GetDirectDraw() const { return GetFlag(DQFlagDirectDraw); }
    void SetDirectDraw(bool Value) { SetFlag(DQFlagDirectDraw, Value); }
    bool GetUseTempFile() const { return GetFlag(DQFlagUseTempFile); }
    void SetUseTempFile(bool Value) { SetFlag(DQFlagUseTempFile, Value); }

    TDQFrameLine *GetLeftFrame() const { return FLeftFrame.get(); }
    void SetLeftFrame(TDQFrameLine *Value) { FLeftFrame->Assign(Value); }
    TDQFrameLine *GetTopFrame() const { return FTopFrame.get(); }
    void SetTopFrame(TDQFrameLine *Value) { FTopFrame->Assign(Value); }
    TDQFrameLine *GetRightFrame() const { return FRightFrame.get(); }
    void SetRightFrame(TDQFrameLine *Value) { FRightFrame->Assign(Value); }
    TDQFrameLine *GetBottomFrame() const { return FBottomFrame.get(); }
    void SetBottomFrame(TDQFrameLine *Value) { FBottomFrame->Assign(Value); }
    TDQShadowStyle *GetShadowStyle() const { return FShadowStyle.get(); }
    void SetShadowStyle(TDQShadowStyle *Value) { FShadowStyle->Assign(Value); }
    QString GetExpressionDelimiters() const { return FExpressionDelimiters; }
    void SetExpressionDelimiters(const QString &Value) { FExpressionDelimiters = Value; }

    TDQPictureSource FPictureSource = dqpsPicture;
    TDQBlobType FBlobType = dqbtAuto;
    TDQPictureFormat FPictureFormat = dqpfBorland;
    // 0 bitmap, 1 metafile, 2 icon, 3 JPEG.
    uint8_t FTempFileType = 0;
    QString FTempFileName;
    std::unique_ptr<TPicture> FPicture;

private:
    // With UseTempFile: moves the image into the temporary file / back.
    void ReleaseToTempFile();
    void LoadFromTempFile(TPicture *Into) const;
    void DrawPlaceholder();
};
