// The designer's selection: the chosen objects, the first of them, and the
// listener told of each change.
#include "report/designer/Selection.h"

#include "report/model/View.h"

// Keeps the chosen objects twice, as a list in the order chosen and as an index by address for
// quick lookup, with a separate reference to the first of them. Add and Remove update list and
// index together but tell nobody; the public operations call them and then Changed, which runs the
// listener or, inside a batch, only notes that it is due. References to destroyed objects read
// null and stay until Count or Views prunes them.
bool TDQSelection::Has(const TDQView *View) const
{
    if (!View)
        return false;
    auto it = FIndex.constFind(View);
    // A new object made where a chosen one was freed is not chosen.
    return it != FIndex.constEnd() && it->Get() == View;
}

bool TDQSelection::Contains(const TDQView *View) const { return Has(View); }

void TDQSelection::Prune() const
{
    bool gone = false;
    for (const TObjectRef<TDQView> &r : FViews)
        gone = gone || !r;
    if (!gone)
        return;
    QList<TObjectRef<TDQView>> live;
    // A dead reference no longer yields the address it was filed under, so the index is rebuilt
    // from the live ones.
    FIndex.clear();
    for (const TObjectRef<TDQView> &r : FViews)
        if (TDQView *v = r.Get()) {
            live << r;
            FIndex.insert(v, r);
        }
    FViews = live;
}

int TDQSelection::Count() const
{
    Prune();
    return int(FViews.size());
}

TDQView *TDQSelection::First() const { return FFirst.Get(); }

QList<TDQView *> TDQSelection::Views() const
{
    Prune();
    QList<TDQView *> list;
    list.reserve(FViews.size());
    for (const TObjectRef<TDQView> &r : FViews)
        list << r.Get();
    return list;
}

QList<TDQView *> TDQSelection::In(const QList<TDQView *> &Objects) const
{
    QList<TDQView *> list;
    for (TDQView *v : Objects)
        if (Has(v))
            list << v;
    return list;
}

void TDQSelection::Add(TDQView *View)
{
    TObjectRef<TDQView> r(View);
    FViews << r;
    // Replaces a stale entry when the new object reuses a freed one's address.
    FIndex.insert(View, r);
}

bool TDQSelection::Remove(TDQView *View)
{
    if (!Has(View))
        return false;
    FIndex.remove(View);
    for (qsizetype i = 0; i < FViews.size(); ++i)
        if (FViews[i].Get() == View) {
            FViews.removeAt(i);
            break;
        }
    if (FFirst.Get() == View)
        FFirst.Reset();
    return true;
}

void TDQSelection::Changed()
{
    if (FBatch > 0) {
        FPending = true;
        return;
    }
    if (FListener)
        FListener();
}

void TDQSelection::Select(TDQView *View)
{
    if (!View || Has(View))
        return;
    Add(View);
    Changed();
}

void TDQSelection::Deselect(TDQView *View)
{
    if (Remove(View))
        Changed();
}

void TDQSelection::Toggle(TDQView *View)
{
    if (!View)
        return;
    if (Remove(View)) {
        Changed();
        return;
    }
    Add(View);
    // Count prunes first, so a destroyed object does not stop this one from becoming the first.
    if (Count() == 1)
        FFirst = View;
    Changed();
}

void TDQSelection::SelectOnly(TDQView *View)
{
    if (!View) {
        Clear();
        return;
    }
    // The sole chosen object may still not be the first, as after SelectAll; then it goes on and
    // the listener hears.
    if (Count() == 1 && Has(View) && FFirst.Get() == View)
        return;
    FViews.clear();
    FIndex.clear();
    Add(View);
    FFirst = View;
    Changed();
}

void TDQSelection::SetFirst(TDQView *View)
{
    if (!Has(View) || FFirst.Get() == View)
        return;
    FFirst = View;
    Changed();
}

void TDQSelection::Clear()
{
    // Must be read before the clearing below.
    const bool had = Count() > 0 || FFirst.Get();
    FViews.clear();
    FIndex.clear();
    FFirst.Reset();
    if (had)
        Changed();
}

void TDQSelection::SelectAll(const QList<TDQView *> &PageObjects)
{
    bool added = false;
    for (TDQView *v : PageObjects)
        if (v && !Has(v)) {
            Add(v);
            added = true;
        }
    if (added)
        Changed();
}

TDQSelection::TBatch::TBatch(TDQSelection &Selection) : FSelection(Selection) { ++FSelection.FBatch; }

TDQSelection::TBatch::~TBatch()
{
    if (--FSelection.FBatch > 0 || !FSelection.FPending)
        return;
    // Reset before the call, so that a batch opened by the listener does not report this change
    // again.
    FSelection.FPending = false;
    if (FSelection.FListener)
        FSelection.FListener();
}
