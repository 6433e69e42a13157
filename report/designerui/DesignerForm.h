#pragma once
// The designer's main window: menus and the standard tool bar bound to the
// core's command numbers, the page tabs (tab 0 the script page), the page
// view, the status bar. It is the design session's window; the session
// owns it and decides everything, the window shows and forwards.
#include <QMainWindow>
#include <array>
#include <memory>

#include "report/designer/DesignerServices.h"
#include "report/designerui/DesignerGlyphs.h"

class QAction;
class QComboBox;
class QEventLoop;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolBar;
class TDQCustomPageEditor;
class TDQDesignSession;
class TDQFormatToolbars;
class TDQInsFieldsForm;
class TDQPageMenus;
class TDQPageView;
class TDQScriptPage;
class TDQToolbarAddinTools;
class TDQDockHost;
class TDQToolbarModifyPrepared;

class TDQDesignerForm : public QMainWindow, public IDQDesignerWindow
{
public:
    explicit TDQDesignerForm(TDQDesignSession *Session);
    ~TDQDesignerForm() override;

    // Shows the window on the session's report without running it modally
    // (the tools grab it this way); ShowModal runs it.
    void Open();
    // Runs the shown window until it closes; its modal result.
    int Run();

    // --- IDQDesignerWindow --------------------------------------------------------
    int ShowModal() override;
    void CloseWindow(int ModalResult) override;
    void SetTitle(const QString &Title) override;
    void ShowTabs(const QStringList &Captions, int ActiveTab) override;
    void ShowCommands(const TDQCommandStates &States) override;
    void ShowZoom(int Factor) override;
    void ShowPage(const TDQPageGeometry &Geometry) override;
    void ShowDialogHost(TDQDialogPage *Page) override;
    void ShowNotice(const QString &Text) override;
    void ShowScriptPage() override;
    void RedrawPage() override;
    void RedrawAreas(const QList<QRect> &Areas) override;
    void ShowStatus(int Panel, const QString &Text) override;
    void ShowPositionBox(const TDQPositionBox &Box) override;
    // The status bar's position box (panel 1).
    QLabel *PositionBoxLabel() const { return FStatus[1]; }
    void ShowPopup(const QPoint &At) override;
    void ShowScriptText() override;
    void ShowScriptCaret(int Position) override;
    void ShowScriptError(const QString &Text) override;
    void MarkScriptErrorLine(int Line) override;
    void ShowRecentFiles(const QStringList &Files) override;
    void InsertScriptText(const QString &Text) override;
    TDQScriptEditorState ScriptEditorState() override;
    void SaveWindowPlaces(TCustomIniFile &Ini, bool EditingPrepared) override;
    void LoadWindowPlaces(const TCustomIniFile &Ini, bool EditingPrepared) override;

    // Work of a menu item or button: a failure shows as a message box, an
    // abort silently.
    void RunGuarded(const std::function<void()> &Work);
    // A command as the menus and buttons run it.
    void RunCommand(TDQDesignerCommand Command);
    QAction *Action(TDQDesignerCommand Command) const { return FActions[Command]; }
    TDQPageView *PageView() const { return FPageView; }
    // The keys to the page shown, when a page (not the script) is shown.
    void FocusPage();
    QTabBar *Tabs() const { return FTabs; }
    QComboBox *ZoomBox() const { return FZoomBox; }
    QToolBar *StandardToolbar() const { return FToolbar; }
    // The standard bar's New button (a blank report, no dialog).
    QAction *NewButton() const { return FNewButton; }
    TDQDesignSession *Session() const { return FSession; }
    // The text, frame, alignment and size tool bars.
    TDQFormatToolbars *FormatToolbars() const { return FFormatBars.get(); }
    // The page editor's Edit and Tools menus.
    TDQPageMenus *PageMenus() const { return FPageMenus.get(); }
    TDQScriptPage *ScriptPage() const { return FScriptPage; }
    TDQToolbarAddinTools *AddinBar() const { return FAddinBar; }
    // The prepared-page bar (visible while a prepared page is edited).
    TDQToolbarModifyPrepared *PreparedBar() const { return FPreparedBar; }
    // The recent files dropping down from the Open button's arrow.
    QMenu *OpenFilesMenu() const { return FOpenFilesMenu; }
    // The dock sites "Dock971" and "Dock972" beside the page area.
    TDQDockHost *Docks() const { return FDocks; }
    // The insert-fields tool window (hidden until asked for, or until the
    // settings say it was left shown).
    TDQInsFieldsForm *InsFieldsWindow() const { return FInsFields; }
    // The stored window state says maximized (no state stored: the first
    // time); ShowModal shows the window so.
    bool OpensMaximized() const { return FOpenMaximized; }
    // Stacks the floating tool windows (inspector, insert fields) without
    // moving or activating them: 0 above every window, 1 as ordinary
    // windows, 2 below the others. A modal dialog over the designer makes
    // them ordinary windows, another application active puts them down.
    void SetOnTopForms(int Mode);
    // The zoom box's text was entered.
    void ZoomEntered();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    // The page's editing keys (undo, redo, copy, cut, paste, select all,
    // delete) that no control of the window took: the page takes them,
    // wherever the focus is (the grey workspace, a tool bar, none after a
    // dialog closed). The script editor and the boxes keep their own.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolbar();
    void AddZoomBox();
    // The editing commands on the script tab; false for any other command.
    bool RunScriptCommand(TDQDesignerCommand Command);
    // What each command does in the window, keyed by the command's id
    // beside its core row (DQCommandRow); Run null: nothing more to do.
    struct TCommandAction
    {
        TDQDesignerCommand Id;
        void (*Run)(TDQDesignerForm &Form, TDQCustomPageEditor *Editor);
        TDQGlyph Glyph;  // its picture on the menus and the tool bar
    };
    static const std::array<TCommandAction, dqcmCount> &CommandActions();
    void TabContextMenu(const QPoint &At);

    TDQDesignSession *FSession;
    std::array<QAction *, dqcmCount> FActions{};
    QToolBar *FToolbar = nullptr;
    QAction *FNewButton = nullptr;
    QComboBox *FZoomBox = nullptr;
    QTabBar *FTabs = nullptr;
    QStackedWidget *FStack = nullptr;
    TDQDockHost *FDocks = nullptr;
    // The settings say the insert-fields window was left shown: it shows
    // with the designer.
    bool FShowInsFields = false;
    TDQScriptPage *FScriptPage = nullptr;
    TDQToolbarAddinTools *FAddinBar = nullptr;
    TDQToolbarModifyPrepared *FPreparedBar = nullptr;
    TDQInsFieldsForm *FInsFields = nullptr;
    QMenu *FRecentMenu = nullptr;
    QMenu *FOpenFilesMenu = nullptr;
    TDQPageView *FPageView = nullptr;
    QLabel *FStatus[3] = {};
    QEventLoop *FLoop = nullptr;
    int FModalResult = 0;
    bool FUpdatingTabs = false;
    bool FForwardingKey = false;
    // The stored state says maximized (ShowModal shows it so).
    bool FOpenMaximized = true;
    // The designer takes input (no modal dialog over it): the tool windows
    // stay on top while the application is active.
    bool FOnTopFlag = true;
    int FPressedTab = -1;
    std::unique_ptr<TDQFormatToolbars> FFormatBars;
    std::unique_ptr<TDQPageMenus> FPageMenus;
};
