/*
 * Keeps owned, ordered lists of named items, with two specialised forms: variables that carry a
 * variant value, and bindings of an object's event property to a value name. A collection is told
 * its item class once, at construction, and owns its items, while an item holds only a plain
 * pointer back. Item changes are reported through OnChange to the collection, which offers Update,
 * a nestable update count and two events to pass them on. Variables are reached by name or index,
 * event bindings by the pair of object and property name.
 */
#pragma once
// Named collections: items with a name found without regard to ASCII case,
// named variant values (report and dictionary variables, categories, event
// bindings) and the report-wide list of event bindings.
#include <QString>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Stream.h"
#include "platform/core/Variant.h"

class TDQNamedItems;
class TDQPersistent;

// The collection item: knows its collection and its position in it.
class TDQNamedItem : public TPersistent
{
    DQ_CLASS(TDQNamedItem, TPersistent)
public:
    TDQNamedItem() = default;
    ~TDQNamedItem() override = default;

    void Assign(TPersistent *Source) override;
    QString Name() const { return FName; }
    void SetName(const QString &Value);
    // The name, or the item's class name when it has none.
    virtual QString GetDisplayName() const;
    virtual void SetDisplayName(const QString &Value) { SetName(Value); }
    TDQNamedItems *Collection() const { return FCollection; }
    int Index() const;
    void SetIndex(int Value);

protected:
    // Tells the collection that this item changed.
    void OnChange();
    QString FName;

private:
    friend class TDQNamedItems;
    // Null until a collection sets it. It is private with TDQNamedItems as friend, so derived
    // items can read it through Collection() but cannot move themselves to another collection by
    // writing it.
    TDQNamedItems *FCollection = nullptr;
};

using TDQCollectionUpdateEvent = TEvent<TDQNamedItems *, TDQNamedItem *>;

class TDQNamedItems : public TPersistent
{
    DQ_CLASS(TDQNamedItems, TPersistent)
public:
    TDQNamedItems(TPersistent *AOwner, TClass ItemClass);
    ~TDQNamedItems() override;

    void Assign(TPersistent *Source) override;

    int Count() const { return static_cast<int>(FItems.size()); }
    // EListError outside 0 .. Count - 1.
    TDQNamedItem *Items(int Index) const;
    TDQNamedItem *Add();
    TDQNamedItem *Insert(int Index);
    void Delete(int Index);
    void Clear();
    void Move(int CurIndex, int NewIndex);
    TClass ItemClass() const { return FItemClass; }

    int IndexOfName(const QString &Name) const;
    int IndexOf(const QString &Name) const { return IndexOfName(Name); }
    int IndexOf(const TDQNamedItem *Item) const;
    QString GetName(int Index) const;
    void SetName(int Index, const QString &Value);

    virtual void Update(TDQNamedItem *Item);
    // Calls nest by counting, so each BeginUpdate needs its own EndUpdate: after two begins and
    // one end the count is still 1.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

    // The collection in the platform's component-stream form.
    virtual void LoadFromFile(const QString &FileName);
    virtual void LoadFromStream(TStream *Stream);
    virtual void SaveToStream(TStream *Stream);
    virtual void SaveToFile(const QString &FileName);

    TNotifyEvent FOnChange;
    TDQCollectionUpdateEvent FOnUpdate;

protected:
    TPersistent *GetOwner() const override { return FOwner; }
    TPersistent *FOwner;

private:
    TClass FItemClass;
    // The position in this vector is the item's index. The vector holds pointers, so growing or
    // reordering it moves only those, and a TDQNamedItem * stays valid until the item itself is
    // removed.
    std::vector<std::unique_ptr<TDQNamedItem>> FItems;
    int FUpdateCount = 0;
};

class TDQVariableItem : public TDQNamedItem
{
    DQ_CLASS(TDQVariableItem, TDQNamedItem)
public:
    TDQVariableItem() = default;
    void Assign(TPersistent *Source) override;

    const Variant &Value() const { return FValue; }
    void SetValue(const Variant &Value);
    bool IsExpression() const { return FIsExpression; }
    // Stores the flag alone: OnChange is not called, so the collection does not hear of it.
    // SetIsConstString does the same.
    void SetIsExpression(bool Value) { FIsExpression = Value; }
    bool IsConstString() const { return FIsConstString; }
    void SetIsConstString(bool Value) { FIsConstString = Value; }

private:
    // Null, not an empty string, until a value is set. TDQView::HaveEventProp relies on telling
    // such entries from bound ones.
    Variant FValue = Variant::Null();
    bool FIsExpression = false;
    bool FIsConstString = false;
};

// Add, Insert and Delete here hide the non-virtual ones of TDQNamedItems instead of overriding
// them. A call through a TDQNamedItems pointer therefore runs the base version, which takes no
// name or value.
class TDQVariables : public TDQNamedItems
{
    DQ_CLASS(TDQVariables, TDQNamedItems)
public:
    explicit TDQVariables(TPersistent *AOwner = nullptr);

    // Index of the variable; -1 (nothing added) for a blank name.
    int Add(const QString &aName, const Variant &aValue);
    // Drops the index Add returns, so a blank name is ignored without any sign to the caller.
    void SetVariable(const QString &Name, const Variant &Value) { Add(Name, Value); }
    Variant GetVariable(const QString &Name) const;
    void SetStringVariable(const QString &Name, const Variant &aValue);
    void Insert(int Index, const QString &aName, const Variant &aValue);
    Variant GetValue(int Index) const;
    void SetValue(int Index, const Variant &Value);
    void Delete(int Index);
    void DeleteByName(const QString &Name) { Delete(IndexOfName(Name)); }
    // A category: a variable named " " + Name holding "".
    void AddCategory(const QString &Name);
    TDQVariableItem *GetItem(int Index) const;
};

// One binding: the object, both as a reference and by name, the name of its event property and the
// name of the value bound to it. The setters only store and do not call OnChange.
class TDQEventItem : public TDQNamedItem
{
    DQ_CLASS(TDQEventItem, TDQNamedItem)
public:
    TDQEventItem() = default;
    void Assign(TPersistent *Source) override;

    TObject *Instance() const { return FInstance.Get(); }
    void SetInstance(TObject *Value) { FInstance = Value; }
    QString ObjectName() const { return FObjectName; }
    void SetObjectName(const QString &Value) { FObjectName = Value; }
    QString EventPropName() const { return FEventPropName; }
    void SetEventPropName(const QString &Value) { FEventPropName = Value; }
    QString EventValueName() const { return FEventValueName; }
    void SetEventValueName(const QString &Value) { FEventValueName = Value; }

private:
    TObjectRef<TObject> FInstance;
    QString FObjectName;
    QString FEventPropName;
    QString FEventValueName;
};

class TDQEventPropVars : public TDQNamedItems
{
    DQ_CLASS(TDQEventPropVars, TDQNamedItems)
public:
    explicit TDQEventPropVars(TPersistent *aReport = nullptr);

    // The cast is unchecked and holds only while the collection's item class is TDQEventItem or
    // derived from it. An index out of range already fails in Items.
    TDQEventItem *Event(int Index) const { return static_cast<TDQEventItem *>(Items(Index)); }
    int IndexOfEvent(TObject *AInstance, const QString &aEventPropName) const;
    QString GetEventPropVar(TObject *AInstance, const QString &APropName) const;
    int SetEventPropVar(TObject *AInstance, const QString &APropName, const QString &AProcName);
    bool DeleteEventProp(TObject *AInstance, const QString &APropName);
    bool DeleteAllEventByObjName(const QString &aComponentName);
    void RenameEventProc(const QString &aOldProcName, const QString &aNewProcName);

    TPersistent *FParentReport;
};

// ASCII case-insensitive equality: A-Z equal a-z, everything else exact.
bool DQSameAsciiText(const QString &A, const QString &B);
