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
    for (int c = 0; c < dqcmCount; ++c)
        if (In.MissingDialogs[c] || In.PageEditorMissing[c])
            s[c] = false;
    return s;
}
