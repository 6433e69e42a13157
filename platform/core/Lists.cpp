/*
 * Keeps pointer lists and collections that own their items. Adding to a TList turns the pointer
 * into an entry, makes room through Grow and then stores it; reads go through the entry's Get, so
 * a destroyed object that was guarded comes back as null. A collection and its items change
 * membership together: SetCollection on the item calls RemoveItem and InsertItem on the
 * collections, which keep the item's back pointer in step. Deleting an item therefore also takes
 * it out of its collection.
 */
#include "platform/core/Lists.h"

#include <algorithm>

DQ_IMPLEMENT_CLASS(TList)
DQ_IMPLEMENT_CLASS(TCollectionItem)
DQ_IMPLEMENT_CLASS(TCollection)
DQ_IMPLEMENT_CLASS(TInterfacedObject)

namespace {

[[noreturn]] void ListIndexError(int32_t Index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

[[noreturn]] void ListCapacityError(int64_t Capacity)
{
    throw EListError(QStringLiteral("List capacity out of bounds (%1)").arg(Capacity));
}

} // namespace

// --- TList --------------------------------------------------------------------

void TList::CheckIndex(int32_t Index) const
{
    if (Index < 0 || Index >= Count())
        ListIndexError(Index);
}

void TList::Grow(int32_t Needed)
{
    if (Needed <= FCapacity)
        return;
    if (Needed > MaxListSize)
        ListCapacityError(Needed);
    // The growth steps of the classic list: 4, 8, 16 and then a quarter.
    int64_t delta = FCapacity > 64 ? FCapacity / 4 : (FCapacity > 8 ? 16 : 4);
    // Adding one by one to an empty list gives capacities 4, 8, 12, 28, 44, 60, 76, 95. Needed
    // wins when it is larger than the step, and the sum is taken in 64 bits before it is cut to
    // MaxListSize.
    int64_t next = std::max<int64_t>(Needed, int64_t(FCapacity) + delta);
    FCapacity = int32_t(std::min<int64_t>(next, MaxListSize));
    FItems.reserve(size_t(FCapacity));
}

int32_t TList::AddEntry(TEntry Entry)
{
    Grow(Count() + 1);
    FItems.push_back(std::move(Entry));
    return Count() - 1;
}

void TList::InsertEntry(int32_t Index, TEntry Entry)
{
    if (Index < 0 || Index > Count())
        ListIndexError(Index);
    Grow(Count() + 1);
    FItems.insert(FItems.begin() + Index, std::move(Entry));
}

// The static type of the argument picks the overload: a TObject pointer gets a guard, while the
// same object passed as void * is stored bare and does not turn null when destroyed.
int32_t TList::Add(void *Item) { return AddEntry(MakeEntry(Item)); }
int32_t TList::Add(TObject *Item) { return AddEntry(MakeEntry(Item)); }
void TList::Insert(int32_t Index, void *Item) { InsertEntry(Index, MakeEntry(Item)); }
void TList::Insert(int32_t Index, TObject *Item) { InsertEntry(Index, MakeEntry(Item)); }

void TList::Clear()
{
    FItems.clear();
    FItems.shrink_to_fit();
    // The tracked capacity goes back to 0 with the storage, so the next Add starts again at 4.
    FCapacity = 0;
}

void TList::Delete(int32_t Index)
{
    CheckIndex(Index);
    FItems.erase(FItems.begin() + Index);
}

void TList::Exchange(int32_t Index1, int32_t Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FItems[size_t(Index1)], FItems[size_t(Index2)]);
}

TList *TList::Expand()
{
    if (Count() == FCapacity)
        Grow(FCapacity + 1);
    return this;
}

void *TList::First() const { return Items(0); }
// On an empty list this asks for index -1, so it raises EListError instead of returning null.
void *TList::Last() const { return Items(Count() - 1); }

int32_t TList::IndexOf(void *Item) const
{
    // Entries are compared as they read now: a search for null also finds the entry of a destroyed
    // guarded object, and Remove(nullptr) drops the first such entry.
    for (int32_t i = 0; i < Count(); ++i)
        if (FItems[size_t(i)].Get() == Item)
            return i;
    return -1;
}

void TList::Move(int32_t CurIndex, int32_t NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    TEntry e = std::move(FItems[size_t(CurIndex)]);
    // NewIndex counts in the finished list: moving 0 to 2 in A, B, C, D leaves B, C, D and then
    // gives B, C, A, D.
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, std::move(e));
}

int32_t TList::Remove(void *Item)
{
    const int32_t i = IndexOf(Item);
    if (i >= 0)
        FItems.erase(FItems.begin() + i);
    return i;
}

void TList::Pack()
{
    FItems.erase(std::remove_if(FItems.begin(), FItems.end(), [](const TEntry &e) { return e.Get() == nullptr; }),
                 FItems.end());
}

void TList::SetCount(int32_t NewCount)
{
    if (NewCount < 0 || NewCount > MaxListSize)
        ListCapacityError(NewCount);
    // Returns at once when shrinking, so the capacity stays as it was.
    Grow(NewCount);
    FItems.resize(size_t(NewCount));
}

void TList::SetCapacity(int32_t NewCapacity)
{
    if (NewCapacity < Count() || NewCapacity > MaxListSize)
        ListCapacityError(NewCapacity);
    FCapacity = NewCapacity;
    // shrink_to_fit may cut the storage down to Count; the reserve after it restores the room
    // asked for.
    if (size_t(NewCapacity) < FItems.capacity())
        FItems.shrink_to_fit();
    FItems.reserve(size_t(NewCapacity));
}

void *TList::Items(int32_t Index) const
{
    CheckIndex(Index);
    return FItems[size_t(Index)].Get();
}

void TList::SetItems(int32_t Index, void *Item)
{
    CheckIndex(Index);
    FItems[size_t(Index)] = MakeEntry(Item);
}

void TList::SetItems(int32_t Index, TObject *Item)
{
    CheckIndex(Index);
    FItems[size_t(Index)] = MakeEntry(Item);
}

// --- TCollectionItem ------------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection *Collection) { SetCollection(Collection); }

TCollectionItem::~TCollectionItem()
{
    // Marked first, so guarded references already read null while the item is being taken out.
    MarkDestroyed();
    SetCollection(nullptr);
}

// Joining a collection appends the item and gives it a new ID, even on return to a former one.
void TCollectionItem::SetCollection(TCollection *Value)
{
    if (Value == FCollection)
        return;
    if (FCollection)
        FCollection->RemoveItem(this);
    if (Value)
        Value->InsertItem(this);
}

int32_t TCollectionItem::Index() const { return FCollection ? FCollection->IndexOfItem(this) : -1; }

void TCollectionItem::SetIndex(int32_t Value)
{
    if (FCollection)
        FCollection->MoveItem(this, Value);
}

QString TCollectionItem::DisplayName() const { return FDisplayName.isEmpty() ? ClassName() : FDisplayName; }

void TCollectionItem::SetDisplayName(const QString &Value) { FDisplayName = Value; }

void TCollectionItem::Assign(TPersistent *Source)
{
    if (auto *item = dynamic_cast<TCollectionItem *>(Source)) {
        FDisplayName = item->FDisplayName;
        return;
    }
    TPersistent::Assign(Source);
}

QString TCollectionItem::GetNamePath() const
{
    if (!FCollection)
        return ClassName();
    return QStringLiteral("%1[%2]").arg(FCollection->GetNamePath()).arg(Index());
}

TPersistent *TCollectionItem::GetOwner() const { return FCollection; }

// --- TCollection ------------------------------------------------------------------

TCollection::TCollection(TClass ItemClass) : FItemClass(ItemClass ? ItemClass : TCollectionItem::StaticClass())
{
    if (!FItemClass->InheritsFrom(TCollectionItem::StaticClass()) || !FItemClass->CanCreate())
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
}

TCollection::~TCollection()
{
    MarkDestroyed();
    Clear();
}

TCollectionItem *TCollection::Add()
{
    // Checked before the item is created, so a full collection raises without leaving an unowned
    // item behind.
    if (Count() >= MaxListSize)
        ListCapacityError(int64_t(Count()) + 1);
    auto *item = static_cast<TCollectionItem *>(FItemClass->Create(nullptr));
    item->SetCollection(this);
    return item;
}

void TCollection::Assign(TPersistent *Source)
{
    auto *src = dynamic_cast<TCollection *>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // Clear would free the very items about to be copied.
    if (src == this)
        return;
    BeginUpdate();
    Clear();
    for (TCollectionItem *from : src->FItems) {
        TCollectionItem *to = Add();
        to->Assign(from);
    }
    EndUpdate();
}

void TCollection::Clear()
{
    // The loop ends because each item's destructor runs SetCollection(nullptr), which reaches
    // RemoveItem and shortens FItems.
    while (!FItems.empty())
        delete FItems.back(); // the item takes itself out
}

void TCollection::Delete(int32_t Index) { delete Items(Index); }

TCollectionItem *TCollection::FindItemID(int32_t ID) const
{
    for (TCollectionItem *item : FItems)
        if (item->FID == ID)
            return item;
    return nullptr;
}

TCollectionItem *TCollection::Items(int32_t Index) const
{
    if (Index < 0 || Index >= Count())
        ListIndexError(Index);
    return FItems[size_t(Index)];
}

void TCollection::SetItems(int32_t Index, TCollectionItem *Value)
{
    TCollectionItem *item = Items(Index);
    if (!Value || Value == item)
        return;
    item->Assign(Value);
}

void TCollection::InsertItem(TCollectionItem *Item)
{
    FItems.push_back(Item);
    Item->FCollection = this;
    // An ID is not given again after a deletion: with items 0, 1 and 2, deleting 1 and adding
    // another gives 3. Clear does not restart the count.
    Item->FID = FNextID++;
}

void TCollection::RemoveItem(TCollectionItem *Item)
{
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    if (it != FItems.end())
        FItems.erase(it);
    Item->FCollection = nullptr;
}

void TCollection::MoveItem(TCollectionItem *Item, int32_t NewIndex)
{
    const int32_t cur = IndexOfItem(Item);
    if (cur < 0 || cur == NewIndex)
        return;
    if (NewIndex < 0 || NewIndex >= Count())
        ListIndexError(NewIndex);
    FItems.erase(FItems.begin() + cur);
    FItems.insert(FItems.begin() + NewIndex, Item);
}

int32_t TCollection::IndexOfItem(const TCollectionItem *Item) const
{
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : int32_t(it - FItems.begin());
}
