#pragma once
// Bands: the horizontal (or, for cross-tab kinds, vertical) strips of a
// report page. TDQCustomBandView is the stored, designable side: kind,
// flags, the names that tie it to data sets, other bands and conditions,
// its columns and its stream. TDQBand prints it: the band tree links,
// attached objects and row counters of a build are a TDQBandRun the page's
// preparation keeps (PagePreparation.h), its own print state is private to
// it and its page's generator (PageGenerator.h); the twenty-one band kinds
// derive from it and only set their identity.
#include <QHash>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/gui/Graphics.h"
#include "report/engine/ValueBinding.h"
#include "report/model/Dataset.h"
#include "report/model/ReportView.h"
#include "report/engine/PagePreparation.h"
#include "report/model/Variables.h"

enum TDQBandType : uint8_t {
    dqbtReportTitle,
    dqbtReportSummary,
    dqbtPageHeader,
    dqbtPageFooter,
    dqbtHeader,
    dqbtFooter,
    dqbtMasterData,
    dqbtDetailData,
    dqbtOverlay,
    dqbtColumnHeader,
    dqbtColumnFooter,
    dqbtGroupHeader,
    dqbtGroupFooter,
    dqbtCrossHeader,
    dqbtCrossFooter,
    dqbtCrossMasterData,
    dqbtCrossDetailData,
    dqbtCrossGroupHeader,
    dqbtCrossGroupFooter,
    dqbtCrossChild,
    dqbtChild,
    dqbtNone
};
const TTypeInfo *TypeInfoDQBandType();

const TTypeInfo *TypeInfoDQRangeBegin();
const TTypeInfo *TypeInfoDQRangeEnd();

// Sender, var repeat count.
using TDQBandBeforePrintRecordEvent = TEvent<TObject *, int32_t &>;

// Newest band stream version written.
constexpr uint16_t DQBandStreamVersion = 6;
// Most band columns a stored band may ask for; more than any page holds,
// few enough that a damaged count cannot keep a build going for ever.
constexpr int32_t DQMaxBandColumns = 1000;

// Bits of the view flag word that bands use.
constexpr uint32_t DQBandNewPageAfter = 1u << 0;
constexpr uint32_t DQBandPrintIfSubsetEmpty = 1u << 1;
constexpr uint32_t DQBandAllowSplit = 1u << 2;
constexpr uint32_t DQBandPrintOnFirstPage = 1u << 3;
constexpr uint32_t DQBandPrintOnLastPage = 1u << 4;
constexpr uint32_t DQBandReprintOnNewPage = 1u << 5;
constexpr uint32_t DQBandAutoAppendBlank = 1u << 7;
constexpr uint32_t DQBandPrintColumnFirst = 1u << 9;
constexpr uint32_t DQBandReprintOnNewColumn = 1u << 10;
constexpr uint32_t DQBandPrintIfEmpty = 1u << 11;
constexpr uint32_t DQBandHideIfEmpty = 1u << 13;
constexpr uint32_t DQBandPrintBeforeSummaryBand = 1u << 17;
constexpr uint32_t DQBandPrintChildIfInvisible = 1u << 18;
constexpr uint32_t DQBandAlignToBottom = 1u << 19;
// Bits of the band flag word.
constexpr uint32_t DQBand1KeepChild = 1u << 0;
constexpr uint32_t DQBand1KeepFooter = 1u << 1;
constexpr uint32_t DQBand1KeepTogether = 1u << 2;
constexpr uint32_t DQBand1AdjustColumns = 1u << 3;
constexpr uint32_t DQBand1CalcPriority = 1u << 4;
constexpr uint32_t DQBand1AppendBlankOnce = 1u << 5;
constexpr uint32_t DQBand1DrillDown = 1u << 6;
constexpr uint32_t DQBand1ResetPageNo = 1u << 7;
constexpr uint32_t DQBand1ExpandDrillDown = 1u << 9;
constexpr uint32_t DQBand1ShowFooterIfDrillDown = 1u << 10;
constexpr uint32_t DQBand1ShowDBFilter = 1u << 11;

// Whether View lies inside Band as a build attaches objects to bands: in
// whole screen pixels, across for a cross-tab band, from top to bottom for
// any other. The designer's band drag carries exactly these objects along.
inline bool DQLiesInBand(const TDQView *View, const TDQView *Band)
{
    const int at = Band->FIsCrossBand ? 0 : 1, size = at + 2;
    return View->GetspLeft(at) >= Band->GetspLeft(at) &&
           View->GetspLeft(at) + View->GetspLeft(size) <= Band->GetspLeft(at) + Band->GetspLeft(size);
}

class TDQCustomBandView : public TDQReportView
{
    DQ_CLASS(TDQCustomBandView, TDQReportView)
public:
    TDQCustomBandView();
    ~TDQCustomBandView() override;

    bool CanPlaceOnGridView() const override { return false; }
    void LoadFromStream(TStream *Stream) override;
    void SaveToStream(TStream *Stream) override;
    // Bands have no look of their own on prepared pages; in the designer
    // they draw a patterned strip with their title (BandDesign.cpp), and
    // their clip region takes in the title strip outside the band.
    void Draw(TCanvas *aCanvas) override;
    // Spans the printable width of the designer's page (a cross-tab band
    // its printable height), as it is drawn; an overlay keeps its place.
    void FitToDesignerPage();
    TRegion GetClipRgn(TDQRgnType RgnType) override;
    void PlaceOnEndPage(TStream *Stream) override;
    void DumpFields(QStringList &Lines) override;

    // --- properties with side effects --------------------------------------
    QString DataSetName() const { return FDataSetName; }
    void SetDataSetName(const QString &Value);
    QString GroupCondition() const { return FGroupCondition; }
    void SetGroupCondition(const QString &Value);
    QString OutlineText() const { return FOutlineText; }
    void SetOutlineText(const QString &Value);
    QString NewPageCondition() const { return FNewPageCondition; }
    void SetNewPageCondition(const QString &Value);
    QString ChildBandName() const { return FChildBandName; }
    void SetChildBandName(const QString &Value);
    QString MasterBand() const { return FMasterBand; }
    void SetMasterBand(const QString &Value) { FMasterBand = Value.trimmed(); }
    QString GroupHeaderBandName() const { return FMasterBand; }
    void SetGroupHeaderBandName(const QString &Value) { FMasterBand = Value; }
    QString DataBandName() const { return FDataBandName; }
    void SetDataBandName(const QString &Value) { FDataBandName = Value.trimmed(); }
    int32_t RangeEndCount() const { return FRangeEndCount; }
    void SetRangeEndCount(int32_t Value);
    TFont *Font() const { return FFont.get(); }
    void SetFont(TFont *Value) { FFont->Assign(Value); }
    TDQBandType BandType() const { return FBandType; }
    int32_t LinesPerPage() const { return FLinesPerPage; }
    void SetLinesPerPage(int32_t Value) { FLinesPerPage = Value; }
    int32_t Columns() const { return FColumns; }
    void SetColumns(int32_t Value) { FColumns = Value; }
    // The columns a build prints: the stored count within 1 and
    // DQMaxBandColumns.
    int32_t PrintColumns() const { return std::clamp<int32_t>(FColumns, 1, DQMaxBandColumns); }
    int64_t GetRangeBeginOrd() const { return FRangeBegin; }
    void SetRangeBeginOrd(int64_t Value) { FRangeBegin = TDQRangeBegin(Value); }
    int64_t GetRangeEndOrd() const { return FRangeEnd; }
    void SetRangeEndOrd(int64_t Value) { FRangeEnd = TDQRangeEnd(Value); }
    QString DrillDownTag() const { return FDrillDownTag; }

    // Column geometry in the view's unit (index 0 gap, 1 width, 2 offset).
    double GetColumnGap(int Index) const;
    void SetColumnGap(int Index, double Value);
    // The same in whole screen pixels.
    int GetspColumnGap(int Index) const;
    void SetspColumnGap(int Index, int Value);
    double ColumnGapProp() const { return GetColumnGap(0); }
    void SetColumnGapProp(double V) { SetColumnGap(0, V); }
    double ColumnWidthProp() const { return GetColumnGap(1); }
    void SetColumnWidthProp(double V) { SetColumnGap(1, V); }
    double ColumnOffsetProp() const { return GetColumnGap(2); }
    void SetColumnOffsetProp(double V) { SetColumnGap(2, V); }

    // --- flags ---------------------------------------------------------------
    bool GetFlags1(uint32_t Mask) const { return (FFlags1 & Mask) != 0; }
    void SetFlags1(uint32_t Mask, bool Value)
    {
        FFlags1 &= ~Mask;
        if (Value)
            FFlags1 |= Mask;
    }
#define DQ_BAND_FLAG(Name, Word, Mask)                                                                               \
    bool Get##Name() const { return (Word & (Mask)) != 0; }                                                        \
    void Set##Name(bool Value)                                                                                     \
    {                                                                                                              \
        Word &= ~(Mask);                                                                                           \
        if (Value)                                                                                                 \
            Word |= (Mask);                                                                                        \
    }
    DQ_BAND_FLAG(NewPageAfter, FFlags, DQBandNewPageAfter)
    DQ_BAND_FLAG(PrintIfSubsetEmpty, FFlags, DQBandPrintIfSubsetEmpty)
    DQ_BAND_FLAG(PageBreaked, FFlags, DQBandAllowSplit)
    DQ_BAND_FLAG(PrintOnFirstPage, FFlags, DQBandPrintOnFirstPage)
    DQ_BAND_FLAG(PrintOnLastPage, FFlags, DQBandPrintOnLastPage)
    DQ_BAND_FLAG(ReprintOnNewPage, FFlags, DQBandReprintOnNewPage)
    DQ_BAND_FLAG(AutoAppendBlank, FFlags, DQBandAutoAppendBlank)
    DQ_BAND_FLAG(PrintColumnFirst, FFlags, DQBandPrintColumnFirst)
    DQ_BAND_FLAG(ReprintOnNewColumn, FFlags, DQBandReprintOnNewColumn)
    DQ_BAND_FLAG(PrintIfEmpty, FFlags, DQBandPrintIfEmpty)
    DQ_BAND_FLAG(HideIfEmpty, FFlags, DQBandHideIfEmpty)
    DQ_BAND_FLAG(PrintBeforeSummaryBand, FFlags, DQBandPrintBeforeSummaryBand)
    DQ_BAND_FLAG(PrintChildIfInvisible, FFlags, DQBandPrintChildIfInvisible)
    DQ_BAND_FLAG(AlignToBottom, FFlags, DQBandAlignToBottom)
    DQ_BAND_FLAG(KeepChild, FFlags1, DQBand1KeepChild)
    DQ_BAND_FLAG(KeepFooter, FFlags1, DQBand1KeepFooter)
    DQ_BAND_FLAG(KeepTogether, FFlags1, DQBand1KeepTogether)
    DQ_BAND_FLAG(AdjustColumns, FFlags1, DQBand1AdjustColumns)
    DQ_BAND_FLAG(CalcPriority, FFlags1, DQBand1CalcPriority)
    DQ_BAND_FLAG(AppendBlankOnce, FFlags1, DQBand1AppendBlankOnce)
    DQ_BAND_FLAG(DrillDown, FFlags1, DQBand1DrillDown)
    DQ_BAND_FLAG(ResetPageNo, FFlags1, DQBand1ResetPageNo)
    DQ_BAND_FLAG(ExpandDrillDown, FFlags1, DQBand1ExpandDrillDown)
    DQ_BAND_FLAG(ShowFooterIfDrillDown, FFlags1, DQBand1ShowFooterIfDrillDown)
    DQ_BAND_FLAG(ShowDBFilter, FFlags1, DQBand1ShowDBFilter)
#undef DQ_BAND_FLAG
    bool GetAllowSplit() const { return GetPageBreaked(); }
    void SetAllowSplit(bool Value) { SetPageBreaked(Value); }
    bool GetStretchedProp() const { return GetStretched(); }
    void SetStretchedProp(bool V) { SetStretched(V); }

    // --- fields --------------------------------------------------------------
    std::unique_ptr<TFont> FFont;
    TDQBandType FBandType = dqbtNone;
    bool FIsVirtualDataSet = false;
    QString FDataSetName;
    int32_t FLinesPerPage = 0;
    QString FNewPageCondition;
    TDQRangeBegin FRangeBegin = dqrbDefault;
    TDQRangeEnd FRangeEnd = dqreDefault;
    int32_t FRangeEndCount = 0;
    int32_t FmmColumnGap = 0;
    int32_t FColumns = 1;
    int32_t FmmColumnWidth = 0;
    int32_t FmmColumnOffset = 0;
    QString FGroupCondition;
    QString FChildBandName;
    uint32_t FFlags1 = 0;
    QString FMasterBand;
    QString FDataBandName;
    QString FOutlineText;
    QString FDrillDownTag;
    TNotifyEvent FOnAfterPrint;
    TDQBandBeforePrintRecordEvent FOnBeforePrintRecord;
    // Version of the band part last read.
    int FBandVersion = DQBandStreamVersion;

protected:
    // The report is building (conditions become reverse-Polish form).
    bool Previewing() const;
};

// The build-time side of a band. Printing, aggregates and cross-tab
// columns join it with the page generator; what is here is the state the
// stored side and prepared pages already need.
class TDQReport;
class TDQReportPage;

class TDQBand : public TDQCustomBandView
{
    DQ_CLASS(TDQBand, TDQCustomBandView)
public:
    TDQBand();
    ~TDQBand() override;

    // Before and after a build: conditions into reverse-Polish form and the
    // data set bound (a virtual one made for a record count).
    void Prepare() override;
    void UnPrepare() override;
    // The band's record range lies over its data set only while the band
    // walks it (TDQBandRangeScope): other bands on the same data set, prepared
    // on the same build, keep the data set's own range.
    void ApplyRange();
    void RestoreRange();

    // --- printing -----------------------------------------------------------------
    // Prints the band once: events, visibility, placing, child band,
    // aggregates and resets.
    void Print();
    // True when the band does not fit at aTop with aHeight and a new page
    // is needed; may move a band printed in columns to its next column.
    bool CheckSpace(int32_t aTop, int32_t aHeight, bool aTryNextColumn);
    // Moves to a new column or page.
    // aNeed: the room the band needs where it moves to (its height when
    // left out).
    void MakeSpace(int64_t aNeed = -1);
    // Places the band's objects on the current generated page; with
    // aPendingOnly only those still to print during a split.
    void PrintObjects(bool aPendingOnly = false);
    // Height of a stretched band from the objects it holds (the design
    // height otherwise); stored in FCalculatedHeight.
    int32_t CalcBandHeight();
    // Stretched objects take their calculated heights; UnStretchObjects
    // gives every object its design geometry back.
    void StretchObjects();
    void UnStretchObjects();
    // Prints a band that does not fit across as many pages as it needs,
    // object by object; aMoveFirst starts on a new page or column.
    void PrintPageBreak(bool aMoveFirst);
    // Prints the band's child sub-reports inside the flow at the band's
    // place; true when there were any. The page's Y (and page) move below
    // what they printed.
    bool PrintSubReports();
    // A band that split prints its child sub-reports once its parts are
    // placed, each from where its object stood (the pages the split made
    // take their rows); the flow goes on below the lower of the band's
    // last part and the sub-reports' ends.
    void PrintSplitSubReports();
    // Renders the band's stretchable sub-reports and reads their objects
    // onto the band (output only); the lowest bottom of them, 0 with none.
    int32_t RenderStretchSubReports();
    // Design height of the chain of child bands that print after this one.
    int32_t CalcChildBandHeight() const;
    // The band's outline entry at its current top (nothing without an
    // outline text).
    void MakeOutlineText();

    // Band values for scripts and expressions (ROWNO, ROWCOUNT, ...).
    bool GetPropValue(TObject *aObject, const QString &aPropName, Variant &aValue,
                      const QList<Variant> &aArgs = {}) override;

    // --- aggregates ------------------------------------------------------------
    // Creates or sets the running value under an aggregate key.
    void AddAggregateValue(const QString &aName, const Variant &aValue);
    // The value of an aggregate call read while bands print (see the
    // report's CalcAggregate); null when it has none.
    void GetAggregateValue(const QString &aName, Variant &aValue);
    // Remembers a band this band's texts total over; returns the count.
    int AddAggrBand(TDQBand *aBand);
    // One data row of this band: every running value takes the row.
    void DoAggregate(TObject *aSender);
    // End-of-print resets: group values of a group header, totals that
    // restart after the band that shows them printed.
    void InitValues();
    // Resolves FChildBand by name (FChildBand stays null without one).
    void SetChildBand(const QString &aName);
    // The band's data set (null when it has none).
    TDQDataset *DataSet() const { return FBandDataSet; }
    // The key of the group instance printing now: its running number, led
    // by the row numbers of the master rows it prints under ("2-1": the
    // first group under the second master row), so that groups under a
    // detail band are told apart from one master row to the next.
    QString DrillDownRowTag() const;
    void SetDataSet(TDQDataset *aDataSet) { FBandDataSet = aDataSet; }

    // The current record is left out by the data band's print condition (a
    // condition giving Null or no Boolean keeps it).
    bool LeftOutByPrintCondition() const;
    // True while the band prints again what it printed before (a header
    // repeated on a new page or column): its totals neither step on nor
    // restart.
    bool Reprinting() const { return FReprinting; }

    // --- cross-tab: the row band's side -------------------------------------
    // True when the band holds cells of vertical cross-tab bands.
    bool HasCross() const;
    // Prints the cross-tab part of the row: every cross band's cells at the
    // next horizontal position, columns that do not fit on following pages.
    void PrintCross();

    // --- the build's side ---------------------------------------------------------
    // The band tree links, attached objects and row counters of the build
    // (TDQBandRun): kept by the preparation of the band's page while it is
    // prepared; a band outside a prepared page (between builds, or on no
    // page) keeps a run of its own meanwhile.
    TDQBandRun &Run() const
    {
        // The run found last while the band's report page and that page's
        // preparation are still the ones it was found in: asked at every
        // band and object, answered by comparisons.
        if (FPreparedRun && FParentPage && FParentPage == FReportPageOf && FReportPage == FRunPage &&
            FRunPreparationSlot->get() == FRunPreparation && FRunPreparation->FSerial == FRunSerial &&
            &typeid(*FParentPage) == FReportPageOfType)
            return *FPreparedRun;
        return FindRun();
    }
    TDQBandRun &FindRun() const;

private:
    // The band's own print state; the page generator and the page's
    // preparation reach it as friends.
    friend class TDQPageGenerator;
    friend class TDQReportPage;
    // Where the next cross column goes within the row, and the width of
    // the columns moved to following pages (thousandths of a millimetre).
    int32_t FCrossCurX = 0;
    int32_t FmmColumnXAdjust = 0;
    int32_t FLastPageNo = 0;
    bool FPrintedFlag = false;
    bool FNeedDecKeepPageCount = false;
    // A group header with KeepFooter holds a keep request until its footer
    // has printed.
    bool FFooterKept = false;
    // Its header printed after that keep began: it moves with the kept part.
    bool FHeaderKept = false;
    bool FDisableBandScript = false;
    bool FReprinting = false;
    bool FFirstPage = false;
    bool FInPageBreakFlag = false;
    // Child sub-reports met while the band split: the page and the place
    // (X, Y of the object's top) each prints from.
    struct TSubReportStart
    {
        TDQView *View;
        int32_t Page, X, Y;
    };
    QList<TSubReportStart> FSplitSubReports;
    // Prints one child sub-report from page aPage at aX, aY (the object's
    // top left); gives the page its rows reached and the Y they ended at.
    std::pair<int32_t, int32_t> PrintChildSubReport(TDQReportPage *aSubPage, int32_t aPage, int32_t aX, int32_t aY);
    bool FNeedChangeHeight = false;
    int32_t FCalculatedHeight = 0;
    int32_t FMaxY = 0;
    bool FNeedUnStretchObjects = false;
    int32_t FOriginalObjectsCount = 0;
    int32_t FSaveXAdjust = 0;
    int32_t FSaveLastY = 0;
    int32_t FSaveTop = 0;
    int32_t FSaveMaxY = 0;
    // Where the band's rows went on in the column printing now (the bands
    // after the columns start below all of them, at FSaveMaxY).
    int32_t FColumnY = 0;
    // CheckSpace found the band taller than the empty column it stands in.
    bool FColumnEmpty = false;
    // The band column (and its left) CheckSpace last gave up for a new page
    // (0: none): a band that splits where it stands after all goes back to
    // it.
    int32_t FGaveUpColumn = 0;
    int32_t FGaveUpX = 0;
    // A child band, while it prints: the band it prints after.
    TDQBand *FChildOf = nullptr;
    // The band in whose columns it printed last (a child band's is known
    // only while it prints): a kept part moved later lands by it.
    const TDQBand *FPrintedColumnOwner = nullptr;
    // Running values, one per aggregate key (keys match regardless of
    // ASCII case); the band they are kept on and the bands whose texts
    // total over this one. A slot holds its key's fields read once and the
    // expression's reverse-Polish form once converted, so a data row walks
    // the slots without splitting keys or parsing expressions again.
    struct TAggrSlot
    {
        QString Key;
        bool Valid = false; // the key has its six fields
        // A total a row band keeps for each cross-tab column: 0 for the
        // template its cells registered, the column position for the
        // running value of one column, -1 for an ordinary total.
        int32_t Column = -1;
        QString Band;       // the band whose texts read the value
        int Kind = 0;
        QString Expression;
        int Options = 0;
        QString Filter; // reverse-Polish form
        QString ExpressionOPZ;
        bool OPZReady = false;
        TDQValueBinding Binding; // the expression as the rows read it
        Variant Value;
        // Rows included since the last reset: the divisor of AVG and the
        // "no value yet" mark of MIN, MAX and AVG.
        int32_t Included = 0;
        // Read by a column or page footer, which restarts at every break
        // (-1 until asked).
        int8_t PageTotal = -1;
    };
    std::vector<TAggrSlot> FAggrSlots;
    TAggrSlot *FindAggrSlot(const QString &aKey);
    // The slot restarts with the page or column (its texts stand in a
    // column or page footer).
    bool IsPageTotal(TAggrSlot &aSlot);
    // Takes one included row's value into the slot.
    static void AddToSlot(TAggrSlot &aSlot, const Variant &aValue);
    // The totals of the columns aFrom to aTo (positions) kept under the
    // column keys ending in aTail, taken together as one (a cross footer's
    // or cross group footer's total over the rows of its columns).
    void GetColumnRangeValue(const QString &aTail, int32_t aFrom, int32_t aTo, Variant &aValue);
    // Reads an aggregate call in a cell that aCell (a cross band) prints
    // into the row of aRow.
    void ReadCrossCell(TDQBand *aRow, int aKind, const QString &aExpression, const QString &aOptions,
                       const QString &aFilter, QString aBandName, Variant &aValue);
    // While a cross band prints its cells: the row band they print into.
    TDQBand *FCrossRowBand = nullptr;
    // The column positions the cross band (a cross data band or group)
    // printed at first and last in the current row; 0 before any.
    int32_t FCrossFirstPos = 0;
    int32_t FCrossLastPos = 0;
    // A row band: the column position its totals took last in this row.
    int32_t FCrossAggrPos = 0;
    // aFrom and the groups inside it have printed no column yet.
    static void ClearCrossRange(TDQBand *aFrom);
    TDQBand *FAggrBand = nullptr;
    QList<TDQBand *> FAryAggrBand;
    using TCrossStack = std::vector<TDQBand *>;
    void DoPrintCross(TDQBand *aMaster, TDQBandType aType, int aLevel, TCrossStack &aStack);
    void PrintCrossRows(TDQBand *aBand, int aLevel, TCrossStack &aStack);
    bool CrossGroupBreak(TDQBand *aBand, TCrossStack &aStack, bool &aChanged);
    void ShowCrossStack(TCrossStack &aStack);
    void ShowCrossBand(TDQBand *aBand);
    // True when aBand's column does not fit across; with aBreak the
    // columns go on on the next page at the same height.
    bool CrossCheckPageBreak(TDQBand *aBand, bool aBreak);
    // The cross columns go on on the next page at the row's height; a
    // forced break (new-page condition, NewPageAfter) also repeats the
    // band's header when it asks for it.
    void CrossColumnsOnNextPage(TDQBand *aBand);
    void CrossNewPage(TDQBand *aBand);
    // Prints again the cross headers with ReprintOnNewPage of aBand and its
    // masters, at the start of a page its columns went on to.
    void ReprintCrossHeaders(TDQBand *aBand);
    void DoPrint();
    // KeepChild and KeepFooter: true when the band moved on to a new column
    // or page so that what must print with it fits.
    bool ApplyKeepRules(int32_t aHeight);
    // Page X of band column aColumn (from 1).
    int32_t ColumnX(int32_t aColumn) const;
    // The band in columns whose row this one-column band belongs to and
    // prints in: the band's child bands, the detail levels below it and
    // their headers, footers, groups and child bands. Null when there is
    // none (or the band has columns of its own).
    TDQBand *ColumnOwner() const;
    // The band printed as many rows as LinesPerPage allows in its page or
    // column (PageLinesFull included).
    bool LineLimitReached() const;
    // The band's columns on this page (LinesPerPage rows each) are full.
    bool PageLinesFull() const;
    void MakeColumns();
    void DrawRepeatHeader();
    // aReport: the band's report, aReportView: the object as a report
    // view (null if it is none), as its band's loop has found them.
    void PrintObject(TDQReport *aReport, TDQView *aView, TDQReportView *aReportView);
    // A drill-down group header takes its key for this group, settles
    // whether the group is open and places itself on the generated page,
    // where the preview finds it under the mouse.
    void PlaceDrillDownBand();

    // Whether the drill-down groups around the band leave it showing.
    bool DrillDownVisible() const;
    TDQReportPage *ReportPage() const
    {
        if (FParentPage && FParentPage == FReportPageOf && &typeid(*FParentPage) == FReportPageOfType)
            return FReportPage;
        return FindReportPage();
    }
    TDQReportPage *FindReportPage() const;
    // The report page last found for the parent page, with that parent and
    // its class: asked at every band and object, answered by a comparison.
    mutable const IDQViewPage *FReportPageOf = nullptr;
    mutable const std::type_info *FReportPageOfType = nullptr;
    mutable TDQReportPage *FReportPage = nullptr;
    mutable std::unique_ptr<TDQBandRun> FIdleRun;
    // The run last found in a page preparation (Run() asks the page's
    // preparation once per preparation, not once per call).
    mutable const TDQPagePreparation *FRunPreparation = nullptr;
    mutable uint64_t FRunSerial = 0;
    mutable TDQBandRun *FPreparedRun = nullptr;
    // The page FPreparedRun was found through and where it keeps its
    // preparation.
    mutable const TDQReportPage *FRunPage = nullptr;
    mutable const std::unique_ptr<TDQPagePreparation> *FRunPreparationSlot = nullptr;
    TDQDataset *FBandDataSet = nullptr;
    std::unique_ptr<TDQDataset> FVirtualDataSet;
    TDQRangeBegin FSaveRangeBegin = dqrbFirst;
    TDQRangeEnd FSaveRangeEnd = dqreLast;
    int32_t FSaveRangeEndCount = 0;
    bool FRangeApplied = false;
    // The user's filter lies over the data set's own until UnPrepare.
    bool FSaveFiltered = false;
    QString FDesignNewPageCondition;
    QString FDesignGroupCondition;
    bool FConditionsConverted = false;
    friend class TDQReport;
};

// A band's record range over its data set for one walk of its records.
class TDQBandRangeScope
{
public:
    explicit TDQBandRangeScope(TDQBand *aBand) : FBand(aBand) { FBand->ApplyRange(); }
    ~TDQBandRangeScope() { FBand->RestoreRange(); }
    TDQBandRangeScope(const TDQBandRangeScope &) = delete;
    TDQBandRangeScope &operator=(const TDQBandRangeScope &) = delete;

private:
    TDQBand *FBand;
};

// The aggregate kinds as their key character codes.
enum TDQAggregateKind { dqakAvg = 10, dqakCount = 11, dqakMax = 12, dqakMin = 13, dqakSum = 14 };
// The six-field key of one aggregate call; each field ends in char 1.
QString DQAggregateKey(const QString &aBandName, int aKind, const QString &aExpression, const QString &aOptions,
                       const QString &aFilterOPZ, const QString &aAggrBandName);

#define DQ_DECLARE_BAND(Cls, Base)                                                                                   \
    class Cls : public Base                                                                                          \
    {                                                                                                                \
        DQ_CLASS(Cls, Base)                                                                                          \
    public:                                                                                                          \
        Cls();                                                                                                       \
    };

DQ_DECLARE_BAND(TDQBandReportTitle, TDQBand)
DQ_DECLARE_BAND(TDQBandReportSummary, TDQBand)
DQ_DECLARE_BAND(TDQBandPageHeader, TDQBand)
DQ_DECLARE_BAND(TDQBandPageFooter, TDQBand)
DQ_DECLARE_BAND(TDQBandColumnHeader, TDQBand)
DQ_DECLARE_BAND(TDQBandColumnFooter, TDQBand)
DQ_DECLARE_BAND(TDQBandHeader, TDQBand)
DQ_DECLARE_BAND(TDQBandFooter, TDQBand)
DQ_DECLARE_BAND(TDQBandGroupHeader, TDQBand)
DQ_DECLARE_BAND(TDQBandGroupFooter, TDQBand)
DQ_DECLARE_BAND(TDQBandMasterData, TDQBand)
DQ_DECLARE_BAND(TDQBandDetailData, TDQBandMasterData)
DQ_DECLARE_BAND(TDQBandChild, TDQBand)
DQ_DECLARE_BAND(TDQBandCrossHeader, TDQBandHeader)
DQ_DECLARE_BAND(TDQBandCrossMasterData, TDQBandMasterData)
DQ_DECLARE_BAND(TDQBandCrossFooter, TDQBandFooter)
DQ_DECLARE_BAND(TDQBandOverlay, TDQBand)
DQ_DECLARE_BAND(TDQBandCrossDetailData, TDQBandDetailData)
DQ_DECLARE_BAND(TDQBandCrossGroupHeader, TDQBandGroupHeader)
DQ_DECLARE_BAND(TDQBandCrossGroupFooter, TDQBandGroupFooter)
DQ_DECLARE_BAND(TDQBandCrossChild, TDQBandChild)
#undef DQ_DECLARE_BAND

// Registers the twenty-one band kinds under their type codes 50 to 70.
void DQRegisterBandClasses();

// A band whose child band links lead back to a band of the chain.
DQ_DECLARE_EXCEPTION(EDQBandCycle, Exception)
// EDQBandCycle naming the chain when aBand's resolved child bands lead
// back to a band already passed.
void DQCheckChildBandCycle(const TDQBand *aBand);
