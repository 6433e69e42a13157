#pragma once
// The designer's selection: which objects of the current page are chosen.
// It is the only writer of that choice; the page editor, the mouse, the
// keyboard and the commands ask it and change it through its operations,
// and it tells its listener once for each change.
#include <QHash>
#include <QList>
#include <functional>

#include "platform/core/Object.h"

class TDQView;

class TDQSelection
{
public:
    using TListener = std::function<void()>;

    TDQSelection() = default;
    TDQSelection(const TDQSelection &) = delete;
    TDQSelection &operator=(const TDQSelection &) = delete;

    // Called after every operation that changed the selection (once for a
    // batch of them); an operation that changes nothing stays silent.
    void SetListener(TListener Listener) { FListener = std::move(Listener); }

    // --- questions ---------------------------------------------------------
    bool Contains(const TDQView *View) const;
    int Count() const;
    bool IsEmpty() const { return Count() == 0; }
    // The object the others are aligned to: the one picked by itself (a
    // click, an insertion, a name) or the first of a shift-click run that
    // began with nothing chosen; null after a rubber band or select all
    // began the selection, and when that object was deselected.
    TDQView *First() const;
    // The chosen objects in the order they were chosen.
    QList<TDQView *> Views() const;
    // Those of the list that are chosen, in the list's order.
    QList<TDQView *> In(const QList<TDQView *> &Objects) const;

    // --- changes -------------------------------------------------------------
    // Adds the object (nothing when it is chosen already or null).
    void Select(TDQView *View);
    void Deselect(TDQView *View);
    // Shift-click: the object goes in or out. In as the only one, it is
    // the first; out while it was the first, there is no first any more.
    void Toggle(TDQView *View);
    // Only this object, which is the first.
    void SelectOnly(TDQView *View);
    // Makes an object already chosen the first.
    void SetFirst(TDQView *View);
    void Clear();
    // Every object of the page's list is added (those chosen stay).
    void SelectAll(const QList<TDQView *> &PageObjects);

    // Groups changes: the listener hears once, when the outermost batch
    // ends, and only when something changed.
    class TBatch
    {
    public:
        explicit TBatch(TDQSelection &Selection);
        ~TBatch();
        TBatch(const TBatch &) = delete;
        TBatch &operator=(const TBatch &) = delete;

    private:
        TDQSelection &FSelection;
    };

private:
    // Drops objects destroyed while chosen.
    void Prune() const;
    void Changed();
    bool Has(const TDQView *View) const;
    void Add(TDQView *View);
    bool Remove(TDQView *View);

    // In the order chosen; the references read null once an object is gone.
    mutable QList<TObjectRef<TDQView>> FViews;
    mutable QHash<const TDQView *, TObjectRef<TDQView>> FIndex;
    mutable TObjectRef<TDQView> FFirst;
    TListener FListener;
    int FBatch = 0;
    bool FPending = false;
};
