#pragma once
// The designer's commands by number and the one ordered table that decides
// which of them are enabled: a pure function of the designer's state, so
// the menus, the tool bars and the tests read the same answer.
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
    // Commands whose dialog or editor the user interface does not supply:
    // they stay disabled (never "not available" when chosen).
    TDQCommandSet MissingDialogs{};
    // Commands the page editor has no implementation for yet.
    TDQCommandSet PageEditorMissing{};
};

// Every command's enabled state, evaluated row by row in the table's order.
TDQCommandStates DQEvaluateCommands(const TDQCommandInputs &In);
