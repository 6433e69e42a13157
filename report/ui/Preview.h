#pragma once
// The preview control: all prepared pages of a report as one scrollable
// document, with an outline tree and a status bar. Only pages that are on
// screen are decoded and drawn; the decoded pages are kept for a few pages
// more (a small budget) and dropped in least-recently-drawn order.
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "report/model/Bases.h"
#include "report/ui/PreviewLayout.h"

// A widget property: true on the buttons that stop a running script (the
// preview's exit button, the progress window's Cancel). While a page's
// script runs from a paint, clicks reach these and no other widget.
inline constexpr char DQStopsScriptProperty[] = "dqStopsScript";

class QLabel;
class QTimer;
class TDQScrollBox;
class TDQScrollBar;
class TDQDesignerRuler;
class QTreeWidget;
class QSplitter;
class QTreeWidgetItem;
class QKeyEvent;
class TDQReport;
struct TDQReportInfo;
class TDQEndPages;
class TDQVirtualPreview;
class TDQView;
class TDQExportFilter;
class TDQPageSetupForm;
class TDQPreviewSearchForm;

// Whether a link may go to the system's opener: http, https and mailto
// addresses only (no local files, programs or other schemes).
bool DQPreviewLinkAllowed(const QString &Url);

// The preview as the engine sees it: the engine's build and show calls
// reach the control through it, and it is what the report's free
// notification ties to. When the report goes first, the control lets go
// of it.
class TDQPreviewLink : public TDQCustomPreview
{
public:
    explicit TDQPreviewLink(TDQVirtualPreview *aControl) : FControl(aControl) {}
    void InternalOnProgress(TDQCustomReport *aReport, int PageNo, bool Refresh) override;
    void BeginPrepareReport(TDQCustomReport *aReport, bool Flag) override;
    void EndPrepareReport(TDQCustomReport *aReport, bool Flag) override;
    void CloseForm() override;
    void ShowReport(TDQCustomReport *aReport) override;
    void Connect(TDQCustomReport *aReport) override;
    void Print() override;
    TDQVirtualPreview *Control() const { return FControl; }

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    TDQVirtualPreview *FControl;
};

// The panel the pages are painted on.
class TDQDrawPanel : public QWidget
{
public:
    explicit TDQDrawPanel(TDQVirtualPreview *aPreview);
    // Page indexes whose drawing rectangle meets the panel, from the last paint.
    QList<int> FVisiblePages;
    bool FDrawing = false;
    // The object under the mouse at the last move (not a band), and its page.
    TDQView *FSaveFoundView = nullptr;
    int FSavePageNo = 0;
    // The drill-down group header under the mouse where no object is (only
    // while the report can be built again); a click opens or closes it.
    TDQView *FDrillDownView = nullptr;
    // The rulers' guide offsets: 10 less the current page's drawing left
    // and top, so that a guide reads the mouse's place on the page.
    int FHRulerOffset = 0;
    int FVRulerOffset = 0;
    // Finds the object at a panel point on the pages painted last; true on
    // a hit. A drill-down band alone is no hit (FDrillDownView is set).
    bool HitTest(const QPoint &Pos);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    // The second press of a double click: the current page opens in the
    // designer (when the report lets its prepared pages be edited); it
    // starts no drag and clicks nothing.
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void contextMenuEvent(QContextMenuEvent *Event) override;

private:
    TDQVirtualPreview *FPreview;
    bool FDown = false;
    QPoint FLast;
};

class TDQVirtualPreview : public QWidget
{
public:
    explicit TDQVirtualPreview(QWidget *aParent = nullptr);
    ~TDQVirtualPreview() override;
    // The report is being freed: its texts are not written back.
    void ReportGone();

    // Attaches a report (null detaches): zoom from the report's initial
    // zoom, outline, page 1, scroll positions reset. The report's five
    // descriptive texts are kept as they were when it was connected:
    // prepared-report files opened here replace them while they are shown,
    // and detaching (or destroying the control) puts the report's own back.
    void Connect(TDQReport *aReport);
    void Disconnect() { Connect(nullptr); }
    // The engine's show: OnBeforeShowReport, then Connect.
    void ShowReport(TDQReport *aReport);
    // Runs first thing in ShowReport, with the report about to be shown.
    std::function<void(TDQReport *)> OnBeforeShowReport;
    TDQReport *Report() const { return FReport; }
    // Rulers, border and ruler unit of this control (the window copies the
    // report's preview options here before it connects).
    TDQPreviewOptions *Options() const;
    // What the engine drives (a report's Preview or CurPreview).
    TDQPreviewLink *Link() const { return FLink.get(); }
    // Closes the window the control is in (a build cancelled by a dialog
    // page, a report that goes away); the default closes the top window.
    std::function<void()> OnCloseForm;
    // Prints the connected report (the engine's print for an attached control).
    std::function<void()> OnPrint;
    // After Connect and at the start and end of a build: the toolbar
    // re-derives its enabled and visible commands.
    std::function<void()> OnSetButtonsVisible;
    // The build that ran inside the control has ended, however it ended.
    std::function<void()> OnEndPrepare;
    // A right click on the pages (screen point): the window's popup menu.
    std::function<void(const QPoint &)> OnPopupMenu;
    TDQEndPages *GetEndPages() const;

    // Build callbacks of the engine. With aFlag the build runs inside the
    // control and its pages are shown as they are finished: the first page
    // the moment it is, later ones when on screen. The page count is kept
    // at every page; the status text, the scroll ranges and the pages on
    // screen are brought up to date at most every FBuildRefreshMs
    // milliseconds (pages come faster than a screen shows them, and
    // redrawing for each would cost the build more than it takes), and
    // once more when the build ends.
    void BeginPrepareReport(TDQReport *aReport, bool aFlag);
    void InternalOnProgress(TDQReport *aReport, int aPageNo, bool aFlag);
    void EndPrepareReport(TDQReport *aReport, bool aFlag);
    bool PrepareReportFlag() const { return FPrepareReportFlag; }
    // The pages go out (a print or an export from here) or a click's
    // script runs: the pages, the printer and the report stay as they are.
    bool PagesEngaged() const { return Engaged(); }
    int FBuildRefreshMs = 50;

    // Navigation (1-based pages, clamped).
    void First() { SetPage(1); }
    void Prev() { SetPage(FCurPage - 1); }
    void Next() { SetPage(FCurPage + 1); }
    void Last() { SetPage(FTotalPages); }
    void SetPage(int Value);
    int CurPage() const { return FCurPage; }
    int TotalPages() const { return FTotalPages; }
    void SetToCurPage();
    void ShowPageNum();

    // Zoom in percent, kept within DQPreviewMinZoom..DQPreviewMaxZoom (a
    // value that is not a number changes nothing); the fitting modes
    // re-lay the document.
    double Zoom() const { return FScale * 100; }
    void SetZoom(double Percent);
    void PageWidth() { SetMode(dqmdPageWidth); }
    void OnePage() { SetMode(dqmdOnePage); }
    void TwoPages() { SetMode(dqmdTwoPages); }
    // The pages at the size they come out of the process printer (its
    // printer pixels to screen pixels); page width when its information
    // is not to be trusted.
    void PrinterZoom();
    TDQScaleMode ZoomMode() const { return FZoomMode; }
    int Columns() const { return FLayout.Columns; }

    void SetPageRect();
    // Where page Index (0-based) is drawn on the panel now: its layout
    // rectangle moved by the scroll positions; empty when not laid out.
    TRect PageDrawRect(int Index) const;
    void RedrawAll(bool aResetPage);
    // For a program that changes the prepared pages while they are shown:
    // nothing is painted or clicked until EnableUpdate takes the pages
    // again and redraws them where they were.
    void DisableUpdate() { FPaintAllowed = false; }
    void EnableUpdate();
    // Scrolls so that the line at aPosition (unscaled pixels below the top
    // margin) of page aPageIndex is just below the panel's top.
    void GotoPosition(int aPageIndex, int aPosition);

    // Outline from the prepared pages' outline lines; entries whose fields
    // are not numbers are skipped.
    void SetOutLineInfo();
    void ShowOutline(bool aVisible);
    QTreeWidget *OutlineTree() const { return FOutline; }
    // Between the outline and the pages.
    QSplitter *Splitter() const { return FSplitter; }

    // Prepared-report files. A file that fails to load leaves the pages
    // shown as they were and gives false with the report's message.
    bool OpenPreparedReport(const QString &FileName, bool Append, QString *Error = nullptr);
    void SavePreparedReport(const QString &FileName);

    // Takes the report's pages again without moving: drill-down state,
    // the report and its page count.
    void Connect_1(TDQReport *aReport);

    // Printing, page setup and saving of the connected report's pages.
    // None acts while a build runs; an engine error passes to the caller
    // after drawing is back on.
    // A report is connected, no build runs and a printer is installed.
    bool CanPrint() const;
    // The print dialog (offering the current page), then the chosen pages.
    void Print();
    // The current page once, without a dialog; "不打印背景图" counts as in
    // Print.
    void PrintCurrentPage();
    // The page-setup dialog on the current page and the report's own
    // printer; true when confirmed.
    bool DlgPageSetup();
    // aIndex 0 or 1: a prepared-report file with the extension ".dqp";
    // aIndex 2 and up: an export through registered filter aIndex - 2, the
    // extension its mask's. False when nothing was written.
    bool SaveToFile(const QString &aFileName, int aIndex);
    bool ExportToFile(TDQExportFilter *aExport, const QString &aFileName);
    // Through the first registered spreadsheet filter, after its own
    // dialog; false when there is none, the report allows no export or the
    // dialog was cancelled.
    bool ExportToXlsFile();
    // Builds the report again in place (only when it can be rebuilt),
    // keeping the page when it still exists.
    void RefreshReport();
    // Page editing: a blank page copied from the last, the one before or
    // the current page (paper, margins, geometry, background), and
    // deleting a page after asking "删除该页吗?" (never the only page).
    // CanModify: a designer is linked and the report allows editing its
    // prepared pages.
    bool CanModify() const;
    void AddPage();
    void InsertPageBefore();
    void InsertPageAfter();
    bool DeletePage(int PageNo);
    // Opens prepared page PageNo (0-based) in the designer.
    bool EditPage(int PageNo);
    // Opens the report's template in the linked designer and shows what it
    // builds; needs a report that can be built again and no build running.
    bool CanDesign() const;
    bool DesignReport();
    bool HaveDrillDown() const { return FHaveDrillDown; }
    // Opens a closed drill-down group or closes an open one (the group
    // header aBand on a prepared page) and builds the report again.
    void ToggleDrillDown(TDQView *aBand);
    // Runs the page-setup dialog; the default shows it modally.
    std::function<bool(TDQPageSetupForm &)> OnRunPageSetup;

    // Find in the pages as drawn. Find asks with the search dialog, then
    // searches; FindNext continues after the last match, moves to its page
    // and marks it. Nothing while a build runs.
    void Find();
    bool FindNext();
    // Runs the search dialog; the default shows it modally.
    std::function<bool(TDQPreviewSearchForm &)> OnRunFindDialog;
    QString FFindStr; // upper-cased when the case does not matter
    bool FCaseSensitive = false;
    bool FWholewords = false;
    int FLastFoundPage = 0;   // 0-based page being searched
    int FLastFoundObject = 0; // first text output that may match there
    bool FStrFound = false;
    TRect FStrBounds;         // the match, unscaled page pixels
    // Page index of the marked match, -1 for none.
    int FMarkPage = -1;

    // One step of the mouse wheel (its angle delta): the pages move up or
    // down by the small change. The window passes on the wheel over its
    // tool bar.
    void WheelScroll(int AngleDelta);

    // The keyboard commands; true when the key was handled.
    bool DoKeyDown(int Key, Qt::KeyboardModifiers Modifiers);

    // Status bar panel text (0 page display, 1 link under the mouse).
    QString StatusText(int Panel) const;
    // What a page that cannot be drawn shows instead of its objects (its
    // number, that it is damaged); empty for a page that draws.
    QString PageNotice(int Index) const;

    // The scroll box the pages are drawn in, and its two bars; the pages
    // move by the positions the box reports.
    TDQScrollBox *ScrollBox() const { return FScrollBox; }
    TDQScrollBar *HScrollBar() const;
    TDQScrollBar *VScrollBar() const;
    TDQDrawPanel *DrawPanel() const { return FPanel; }
    // The ruler frames along the top and the left of the pages (shown with
    // the option RulerVisible) and the rulers in them, which follow the
    // current page.
    QWidget *TopRulerFrame() const { return FTopPanel; }
    QWidget *LeftRulerFrame() const { return FLeftPanel; }
    TDQDesignerRuler *HRuler() const { return FHRuler; }
    TDQDesignerRuler *VRuler() const { return FVRuler; }
    // Pages whose objects are decoded at the moment.
    int CachedPageCount() const;
    // How many decoded pages beyond the visible ones are kept.
    int FCacheBudget = 6;
    // The small scroll step of the arrow keys and the wheel (20).
    int KWheel() const { return FKWheel; }
    void SetKWheel(int Value);
    // Cursor numbers over the pages and while they are dragged (0: the
    // arrow; the preview window uses the hands, 13 and 14).
    int FDefaultCursor = 0;
    int FDownCursor = 0;

    std::function<void()> OnPageChanged;
    std::function<void()> OnStatusChange;
    // Exit requested by Escape (the window closes or cancels the build).
    std::function<void()> OnExit;
    // Opens an allowed external link; the default asks the desktop.
    std::function<void(const QString &)> OnOpenUrl;
    // A click on an object with a link: "#anchor" goes to the anchor,
    // "@N" to page N, an allowed address to the opener; true when handled.
    bool FollowLink(const QString &Url);
    // The current page can be printed without the dialog: a printer is
    // installed.
    bool CanPrintCurrentPage() const;
    // A click on View, an object of prepared page PageIndex (0-based): the
    // object's own click handler, else the report's OnObjectClick; a
    // handler that reports the page modified has it read again and
    // redrawn. True when a handler took the click.
    bool ObjectClicked(TDQView *View, int PageIndex, Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers);
    // A click on View's link: the object's link handler runs for an
    // address when it has one (true), else FollowLink.
    bool LinkClicked(TDQView *View);

    // The last build was stopped by the user (the page display says so).
    bool BuildCancelled() const { return FBuildCancelled; }
    // The report's OnBeginPrintPage handler, run while a page is painted,
    // was stopped by the user (Escape, the exit button) or failed: it is
    // not run again for these pages (a build or new pages run it anew).
    // A stop is told in the page display, a failure by a message box once
    // the painting is done.
    bool PageScriptHalted() const { return FPageScriptHalted; }
    bool PageScriptStopped() const { return FPageScriptStopped; }

protected:
    void wheelEvent(QWheelEvent *Event) override;

private:
    friend class TDQDrawPanel;
    bool FBuildCancelled = false;
    // Runs Fire (the OnBeginPrintPage handler of a page being painted) as
    // a script outside a build: the user's stop reaches it (see
    // PageScriptHalted). Not while a build runs or another script does.
    void RunPageScript(const std::function<void()> &Fire);
    // Runs a click's Handler as a script outside a build; a failure is
    // shown (not when the user stopped it) and gives false.
    bool RunClickHandler(const std::function<void()> &Handler);
    bool FPageScriptHalted = false;
    bool FPageScriptStopped = false;
    void SetMode(TDQScaleMode Mode);
    void Relayout();
    void OnScrollBoxScroll(TDQScrollBar *Bar);
    // The rulers over the current page as drawn now.
    void SetRuler();
    // The ruler frames and units as the options say.
    void ApplyRulerOptions();
    void SetStatus(int Panel, const QString &Text);
    void NoteDrawn(int Index);
    void TrimCache(const QList<int> &Keep);
    QList<QSize> PageSizes() const;

    // Pages that may be drawn: during a build the last page is still being
    // written, so it waits for the next page or the build's end.
    int DrawablePages() const;
    // The build's progress onto the screen (see InternalOnProgress).
    void ShowBuildProgress();

    TDQReport *FReport = nullptr;
    std::unique_ptr<TDQPreviewLink> FLink;
    // The connected report's title, author, company, copyright and comment
    // at Connect, and the report they belong to (reads null once it is
    // gone, so nothing is written into a freed report).
    std::unique_ptr<TDQReportInfo> FSaveReportInfo;
    TObjectRef<TDQReport> FSaveReportInfoOf;
    void RestoreReportInfo();
    // The printer the print dialog chose when it is not the one the report
    // names: the pages are built again for it and printed on it while this
    // document is shown, and the report goes on naming its own.
    QString FPrintOnName;
    // Prints and exports of the pages shown running from here: events go
    // through while they run.
    int FPagesOut = 0;
    // A click's script runs, or the pages are being printed or exported:
    // nothing may change the pages, the printer or the report meanwhile.
    bool Engaged() const;
    TDQDrawPanel *FPanel;
    TDQScrollBox *FScrollBox;
    TDQScrollBar *FHBar;
    TDQScrollBar *FVBar;
    QWidget *FTopPanel;
    QWidget *FLeftTopPanel;
    QWidget *FTopPanel1;
    QWidget *FLeftPanel;
    TDQDesignerRuler *FHRuler;
    TDQDesignerRuler *FVRuler;
    // Negated scroll positions (where the document's origin is drawn) and
    // the positions at the last reported change.
    int FOffsetLeft = 0;
    int FOffsetTop = 0;
    int FOldHPos = 0;
    int FOldVPos = 0;
    QTreeWidget *FOutline;
    QSplitter *FSplitter;
    QLabel *FStatus[3];
    TDQPreviewLayout FLayout;
    double FScale = 1.0;
    double FLastScale = 1.0;
    TDQScaleMode FZoomMode = dqmdNone;
    int FCurPage = 0;
    int FTotalPages = 0;
    bool FPaintAllowed = false;
    bool FPrepareReportFlag = false;
    bool FHaveDrillDown = false;
    bool FRefreshing = false;
    bool FInScroll = false;
    int FKWheel = 20;
    QList<int> FDrawnOrder; // decoded pages, least recently drawn first
    // The build's progress: the page it reported last, whether its pages
    // are shown, how many of them were drawable at the last refresh, and
    // when that was; the timer brings a refresh that was held back.
    int FBuildPageNo = 0;
    bool FBuildShowsPages = false;
    int FShownDrawable = 0;
    QElapsedTimer FRefreshClock;
    QTimer *FRefreshTimer;
};
