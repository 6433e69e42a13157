/*
 * Carries out the alignment and size commands on the selected objects, working on stored geometry
 * in thousandths of a millimetre and going through zoomed workspace pixels where a result is
 * rounded by the editor. DQAlignSelection finds the reference object and either moves the objects
 * itself or hands over to Spread, CentreInWorkspace or Chain. Each path makes its checks first and
 * only then enters AsOneStep, so a command that returns false has not called BeforeChange.
 * DQSizeSelection keeps the same order but ends its change with its own redraw and selection
 * update.
 */
#include "report/designer/AlignCommands.h"

#include <QList>
#include <algorithm>
#include <cstdint>

#include "report/designer/DesignSession.h"
#include "report/designer/PageEditor.h"
#include "report/engine/Bands.h"
#include "report/model/Units.h"
#include "report/model/View.h"

namespace {

// Views come in the order of the page's object list; a null list gives an empty result. Without
// bands the result can be shorter than the session's selection count, which is why callers test
// both.
QList<TDQView *> SelectedViews(TDQReportPageEditor &Editor, bool WithBands)
{
    QList<TDQView *> out;
    if (QList<TDQView *> *objects = Editor.Editor_PageObjects())
        for (TDQView *v : *objects)
            if (v && Editor.IsSelected(v) && (WithBands || !v->FIsBand))
                out << v;
    return out;
}

// The range test relies on the cross band types standing together in the enumeration. A null or a
// view that is no band gives false.
bool IsCrossBand(const TDQView *V)
{
    auto *band = dynamic_cast<const TDQCustomBandView *>(V);
    return band && band->BandType() >= dqbtCrossHeader && band->BandType() <= dqbtCrossChild;
}

// Workspace pixels at the designer's zoom of a length in thousandths of a
// millimetre.
double PixelsOf(const TDQDesignSession &D, int64_t Mm)
{
    // The factor is a percentage: at 200 a length of 10000 is converted as 20000. The product is
    // formed in 64 bits and narrowed only after the division.
    return DQFromMMThousandths(int32_t(Mm * D.Factor() / 100), dqutScreenPixels);
}

// Runs Change between the designer's before- and after-change steps.
template <class F> bool AsOneStep(TDQDesignSession &D, F &&Change)
{
    // Whatever can refuse the command must be tested before this call, since the result is true
    // even when Change moves nothing.
    D.BeforeChange();
    Change();
    D.AfterChange();
    return true;
}

// Exchange sort on a key, as the chain commands order their objects.
template <class K> void ExchangeSort(QList<TDQView *> &L, K &&Key)
{
    // Equal keys can change order: with keys 2a, 2b, 1 the first exchange gives 1, 2b, 2a.
    for (qsizetype i = 0; i < L.size(); ++i)
        for (qsizetype j = i + 1; j < L.size(); ++j)
            if (Key(L[j]) < Key(L[i]))
                std::swap(L[i], L[j]);
}

bool Spread(TDQReportPageEditor &E, TDQDesignSession &D, bool Horizontal)
{
    QList<TDQView *> list = SelectedViews(E, false);
    // Fewer than two objects to spread leave no gap to share.
    if (D.Selection().Count() < 3 || list.size() < 2)
        return false;
    const int edge = Horizontal ? 0 : 1;
    // By their workspace position, ties in list order.
    std::stable_sort(list.begin(), list.end(), [edge](TDQView *a, TDQView *b) {
        return a->GetspLeft_Designer(edge) < b->GetspLeft_Designer(edge);
    });
    auto pos = [Horizontal](TDQView *v) -> int64_t { return Horizontal ? v->FmmLeft : v->FmmTop; };
    auto len = [Horizontal](TDQView *v) -> int64_t { return Horizontal ? v->FmmWidth : v->FmmHeight; };
    return AsOneStep(D, [&] {
        int64_t total = 0;
        // The last object's length stays out, because the distance below runs only to its near
        // edge.
        for (qsizetype i = 0; i + 1 < list.size(); ++i)
            total += len(list[i]);
        // With lefts 0 and 100 at the ends and widths 10, 20, 10 the gap is (100 - 0 - 30) / 2 =
        // 35, so the middle object goes to 45. Overlapping objects give a negative gap.
        const int64_t gap = (pos(list.last()) - pos(list.first()) - total) / (list.size() - 1);
        // The two end objects stay put. Places are set in order because each is counted from the
        // stored position of the object before it.
        for (qsizetype i = 1; i + 1 < list.size(); ++i) {
            const double px = PixelsOf(D, pos(list[i - 1]) + len(list[i - 1]) + gap);
            list[i]->SetspLeft_Designer1(edge, Horizontal ? E.RoundX(px) : E.RoundY(px));
        }
    });
}

bool CentreInWorkspace(TDQReportPageEditor &E, TDQDesignSession &D, bool Horizontal)
{
    // Selected bands count towards the extent measured here, though only the other objects are
    // moved below.
    TDQView *lo = DQSelectedExtreme(E, Horizontal ? 0 : 1);
    TDQView *hi = DQSelectedExtreme(E, Horizontal ? 2 : 3);
    if (D.Selection().Count() < 1 || !lo || !hi)
        return false;
    const int64_t l = Horizontal ? lo->FmmLeft : lo->FmmTop;
    const int64_t r = Horizontal ? int64_t(hi->FmmLeft) + hi->FmmWidth : int64_t(hi->FmmTop) + hi->FmmHeight;
    const int px = Horizontal ? E.Geometry().Workspace.width() : E.Geometry().Workspace.height();
    // Brings the workspace size back to unzoomed length: 800 pixels at 200 percent count as 400.
    // The lower bound of 1 prevents a division by zero.
    const int64_t w = DQToMMThousandths(px * 100.0 / std::max(1, D.Factor()), dqutScreenPixels);
    const int64_t f = (r - l - w) / 2;
    return AsOneStep(D, [&] {
        for (TDQView *v : SelectedViews(E, false)) {
            int32_t &p = Horizontal ? v->FmmLeft : v->FmmTop;
            // With an extent from 100 to 300 and a workspace of 1000, f is -400 and every object
            // moves by +300, leaving 400 on both sides. The common shift keeps the objects'
            // distances from each other.
            p = int32_t(p - (l + f));
        }
    });
}

bool Chain(TDQReportPageEditor &E, TDQDesignSession &D, bool Horizontal)
{
    TDQView *band = nullptr;
    if (!Horizontal && E.IsBandsSelect(band))
        return false;
    QList<TDQView *> list = SelectedViews(E, false);
    if (D.Selection().Count() < 1 || list.isEmpty())
        return false;
    ExchangeSort(list, [Horizontal](TDQView *v) { return Horizontal ? v->FmmLeft : v->FmmTop; });
    return AsOneStep(D, [&] {
        // The first object is the anchor. At left 10 with width 30 it puts the second at 40, and a
        // second of width 20 puts the third at 60.
        int64_t x = Horizontal ? int64_t(list[0]->FmmLeft) + list[0]->FmmWidth
                               : int64_t(list[0]->FmmTop) + list[0]->FmmHeight;
        for (qsizetype i = 1; i < list.size(); ++i) {
            if (Horizontal) {
                list[i]->FmmLeft = int32_t(x);
                x += list[i]->FmmWidth;
            } else {
                list[i]->FmmTop = int32_t(x);
                x += list[i]->FmmHeight;
            }
        }
    });
}

} // namespace

// Only the count is judged here; DQAlignSelection still tests the session, page and reference
// itself.
bool DQAlignEnabled(TDQAlignCommand Command, int Count)
{
    return Command == dqalnHWCenter || Command == dqalnVWCenter ? Count >= 1 : Count >= 2;
}

bool DQSizeEnabled(int Count) { return Count >= 2; }

TDQView *DQSelectedExtreme(TDQReportPageEditor &Editor, int Edge)
{
    TDQView *best = Editor.TopSelectedView();
    if (!best)
        return nullptr;
    // GetspLeft_Designer is asked with 0 and 1 for left and top, but 4 and 5 for right and bottom.
    const int index = Edge == 0 ? 0 : Edge == 1 ? 1 : Edge == 2 ? 4 : 5;
    const bool smallest = Edge <= 1;
    for (TDQView *v : SelectedViews(Editor, true)) {
        const int a = v->GetspLeft_Designer(index), b = best->GetspLeft_Designer(index);
        if (smallest ? a < b : a > b)
            best = v;
    }
    return best;
}

bool DQAlignSelection(TDQReportPageEditor &Editor, TDQAlignCommand Command)
{
    TDQDesignSession *d = Editor.Session();
    if (!d || !d->CurrentPage())
        return false;
    // May be null here: only the edge and centre commands need it and test for it.
    TDQView *r = Editor.GetFirstSelected();
    switch (Command) {
    case dqalnLeft:
    case dqalnRight:
    case dqalnTop:
    case dqalnBottom:
        if (d->Selection().Count() < 2 || !r)
            return false;
        // The reference is in the loop too, but its own formula gives back its old position, so
        // the others can be aligned in any order.
        return AsOneStep(*d, [&] {
            for (TDQView *v : SelectedViews(Editor, true)) {
                if (Command == dqalnLeft)
                    v->FmmLeft = r->FmmLeft;
                else if (Command == dqalnRight)
                    v->FmmLeft = r->FmmLeft + r->FmmWidth - v->FmmWidth;
                else if (Command == dqalnTop)
                    v->FmmTop = r->FmmTop;
                else
                    v->FmmTop = r->FmmTop + r->FmmHeight - v->FmmHeight;
            }
        });
    case dqalnHCenter:
    case dqalnVCenter:
        // Horizontal centring with one object re-rounds it to the grid;
        // without any object there is no reference.
        if (!r || (Command == dqalnVCenter && d->Selection().Count() < 2))
            return false;
        return AsOneStep(*d, [&] {
            // Bands are left out, unlike in the edge commands. A reference at 100 with width 50
            // puts an object of width 20 at 100 + 25 - 10 = 115 before rounding.
            for (TDQView *v : SelectedViews(Editor, false)) {
                if (Command == dqalnHCenter)
                    v->SetspLeft_Designer1(
                        0, Editor.RoundX(PixelsOf(*d, int64_t(r->FmmLeft) + r->FmmWidth / 2 - v->FmmWidth / 2)));
                else
                    v->SetspLeft_Designer1(
                        1, Editor.RoundY(PixelsOf(*d, int64_t(r->FmmTop) + r->FmmHeight / 2 - v->FmmHeight / 2)));
            }
        });
    case dqalnHSpread:
    case dqalnVSpread:
        return Spread(Editor, *d, Command == dqalnHSpread);
    case dqalnHWCenter:
    case dqalnVWCenter:
        return CentreInWorkspace(Editor, *d, Command == dqalnHWCenter);
    case dqalnLeftRight:
    case dqalnTopBottom:
        return Chain(Editor, *d, Command == dqalnLeftRight);
    default:
        return false;
    }
}

bool DQSizeSelection(TDQReportPageEditor &Editor, TDQSizeCommand Command)
{
    TDQDesignSession *d = Editor.Session();
    TDQView *r = Editor.GetFirstSelected();
    if (!d || !d->CurrentPage() || d->Selection().Count() < 2 || !r)
        return false;
    const bool width = Command == dqszWidthToMin || Command == dqszWidthToMax;
    const bool toMin = Command == dqszWidthToMin || Command == dqszHeightToMin;
    // Widths are only shared with cross-tab bands, heights only with the
    // other bands: the rest of a band's extent follows its page.
    if (width && r->FIsBand)
        return false;
    auto takes = [width](TDQView *v) { return !v->FIsBand || (width ? IsCrossBand(v) : !IsCrossBand(v)); };
    QList<TDQView *> list;
    for (TDQView *v : SelectedViews(Editor, true))
        if (takes(v))
            list << v;
    // The reference's own size counts even when takes leaves it out, as with a cross band and a
    // height command. Widths 30, 20 and 50 give 20 for the minimum and 50 for the maximum.
    int32_t value = width ? r->FmmWidth : r->FmmHeight;
    for (TDQView *v : list) {
        const int32_t own = width ? v->FmmWidth : v->FmmHeight;
        value = toMin ? std::min(value, own) : std::max(value, own);
    }
    d->BeforeChange();
    for (TDQView *v : list)
        (width ? v->FmmWidth : v->FmmHeight) = value;
    Editor.Editor_RedrawPage();
    Editor.Editor_SelectionChanged(false);
    return true;
}
