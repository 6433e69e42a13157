#include "report/designer/PageEditor.h"

#include "platform/core/StringTable.h"
#include "report/designer/DesignSession.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/model/AddIns.h"
#include "report/model/View.h"

DQ_IMPLEMENT_CLASS(TDQCustomPageEditor)
DQ_IMPLEMENT_CLASS(TDQDefaultPageEditor)
DQ_IMPLEMENT_CLASS(TDQReportPageEditor)

TDQCustomPageEditor::TDQCustomPageEditor(TComponent *AOwner) : TComponent(AOwner) {}

TClass DQPageEditorClassFor(const QString &PageClassName)
{
    for (int i = 0; i < DQPageEditorCount(); ++i) {
        TDQPageEditorInfo *info = DQPageEditor(i);
        if (info && info->FPageClass && info->FPageClass->ClassName() == PageClassName && info->FPageEditorClass &&
            info->FPageEditorClass->CanCreate())
            return info->FPageEditorClass;
    }
    return TDQDefaultPageEditor::StaticClass();
}

// ---------------------------------------------------------------------------
// A page class without an editor

void TDQDefaultPageEditor::Editor_SetCurPage()
{
    IDQDesignerWindow *window = FDesignerForm ? FDesignerForm->Window() : nullptr;
    if (window && FDesignerForm->Page)
        window->ShowNotice(QStringLiteral("Need [%1] Designer!!!").arg(FDesignerForm->Page->ClassName()));
}

// ---------------------------------------------------------------------------
// Report, data and dialog pages

void TDQReportPageEditor::Editor_Init()
{
    FInputs.clear();
    FMouse.Init();
    if (FDesignerForm) {
        FDesignerForm->SetBusy(false);
        FDesignerForm->SetInspectorBusy(false);
    }
}

void TDQReportPageEditor::Editor_SetCurPage()
{
    TDQDesignSession *d = FDesignerForm;
    if (!d || !d->Page)
        return;
    IDQDesignerWindow *window = d->Window();
    const TDQDesignPageKind kind = DQDesignPageKind(d->Page);
    if (kind == dqdpkDialog && !FDialogHost) {
        // A dialog page is edited at its own size in a window of its own.
        FDialogHost = true;
        FOldFactor = d->FFactor;
        d->FFactor = 100;
        if (window)
            window->ShowZoom(100);
    } else if (kind != dqdpkDialog && FDialogHost) {
        if (FOldFactor > 0)
            d->FFactor = FOldFactor;
        FOldFactor = d->FFactor;
        FDialogHost = false;
        if (window) {
            window->ShowDialogHost(nullptr);
            window->ShowZoom(d->FFactor);
        }
    }
    const TDQUnitType units = kind == dqdpkReport ? d->Grid().UnitType : dqutScreenPixels;
    DQUnits = units;
    FGeometry = DQPageGeometry(d->Page, d->FFactor, d->Grid(), d->UnlimitedHeight());
    SetGridXY(units);
    SendBandsToDown();
    d->ResetSelection();
    if (window) {
        window->ShowPage(FGeometry);
        if (kind == dqdpkDialog) {
            // Showing the host window is no change of the report.
            const bool modified = d->GetModified();
            window->ShowDialogHost(static_cast<TDQDialogPage *>(d->Page));
            d->SetModified(modified);
        }
    }
}

void TDQReportPageEditor::Editor_RedrawPage()
{
    if (FDisableDraw || !FDesignerForm || !FDesignerForm->Window())
        return;
    FDesignerForm->Window()->RedrawPage();
}

TDQPaintSnapshot TDQReportPageEditor::Editor_PaintSnapshot() const
{
    return FDesignerForm ? DQPaintSnapshot(FDesignerForm->Page, FDesignerForm->FFactor, FDesignerForm->Selection()) : TDQPaintSnapshot();
}

void TDQReportPageEditor::Editor_RedrawChanged(const TDQPaintSnapshot &Before)
{
    if (FDisableDraw || !FDesignerForm || !FDesignerForm->Window())
        return;
    QList<QRect> areas;
    if (DQChangedAreas(Before, Editor_PaintSnapshot(), areas))
        FDesignerForm->Window()->RedrawAreas(areas);
    else
        FDesignerForm->Window()->RedrawPage();
}

void TDQReportPageEditor::Editor_Tab1Changed()
{
    if (FDialogHost && FDesignerForm && FDesignerForm->Window())
        FDesignerForm->Window()->ShowDialogHost(nullptr);
}

QList<TDQView *> *TDQReportPageEditor::Editor_PageObjects()
{
    return FDesignerForm && FDesignerForm->Page ? &FDesignerForm->Page->PageObjects() : nullptr;
}

void TDQReportPageEditor::SetGridXY(TDQUnitType Units)
{
    if (!FDesignerForm)
        return;
    FGridX = FGridY = DQGridStep(DQDesignPageKind(FDesignerForm->Page), Units, FDesignerForm->Grid());
}

double TDQReportPageEditor::RoundX(double X) const
{
    return DQRoundToGrid(X, FGridX, FDesignerForm && FDesignerForm->Grid().GridAlign);
}

double TDQReportPageEditor::RoundY(double Y) const
{
    return DQRoundToGrid(Y, FGridY, FDesignerForm && FDesignerForm->Grid().GridAlign);
}

void TDQReportPageEditor::GetDefaultSize(int &Width, int &Height) const
{
    Width = 96;
    Height = 24;
    // A band spans the whole workspace.
    if (FSelectedObjIndex == 5)
        Width = FGeometry.Workspace.width();
}

void TDQReportPageEditor::Editor_SetObjectsToAlign()
{
    QList<TDQView *> *objects = Editor_PageObjects();
    if (!objects || !FDesignerForm)
        return;
    FDesignerForm->BeforeChange();
    for (TDQView *v : *objects) {
        if (!v || !FDesignerForm->Selection().Contains(v))
            continue;
        const double l = v->GetspLeft_Designer1(0), t = v->GetspLeft_Designer1(1), w = v->GetspLeft_Designer1(2),
                     h = v->GetspLeft_Designer1(3);
        v->SetspLeft_Designer1(0, RoundX(l));
        v->SetspLeft_Designer1(1, RoundY(t));
        v->SetspLeft_Designer1(2, RoundX(w));
        v->SetspLeft_Designer1(3, RoundY(h));
    }
    Editor_RedrawPage();
}

void TDQReportPageEditor::SendBandsToDown()
{
    if (QList<TDQView *> *objects = Editor_PageObjects())
        DQSendBandsToDown(*objects);
}

void TDQReportPageEditor::Editor_EnableControls(TDQCommandInputs &In)
{
    // Cut and copy need a selection, paste the clipboard's objects. The
    // standard bar's drawing-order buttons stay enabled on every page tab
    // (they do nothing without a selection); the Edit menu's items follow
    // the selection through the page editor's own table.
    const bool none = !FDesignerForm || FDesignerForm->Selection().IsEmpty();
    for (TDQDesignerCommand c : {dqcmCut, dqcmCopy})
        In.PageEditorMissing[c] = none;
    IDQDesignerClipboard *clip = FDesignerForm ? FDesignerForm->Clipboard() : nullptr;
    In.PageEditorMissing[dqcmPaste] = !clip || !clip->HasObjects();
    // Undo and redo while their history holds a step.
    In.PageEditorMissing[dqcmUndo] = !FDesignerForm || !FDesignerForm->History().CanUndo();
    In.PageEditorMissing[dqcmRedo] = !FDesignerForm || !FDesignerForm->History().CanRedo();
    // Pages are deleted except the data page.
    if (FDesignerForm && FDesignerForm->CurPage() <= 0)
        In.PageEditorMissing[dqcmDeletePage] = true;
}

void TDQReportPageEditor::Editor_BtnDeletePageClick()
{
    TDQDesignSession *d = FDesignerForm;
    // A deleted page cannot be undone: the user confirms it, and a report
    // keeps its data page and one more.
    if (!d || !d->FReport || d->GetDesignerRestrictions().Contains(dqdrDontDeletePage) ||
        d->FReport->Pages()->Count() <= 2)
        return;
    if (!d->Prompts() || d->Prompts()->AskYesNoCancel(DQLoadStr(47006), DQLoadStr(47005)) != dqanYes)
        return;
    d->DeleteCurrentPage();
}

TDQWorkspaceResponse TDQReportPageEditor::Editor_WorkspaceInput(const TDQWorkspaceInput &Input)
{
    FInputs.append(Input);
    if (FInputs.size() > MaxKeptInputs)
        FInputs.removeFirst();
    TDQWorkspaceResponse r = Input.Kind == TDQWorkspaceInput::KeyDown ? Editor_KeyDown(Input) : FMouse.Input(Input);
    if (Input.Kind != TDQWorkspaceInput::KeyDown)
        Editor_ShowPositionBox();
    if (r.OpenEditor)
        ShowEditor();
    return r;
}
