/*
 * Builds trees of named components that own one another and tells them when others come or go, on
 * top of a base for objects that copy themselves into each other. InsertComponent and
 * RemoveComponent keep the owner's list and the child's FOwner in step and send Notification down
 * the owner's tree. Components without a common owner are linked directly, with an entry in
 * FFreeNotifies on both sides. Destruction marks the subtree first, then tells the linked
 * components, frees the children and leaves the owner last. SetName, InsertComponent and
 * RemoveComponent also move on one process-wide stamp.
 */
#include "platform/core/Component.h"

#include <algorithm>
#include <atomic>

#include "platform/core/NameCompare.h"

namespace {

// An item that is not in the list is ignored, so callers need not check first. The remaining items
// keep their order.
void EraseOne(std::vector<TComponent *> &list, TComponent *item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end())
        list.erase(it);
}

} // namespace

// Only ASCII counts: "_a1" passes, while "1a", "a-b", "é" and an empty string fail.
bool IsValidIdent(const QString &Ident)
{
    if (Ident.isEmpty())
        return false;
    auto alpha = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_';
    };
    auto digit = [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; };
    if (!alpha(Ident.at(0)))
        return false;
    for (qsizetype i = 1; i < Ident.size(); ++i)
        if (!alpha(Ident.at(i)) && !digit(Ident.at(i)))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// TPersistent

DQ_IMPLEMENT_CLASS(TPersistent)

void TPersistent::Assign(TPersistent *Source)
{
    if (Source)
        Source->AssignTo(this);
    else
        AssignError(nullptr);
}

// Reached when neither class handles the other. The error is raised on Dest, with this object as
// the source, so the message names both in the right order.
void TPersistent::AssignTo(TPersistent *Dest)
{
    Dest->AssignError(this);
}

void TPersistent::AssignError(TPersistent *Source)
{
    const QString sourceName = Source ? Source->ClassName() : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(sourceName, ClassName()));
}

// An owner with an empty path adds nothing, not even the dot. Under a component named Form1, an
// object of class TFont gives "Form1.TFont".
QString TPersistent::GetNamePath() const
{
    QString result = ClassName();
    if (TPersistent *owner = GetOwner()) {
        const QString path = owner->GetNamePath();
        if (!path.isEmpty())
            result = path + QLatin1Char('.') + result;
    }
    return result;
}

// ---------------------------------------------------------------------------
// TComponent

DQ_BEGIN_CLASS(TComponent)
    // The name is written by the streaming system itself, not as a property.
    b.Str("Name", &Self::Name, &Self::SetName, TypeInfoComponentName()).Stored = false;
    DQ_PROP_INT("Tag", Tag, SetTag, 0);
DQ_END_CLASS

TComponent::TComponent(TComponent *AOwner)
{
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    Destroying();
    // Tell every free-notified component first. The link is dropped before
    // the call so that an override that does not call the inherited
    // Notification still leaves no dangling entry behind.
    while (!FFreeNotifies.empty()) {
        TComponent *other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        EraseOne(other->FFreeNotifies, this);
        other->Notification(this, opRemove);
    }
    // The children go while FOwner is still set. When the owner itself is freeing this component,
    // it has already cleared FOwner, and the step below is skipped.
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

namespace {
std::atomic<uint64_t> NamesStamp{1};
}

// Relaxed order is enough for comparing stamps, but it makes no other thread's writes visible.
uint64_t DQNamesStamp() { return NamesStamp.load(std::memory_order_relaxed); }

void DQTouchNames() { NamesStamp.fetch_add(1, std::memory_order_relaxed); }

void TComponent::SetName(const QString &NewName)
{
    // This comparison is exact, so a change of case alone still counts as a rename.
    if (FName == NewName)
        return;
    if (!NewName.isEmpty() && !IsValidIdent(NewName))
        throw EComponentError(QStringLiteral("'%1' is not a valid component name").arg(NewName));
    // Without an owner there are no siblings to clash with; the null component skips the base
    // check, but overrides are still asked.
    if (FOwner)
        FOwner->ValidateRename(this, FName, NewName);
    else
        ValidateRename(nullptr, FName, NewName);
    ChangeName(NewName);
    DQTouchNames();
}

void TComponent::ValidateRename(TComponent *AComponent, const QString &CurName, const QString &NewName)
{
    // Cmp ignores case, so going from "memo1" to "Memo1" is let through; otherwise FindComponent
    // would find the component itself and refuse.
    if (AComponent && !Cmp(CurName, NewName) && AComponent->FOwner == this && FindComponent(NewName))
        throw EComponentError(QStringLiteral("A component named %1 already exists").arg(NewName));
}

void TComponent::ValidateInsert(TComponent *AComponent)
{
    // A component cannot own itself or one of its owners.
    for (const TComponent *c = this; c; c = c->FOwner)
        if (c == AComponent)
            throw EComponentError(QStringLiteral("Cannot insert a component into itself"));
}

TComponent *TComponent::Components(int Index) const
{
    if (Index < 0 || Index >= ComponentCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FComponents[static_cast<size_t>(Index)];
}

int TComponent::ComponentIndex() const
{
    if (!FOwner)
        return -1;
    auto &list = FOwner->FComponents;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent *TComponent::FindComponent(const QString &AName) const
{
    // Unnamed components are never found, so one owner can hold several of them and
    // InsertComponent does not see them as duplicates.
    if (AName.isEmpty())
        return nullptr;
    for (TComponent *c : FComponents)
        if (Cmp(c->FName, AName))
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent *AComponent)
{
    if (!AComponent || AComponent->FOwner == this)
        return;
    ValidateInsert(AComponent);
    // Checked before the component leaves its old owner, so that a refused
    // insert changes nothing.
    if (FindComponent(AComponent->FName))
        throw EComponentError(QStringLiteral("A component named %1 already exists").arg(AComponent->FName));
    if (AComponent->FOwner)
        AComponent->FOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    DQTouchNames();
    if (FComponentState.Contains(csDesigning))
        AComponent->SetDesigning(true);
    // Sent after Insert, so the new component hears of its own insertion too, and first, being
    // last in the list.
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent *AComponent)
{
    if (!AComponent || AComponent->FOwner != this)
        return;
    // Sent before Remove, so the leaving component is still in the list and is notified along with
    // its siblings.
    Notification(AComponent, opRemove);
    Remove(AComponent);
    DQTouchNames();
}

void TComponent::DestroyComponents()
{
    while (!FComponents.empty()) {
        TComponent *c = FComponents.back();
        c->Destroying();
        // Siblings linked to c through the owner (FreeNotification between
        // components of one owner makes no direct link) must hear of its end
        // before it goes, or they keep a dangling pointer.
        if (c->FComponentState.Contains(csFreeNotification))
            RemoveComponent(c);
        else
            Remove(c);
        // Both branches above have cleared c's FOwner, so its destructor does not come back to
        // change this list.
        delete c;
    }
}

void TComponent::Insert(TComponent *AComponent)
{
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
}

void TComponent::Remove(TComponent *AComponent)
{
    EraseOne(FComponents, AComponent);
    AComponent->FOwner = nullptr;
}

void TComponent::FreeNotification(TComponent *AComponent)
{
    if (!AComponent || AComponent == this)
        return;
    // Components of one owner already hear of each other through it.
    if (!FOwner || AComponent->FOwner != FOwner) {
        // Both sides are recorded so that whichever is destroyed first can find the other and
        // erase itself there.
        AddFreeNotify(AComponent);
        AComponent->AddFreeNotify(this);
    }
    FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent *AComponent)
{
    if (!AComponent)
        return;
    RemoveFreeNotify(AComponent);
    AComponent->RemoveFreeNotify(this);
}

void TComponent::AddFreeNotify(TComponent *AComponent)
{
    // One entry per component at most: EraseOne takes out a single entry, and a second would be
    // left dangling.
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
}

void TComponent::RemoveFreeNotify(TComponent *AComponent)
{
    EraseOne(FFreeNotifies, AComponent);
}

void TComponent::Notification(TComponent *AComponent, TOperation Operation)
{
    if (Operation == opRemove && AComponent)
        RemoveFreeNotification(AComponent);
    // Last first, and re-checked each step: a handler may free components.
    for (size_t i = FComponents.size(); i-- > 0;) {
        // If five components shrink to two during the call for index 4, indexes 3 and 2 are
        // skipped and the walk goes on at 1.
        if (i >= FComponents.size())
            continue;
        FComponents[i]->Notification(AComponent, Operation);
    }
}

void TComponent::SetDesigning(bool Value, bool SetChildren)
{
    if (Value)
        FComponentState.Include(csDesigning);
    else
        FComponentState.Exclude(csDesigning);
    if (SetChildren)
        for (TComponent *c : FComponents)
            c->SetDesigning(Value, true);
}

void TComponent::BeginLoading()
{
    FComponentState.Include(csLoading);
}

void TComponent::Loaded()
{
    FComponentState.Exclude(csLoading);
}

void TComponent::Destroying()
{
    // Ends repeated calls early: DestroyComponents calls this again for children already marked
    // along with their owner, and that call marks those inserted since.
    if (FComponentState.Contains(csDestroying))
        return;
    FComponentState.Include(csDestroying);
    MarkDestroyed();
    for (TComponent *c : FComponents)
        c->Destroying();
}
