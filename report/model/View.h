#pragma once
// TDQView: the base of every object placed on a page (text, pictures,
// lines, shapes, bands, sub-reports, dialog objects). It keeps the bounds in
// thousandths of a millimetre, the flags, frame lines, shadow, fill and the
// two texts; converts the bounds to the caller's unit; scales them for one
// paint (CalcGaps/RestoreCoord) and draws the background.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "platform/core/Stream.h"
#include "platform/core/Strings.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Region.h"
#include "platform/gui/Types.h"
#include "report/model/ObjectTypes.h"
#include "report/model/Persistent.h"
#include "report/model/ReportServices.h"
#include "report/model/Styles.h"
#include "report/model/Units.h"

class TDQView;

enum TDQRestriction { dqrtDontModify, dqrtDontSize, dqrtDontMove, dqrtDontDelete, dqrtDontEditMemo };
using TDQRestrictions = TSet<TDQRestriction>;
const TTypeInfo *TypeInfoDQRestrictions();

enum TDQStreamMode { dqsmDesigning, dqsmPrinting };
enum TDQRgnType { dqrtNormal, dqrtExtended };

// Common bits of FFlags (bits 0..15 belong to the subclasses).
constexpr uint32_t DQFlagHideZeros = 0x00000020;
constexpr uint32_t DQFlagStretchedMax = 0x00010000;
constexpr uint32_t DQFlagUseDoublePass = 0x00020000;
constexpr uint32_t DQFlagIsChildView = 0x00040000;
constexpr uint32_t DQFlagParentWidth = 0x00080000;
constexpr uint32_t DQFlagTransparent = 0x00100000;
constexpr uint32_t DQFlagReprintOnOverFlow = 0x00200000;
constexpr uint32_t DQFlagTextOnly = 0x00400000;
constexpr uint32_t DQFlagWantHook = 0x02000000;
constexpr uint32_t DQFlagDontUndo = 0x04000000;
constexpr uint32_t DQFlagPrintable = 0x08000000;
constexpr uint32_t DQFlagPrintFrame = 0x10000000;
constexpr uint32_t DQFlagParentHeight = 0x20000000;
constexpr uint32_t DQFlagStretched = 0x80000000;
// FNewFlags.
constexpr uint32_t DQNewFlagNoShowAtNewColumn = 0x00000001;
constexpr uint32_t DQNewFlagAutoAddBlank = 0x80000000;

class TDQView : public TDQCustomView
{
    DQ_CLASS(TDQView, TDQCustomView)
public:
    TDQView();
    ~TDQView() override;

    // Views come and go by the hundred with every prepared page read, in a
    // few sizes: a freed view's memory is kept (per thread, a page's worth
    // per size) for the next view of its size instead of going back to the
    // heap, where large blocks of a long report cost a search each. Under
    // AddressSanitizer they go straight back, so that a view used after it
    // was freed is caught rather than hidden by reuse.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool KeepsFreedBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr bool KeepsFreedBlocks = false;
#else
    static constexpr bool KeepsFreedBlocks = true;
#endif
#else
    static constexpr bool KeepsFreedBlocks = true;
#endif
    static void *operator new(size_t Size);
    static void operator delete(void *Block, size_t Size) noexcept;

    // --- virtual operations, in slot order -------------------------------
    // Copies another view through its template stream.
    void Assign(TPersistent *Source) override;
    void SetName(const QString &Value) override;
    bool GetPropValue(TObject *aObject, const QString &aPropName, Variant &aValue,
                      const QList<Variant> &aArgs = {}) override;
    bool SetPropValue(TObject *aObject, const QString &aPropName, const Variant &aValue) override;
    virtual void AfterDesignerCreate(int) {}
    virtual void ClearContents();
    virtual void AfterChangeName() {}
    virtual void OnHook(TDQView *) {}
    virtual void AfterLoaded() {}
    virtual void AfterLoaded1() {}
    // Scales the bounds, gaps and frame widths for one paint and computes
    // RealRect; RestoreCoord puts the stored values back. A subclass with
    // more scaled state (the text object's character width) extends both.
    virtual void CalcGaps();
    virtual void RestoreCoord();
    virtual void ShowBackGround();
    virtual void Prepare() {}
    virtual void UnPrepare() {}
    virtual QString GetViewCommon() { return QString(); }
    virtual bool DrawAsPicture() { return true; }
    virtual void SetParentPage(IDQViewPage *Value);
    virtual bool IsCrossView() { return false; }
    virtual bool IsContainer() { return false; }
    virtual void ShowEditor() {}
    virtual void DefinePopupMenu(TObject *) {}
    virtual TRegion GetClipRgn(TDQRgnType RgnType);
    virtual void LoadFromStream(TStream *Stream) = 0;
    virtual void SaveToStream(TStream *Stream) = 0;
    virtual void Draw(TCanvas *aCanvas) = 0;

    // Key=value lines of what the object's stream held (dump tools). The
    // base adds Name; each class appends its own stream part.
    virtual void DumpFields(QStringList &Lines);

    // --- names and ownership ---------------------------------------------
    void CreateName(TDQCustomReport *aReport);
    TDQCustomReport *ParentReport() const { return FParentReport; }
    void SetParentReport(TDQCustomReport *Value) { FParentReport = Value; }
    IDQViewPage *ParentPage() const { return FParentPage; }
    IDQReportServices *ReportServices() const override { return FParentReport; }
    // Dialog objects: a component is also named against the dialog host
    // form, and a control may sit in a container control of the page.
    virtual bool IsDialogComponent() const { return false; }
    virtual bool InContainer(const QString &) const { return false; }

    void SetFrameVisible(bool Value);
    TStringList *Memo() const { return FMemo.get(); }
    TStringList *Memo1() const { return FMemo1.get(); }
    void SetMemo(TStrings *Value);
    void SetMemo1(TStrings *Value);
    TColor FillColor() const { return FFillColor; }
    virtual void SetFillColor(TColor Value);
    QString Url() const { return FUrl; }
    void SetUrl(const QString &Value);
    bool HaveEventProp() const;
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    TDQRestrictions Restrictions() const { return FRestrictions; }
    void SetRestrictions(TDQRestrictions Value) { FRestrictions = Value; }
    int64_t GetRestrictionsOrd() const { return static_cast<int64_t>(FRestrictions.ToOrd()); }
    void SetRestrictionsOrd(int64_t Value) { FRestrictions = TDQRestrictions::FromOrd(uint64_t(Value) & 0xFF); }
    QString GetName() const { return FName; }
    void SetNameProp(const QString &Value) { SetName(Value); }
    // The value of the computed text (string, or integer 0).
    Variant GetValue() const;

    // Designer: sets a published property on every selected object of the
    // designer's current page, as one undo step.
    void SetPropertyValue(const QString &Name, const Variant &Value);

    // Script access by plain name (upper-cased here).
    Variant GetProp(const QString &Name);
    void SetProp(const QString &Name, const Variant &Value);

    // --- geometry ----------------------------------------------------------
    TDQDocMode DocMode() const;
    TDQUnitType GetUnits() const;
    // Index 0 left, 1 top, 2 width, 3 height, in GetUnits.
    double GetLeft(int Index) const;
    void SetLeft(int Index, double Value);
    // Whole screen pixels: 0 left, 1 top, 2 width, 3 height, 4 right, 5 bottom.
    int GetspLeft(int Index) const;
    void SetspLeft(int Index, int Value);
    // SetspLeft, except that a stored length which already shows as Value
    // pixels is kept: fitting an object to its page while it is drawn
    // must not change what an untouched template stores.
    void FitspLeft(int Index, int Value);
    void SetspBounds(int ALeft, int ATop, int AWidth, int AHeight);
    void SetBounds(double ALeft, double ATop, double AWidth, double AHeight);
    int GetspLeft_Designer(int Index) const;
    // The same by name: the object's edges and size in the designer at its
    // zoom, in whole screen pixels (right and bottom are each rounded from
    // the sum in thousandths, so Right need not be Left + Width).
    int DesignLeft() const { return GetspLeft_Designer(0); }
    int DesignTop() const { return GetspLeft_Designer(1); }
    int DesignWidth() const { return GetspLeft_Designer(2); }
    int DesignHeight() const { return GetspLeft_Designer(3); }
    int DesignRight() const { return GetspLeft_Designer(4); }
    int DesignBottom() const { return GetspLeft_Designer(5); }
    double GetspLeft_Designer1(int Index) const;
    void SetspLeft_Designer(int Index, int Value);
    void SetspLeft_Designer1(int Index, double Value);
    int _CalcVFrameWidth(int TopWidth, int BottomWidth) const;
    int _CalcHFrameWidth(int LeftWidth, int RightWidth) const;
    void _DrawRect(TRect &Rect) const;
    TDQView *GetParentBand() const;

    // --- flags -------------------------------------------------------------
    bool GetFlag(uint32_t Mask) const { return (FFlags & Mask) != 0; }
    void SetFlag(uint32_t Mask, bool Value)
    {
        FFlags &= ~Mask;
        if (Value)
            FFlags |= Mask;
    }
    bool GetWantHook() const { return GetFlag(DQFlagWantHook); }
    bool GetStretched() const { return GetFlag(DQFlagStretched); }
    void SetStretched(bool Value) { SetFlag(DQFlagStretched, Value); }
    bool GetStretchedMax() const { return GetFlag(DQFlagStretchedMax); }
    void SetStretchedMax(bool Value) { SetFlag(DQFlagStretchedMax, Value); }
    bool GetTransparent() const { return GetFlag(DQFlagTransparent); }
    void SetTransparent(bool Value) { SetFlag(DQFlagTransparent, Value); }
    bool GetHideZeros() const { return GetFlag(DQFlagHideZeros); }
    void SetHideZeros(bool Value) { SetFlag(DQFlagHideZeros, Value); }
    bool GetDontUndo() const { return GetFlag(DQFlagDontUndo); }
    void SetIsChildView(bool Value) { SetFlag(DQFlagIsChildView, Value); }
    bool GetUseDoublePass() const { return GetFlag(DQFlagUseDoublePass); }

    // --- fields ------------------------------------------------------------
    bool FParentFont = true;
    bool FIsBand = false;
    bool FIsCrossBand = false;
    IDQViewPage *FParentPage = nullptr;
    TDQCustomReport *FParentReport = nullptr;
    int32_t FmmLeft = 0;
    int32_t FmmTop = 0;
    int32_t FmmWidth = 0;
    int32_t FmmHeight = 0;
    int32_t FmmGapLeft = 0;
    int32_t FmmGapTop = 0;
    bool FVisible = true;
    // Members every view has are kept inside it: a prepared page makes and
    // frees hundreds of views each time it is read.
    TOwnedInline<TStringList> FMemo;
    TOwnedInline<TStringList> FMemo1;
    TDQRestrictions FRestrictions;
    bool FIsStringValue = false;
    TOwnedInline<TDQFrameLine> FLeftFrame;
    TOwnedInline<TDQFrameLine> FTopFrame;
    TOwnedInline<TDQFrameLine> FRightFrame;
    TOwnedInline<TDQFrameLine> FBottomFrame;
    int16_t FLeftRightFrame = 0;
    TOwnedInline<TDQShadowStyle> FShadowStyle;
    TColor FFillColor = clNone;
    TBrushStyle FBrushStyle = bsSolid;
    int32_t FTag = 0;
    QString FTagStr;
    QString FUrl;
    QString FFlowTo;
    QString FStyle;
    int16_t FCursor = 0;
    QString FExpressionDelimiters = QStringLiteral("[;]");
    int32_t FTabOrder = -1;
    uint8_t Typ = DQAddInObjectCode;
    QString BaseName = QStringLiteral("View");
    TCanvas *Canvas = nullptr;
    TDQStreamMode StreamMode = dqsmDesigning;
    uint32_t FFlags = 0;
    uint32_t FNewFlags = 0;
    TObject *ParentBand = nullptr;
    TObject *FDataSet = nullptr;
    QString FDataFieldName;
    bool IsBlobField = false;
    bool FNeedWrapped = false;
    int32_t ObjectID = 0;
    bool IsPrinting = false;
    TObject *FComponent = nullptr;
    bool DrawFocusedFrame = true;
    bool FDBComponent = false;
    int32_t mmSaveGapX = 0;
    int32_t mmSaveGapY = 0;
    int32_t mmSaveLeft = 0;
    int32_t mmSaveTop = 0;
    int32_t mmSaveWidth = 0;
    int32_t mmSaveHeight = 0;
    int32_t mmSaveFWLeft = 0;
    int32_t mmSaveFWTop = 0;
    int32_t mmSaveFWRight = 0;
    int32_t mmSaveFWBottom = 0;
    int32_t mmSaveShadowWidth = 0;
    int32_t SaveFontWidth = 0;
    TRect RealRect;
    int32_t OriginalTop = 0;
    int32_t OriginalHeight = 0;
    int32_t OriginalTop1 = 0;
    int32_t OriginalHeight1 = 0;
    double FactorX = 1.0;
    double FactorY = 1.0;
    int32_t OffsetLeft = 0;
    int32_t OffsetTop = 0;
    // The build's mark of an object still to place while a page is
    // prepared, and still to print while a band breaks over pages.
    bool Pending = false;
    bool NeedCreateName = true;

protected:
    // Whole pixels of a stored length.
    static int ToPx(int32_t mm);
    // Moves the dialog controls inside a container after its left/top changed.
    void MoveChildren(int32_t DeltaLeft, int32_t DeltaTop, bool WholePixels, int OldspLeft, int OldspTop);
    // Left/top (Move) or width/height refused by restrictions.
    bool Refused(int Index) const;
    // A pixel width (2) or height (3) was set; dialog controls resize theirs.
    virtual void ControlBoundsChanged(int, int) {}
};
