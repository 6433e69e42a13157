// Automatic arrangement of the objects inside bands: each band's objects
// are put side by side in a row from the band's first object, and with
// several bands the first one is the pattern whose column lefts and widths
// the others take. It works on the stored geometry (thousandths of a
// millimetre).
#include <QList>

#include "report/designer/DesignSession.h"
#include "report/designer/PageEditor.h"
#include "report/designer/UndoHistory.h"
#include "report/engine/Pages.h"
#include "report/model/View.h"

namespace {

// The objects (no bands) lying wholly inside the band from top to bottom,
// in page order.
QList<TDQView *> ArrangeBandObjects(const QList<TDQView *> &Objects, const TDQView *Band)
{
    QList<TDQView *> inside;
    for (TDQView *v : Objects)
        if (v && !v->FIsBand && v->FmmTop >= Band->FmmTop && v->FmmTop + v->FmmHeight <= Band->FmmTop + Band->FmmHeight)
            inside << v;
    // Ordered by left: each place takes the smallest left of the places
    // after it by exchanges.
    for (qsizetype i = 0; i < inside.size(); ++i)
        for (qsizetype j = i + 1; j < inside.size(); ++j)
            if (inside[j]->FmmLeft < inside[i]->FmmLeft)
                inside.swapItemsAt(i, j);
    return inside;
}

} // namespace

void TDQReportPageEditor::OnpadAutoArrangeClick()
{
    TDQDesignSession *d = Session();
    TDQView *top = TopSelectedView();
    if (!d || !d->CurrentPage() || !top || !top->FIsBand)
        return;
    const QList<TDQView *> &objects = d->CurrentPage()->PageObjects();
    QList<TDQView *> bands;
    if (SelectedCount() == 1)
        bands << top;
    else
        for (TDQView *v : objects)
            if (v && IsSelected(v) && v->FIsBand)
                bands << v;
    QList<QList<TDQView *>> rows;
    QList<TDQView *> touched;
    for (TDQView *band : bands) {
        rows << ArrangeBandObjects(objects, band);
        touched << band;
        for (TDQView *v : rows.last())
            if (!touched.contains(v))
                touched << v;
    }
    // One step that holds the bands and the objects that move, so undo
    // puts every one of them back.
    if (DQUndoEnabled()) {
        QList<TDQView *> recorded;
        for (TDQView *v : objects)
            if (touched.contains(v) && !v->GetDontUndo())
                recorded << v;
        d->History().AddStep(TDQUndoAction::Change, recorded);
    }
    d->SetModified(true);
    int32_t columnLeft = 0;
    QList<int32_t> widths;
    bool pattern = true;
    for (const QList<TDQView *> &row : rows) {
        if (row.isEmpty())
            continue;
        TDQView *first = row.first();
        if (pattern) {
            columnLeft = first->FmmLeft;
            widths << first->FmmWidth;
        } else {
            first->FmmLeft = columnLeft;
            if (!widths.isEmpty())
                first->FmmWidth = widths.first();
        }
        int32_t x = first->FmmLeft + first->FmmWidth;
        for (qsizetype j = 1; j < row.size(); ++j) {
            TDQView *v = row[j];
            v->FmmLeft = x;
            v->FmmTop = first->FmmTop;
            v->FmmHeight = first->FmmHeight;
            if (pattern)
                widths << v->FmmWidth;
            else if (j < widths.size())
                v->FmmWidth = widths[j];
            x += v->FmmWidth;
        }
        pattern = false;
    }
    FMouse.GetMultipleSelected();
    Editor_RedrawPage();
    if (!d->Busy())
        d->EnableControls();
}
