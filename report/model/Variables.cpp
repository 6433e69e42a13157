/*
 * Keeps ordered collections of named items: variables with their values, and the handler names set
 * for the events of live objects. A collection owns its items; an item reports a change to its
 * collection, which passes it to the change callbacks unless an update is open. An event handler
 * is recorded twice, as an item here and as a variable in the object's own table, so setting,
 * deleting or renaming one has to write both. Names are compared without regard to ASCII case, and
 * the property tables at the top publish the fields for streaming.
 */
#include "report/model/Variables.h"

#include "platform/core/SysUtils.h"
#include "report/model/ObjectStream.h"
#include "report/model/Persistent.h"

DQ_BEGIN_CLASS(TDQNamedItem)
    b.Str("Name", &Self::Name, &Self::SetName);
DQ_END_CLASS

DQ_IMPLEMENT_CLASS(TDQNamedItems)

DQ_BEGIN_CLASS(TDQVariableItem)
    b.Var("Value", &Self::Value, &Self::SetValue);
    b.Bool("IsExpression", &Self::IsExpression, &Self::SetIsExpression);
    b.Bool("IsConstString", &Self::IsConstString, &Self::SetIsConstString);
DQ_END_CLASS

DQ_IMPLEMENT_CLASS(TDQVariables)

DQ_BEGIN_CLASS(TDQEventItem)
    // A reference to a live object: meaningless in a stream.
    b.Obj("Instance", TObject::StaticClass(), &Self::Instance, &Self::SetInstance).Stored = false;
    b.Str("ObjectName", &Self::ObjectName, &Self::SetObjectName);
    b.Str("EventPropName", &Self::EventPropName, &Self::SetEventPropName);
    b.Str("EventValueName", &Self::EventValueName, &Self::SetEventValueName);
DQ_END_CLASS

DQ_IMPLEMENT_CLASS(TDQEventPropVars)

bool DQSameAsciiText(const QString &A, const QString &B)
{
    // Only a to z are folded, so the result does not depend on the locale: "Total" equals "TOTAL",
    // but "é" and "É" differ. Equal lengths let one index serve both texts.
    if (A.size() != B.size())
        return false;
    for (qsizetype i = 0; i < A.size(); ++i) {
        char16_t a = A[i].unicode(), b = B[i].unicode();
        if (a >= u'a' && a <= u'z')
            a -= 32;
        if (b >= u'a' && b <= u'z')
            b -= 32;
        if (a != b)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------

void TDQNamedItem::Assign(TPersistent *Source)
{
    // Copies the name through SetName, so the collection hears of it; a source of another kind is
    // left to the base class.
    if (auto *src = dynamic_cast<TDQNamedItem *>(Source)) {
        SetName(src->FName);
        return;
    }
    TPersistent::Assign(Source);
}

// Notifies even when the name stays the same, and does not look for another item with that name.
void TDQNamedItem::SetName(const QString &Value)
{
    FName = Value;
    OnChange();
}

QString TDQNamedItem::GetDisplayName() const { return FName.isEmpty() ? ClassName() : FName; }

// Found by searching the collection each time, as the item does not store its position; -1 without
// a collection.
int TDQNamedItem::Index() const { return FCollection ? FCollection->IndexOf(this) : -1; }

void TDQNamedItem::SetIndex(int Value)
{
    if (FCollection)
        FCollection->Move(Index(), Value);
}

// Passes the item itself, so listeners can tell a change in one item from a change of the list,
// which is reported with null.
void TDQNamedItem::OnChange()
{
    if (FCollection)
        FCollection->Update(this);
}

// ---------------------------------------------------------------------------

TDQNamedItems::TDQNamedItems(TPersistent *AOwner, TClass ItemClass) : FOwner(AOwner), FItemClass(ItemClass) {}

TDQNamedItems::~TDQNamedItems() = default;

void TDQNamedItems::Assign(TPersistent *Source)
{
    auto *src = dynamic_cast<TDQNamedItems *>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // Holds back the notifications of Clear, Add and each item's Assign, so that the copy is
    // reported once at the end.
    BeginUpdate();
    Clear();
    for (int i = 0; i < src->Count(); ++i)
        Add()->Assign(src->Items(i));
    EndUpdate();
}

// The checked access: a bad index throws EListError. Delete and Move call it for this check alone.
TDQNamedItem *TDQNamedItems::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FItems[Index].get();
}

TDQNamedItem *TDQNamedItems::Insert(int Index)
{
    // An index out of range is pulled to the nearest end instead of failing.
    Index = std::clamp(Index, 0, Count());
    // The smart pointer keeps the new object until its type is proven, so a wrong item class is
    // freed when the exception leaves. After that the list takes ownership.
    std::unique_ptr<TObject> obj(FItemClass->Create());
    auto *item = dynamic_cast<TDQNamedItem *>(obj.get());
    if (!item)
        throw EInvalidCast(QStringLiteral("%1 is no collection item").arg(FItemClass->ClassName()));
    obj.release();
    item->FCollection = this;
    FItems.insert(FItems.begin() + Index, std::unique_ptr<TDQNamedItem>(item));
    Update(nullptr);
    return item;
}

TDQNamedItem *TDQNamedItems::Add() { return Insert(Count()); }

void TDQNamedItems::Delete(int Index)
{
    Items(Index); // bounds check
    // Destroys the item, so pointers to it are no longer valid.
    FItems.erase(FItems.begin() + Index);
    Update(nullptr);
}

void TDQNamedItems::Clear()
{
    // An already empty list is left without a notification.
    if (FItems.empty())
        return;
    FItems.clear();
    Update(nullptr);
}

// NewIndex is the position after the item has been taken out. Moving 0 to 2 in A B C D leaves B C
// D, then gives B C A D.
void TDQNamedItems::Move(int CurIndex, int NewIndex)
{
    Items(CurIndex);
    NewIndex = std::clamp(NewIndex, 0, Count() - 1);
    if (CurIndex == NewIndex)
        return;
    auto item = std::move(FItems[CurIndex]);
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, std::move(item));
    Update(nullptr);
}

// With duplicate names the first one wins.
int TDQNamedItems::IndexOfName(const QString &Name) const
{
    for (int i = 0; i < Count(); ++i)
        if (DQSameAsciiText(FItems[i]->FName, Name))
            return i;
    return -1;
}

int TDQNamedItems::IndexOf(const TDQNamedItem *Item) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[i].get() == Item)
            return i;
    return -1;
}

// Unlike Items, an index out of range gives an empty name rather than an exception.
QString TDQNamedItems::GetName(int Index) const
{
    return Index >= 0 && Index < Count() ? FItems[Index]->FName : QString();
}

// Empty names and indexes out of range are ignored.
void TDQNamedItems::SetName(int Index, const QString &Value)
{
    if (Index >= 0 && Index < Count() && !Value.isEmpty())
        FItems[Index]->SetName(Value);
}

// While an update is open, notifications are dropped, not queued; EndUpdate makes up for them with
// a single one for the whole list.
void TDQNamedItems::Update(TDQNamedItem *Item)
{
    if (FUpdateCount > 0)
        return;
    FOnChange(this);
    FOnUpdate(this, Item);
}

void TDQNamedItems::EndUpdate()
{
    // The count cannot go below 0, so an EndUpdate too many does nothing. Only the outermost of
    // nested calls notifies.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Update(nullptr);
}

void TDQNamedItems::LoadFromStream(TStream *Stream) { DQReadObjFromStream(Stream, this); }
void TDQNamedItems::SaveToStream(TStream *Stream) { DQWriteObjToStream(Stream, this); }
void TDQNamedItems::LoadFromFile(const QString &FileName) { DQReadObjFromFile(this, FileName); }
void TDQNamedItems::SaveToFile(const QString &FileName) { DQWriteObjToFile(this, FileName); }

// ---------------------------------------------------------------------------

void TDQVariableItem::Assign(TPersistent *Source)
{
    // Writes the fields directly, so that four changes make one notification. A source that is
    // only a named item goes to the base class, which copies the name.
    if (auto *src = dynamic_cast<TDQVariableItem *>(Source)) {
        FName = src->FName;
        FValue = src->FValue;
        FIsExpression = src->FIsExpression;
        FIsConstString = src->FIsConstString;
        OnChange();
        return;
    }
    TDQNamedItem::Assign(Source);
}

void TDQVariableItem::SetValue(const Variant &Value)
{
    FValue = Value;
    OnChange();
}

TDQVariables::TDQVariables(TPersistent *AOwner) : TDQNamedItems(AOwner, TDQVariableItem::StaticClass()) {}

// The cast holds because the constructor gives TDQVariableItem as the class that Insert creates.
TDQVariableItem *TDQVariables::GetItem(int Index) const { return static_cast<TDQVariableItem *>(Items(Index)); }

// Adds a variable or replaces the value of an existing one, and returns its index. Adding "x" and
// then "X" leaves one item, named "x", with the second value. A blank name gives -1.
int TDQVariables::Add(const QString &aName, const Variant &aValue)
{
    if (Trim(aName).isEmpty())
        return -1;
    int i = IndexOfName(aName);
    if (i >= 0) {
        GetItem(i)->SetValue(aValue);
        return i;
    }
    auto *item = static_cast<TDQVariableItem *>(TDQNamedItems::Add());
    item->SetName(aName);
    item->SetIsExpression(false);
    item->SetValue(aValue);
    return Count() - 1;
}

// An unknown name gives Null, whereas GetValue answers a bad index with the number 0.
Variant TDQVariables::GetVariable(const QString &Name) const
{
    const int i = IndexOfName(Name);
    return i >= 0 ? GetItem(i)->Value() : Variant::Null();
}

// Stores the value as text and flags it as a constant string; Add returns -1 for a blank name, and
// then there is nothing to flag.
void TDQVariables::SetStringVariable(const QString &Name, const Variant &aValue)
{
    const int i = Add(Name, Variant(VarToStr(aValue)));
    if (i >= 0)
        GetItem(i)->SetIsConstString(true);
}

// Add puts a new variable last or finds the existing one, and Move then takes it to Index. An
// existing variable therefore changes both value and place.
void TDQVariables::Insert(int Index, const QString &aName, const Variant &aValue)
{
    const int i = Add(aName, aValue);
    if (i >= 0)
        Move(i, Index);
}

Variant TDQVariables::GetValue(int Index) const
{
    if (Index < 0 || Index >= Count() || GetName(Index).isEmpty())
        return Variant::FromSmallint(0);
    return GetItem(Index)->Value();
}

void TDQVariables::SetValue(int Index, const Variant &Value)
{
    if (Index < 0 || Index >= Count() || GetName(Index).isEmpty())
        return;
    GetItem(Index)->SetValue(Value);
}

// Ignores an index out of range, where the base method would throw.
void TDQVariables::Delete(int Index)
{
    if (Index >= 0 && Index < Count())
        TDQNamedItems::Delete(Index);
}

// A category is a variable whose name starts with a space. Name lookup compares the space too, so
// a category "Sales" and a variable "Sales" do not collide.
void TDQVariables::AddCategory(const QString &Name) { SetVariable(u' ' + Name, Variant(QString())); }

// ---------------------------------------------------------------------------

void TDQEventItem::Assign(TPersistent *Source)
{
    // The copy refers to the same live object as the source. Fields are set directly, so there is
    // one notification.
    if (auto *src = dynamic_cast<TDQEventItem *>(Source)) {
        FName = src->FName;
        FInstance = src->FInstance.Get();
        FObjectName = src->FObjectName;
        FEventPropName = src->FEventPropName;
        FEventValueName = src->FEventValueName;
        OnChange();
        return;
    }
    TDQNamedItem::Assign(Source);
}

TDQEventPropVars::TDQEventPropVars(TPersistent *aReport)
    : TDQNamedItems(aReport, TDQEventItem::StaticClass()), FParentReport(aReport)
{
}

int TDQEventPropVars::IndexOfEvent(TObject *AInstance, const QString &aEventPropName) const
{
    // Refusing null here keeps items that have no instance from matching.
    if (!AInstance || aEventPropName.isEmpty())
        return -1;
    for (int i = 0; i < Count(); ++i) {
        TDQEventItem *e = Event(i);
        if (e->Instance() == AInstance && DQSameAsciiText(e->EventPropName(), aEventPropName))
            return i;
    }
    return -1;
}

// Reads the object's own table, not this list. A null object, one of another type or one without a
// table gives an empty string.
QString TDQEventPropVars::GetEventPropVar(TObject *AInstance, const QString &APropName) const
{
    auto *p = dynamic_cast<TDQPersistent *>(AInstance);
    if (!p || !p->HasEventPropVars())
        return QString();
    return VarToStr(p->GetEventPropVars()->GetVariable(APropName));
}

// Sets the handler in the object's table and in this list, reusing the entry for the same object
// and property if there is one. An empty AProcName removes both records and returns -1; otherwise
// the result is the entry's index.
int TDQEventPropVars::SetEventPropVar(TObject *AInstance, const QString &APropName, const QString &AProcName)
{
    auto *p = dynamic_cast<TDQPersistent *>(AInstance);
    if (!p)
        return -1;
    int i = IndexOfEvent(AInstance, APropName);
    if (AProcName.isEmpty()) {
        p->GetEventPropVars()->DeleteByName(APropName);
        if (i >= 0)
            Delete(i);
        return -1;
    }
    p->GetEventPropVars()->SetVariable(APropName, Variant(AProcName));
    if (i >= 0) {
        Event(i)->SetEventValueName(AProcName);
        return i;
    }
    auto *e = static_cast<TDQEventItem *>(Add());
    e->SetInstance(AInstance);
    // The name is kept beside the reference so that DeleteAllEventByObjName can find the entry by
    // text.
    e->SetObjectName(p->Name());
    e->SetEventPropName(APropName);
    e->SetEventValueName(AProcName);
    return Count() - 1;
}

bool TDQEventPropVars::DeleteEventProp(TObject *AInstance, const QString &APropName)
{
    // The entry in this list decides: without one the object's table is left alone and the result
    // is false.
    const int i = IndexOfEvent(AInstance, APropName);
    if (i < 0)
        return false;
    Delete(i);
    if (auto *p = dynamic_cast<TDQPersistent *>(AInstance); p && p->HasEventPropVars())
        p->GetEventPropVars()->DeleteByName(APropName);
    return true;
}

bool TDQEventPropVars::DeleteAllEventByObjName(const QString &aComponentName)
{
    if (aComponentName.isEmpty() || Count() == 0)
        return false;
    // Runs backwards because Delete shifts the later items down; going forwards would skip the one
    // after each deletion.
    for (int i = Count() - 1; i >= 0; --i)
        if (DQSameAsciiText(Event(i)->ObjectName(), aComponentName))
            Delete(i);
    return true;
}

// Renames the handler wherever it is used, so two objects sharing it are both updated. Names that
// differ only in ASCII case count as equal, and nothing is changed.
void TDQEventPropVars::RenameEventProc(const QString &aOldProcName, const QString &aNewProcName)
{
    if (DQSameAsciiText(aOldProcName, aNewProcName) || Count() == 0)
        return;
    for (int i = 0; i < Count(); ++i) {
        TDQEventItem *e = Event(i);
        if (!DQSameAsciiText(e->EventValueName(), aOldProcName))
            continue;
        e->SetEventValueName(aNewProcName);
        // An entry without an instance gives null here, so only the entry itself is renamed.
        if (auto *p = dynamic_cast<TDQPersistent *>(e->Instance()))
            p->GetEventPropVars()->SetVariable(e->EventPropName(), Variant(aNewProcName));
    }
}
