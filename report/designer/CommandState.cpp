#include "report/designer/CommandState.h"

#include <functional>
#include <initializer_list>
#include <vector>

QString DQCommandName(TDQDesignerCommand Command)
{
    static const char *const names[dqcmCount] = {
        "New",         "Open",         "Save",          "SaveAs",         "Dictionary",       "ImportDictionary",
        "MergeDictionary", "ExportDictionary", "PageOptions", "HeaderFooter", "Preview",       "Print",
        "TemplatePreview", "Cut",          "Copy",          "Paste",          "Redo",             "Undo",
        "BringToFront", "SendToBack",  "SelectAll",     "AddReportPage",  "AddDialogPage",    "DeletePage",
        "ShowGrid",    "AlignToGrid",  "FitToGrid",     "Zoom",           "Exit",             "ReportData",
        "Variables",   "Styles",       "ReportOptions", "Help",           "About"};
    return Command >= 0 && Command < dqcmCount ? QString::fromLatin1(names[Command]) : QString();
}

namespace {

struct TCommandRow
{
    std::vector<TDQDesignerCommand> Commands;
    std::function<bool(const TDQCommandInputs &, const TDQCommandStates &)> Enabled;
};

bool NoEditingMode(const TDQCommandInputs &In) { return !In.PreviewDesign && !In.PreviewDesignReport; }
bool Restricted(const TDQCommandInputs &In, TDQDesignerRestriction R) { return In.Restrictions.Contains(R); }

// The table, top to bottom; a later row may read what earlier rows decided.
const std::vector<TCommandRow> &Rows()
{
    static const std::vector<TCommandRow> rows = {
        {{dqcmHeaderFooter, dqcmTemplatePreview}, [](const auto &, const auto &) { return false; }},
        {{dqcmDeletePage},
         [](const auto &In, const auto &) {
             return !In.PreviewDesign && In.PageTabActive && !Restricted(In, dqdrDontDeletePage);
         }},
        {{dqcmOpen, dqcmNew}, [](const auto &In, const auto &) { return NoEditingMode(In); }},
        {{dqcmPrint, dqcmPreview},
         [](const auto &In, const auto &) { return NoEditingMode(In) && !Restricted(In, dqdrDontPreviewReport); }},
        {{dqcmSave},
         [](const auto &In, const auto &) {
             return NoEditingMode(In) && In.Modified && !Restricted(In, dqdrDontSaveReport);
         }},
        {{dqcmSaveAs},
         [](const auto &In, const auto &) { return NoEditingMode(In) && !Restricted(In, dqdrDontSaveReport); }},
        {{dqcmDictionary, dqcmImportDictionary, dqcmMergeDictionary, dqcmExportDictionary},
         [](const auto &In, const auto &) { return !In.PreviewDesign && !Restricted(In, dqdrDontEditVariables); }},
        {{dqcmPageOptions},
         [](const auto &In, const auto &) {
             return !In.PreviewDesign && In.PageTabActive && !Restricted(In, dqdrDontChangeReportOptions);
         }},
        {{dqcmPrint},
         [](const auto &In, const auto &S) {
             return (S[dqcmPrint] && In.PrinterCount > 1) || (In.JustShown && S[dqcmPreview]);
         }},
        {{dqcmAddReportPage, dqcmAddDialogPage},
         [](const auto &In, const auto &) {
             return !In.PreviewDesign && In.PageTabActive && !Restricted(In, dqdrDontCreatePage);
         }},
        {{dqcmDeletePage},
         [](const auto &In, const auto &) {
             return !In.PreviewDesign && In.PageTabActive && !Restricted(In, dqdrDontDeletePage);
         }},
        // The page editor's share: grid and zoom on page tabs.
        {{dqcmShowGrid, dqcmAlignToGrid, dqcmFitToGrid}, [](const auto &In, const auto &) { return In.PageTabActive; }},
        {{dqcmZoom}, [](const auto &In, const auto &) { return In.PageTabActive && In.ReportPage; }},
        {{dqcmCut, dqcmCopy, dqcmPaste, dqcmRedo, dqcmUndo, dqcmBringToFront, dqcmSendToBack, dqcmSelectAll},
         [](const auto &In, const auto &) { return In.PageTabActive; }},
        // The script tab: the editing commands follow the script editor.
        {{dqcmCut},
         [](const auto &In, const auto &S) {
             return In.PageTabActive ? S[dqcmCut] : In.Script.HasSelection && !In.Script.ReadOnly;
         }},
        {{dqcmCopy},
         [](const auto &In, const auto &S) { return In.PageTabActive ? S[dqcmCopy] : In.Script.HasSelection; }},
        {{dqcmPaste},
         [](const auto &In, const auto &S) {
             return In.PageTabActive ? S[dqcmPaste] : In.Script.CanPaste && !In.Script.ReadOnly;
         }},
        {{dqcmUndo},
         [](const auto &In, const auto &S) {
             return In.PageTabActive ? S[dqcmUndo] : In.Script.CanUndo && !In.Script.ReadOnly;
         }},
        {{dqcmRedo},
         [](const auto &In, const auto &S) {
             return In.PageTabActive ? S[dqcmRedo] : In.Script.CanRedo && !In.Script.ReadOnly;
         }},
        {{dqcmSelectAll},
         [](const auto &In, const auto &S) { return In.PageTabActive ? S[dqcmSelectAll] : In.Script.HasText; }},
        {{dqcmVariables, dqcmStyles},
         [](const auto &In, const auto &) { return !Restricted(In, dqdrDontEditVariables); }},
        {{dqcmExit, dqcmReportData, dqcmReportOptions, dqcmHelp, dqcmAbout},
         [](const auto &, const auto &) { return true; }},
    };
    return rows;
}

} // namespace

TDQCommandStates DQEvaluateCommands(const TDQCommandInputs &In)
{
    TDQCommandStates s{};
    for (const TCommandRow &row : Rows()) {
        const bool on = row.Enabled(In, s);
        for (TDQDesignerCommand c : row.Commands)
            s[c] = on;
    }
    // Last: what has no dialog or no page-editor implementation is off.
    // The page editor speaks for page tabs only: on the script tab its
    // selection must not turn off the script editor's commands.
    for (int c = 0; c < dqcmCount; ++c)
        if (In.MissingDialogs[c] || (In.PageTabActive && In.PageEditorMissing[c]))
            s[c] = false;
    return s;
}

QString DQPageCommandName(TDQPageCommand Command)
{
    static const char *const names[dqpcCount] = {
        "Palette",        "Undo",          "Redo",          "FrameBar",         "TextBar",
        "ExtraTools",     "Expression",    "DataField",     "BringToFrontBar",  "SendToBackBar",
        "BringToFrontMenu", "SendToBackMenu", "SnapToGrid", "Cut",              "Copy",
        "Paste",          "Delete",        "Edit",          "FindReplace",      "AlignTwo",
        "AlignWindow",    "Size",          "InsertFields",  "Zoom",             "ShowGrid",
        "AlignToGrid",    "SelectAll"};
    return Command >= 0 && Command < dqpcCount ? QString::fromLatin1(names[Command]) : QString();
}

namespace {

struct TPageRow
{
    std::vector<TDQPageCommand> Commands;
    std::function<bool(const TDQPageCommandInputs &)> Enabled;
};

bool Has(const TDQPageCommandInputs &In, TDQDesignerRestriction R) { return In.Restrictions.Contains(R); }

const std::vector<TPageRow> &PageRows()
{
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
             return In.PageTab ? In.SelCount > 0 && !Has(In, dqdrDontDeleteObj)
                               : In.CodeHasSelection && !In.CodeReadOnly;
         }},
        {{dqpcCopy}, [](const auto &In) { return In.PageTab ? In.SelCount > 0 : In.CodeHasSelection; }},
        {{dqpcPaste},
         [](const auto &In) {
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
    return rows;
}

} // namespace

TDQPageCommandStates DQEvaluatePageCommands(const TDQPageCommandInputs &In)
{
    TDQPageCommandStates s{};
    for (const TPageRow &row : PageRows()) {
        const bool on = row.Enabled(In);
        for (TDQPageCommand c : row.Commands)
            s[c] = on;
    }
    return s;
}
