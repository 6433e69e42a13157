// The pointer list, collections and their items, and the guarded objects
// of lists and string lists.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Lists.h"
#include "platform/core/Strings.h"

namespace {

// Carries one string, so a test can tell that an item was made with the collection's item class
// and that its contents were copied.
class TNamedListItem : public TCollectionItem
{
    DQ_CLASS(TNamedListItem, TCollectionItem)
public:
    TNamedListItem() = default;
    QString Tagline;
    // A source of another class leaves Tagline as it is; the base class is called in either case.
    void Assign(TPersistent *Source) override
    {
        if (auto *n = dynamic_cast<TNamedListItem *>(Source))
            Tagline = n->Tagline;
        TCollectionItem::Assign(Source);
    }
};

} // namespace

DQ_IMPLEMENT_CLASS(TNamedListItem)

TEST(PointerList, EntriesMoveAndGrowWithinBounds)
{
    TList l;
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(l.Add(&a), 0);
    EXPECT_EQ(l.Add(&b), 1);
    // The list now runs c, a, b.
    l.Insert(0, &c);
    EXPECT_EQ(l.First(), &c);
    EXPECT_EQ(l.Last(), &b);
    // Moving entry 0 to place 2 gives a, b, c, and the exchange below gives b, a, c.
    l.Move(0, 2);
    EXPECT_EQ(l.Items(2), &c);
    l.Exchange(0, 1);
    EXPECT_EQ(l.IndexOf(&b), 0);
    // Returns the index the entry had, and -1 once it is no longer there.
    EXPECT_EQ(l.Remove(&b), 0);
    EXPECT_EQ(l.Remove(&b), -1);
    EXPECT_GE(l.Capacity(), l.Count());
    EXPECT_EQ(l.Expand(), &l);
    // Two entries are left, so 2 is the first index out of range.
    EXPECT_THROW(l.Items(2), EListError);
    EXPECT_THROW(l.Insert(5, &a), EListError);
    // Capacity may not drop below the two entries in use.
    EXPECT_THROW(l.SetCapacity(1), EListError);
    EXPECT_THROW(l.SetCapacity(MaxListSize + 1), EListError);
    EXPECT_THROW(l.SetCount(-1), EListError);
    // Growing the count adds null entries, which Pack then removes again, leaving a and c.
    l.SetCount(4);
    EXPECT_EQ(l.Items(3), nullptr);
    l.Pack();
    EXPECT_EQ(l.Count(), 2);
}

TEST(PointerList, ObjectsAreGuardedInListsAndStringLists)
{
    TList l;
    TStringList s;
    auto *obj = new TStringList;
    // The casts choose how an entry is held: as a TObject it is guarded and reads as null after
    // the delete, while the next one goes in as a bare pointer and outlasts Pack.
    l.Add(static_cast<TObject *>(obj));
    l.Add(static_cast<void *>(&l));
    s.AddObject(QStringLiteral("o"), obj);
    EXPECT_EQ(l.Items(0), obj);
    EXPECT_EQ(s.Objects(0), obj);
    delete obj;
    // The entry keeps its place as a null, so the indexes of later entries do not shift until
    // Pack.
    EXPECT_EQ(l.Items(0), nullptr);
    EXPECT_EQ(l.IndexOf(nullptr), 0);
    EXPECT_EQ(s.Objects(0), nullptr);
    EXPECT_EQ(s.IndexOfObject(nullptr), 0);
    l.Pack();
    EXPECT_EQ(l.Count(), 1);
    // An owning string list does not free an object that is already gone.
    TStringList owning(true);
    auto *other = new TStringList;
    owning.AddObject(QStringLiteral("x"), other);
    delete other;
    owning.Clear();
    EXPECT_EQ(owning.Count(), 0);
}

TEST(Collection, ItemsOfTheItemClassJoinLeaveAndAssign)
{
    TCollection c(TNamedListItem::StaticClass());
    auto *first = dynamic_cast<TNamedListItem *>(c.Add());
    ASSERT_NE(first, nullptr);
    first->Tagline = QStringLiteral("a");
    // Constructing an item with a collection is enough to join it, even for the plain base class.
    auto *second = new TCollectionItem(&c);
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(first->ID(), 0);
    EXPECT_EQ(second->ID(), 1);
    EXPECT_EQ(c.FindItemID(1), second);
    EXPECT_EQ(c.FindItemID(7), nullptr);
    // Only the position changes; the ID was given when the item joined.
    second->SetIndex(0);
    EXPECT_EQ(c.Items(0), second);
    EXPECT_EQ(first->Index(), 1);
    EXPECT_EQ(first->DisplayName(), QStringLiteral("TNamedListItem"));
    delete second; // leaves its collection
    EXPECT_EQ(c.Count(), 1);
    // IDs are not reused: the deleted item had 1, and the next one still gets 2.
    EXPECT_EQ(c.Add()->ID(), 2);

    TCollection copy(TNamedListItem::StaticClass());
    copy.Assign(&c);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(static_cast<TNamedListItem *>(copy.Items(0))->Tagline, QStringLiteral("a"));
    EXPECT_THROW(copy.Items(2), EListError);

    // Moving an item between collections.
    TCollectionItem *moved = copy.Items(1);
    // The item must leave copy as it joins c, since a collection frees its items and two owners
    // would free it twice.
    moved->SetCollection(&c);
    EXPECT_EQ(copy.Count(), 1);
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(moved->Collection(), &c);
}

TEST(Collection, ItemClassMustBeACollectionItemClass)
{
    EXPECT_THROW(std::make_unique<TCollection>(TStringList::StaticClass()), EInvalidCast);
    EXPECT_THROW(std::make_unique<TCollection>(TCollectionItem::StaticClass()->ClassParent()), EInvalidCast);
    // A null item class stands for TCollectionItem.
    TCollection plain(nullptr);
    EXPECT_EQ(plain.ItemClass(), TCollectionItem::StaticClass());
    // Items freed with the collection are seen as gone.
    auto c = std::make_unique<TCollection>();
    TObjectRef<TCollectionItem> item = c->Add();
    c.reset();
    EXPECT_EQ(item.Get(), nullptr);
}
