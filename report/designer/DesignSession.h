#pragma once
// The design session: the designer's state and operations without
// widgets. It is the engine's TDQReportDesigner; the window, the prompts,
// the dialogs and the inspector are the user interface's, reached through
// the interfaces of DesignerServices.h and InspectorLink.h.
//
// It holds the report, the current page and its editor, the zoom, the grid
// options, the object numbering, the selection, the document name and the
// modified flag, and runs the page switch, the tab captions, the command
// enabling, the page operations and the file commands. Its member
// functions are defined by concern, in the files the groups below name.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Strings.h"
#include "platform/gui/Colors.h"
#include "report/designer/CommandState.h"
#include "report/designer/DesignerServices.h"
#include "report/designer/DesignerSettings.h"
#include "report/designer/InspectorLink.h"
#include "report/designer/PagePainter.h"
#include "report/designer/Selection.h"
#include "report/designer/UndoHistory.h"
#include "report/designer/WorkspaceGeometry.h"
#include "report/designer/WorkspaceMouse.h"
#include "report/engine/DesignerInterface.h"

class TDQCodeGenEngine;
class TDQCustomPageEditor;
class TDQSubReportView;
class TDQView;

constexpr int DQMinZoom = 10;
constexpr int DQMaxZoom = 800;

// The script line a build's "Script Error:" message names after "on line ",
// or -1 when it names none that can be read.
int DQScriptErrorLine(const QString &Message);

class TDQDesignSession : public TDQReportDesigner
{
public:
    TDQDesignSession();
    ~TDQDesignSession() override;

    // --- user interface (DesignSession.cpp) --------------------------------------
    // The window (owned) and the prompts (not owned; null: every question
    // is answered Cancel and errors go nowhere).
    void SetWindow(std::unique_ptr<IDQDesignerWindow> Window);
    IDQDesignerWindow *Window() const { return FWindow.get(); }
    void SetPrompts(IDQDesignerPrompts *Prompts) { FPrompts = Prompts; }
    IDQDesignerPrompts *Prompts() const { return FPrompts; }
    TDQDesignerDialogs Dialogs;
    // The clipboard (not owned; null: copying and pasting are off).
    void SetClipboard(IDQDesignerClipboard *Clipboard) { FClipboard = Clipboard; }
    IDQDesignerClipboard *Clipboard() const { return FClipboard; }

    // --- showing (DesignSession.cpp) ---------------------------------------------
    // What showing the window does before the user sees it: zoom 100, the
    // script tab, undo cleared, last-used font, a report without pages gets
    // a new one, the default page, page 1 (0 for a prepared page), the
    // document name, not modified, object numbers, commands.
    void Start();
    int ShowModal() override;

    // --- state and changes (DesignSession.cpp) ----------------------------------
    bool GetModified() override;
    void SetModified(bool Value) override;
    void SetFactor(int Value) override;
    // The zoom alone, the page not laid out again: the page editor shows a
    // dialog page at its own size and gives the zoom back after it.
    void SetFactorQuietly(int Value) { FFactor = Value; }
    TDQDesignerRestrictions GetDesignerRestrictions() override;
    void SetDesignerRestrictions(TDQDesignerRestrictions Value) override;
    void BeforeChange() override;
    void AfterChange() override;
    QList<TDQView *> &PageObjects() override;
    // The zoom box's text: "125" or "125%"; anything that is not a whole
    // number above 0 is ignored (false); the zoom stays within 10-800 %.
    bool SetZoomText(const QString &Text);
    void SetObjectID(TDQView *View);
    void SetObjectsID();

    // --- commands (DesignSession.cpp) --------------------------------------------
    TDQCommandInputs CommandInputs();
    // Evaluates the command table and shows the result.
    void EnableControls();
    const TDQCommandStates &Commands() const { return FCommands; }
    void ShowGrid(bool On);
    void AlignToGrid(bool On);

    // --- the object inspector (SessionInspector.cpp) -----------------------------
    void SetInspector(std::unique_ptr<IDQInspectorLink> Link);
    // Whether the inspector may write the property: not under the
    // designer's "don't modify objects", nor on an object restricted from
    // changes, whose restriction flags ("dqrtDont...") stay editable.
    bool InspectorMayModify(TObject *FirstObject, const QString &PropName);
    IDQInspectorLink *Inspector() const { return FInspector.get(); }
    // A value typed into the inspector but not yet entered is written
    // before a command, a save or closing acts on the report; false when
    // it was refused, and the command should not go on.
    bool PostInspectorEdit();
    // The inspector window shown (then loaded with the selection) or
    // hidden; F11 and the tool menu's inspector item toggle it.
    void ShowInspector(bool Show);
    void ToggleInspector();

    // --- pages and tabs (SessionPages.cpp) ---------------------------------------
    // The data page first (created and named when missing); a report with
    // no other page gets one of the default page class.
    void CreateDefaultPage();
    int CurPage() const { return FCurPage; }
    // Makes page Index current (the page editor lays it out).
    void SetCurPage(int Index);
    // Tab 0 the script page ("脚本"), tab n page n - 1; tab 1 is "数据源".
    QStringList TabCaptions();
    void SetPageTabs();
    int ActiveTab() const { return FActiveTab; }
    // A tab chosen by the user.
    void SelectTab(int Tab);
    // A page shows (a prepared page edited has no script tab).
    bool PageTabActive() const { return FActiveTab > 0 || IsPreviewDesign; }
    // The first sub-report object of any page that embeds page Index.
    TDQSubReportView *IsSubreport(int Index) const;
    TDQCustomPageEditor *PageEditor() const { return FCurPageEditor.get(); }

    // --- page operations (PageOperations.cpp) ------------------------------------
    // Each answers whether it changed the report; a restriction or an
    // impossible request changes nothing.
    bool AddReportPage(int ButtonIndex);
    bool AddDialogPage();
    // The current page; the data page (index 0) is never deleted.
    bool DeleteCurrentPage();
    // Sub-report references after page Index was deleted.
    void DoAlignmentSubReports(int DeletedIndex);
    // Whether the current page's tab may be dropped on tab HitTab (only to
    // the left, never before the data page), and the drop.
    bool CanDropTab(int HitTab) const;
    // Moves a page in the report's list; sub-report references follow.
    void MovePage(int From, int To);
    bool DropTab(int HitTab);
    // The page-setup exchange; true after OK.
    bool PageSetup(bool Repaint);

    // --- selection (SessionSelection.cpp) ----------------------------------------
    // The objects chosen on the current page: the only writer of the choice.
    TDQSelection &Selection() { return FSelection; }
    const TDQSelection &Selection() const { return FSelection; }
    bool IsSelected(const TDQView *View) const override { return FSelection.Contains(View); }
    void UnSelectAll();
    void ResetSelection();
    // Selects the objects of the current page by name (unknown names are
    // skipped); the number selected.
    int SelectByNames(const QStringList &Names);
    int TopSelected();

    // --- object editors (SessionEditors.cpp) -------------------------------------
    // Each one undo step on OK and nothing for a locked object or when the
    // designer forbids editing: the memo text editor on the object (the top
    // selected one when null), the font dialog for the selected text
    // objects, the display-format dialog and the calculated-text editor on
    // the top selected object, the picture editor on the object.
    void DQMemoViewEditor(TDQView *View) override;
    void DQFontEditor(TObject *Sender) override;
    void DQDisplayFormatEditor(TObject *Sender) override;
    void DQPictureViewEditor(TDQView *View) override;
    void DQCalcMemoEditor(TObject *Sender) override;
    // The memo text editor window of Dialogs.EditorWindow; null without one.
    QObject *EditorForm() override { return Dialogs.EditorWindow ? Dialogs.EditorWindow() : nullptr; }

    // --- field and expression insertion (SessionFields.cpp) ----------------------
    // "[field]" from the field chooser, "[expression]" from the expression
    // builder (a text that is one bracketed name stays as it is); empty when
    // cancelled or without the dialog.
    QString InsertDBField(TDQView *View) override;
    QString InsertExpression(TDQView *View) override;
    // The field and expression buttons on the script tab: the chosen field
    // as GetValue('...') or the built expression replaces the script
    // editor's selection; false when nothing was inserted.
    bool InsertScriptField();
    bool InsertScriptExpression();
    // The same buttons on a page tab: the field (or expression) becomes the
    // text of every selected printable object that is no band, text objects
    // marked as showing a field only (or not); one undo step. False when
    // nothing was chosen or changed.
    bool InsertIntoSelection(bool Expression);
    // The first band of the current page (in object order) that spans the
    // object from top to bottom, or null.
    TDQView *GetParentBand(TDQView *View);
    // A band of that kind is on the current page.
    bool DQCheckBand(int BandType);

    // --- files (DesignerFiles.cpp) -----------------------------------------------
    void SetCurDocName(const QString &Name);
    QString CurDocName() const { return FCurDocName; }
    QString Title() const { return FTitle; }
    bool Untitled() const;
    bool FileSave();
    bool FileSaveAs();
    // The unsaved-changes question of New and Open: false stops the command.
    bool AskSaveChanges();
    // Closing: whether the window may close, and its modal result.
    bool CloseQuery(int &ModalResult);
    // The window closes (after CloseQuery allowed it): the designer
    // component's OnClose runs with the close action caHide; false when the
    // handler set caNone, and the window stays open.
    bool FormClose();
    // Opens a report file; a damaged file leaves the report, its name, the
    // modified flag and undo as they were, and the error is shown.
    bool OpenFile(const QString &Name);
    // Recent files, most recent first.
    const QStringList &OpenFiles() const { return FSettings.OpenFiles; }
    // The list as stored (LoadIni reads it); the window's menu is not
    // refreshed.
    void SetOpenFiles(const QStringList &Files) { FSettings.OpenFiles = Files; }
    void SetOpenFileMenuItems(const QString &Name);
    // A recent-file item (0-based). A file that no longer exists is offered
    // for removal from the list instead of being opened.
    void OpenRecentFile(int Index);

    // --- new reports and the report as a whole (NewReportCommands.cpp) -----------
    // File, New without a dialog: a blank report.
    void BlankReport();
    // File, New through the new-report dialog slot (Dialogs.NewReport); a
    // blank report when the designer has no such dialog.
    void NewReportFromDialog();
    // The wizard branch of File, New: the registered wizard of that class
    // builds a report whose stream replaces the designer's report. Nothing
    // changes when the wizard is cancelled or its stream does not load.
    bool NewReportFromWizard(const QString &WizardClass);
    // Report, Report properties (Dialogs.ReportInfo) on a copy of the
    // report's information; on OK it is copied back and the report marked
    // modified. True after OK.
    bool EditReportInfo();
    // The template folder: the designer component's, else the process
    // default DQTemplateDir.
    QString TemplateDir() const;
    // The template-library branch of Save as: the description and picture
    // from Dialogs.SaveTemplate, the file into TemplateDir() when one is
    // set. The document name and the recent files stay as they are.
    bool SaveAsTemplate(const QString &FileName);

    // --- data commands (DataCommands.cpp) ----------------------------------------
    // The report data command (Dialogs.ReportData): true after OK, the
    // report then modified.
    bool EditReportData();
    // The dictionary commands: the editor (Dialogs.Dictionary), import,
    // merge and export of ".dqd" files; true when something changed or was
    // written.
    bool EditDictionary();
    // The dictionary editor on its variables page or its styles page alone
    // (the Report menu's Variables and Styles commands); on OK the same as
    // EditDictionary.
    bool EditVariables();
    bool EditStyles();
    bool ImportDictionary(bool Merge);
    bool ExportDictionary();

    // --- script page, preview and print (ScriptOperations.cpp) -------------------
    int GetEditorScriptPos() override { return FScriptPos; }
    void SetEditorScriptPos(int Value) override;
    TStrings *GetEditorScript() override { return &FScript; }
    void SetEditorScript(TStrings *Value) override;
    QString GetEditorScriptText() override { return FScript.Text(); }
    void SetEditorScriptText(const QString &Value) override;
    bool FunctionExists(const QString &Name) override;
    bool DefineMethod(const QString &Name, const QString &Header) override;
    void GotoMethod(const QString &Name) override;
    void RenameMethod(const QString &OldName, const QString &NewName) override;
    void GetMethodsList(const TTypeInfo *EventType, TStrings *List) override;
    // The user typed into the script page: its text as it stands.
    void ScriptEdited(const QString &Text);
    // The caret moved on the script page.
    void ScriptCaretMoved(int Position) { FScriptPos = Position; }
    // The script page is read-only under "don't edit the script".
    bool ScriptReadOnly();
    // The message under the script editor; empty when its panel is hidden.
    QString ScriptError() const { return FScriptError; }
    TDQCodeGenEngine &CodeGen() { return *FCodeGen; }
    // "GetValue('field')" for a field reference with or without its
    // brackets; quotes in the name are doubled.
    static QString ScriptFieldText(const QString &Field);
    // The preview from the designer: the report is built and shown; a
    // script error shows the script page with the message under the editor
    // and the caret on the failing line.
    void PreviewReport();
    // Printing from the designer with the print dialog; nothing with fewer
    // than two printer-list entries.
    void PrintFromDesigner();

    // --- a prepared page edited (PreparedEditing.cpp) ----------------------------
    // While the designer edits one prepared page (IsPreviewDesign) it shows
    // that page alone; EndPageNo is its 0-based number.
    int PreparedPageCount() const;
    // Writes the edited page's objects back into its prepared page; false
    // when no prepared page is edited.
    bool StorePreparedPage();
    // Leaves the edited page for prepared page Index: a modified page is
    // stored (auto save, or Yes to the question) or its edits dropped (No);
    // Cancel keeps it and its edits and answers false, as does an index
    // outside the pages. A page that does not read back raises, and the
    // page edited stays.
    bool EditPreparedPage(int Index);
    // The prepared-page bar's buttons: false when already there.
    enum TPreparedStep { dqpsFirst, dqpsPrior, dqpsNext, dqpsLast };
    bool StepPreparedPage(TPreparedStep Step);
    // The bar's number field on Enter: a 1-based page number, limited to
    // the pages; false for text that is no number or the page edited.
    bool GoToPreparedPage(const QString &Text);

    // --- settings (SessionSettings.cpp) ------------------------------------------
    // The designer's stored settings onto the session and the library's
    // switches, and back. Ini null: the current user's registry key.
    void LoadIni(const TCustomIniFile *Ini = nullptr);
    void SaveIni(TCustomIniFile *Ini = nullptr);
    // The designer options dialog (Dialogs.DesignerOptions): true after OK
    // with valid sizes; the page is shown again with the new options.
    bool DoOnMenuEditOptionsClick();
    // The settings the session keeps. The grid (Grid()), the work-space
    // colour, the recent files (OpenFiles()) and the options below are
    // always current; the band titles, the localized property names, the
    // table-name switch and the inspector's splitters live elsewhere and
    // are copied in when the settings are loaded, saved or edited.
    const TDQDesignerSettings &Settings() const { return FSettings; }
    // The options the options dialog sets, one at a time.
    void SetAutoOpenLastFile(bool On) { FSettings.AutoOpenLastFile = On; }
    void SetShowDropDownField(bool On) { FSettings.ShowDropDownField = On; }
    // The insert-fields window's data-set list height, kept for the next
    // start.
    void SetInsFieldsSplitPos(int Pos) { FSettings.InsFieldsSplitPos = Pos; }

    // --- undo (the history: UndoHistory.cpp) -------------------------------------
    TDQUndoHistory &History() { return FHistory; }
    const TDQUndoHistory &History() const { return FHistory; }

    // --- the workspace (DesignSession.cpp) ---------------------------------------
    // What the painter needs for the current page at the workspace size.
    TDQPaintOptions PaintOptions(const QSize &Size);
    TDQWorkspaceResponse WorkspaceInput(const TDQWorkspaceInput &Input);
    // What the workspace draws over the page during a drag; null: nothing.
    const TDQWorkspaceOverlay *WorkspaceOverlay() const;
    // The grid: its units and sizes, shown or not, positions aligned to it
    // or not. ShowGrid and AlignToGrid are the commands; SetGrid takes the
    // options as a whole, and the page shown takes their units and step
    // the next time it is laid out (SetCurPage).
    const TDQDesignerGridOption &Grid() const { return FSettings.Grid; }
    void SetGrid(const TDQDesignerGridOption &Grid) { FSettings.Grid = Grid; }
    TColor WorkSpaceColor() const { return FSettings.WorkSpaceColor; }
    // The page setup's "unlimited height", the session's and not a page's:
    // report pages are laid out three sheets tall.
    bool UnlimitedHeight() const { return FUnlimitedHeight; }

    // --- busy flags --------------------------------------------------------------
    // Busy: the session or its page editor is inside an operation of its
    // own (starting, a build from the designer, a format command, the
    // selection being shown); changes made meanwhile do not re-evaluate the
    // commands, and such operations do not nest. InspectorBusy: the
    // inspector is being filled or the report under it replaced; it is not
    // filled again meanwhile, and undo steps do not re-evaluate the
    // commands. Whoever sets a flag clears it when done.
    bool Busy() const { return FBusy; }
    void SetBusy(bool On) { FBusy = On; }
    bool InspectorBusy() const { return FInspBusy; }
    void SetInspectorBusy(bool On) { FInspBusy = On; }

private:
    // --- script page, preview and print (ScriptOperations.cpp) -------------------
    // Runs a build or print of the report from the designer (Run) with the
    // pages out of editing and the script handed to the report; Restore
    // runs as soon as it is over, then the current page shows again. A
    // failure's message is shown and returned.
    QString RunReportFromDesigner(const std::function<void()> &Run, const std::function<void()> &Restore = {});

    void InitScriptPage();
    // Copies the script page's text into the code generator and compiles it.
    void SyncCodeGen();

    // --- new reports (NewReportCommands.cpp) -------------------------------------
    // What New, Open and the new-report dialog do once the report is there.
    void ReportReplaced();

    // --- pages and tabs (SessionPages.cpp) ---------------------------------------
    void ChoosePageEditor();
    void ApplySubReportGeometry(int Index);

    // --- the object inspector (SessionInspector.cpp) -----------------------------
    void InspectorFill();
    // The selection (or the page) into the inspector, as the page editor
    // shows it.
    void InspectorShowSelection();

    // --- field and expression insertion (SessionFields.cpp) ----------------------
    void PresetDataSet(TDQView *View);

    // --- state -------------------------------------------------------------------
    TDQDesignerSettings FSettings;
    int FObjID = 0;
    bool FUnlimitedHeight = false;
    bool FBusy = false;
    bool FInspBusy = false;
    QString FCaption;
    std::unique_ptr<IDQDesignerWindow> FWindow;
    IDQDesignerPrompts *FPrompts = nullptr;
    IDQDesignerClipboard *FClipboard = nullptr;
    std::unique_ptr<IDQInspectorLink> FInspector;
    TDQUndoHistory FHistory{*this};
    // The histories' checkpoint and the modified flag before the
    // inspector's write under way, gone back to when the inspector refuses
    // the value.
    struct TInspectorWriteState
    {
        TDQUndoCheckpoint Mark;
        bool Modified = false;
    };
    std::optional<TInspectorWriteState> FBeforeInspectorWrite;
    std::unique_ptr<TDQCustomPageEditor> FCurPageEditor;
    int FCurPage = -1;
    int FActiveTab = 0;
    QString FCurDocName;
    QString FTitle;
    TDQCommandStates FCommands{};
    bool FJustShown = false;
    TStringList FScript;
    int FScriptPos = 0;
    QString FScriptError;
    std::unique_ptr<TDQCodeGenEngine> FCodeGen;
    bool FInAssignScript = false;
    // A prepared page was stored while the designer was open.
    bool FPreparedStored = false;
    // The answer the caller reads once the designer closes: whether the
    // report changed (saved, or prepared pages stored). It goes on the
    // report's flag only, apart from SetModified: the edits are over, so the
    // script is not marked for compiling and the controls stay as they are.
    void AnswerChanged(bool Changed);
    QList<TDQView *> FNoObjects;
    TDQSelection FSelection;
};
