/*
 * Works out which designer commands and page-editor controls are enabled, from a snapshot of
 * inputs that the caller fills. Window commands come from a fixed table whose rows each carry one
 * rule function, and a last pass switches off what has no implementation. Page-editor controls
 * come from a list of rules that are applied in order, so a later rule can override an earlier
 * one. The evaluators keep no result between calls, so the caller must evaluate again after the
 * selection, the active tab or another input changes.
 */
#include "report/designer/CommandState.h"

#include <functional>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace {

// Both preview flags must be clear. The rules for opening, previewing and saving build on this,
// while the dictionary and page rules test PreviewDesign alone and so stay available under
// PreviewDesignReport.
bool NoEditingMode(const TDQCommandInputs &In) { return !In.PreviewDesign && !In.PreviewDesignReport; }
bool Restricted(const TDQCommandInputs &In, TDQDesignerRestriction R) { return In.Restrictions.Contains(R); }
// Never and Always exist because each table row must name a function: RowsComplete rejects a null
// rule, and DQEvaluateCommands calls it without a test.
bool Never(const TDQCommandInputs &) { return false; }
bool Always(const TDQCommandInputs &) { return true; }
bool OnPageTab(const TDQCommandInputs &In) { return In.PageTabActive; }
bool CanOpen(const TDQCommandInputs &In) { return NoEditingMode(In); }
bool CanPreview(const TDQCommandInputs &In) { return NoEditingMode(In) && !Restricted(In, dqdrDontPreviewReport); }
// Print needs a choice of printers, except right after the window was
// shown, when it follows Preview once.
bool CanPrint(const TDQCommandInputs &In) { return CanPreview(In) && (In.PrinterCount > 1 || In.JustShown); }
// Unlike CanSaveAs, this also needs unsaved changes, so an unmodified report can be saved under
// another name but not saved again.
bool CanSave(const TDQCommandInputs &In)
{
    return NoEditingMode(In) && In.Modified && !Restricted(In, dqdrDontSaveReport);
}
bool CanSaveAs(const TDQCommandInputs &In) { return NoEditingMode(In) && !Restricted(In, dqdrDontSaveReport); }
bool CanEditDictionary(const TDQCommandInputs &In)
{
    return !In.PreviewDesign && !Restricted(In, dqdrDontEditVariables);
}
// Page options, adding a page and deleting one share the same mode and tab conditions but have a
// restriction each, so they can be blocked one by one.
bool CanEditPageOptions(const TDQCommandInputs &In)
{
    return !In.PreviewDesign && In.PageTabActive && !Restricted(In, dqdrDontChangeReportOptions);
}
bool CanAddPage(const TDQCommandInputs &In)
{
    return !In.PreviewDesign && In.PageTabActive && !Restricted(In, dqdrDontCreatePage);
}
bool CanDeletePage(const TDQCommandInputs &In)
{
    return !In.PreviewDesign && In.PageTabActive && !Restricted(In, dqdrDontDeletePage);
}
// The page tab alone is not enough: the current page must also be a report page, so zoom is off on
// other pages.
bool CanZoom(const TDQCommandInputs &In) { return In.PageTabActive && In.ReportPage; }
// On the script tab the editing commands follow the script editor.
bool CanCut(const TDQCommandInputs &In) { return In.PageTabActive || (In.Script.HasSelection && !In.Script.ReadOnly); }
// Copying leaves the text unchanged, so a read-only script does not block it, unlike cut, paste,
// undo and redo.
bool CanCopy(const TDQCommandInputs &In) { return In.PageTabActive || In.Script.HasSelection; }
bool CanPaste(const TDQCommandInputs &In) { return In.PageTabActive || (In.Script.CanPaste && !In.Script.ReadOnly); }
bool CanUndo(const TDQCommandInputs &In) { return In.PageTabActive || (In.Script.CanUndo && !In.Script.ReadOnly); }
bool CanRedo(const TDQCommandInputs &In) { return In.PageTabActive || (In.Script.CanRedo && !In.Script.ReadOnly); }
bool CanSelectAll(const TDQCommandInputs &In) { return In.PageTabActive || In.Script.HasText; }
// Depends on the restriction only, not on the preview flags. The Styles row uses it too, so one
// restriction switches off both commands.
bool CanEditVariables(const TDQCommandInputs &In) { return !Restricted(In, dqdrDontEditVariables); }

// clang-format off
constexpr std::array<TDQCommandRow, dqcmCount> CommandRows = {{
//   id                    name                caption hint  shortcut  menu        grp tool  enabled             data list
    {dqcmNew,              "New",              45155, 45087, "Ctrl+N", dqmnFile,   1,  0,  CanOpen,            true},
    {dqcmOpen,             "Open",             45156, 45088, "Ctrl+O", dqmnFile,   1,  11, CanOpen,            true},
    {dqcmSave,             "Save",             45157, 45089, "Ctrl+S", dqmnFile,   1,  12, CanSave,            false},
    {dqcmSaveAs,           "SaveAs",           45188, 0,     "",       dqmnFile,   1,  0,  CanSaveAs,          false},
    {dqcmDictionary,       "Dictionary",       45158, 0,     "",       dqmnFile,   2,  0,  CanEditDictionary,  true},
    {dqcmImportDictionary, "ImportDictionary", 45223, 0,     "",       dqmnFile,   2,  0,  CanEditDictionary,  true},
    {dqcmMergeDictionary,  "MergeDictionary",  45224, 0,     "",       dqmnFile,   2,  0,  CanEditDictionary,  true},
    {dqcmExportDictionary, "ExportDictionary", 45225, 0,     "",       dqmnFile,   2,  0,  CanEditDictionary,  false},
    {dqcmPageOptions,      "PageOptions",      45160, 45101, "",       dqmnFile,   3,  64, CanEditPageOptions, false},
    {dqcmHeaderFooter,     "HeaderFooter",     45874, 0,     "",       dqmnFile,   3,  0,  Never,              false},
    {dqcmPreview,          "Preview",          45161, 45090, "Ctrl+P", dqmnFile,   3,  22, CanPreview,         false},
    {dqcmPrint,            "Print",            45159, 45937, "",       dqmnFile,   3,  21, CanPrint,           false},
    {dqcmTemplatePreview,  "TemplatePreview",  0,     45877, "",       dqmnNone,   0,  23, Never,              false},
    {dqcmCut,              "Cut",              0,     45091, "",       dqmnNone,   0,  31, CanCut,             false},
    {dqcmCopy,             "Copy",             0,     45092, "",       dqmnNone,   0,  32, CanCopy,            false},
    {dqcmPaste,            "Paste",            0,     45093, "",       dqmnNone,   0,  33, CanPaste,           false},
    {dqcmRedo,             "Redo",             0,     45095, "",       dqmnNone,   0,  41, CanRedo,            false},
    {dqcmUndo,             "Undo",             0,     45094, "",       dqmnNone,   0,  42, CanUndo,            false},
    {dqcmBringToFront,     "BringToFront",     0,     45096, "",       dqmnNone,   0,  51, OnPageTab,          false},
    {dqcmSendToBack,       "SendToBack",       0,     45097, "",       dqmnNone,   0,  52, OnPageTab,          false},
    {dqcmSelectAll,        "SelectAll",        0,     45098, "",       dqmnNone,   0,  53, CanSelectAll,       false},
    {dqcmAddReportPage,    "AddReportPage",    45099, 45099, "",       dqmnNone,   0,  61, CanAddPage,         false},
    {dqcmAddDialogPage,    "AddDialogPage",    45193, 45193, "",       dqmnNone,   0,  62, CanAddPage,         false},
    {dqcmDeletePage,       "DeletePage",       45100, 45100, "",       dqmnNone,   0,  63, CanDeletePage,      false},
    {dqcmShowGrid,         "ShowGrid",         0,     45102, "",       dqmnNone,   0,  71, OnPageTab,          false},
    {dqcmAlignToGrid,      "AlignToGrid",      0,     45103, "",       dqmnNone,   0,  72, OnPageTab,          false},
    {dqcmFitToGrid,        "FitToGrid",        0,     45104, "",       dqmnNone,   0,  73, OnPageTab,          false},
    {dqcmZoom,             "Zoom",             0,     0,     "",       dqmnNone,   0,  0,  CanZoom,            false},
    {dqcmExit,             "Exit",             45162, 45106, "",       dqmnFile,   4,  91, Always,             false},
    {dqcmReportData,       "ReportData",       45939, 0,     "",       dqmnReport, 1,  0,  Always,             true},
    {dqcmVariables,        "Variables",        45940, 0,     "",       dqmnReport, 1,  0,  CanEditVariables,   true},
    {dqcmStyles,           "Styles",           45941, 0,     "",       dqmnReport, 1,  0,  CanEditVariables,   false},
    {dqcmReportOptions,    "ReportOptions",    45216, 0,     "",       dqmnReport, 1,  0,  Always,             false},
    {dqcmHelp,             "Help",             45189, 0,     "F1",     dqmnHelp,   1,  0,  Always,             false},
    {dqcmAbout,            "About",            45187, 0,     "",       dqmnHelp,   2,  0,  Always,             false},
}};
// clang-format on

// Every command has its row, at its own place: a row left out or put out
// of order stops the build here.
constexpr bool RowsComplete()
{
    // A row left out in the middle moves the later rows up, so their Id no longer equals their
    // index. The null tests catch an entry that has the right Id but lacks its name or its rule.
    for (int c = 0; c < dqcmCount; ++c)
        if (CommandRows[c].Id != c || CommandRows[c].Name == nullptr || CommandRows[c].Enabled == nullptr)
            return false;
    return true;
}
static_assert(RowsComplete(), "every designer command needs its row, in the enum's order");

} // namespace

// The checked access throws std::out_of_range for a value outside the enum, whereas DQCommandName
// answers such a value with an empty string.
const TDQCommandRow &DQCommandRow(TDQDesignerCommand Command) { return CommandRows.at(Command); }

QString DQCommandName(TDQDesignerCommand Command)
{
    return Command >= 0 && Command < dqcmCount ? QString::fromLatin1(CommandRows[Command].Name) : QString();
}

TDQCommandStates DQEvaluateCommands(const TDQCommandInputs &In)
{
    // The rules fill the states first and the pass over missing parts comes after, since it may
    // only switch off. With Paste marked missing in the page editor, it ends up off on a page tab,
    // but on the script tab it keeps the answer of CanPaste.
    TDQCommandStates s{};
    // Writing by Id reaches every slot exactly once, because the build check ties the Ids to the
    // row order.
    for (const TDQCommandRow &row : CommandRows)
        s[row.Id] = row.Enabled(In);
    // Last: what has no dialog or no page-editor implementation is off.
    // The page editor speaks for page tabs only: on the script tab its
    // selection must not turn off the script editor's commands.
    for (int c = 0; c < dqcmCount; ++c)
        if (In.MissingDialogs[c] || (In.PageTabActive && In.PageEditorMissing[c]))
            s[c] = false;
    return s;
}

namespace {

// The Id is not needed for the lookup, which goes by index. It is there so that the build check
// can compare each row with its place.
struct TPageCommandName
{
    TDQPageCommand Id;
    const char *Name;
};

// The array takes its size from the rows, so a missing or extra one shows up as a different size
// and not as an empty entry. Rows must follow the enum, as DQPageCommandName indexes directly.
constexpr TPageCommandName PageCommandNames[] = {
    {dqpcPalette, "Palette"},
    {dqpcUndo, "Undo"},
    {dqpcRedo, "Redo"},
    {dqpcFrameBar, "FrameBar"},
    {dqpcTextBar, "TextBar"},
    {dqpcExtraTools, "ExtraTools"},
    {dqpcExpression, "Expression"},
    {dqpcDataField, "DataField"},
    {dqpcBringToFrontBar, "BringToFrontBar"},
    {dqpcSendToBackBar, "SendToBackBar"},
    {dqpcBringToFrontMenu, "BringToFrontMenu"},
    {dqpcSendToBackMenu, "SendToBackMenu"},
    {dqpcSnapToGrid, "SnapToGrid"},
    {dqpcCut, "Cut"},
    {dqpcCopy, "Copy"},
    {dqpcPaste, "Paste"},
    {dqpcDelete, "Delete"},
    {dqpcEdit, "Edit"},
    {dqpcFindReplace, "FindReplace"},
    {dqpcAlignTwo, "AlignTwo"},
    {dqpcAlignWindow, "AlignWindow"},
    {dqpcSize, "Size"},
    {dqpcInsertFields, "InsertFields"},
    {dqpcZoom, "Zoom"},
    {dqpcShowGrid, "ShowGrid"},
    {dqpcAlignToGrid, "AlignToGrid"},
    {dqpcSelectAll, "SelectAll"},
};
// Each control named once, in the enum's order.
static_assert(std::size(PageCommandNames) == dqpcCount &&
                  [] {
                      // Evaluated by the compiler, and only after the size has matched, so the
                      // index stays inside the table.
                      for (int c = 0; c < dqpcCount; ++c)
                          if (PageCommandNames[c].Id != c)
                              return false;
                      return true;
                  }(),
              "every page-editor control needs its name row, in the enum's order");

} // namespace

// The range test must come before the table access, since a plain array does not check its index.
// Values outside the enum, dqpcCount included, give an empty string.
QString DQPageCommandName(TDQPageCommand Command)
{
    return Command >= 0 && Command < dqpcCount ? QString::fromLatin1(PageCommandNames[Command].Name) : QString();
}

namespace {

// One rule for one or more controls. A control may appear in several rows, and then the last of
// them decides.
struct TPageRow
{
    // The controls that all receive this row's answer.
    std::vector<TDQPageCommand> Commands;
    // Must hold a callable: DQEvaluatePageCommands calls it untested, and an empty std::function
    // would throw.
    std::function<bool(const TDQPageCommandInputs &)> Enabled;
};

// The same restriction test as Restricted above, for the page editor's own input type.
bool Has(const TDQPageCommandInputs &In, TDQDesignerRestriction R) { return In.Restrictions.Contains(R); }

// The list is built at the first call and kept until the program ends, so the returned reference
// stays valid. The rules capture nothing and read only the inputs handed to them.
const std::vector<TPageRow> &PageRows()
{
    // Row order matters, because the front and back buttons of the bar occur twice. On a page tab
    // with nothing selected, the selection rule turns them off and the later page-tab rule turns
    // them on, while the menu items stay off. On the script tab with two objects still selected it
    // is the reverse: the buttons are off and the menu items are on. Moving the later row up would
    // undo this.
    static const std::vector<TPageRow> rows = {
        {{dqpcPalette}, [](const auto &In) { return In.PageTab; }},
        {{dqpcUndo},
         [](const auto &In) { return In.PageTab ? In.UndoCount > 0 : In.CodeCanUndo && !In.CodeReadOnly; }},
        {{dqpcRedo},
         [](const auto &In) { return In.PageTab ? In.RedoCount > 0 : In.CodeCanRedo && !In.CodeReadOnly; }},
        // Frames for any selection but a single band; never on a dialog page.
        {{dqpcFrameBar}, [](const auto &In) { return In.SelCount > 0 && !In.SingleBand && !In.DialogPage; }},
        // Text formats: one text object or several objects.
        {{dqpcTextBar}, [](const auto &In) { return (In.SingleMemo || In.SelCount > 1) && !In.DialogPage; }},
        {{dqpcExtraTools}, [](const auto &In) { return !In.PreviewDesignReport; }},
        {{dqpcExpression, dqpcDataField},
         [](const auto &In) { return !In.PageTab || (In.ReportPage && In.SelCount == 1); }},
        {{dqpcBringToFrontBar, dqpcSendToBackBar, dqpcBringToFrontMenu, dqpcSendToBackMenu, dqpcSnapToGrid},
         [](const auto &In) { return In.SelCount > 0; }},
        // On the script tab the clipboard commands are the script editor's.
        {{dqpcCut},
         [](const auto &In) {
             // Cutting objects removes them from the page, so the restriction on deleting applies
             // here as well. With three objects selected and dqdrDontDeleteObj set, cut is off
             // while copy stays on. The script side ignores object restrictions and looks at the
             // editor's read-only state.
             return In.PageTab ? In.SelCount > 0 && !Has(In, dqdrDontDeleteObj)
                               : In.CodeHasSelection && !In.CodeReadOnly;
         }},
        {{dqpcCopy}, [](const auto &In) { return In.PageTab ? In.SelCount > 0 : In.CodeHasSelection; }},
        {{dqpcPaste},
         [](const auto &In) {
             // Pasting creates objects, so it follows the restriction on creating them, and it
             // needs objects on the clipboard but no selection. On the script tab the editor's own
             // paste state counts instead.
             return In.PageTab ? In.ClipboardHasObjects && !Has(In, dqdrDontCreateObj)
                               : In.CodeCanPaste && !In.CodeReadOnly;
         }},
        {{dqpcDelete}, [](const auto &In) { return In.PageTab && In.SelCount > 0 && !Has(In, dqdrDontDeleteObj); }},
        {{dqpcEdit}, [](const auto &In) { return In.PageTab && In.SelCount == 1 && !Has(In, dqdrDontModifyObj); }},
        {{dqpcFindReplace}, [](const auto &In) { return In.PageTab; }},
        // The alignment and size buttons follow the selection left on the
        // page, also while the script shows.
        {{dqpcAlignTwo, dqpcSize}, [](const auto &In) { return In.SelCount >= 2; }},
        {{dqpcAlignWindow}, [](const auto &In) { return In.SelCount >= 1; }},
        {{dqpcInsertFields}, [](const auto &In) { return In.PageTab; }},
        {{dqpcZoom}, [](const auto &In) { return In.PageTab && In.ReportPage; }},
        // The standard bar's grid, order and select-all buttons on every
        // page tab (the order buttons' earlier rule gives way; the menu
        // items keep it).
        {{dqpcShowGrid, dqpcAlignToGrid, dqpcBringToFrontBar, dqpcSendToBackBar},
         [](const auto &In) { return In.PageTab; }},
        // Select all: the page's objects, or the script's text.
        {{dqpcSelectAll}, [](const auto &In) { return In.PageTab || In.CodeHasText; }},
    };
    // Returned by reference, so evaluating the commands again does not rebuild the vectors and
    // function objects.
    return rows;
}

} // namespace

// Takes the inputs as they are and does not check them against each other: a selection count left
// over while the script shows still drives the rules that do not ask for a page tab.
TDQPageCommandStates DQEvaluatePageCommands(const TDQPageCommandInputs &In)
{
    // Everything starts as off. No build check covers the rule list, so a newly added control
    // stays off until a row names it.
    TDQPageCommandStates s{};
    for (const TPageRow &row : PageRows()) {
        // Asked once per row, so controls that share a row cannot get different answers from it.
        const bool on = row.Enabled(In);
        // Plain assignment, not a combination with the earlier value: this is what lets a later
        // row replace an earlier answer in both directions, on to off and off to on.
        for (TDQPageCommand c : row.Commands)
            s[c] = on;
    }
    return s;
}
