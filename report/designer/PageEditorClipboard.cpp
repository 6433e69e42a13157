// The report page editor's clipboard commands: copy, paste, cut, deleting
// the selection and selecting all.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "report/designer/DesignSession.h"
#include "report/designer/ObjectClipboard.h"
#include "report/designer/PageEditor.h"
#include "report/designer/UndoHistory.h"
#include "report/designer/WorkspaceGeometry.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/model/ReportView.h"
#include "report/model/View.h"

// Carries report objects between the page, the designer's clipboard and the undo history. Copying
// encodes the selected objects in page order; pasting decodes them into objects it owns, shifts
// them as one group and hands the page those that fit its kind. Deleting takes its paint snapshot
// and undo step while the objects still exist, and cutting is a copy followed by that deletion.
// The session's selection is the state they share, and FMouse.GetMultipleSelected() follows each
// change made to it here.
void TDQReportPageEditor::CopyToClipboard()
{
    TDQDesignSession *d = Session();
    if (!d || !d->CurrentPage() || !d->Clipboard())
        return;
    QList<TDQView *> selected;
    for (TDQView *v : d->CurrentPage()->PageObjects())
        if (v && IsSelected(v))
            selected << v;
    d->Clipboard()->SetObjects(DQEncodeClipboardObjects(selected));
    // Paste may have become possible.
    if (!d->Busy())
        d->EnableControls();
}

// Returns true once the clipboard has been decoded, even if each object in it was then turned away
// by the page's rules.
bool TDQReportPageEditor::PasteFromClipboard(QPoint At)
{
    TDQDesignSession *d = Session();
    if (!d || !d->CurrentPage() || !d->Report())
        return false;
    TDQCustomPage *page = d->CurrentPage();
    // The new objects and the marks of the old selection are painted.
    const TDQPaintSnapshot before = Editor_PaintSnapshot();
    // The old selection goes and the pasted objects come as one change.
    std::optional<TDQSelection::TBatch> batch;
    // Held in an optional so that it can be ended by hand further down; an early return ends it
    // through the destructor.
    batch.emplace(d->Selection());
    d->UnSelectAll();
    IDQDesignerClipboard *clip = d->Clipboard();
    if (!clip || !clip->HasObjects())
        return false;
    std::vector<std::unique_ptr<TDQView>> objects;
    QString error;
    if (!DQDecodeClipboardObjects(clip->Objects(), objects, error, d->Report()))
        return false;
    // The group's top-left corner becomes its reference point. With minLeft 50 and the mouse at
    // 120, dx is 70, so an object at 80 lands at 150 and the spacing within the group is kept.
    int minLeft = 32767, minTop = 32767;
    for (const auto &v : objects) {
        minLeft = std::min(minLeft, v->DesignLeft());
        minTop = std::min(minTop, v->DesignTop());
    }
    const QRect ws = FGeometry.Workspace;
    // At the mouse, else at the printable area's corner (not the panel's,
    // which lies outside the page).
    const bool atMouse = At.x() >= 0 && At.y() >= 0 && At.x() < ws.width() && At.y() < ws.height();
    int dx = (atMouse ? At.x() : 0) - minLeft, dy = (atMouse ? At.y() : 0) - minTop;
    const bool dialogPage = page->IsDialogPage();
    // The group stays inside the page; put at the corner (not at the mouse)
    // it stands on the band there, which grows to hold it, unless it brings
    // its own bands.
    if (!dialogPage) {
        int right = minLeft, bottom = minTop;
        bool bands = false;
        for (const auto &v : objects) {
            right = std::max({right, v->DesignLeft(), v->DesignRight()});
            bottom = std::max({bottom, v->DesignTop(), v->DesignBottom()});
            bands = bands || v->FIsBand;
        }
        const QRect group(minLeft + dx, minTop + dy, right - minLeft, bottom - minTop);
        const QPoint place = DQPlaceOnPage(page->PageObjects(), group, ws.size(),
                                           !atMouse && !bands && DQDesignPageKind(page) == dqdpkReport);
        // The correction is added to the offset, not to single objects: a group meant for 120 but
        // placed at 100 lowers dx by 20 for all of them.
        dx += place.x() - group.left();
        dy += place.y() - group.top();
    }
    QList<TDQView *> pasted;
    for (auto &owned : objects) {
        TDQView *v = owned.get();
        if (v->Typ == dqtcSubReport || (v->IsDialogComponent() && !dialogPage) ||
            (dialogPage && dynamic_cast<TDQReportView *>(v)))
            continue;
        if (auto *band = dynamic_cast<TDQCustomBandView *>(v)) {
            const TDQBandType kind = band->BandType();
            // Kinds outside this set are pasted only if DQCheckBand returns false for them; a band
            // turned away is freed with the vector.
            const bool repeatable = (kind >= dqbtHeader && kind <= dqbtDetailData) || kind == dqbtGroupHeader ||
                                    kind == dqbtGroupFooter;
            if (!repeatable && d->DQCheckBand(int(kind)))
                continue;
        }
        // Asked before the object joins the page, so that the answer concerns names already in use
        // there.
        const bool taken = !v->GetName().isEmpty() && d->Report()->FindObject(v->GetName());
        // Ownership leaves the unique_ptr only after the last check that can skip the object.
        owned.release();
        v->SetParentPage(page);
        if (taken)
            v->CreateName(d->Report());
        // Placed by the offset, on the grid when it is on.
        double x = v->DesignLeft() + dx, y = v->DesignTop() + dy;
        FMouse.RoundCoord(x, y);
        v->SetspLeft_Designer(0, int(std::lround(x)));
        v->SetspLeft_Designer(1, int(std::lround(y)));
        d->SetObjectID(v);
        d->Selection().Select(v);
        pasted << v;
    }
    // The batch ends here, before the controls, inspector and status bar read the new selection.
    batch.reset();
    Editor_SelectionChanged(true);
    SendBandsToDown();
    HoldInBands(pasted);
    FMouse.GetMultipleSelected();
    Editor_RedrawChanged(before);
    d->SetModified(true);
    if (DQUndoEnabled()) {
        QList<TDQView *> recorded;
        for (TDQView *v : pasted)
            if (!v->GetDontUndo())
                recorded << v;
        d->History().AddStep(TDQUndoAction::Insert, recorded);
        d->EnableControls();
    }
    return true;
}

void TDQReportPageEditor::DeleteObjects(bool AddUndoAction)
{
    TDQDesignSession *d = Session();
    if (!d || !d->CurrentPage() || d->GetDesignerRestrictions().Contains(dqdrDontDeleteObj))
        return;
    QList<TDQView *> &objects = d->CurrentPage()->PageObjects();
    QList<TDQView *> going;
    for (TDQView *v : objects)
        if (v && IsSelected(v) && !v->Restrictions().Contains(dqrtDontDelete))
            going << v;
    // What goes is painted over, and the marks of what stays.
    const TDQPaintSnapshot before = Editor_PaintSnapshot();
    // The step is recorded while the objects are still on the page. If none of them may be
    // recorded, only the redo steps are dropped.
    if (AddUndoAction && DQUndoEnabled()) {
        QList<TDQView *> recorded;
        for (TDQView *v : going)
            if (!v->GetDontUndo())
                recorded << v;
        if (recorded.isEmpty())
            d->History().ClearRedo();
        else
            d->History().AddStep(TDQUndoAction::Delete, recorded);
    }
    // Runs from the end so that a removal does not shift the indexes still to be visited.
    for (int i = objects.size() - 1; i >= 0; --i)
        if (going.contains(objects[i])) {
            d->CurrentPage()->Delete(i);
            d->SetModified(true);
        }
    d->ResetSelection();
    FMouse.GetMultipleSelected();
    Editor_RedrawChanged(before);
}

void TDQReportPageEditor::CutToClipboard()
{
    // Copying comes first because the deletion resets the selection it reads. Objects restricted
    // against deletion are copied but stay on the page.
    CopyToClipboard();
    DeleteObjects(true);
}

void TDQReportPageEditor::SelectAll()
{
    TDQDesignSession *d = Session();
    if (!d || !d->CurrentPage())
        return;
    TDQView *band = nullptr;
    TDQSelection::TBatch batch(d->Selection());
    if (IsBandsSelect(band)) {
        // Only objects lying wholly within the band's height are added, and the band stays
        // selected. For a band from 100 to 180, an object from 110 to 150 joins and one from 170
        // to 190 does not.
        const int top = band->DesignTop(), bottom = band->DesignBottom();
        for (TDQView *v : d->CurrentPage()->PageObjects())
            if (v && !v->FIsBand && !IsSelected(v) && v->DesignTop() >= top &&
                v->DesignBottom() <= bottom)
                d->Selection().Select(v);
    } else {
        d->Selection().SelectAll(d->CurrentPage()->PageObjects());
    }
    FMouse.GetMultipleSelected();
}
