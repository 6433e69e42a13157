#pragma once
// The pointer list, collections with their items, and the
// reference-counted object base. Objects kept in a pointer list are held by
// guarded references: once such an object is destroyed its entry reads as
// null instead of pointing at freed memory.
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Exception.h"
#include "platform/core/Object.h"

// Most entries a list or a collection may be asked to hold: a capacity
// beyond it raises EListError instead of exhausting memory.
inline constexpr int32_t MaxListSize = int32_t(1) << 26;

class TList : public TObject
{
    DQ_CLASS(TList, TObject)
public:
    TList() = default;
    ~TList() override = default;

    // Index of the new entry. The object form guards the entry.
    int32_t Add(void *Item);
    int32_t Add(TObject *Item);
    void Clear();
    // Raises EListError "List index out of bounds (%d)" outside 0..Count-1
    // (as do every other member taking an index).
    void Delete(int32_t Index);
    void Exchange(int32_t Index1, int32_t Index2);
    // Grows the capacity when the list is full; returns the list.
    TList *Expand();
    void *First() const;
    void *Last() const;
    int32_t IndexOf(void *Item) const;
    void Insert(int32_t Index, void *Item);
    void Insert(int32_t Index, TObject *Item);
    void Move(int32_t CurIndex, int32_t NewIndex);
    // Index the entry had, -1 when absent.
    int32_t Remove(void *Item);
    // Drops the null entries (destroyed objects among them).
    void Pack();

    int32_t Count() const { return int32_t(FItems.size()); }
    // Shrinking cuts the entries off; growing adds null entries.
    void SetCount(int32_t NewCount);
    int32_t Capacity() const { return FCapacity; }
    // Below Count or above MaxListSize: EListError.
    void SetCapacity(int32_t NewCapacity);
    void *Items(int32_t Index) const;
    void SetItems(int32_t Index, void *Item);
    void SetItems(int32_t Index, TObject *Item);
    // The address of the entry table; valid until the list changes.
    const void *List() const { return FItems.data(); }

private:
    struct TEntry
    {
        void *Ptr = nullptr;
        // Set for entries that hold an object.
        std::shared_ptr<TObjectControlBlock> Guard;
        void *Get() const { return Guard && !Guard->Alive.load(std::memory_order_acquire) ? nullptr : Ptr; }
    };
    static TEntry MakeEntry(void *Item) { return TEntry{Item, nullptr}; }
    static TEntry MakeEntry(TObject *Item) { return TEntry{Item, Item ? Item->ControlBlock() : nullptr}; }
    int32_t AddEntry(TEntry Entry);
    void InsertEntry(int32_t Index, TEntry Entry);
    void CheckIndex(int32_t Index) const;
    void Grow(int32_t Needed);

    std::vector<TEntry> FItems;
    int32_t FCapacity = 0;
};

class TCollection;

class TCollectionItem : public TPersistent
{
    DQ_CLASS(TCollectionItem, TPersistent)
public:
    // Made without a collection; SetCollection adds it to one.
    TCollectionItem() = default;
    explicit TCollectionItem(TCollection *Collection);
    ~TCollectionItem() override;

    TCollection *Collection() const { return FCollection; }
    // Moves the item from its collection (if any) to Value (if any).
    void SetCollection(TCollection *Value);
    // Unique within the collection, given in order of creation.
    int32_t ID() const { return FID; }
    // Position in the collection, -1 without one.
    int32_t Index() const;
    void SetIndex(int32_t Value);
    // The name set for it, or the class name when none is.
    virtual QString DisplayName() const;
    virtual void SetDisplayName(const QString &Value);
    QString GetNamePath() const override;
    // Another item: its display name.
    void Assign(TPersistent *Source) override;

protected:
    TPersistent *GetOwner() const override;

private:
    friend class TCollection;
    TCollection *FCollection = nullptr;
    int32_t FID = 0;
    QString FDisplayName;
};

class TCollection : public TPersistent
{
    DQ_CLASS(TCollection, TPersistent)
public:
    // ItemClass must be TCollectionItem or a descendant that can be
    // created (EInvalidCast otherwise). Null means TCollectionItem.
    explicit TCollection(TClass ItemClass = nullptr);
    ~TCollection() override;

    // A new item of the item class, added at the end.
    TCollectionItem *Add();
    // Copies another collection: as many items, each assigned.
    void Assign(TPersistent *Source) override;
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate()
    {
        if (FUpdateCount > 0)
            --FUpdateCount;
    }
    // Frees every item.
    void Clear();
    void Delete(int32_t Index);
    TCollectionItem *FindItemID(int32_t ID) const;
    int32_t Count() const { return int32_t(FItems.size()); }
    TClass ItemClass() const { return FItemClass; }
    // EListError outside 0..Count-1.
    TCollectionItem *Items(int32_t Index) const;
    // Assigns Value to the item at Index (the item stays where it is).
    void SetItems(int32_t Index, TCollectionItem *Value);

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem *Item);
    void RemoveItem(TCollectionItem *Item);
    void MoveItem(TCollectionItem *Item, int32_t NewIndex);
    int32_t IndexOfItem(const TCollectionItem *Item) const;

    TClass FItemClass;
    std::vector<TCollectionItem *> FItems; // owned
    int32_t FNextID = 0;
    int32_t FUpdateCount = 0;
};

// The reference-counted object class scripts name; nothing in the library
// counts references, so its count stays what it was made with.
class TInterfacedObject : public TObject
{
    DQ_CLASS(TInterfacedObject, TObject)
public:
    TInterfacedObject() = default;
    int32_t FRefCount = 0;
};
