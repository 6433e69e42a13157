#pragma once
// TDQReportView: the base of every printed object and band. Adds band
// alignment, shift/stretch links, the display format, the object stream in
// its template and prepared-page forms, and the frame drawing the
// subclasses call from their Draw. TDQStretcheableView is the base of the
// objects whose height can grow.
#include <QString>
#include <cstdint>

#include "report/model/DisplayFormat.h"
#include "report/model/View.h"

class TDQAtomWriter;

enum TDQBandAlign { dqbaNone, dqbaLeft, dqbaRight, dqbaBottom, dqbaTop, dqbaCenter };
const TTypeInfo *TypeInfoDQBandAlign();

enum TDQExportMode { dqemText, dqemRtf, dqemPicture };
enum TDQDrawMode { dqdmAll, dqdmAfterCalcHeight, dqdmPart };

// Click on an object in the preview: the object, the mouse button (0 left,
// 1 right, 2 middle), the shift state (bits of ssShift, ssAlt, ssCtrl,
// ssLeft, ssRight, ssMiddle), var modified: the handler changed the page's
// objects.
using TDQPreviewClickEvent = TEvent<TObject *, int32_t, int32_t, bool &>;
// Click on an object's link in the preview: the object.
using TDQPreviewClickUrlEvent = TEvent<TObject *>;
const TTypeInfo *TypeInfoDQPreviewClickEvent();
const TTypeInfo *TypeInfoDQPreviewClickUrlEvent();

// Newest object stream version written.
constexpr uint16_t DQReportViewVersion = 15;

class TDQReportView : public TDQView
{
    DQ_CLASS(TDQReportView, TDQView)
public:
    TDQReportView();
    ~TDQReportView() override;

    // --- overrides of TDQView -------------------------------------------
    void Prepare() override;
    TRegion GetClipRgn(TDQRgnType RgnType) override;
    // Reads the view part (versions 0..15 and above); subclasses read
    // their own fields after calling this.
    void LoadFromStream(TStream *Stream) override;
    // Writes the view part at version 15.
    void SaveToStream(TStream *Stream) override;
    void DumpFields(QStringList &Lines) override;

    // --- virtual operations added, in slot order --------------------------
    virtual void ShowFrame();
    virtual void PlaceOnEndPage(TStream *Stream);
    // One record of a prepared page: type byte, class name of an add-in
    // object, the object's stream.
    void WriteToEndPage(TStream *Stream);
    virtual void GetEndPageData(TStream *) {}
    virtual void GetBlob() {}
    virtual void ExportData() {}
    virtual TDQExportMode GetExportMode() { return dqemPicture; }
    virtual QString GetExportData() { return QString(); }
    // A picture of the object (spWidth + 1 by spHeight + 1 pixels), with or
    // without its frame; the caller owns it.
    virtual std::unique_ptr<TBitmap> GetExportPicture(bool WithFrame);

    // --- drawing helpers for the subclasses -------------------------------
    // Stores the canvas, makes the object current and aligns it to its band.
    void BeginDraw(TCanvas *aCanvas);
    void SetFactorFont(TCanvas *aCanvas);
    int GetFactorSize(int Size) const;

    // --- output -------------------------------------------------------------
    void ExpandVariables(QString &Text);
    void ExpandUrl();

    // --- properties ---------------------------------------------------------
    // Index 0 left gap, 1 top gap.
    double GetGapX(int Index) const;
    void SetGapX(int Index, double Value);
    int GetspGapX(int Index) const;
    void SetspGapX(int Index, int Value);
    QString GetDataField() const;
    virtual void SetDataField(const QString &Value);
    QString DisplayFormat() const { return FDisplayFormat; }
    virtual void SetDisplayFormat(const QString &Value);
    QString ShiftWith() const { return FShiftWith; }
    void SetShiftWith(const QString &Value);
    QString StretchWith() const { return FStretchWith; }
    void SetStretchWith(const QString &Value);
    TDQBandAlign BandAlign() const { return FBandAlign; }
    void SetBandAlign(TDQBandAlign Value) { FBandAlign = Value; }
    double GetLeftProp() const { return GetLeft(0); }
    void SetLeftProp(double V) { SetLeft(0, V); }
    double GetTopProp() const { return GetLeft(1); }
    void SetTopProp(double V) { SetLeft(1, V); }
    double GetWidthProp() const { return GetLeft(2); }
    void SetWidthProp(double V) { SetLeft(2, V); }
    double GetHeightProp() const { return GetLeft(3); }
    void SetHeightProp(double V) { SetLeft(3, V); }
    bool GetVisibleProp() const { return FVisible; }
    void SetVisibleProp(bool V) { FVisible = V; }

    bool GetPrintFrame() const { return GetFlag(DQFlagPrintFrame); }
    void SetPrintFrame(bool Value) { SetFlag(DQFlagPrintFrame, Value); }
    bool GetPrintable() const { return GetFlag(DQFlagPrintable); }
    void SetPrintable(bool Value) { SetFlag(DQFlagPrintable, Value); }
    bool GetTextOnly() const { return GetFlag(DQFlagTextOnly); }
    void SetTextOnly(bool Value) { SetFlag(DQFlagTextOnly, Value); }
    bool GetReprintOnOverFlow() const { return GetFlag(DQFlagReprintOnOverFlow); }
    void SetReprintOnOverFlow(bool Value) { SetFlag(DQFlagReprintOnOverFlow, Value); }
    bool GetParentWidth() const { return GetFlag(DQFlagParentWidth); }
    void SetParentWidth(bool Value) { SetFlag(DQFlagParentWidth, Value); }
    bool GetParentHeight() const { return GetFlag(DQFlagParentHeight); }
    void SetParentHeight(bool Value) { SetFlag(DQFlagParentHeight, Value); }
    bool GetShowAtNewColumn() const { return (FNewFlags & DQNewFlagNoShowAtNewColumn) == 0; }
    void SetShowAtNewColumn(bool Value)
    {
        FNewFlags &= ~DQNewFlagNoShowAtNewColumn;
        if (!Value)
            FNewFlags |= DQNewFlagNoShowAtNewColumn;
    }

    // --- fields -------------------------------------------------------------
    bool FNeedPrint = false;
    int32_t FmmOldTop = 0;
    int32_t FmmOldHeight = 0;
    TDQBandAlign FBandAlign = dqbaNone;
    QString FShiftWith;
    QString FStretchWith;
    TNotifyEvent FOnBeforePrint;
    TNotifyEvent FOnBeforeCalc;
    TNotifyEvent FOnAfterCalc;
    TDQPreviewClickEvent FOnPreviewClick;
    TDQPreviewClickUrlEvent FOnPreviewClickUrl;
    TDQReportView *FStretchWithView = nullptr;
    TDQReportView *FShiftWithView = nullptr;
    bool FUseBandHeight = false;
    QString FSubReportName;
    QString FDisplayFormat;
    TDQFormat FormatFlag;
    bool OutputOnly = false;
    // Version of the view part last read (subclasses may consult it).
    int FViewVersion = DQReportViewVersion;

protected:
    // Is the object a text object whose style name a fill or format change
    // clears (the text classes answer true).
    virtual bool IsTextObject() const { return false; }
    virtual void ClearStyleName() {}

private:
    // LoadFromStream's parts: the fixed-width run after the name in one
    // look (false when it cannot be taken so), and what follows that run.
    bool ReadFixedPart(TStream *Stream);
    void ReadRest(TStream *Stream, int ver);
    // SaveToStream's part after the name: that run, written in one piece.
    void WriteFixedPart(TDQAtomWriter &Atoms);
};

// The font the picture and outline objects write their design-time captions
// in: the program's own texts for it, with safe fallbacks.
void SetDesignFont(TFont *Font);

class TDQStretcheableView : public TDQReportView
{
    DQ_CLASS(TDQStretcheableView, TDQReportView)
public:
    TDQStretcheableView();

    virtual int CalcHeight() = 0;
    virtual int RemainHeight() = 0;
    virtual void GetMemoVariables() = 0;

    bool GetStretchedProp() const { return GetStretched(); }
    void SetStretchedProp(bool V) { SetStretched(V); }
    bool GetStretchedMaxProp() const { return GetStretchedMax(); }
    void SetStretchedMaxProp(bool V) { SetStretchedMax(V); }

    TDQDrawMode DrawMode = dqdmAll;
    int32_t CalculatedHeight = 0;
    int32_t ActualHeight = 0;
};
