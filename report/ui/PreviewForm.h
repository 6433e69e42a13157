#pragma once
// The preview window: the preview control under a dock with its tool bar
// of glyph buttons (zoom, paging, find, open, save, print, page setup,
// design, outline, margin outline, close). Modal when the report asks for a modal,
// non-MDI preview; otherwise it stays open beside its caller. While a build
// runs, Escape and the exit button stop it and the window stays; closing
// the window stops the build (a running script included) and the window
// closes once the build has wound down.
#include <QDialog>
#include <functional>

#include "report/engine/EngineUi.h"

class QComboBox;
class QLineEdit;
class QAction;
class QMenu;
class TDQDockableToolbar;
class TDQImageList;
class TDQToolbarButton;
class TDQReport;
class TDQVirtualPreview;

class TDQPreviewForm : public QDialog, public IDQPreviewWindow
{
public:
    explicit TDQPreviewForm(QWidget *aParent = nullptr);
    ~TDQPreviewForm() override;

    // Shows aDoc's prepared pages. Returns when the window closes for a
    // modal preview, at once otherwise (the window then frees itself on
    // close).
    void Execute(TDQReport *aDoc) override;
    TDQCustomPreview *Preview() override;
    void SetCaption(const QString &Caption) override { setWindowTitle(Caption); }
    // Replaces closing the window by the exit button (and Escape) when set;
    // a running build is still cancelled instead.
    std::function<void()> OnBtnExitClickEvent;
    // Whether Execute would show the window modally.
    static bool IsModal(const TDQReport *aDoc);

    TDQVirtualPreview *Viewer() const { return FViewer; }
    QComboBox *ZoomBox() const { return FZoom; }
    QLineEdit *PageBox() const { return FPageNo; }
    QAction *Action(const QString &Name) const;
    // The tool bar (in its dock "Dock971") and its controls in the order
    // they stand; the button that shows command Name.
    TDQDockableToolbar *Toolbar() const { return FToolbar; }
    const QList<QWidget *> &ToolbarControls() const { return FToolbarControls; }
    TDQToolbarButton *Button(const QString &Name) const;

    // The zoom box's Enter and list choices.
    void ZoomEntered();
    void ZoomChosen(int Index);
    void PageEntered();
    // Open (optionally appending) and save through the file dialogs. The
    // save dialog offers the prepared-report file and, when the report
    // allows export, every registered export filter (chosen by the
    // extension of the name).
    void OpenFile(bool Append);
    void SaveFile();
    // An item of the save button's export menu: filter aIndex of the registry.
    void ExportClicked(int aIndex);
    QMenu *ExportMenu() const { return FExportMenu; }
    // The print, print-current-page and page-setup commands; an engine
    // error is shown, not passed on.
    void PrintClicked();
    void PrintCurrentPageClicked();
    void PageSetupClicked();
    // The design button: the template in the linked designer, then what it
    // builds. The border button: the margin outline on or off, kept in the
    // report's preview options.
    void DesignClicked();
    void ShowBorderClicked();
    // The popup menu of the pages (zoom, print, page editing, drill-down),
    // built for the report's state and shown at a screen point.
    void PopupMenu(const QPoint &GlobalPos);
    // A zoom menu entry: 1 page width, 2 whole page, 3 two pages, else a
    // percentage. Remembered for the next window with the default zoom.
    void ZoomMenu(int Tag);
    // The report's print settings from or to an INI file the user picks,
    // for this one transfer; with aDefault the report's own store.
    void LoadIni(bool aDefault);
    void SaveIni(bool aDefault);
    // Enables the commands for the report's state (nothing acts during a
    // build; printing needs an installed printer) and shows those the
    // report's PreviewButtons choose.
    void SetButtonsVisible();

protected:
    // The save button drops the export filters down when Offered, and shows
    // no arrow otherwise.
    void SetExportMenu(bool Offered);
    // The tool bar's hints on or off (the report's ShowPreviewHint).
    void ShowHints(bool Show);

    void keyPressEvent(QKeyEvent *Event) override;
    // The wheel anywhere on the window (its tool bar) moves the pages.
    void wheelEvent(QWheelEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void reject() override;

private:
    void UpdateZoomBox();
    void ExitClicked();
    // The report the window shows or builds.
    TDQReport *ShownReport() const;
    // A click's script handler runs: commands that open a file dialog wait.
    bool ScriptRuns() const;
    // Nothing runs that the pages or the report depend on (a build, a
    // print or export, a click's script): commands that change them or
    // ask for a file may start.
    bool Idle() const;
    void RememberZoom();
    void ExpandDrillDown(bool Expand);
    void ExportToXls();
    // Control shows Shows: its visibility, enabled and checked state.
    void Mirror(QAction *Shows, QWidget *Control);
    // The visible controls side by side in their order, closing the gaps
    // of the hidden ones.
    void Reflow();
    void TransferIni(bool aDefault, bool Saving);
    // Runs an operation on the pages; an error becomes a message box.
    void Guarded(const std::function<void()> &Work);

    TDQReport *FDoc = nullptr;
    TDQVirtualPreview *FViewer;
    QComboBox *FZoom;
    QLineEdit *FPageNo;
    QMenu *FExportMenu;
    QWidget *FDock;
    TDQDockableToolbar *FToolbar;
    TDQImageList *FImages;
    QList<QWidget *> FToolbarControls;
    TDQToolbarButton *FSaveButton = nullptr;
    TDQToolbarButton *FExitButton = nullptr;
    QAction *FZoomAction;
    bool FPlacementRestored = false;
    // Closed while a build or a command ran: closed once it has ended.
    bool FCloseAfterBuild = false;
    // Commands (Guarded) running now.
    int FCommandsRunning = 0;
};

// Shows a report's prepared pages in a new preview window: the engine's
// TDQReport::ShowPreparedReport with the report library's windows
// registered. TDQReport::ShowReport builds first (inside the window).
void DQShowPreview(TDQReport *aDoc);
