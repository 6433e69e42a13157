/*
 * Keeps a tree of property rows flattened into the list of visible rows, together with the current
 * row and the text being edited. Changes to the tree end in ItemsChange, which rebuilds FRows or,
 * between BeginUpdate and EndUpdate, notes that a rebuild is due. Edits travel from SetEditText or
 * SetCurrentRow through UpdateData to the item's SetDisplayValue and are then read back. RunWrite
 * and RequestRebuild postpone rebuilds from the source while a write runs.
 */
#include "report/inspcore/PropRows.h"

#include "report/inspcore/PropNames.h"

#include <algorithm>

TDQPropsPageItem::TDQPropsPageItem(TDQPropsPageCore *owner, TDQPropsPageItem *parent)
    : FOwner(owner), FParent(parent)
{
}

TDQPropsPageItem::~TDQPropsPageItem()
{
    // Children first, so none is left in the visible rows.
    FItems.clear();
    if (FOwner)
        FOwner->ForgetRow(this);
}

TDQPropsPageItem *TDQPropsPageItem::Add()
{
    FItems.push_back(FOwner->CreateItem(this));
    // The rows are rebuilt before the caller has set a caption, so bulk filling belongs between
    // BeginUpdate and EndUpdate.
    Change();
    return FItems.back().get();
}

void TDQPropsPageItem::Delete(int index)
{
    FItems.erase(FItems.begin() + index);
    // Under mieAuto, removing the last child makes CanExpand false; a child added later must not
    // appear already expanded.
    if (!CanExpand())
        FExpanded = false;
    Change();
}

void TDQPropsPageItem::Clear()
{
    FItems.clear();
    if (!CanExpand())
        FExpanded = false;
    Change();
}

bool TDQPropsPageItem::CanExpand() const
{
    return FExpandable == mieYes || (FExpandable == mieAuto && !FItems.empty());
}

void TDQPropsPageItem::Expand()
{
    if (FExpanded || !CanExpand())
        return;
    // The update bracket folds whatever ItemExpanded changes into one rebuild. EndUpdate must also
    // run on the error path, or the grid would stay suspended.
    FOwner->BeginUpdate();
    try {
        FExpanded = true;
        FOwner->ItemExpanded(this);
        Change();
    } catch (...) {
        FOwner->EndUpdate();
        throw;
    }
    FOwner->EndUpdate();
}

void TDQPropsPageItem::Collapse()
{
    if (!FExpanded)
        return;
    FOwner->BeginUpdate();
    try {
        FExpanded = false;
        FOwner->ItemCollapsed(this);
        Change();
    } catch (...) {
        FOwner->EndUpdate();
        throw;
    }
    FOwner->EndUpdate();
}

int TDQPropsPageItem::Level() const
{
    int n = 0;
    for (auto *p = FParent; p; p = p->FParent)
        ++n;
    return n;
}

void TDQPropsPageItem::SetCaption(const QString &value, const QStringList &classes)
{
    if (value == FCaption)
        return;
    FCaption = value;
    if (!value.isEmpty())
        DQLocalizeCaption(value, classes, FVirtualCaption, FPropCommon);
    Change();
}

void TDQPropsPageItem::SetExpandable(TDQPropsPageItemExpandable value)
{
    if (value == FExpandable)
        return;
    FExpandable = value;
    if (!CanExpand())
        FExpanded = false;
    Change();
}

void TDQPropsPageItem::SetEditStyle(TDQPropsPageEditStyle value)
{
    if (value != FEditStyle) {
        FEditStyle = value;
        Change();
    }
}

void TDQPropsPageItem::SetReadOnly(bool value)
{
    if (value != FReadOnly) {
        FReadOnly = value;
        Change();
    }
}

void TDQPropsPageItem::SetAutoUpdate(bool value)
{
    if (value != FAutoUpdate) {
        FAutoUpdate = value;
        Change();
    }
}

void TDQPropsPageItem::SetOwnerDrawPickList(bool value)
{
    if (value != FOwnerDrawPickList) {
        FOwnerDrawPickList = value;
        Change();
    }
}

void TDQPropsPageItem::SetDisplayValue(const QString &value)
{
    if (value != FDisplayValue) {
        FDisplayValue = value;
        Change();
    }
}

void TDQPropsPageItem::Change() { FOwner->ItemsChange(); }

// ---------------------------------------------------------------------------

TDQPropsPageCore::TDQPropsPageCore() = default;

TDQPropsPageCore::~TDQPropsPageCore()
{
    // Rows must go while FRows still exists: FItems is declared earlier and would otherwise be
    // destroyed after it, and a row's destructor calls ForgetRow. FDestroying stops rebuilds asked
    // for meanwhile.
    FDestroying = true;
    FItems.clear();
}

std::unique_ptr<TDQPropsPageItem> TDQPropsPageCore::CreateItem(TDQPropsPageItem *parent)
{
    return std::make_unique<TDQPropsPageItem>(this, parent);
}

TDQPropsPageItem *TDQPropsPageCore::Add()
{
    FItems.push_back(CreateItem(nullptr));
    ItemsChange();
    return FItems.back().get();
}

void TDQPropsPageCore::Delete(int index)
{
    FItems.erase(FItems.begin() + index);
    ItemsChange();
}

void TDQPropsPageCore::ClearItems()
{
    FItems.clear();
    ItemsChange();
}

void TDQPropsPageCore::EndUpdate()
{
    // UpdateEnded may itself open an update, so the count is tested again before the postponed
    // rebuild. An unmatched call at zero does nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0) {
        UpdateEnded();
        if (FChanged && FUpdateCount == 0)
            ItemsChange();
    }
}

// Children are freed before their parent, so the selection climbs step by step: when a current row
// and its parent both go, FCurrentFallback ends at the grandparent.
void TDQPropsPageCore::ForgetRow(TDQPropsPageItem *item)
{
    // A freed current row hands the selection to its parent.
    if ((item->FRow >= 0 && item->FRow == FCurrentRow) || FCurrentFallback == item)
        FCurrentFallback = item->FParent;
    // The slot is set to null instead of erased, which keeps the other rows' FRow indexes right
    // until the next rebuild.
    if (item->FRow >= 0 && item->FRow < RowCount() && FRows[static_cast<size_t>(item->FRow)] == item)
        FRows[static_cast<size_t>(item->FRow)] = nullptr;
    item->FRow = -1;
}

void TDQPropsPageCore::ItemsChange()
{
    if (FUpdateCount > 0 || FDestroying) {
        FChanged = true;
        return;
    }
    FChanged = false;
    // The current row's item keeps the selection when it is still there,
    // else its nearest ancestor that is.
    std::vector<const TDQPropsPageItem *> chain;
    // The chain must be collected before renumbering, because ActiveItem reads the old FRows.
    // After a branch around the current row collapses, the first chain entry with a row is the
    // collapsed item.
    for (const TDQPropsPageItem *p = ActiveItem() ? ActiveItem() : FCurrentFallback; p; p = p->FParent)
        chain.push_back(p);
    FCurrentFallback = nullptr;
    for (TDQPropsPageItem *item : FRows)
        if (item)
            item->FRow = -1;
    FRows.clear();
    std::function<void(const std::vector<std::unique_ptr<TDQPropsPageItem>> &)> walk =
        [&](const std::vector<std::unique_ptr<TDQPropsPageItem>> &items) {
            for (const auto &item : items) {
                item->FRow = static_cast<int>(FRows.size());
                FRows.push_back(item.get());
                if (item->FExpanded)
                    walk(item->FItems);
            }
        };
    walk(FItems);
    int current = -1;
    for (const TDQPropsPageItem *p : chain)
        if (p->FRow >= 0) {
            current = p->FRow;
            break;
        }
    // With no survivor the old position is kept within bounds: row 7 in a list that now has 4 rows
    // becomes 3.
    if (current < 0 && !FRows.empty())
        current = std::clamp(FCurrentRow, 0, RowCount() - 1);
    FCurrentRow = current;
    FUpdatingEditorContent = true;
    TDQPropsPageItem *active = ActiveItem();
    FEditText = active ? active->GetDisplayValue() : QString();
    FUpdatingEditorContent = false;
    if (OnRowsChanged)
        OnRowsChanged();
}

TDQPropsPageItem *TDQPropsPageCore::ItemByRow(int row) const
{
    return row >= 0 && row < RowCount() ? FRows[static_cast<size_t>(row)] : nullptr;
}

void TDQPropsPageCore::SetCurrentRow(int row)
{
    if (row < 0 || row >= RowCount() || row == FCurrentRow)
        return;
    // A refused value throws here, which leaves the old row current.
    if (FCurrentRow >= 0)
        UpdateData(FCurrentRow);
    FCurrentRow = row;
    TDQPropsPageItem *active = ActiveItem();
    FEditText = active ? active->GetDisplayValue() : QString();
    if (OnRowsChanged)
        OnRowsChanged();
}

void TDQPropsPageCore::SetEditText(const QString &text)
{
    if (FUpdatingEditorContent)
        return;
    FEditText = text;
    TDQPropsPageItem *active = ActiveItem();
    // Without AutoUpdate the text waits in FEditText until the row changes or a caller runs
    // UpdateData.
    if (active && active->AutoUpdate() && !active->ReadOnly())
        UpdateData(FCurrentRow);
}

void TDQPropsPageCore::UpdateData(int row)
{
    TDQPropsPageItem *item = ItemByRow(row);
    if (!item)
        return;
    // The copy is needed because SetDisplayValue can reach ItemsChange, which overwrites FEditText
    // during the write.
    const QString text = FEditText;
    RunWrite([&] {
        try {
            item->SetDisplayValue(text);
        } catch (...) {
            FEditText = item->GetDisplayValue();
            throw;
        }
        FEditText = item->GetDisplayValue();
    });
}

void TDQPropsPageCore::RestoreEditText()
{
    TDQPropsPageItem *active = ActiveItem();
    FEditText = active ? active->GetDisplayValue() : QString();
}

void TDQPropsPageCore::ToggleRow(int row)
{
    TDQPropsPageItem *item = ItemByRow(row);
    if (!item || !item->CanExpand())
        return;
    if (item->Expanded())
        item->Collapse();
    else
        item->Expand();
}

void TDQPropsPageCore::RunWrite(const std::function<void()> &fn)
{
    // Writes may nest; the outermost one performs a single pending rebuild when it ends, also
    // after an error, and clears the flag first.
    ++FWriteDepth;
    try {
        fn();
    } catch (...) {
        --FWriteDepth;
        if (FWriteDepth == 0 && FRebuildPending) {
            FRebuildPending = false;
            RebuildRows();
        }
        throw;
    }
    --FWriteDepth;
    if (FWriteDepth == 0 && FRebuildPending) {
        FRebuildPending = false;
        RebuildRows();
    }
}

void TDQPropsPageCore::RequestRebuild()
{
    if (FDestroying)
        return;
    if (FWriteDepth > 0) {
        FRebuildPending = true;
        return;
    }
    RebuildRows();
}
