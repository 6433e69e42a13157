#pragma once
// TDQPageGenerator: one run of a prepared template page over its data. It
// is made for each run from the template page, the build state of the
// report and the output the run writes to (the report's prepared pages, a
// fixed sub-report's own list, the stream a stretchable sub-report renders
// into), and it holds everything that run changes: where the next band
// prints, the page's column, the repeated-header and empty-page flags, the
// keep-together buffer, the outline levels and the fixed sub-reports'
// generated pages. The template page stays as it was designed; while the
// run lasts the page names its generator (TDQReportPage::Generator), so
// that its bands and the script functions (NEWPAGE, CurY, ...) reach it.
#include <QHash>
#include <QMap>
#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/Stream.h"
#include "platform/core/Strings.h"
#include "platform/core/Variant.h"
#include "report/engine/CalcMemoView.h"

class TDQReport;
class TDQReportPage;
class TDQBand;
class TDQSubReportView;
class IDQPageOutput;
struct TDQBuildState;

// The report whose build aReport takes part in: its master report, or null.
TDQReport *MasterOf(TDQReport *aReport);
enum TDQBandType : uint8_t;

class TDQPageGenerator
{
public:
    // A run of aPage writing to aOutput; without an output, to the master
    // report's prepared pages. The page names the generator until it goes.
    TDQPageGenerator(TDQReportPage &aPage, IDQPageOutput *aOutput);
    ~TDQPageGenerator();
    TDQPageGenerator(const TDQPageGenerator &) = delete;
    TDQPageGenerator &operator=(const TDQPageGenerator &) = delete;

    TDQReportPage &Page() const { return FPage; }
    // The master report's build state.
    TDQBuildState &State() const;

    // --- generation ------------------------------------------------------------
    // Generates the page's output over its data: title, headers, the data
    // levels with their groups, footers and summary, with page and column
    // breaks. The page must be prepared.
    void PrintPage();
    void NewPage();
    void NewColumn(TDQBand *aBand);
    // Cross-tab columns that do not fit across go on on a new page (with
    // its headers) while the rows still flow on the current one: that page
    // gets its footer when the flow leaves its run of pages.
    void NewCrossPage();
    // Prints the band (null does nothing).
    void ShowBand(TDQBand *aBand);
    void ShowBandByType(TDQBandType aBandType);
    bool ShowBandByName(const QString &aName);
    void DrawColumnFooter(bool aLastPage);
    void DrawPageFooters(bool aLastPage);
    // First pass of a two-pass build: the calculated texts of aBand (of a
    // group header: and of the group headers inside it) record the value
    // they reached over the records below them, which the second pass
    // shows where the band printed, ahead of those records.
    void DoDetailHeaderAggrs(TDQBand *aBand);
    // X of page column aColumn (from 0) from the first one.
    int32_t PageColumnOffset(int32_t aColumn) const;
    // A kept part was cut from the page being left and goes onto the next.
    bool KeptPartMoving() const;
    // A break now would move a kept part off the page being left.
    bool KeptPartWouldMove() const;
    // A break the report asks for (NewPageAfter, NewPageCondition, a
    // script's NewPage or NewColumn) ends the kept part where it falls:
    // what printed before it stays, and keeping goes on after the break.
    // Only a band that does not fit moves the part.
    void KeepPartInPlace() { FKeepPage_PageNo = -1; }
    void DoGroupHeaderAggrs(TDQBand *aBand);
    // The master's current generated page is the last of the page's list.
    bool OnLastGeneratedPage() const;
    // Local row number := aValue and lines of the band := 0.
    static void ResetPosition(TDQBand *aBand, int32_t aValue);
    void ResetPrintedFlag();

    // --- keep-together ----------------------------------------------------------
    void InitKeepPageInfo();
    void FreeKeepPageInfo();
    // Opens and closes one keep request; a request on an empty page or
    // column is ignored (false).
    bool AddKeepPageBand(TDQBand *aBand);
    void DeleteKeepPageBand(TDQBand *aBand);
    // At a page or column break: takes what was printed since keeping began
    // off the page being closed ...
    void TransferToCachePage();
    // ... and writes it onto the new page or column (at the current Y when
    // asked, which then moves below it); keeping goes on from there. True
    // when the part held rows of a band in columns printed downwards: it
    // lands in the first columns, and the band goes on in the column where
    // its moved rows end.
    bool TransferFromCachePage(bool aAtCurrentY);
    // --- page numbers --------------------------------------------------------------
    // A group that restarts the page numbers (ResetPageNo) restarts them on
    // the page its header prints on. A header still to print (waiting on
    // the pending stack, or moving on because it found no room) restarts
    // them as the next page begins, before that page's headers read them;
    // a kept part that carries the header off its page carries the restart
    // with it, and the page left keeps the numbers it had.
    // The groups from aFrom inward that restart the numbers wait to print.
    void MarkRestart(TDQBand *aFrom);
    // The numbers start again from the current page.
    void RestartPageNumbers();
    TDQBand *FRestartBand = nullptr;
    bool FRestartPending = false;
    bool FRestartCarried = false;
    // The page began a restart for a header still to print.
    bool FRestartForHeader = false;
    int32_t FRestartPageNo = -1;
    int64_t FRestartPos = 0;
    int32_t FRestartTop = 0;
    int32_t FRestartPrevStart = 0;
    // Every restart on the restart's page, in page order (the last is
    // FRestartPos / FRestartTop), and the numbers the page had before the
    // first: a part that carries all of them off the page leaves it those
    // numbers, one that carries later ones only leaves it the earlier ones'.
    struct TRestartMark
    {
        int64_t Pos;
        int32_t Top;
    };
    QList<TRestartMark> FRestartMarks;
    int32_t FRestartPageStart = 0;
    // Those a break cut off with a part (Pos counted from where the part
    // began): where the part lands they stand again at the same places in
    // it, so that a part of it moved on later takes them along as well.
    QList<TRestartMark> FKeepPage_MovingRestarts;
    // A break cuts off the part from aFrom on (a place in the page, or a
    // top where nothing was placed): the restarts from there on go with it.
    void CarryRestart(int64_t aFrom, bool aByTop);
    // The restart carried stands at aPos / aTop of page aPageNo now.
    void PlaceRestart(int32_t aPageNo, int64_t aPos, int32_t aTop);
    // The part just written back holds the restarts it carried at aLanded:
    // they stand there, instead of where the part began.
    void LandRestarts(const QList<TRestartMark> &aLanded);
    // --- a title running over pages ---------------------------------------------
    // A title that may run over pages (it splits, or a child sub-report in
    // it goes on) prints with room kept free for the page header below it.
    // When it does run over, the first page's break puts the page header
    // at that page's top and the title's part below it, as on the pages
    // after; otherwise the page header prints below the title.
    int32_t FTitleReserve = 0;
    int FTitlePageNo = -1;
    int64_t FTitlePos = 0;
    // The first page of a running title breaks (aClosing: the generator
    // whose break it is): the page header goes above the title's part.
    void HeaderAboveTitle(TDQPageGenerator *aClosing);
    // The page's outline entry (its OutlineText evaluated, "[None]" for Null).
    void MakePageOutline();
    // Centres the objects of generated page aPageIndex in the printable
    // area as one block (AutoHCenter, AutoVCenter; final pass only).
    void AutoCenterObjects(int aPageIndex);
    // Centres the page a row flowed on and the pages its cross columns
    // ran on to, once all of them are finished (the last is centred by
    // the caller).
    void AutoCenterCrossRun(int32_t aFlowPage, const QList<int32_t> &aCrossPages);

    // --- sub-reports --------------------------------------------------------------
    // Generates the pages of the page's fixed sub-reports into their own
    // lists before the page itself prints.
    void PrintChildTypeSubReports();
    // Some fixed sub-report has more than aIndex pages of its own.
    bool HaveFixedSubReportEndPage(int aIndex) const;
    // Copies the fixed sub-report pages that belong on generated page
    // aPageNo onto it, at their objects' places; once per page.
    void TransferFixedTypeSubReportViews(int aPageNo);
    // Frees the fixed sub-reports' own page lists.
    void FreeChildReports();
    // A generated page of this page ends: the report's end-page event and
    // the page's (both again through the master report when the report is
    // not its own master).
    void EndPageEvents();
    // The page prints onto the master report's own prepared pages (not a
    // sub-report's page list).
    bool OnMasterPages() const;

    // --- state of the run -----------------------------------------------------------
    bool FInDrawPageHeader = false;
    // The band printing blank rows, and whether one found no room where it
    // stands: blank rows only fill what is left, they never break the page
    // or the page column themselves.
    TDQBand *FBlankBand = nullptr;
    bool FBlankRowsFull = false;
    // The band that just found no room while blank rows print.
    TDQBand *FBlankRefused = nullptr;
    TDQBand *FLastPrintBand = nullptr;
    // Set while the page renders a stretchable sub-report into a stream:
    // every band fits, objects are placed in every pass, and no page or
    // column breaks.
    TStream *FSubPageStream = nullptr;
    bool FAlwayPlaceOnEndPage = false;
    // Rows the page printed this pass and the outline level the data
    // levels left (the build state keeps both for the page's next run).
    int32_t &FCurrentPos;
    int32_t &FNowOutlineLevel;
    int32_t FColumnPos = 1;
    int32_t FmmCurrentX = 0;
    int32_t FmmCurrentY = 0;
    int32_t FmmCurrentBottomY = 0;
    int32_t FmmLastStaticColumnY = 0;
    // Where a sub-report page's rows start across (its object's left).
    int32_t FmmCurrentX1 = 0;
    int32_t FCurPageColumn = 0;
    bool FEmptyPageFlag = true;
    // The bands printed last on the page are data or group headers (or the
    // page holds nothing but its page and column headers yet).
    bool FBelowHeaders = true;
    // The current prepared page's end-page events have fired (its footer
    // printed): the page does not end a second time.
    bool FPageEnded = false;
    bool FFlag_NewPage = false;
    // Cross columns of the current row went on to a following page.
    bool FFlag_ColumnNewPage = false;
    // Pages the cross columns opened whose footers are still to print.
    QList<int32_t> FCrossPagesOpen;
    // Printing into a sub-report's stream no page can be opened: columns
    // that do not fit across go on in strips, each laid out under the one
    // before when the stream is read back. The strip of the current row's
    // column, and where in the stream each object of a later strip begins.
    int32_t FCrossStrip = 0;
    QList<std::pair<int64_t, int32_t>> FCrossStripMarks;
    bool FDrawRepeatHeader = false;
    bool FDisableRepeatHeader = false;
    // After the data, the page column's footer is still to print (it
    // follows the summary): a break the summary makes prints it.
    bool FColumnFooterDue = false;
    int32_t FSavePageNo = 0;
    int32_t FChildPageBegin = 0;
    IDQPageOutput *FCurrentEndPages = nullptr;
    int32_t FBaseOutlineLevel = 0;
    // The last generated page that took the fixed sub-reports' objects.
    int FFixedPlacedPageNo = -1;
    // PrintPage runs: a page nested in itself is not printed again.
    bool FPrinting = false;
    // The data bands whose records print now, the innermost last: a page
    // that any band of their rows begins repeats their headers.
    QList<TDQBand *> FRecordBands;

    // Open keep requests; where the kept part begins (generated page, stream
    // position, print position plus offsets); the kept part while a break
    // moves it; the outline entries made meanwhile, and those of a part a
    // break cut off to move. A kept part that already starts its page is not
    // moved again (it could never fit).
    int32_t FKeepPage_Count = 0;
    int FKeepPage_PageNo = -1;
    int64_t FKeepPage_SavePos = -1;
    int32_t FKeepPage_OffsetLeft = 0;
    // The left of the band columns keeping began in (where it began, out
    // of columns).
    int32_t FKeepPage_OffsetColumnsLeft = 0;
    int32_t FKeepPage_OffsetTop = 0;
    bool FKeepPage_AtPageStart = false;
    // A part moves that the first pass of two took room for but placed
    // nothing of: it moves by its height alone.
    bool FKeepPage_Blind = false;
    int32_t FKeepPage_Height = 0;
    std::unique_ptr<TMemoryStream> FKeepPage_Stream;
    // The band in columns whose rows the part cut off holds, and its
    // columns where they were (object coordinates).
    struct TKeptColumns
    {
        TDQBand *Band = nullptr;
        int32_t X0 = 0, Pitch = 0, Count = 0, LastY = 0;
        bool Down = false;
        // Where the band went on (in its last column) and the lowest Y of
        // its columns.
        int32_t Y = 0, MaxY = 0;
        // The rows each band of the part printed in that last column.
        QHash<TDQBand *, int32_t> NowLines;
    };
    TKeptColumns FKeepPage_Columns;
    // The columns of a band whose rows the part holds, where a band after
    // them printed last (their geometry only).
    TKeptColumns FKeepPage_BandColumns;
    // A part of a band's rows in one column printed downwards, written
    // back: the band and where its columns begin there (beside the part's
    // rows, not below them).
    TDQBand *FKeepPage_LandedBand = nullptr;
    int32_t FKeepPage_LandedTop = 0;
    // The pages after the kept part's page that its rows' cross columns
    // ran on to, and those columns while a break moves them (one stream a
    // page, in order).
    int32_t FKeepPage_CrossStrips = 0;
    // Pages the kept part's columns opened: nothing else prints on them,
    // so they go when the part moves.
    QList<int32_t> FKeepPage_CrossOpened;
    // The band whose place the break in progress looks for (MakeSpace),
    // and the room it needs there.
    TDQBand *FBreakingBand = nullptr;
    int64_t FBreakingNeed = 0;
    // The room was asked for by a keep rule (or an aligned band).
    bool FBreakingAsked = false;
    // The bands the kept part holds (printed since keeping began), and
    // those of a part a break cut off: headers among them move with the
    // part and are not printed again above it.
    QSet<TDQBand *> FKeepPage_Bands;
    QSet<TDQBand *> FKeepPage_MovingBands;
    // Headers printed again in a band's next column while keeping (where
    // they stand in the stream of the part's page), and those of a part a
    // break cut off (where they stand in the buffer): one that heads the
    // column the part begins in stays behind where the break prints that
    // header itself, or the part would show it twice.
    struct TKeptCopy
    {
        TDQBand *Band;
        int64_t Begin, End;
        // The left of the column it heads, and the column's width with
        // its gap; the top of the band as placed.
        int32_t Left, Pitch, Top;
    };
    QList<TKeptCopy> FKeepPage_Copies;
    QList<TKeptCopy> FKeepPage_MovingCopies;
    // The bands a column break printed on the page or column it opened,
    // and where each was placed.
    struct TBreakPlace
    {
        int32_t Left, Top;
    };
    QHash<TDQBand *, TBreakPlace> FBreakPrinted;
    void NotePrinted(TDQBand *aBand, int32_t aTop)
    {
        if (FInColumnBreak)
            FBreakPrinted.insert(aBand, {FmmCurrentX + FPage.PageBuild().FmmOffsetX, aTop + FPage.PageBuild().FmmOffsetY});
    }
    // The part would not fit with the band that breaks where the break
    // leads: moving it gains nothing.
    bool KeptPartGainsNothing(int32_t aHeight) const;
    // The break leads (now, or from the page column it reaches) to a new
    // page whose columns begin higher than this page's (the page columns
    // below a tall title are short).
    bool BreakLeadsToMoreRoom() const;
    // Room below the headers of the next page column (or of the next page)
    // for the band that breaks.
    int64_t RoomAfterBreak(bool aNewPage) const;
    // The headers printed again at the top of the page or band column the
    // flow moved to last: where they stand in their page's stream. When the
    // flow breaks on from there before anything printed below them (the
    // band, or the kept part it carried, moves on), they head nothing and
    // are taken off the page.
    struct TRepeatedHeaders
    {
        int32_t PageNo = -1;
        int64_t Begin = 0, End = 0;
    };
    TRepeatedHeaders FRepeated;
    TRepeatedHeaders RepeatedFrom() const;
    void NoteRepeated(const TRepeatedHeaders &aFrom);
    void DropRepeatedOverNothing();
    // The kept part a column break moves (or the room a keep rule asks
    // for) fits in the page column reached with the band that breaks, or
    // would fit on no page either.
    bool KeptPartFitsHere() const;
    // The height of a kept part of headers only (no row yet) that starts
    // the page or column: the band after it goes on nowhere without it.
    int32_t KeptHeadersAbove() const;
    // The page or column holds only such a part, and aBand, needing aNeed,
    // would not fit below it on a page of its own either: moving the band
    // on gains nothing and leaves the headers alone, so it prints (or
    // splits) where it is.
    bool KeptHeadersStayWith(TDQBand *aBand, int64_t aNeed);
    std::vector<std::unique_ptr<TMemoryStream>> FKeepPage_CrossStreams;
    // A break moves the kept part: the cross columns of its rows go from
    // the pages after aFlowPage into the buffer, and from there onto the
    // pages after the page the part lands on (opened when missing), moved
    // as the part is.
    void TakeKeptCrossColumns(int32_t aFlowPage);
    void PutKeptCrossColumns(int32_t aStrips, int32_t aShiftX, int32_t aShiftY);
    struct TKeptOutline
    {
        QString Caption;
        int32_t PageNo;
        int32_t Top;
        int32_t Level;
    };
    QList<TKeptOutline> FKeepPage_OutLines;
    QList<TKeptOutline> FKeepPage_MovingOutLines;
    // A row of a kept part went into a total that restarts with the page
    // or column (a column or page footer's): if the part moves, the row's
    // share moves with it.
    void KeepPageTotalRow(TDQBand *aBand, const QString &aKey, const Variant &aValue);
    void KeepPageCalcRow(TDQCalcMemoView *aCalc, double aValue, int64_t aUnits);
    // A data row printed on the page: it belongs to the kept part, if any.
    void KeepPageLine(TDQBand *aBand);
    // A header about to print below the kept part's rows: where the part
    // cannot move whole, the headers from here on still go on with the
    // row they head (they are no part of the rows above them).
    void KeepHeadersHere();
    // A band printed on the page: it belongs to the kept part, if any.
    void KeepPageBand(TDQBand *aBand);
    // A row of a band printed across that goes on beside the rows before
    // it stands above where keeping began: the kept part starts at its top.
    void KeepPartReaches(int32_t aTop);
    // An outline entry for what prints at aTop (thousandths of a
    // millimetre on the page): an object among the page's objects when the
    // page prints into a sub-report's pages or stream (it goes where they
    // go); held back while a part is kept (it goes where the part goes);
    // otherwise straight into the outline.
    void AddOutline(const QString &aCaption, int32_t aTop, int32_t aLevel);
    bool PlacesOutlineObjects() const;

private:
    using TPendingStack = std::vector<TDQBand *>;
    void DoPrintPage(TDQBand *aMaster, TDQBandType aBandType, TPendingStack &aStack, int aLevel);
    void PrintRecords(TDQBand *aBand, TPendingStack &aStack, int aLevel);
    bool GroupBreak(TDQBand *aBand, TPendingStack &aStack, bool &aGroupChanged);
    void OpenGroups(TDQBand *aFrom, TPendingStack &aStack);
    // Ends the keep-with-footer requests of aFrom and the groups inside it.
    void ReleaseFooterKeeps(TDQBand *aFrom);
    // Ends the keep-together requests that the headers of aFrom and the
    // groups inside it made and no footer of theirs ended.
    void ReleaseGroupKeeps(TDQBand *aFrom);
    void ShowStack(TPendingStack &aStack);
    void DataHeaderAgain(TDQBand *aBand, TPendingStack &aStack);
    // A break a record's NewPageCondition or its band's NewPageAfter asks
    // for waits until a band of the records prints: a record that prints
    // nothing (no details, or all left out by their print condition)
    // leaves no page of headers and footers alone, and after the last one
    // the break is dropped.
    TDQBand *FHeldBreak = nullptr;
    TPendingStack *FHeldBreakStack = nullptr;
    void TakeHeldBreak(TDQBand *aPrinting);
    // The headers a taken break prints again, once the group headers
    // waiting ahead of the records have printed.
    TDQBand *FHeldRepeatBand = nullptr;
    QList<TDQBand *> FHeldRepeatSkip;
    // The bands of the stack being shown.
    const QList<TDQBand *> *FShowingStack = nullptr;
    void TakeHeldRepeat(TDQBand *aPrinting);
    // Set while RepeatHeaders prints: those headers take no held break.
    bool FRepeatingHeaders = false;
    // The headers printed again at the top of a new page or column: the
    // group headers with ReprintOnNewPage but those of aSkip, then the
    // headers with ReprintOnNewPage of aData and of its masters.
    void RepeatHeaders(const QList<TDQBand *> &aSkip, TDQBand *aData);
    // The headers RepeatHeaders prints, in order.
    // (aPart: the bands of a kept part that moves, not printed again.)
    QList<TDQBand *> HeadersToRepeat(const QList<TDQBand *> &aSkip, TDQBand *aData,
                                     const QSet<TDQBand *> *aPart) const;
    bool Stopped() const;
    // Blank rows of a band with AutoAppendBlank: before a forced page
    // break, at a group break, or at the end of its data.
    enum TBlankMode { bmPageBreak, bmGroupBreak, bmEndOfData };
    void AppendBlankRows(TDQBand *aBand, TBlankMode aMode, int32_t aReserve);
    void FillBlankRows(TDQBand *aBand, TBlankMode aMode, int32_t aTotal);
    bool BlankRowFits(TDQBand *aBand, int32_t aTotal, int32_t aPageNo) const;
    void KeepAnchor(bool aAtPageStart);
    // Where a part kept from here begins across.
    int32_t KeepStartX() const;
    // The page's and column's totals when keeping began, and the rows the
    // kept part has taken into them since (those of a part a break cut
    // off to move apart).
    // (A calculated text's entries name it instead of a band's slot.)
    struct TKeptTotal
    {
        TDQBand *Band;
        QString Key;
        Variant Value;
        int32_t Included;
        TDQCalcMemoView *Calc = nullptr;
        TDQCalcTotal CalcTotal{};
    };
    struct TKeptTotalRow
    {
        TDQBand *Band;
        QString Key;
        Variant Value;
        TDQCalcMemoView *Calc = nullptr;
        int64_t Units = 0;
    };
    QList<TKeptTotal> FKeepPage_Totals;
    QList<TKeptTotalRow> FKeepPage_TotalRows;
    // A keep request made while others are open begins a part of its own
    // inside theirs: where theirs cannot move (it starts its page, holds a
    // page's lines, or would not fit where the break leads), this one
    // still can, and a header kept with its rows leaves with them. The
    // part's start, and what the kept part had gathered by then.
    struct TKeepInner
    {
        TDQBand *Band;
        int PageNo;
        int64_t SavePos;
        int32_t OffsetLeft, OffsetColumnsLeft, OffsetTop;
        QHash<TDQBand *, int32_t> Lines;
        QHash<TDQBand *, QMap<int32_t, int32_t>> ColumnLines;
        QList<TKeptTotal> Totals;
        qsizetype TotalRows, OutLines;
        // The bands printed since it began.
        QSet<TDQBand *> Bands;
        // Not a request: where the headers printed since the part's last
        // row began (see KeepHeadersHere).
        bool Tail = false;
    };
    QList<TKeepInner> FKeepPage_Inner;
    // Those made inside a part a break cut off (SavePos counted from where
    // the part began): where the part lands they begin their parts again
    // at the same place within it, so that a later break that the whole
    // part cannot gain by may still move theirs.
    QList<TKeepInner> FKeepPage_MovingInner;
    // The kept group headers whose requests a break found with nothing of
    // them printed yet: they begin their parts again below where the kept
    // part lands.
    QList<TDQBand *> FKeepPage_Waiting;
    void KeepInnerHere(TDQBand *aBand, bool aTail = false);
    void ReopenWaitingInner();
    // The kept part begins where the first inner request began; false
    // when there is none.
    bool KeepInnerPart();
    // The kept part stays where it is at the break in progress: moved, it
    // would gain nothing.
    bool KeptPartStays() const;
    QList<TKeptTotalRow> FKeepPage_MovingTotalRows;
    // The data rows the kept part holds, by band, and those of a part a
    // break cut off: where the part lands they count for the lines of the
    // page or column (LinesPerPage), as rows printed there.
    QHash<TDQBand *, int32_t> FKeepPage_Lines;
    QHash<TDQBand *, int32_t> FKeepPage_MovingLines;
    // The same by band column (from 1) of a band in columns printed
    // downwards: a part moved over its columns lands column by column.
    QHash<TDQBand *, QMap<int32_t, int32_t>> FKeepPage_ColumnLines;
    QHash<TDQBand *, QMap<int32_t, int32_t>> FKeepPage_MovingColumnLines;
    void SavePageTotals();
    QList<TKeptTotal> PageTotals() const;
    // The part is cut off: the page's totals go back to where keeping
    // began, and its rows wait for the page it lands on ...
    void TakePageTotalsAlong();
    // ... where they go into that page's totals.
    void LandPageTotals();
    // The own page of fixed sub-report aView that belongs on main page
    // aIndex (counted from the main page's first): that page, else its last
    // page when it reprints it, else -1.
    int FixedPageFor(TDQSubReportView *aView, int aIndex) const;
    // The generator of the page a child sub-report page prints into.
    TDQPageGenerator *FlowGenerator() const;

    TDQReportPage &FPage;
    TDQReport *FParentReport;
    // The generator the page named before this one (a page printing inside
    // itself never runs, but a stretchable render may nest).
    TDQPageGenerator *FSavedGenerator;
    // Set while NewColumn runs: its page break leaves writing the kept part
    // back to it.
    bool FInColumnBreak = false;
    // After the data the page column has had its footer already (unless
    // the footer follows the summary); a child sub-report's page asks the
    // flow it prints in, whose column footer it prints.
    bool ColumnFooterDone() const;
    // Room the bands after the last row of aBand's data take: its footer
    // and, for the last data band of its kind, the report summary.
    int32_t EndOfDataReserve(TDQBand *aBand) const;
    // The report's prepared pages seen as the output, when none was given.
    std::unique_ptr<IDQPageOutput> FOwnOutput;
    // The fixed sub-reports' own generated pages while the page prints.
    std::map<const TDQReportPage *, std::unique_ptr<IDQPageOutput>> FChildEndPages;
};
