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
    IDQDesignerWindow *window = Session() ? Session()->Window() : nullptr;
    if (window && Session()->CurrentPage())
        window->ShowNotice(QStringLiteral("Need [%1] Designer!!!").arg(Session()->CurrentPage()->ClassName()));
}

// ---------------------------------------------------------------------------
// Report, data and dialog pages

void TDQReportPageEditor::Editor_Init()
{
    FInputs.clear();
    FMouse.Init();
    if (Session()) {
        Session()->SetBusy(false);
        Session()->SetInspectorBusy(false);
    }
}

void TDQReportPageEditor::Editor_SetCurPage()
{
    TDQDesignSession *d = Session();
    if (!d || !d->CurrentPage())
        return;
    IDQDesignerWindow *window = d->Window();
    const TDQDesignPageKind kind = DQDesignPageKind(d->CurrentPage());
    if (kind == dqdpkDialog && !FDialogHost) {
        // A dialog page is edited at its own size in a window of its own.
        FDialogHost = true;
        FOldFactor = d->Factor();
        d->SetFactorQuietly(100);
        if (window)
            window->ShowZoom(100);
    } else if (kind != dqdpkDialog && FDialogHost) {
        if (FOldFactor > 0)
            d->SetFactorQuietly(FOldFactor);
        FOldFactor = d->Factor();
        FDialogHost = false;
        if (window) {
            window->ShowDialogHost(nullptr);
            window->ShowZoom(d->Factor());
        }
    }
    const TDQUnitType units = kind == dqdpkReport ? d->Grid().UnitType : dqutScreenPixels;
    DQUnits = units;
    FGeometry = DQPageGeometry(d->CurrentPage(), d->Factor(), d->Grid(), d->UnlimitedHeight());
    SetGridXY(units);
    SendBandsToDown();
    d->ResetSelection();
    if (window) {
        window->ShowPage(FGeometry);
        if (kind == dqdpkDialog) {
            // Showing the host window is no change of the report.
            const bool modified = d->GetModified();
            window->ShowDialogHost(static_cast<TDQDialogPage *>(d->CurrentPage()));
            d->SetModified(modified);
        }
    }
}

void TDQReportPageEditor::Editor_RedrawPage()
{
    if (FDisableDraw || !Session() || !Session()->Window())
        return;
    Session()->Window()->RedrawPage();
}

TDQPaintSnapshot TDQReportPageEditor::Editor_PaintSnapshot() const
{
    return Session() ? DQPaintSnapshot(Session()->CurrentPage(), Session()->Factor(), Session()->Selection()) : TDQPaintSnapshot();
}

void TDQReportPageEditor::Editor_RedrawChanged(const TDQPaintSnapshot &Before)
{
    if (FDisableDraw || !Session() || !Session()->Window())
        return;
    QList<QRect> areas;
    if (DQChangedAreas(Before, Editor_PaintSnapshot(), areas))
        Session()->Window()->RedrawAreas(areas);
    else
        Session()->Window()->RedrawPage();
}

void TDQReportPageEditor::Editor_Tab1Changed()
{
    if (FDialogHost && Session() && Session()->Window())
        Session()->Window()->ShowDialogHost(nullptr);
}

QList<TDQView *> *TDQReportPageEditor::Editor_PageObjects()
{
    return Session() && Session()->CurrentPage() ? &Session()->CurrentPage()->PageObjects() : nullptr;
}

void TDQReportPageEditor::SetGridXY(TDQUnitType Units)
{
    if (!Session())
        return;
    // The grid is one of the template's lengths, drawn and snapped to at
    // the zoom, so that an object lands on the same grid point at any zoom.
    FGridX = FGridY = DQGridStep(DQDesignPageKind(Session()->CurrentPage()), Units, Session()->Grid()) *
                      Session()->Factor() / 100.0;
}

double TDQReportPageEditor::RoundX(double X) const
{
    return DQRoundToGrid(X, FGridX, Session() && Session()->Grid().GridAlign);
}

double TDQReportPageEditor::RoundY(double Y) const
{
    return DQRoundToGrid(Y, FGridY, Session() && Session()->Grid().GridAlign);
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
    if (!objects || !Session())
        return;
    Session()->BeforeChange();
    for (TDQView *v : *objects) {
        if (!v || !Session()->Selection().Contains(v))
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
    const bool none = !Session() || Session()->Selection().IsEmpty();
    for (TDQDesignerCommand c : {dqcmCut, dqcmCopy})
        In.PageEditorMissing[c] = none;
    IDQDesignerClipboard *clip = Session() ? Session()->Clipboard() : nullptr;
    In.PageEditorMissing[dqcmPaste] = !clip || !clip->HasObjects();
    // Undo and redo while their history holds a step.
    In.PageEditorMissing[dqcmUndo] = !Session() || !Session()->History().CanUndo();
    In.PageEditorMissing[dqcmRedo] = !Session() || !Session()->History().CanRedo();
    // Pages are deleted except the data page.
    if (Session() && Session()->CurPage() <= 0)
        In.PageEditorMissing[dqcmDeletePage] = true;
}

void TDQReportPageEditor::Editor_BtnDeletePageClick()
{
    TDQDesignSession *d = Session();
    // A deleted page cannot be undone: the user confirms it, and a report
    // keeps its data page and one more.
    if (!d || !d->Report() || d->GetDesignerRestrictions().Contains(dqdrDontDeletePage) ||
        d->Report()->Pages()->Count() <= 2)
        return;
    if (!d->Prompts() || d->Prompts()->AskYesNo(DQLoadStr(47006), DQLoadStr(47005)) != dqanYes)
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
