#pragma once
// The text object: fixed text, text with bracketed expressions, a data
// field's value or text with font tags. Holds its font, alignment,
// spacing, rotation and font scaling, reads and writes its own fields of the
// object stream, wraps its lines at scale 1 and draws them (the layout
// itself is TDQMemoLayout).
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "platform/core/Strings.h"
#include "platform/gui/Graphics.h"
#include "report/model/MemoLayout.h"
#include "report/model/ReportView.h"
#include "report/model/Styles.h"

class TDQCustomMemoView;

// A member object made on first use, set up by Init. The text object's
// highlight is only ever written in the template form of the stream: a
// copy read back from a prepared page to be drawn never makes it.
template <class T, void (*Init)(T &)>
class TDQMadeOnUse
{
public:
    T *get() const
    {
        if (!FValue) {
            FValue = std::make_unique<T>();
            Init(*FValue);
        }
        return FValue.get();
    }
    T *operator->() const { return get(); }
    T &operator*() const { return *get(); }

private:
    mutable std::unique_ptr<T> FValue;
};

void DQInitMemoHighlight(TDQHighlight &Highlight);

constexpr uint16_t DQMemoViewVersion = 5;

// Flag bits of the text object (FFlags; FNewFlags for AutoAddBlank).
constexpr uint32_t DQFlagWordWrap = 0x1;
constexpr uint32_t DQFlagWordBreak = 0x2;
constexpr uint32_t DQFlagAutoWidth = 0x4;
constexpr uint32_t DQFlagDBFieldOnly = 0x8;
constexpr uint32_t DQFlagSuppressRepeated = 0x10;
constexpr uint32_t DQFlagUnderlines = 0x40;
constexpr uint32_t DQFlagRtlReading = 0x80;
constexpr uint32_t DQFlagMergeRepeated = 0x100;
constexpr uint32_t DQFlagMangeTag = 0x800;
constexpr uint32_t DQFlagExportAsNumber = 0x1000;
constexpr uint32_t DQFlagIsCurrency = 0x4000;
constexpr uint32_t DQFlagCharWrap = 0x8000;
constexpr uint32_t DQFlagPrintAtAppendBlank = 0x1000000;

// Suppression and merging of repeated values.
class TDQRepeatedOptions : public TPersistent
{
    DQ_CLASS(TDQRepeatedOptions, TPersistent)
public:
    TDQRepeatedOptions() = default;
    void Assign(TPersistent *Source) override;

    QString MasterMemoView() const { return FMasterMemoView; }
    void SetMasterMemoView(const QString &Value) { FMasterMemoView = Value; }
    bool SuppressRepeated() const { return FSuppressRepeated; }
    void SetSuppressRepeated(bool Value) { FSuppressRepeated = Value; }
    bool MergeRepeated() const { return FMergeRepeated; }
    void SetMergeRepeated(bool Value) { FMergeRepeated = Value; }
    bool MergeStretchedHeight() const { return FMergeStretchedHeight; }
    void SetMergeStretchedHeight(bool Value) { FMergeStretchedHeight = Value; }

    QString FMasterMemoView;
    bool FSuppressRepeated = false;
    bool FMergeRepeated = false;
    bool FMergeStretchedHeight = false;
};

class TDQCustomMemoView : public TDQStretcheableView
{
    DQ_CLASS(TDQCustomMemoView, TDQStretcheableView)
public:
    TDQCustomMemoView();
    ~TDQCustomMemoView() override;

    // --- overrides ---------------------------------------------------------
    bool GetPropValue(TObject *aObject, const QString &aPropName, Variant &aValue,
                      const QList<Variant> &aArgs = {}) override;
    bool SetPropValue(TObject *aObject, const QString &aPropName, const Variant &aValue) override;
    void CalcGaps() override;
    void RestoreCoord() override;
    void LoadFromStream(TStream *Stream) override;
    void SaveToStream(TStream *Stream) override;
    void Draw(TCanvas *aCanvas) override;
    void DumpFields(QStringList &Lines) override;
    void ExportData() override;
    TDQExportMode GetExportMode() override { return dqemText; }
    QString GetExportData() override;
    void SetFillColor(TColor Value) override;
    // --- values and placement during a build ----------------------------------
    // Before a build pass: the highlight condition compiled, the master
    // object of repeated values found.
    void Prepare() override;
    // The working lines for the current record: events, the bound field or
    // the expanded template lines. Nothing while the lines of a height
    // calculation or of a split part are in use.
    void GetMemoVariables() override;
    // The template lines with their bracketed expressions replaced.
    virtual void ExpandMemoVariables();
    void GetBlob() override;
    // Height (thousandths of a millimetre) the expanded, wrapped text needs;
    // the working lines keep the wrapped text for the placement.
    int CalcHeight() override;
    // Height the working lines still need after a part was placed.
    int RemainHeight() override;
    // Writes the object (in split mode the part that fits) to a prepared
    // page; suppresses or merges a repeated value.
    void PlaceOnEndPage(TStream *Stream) override;
    // The current value joins the copy placed before it into one cell.
    bool CanMergeCell();
    // Forgets the last placed value, so the next one prints again.
    void ResetRepeatedValue();
    // Lines of the working lines a split part of the current height holds
    // when it stands at aPlacedTop on the page: the pixel rows its
    // rectangle gets there are those it is drawn in.
    int LinesThatFit(int32_t aPlacedTop);
    virtual void CalcGeneratedData() {}

    // --- text layout -------------------------------------------------------
    // Wraps the working text into the shown lines (shrinking the font to
    // fit when the memo scales by height) and records their height.
    void WrapMemo(bool MarkJustify);
    void Set_AutoWidth();
    void ShowMemo();
    void AssignFont(TCanvas *aCanvas);
    void ShowUnderLines();

    // --- properties ----------------------------------------------------------
    TFont *Font() const { return FFont.get(); }
    void SetFont(TFont *Value);
    TDQHighlight *Highlight() const { return FHighlight.get(); }
    void SetHighlight(TDQHighlight *Value) { FHighlight->Assign(Value); }
    TDQRepeatedOptions *RepeatedOptions() const { return FRepeatedOptions.get(); }
    void SetRepeatedOptions(TDQRepeatedOptions *Value);
    TDQHAlign HAlign() const { return FHAlign; }
    void SetHAlign(TDQHAlign Value);
    TDQVAlign VAlign() const { return FVAlign; }
    void SetVAlign(TDQVAlign Value);
    QString StyleName() const { return FStyleName; }
    void SetStyleName(const QString &Value);
    void ApplyStyle(TDQTextStyle *Style);
    TStringList *SaveHtmlTagList();

    bool GetWordWrap() const { return GetFlag(DQFlagWordWrap); }
    void SetWordWrap(bool V) { SetFlag(DQFlagWordWrap, V); }
    bool GetWordBreak() const { return GetFlag(DQFlagWordBreak); }
    void SetWordBreak(bool V) { SetFlag(DQFlagWordBreak, V); }
    bool GetAutoWidth() const { return GetFlag(DQFlagAutoWidth); }
    void SetAutoWidth(bool V) { SetFlag(DQFlagAutoWidth, V); }
    bool GetDBFieldOnly() const { return GetFlag(DQFlagDBFieldOnly); }
    void SetDBFieldOnly(bool V) { SetFlag(DQFlagDBFieldOnly, V); }
    bool GetUnderlines() const { return GetFlag(DQFlagUnderlines); }
    void SetUnderlines(bool V) { SetFlag(DQFlagUnderlines, V); }
    bool GetMangeTag() const { return GetFlag(DQFlagMangeTag); }
    void SetMangeTag(bool V) { SetFlag(DQFlagMangeTag, V); }
    bool GetExportAsNumber() const { return GetFlag(DQFlagExportAsNumber); }
    void SetExportAsNumber(bool V) { SetFlag(DQFlagExportAsNumber, V); }
    bool GetIsCurrency() const { return GetFlag(DQFlagIsCurrency); }
    void SetIsCurrency(bool V) { SetFlag(DQFlagIsCurrency, V); }
    bool GetCharWrap() const { return GetFlag(DQFlagCharWrap); }
    void SetCharWrap(bool V) { SetFlag(DQFlagCharWrap, V); }
    bool GetPrintAtAppendBlank() const { return GetFlag(DQFlagPrintAtAppendBlank); }
    void SetPrintAtAppendBlank(bool V) { SetFlag(DQFlagPrintAtAppendBlank, V); }
    bool GetAutoAddBlank() const { return (FNewFlags & DQNewFlagAutoAddBlank) != 0; }
    void SetAutoAddBlank(bool V)
    {
        FNewFlags &= ~DQNewFlagAutoAddBlank;
        if (V)
            FNewFlags |= DQNewFlagAutoAddBlank;
    }

    // Published view properties.
    double GetGapLeft() const { return GetGapX(0); }
    void SetGapLeft(double V) { SetGapX(0, V); }
    double GetGapTop() const { return GetGapX(1); }
    void SetGapTop(double V) { SetGapX(1, V); }
    TDQFrameLine *LeftFrame() const { return FLeftFrame.get(); }
    void SetLeftFrame(TDQFrameLine *V) { FLeftFrame->Assign(V); }
    TDQFrameLine *TopFrame() const { return FTopFrame.get(); }
    void SetTopFrame(TDQFrameLine *V) { FTopFrame->Assign(V); }
    TDQFrameLine *RightFrame() const { return FRightFrame.get(); }
    void SetRightFrame(TDQFrameLine *V) { FRightFrame->Assign(V); }
    TDQFrameLine *BottomFrame() const { return FBottomFrame.get(); }
    void SetBottomFrame(TDQFrameLine *V) { FBottomFrame->Assign(V); }
    TDQShadowStyle *ShadowStyle() const { return FShadowStyle.get(); }
    void SetShadowStyle(TDQShadowStyle *V) { FShadowStyle->Assign(V); }
    TStringList *MemoProp() const { return FMemo.get(); }
    void SetMemoProp(TStringList *V) { SetMemo(V); }
    TBrushStyle GetBrushStyle() const { return FBrushStyle; }
    void SetBrushStyle(TBrushStyle V) { FBrushStyle = V; }
    int GetCursor() const { return FCursor; }
    void SetCursor(int V) { FCursor = static_cast<int16_t>(V); }
    int GetTabOrder() const { return FTabOrder; }
    void SetTabOrder(int V) { FTabOrder = V; }

    // Plain fields behind published properties.
    int GetLineSpacing() const { return FLineSpacing; }
    void SetLineSpacing(int V) { FLineSpacing = V; }
    int GetCharacterSpacing() const { return FCharacterSpacing; }
    void SetCharacterSpacing(int V) { FCharacterSpacing = V; }
    TDQRotationType GetRotationType() const { return FRotationType; }
    void SetRotationType(TDQRotationType V) { FRotationType = V; }
    TDQScaleFontType GetScaleFontType() const { return FScaleFontType; }
    void SetScaleFontType(TDQScaleFontType V) { FScaleFontType = V; }
    int GetFontScaleWidth() const { return FFontScaleWidth; }
    void SetFontScaleWidth(int V) { FFontScaleWidth = V; }
    int GetDisplayBeginLine() const { return FDisplayBeginLine; }
    void SetDisplayBeginLine(int V) { FDisplayBeginLine = V; }
    int GetDisplayEndLine() const { return FDisplayEndLine; }
    void SetDisplayEndLine(int V) { FDisplayEndLine = V; }

    // --- fields, in declaration order ------------------------------------------
    int32_t FDisplayBeginLine = -1;
    int32_t FDisplayEndLine = -1;
    TDQCustomMemoView *FMasterView = nullptr;
    TOwnedInline<TStringList> FSMemo;
    TOwnedInline<TFont> FFont;
    TDQMadeOnUse<TDQHighlight, DQInitMemoHighlight> FHighlight;
    int32_t FLineSpacing = 2;
    int32_t FCharacterSpacing = 0;
    TDQRotationType FRotationType = dqrtNone;
    TDQScaleFontType FScaleFontType = dqstNone;
    TOwnedInline<TDQRepeatedOptions> FRepeatedOptions;
    TDQHAlign FHAlign = dqhLeft;
    TDQVAlign FVAlign = dqvTop;
    int32_t FFontScaleWidth = 0;
    QString FLastValue;
    QString FLastValue1;
    int32_t FLastValuePage = -1;
    bool FLastValueChanged = false;
    QString FStyleName;
    int32_t FVHeight = 0;
    int32_t FLastStreamPosition = 0;
    int32_t FmmLastTop = 0;
    std::unique_ptr<TStringList> FSaveHtmlTagList;
    int32_t CurStrNo = 0;
    int32_t LineHeight = 0;
    bool FFlagPlaceOnEndPage = false;
    bool Exporting = false;
    // Version of the text fields last read.
    int FMemoVersion = DQMemoViewVersion;
    // End of the last written copy in its stream: a merge rewrites that
    // copy only when the new one has exactly its size.
    int64_t FLastStreamEnd = 0;

protected:
    bool IsTextObject() const override { return true; }
    void ClearStyleName() override { FStyleName.clear(); }
    // Reports one output line to the report's export relay.
    virtual void DoExportLine(int X, int Y, const QString &Text);
    // The highlight condition holds for the current record (an evaluation
    // error goes to the report and counts as false).
    bool HighlightHolds();
    // The calculated text takes its value before it is measured.
    virtual void RefreshValue() {}

private:
    // LoadFromStream's fixed-width runs in one look each (false when they
    // cannot be taken so: nothing is read then).
    bool ReadFontRun(TStream *Stream);
    bool ReadPrintedTail(TStream *Stream);
    bool ReportDesigning() const;
    // Geometry false: only the text options, for deciding about wrapping.
    TDQMemoLayout NewLayout(bool Geometry = true);
    void FillLayout(TDQMemoLayout &Layout, bool Geometry);

    // Drawing without copies of the working lines (on a layout of the
    // caller's, which is filled in again; with Filled, it holds the text
    // options of this pass already and only what the pass changed in them,
    // the scaled character width and the wrapping state, is taken again).
    void ShowMemoLines(const QStringList &Lines);
    void ShowMemoLines(TDQMemoLayout &Layout, const QStringList &Lines, bool Filled = false);
};

class TDQMemoView : public TDQCustomMemoView
{
    DQ_CLASS(TDQMemoView, TDQCustomMemoView)
public:
    // Not defaulted: "new TDQMemoView()" (the class factory) would then
    // clear the whole object before the constructors set every field
    // anyway, and every object of a prepared page read back is made so.
    TDQMemoView() {}
    bool DrawAsPicture() override { return false; }
};
