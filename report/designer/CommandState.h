#pragma once
// The designer's commands by number, one row each (name, texts, menu and
// tool-bar place, enabled rule): the enabling is a pure function of the
// designer's state, so the menus, the tool bars and the tests read the
// same answer.
#include <QString>
#include <array>

#include "report/model/ReportServices.h"

enum TDQDesignerCommand : int {
    dqcmNew,
    dqcmOpen,
    dqcmSave,
    dqcmSaveAs,
    dqcmDictionary,
    dqcmImportDictionary,
    dqcmMergeDictionary,
    dqcmExportDictionary,
    dqcmPageOptions,
    dqcmHeaderFooter,
    dqcmPreview,
    dqcmPrint,
    dqcmTemplatePreview,
    dqcmCut,
    dqcmCopy,
    dqcmPaste,
    dqcmRedo,
    dqcmUndo,
    dqcmBringToFront,
    dqcmSendToBack,
    dqcmSelectAll,
    dqcmAddReportPage,
    dqcmAddDialogPage,
    dqcmDeletePage,
    dqcmShowGrid,
    dqcmAlignToGrid,
    dqcmFitToGrid,
    dqcmZoom,
    dqcmExit,
    dqcmReportData,
    dqcmVariables,
    dqcmStyles,
    dqcmReportOptions,
    dqcmHelp,
    dqcmAbout,
    dqcmCount
};

// The command's name in tool-bar object names and in the tests' tables.
QString DQCommandName(TDQDesignerCommand Command);

using TDQCommandStates = std::array<bool, dqcmCount>;
using TDQCommandSet = std::array<bool, dqcmCount>;
struct TDQCommandInputs;

// The designer window's menus, in the menu bar's order.
enum TDQCommandMenu : int { dqmnNone, dqmnFile, dqmnReport, dqmnHelp };

// One command as the menus, the tool bar and the enabling read it. The
// window's part (what choosing it does, its picture) is kept beside it in
// the window, keyed by the same id.
struct TDQCommandRow
{
    TDQDesignerCommand Id;
    const char *Name;      // the action's object name
    int Caption;           // the menu caption's string, 0: none
    int Hint;              // the tool button's hint, 0: none
    const char *Shortcut;  // "" for none
    TDQCommandMenu Menu;   // the menu it is listed in
    int MenuGroup;         // groups of one menu are parted by separators
    int ToolSlot;          // place on the standard tool bar, 0: not there;
                           // the tens part the groups (9: after the zoom box)
    // Whether it is enabled in this state, before the missing dialogs and
    // page-editor parts turn it off.
    bool (*Enabled)(const TDQCommandInputs &);
    // It may change the data sets and variables the insert-fields window lists.
    bool ChangesDataList;
};

// The row of a command (every command has one, in the enum's order).
const TDQCommandRow &DQCommandRow(TDQDesignerCommand Command);

// What the script editor allows while the script tab shows; all false
// while it does not.
struct TDQScriptEditorState
{
    bool HasSelection = false;
    bool CanUndo = false, CanRedo = false;
    bool CanPaste = false;  // the clipboard holds text
    bool ReadOnly = false;
    bool HasText = false;
};

struct TDQCommandInputs
{
    TDQDesignerRestrictions Restrictions;
    bool PreviewDesign = false;        // one prepared page is edited
    bool PreviewDesignReport = false;  // the template of a previewed report is edited
    bool PageTabActive = false;        // a page tab, not the script tab
    bool ReportPage = false;           // the current page is a printable page
    bool Modified = false;
    int PrinterCount = 0;              // entries of the printer list
    // Right after the window was shown Print follows Preview once.
    bool JustShown = false;
    // On the script tab the clipboard, undo and select-all commands are
    // the script editor's.
    TDQScriptEditorState Script;
    // Commands whose dialog or editor the user interface does not supply:
    // they stay disabled (never "not available" when chosen).
    TDQCommandSet MissingDialogs{};
    // Commands the page editor has no implementation for yet.
    TDQCommandSet PageEditorMissing{};
};

// Every command's enabled state by its row's rule.
TDQCommandStates DQEvaluateCommands(const TDQCommandInputs &In);

// --- the page editor's own controls --------------------------------------------------
// The controls of the page editor's menus, pop-up and tool bars whose state
// the page editor decides after every change of the selection.
enum TDQPageCommand : int {
    dqpcPalette,
    dqpcUndo,
    dqpcRedo,
    dqpcFrameBar,       // frame lines, all or none, colours, width, style
    dqpcTextBar,        // font box, size, styles, colour, alignments, highlight
    dqpcExtraTools,     // the extra-tools bar shown
    dqpcExpression,
    dqpcDataField,
    dqpcBringToFrontBar,
    dqpcSendToBackBar,
    dqpcBringToFrontMenu,
    dqpcSendToBackMenu,
    dqpcSnapToGrid,
    dqpcCut,
    dqpcCopy,
    dqpcPaste,
    dqpcDelete,
    dqpcEdit,           // Edit..., the pop-up's Edit..., Clear contents and Frame...
    dqpcFindReplace,
    dqpcAlignTwo,       // alignment buttons needing two objects
    dqpcAlignWindow,    // centring in the workspace
    dqpcSize,
    dqpcInsertFields,
    dqpcZoom,
    dqpcShowGrid,
    dqpcAlignToGrid,
    dqpcSelectAll,
    dqpcCount
};
QString DQPageCommandName(TDQPageCommand Command);
using TDQPageCommandStates = std::array<bool, dqpcCount>;

struct TDQPageCommandInputs
{
    TDQDesignerRestrictions Restrictions;
    bool PageTab = false;              // a page tab, not the script tab
    bool ReportPage = false;           // the current page is a printable page
    bool DialogPage = false;
    bool PreviewDesignReport = false;  // the template of a previewed report is edited
    int SelCount = 0;                    // objects selected on the page (also left there while the script shows)
    bool SingleBand = false;           // exactly one object selected, a band
    bool SingleMemo = false;           // exactly one object selected, a text object
    int UndoCount = 0, RedoCount = 0;  // the page's histories
    bool ClipboardHasObjects = false;
    // The script editor's share while the script tab shows.
    bool CodeCanUndo = false, CodeCanRedo = false, CodeReadOnly = false;
    bool CodeHasSelection = false, CodeCanPaste = false, CodeHasText = false;
};

// Every control's state by the page editor's rules, in their order; a
// later rule wins for the same control.
TDQPageCommandStates DQEvaluatePageCommands(const TDQPageCommandInputs &In);
