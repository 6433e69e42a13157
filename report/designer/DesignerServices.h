#pragma once
// What the design session asks of its user interface: the window it shows
// the report in, the questions it puts to the user and the dialogs it
// opens. report/designerui supplies them with Qt; tests install fakes. A
// dialog slot left empty disables its command.
#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

#include "report/designer/BandChooser.h"
#include "report/designer/CommandState.h"
#include "report/designer/WorkspaceGeometry.h"

class TCustomIniFile;
class TDQReport;
class TDQPrinter;
class TDQView;
class TFont;
class TDQPageSetting;
class TDQDialogPage;
struct TDQDesignerOptionsForm;
struct TDQReportInfo;
class QImage;
class QObject;

enum TDQDesignerAnswer { dqanYes, dqanNo, dqanCancel };

// A mouse or key event of the workspace, in workspace pixels at the zoom.
struct TDQWorkspaceInput
{
    enum TKind { Press, Release, Move, DoubleClick, KeyDown } Kind = Press;
    int X = 0, Y = 0;
    int Button = 0;  // 1 left, 2 right, 4 middle
    int Key = 0;     // the key code of KeyDown
    bool Shift = false, Ctrl = false, Alt = false;
};

// The position box of the status bar: the selection's position and size
// in the designer's unit, the scale of a selected group, whether the size
// picture shows, and where the rulers' guide markers stand (workspace
// pixels; -1 leaves them where they are).
struct TDQPositionBox
{
    QString Position;
    QString Size;
    QString Scale;
    bool SizeImage = false;
    int GuideX = -1, GuideY = -1;
};

// What the new-report dialog chose: a blank report (optionally of a page
// class of its own), a template-library file or a registered report wizard
// (by its class name).
struct TDQNewReportChoice
{
    enum TKind { Blank, Template, Wizard } Kind = Blank;
    QString PageClassName;
    QString TemplateFile;
    QString WizardClass;
};

class IDQDesignerWindow
{
public:
    virtual ~IDQDesignerWindow() = default;
    // Shows the window modally; its modal result (1 OK).
    virtual int ShowModal() = 0;
    // Ends the modal run with a result.
    virtual void CloseWindow(int ModalResult) = 0;
    virtual void SetTitle(const QString &Title) = 0;
    // The tab captions (tab 0 the script page) and the active tab.
    virtual void ShowTabs(const QStringList &Captions, int ActiveTab) = 0;
    virtual void ShowCommands(const TDQCommandStates &States) = 0;
    virtual void ShowZoom(int Factor) = 0;
    // The page editor laid the page out: scroll box, rulers, work panel.
    virtual void ShowPage(const TDQPageGeometry &Geometry) = 0;
    // A dialog page is edited in a window of its own at the page's bounds;
    // null hides that window.
    virtual void ShowDialogHost(TDQDialogPage *Page) = 0;
    // A page without an editor: the notice instead of the page.
    virtual void ShowNotice(const QString &Text) = 0;
    virtual void ShowScriptPage() = 0;
    virtual void RedrawPage() = 0;
    // Only these workspace areas changed (the whole page by default).
    virtual void RedrawAreas(const QList<QRect> & /*Areas*/) { RedrawPage(); }
    // Status-bar panel 1 (the position box) or 2 (the selection's content).
    virtual void ShowStatus(int /*Panel*/, const QString & /*Text*/) {}
    // The position box painted, and the rulers' guide markers moved.
    virtual void ShowPositionBox(const TDQPositionBox & /*Box*/) {}
    // The page's pop-up menu at a workspace point (a right click).
    virtual void ShowPopup(const QPoint & /*At*/) {}
    // The session's script was replaced: the script page shows it again.
    virtual void ShowScriptText() {}
    // The script page's caret goes to a character index of the script.
    virtual void ShowScriptCaret(int /*Position*/) {}
    // The message under the script editor; empty hides its panel.
    virtual void ShowScriptError(const QString & /*Text*/) {}
    // The script line (from 1) the error is on, marked in the editor until
    // the message goes; 0 marks none.
    virtual void MarkScriptErrorLine(int /*Line*/) {}
    // Text typed into the script page: it replaces the selection (or goes in
    // at the caret) as one undoable step, leaving no selection.
    virtual void InsertScriptText(const QString & /*Text*/) {}
    // The recent files the File menu lists, most recent first.
    virtual void ShowRecentFiles(const QStringList & /*Files*/) {}
    // The script editor's share of the command state (all false unless the
    // script page shows).
    virtual TDQScriptEditorState ScriptEditorState() { return {}; }
    // The window's own place, the insert-fields window's (not while a
    // prepared page is edited) and the dock sites', kept with the
    // designer's settings; the inspector's goes through its link.
    virtual void SaveWindowPlaces(TCustomIniFile & /*Ini*/, bool /*EditingPrepared*/) {}
    virtual void LoadWindowPlaces(const TCustomIniFile & /*Ini*/, bool /*EditingPrepared*/) {}
};

class IDQDesignerPrompts
{
public:
    virtual ~IDQDesignerPrompts() = default;
    virtual TDQDesignerAnswer AskYesNoCancel(const QString &Caption, const QString &Text) = 0;
    // A question with only Yes and No (no answer to cancel the command).
    virtual TDQDesignerAnswer AskYesNo(const QString &Caption, const QString &Text)
    {
        return AskYesNoCancel(Caption, Text);
    }
    // The save dialog: Filter "描述 (*.dqf)|*.dqf|...", FileName preset and
    // chosen; FilterIndex the 1-based type chosen. False when cancelled.
    virtual bool SaveFileName(const QString &Filter, const QString &DefaultExt, QString &FileName,
                              int &FilterIndex) = 0;
    // The open dialog, started in InitialDir (empty: the dialog's own
    // choice); false when cancelled.
    virtual bool OpenFileName(const QString &Filter, const QString &InitialDir, QString &FileName) = 0;
    virtual void ShowError(const QString &Text) = 0;
};

// The clipboard as the designer uses it: its private object format
// (DQDesignerClipboardFormat) and plain text.
class IDQDesignerClipboard
{
public:
    virtual ~IDQDesignerClipboard() = default;
    virtual bool HasObjects() = 0;
    virtual QByteArray Objects() = 0;
    virtual void SetObjects(const QByteArray &Data) = 0;
    virtual QString Text() = 0;
    virtual void SetText(const QString &Text) = 0;
};

// The dialogs the designer opens; each may be empty.
struct TDQDesignerDialogs
{
    // The page-setup dialog on the report's printer and a filled setting;
    // true after OK (the setting and the page-per-page box then hold the
    // answers).
    std::function<bool(TDQReport *, TDQPrinter *, TDQPageSetting &, bool &PagePerPage)> PageSetup;
    // The field chooser: the chosen field (Customers."Name", "\"Name\"", a
    // system variable such as _DQ_Page or a dictionary variable), whether only a
    // field may be inserted, and the use-table-name box (preset and read
    // back also after Cancel); true after OK.
    std::function<bool(QString &Field, bool &FieldOnly, bool &UseTableName)> FieldChooser;
    // The expression builder from an empty text; true after OK.
    std::function<bool(QString &Expression)> ExpressionBuilder;
    // The editor of an object's class (text, picture, band, group,
    // calculated text); true after OK.
    std::function<bool(TDQView *)> ObjectEditor;
    // The memo text editor, the display-format dialog, the picture editor
    // and the calculated-text editor on one object; true after OK.
    std::function<bool(TDQView *)> MemoEditor;
    // The memo text editor's window (the one MemoEditor shows), made on
    // first use and kept while the designer is open.
    std::function<QObject *()> EditorWindow;
    std::function<bool(TDQView *)> DisplayFormatEditor;
    std::function<bool(TDQView *)> PictureEditor;
    std::function<bool(TDQView *)> CalcMemoEditor;
    // The font dialog started on Font; true after OK with the chosen font
    // in it.
    std::function<bool(TFont &Font)> FontDialog;
    // The dictionary editor on the report; true after OK.
    std::function<bool(TDQReport *)> Dictionary;
    // The report library's about box (Help, About without a handler of the
    // designer component).
    std::function<void()> About;
    // The same editor showing only its variables page, or only its styles
    // page; true after OK.
    std::function<bool(TDQReport *)> Variables;
    std::function<bool(TDQReport *)> Styles;
    // The band-type chooser of the band tool: the kinds on offer and the
    // preselected one in, the chosen kind out; true after OK.
    std::function<bool(const TDQBandChoice &Choice, int &BandType)> BandChooser;
    // The designer options dialog on its filled form; true after OK.
    std::function<bool(TDQDesignerOptionsForm &Form)> DesignerOptions;
    // The new-report dialog on the report; true after OK with the choice.
    std::function<bool(TDQReport *, TDQNewReportChoice &Choice)> NewReport;
    // The find-and-replace window over the page shown (non-modal; closing
    // it only hides it). Each replace command is one undo step.
    std::function<void()> FindReplace;
    // The frame editor on an object; on OK its frame goes to every selected
    // object (one undo step). True after OK.
    std::function<bool(TDQView *)> FrameEditor;
    // The report data dialog on the report, the data set chosen last shown
    // current; true after OK (the dictionary's enabled data sets changed).
    std::function<bool(TDQReport *, const QString &LastDataSet)> ReportData;
    // The report-information dialog on a copy of the report's record; true
    // after OK with the record edited.
    std::function<bool(TDQReportInfo &Info)> ReportInfo;
    // The save-as-template dialog: the description lines and the picture
    // (null for none) the template-library file gets; true after OK.
    std::function<bool(QStringList &Description, QImage &Picture)> SaveTemplate;
};
