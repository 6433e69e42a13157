// The report page editor's keys: the Edit menu's shortcuts, Esc, Delete,
// the formatting keys, and moving, sizing and stepping through the objects
// with the arrow keys.
#include <Qt>

#include "report/designer/DesignSession.h"
#include "report/designer/FormatBars.h"
#include "report/designer/ObjectPalette.h"
#include "report/designer/PageEditor.h"
#include "report/designer/UndoHistory.h"
#include "report/engine/Bands.h"
#include "report/engine/Pages.h"
#include "report/model/View.h"

TDQWorkspaceResponse TDQReportPageEditor::Editor_KeyDown(const TDQWorkspaceInput &Key)
{
    TDQWorkspaceResponse r;
    r.Cursor = FMouse.Cursor();
    TDQDesignSession *d = Session();
    if (!d)
        return r;
    const bool noMods = !Key.Ctrl && !Key.Alt && !Key.Shift;
    const bool ctrlOnly = Key.Ctrl && !Key.Alt && !Key.Shift;
    // What the commands ask: one object to edit, at least one to delete.
    const bool editEnabled = SelectedCount() == 1, delEnabled = SelectedCount() > 0;
    // F11 shows or hides the object inspector.
    if (Key.Key == Qt::Key_F11 && noMods) {
        d->ToggleInspector();
        r.KeyHandled = true;
        return r;
    }
    // Esc leaves the palette's tool and the selection (not during a drag).
    if (Key.Key == Qt::Key_Escape && noMods && !FMouse.MouseButtonDown()) {
        ChooseTool(dqtlNone);
        TDQWorkspaceInput leave;
        leave.Kind = TDQWorkspaceInput::Move;
        FMouse.Input(leave);
        d->UnSelectAll();
        FMouse.GetMultipleSelected();
        Editor_RedrawPage();
        Editor_SelectionChanged(true);
        r.Cursor = FMouse.Cursor();
        r.KeyHandled = r.RedrawAll = true;
        return r;
    }
    // The Edit menu's shortcuts.
    if (Key.Ctrl && !Key.Alt && Key.Key == Qt::Key_Z) {
        if (Key.Shift)
            Editor_BtnRedoClick();
        else
            Editor_BtnUndoClick();
        r.KeyHandled = r.RedrawAll = true;
        return r;
    }
    if (ctrlOnly) {
        switch (Key.Key) {
        case Qt::Key_Y:
            Editor_BtnRedoClick();
            r.KeyHandled = r.RedrawAll = true;
            return r;
        case Qt::Key_C:
            CopyToClipboard();
            r.KeyHandled = true;
            return r;
        case Qt::Key_X:
            CutToClipboard();
            r.KeyHandled = r.RedrawAll = true;
            return r;
        case Qt::Key_V:
            // The paste paints what it changed.
            PasteFromClipboard(FMouse.MousePos());
            r.KeyHandled = true;
            return r;
        case Qt::Key_A:
            SelectAll();
            Editor_SelectionChanged(true);
            r.KeyHandled = r.RedrawAll = true;
            return r;
        default:
            break;
        }
    }
    // Ctrl+Enter opens the text editor, F2 the selected object's editor.
    const bool enter = Key.Key == Qt::Key_Return || Key.Key == Qt::Key_Enter;
    if (((enter && ctrlOnly) || (Key.Key == Qt::Key_F2 && noMods)) && editEnabled) {
        if (enter)
            d->DQMemoViewEditor(nullptr);
        else
            r.OpenEditor = true;
        r.KeyHandled = true;
        return r;
    }
    // Delete (also Ctrl+Delete and Shift+Delete) deletes the selection; the
    // clipboard is left as it is.
    if (Key.Key == Qt::Key_Delete && !Key.Alt && delEnabled) {
        // The deletion paints what it changed.
        DeleteObjects(true);
        r.KeyHandled = true;
        return r;
    }
    // Ctrl+F shows all four frame lines, Ctrl+D hides them; Ctrl+B, I and
    // U turn bold, italic and underline of the one selected object.
    if (ctrlOnly && ((delEnabled && (Key.Key == Qt::Key_F || Key.Key == Qt::Key_D)) ||
                     (editEnabled && (Key.Key == Qt::Key_B || Key.Key == Qt::Key_I || Key.Key == Qt::Key_U)))) {
        // The bold, italic and underline buttons show the selection's style.
        const TDQTextBarState bar = DQTextBarState(*this);
        TDQFormatState state;
        state.Bold = bar.Bold;
        state.Italic = bar.Italic;
        state.Underline = bar.Underline;
        TDQFormatCommand command = TDQFormatCommand::Underline;
        switch (Key.Key) {
        case Qt::Key_F: command = TDQFormatCommand::AllFrames; break;
        case Qt::Key_D: command = TDQFormatCommand::NoFrames; break;
        case Qt::Key_B: command = TDQFormatCommand::Bold; state.Bold = !state.Bold; break;
        case Qt::Key_I: command = TDQFormatCommand::Italic; state.Italic = !state.Italic; break;
        default: state.Underline = !state.Underline; break;
        }
        Editor_DoClick(command, state);
        r.KeyHandled = r.RedrawAll = true;
        return r;
    }
    if (ctrlOnly && Key.Key == Qt::Key_G) {
        d->ShowGrid(!d->Grid().ShowGrid);
        r.KeyHandled = r.RedrawAll = true;
        return r;
    }
    // Ctrl+Insert copies, Shift+Insert pastes.
    if (Key.Key == Qt::Key_Insert && !Key.Alt && Key.Ctrl != Key.Shift) {
        if (Key.Ctrl && delEnabled)
            CopyToClipboard();
        else if (Key.Shift)
            PasteFromClipboard(FMouse.MousePos());
        r.KeyHandled = r.RedrawAll = true;
        return r;
    }
    // Page Up and Page Down scroll the page by 200 pixels.
    if (Key.Key == Qt::Key_PageUp || Key.Key == Qt::Key_PageDown) {
        r.ScrollBy = Key.Key == Qt::Key_PageUp ? -200 : 200;
        r.KeyHandled = true;
        return r;
    }
    int dirX = 0, dirY = 0;
    switch (Key.Key) {
    case Qt::Key_Left: dirX = -1; break;
    case Qt::Key_Right: dirX = 1; break;
    case Qt::Key_Up: dirY = -1; break;
    case Qt::Key_Down: dirY = 1; break;
    default: break;
    }
    if ((dirX != 0 || dirY != 0) && SelectedCount() > 0) {
        const bool grid = d->Grid().GridAlign;
        const double dx = grid ? dirX * FGridX : dirX, dy = grid ? dirY * FGridY : dirY;
        r.KeyHandled = r.RedrawAll = true;
        if (Key.Ctrl)
            MoveObjects(dx, dy, false);
        else if (Key.Shift)
            MoveObjects(dx, dy, true);
        else if (TDQView *n = SelectedCount() == 1 ? FindNeighbour(dirX, dirY) : nullptr) {
            TDQView *s = TopSelectedView();
            if (Key.Alt) {
                // Placed against the neighbour, as one undoable step.
                const int L = s->DesignLeft(), T = s->DesignTop(), R = s->DesignRight(),
                          B = s->DesignBottom();
                int index = -1, value = 0;
                if (dirX > 0 && n->DesignLeft() >= R)
                    index = 0, value = n->DesignLeft() - s->DesignWidth();
                else if (dirY > 0 && n->DesignTop() > B)
                    index = 1, value = n->DesignTop() - s->DesignHeight();
                else if (dirX < 0 && n->DesignRight() <= L)
                    index = 0, value = n->DesignRight();
                else if (dirY < 0 && n->DesignBottom() <= T)
                    index = 1, value = n->DesignBottom();
                if (index >= 0) {
                    Editor_AddUndoAction(TDQUndoAction::Change);
                    s->SetspLeft_Designer(index, value);
                    d->SetModified(true);
                    Editor_RedrawPage();
                }
            } else {
                d->Selection().SelectOnly(n);
                FMouse.GetMultipleSelected();
            }
            Editor_SelectionChanged(true);
        }
        return r;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Keyboard placement

void TDQReportPageEditor::MoveObjects(double dx, double dy, bool Resize)
{
    TDQDesignSession *d = Session();
    if (!d || !d->CurrentPage())
        return;
    QList<TDQView *> &objects = d->CurrentPage()->PageObjects();
    if (Resize && (dx < 0 || dy < 0))
        for (TDQView *v : objects)
            if (v && IsSelected(v) && (v->GetspLeft_Designer1(2) + dx < 0 || v->GetspLeft_Designer1(3) + dy < 0))
                return;
    // The selection stops as a whole where a template could not store it.
    QList<TDQView *> selected, sideways;
    for (TDQView *v : objects)
        if (v && IsSelected(v)) {
            selected << v;
            auto *band = dynamic_cast<TDQCustomBandView *>(v);
            const TDQBandType kind = band ? band->BandType() : dqbtNone;
            if (!band || kind == dqbtOverlay || (kind >= dqbtCrossHeader && kind <= dqbtCrossChild))
                sideways << v;
        }
    dx = DQHeldShift(Resize ? selected : sideways, Resize ? 2 : 0, dx);
    dy = DQHeldShift(selected, Resize ? 3 : 1, dy);
    if (dx == 0 && dy == 0)
        return;
    Editor_AddUndoAction(TDQUndoAction::Change);
    d->SetModified(true);
    const double grid = d->Grid().GridAlign ? FGridX : 0;
    for (TDQView *v : objects) {
        if (!v || !IsSelected(v))
            continue;
        if (Resize) {
            DQShiftBound(v, 2, dx, grid);
            DQShiftBound(v, 3, dy, grid);
            continue;
        }
        if (auto *band = dynamic_cast<TDQCustomBandView *>(v)) {
            const TDQBandType kind = band->BandType();
            if (kind != dqbtOverlay && !(kind >= dqbtCrossHeader && kind <= dqbtCrossChild))
                continue;
        }
        DQShiftBound(v, 0, dx, grid);
        DQShiftBound(v, 1, dy, grid);
    }
    // Moved or grown across a band's bottom, an object takes the band along
    // as a placed one does.
    HoldInBands(selected);
    Editor_ShowPosition();
    FMouse.GetMultipleSelected();
    Editor_RedrawPage();
}

TDQView *TDQReportPageEditor::FindNeighbour(int DirX, int DirY) const
{
    TDQView *s = TopSelectedView();
    if (!s || SelectedCount() != 1)
        return nullptr;
    const int L = s->DesignLeft(), T = s->DesignTop(), R = s->DesignRight(),
              B = s->DesignBottom();
    TDQView *best = nullptr;
    int bestDistance = 10000;
    for (TDQView *o : Session()->CurrentPage()->PageObjects()) {
        if (!o || IsSelected(o) || o->FIsBand)
            continue;
        const int ol = o->DesignLeft(), ot = o->DesignTop(), orr = o->DesignRight(),
                  ob = o->DesignBottom();
        int gap, along;
        bool behind;
        if (DirX != 0) {
            gap = ob < T ? T - ob : ot > B ? ot - B : (ot <= T && ob >= B) ? 0 : ot - T;
            behind = DirX > 0 ? ol <= L : orr >= R;
            along = DirX > 0 ? (ol >= R ? ol - R : ol - L) : (orr <= L ? L - orr : R - orr);
        } else {
            gap = orr < L ? L - orr : ol > R ? ol - R : (ol <= L && orr >= R) ? 0 : ol - L;
            behind = DirY > 0 ? ot <= T : ob >= B;
            along = DirY > 0 ? (ot >= B ? ot - B : ot - T) : (ob <= T ? T - ob : B - ob);
        }
        // An object lying the other way is never the neighbour.
        if (behind)
            continue;
        const int distance = gap + along;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = o;
        }
    }
    return best;
}
