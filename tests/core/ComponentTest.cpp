/*
 * Exercises ownership, naming, notifications, guarded references and assignment with small helper
 * classes whose events land in a shared log. A probe adds a line when it is destroyed and when a
 * notification reaches it, so comparing the whole list proves the order of events as well as their
 * content. Tests clear the log just before the step they measure, to drop what the setup wrote.
 * The log is declared ahead of the components that write to it, since their destructors still use
 * it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/Component.h"

namespace {

// Records what it hears and who was freed, in order.
struct TLog
{
    std::vector<QString> Lines;
};

// Writes "free X" when destroyed and "X +Y" or "X -Y" when notified, with the receiver before the
// sign and the subject after it.
class TProbe : public TComponent
{
    DQ_CLASS(TProbe, TComponent)
public:
    // The name is set only after the base class has been built with its owner, so a name a sibling
    // already has makes this constructor throw.
    TProbe(TComponent *AOwner, TLog *ALog, const QString &AName) : TComponent(AOwner), FLog(ALog)
    {
        SetName(AName);
    }
    ~TProbe() override
    {
        // This runs before the base destructor frees owned components, which is why "free C" comes
        // before "free C1" in the ownership test.
        if (FLog)
            FLog->Lines.push_back(QStringLiteral("free ") + Name());
    }
    // The remembered partner is cleared when it goes, as real components do.
    TComponent *Partner = nullptr;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override
    {
        // The base passes the news on to owned components, so they log their lines before this one
        // does.
        TComponent::Notification(AComponent, Operation);
        if (FLog)
            FLog->Lines.push_back(Name() + (Operation == opInsert ? QStringLiteral(" +") : QStringLiteral(" -")) +
                                  AComponent->Name());
        // A removal notice also comes when a component merely changes owner, so Partner is cleared
        // then too, not just on destruction.
        if (Operation == opRemove && AComponent == Partner)
            Partner = nullptr;
    }

private:
    // Not owned, and must outlive the probe. Null turns logging off.
    TLog *FLog;
};

class TPoint2 : public TPersistent
{
    DQ_CLASS(TPoint2, TPersistent)
public:
    int X = 0, Y = 0;
    // Any source other than a TPoint2, null included, goes to the base class, which asks the
    // source's AssignTo and raises EConvertError if that fails too.
    void Assign(TPersistent *Source) override
    {
        if (auto *p = dynamic_cast<TPoint2 *>(Source)) {
            X = p->X;
            Y = p->Y;
            return;
        }
        TPersistent::Assign(Source);
    }
};

// Knows how to put itself into a TPoint2, which does not know it.
class TPair : public TPersistent
{
    DQ_CLASS(TPair, TPersistent)
public:
    int A = 0, B = 0;

protected:
    // Reached through the destination's Assign when that class does not know TPair.
    void AssignTo(TPersistent *Dest) override
    {
        if (auto *p = dynamic_cast<TPoint2 *>(Dest)) {
            p->X = A;
            p->Y = B;
            return;
        }
        TPersistent::AssignTo(Dest);
    }
};

} // namespace

DQ_IMPLEMENT_CLASS(TProbe)
DQ_IMPLEMENT_CLASS(TPoint2)
DQ_IMPLEMENT_CLASS(TPair)

TEST(Persistent, AssignAsksBothSidesAndNamesTheClassesOnFailure)
{
    TPoint2 p, q;
    q.X = 3;
    q.Y = 4;
    p.Assign(&q);
    EXPECT_EQ(p.X, 3);
    EXPECT_EQ(p.Y, 4);

    TPair pair;
    pair.A = 7;
    // TPersistent::Assign turns the call round into pair.AssignTo(&p), so X becomes 7 and Y
    // becomes B, which is 0.
    p.Assign(&pair); // TPoint2 does not know TPair, TPair.AssignTo does
    EXPECT_EQ(p.X, 7);

    struct Case
    {
        TPersistent *dest;
        TPersistent *source;
        const char *message;
    };
    TComponent comp;
    // In these rows neither side knows the other, or there is no source to ask. The message names
    // the source first and then the destination, with nil for a null source.
    const Case cases[] = {
        {&pair, &p, "Cannot assign a TPoint2 to a TPair"},
        {&p, nullptr, "Cannot assign a nil to a TPoint2"},
        {&comp, &p, "Cannot assign a TPoint2 to a TComponent"},
    };
    for (const Case &c : cases) {
        try {
            c.dest->Assign(c.source);
            // Reached only if nothing was thrown; an exception of another type leaves the loop and
            // fails the test by itself.
            ADD_FAILURE() << c.message;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
    }
    // The refused assignment must not have touched the destination.
    EXPECT_EQ(pair.A, 7);
}

TEST(Component, OwnerFreesChildrenLastFirst)
{
    // Outlives the inner block, whose closing brace destroys the owner and produces the lines
    // checked below.
    TLog log;
    {
        TComponent owner;
        new TProbe(&owner, &log, QStringLiteral("A"));
        new TProbe(&owner, &log, QStringLiteral("B"));
        auto *c = new TProbe(&owner, &log, QStringLiteral("C"));
        new TProbe(c, &log, QStringLiteral("C1"));
        ASSERT_EQ(owner.ComponentCount(), 3);
        EXPECT_EQ(owner.Components(2), c);
        EXPECT_EQ(c->ComponentIndex(), 2);
        // Lookup ignores case, so "b" finds B.
        EXPECT_EQ(owner.FindComponent(QStringLiteral("b"))->Name(), QStringLiteral("B"));
        EXPECT_EQ(owner.FindComponent(QStringLiteral("C1")), nullptr); // not owned directly
        EXPECT_EQ(owner.FindComponent(QString()), nullptr);
        // Three children have indexes 0 to 2, so 3 and -1 are the nearest values outside on either
        // side.
        EXPECT_THROW(owner.Components(3), EListError);
        EXPECT_THROW(owner.Components(-1), EListError);
        log.Lines.clear();
    }
    // C goes first as the last created and takes C1 with it before B is touched. No line has a
    // minus, since none of these probes asked for free notification.
    EXPECT_EQ(log.Lines, (std::vector<QString>{"free C", "free C1", "free B", "free A"}));
}

TEST(Component, ChildFreedFirstLeavesOwnerConsistent)
{
    TLog log;
    TComponent owner;
    auto *a = new TProbe(&owner, &log, QStringLiteral("A"));
    auto *b = new TProbe(&owner, &log, QStringLiteral("B"));
    b->Partner = a;
    log.Lines.clear();

    // A's own "-A" line is absent: when the notice goes out, ~TProbe has already finished and
    // virtual calls on A reach only the base class.
    delete a;
    // The sibling hears of it through the owner, then a is gone.
    EXPECT_EQ(log.Lines, (std::vector<QString>{"free A", "B -A"}));
    EXPECT_EQ(b->Partner, nullptr);
    ASSERT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0), b);
    EXPECT_EQ(owner.FindComponent(QStringLiteral("A")), nullptr);
    // The name is free again.
    auto *a2 = new TProbe(&owner, nullptr, QStringLiteral("A"));
    EXPECT_EQ(owner.FindComponent(QStringLiteral("a")), a2);
}

// Unlike deletion by hand, the owner announces the removal while Target is still whole, so its own
// override runs and "Target -Target" comes before "free Target".
TEST(Component, OwnerFreeingChildrenTellsSiblingsThatAskedToHear)
{
    TLog log;
    TProbe *user = nullptr;
    {
        TComponent owner;
        user = new TProbe(&owner, &log, QStringLiteral("User"));
        auto *target = new TProbe(&owner, &log, QStringLiteral("Target"));
        user->Partner = target;
        target->FreeNotification(user); // same owner: no direct link
        log.Lines.clear();
    }
    // Target goes first (last created); User must have dropped its pointer
    // before Target was freed.
    EXPECT_EQ(log.Lines, (std::vector<QString>{"Target -Target", "User -Target", "free Target", "free User"}));
}

TEST(Component, NamesAreIdentifiersUniqueAmongSiblings)
{
    TComponent owner;
    auto *a = new TComponent(&owner);
    auto *b = new TComponent(&owner);
    a->SetName(QStringLiteral("Memo1"));
    b->SetName(QStringLiteral("Memo2"));

    struct Case
    {
        const char *name;
        const char *message;
    };
    // One row for each rule: a clash differing only in case, a leading digit, a space and a dot.
    const Case bad[] = {
        {"memo1", "A component named memo1 already exists"},
        {"1Memo", "'1Memo' is not a valid component name"},
        {"Memo 3", "'Memo 3' is not a valid component name"},
        {"Form.Memo", "'Form.Memo' is not a valid component name"},
    };
    for (const Case &c : bad) {
        try {
            b->SetName(QString::fromLatin1(c.name));
            ADD_FAILURE() << c.name;
        } catch (const EComponentError &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
        // A refused name must leave the old one in force.
        EXPECT_EQ(b->Name(), QStringLiteral("Memo2"));
    }
    // Changing only the case of one's own name is fine; so is clearing it.
    a->SetName(QStringLiteral("MEMO1"));
    EXPECT_EQ(a->Name(), QStringLiteral("MEMO1"));
    // An empty name is accepted although it is no identifier, and a leading underscore is accepted
    // below.
    b->SetName(QString());
    a->SetName(QStringLiteral("_x9"));

    // Inserting a component whose name a sibling has is refused.
    TComponent other;
    // The name is free under this owner; the clash with _x9 arises only when c is inserted into
    // the other one.
    auto *c = new TComponent(&other);
    c->SetName(QStringLiteral("_X9"));
    EXPECT_THROW(owner.InsertComponent(c), EComponentError);
    // The refusal has to come before c leaves its present owner, or it would end up with none.
    EXPECT_EQ(c->Owner(), &other);
    // A component cannot own its owner.
    EXPECT_THROW(c->InsertComponent(&other), EComponentError);
}

TEST(Component, InsertAndRemoveMoveOwnershipWithNotifications)
{
    TLog log;
    TProbe owner1(nullptr, &log, QStringLiteral("O1"));
    TProbe owner2(nullptr, &log, QStringLiteral("O2"));
    auto *watcher = new TProbe(&owner2, &log, QStringLiteral("W"));
    auto *x = new TProbe(&owner1, &log, QStringLiteral("X"));
    log.Lines.clear();

    // No RemoveComponent call is needed first: insertion takes X from its old owner, with a round
    // of removal notices before the round of insertion notices.
    owner2.InsertComponent(x);
    EXPECT_EQ(x->Owner(), &owner2);
    EXPECT_EQ(owner1.ComponentCount(), 0);
    EXPECT_EQ(owner2.ComponentCount(), 2);
    // Each owner passes the news to its components (last first) before
    // handling it; the moved component hears of itself too.
    EXPECT_EQ(log.Lines, (std::vector<QString>{"X -X", "O1 -X", "X +X", "W +X", "O2 +X"}));

    // Removal only detaches X and does not free it.
    owner2.RemoveComponent(x);
    EXPECT_EQ(x->Owner(), nullptr);
    std::unique_ptr<TProbe> orphan(x); // the caller owns it now
    EXPECT_EQ(owner2.ComponentCount(), 1);
    EXPECT_EQ(owner2.Components(0), watcher);
}

TEST(Component, FreeNotificationReachesComponentsOfOtherOwners)
{
    TLog log;
    // On the heap, so that FormA can be destroyed midway while FormB lives on.
    auto formA = std::make_unique<TProbe>(nullptr, &log, QStringLiteral("FormA"));
    TProbe formB(nullptr, &log, QStringLiteral("FormB"));
    auto *target = new TProbe(formA.get(), &log, QStringLiteral("Target"));
    auto *user = new TProbe(&formB, &log, QStringLiteral("User"));
    auto *quiet = new TProbe(&formB, &log, QStringLiteral("Quiet"));
    user->Partner = target;
    quiet->Partner = target;
    target->FreeNotification(user);
    target->FreeNotification(quiet);
    // The link was made from target's side and is undone from quiet's, which works because both
    // ends hold it.
    quiet->RemoveFreeNotification(target);
    EXPECT_TRUE(target->ComponentState().Contains(csFreeNotification));
    log.Lines.clear();

    delete target;
    EXPECT_EQ(user->Partner, nullptr);
    EXPECT_EQ(quiet->Partner, target); // unsubscribed: not told
    // The linked component hears first and the owner after it. Target is silent because its
    // override is out of reach by then.
    const std::vector<QString> expected{"free Target", "User -Target", "FormA -Target"};
    EXPECT_EQ(log.Lines, expected);

    // The link is mutual: the user going away tells nobody in formA now.
    log.Lines.clear();
    // FormA has no children left and the link to User went with Target, so its own line is the
    // only one.
    formA.reset();
    EXPECT_EQ(log.Lines, (std::vector<QString>{"free FormA"}));
    // Drops the address of the freed component, which quiet was never told about.
    quiet->Partner = nullptr;
}

TEST(Component, GuardedReferencesReadNullAfterDestruction)
{
    auto owner = std::make_unique<TComponent>();
    auto *child = new TComponent(owner.get());
    // r2 is a copy, which checks that copies follow the object as well as the guard first bound to
    // it.
    TObjectRef<TComponent> r1(child), r2 = r1, none;
    TObjectRef<TObject> plain;
    {
        // Guards work on objects that are not components and have no owner, here one on the stack.
        TPersistent p;
        plain = &p;
        EXPECT_EQ(plain.Get(), &p);
    }
    EXPECT_EQ(plain.Get(), nullptr);
    EXPECT_EQ(none.Get(), nullptr);
    EXPECT_EQ(r1.Get(), child);
    EXPECT_TRUE(r2);

    owner.reset(); // frees the child with its owner
    EXPECT_EQ(r1.Get(), nullptr);
    EXPECT_FALSE(r2);
    EXPECT_TRUE(r1 == static_cast<TComponent *>(nullptr));
}

TEST(Component, GuardsOfAComponentBeingDestroyedReadNull)
{
    // While an owner frees its children, its own guards already read null,
    // so a child's destructor cannot reach back into it.
    struct TChild : TComponent
    {
        TObjectRef<TComponent> Back;
        bool SawOwner = true;
        using TComponent::TComponent;
        ~TChild() override { SawOwner = Back.Get() != nullptr; }
    };
    // Starts true, so the test also fails if the spy's destructor never runs.
    bool sawOwner = true;
    {
        TComponent owner;
        auto *child = new TChild(&owner);
        child->Back = &owner;
        struct TSpy : TComponent
        {
            // Points outside the spy, because the result is read after the spy is gone.
            bool *Out;
            TChild *Watched;
            TSpy(TComponent *o, bool *out, TChild *w) : TComponent(o), Out(out), Watched(w) {}
            // Runs while the owner is being destroyed but Watched, created earlier, is still alive
            // to be read.
            ~TSpy() override { *Out = Watched->Back.Get() != nullptr; }
        };
        // Freed before the child (last first); looks through the child's guard.
        new TSpy(&owner, &sawOwner, child);
    }
    EXPECT_FALSE(sawOwner);
}

TEST(Component, StateAndTag)
{
    TComponent owner;
    auto *child = new TComponent(&owner);
    // The state spreads to children already present, and one inserted later takes it from its
    // owner.
    owner.SetDesigning(true);
    EXPECT_TRUE(child->ComponentState().Contains(csDesigning));
    auto *late = new TComponent(&owner);
    EXPECT_TRUE(late->ComponentState().Contains(csDesigning));
    owner.BeginLoading();
    EXPECT_TRUE(owner.ComponentState().Contains(csLoading));
    owner.Loaded();
    EXPECT_FALSE(owner.ComponentState().Contains(csLoading));

    // Property names are matched without regard to case.
    SetOrdProp(child, QStringLiteral("tag"), 5);
    EXPECT_EQ(child->Tag(), 5);
    SetStrProp(child, QStringLiteral("Name"), QStringLiteral("Btn"));
    EXPECT_EQ(owner.FindComponent(QStringLiteral("btn")), child);
    EXPECT_EQ(GetPropInfo(child, QStringLiteral("Name"))->PropType->Name, QStringLiteral("TComponentName"));
    // Writing the property goes through the same check as SetName, so BTN clashes with the sibling
    // named Btn.
    EXPECT_THROW(SetStrProp(late, QStringLiteral("Name"), QStringLiteral("BTN")), EComponentError);
    EXPECT_EQ(child->GetNamePath(), QStringLiteral("Btn"));
}
