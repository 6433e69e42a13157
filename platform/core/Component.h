#pragma once
// Persistent objects (assignable, with a name path) and components (named,
// owned, with free notifications).
#include <QString>

#include <cstdint>
#include <vector>

#include "platform/core/Object.h"

class TPersistent : public TObject
{
    DQ_CLASS(TPersistent, TObject)
public:
    TPersistent() = default;
    ~TPersistent() override = default;

    // Copies source into this object. The source is asked first through
    // AssignTo; raises EConvertError "Cannot assign a %s to a %s" when
    // neither side knows the other.
    virtual void Assign(TPersistent *Source);
    // Dotted path used by the designer and the inspector ("Form1.Font").
    virtual QString GetNamePath() const;

protected:
    virtual void AssignTo(TPersistent *Dest);
    virtual TPersistent *GetOwner() const { return nullptr; }
    [[noreturn]] void AssignError(TPersistent *Source);
};

enum TOperation { opInsert, opRemove };

enum TComponentStateItem {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance,
};
using TComponentState = TSet<TComponentStateItem>;

class TComponent : public TPersistent
{
    DQ_CLASS(TComponent, TPersistent)
public:
    explicit TComponent(TComponent *AOwner = nullptr);
    ~TComponent() override;

    TComponent *Owner() const { return FOwner; }
    const QString &Name() const { return FName; }
    // Raises EComponentError for a name that is not an identifier
    // ("'%s' is not a valid component name") or that another component of
    // the same owner has ("A component named %s already exists").
    virtual void SetName(const QString &NewName);

    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    // Raises EListError "List index out of bounds (%d)" outside 0..Count-1.
    TComponent *Components(int Index) const;
    // Position in the owner's list, -1 without owner.
    int ComponentIndex() const;
    // Owned component by name (case-insensitive), null when none.
    TComponent *FindComponent(const QString &AName) const;

    // Takes ownership of AComponent (removing it from its former owner).
    void InsertComponent(TComponent *AComponent);
    // Gives up ownership: the caller owns AComponent afterwards.
    void RemoveComponent(TComponent *AComponent);
    // Frees every owned component, last first.
    void DestroyComponents();

    // Both components get Notification(other, opRemove) when the other is
    // destroyed, until RemoveFreeNotification.
    void FreeNotification(TComponent *AComponent);
    void RemoveFreeNotification(TComponent *AComponent);

    int64_t Tag() const { return FTag; }
    void SetTag(int64_t Value) { FTag = Value; }

    TComponentState ComponentState() const { return FComponentState; }
    // Marks this component and every owned component as being designed.
    void SetDesigning(bool Value, bool SetChildren = true);
    // Sets csLoading until Loaded() is called (streaming).
    void BeginLoading();
    virtual void Loaded();
    // Sets csDestroying on this component and its children.
    void Destroying();

    QString GetNamePath() const override { return FName; }

protected:
    // Called on a component when another component is inserted into or
    // removed from its owner, or when a free-notified component goes.
    // Passed on to every owned component.
    virtual void Notification(TComponent *AComponent, TOperation Operation);
    virtual void ValidateRename(TComponent *AComponent, const QString &CurName, const QString &NewName);
    virtual void ValidateInsert(TComponent *AComponent);
    virtual void ChangeName(const QString &NewName) { FName = NewName; }
    void SetComponentState(TComponentState State) { FComponentState = State; }
    TPersistent *GetOwner() const override { return FOwner; }

private:
    void Insert(TComponent *AComponent);
    void Remove(TComponent *AComponent);
    void AddFreeNotify(TComponent *AComponent);
    void RemoveFreeNotify(TComponent *AComponent);

    TComponent *FOwner = nullptr;
    QString FName;
    int64_t FTag = 0;
    TComponentState FComponentState;
    std::vector<TComponent *> FComponents; // owned
    std::vector<TComponent *> FFreeNotifies;
};

// A number that moves on whenever a component is renamed, given to an owner
// or taken from one, and whenever DQTouchNames is called (a script statement
// runs). Answers that rest on finding things by name (a name that is no
// data set field, for instance) are kept only while it stays the same.
uint64_t DQNamesStamp();
void DQTouchNames();

// Identifier rule for component names: a letter or '_' first, then
// letters, digits or '_'.
bool IsValidIdent(const QString &Ident);
