// The design session's core: construction and showing, the engine's
// designer interface (modified flag, zoom, restrictions, change brackets),
// object numbering, command enabling and the hand-off to the workspace.
#include "report/designer/DesignSession.h"
#include "report/designer/CodeGenerator.h"

#include <algorithm>
#include <utility>

#include "platform/core/Exception.h"
#include "platform/core/StringTable.h"
#include "report/designer/DesignerComponent.h"
#include "report/designer/PageEditor.h"
#include "report/designer/RecentFiles.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/model/LibrarySettings.h"
#include "report/model/View.h"
#include "report/output/PrinterList.h"

// Keeps the state of one design session and passes it between the report, the current page editor
// and the window. The window and the page editor may both be absent, and most methods then skip
// their part; ShowModal throws without a window. State that decides which commands are available
// is gathered by CommandInputs, evaluated in EnableControls and pushed to the window from there.
// Start prepares a report that is already set, and FBusy holds back the refreshes that SetModified
// would cause until the setup is done.
TDQDesignSession::TDQDesignSession()
{
    FCaption = DQLoadStr(45080);
    FCurDocName = DQLoadStr(47209);
    InitScriptPage();
}

TDQDesignSession::~TDQDesignSession()
{
    // Set first, so that a SetModified call during the teardown does not refresh the commands of a
    // window that is going away.
    FBusy = FInspBusy = true;
    FHistory.Clear();
    // The window goes first: it paints through the page editor.
    FWindow.reset();
    FCurPageEditor.reset();
}

void TDQDesignSession::SetWindow(std::unique_ptr<IDQDesignerWindow> Window) { FWindow = std::move(Window); }

// ---------------------------------------------------------------------------
// The engine's designer interface

bool TDQDesignSession::GetModified() { return FReport && FReport->Modified(); }

void TDQDesignSession::SetModified(bool Value)
{
    if (!FReport || FReport->Modified() == Value)
        return;
    FReport->SetModified(Value);
    // A change outdates the compiled script; resetting the flag to false leaves the compile state
    // alone.
    if (Value)
        FScriptCompiled = false;
    // While Start runs, a refresh would read a half-prepared session; Start calls EnableControls
    // itself at its end.
    if (!FBusy)
        EnableControls();
}

// Writes the report's flag directly: unlike SetModified it neither refreshes the commands nor
// drops the compiled state of the script.
void TDQDesignSession::AnswerChanged(bool Changed)
{
    if (FReport)
        FReport->SetModified(Changed);
}

void TDQDesignSession::SetFactor(int Value)
{
    if (Value == FFactor)
        return;
    FFactor = Value;
    if (FWindow)
        FWindow->ShowZoom(FFactor);
    // Selecting the current page again brings it up at the new factor. A negative FCurPage means
    // no page is chosen yet, so there is nothing to bring up. The range is not checked here;
    // SetZoomText clamps before it calls.
    if (FCurPage >= 0)
        SetCurPage(FCurPage);
}

TDQDesignerRestrictions TDQDesignSession::GetDesignerRestrictions()
{
    // Without a designer component a default set is returned, and the setter below drops its
    // value.
    return DQDesignerComponent() ? DQDesignerComponent()->DesignerRestrictions() : TDQDesignerRestrictions{};
}

void TDQDesignSession::SetDesignerRestrictions(TDQDesignerRestrictions Value)
{
    if (DQDesignerComponent())
        DQDesignerComponent()->SetDesignerRestrictions(Value);
}

// Has to be called before the objects are altered, since the undo action is recorded here;
// AfterChange is its counterpart once the change is made.
void TDQDesignSession::BeforeChange()
{
    if (FCurPageEditor)
        FCurPageEditor->Editor_AddUndoAction(TDQUndoAction::Change);
    SetModified(true);
}

void TDQDesignSession::AfterChange()
{
    if (!FCurPageEditor)
        return;
    FCurPageEditor->Editor_AfterChange();
    FCurPageEditor->Editor_SelectionChanged(true);
}

// Prefers the page editor's list, then the page's own. The method returns a reference, so
// FNoObjects supplies an empty list when there is no page.
QList<TDQView *> &TDQDesignSession::PageObjects()
{
    if (FCurPageEditor)
        if (QList<TDQView *> *list = FCurPageEditor->Editor_PageObjects())
            return *list;
    return Page ? Page->PageObjects() : FNoObjects;
}

int TDQDesignSession::ShowModal()
{
    if (!FWindow)
        throw Exception(QStringLiteral("the designer has no window"));
    return FWindow->ShowModal();
}

// ---------------------------------------------------------------------------
// Showing

void TDQDesignSession::Start()
{
    if (!FReport)
        return;
    FBusy = FInspBusy = true;
    FFactor = 100;
    if (FWindow)
        FWindow->ShowZoom(FFactor);
    FHistory.Clear();
    TDQDesigner::FormatDefaults().FontName = DQDefaultFontName();
    TDQDesigner::FormatDefaults().FontSize = 10;
    if (FInspector)
        FInspector->SetCurReport(FReport);
    FReport->FDocMode = dqdmDesigning;
    // Started without a file: the last one is opened when the option says so.
    const QString autoOpen =
        FReport->Pages()->Count() == 0 && !IsPreviewDesign ? DQAutoOpenFile(FSettings, FSettings.OpenFiles) : QString();
    try {
        if (FReport->Pages()->Count() == 0)
            FReport->NewReport();
        if (!IsPreviewDesign)
            CreateDefaultPage();
    } catch (...) {
        // The closing steps run all the same, so the window is usable.
        FCurPage = -1;
        SetCurPage(IsPreviewDesign ? 0 : 1);
        throw;
    }
    FCurPage = -1;
    SetCurPage(IsPreviewDesign ? 0 : 1);
    SetCurDocName(FReport->FileName().isEmpty() ? DQLoadStr(47209) : FReport->FileName());
    SetEditorScriptText(FReport->Script()->Text());
    // Comes after the pages and the script text are set up, so that this preparation does not
    // leave a fresh session marked as changed.
    SetModified(false);
    FBusy = FInspBusy = false;
    // The inspector shows the page (nothing is selected yet) from the start.
    if (FCurPageEditor)
        FCurPageEditor->Editor_ShowPosition();
    SetObjectsID();
    // Loaded over the blank report, so a damaged file leaves that one.
    if (!autoOpen.isEmpty())
        OpenFile(autoOpen);
    // CommandInputs copies this flag, so it is true for this one evaluation and false again for
    // later ones.
    FJustShown = true;
    EnableControls();
    FJustShown = false;
    if (DQDesignerComponent() && DQDesignerComponent()->OnShow)
        DQDesignerComponent()->OnShow(nullptr);
}

// ---------------------------------------------------------------------------
// Zoom and object numbering

bool TDQDesignSession::SetZoomText(const QString &Text)
{
    if (DQDesignPageKind(Page) != dqdpkReport)
        return false;
    // Both trims are needed: "150 %" loses the sign and becomes "150 ", which is trimmed again
    // before it is read as 150.
    QString t = Text.trimmed();
    if (t.endsWith(u'%'))
        t.chop(1);
    bool ok = false;
    const int value = t.trimmed().toInt(&ok);
    // Text that is no number, zero or negative leaves the factor alone and shows the current one
    // again in place of what was typed.
    if (!ok || value <= 0) {
        if (FWindow)
            FWindow->ShowZoom(FFactor);
        return false;
    }
    SetFactor(std::clamp(value, DQMinZoom, DQMaxZoom));
    // SetFactor returns at once when the factor stays the same, so retyping the current value or
    // one clamped to it would otherwise leave the typed text showing.
    if (FWindow)
        FWindow->ShowZoom(FFactor);
    return true;
}

void TDQDesignSession::SetObjectID(TDQView *View)
{
    if (View)
        View->ObjectID = FObjID++;
}

void TDQDesignSession::SetObjectsID()
{
    // The numbers run on across pages: with three objects on the first page and two on the second
    // they get 0 to 2 and 3 to 4, and the next call of SetObjectID gives 5.
    FObjID = 0;
    if (!FReport)
        return;
    TDQPages *pages = FReport->Pages();
    for (int i = 0; i < pages->Count(); ++i)
        for (TDQView *v : pages->Pages(i)->PageObjects())
            SetObjectID(v);
}

// ---------------------------------------------------------------------------
// Commands

TDQCommandInputs TDQDesignSession::CommandInputs()
{
    TDQCommandInputs in;
    in.Restrictions = GetDesignerRestrictions();
    in.PreviewDesign = IsPreviewDesign;
    in.PreviewDesignReport = IsPreviewDesignReport;
    in.PageTabActive = PageTabActive() && Page;
    // Depends on the current page alone, not on the active tab, so a rule that needs both must
    // test PageTabActive as well.
    in.ReportPage = DQDesignPageKind(Page) == dqdpkReport;
    in.Modified = GetModified();
    in.PrinterCount = DQPrinters()->Count();
    in.JustShown = FJustShown;
    if (!in.PageTabActive && FWindow)
        in.Script = FWindow->ScriptEditorState();
    // Commands whose windows are still to come, or whose dialog the user
    // interface did not supply, stay off.
    in.MissingDialogs[dqcmReportOptions] = !Dialogs.ReportInfo;
    in.MissingDialogs[dqcmDictionary] = !Dialogs.Dictionary;
    in.MissingDialogs[dqcmVariables] = !Dialogs.Variables;
    in.MissingDialogs[dqcmStyles] = !Dialogs.Styles;
    in.MissingDialogs[dqcmReportData] = !Dialogs.ReportData;
    for (TDQDesignerCommand c : {dqcmImportDictionary, dqcmMergeDictionary, dqcmExportDictionary})
        in.MissingDialogs[c] = !FPrompts;
    in.MissingDialogs[dqcmHelp] = DQDesignerHelpFile().isEmpty();
    // Either the component's handler or the supplied dialog is enough for the About command.
    in.MissingDialogs[dqcmAbout] = !(DQDesignerComponent() && DQDesignerComponent()->OnShowAboutForm) && !Dialogs.About;
    // Adding a report page depends on the page setup dialog just as the page options do.
    if (!Dialogs.PageSetup) {
        in.MissingDialogs[dqcmPageOptions] = true;
        in.MissingDialogs[dqcmAddReportPage] = true;
    }
    if (!FPrompts) {
        in.MissingDialogs[dqcmOpen] = true;
        in.MissingDialogs[dqcmSaveAs] = true;
    }
    // Runs last, when the session's own fields are filled in.
    if (FCurPageEditor)
        FCurPageEditor->Editor_EnableControls(in);
    return in;
}

void TDQDesignSession::EnableControls()
{
    // The result is stored even without a window, so FCommands stays current for code that reads
    // it.
    FCommands = DQEvaluateCommands(CommandInputs());
    if (FWindow)
        FWindow->ShowCommands(FCommands);
    // The position box and the rulers' markers follow the selection.
    if (auto *editor = dynamic_cast<TDQReportPageEditor *>(FCurPageEditor.get()); editor && PageTabActive())
        editor->Editor_ShowPositionBox();
}

void TDQDesignSession::ShowGrid(bool On)
{
    FSettings.Grid.ShowGrid = On;
    // The grid is part of PaintOptions, so the new setting shows once the page is drawn again.
    if (FCurPageEditor)
        FCurPageEditor->Editor_RedrawPage();
}

void TDQDesignSession::AlignToGrid(bool On)
{
    FSettings.Grid.GridAlign = On;
    EnableControls();
}

// ---------------------------------------------------------------------------
// The workspace

TDQPaintOptions TDQDesignSession::PaintOptions(const QSize &Size)
{
    TDQPaintOptions o;
    o.Page = Page;
    o.Factor = FFactor;
    o.Grid = FSettings.Grid;
    o.Size = Size;
    o.WorkSpaceColor = FSettings.WorkSpaceColor;
    // A pointer to the session's own selection, not a copy: the options must not outlive the
    // session.
    o.Selection = &FSelection;
    // Other kinds of page editor leave GridX and GridY at their defaults.
    if (auto *editor = dynamic_cast<TDQReportPageEditor *>(FCurPageEditor.get())) {
        o.GridX = editor->FGridX;
        o.GridY = editor->FGridY;
    }
    return o;
}

TDQWorkspaceResponse TDQDesignSession::WorkspaceInput(const TDQWorkspaceInput &Input)
{
    // On the script tab, or without a page editor, input is dropped and an empty response
    // returned.
    if (!FCurPageEditor || !PageTabActive())
        return {};
    const TDQWorkspaceResponse r = FCurPageEditor->Editor_WorkspaceInput(Input);
    // The page editor decides whether and where a pop-up appears, the window shows it, and the
    // caller still gets the whole response.
    if (r.Popup && FWindow)
        FWindow->ShowPopup(r.PopupAt);
    return r;
}

const TDQWorkspaceOverlay *TDQDesignSession::WorkspaceOverlay() const
{
    return FCurPageEditor ? FCurPageEditor->Editor_Overlay() : nullptr;
}
