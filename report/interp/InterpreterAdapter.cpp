/*
 * Keeps the names a script can use (classes, members, functions, constants, records, units,
 * variables) and resolves them to values or native handlers. The Add methods fill separate lists,
 * and many also note the name in FNames or clear FSorted. The first lookup after that sorts the
 * lists and rebuilds the indices, which store list positions and so hold only until the next
 * change. GetValue and SetValue try an owner object's published properties before its registered
 * handlers, and turn to script variables and then hooks when nothing closer answers. Natives
 * receive their arguments in one TInterpreterArgs block, which CheckArgs must have accepted before
 * the handler runs.
 */
#include "report/interp/InterpreterAdapter.h"

#include <array>
#include <atomic>

#include <algorithm>

#include "report/interp/InterpreterEvent.h"
#include "report/interp/InterpreterExpression.h"
#include "report/interp/ScriptException.h"
#include "report/interp/ScriptUtils.h"

// Slots past the given codes stay 0 because the array is value-initialised, and codes beyond its
// size are dropped without an error. Two codes, for example, fill slots 0 and 1 and leave the rest
// at 0.
TTypeArray TypeArray(std::initializer_list<VarType> codes)
{
    TTypeArray a{};
    size_t i = 0;
    for (VarType c : codes)
        if (i < a.size())
            a[i++] = c;
    return a;
}

// Works like TypeArray: unused slots keep a null QString, which Assign skips when it joins a uses
// list again, and surplus names are dropped.
TNameArray NameArray(std::initializer_list<QString> names)
{
    TNameArray a;
    size_t i = 0;
    for (const QString &n : names)
        if (i < a.size())
            a[i++] = n;
    return a;
}

namespace {

// Counts the class itself together with its ancestors: null gives 0, a root class 1, its direct
// child 2. TInterpreterMethodList::Sort uses this to put the handlers of derived classes ahead of
// those of their bases.
int ClassDepth(TClass cls)
{
    int d = 0;
    for (; cls; cls = cls->ClassParent())
        ++d;
    return d;
}

// The class an argument block's owner holds when it is a class value.
TClass ArgsClass(const TInterpreterArgs &Args)
{
    // The cast is valid only when ObjTyp is varClass(). With an object value the same pointer is
    // an instance, so callers test ObjTyp first.
    return reinterpret_cast<TClass>(Args.Obj);
}

// An object matches through inheritance, and a null cls accepts whatever object is present. A
// class value must be exactly cls, so a member registered for a base class is not found on a
// descendant's class value, apart from the exception classes handled below.
bool ObjMatches(const TInterpreterArgs &Args, TClass cls)
{
    if (Args.ObjTyp == varObject())
        return Args.Obj && (!cls || Args.Obj->InheritsFrom(cls));
    if (Args.ObjTyp == varClass()) {
        // Every exception class value has the members of Exception's (its
        // constructors make an object of the class they are called on).
        const TClass c = ArgsClass(Args);
        return c == cls || (c && cls == ScriptExceptionBaseClass() && c->InheritsFrom(cls));
    }
    return false;
}

// Walks from the back so that, among equal names, the lowest position is written last and stays.
// With one name at positions 3, 4 and 5, the index ends up holding 3, from which FindNamedMethod
// scans forward.
void BuildIndex(const TInterpreterIdentifierList &list, TInterpreterAdapter::TNameIndex &index)
{
    index.clear();
    for (int i = list.Count() - 1; i >= 0; --i)
        index[list.Items(i)->Identifier] = i;
}

// Gives -1 for a name that is not indexed. The position is valid only while the list is unchanged
// since IndexNames, which is why lookups check FSorted first.
int FirstIndex(const TInterpreterAdapter::TNameIndex &index, const QString &name)
{
    auto it = index.find(name);
    return it == index.end() ? -1 : it->second;
}

// The first method of that name with a handler (Handler is GetFunc or
// SetFunc) that fits the object in Args; a sorted list keeps equal names
// together from the indexed position on.
template <class List, class Func>
TInterpreterMethod *FindNamedMethod(List &list, const TInterpreterAdapter::TNameIndex &index, const QString &name,
                                    const TInterpreterArgs &Args, Func TInterpreterMethod::*Handler)
{
    int i = FirstIndex(index, name);
    if (i < 0)
        return nullptr;
    // The scan ends at the first different name, so it relies on the list being sorted. Deeper
    // classes come first within a run of equal names, so the first fit is the handler registered
    // closest to the object's own class.
    for (; i < list.Count() && SameName(list.Items(i)->Identifier, name); ++i) {
        auto *m = static_cast<TInterpreterMethod *>(list.Items(i));
        if (m->*Handler && ObjMatches(Args, m->FClassType))
            return m;
    }
    return nullptr;
}

// The record method of that name for record type rt with a handler.
template <class Func>
TInterpreterRecMethod *FindRecMethod(TInterpreterIdentifierList &list, const TInterpreterRecord *rt,
                                     const QString &name, Func TInterpreterRecMethod::*Handler)
{
    // The record lists are not sorted or indexed, hence the full scan. Record types are compared
    // by pointer, so two types that share a name do not mix up their members.
    for (int i = 0; i < list.Count(); ++i) {
        auto *m = static_cast<TInterpreterRecMethod *>(list.Items(i));
        if (m->*Handler && m->InterpreterRecord.get() == rt && SameName(m->Identifier, name))
            return m;
    }
    return nullptr;
}

} // namespace

// A given comparison is passed on to the base class. Without one, entries are ordered by
// case-folded name and then by class depth, deepest first; entries equal in both keep their
// previous order because the sort is stable.
void TInterpreterMethodList::Sort(const TIdentifierCompare &Compare)
{
    if (Compare) {
        TInterpreterIdentifierList::Sort(Compare);
        return;
    }
    // The folded name is computed once per entry and kept beside it, rather than being folded
    // again in each comparison.
    std::vector<std::pair<QString, TIdentifierRef>> keyed;
    keyed.reserve(FItems.size());
    for (auto &e : FItems)
        keyed.emplace_back(CaseFoldName(e->Identifier), e);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        int c = QString::compare(a.first, b.first, Qt::CaseSensitive);
        if (c)
            return c < 0;
        // An entry that is not a TInterpreterMethod counts as depth 0. Example: handlers for one
        // name at depths 2 and 4 end up as 4, 2, so an object of the deeper class gets the more
        // specific one.
        auto *ma = dynamic_cast<TInterpreterMethod *>(a.second.get());
        auto *mb = dynamic_cast<TInterpreterMethod *>(b.second.get());
        return (ma ? ma->Depth : 0) > (mb ? mb->Depth : 0);
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        FItems[i] = std::move(keyed[i].second);
}

TInterpreterAdapter::TInterpreterAdapter(TInterpreterExpression *AOwner) : FOwner(AOwner)
{
    // One member name can be registered for several classes, so these lists have to hold equal
    // names. FindNamedMethod picks among them by class.
    FIntfGetList.FDuplicates = true;
    FGetList.FDuplicates = true;
    FSetList.FDuplicates = true;
    FIGetList.FDuplicates = true;
    FISetList.FDuplicates = true;
    // Even an adapter with nothing registered knows the type names, because RebuildNames notes
    // them itself.
    RebuildNames();
}

TInterpreterAdapter::~TInterpreterAdapter()
{
    Clear();
}

std::atomic<uint64_t> GInterpreterNameGeneration{1};

// Marks that the set of known plain names may have changed, in whichever adapter. Relaxed order is
// enough for the count itself, but it does not publish other data to another thread.
void BumpInterpreterNameGeneration()
{
    GInterpreterNameGeneration.fetch_add(1, std::memory_order_relaxed);
}

// Answers whether a lookup is worth trying, not whether it will succeed. With a read hook present
// the answer is true for whatever name is asked, since a hook may resolve names that are in no
// list. NeedName goes first because deferred units can still add plain names.
bool TInterpreterAdapter::MayKnowPlainName(const QString &Identifier) const
{
    NeedName(Identifier, true);
    return !FOnGetList.empty() || FNames.count(Identifier) != 0 || SameName(Identifier, u"nil") ||
           SameName(Identifier, u"Null");
}

// Built on the first call, which the language makes safe between threads, and destroyed at program
// exit. It has no owner expression. The initialisation is guarded, but later registrations and
// lookups get no lock from here.
TInterpreterAdapter *GlobalInterpreterAdapter()
{
    static std::unique_ptr<TInterpreterAdapter> adapter = std::make_unique<TInterpreterAdapter>(nullptr);
    return adapter.get();
}

// ---------------------------------------------------------------------------
// Registration.

uint64_t TInterpreterAdapter::NewSrcFunVersion()
{
    // The counter is shared by the adapters of the whole process, so a version is not handed out
    // twice, even to different adapters. The first value is 1, which leaves 0 free to mean that no
    // version has been taken.
    static std::atomic<uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

void TInterpreterAdapter::ClearSource()
{
    FSrcUnitList.Clear();
    FSrcFunctionList.Clear();
    // The index holds raw pointers to descriptions that belong to the function entries, so it has
    // to be emptied together with the list. Left filled, FindFunDesc could return a freed
    // description.
    FSrcFunIndex.clear();
    // A fresh version tells holders of an earlier FindFunDesc result that it is out of date.
    FSrcFunVersion = NewSrcFunVersion();
    FSrcVarList.Clear();
    // Class entries are shared pointers that someone else may still hold, so their fields are
    // emptied explicitly instead of relying on the list to destroy the classes.
    for (int i = 0; i < FSrcClassList.Count(); ++i)
        if (auto *c = dynamic_cast<TInterpreterClass *>(FSrcClassList.Items(i)))
            c->FClassFields.Clear();
    FSrcClassList.Clear();
    RebuildNames();
}

void TInterpreterAdapter::ClearNonSource()
{
    // Deferred units are dropped as well; otherwise a later lookup could register them into the
    // adapter that was just emptied.
    FDeferred = nullptr;
    FExtUnitList.Clear();
    FIntfGetList.Clear();
    FGetList.Clear();
    FSetList.Clear();
    FIGetList.Clear();
    FISetList.Clear();
    FIDGetList.Clear();
    FIDSetList.Clear();
    FDirectGetList.Clear();
    FClassList.Clear();
    FConstList.Clear();
    FFunctionList.Clear();
    FRecordList.Clear();
    FRecordGetList.Clear();
    FRecordSetList.Clear();
    FExtFunctionList.Clear();
    FEventHandlerList.Clear();
    FEventList.Clear();
    FOnGetList.clear();
    FOnSetList.clear();
    // The position indices still describe the old lists. Marking them stale makes the next
    // GetValue or SetValue rebuild them before using a position.
    FSorted = false;
    RebuildNames();
}

// Runs the waiting registration, which calls back into the Add methods of this adapter. Nothing
// happens when no units are waiting. If registration throws, the units are put back so that a
// later lookup tries again, and the exception goes on to the caller.
void TInterpreterAdapter::RegisterDeferredUnits()
{
    const TInterpreterDeferredUnits *units = FDeferred;
    if (!units)
        return;
    // Registering looks names up (a record's members find their record):
    // those lookups must not start it again.
    FDeferred = nullptr;
    try {
        units->Register(this);
    } catch (...) {
        FDeferred = units;
        throw;
    }
}

// Builds FNames anew from the type names and from the lists whose entries can be used without an
// owner object. Members, records and events are left out: GetValue uses FNames to reject or
// shortcut plain names only.
void TInterpreterAdapter::RebuildNames()
{
    FNames.clear();
    BumpInterpreterNameGeneration();
    // Type names double as scalar casts (Integer(x)).
    for (const char *name : {"AnsiString", "boolean", "bool", "byte", "char", "dword", "double", "integer", "longint",
                             "longbool", "PChar", "string", "ShortString", "smallint", "TObject", "tdatetime", "word",
                             "wordbool"})
        NoteName(QString::fromLatin1(name), nkType);
    // A list that GetValue searches for plain names must appear here. If it were missing, its
    // names would be lost after Assign, which adds entries directly and relies on this rebuild,
    // and GetValue would turn them away early.
    const std::pair<const TInterpreterIdentifierList *, int> lists[] = {
        {&FClassList, nkClass}, {&FConstList, nkConst}, {&FExtFunctionList, nkExtFunction},
        {&FSrcUnitList, nkSrcUnit}, {&FFunctionList, nkFunction}};
    for (const auto &[list, kind] : lists)
        for (int i = 0; i < list->Count(); ++i)
            NoteName(list->Items(i)->Identifier, kind);
    for (int i = 0; i < FSrcVarList.Count(); ++i)
        NoteName(FSrcVarList.Items(i)->Identifier, nkSrcVar);
}

void TInterpreterAdapter::Clear()
{
    ClearSource();
    ClearNonSource();
}

// Called lazily by the lookups, so a long run of registrations costs one sort. IndexNames must
// come after the sorts because it records positions. The default-property lists are left in their
// own order, since FindElementMethod takes the first fit from the front.
void TInterpreterAdapter::Sort()
{
    FConstList.Sort();
    FClassList.Sort();
    FFunctionList.Sort();
    FGetList.Sort();
    FIntfGetList.Sort();
    FSetList.Sort();
    FIGetList.Sort();
    FISetList.Sort();
    IndexNames();
    FSorted = true;
}

void TInterpreterAdapter::IndexNames()
{
    BuildIndex(FGetList, FGetIndex);
    BuildIndex(FSetList, FSetIndex);
    BuildIndex(FIGetList, FIGetIndex);
    BuildIndex(FISetList, FISetIndex);
    BuildIndex(FClassList, FClassIndex);
    BuildIndex(FConstList, FConstIndex);
    BuildIndex(FFunctionList, FFunctionIndex);
}

// Adds a unit or completes one that exists under the same name with an empty source. A unit that
// already has source text keeps everything it had, so the first non-empty source wins.
void TInterpreterAdapter::AddSrcUnitEx(const QString &Identifier, const QString &Source, const QString &UsesList,
                                       void *Data)
{
    TInterpreterSrcUnit *unit = nullptr;
    for (int i = 0; i < FSrcUnitList.Count() && !unit; ++i)
        if (SameName(FSrcUnitList.Items(i)->Identifier, Identifier))
            unit = static_cast<TInterpreterSrcUnit *>(FSrcUnitList.Items(i));
    if (!unit) {
        auto u = std::make_shared<TInterpreterSrcUnit>();
        // The raw pointer stays valid after the move below, because moving a shared pointer
        // transfers ownership and leaves the object where it is.
        unit = u.get();
        FSrcUnitList.Add(std::move(u));
        NoteName(Identifier, nkSrcUnit);
    }
    if (!unit->FSource.isEmpty())
        return;
    unit->Identifier = Identifier;
    unit->FSource = Source;
    unit->Data = Data;
    // Names left from an earlier call with an empty source are dropped before the new list is
    // read.
    unit->FUsesList = TNameArray();
    // Reading ends at the first blank part or at the cap. "A, B" gives A and B; in "A,,B" the
    // empty second part ends the loop, so only A is kept.
    for (int n = 0; n < MaxInterpreterArgs; ++n) {
        QString part = TrimBlanks(SubStrBySeparator(UsesList, n, QStringLiteral(",")));
        if (part.isEmpty())
            break;
        unit->FUsesList[size_t(n)] = part;
    }
}

// No name is noted here because GetValue does not resolve external units; UnitExists finds them by
// scanning the list.
void TInterpreterAdapter::AddExtUnitEx(const QString &Identifier, void *Data)
{
    FExtUnitList.Add(std::make_shared<TInterpreterIdentifier>(QString(), Identifier, Data));
}

void TInterpreterAdapter::AddClassEx(const QString &UnitName, TClass AClass, const QString &Identifier, void *Data)
{
    auto c = std::make_shared<TInterpreterClass>(UnitName, Identifier, Data);
    c->FClassType = AClass;
    FClassList.Add(std::move(c));
    // Without this note GetValue would give up on the name before it reached the class index.
    NoteName(Identifier, nkClass);
    FSorted = false;
}

namespace {

// Fills in what getters, setters and plain functions share. Depth is fixed at registration, so
// sorting does not have to walk the class chain again. A null class gives depth 0 and, in
// ObjMatches, fits whatever object is present.
std::shared_ptr<TInterpreterMethod> MakeMethod(TClass AClass, const QString &Identifier, TParamCount ParamCount,
                                               const TTypeArray &ParamTypes, VarType ResTyp, void *Data)
{
    auto m = std::make_shared<TInterpreterMethod>();
    m->Identifier = Identifier;
    m->Data = Data;
    m->FClassType = AClass;
    m->ParamCount = ParamCount;
    m->ParamTypes = ParamTypes;
    m->ResTyp = ResTyp;
    m->Depth = ClassDepth(AClass);
    return m;
}

std::shared_ptr<TInterpreterMethod> MakeGetter(TClass AClass, const QString &Identifier,
                                               TInterpreterAdapterGetValue GetFunc, TParamCount ParamCount,
                                               const TTypeArray &ParamTypes, VarType ResTyp, void *Data)
{
    auto m = MakeMethod(AClass, Identifier, ParamCount, ParamTypes, ResTyp, Data);
    m->GetFunc = GetFunc;
    return m;
}

std::shared_ptr<TInterpreterMethod> MakeSetter(TClass AClass, const QString &Identifier,
                                               TInterpreterAdapterSetValue SetFunc, TParamCount ParamCount,
                                               const TTypeArray &ParamTypes, void *Data)
{
    // A setter yields no value, so its result type is 0.
    auto m = MakeMethod(AClass, Identifier, ParamCount, ParamTypes, 0, Data);
    m->SetFunc = SetFunc;
    return m;
}

std::shared_ptr<TInterpreterRecMethod> MakeRecMethod(const QString &UnitName, std::shared_ptr<TInterpreterRecord> Rec,
                                                     const QString &Identifier, TParamCount ParamCount,
                                                     const TTypeArray &ParamTypes, VarType ResTyp, void *Data)
{
    auto m = std::make_shared<TInterpreterRecMethod>();
    m->UnitName = UnitName;
    m->Identifier = Identifier;
    m->Data = Data;
    m->InterpreterRecord = std::move(Rec);
    m->ParamCount = ParamCount;
    m->ParamTypes = ParamTypes;
    m->ResTyp = ResTyp;
    return m;
}

} // namespace

// Member names are not noted in FNames, since they are looked up through an owner object and the
// early exit in GetValue applies only without one. The sort is postponed until the next lookup.
void TInterpreterAdapter::AddAccessor(TInterpreterMethodList &List, std::shared_ptr<TInterpreterMethod> Method)
{
    List.Add(std::move(Method));
    FSorted = false;
}

void TInterpreterAdapter::AddGetEx(TClass AClass, const QString &Identifier, TInterpreterAdapterGetValue GetFunc,
                                   TParamCount ParamCount, const TTypeArray &ParamTypes, VarType ResTyp, void *Data)
{
    AddAccessor(FGetList, MakeGetter(AClass, Identifier, GetFunc, ParamCount, ParamTypes, ResTyp, Data));
}

void TInterpreterAdapter::AddSetEx(TClass AClass, const QString &Identifier, TInterpreterAdapterSetValue SetFunc,
                                   TParamCount ParamCount, const TTypeArray &ParamTypes, void *Data)
{
    AddAccessor(FSetList, MakeSetter(AClass, Identifier, SetFunc, ParamCount, ParamTypes, Data));
}

void TInterpreterAdapter::AddIGetEx(TClass AClass, const QString &Identifier, TInterpreterAdapterGetValue GetFunc,
                                    TParamCount ParamCount, const TTypeArray &ParamTypes, VarType ResTyp, void *Data)
{
    AddAccessor(FIGetList, MakeGetter(AClass, Identifier, GetFunc, ParamCount, ParamTypes, ResTyp, Data));
}

void TInterpreterAdapter::AddISetEx(TClass AClass, const QString &Identifier, TInterpreterAdapterSetValue SetFunc,
                                    TParamCount ParamCount, const TTypeArray &ParamTypes, void *Data)
{
    AddAccessor(FISetList, MakeSetter(AClass, Identifier, SetFunc, ParamCount, ParamTypes, Data));
}

// Default-property handlers have no name and are chosen by class alone. FindElementMethod takes
// the first one that fits, so a handler for a base class standing earlier in the list hides one
// for its descendant. FSorted stays as it is because no index covers this list.
void TInterpreterAdapter::AddIDGetEx(TClass AClass, TInterpreterAdapterGetValue GetFunc, TParamCount ParamCount,
                                     const TTypeArray &ParamTypes, VarType ResTyp, void *Data)
{
    FIDGetList.Add(MakeGetter(AClass, QString(), GetFunc, ParamCount, ParamTypes, ResTyp, Data));
}

void TInterpreterAdapter::AddIDSetEx(TClass AClass, TInterpreterAdapterSetValue SetFunc, TParamCount ParamCount,
                                     const TTypeArray &ParamTypes, void *Data)
{
    FIDSetList.Add(MakeSetter(AClass, QString(), SetFunc, ParamCount, ParamTypes, Data));
}

void TInterpreterAdapter::AddIntfGetEx(const QString &IID, const QString &Identifier,
                                       TInterpreterAdapterGetValue GetFunc, TParamCount ParamCount,
                                       const TTypeArray &ParamTypes, VarType ResTyp, void *Data)
{
    auto m = std::make_shared<TInterpreterIntfMethod>();
    m->Identifier = Identifier;
    m->Data = Data;
    m->IID = IID;
    m->ParamCount = ParamCount;
    m->ParamTypes = ParamTypes;
    m->ResTyp = ResTyp;
    m->Func = GetFunc;
    FIntfGetList.Add(std::move(m));
    FSorted = false;
}

// DirectMethod scans these entries one by one, so neither FSorted nor FNames needs an update. The
// result type and calling convention are kept with the address.
void TInterpreterAdapter::AddDGetEx(TClass AClass, const QString &Identifier, void *GetFunc, TParamCount ParamCount,
                                    const TTypeArray &ParamTypes, VarType ResTyp, TCallConvention CallConvention,
                                    void *Data)
{
    auto m = std::make_shared<TInterpreterDMethod>();
    m->Identifier = Identifier;
    m->Data = Data;
    m->FClassType = AClass;
    m->ParamCount = ParamCount;
    m->ParamTypes = ParamTypes;
    m->Func = GetFunc;
    m->DResTyp = ResTyp;
    m->CallConvention = CallConvention;
    FDirectGetList.Add(std::move(m));
}

void TInterpreterAdapter::AddFunctionEx(const QString &UnitName, const QString &Identifier,
                                        TInterpreterAdapterGetValue GetFunc, TParamCount ParamCount,
                                        const TTypeArray &ParamTypes, VarType ResTyp, void *Data)
{
    // A free function uses the same entry type as a method but has no class. Its name is noted and
    // indexed because it is called without an owner object.
    auto m = MakeMethod(nullptr, Identifier, ParamCount, ParamTypes, ResTyp, Data);
    m->UnitName = UnitName;
    m->GetFunc = GetFunc;
    FFunctionList.Add(std::move(m));
    NoteName(Identifier, nkFunction);
    FSorted = false;
}

// Describes a native record by its size, field offsets and handlers to create, destroy and copy
// it. RecordSize is stored as given and not checked against the fields, so caller and native
// layout have to agree.
void TInterpreterAdapter::AddRecEx(const QString &UnitName, const QString &Identifier, int32_t RecordSize,
                                   const std::vector<TInterpreterRecField> &Fields,
                                   TInterpreterAdapterNewRecord CreateFunc, TInterpreterAdapterDisposeRecord DestroyFunc,
                                   TInterpreterAdapterCopyRecord CopyFunc, void *Data)
{
    auto r = std::make_shared<TInterpreterRecord>(UnitName, Identifier, Data);
    r->RecordSize = RecordSize;
    // Fields beyond MaxInterpreterArgs are dropped, and FieldCount is cut to match, so the loop
    // stays within the capped count.
    r->FieldCount = int32_t(std::min<size_t>(Fields.size(), MaxInterpreterArgs));
    for (int i = 0; i < r->FieldCount; ++i) {
        r->Fields[size_t(i)] = Fields[size_t(i)];
        r->Fields[size_t(i)].DataType = nullptr;
    }
    r->CreateFunc = CreateFunc;
    r->DestroyFunc = DestroyFunc;
    r->CopyFunc = CopyFunc;
    FRecordList.Add(std::move(r));
}

void TInterpreterAdapter::AddRecord(std::shared_ptr<TInterpreterRecord> Rec)
{
    FRecordList.Add(std::move(Rec));
}

// Returns the first record type of that name, or null. The result shares ownership, so a record
// value that keeps it can outlive the removal of the type from the list.
std::shared_ptr<TInterpreterRecord> TInterpreterAdapter::GetRec(const QString &RecordType) const
{
    NeedName(RecordType);
    for (int i = 0; i < FRecordList.Count(); ++i)
        if (SameName(FRecordList.Items(i)->Identifier, RecordType))
            return std::static_pointer_cast<TInterpreterRecord>(FRecordList.Ref(i));
    return nullptr;
}

void TInterpreterAdapter::AddRecGetEx(const QString &UnitName, const QString &RecordType, const QString &Identifier,
                                      TInterpreterAdapterGetValue GetFunc, TParamCount ParamCount,
                                      const TTypeArray &ParamTypes, VarType ResTyp, void *Data)
{
    // The record type has to be registered before its members. If GetRec finds nothing, the member
    // is stored with a null record, and the pointer comparison in FindRecMethod does not match it
    // to a real type.
    auto m = MakeRecMethod(UnitName, GetRec(RecordType), Identifier, ParamCount, ParamTypes, ResTyp, Data);
    m->GetFunc = GetFunc;
    FRecordGetList.Add(std::move(m));
}

void TInterpreterAdapter::AddRecSetEx(const QString &UnitName, const QString &RecordType, const QString &Identifier,
                                      TInterpreterAdapterSetValue SetFunc, TParamCount ParamCount,
                                      const TTypeArray &ParamTypes, void *Data)
{
    auto m = MakeRecMethod(UnitName, GetRec(RecordType), Identifier, ParamCount, ParamTypes, 0, Data);
    m->SetFunc = SetFunc;
    FRecordSetList.Add(std::move(m));
}

void TInterpreterAdapter::AddConstEx(const QString &UnitName, const QString &Identifier, const Variant &Value,
                                     void *Data)
{
    auto c = std::make_shared<TInterpreterConst>();
    c->UnitName = UnitName;
    c->Identifier = Identifier;
    c->Data = Data;
    c->Value = Value;
    FConstList.Add(std::move(c));
    NoteName(Identifier, nkConst);
    FSorted = false;
}

// Only records how to reach the function; the call itself happens in GetValue through CallDll. The
// parameter description goes into the function description, from which CheckArgs is fed later.
// These entries are scanned one by one, so the indices stay valid.
void TInterpreterAdapter::AddExtFunEx(const QString &UnitName, const QString &Identifier, void *DllInstance,
                                      const QString &DllName, const QString &FunctionName, int32_t FunctionIndex,
                                      TParamCount ParamCount, const TTypeArray &ParamTypes, VarType ResTyp, void *Data)
{
    auto f = std::make_shared<TInterpreterExtFunction>();
    f->UnitName = UnitName;
    f->Identifier = Identifier;
    f->Data = Data;
    f->DllInstance = DllInstance;
    f->DllName = DllName;
    f->FunctionName = FunctionName;
    f->FunctionIndex = FunctionIndex;
    f->FFunctionDesc->FUnitName = UnitName;
    f->FFunctionDesc->FParamCount = ParamCount;
    f->FFunctionDesc->FParamTypes = ParamTypes;
    f->FFunctionDesc->FResTyp = ResTyp;
    FExtFunctionList.Add(std::move(f));
    NoteName(Identifier, nkExtFunction);
}

void TInterpreterAdapter::AddSrcFunEx(const QString &UnitName, const QString &Identifier,
                                      const QString &ClassIdentifier, int32_t PosBeg, int32_t PosEnd,
                                      int32_t ParamCount, const TTypeArray &ParamTypes,
                                      const TNameArray &ParamTypeNames, const TNameArray &ParamNames, VarType ResTyp,
                                      const QString &ResTypName, const TDataTypeRef &ResDataType, void *)
{
    auto f = std::make_shared<TInterpreterSrcFunction>();
    f->UnitName = UnitName;
    f->Identifier = Identifier;
    // The description is owned by the function entry, and its address does not change when the
    // entry is moved into the list. That lets the index below keep a plain pointer to it.
    TInterpreterFunctionDesc *d = f->FFunctionDesc.get();
    d->FUnitName = UnitName;
    d->FIdentifier = Identifier;
    d->FClassIdentifier = ClassIdentifier;
    d->FPosBeg = PosBeg;
    d->FPosEnd = PosEnd;
    d->FParamCount = ParamCount;
    d->FParamTypes = ParamTypes;
    d->FParamTypeNames = ParamTypeNames;
    d->FParamNames = ParamNames;
    d->FResTyp = ResTyp;
    d->FResTypName = ResTypName;
    d->FResDataType = ResDataType;
    // Several functions may share one name, for example methods of different script classes. Later
    // ones go to the back, where FindFunDesc starts looking.
    FSrcFunIndex[Identifier].push_back(d);
    FSrcFunctionList.Add(std::move(f));
    // Adding a function can change which one a name resolves to, so an answer remembered under the
    // old version must not be used again.
    FSrcFunVersion = NewSrcFunVersion();
}

// Registers how to build a handler for one event type: NewEvent calls EventClass for the receiving
// object and pairs it with Code. The two must belong together, since Code is stored as a bare
// function pointer without its real signature.
void TInterpreterAdapter::AddHandlerEx(const QString &UnitName, const QString &Identifier,
                                       TInterpreterEventClass EventClass, void (*Code)(), void *Data)
{
    auto e = std::make_shared<TInterpreterEventDesc>();
    e->UnitName = UnitName;
    e->Identifier = Identifier;
    e->Data = Data;
    e->EventClass = EventClass;
    e->Code = Code;
    FEventHandlerList.Add(std::move(e));
}

void TInterpreterAdapter::AddEventEx(const QString &UnitName, TClass AClass, const QString &Identifier, void *Data)
{
    // A class entry serves here as a pair of class and event name, which IsEvent compares with an
    // object and a member name.
    auto c = std::make_shared<TInterpreterClass>(UnitName, Identifier, Data);
    c->FClassType = AClass;
    FEventList.Add(std::move(c));
}

void TInterpreterAdapter::AddSrcVar(const QString &UnitName, const QString &Identifier, const QString &Typ,
                                    VarType VTyp, const Variant &Value, const TDataTypeRef &DataType)
{
    FSrcVarList.AddVar(UnitName, Identifier, Typ, VTyp, Value, DataType);
    NoteName(Identifier, nkSrcVar);
}

// The first read hook changes what MayKnowPlainName answers for unknown names, so the generation
// must move. AddOnSet does not need this, because write hooks play no part in that answer.
void TInterpreterAdapter::AddOnGet(const TInterpreterGetValue &Method)
{
    FOnGetList.push_back(Method);
    BumpInterpreterNameGeneration();
}

void TInterpreterAdapter::AddOnSet(const TInterpreterSetValue &Method)
{
    FOnSetList.push_back(Method);
}

void TInterpreterAdapter::AddSrcClass(std::shared_ptr<TInterpreterClass> Item)
{
    FSrcClassList.Add(std::move(Item));
}

// The static cast is valid because AddSrcClass puts only TInterpreterClass entries into this list.
// An unknown name gives null.
TInterpreterClass *TInterpreterAdapter::GetSrcClass(const QString &Identifier)
{
    return static_cast<TInterpreterClass *>(FSrcClassList.IndexOf(QString(), Identifier));
}

// Adds the entries of Source to what this adapter already holds instead of replacing it. Script
// variables and script classes are not copied. A null source or the adapter itself is ignored;
// copying a list onto itself would grow it while it is being read.
void TInterpreterAdapter::Assign(TInterpreterAdapter *Source)
{
    if (!Source || Source == this)
        return;
    // A copy holds everything: what Source still defers is registered first.
    while (Source->HasDeferredUnits())
        Source->RegisterDeferredUnits();
    auto methods = [](const TInterpreterIdentifierList &from, TInterpreterIdentifierList &to) {
        for (int i = 0; i < from.Count(); ++i)
            to.Add(from.Ref(i));
    };
    // Entries are immutable once registered, so both adapters may share them.
    methods(Source->FGetList, FGetList);
    methods(Source->FSetList, FSetList);
    methods(Source->FIGetList, FIGetList);
    methods(Source->FISetList, FISetList);
    methods(Source->FIDGetList, FIDGetList);
    methods(Source->FIDSetList, FIDSetList);
    methods(Source->FIntfGetList, FIntfGetList);
    methods(Source->FDirectGetList, FDirectGetList);
    methods(Source->FFunctionList, FFunctionList);
    methods(Source->FExtUnitList, FExtUnitList);
    // Class entries are rebuilt rather than shared, so each adapter has its own entry with its own
    // field list.
    for (int i = 0; i < Source->FClassList.Count(); ++i) {
        auto *src = static_cast<TInterpreterClass *>(Source->FClassList.Items(i));
        auto c = std::make_shared<TInterpreterClass>(src->UnitName, src->Identifier, src->Data);
        c->FClassType = src->FClassType;
        c->FClassFields.Assign(src->FClassFields);
        FClassList.Add(std::move(c));
    }
    // Script functions go through AddSrcFunEx instead of being shared, because that also fills
    // FSrcFunIndex with descriptions this adapter owns and takes a new version.
    for (int i = 0; i < Source->FSrcFunctionList.Count(); ++i) {
        auto *f = static_cast<TInterpreterSrcFunction *>(Source->FSrcFunctionList.Items(i));
        const TInterpreterFunctionDesc *d = f->FFunctionDesc.get();
        AddSrcFunEx(d->FUnitName, d->FIdentifier, d->FClassIdentifier, d->FPosBeg, d->FPosEnd, d->FParamCount,
                    d->FParamTypes, d->FParamTypeNames, d->FParamNames, d->FResTyp, d->FResTypName, d->FResDataType,
                    f->Data);
    }
    for (int i = 0; i < Source->FSrcUnitList.Count(); ++i) {
        auto *u = static_cast<TInterpreterSrcUnit *>(Source->FSrcUnitList.Items(i));
        // AddSrcUnitEx expects the uses list as one text, so the names are joined again: A and B
        // become "A,B", which it splits back into two slots. A unit of the same name that already
        // has source here is left alone.
        QStringList uses;
        for (const QString &n : u->FUsesList)
            if (!n.isEmpty())
                uses << n;
        AddSrcUnitEx(u->Identifier, u->FSource, uses.join(u','), u->Data);
    }
    methods(Source->FConstList, FConstList);
    methods(Source->FRecordList, FRecordList);
    methods(Source->FRecordGetList, FRecordGetList);
    methods(Source->FRecordSetList, FRecordSetList);
    methods(Source->FExtFunctionList, FExtFunctionList);
    methods(Source->FEventHandlerList, FEventHandlerList);
    methods(Source->FEventList, FEventList);
    for (auto &m : Source->FOnGetList)
        FOnGetList.push_back(m);
    for (auto &m : Source->FOnSetList)
        FOnSetList.push_back(m);
    // Most lists were filled directly, without noting names or clearing the flag, so both are made
    // good here in one go.
    FSorted = false;
    RebuildNames();
}

// ---------------------------------------------------------------------------
// Resolution.

void TInterpreterAdapter::CheckAction(TInterpreterExpression *, TInterpreterArgs &, void *)
{
}

// Must run before a native handler, which reads its arguments by position. A ParamCount of -1
// accepts whatever count is given and leaves Types and FHasVars as they were.
void TInterpreterAdapter::CheckArgs(TInterpreterArgs &Args, TParamCount ParamCount, const TTypeArray &ParamTypes)
{
    if (ParamCount == -1)
        return;
    // With ParamCount 2, three arguments raise error 181 and one argument raises 182.
    if (ParamCount < Args.Count)
        InterpreterError(181, -1);
    if (ParamCount > Args.Count)
        InterpreterError(182, -1);
    Args.Types = ParamTypes;
    // FHasVars becomes true when at least one argument is declared as a var parameter and can also
    // be written back. A literal passed to a var parameter does not count unless WritesBack
    // accepts it. One hit settles the answer, so the loop stops there.
    Args.FHasVars = false;
    for (int i = 0; i < Args.Count; ++i)
        if ((ParamTypes[size_t(i)] & varVarFlag) && Args.WritesBack(i)) {
            Args.FHasVars = true;
            break;
        }
}

// Common path for getters and functions. The name is set before CheckAction and the handler so
// that both can read it from Args. The result is true whenever the call returns, so callers can
// return it directly; failures leave as exceptions.
bool TInterpreterAdapter::NativeCall(TInterpreterExpression *Expression, const QString &Identifier,
                                     TInterpreterMethod *M, Variant &Value, TInterpreterArgs &Args)
{
    Args.Identifier = Identifier;
    CheckAction(Expression, Args, M->Data);
    CheckArgs(Args, M->ParamCount, M->ParamTypes);
    // Objects the call creates belong to the calling interpreter.
    TScriptObjectOwner::TScope owner(Expression ? &Expression->ScriptObjects() : TScriptObjectOwner::Current());
    // The scope lasts until this method returns, so it also ends when the handler throws. Without
    // an expression the current owner is simply set again.
    M->GetFunc(Value, Args);
    return true;
}

// The index is chosen by the identity of the list, so List must be FGetList or FIGetList of this
// adapter, already sorted. If nothing fits, Value and Args are left unchanged.
bool TInterpreterAdapter::FindGetter(TInterpreterExpression *Expression, TInterpreterMethodList &List,
                                     const QString &Identifier, Variant &Value, TInterpreterArgs &Args)
{
    const TNameIndex &index = &List == &FIGetList ? FIGetIndex : FGetIndex;
    TInterpreterMethod *m = FindNamedMethod(List, index, Identifier, Args, &TInterpreterMethod::GetFunc);
    return m && NativeCall(Expression, Identifier, m, Value, Args);
}

// Looks for a directly registered method that fits the object. A match does not lead to a call:
// the arguments are checked first, so a wrong count is reported as such, and then error 190 is
// raised with the name. False means that no entry matched.
bool TInterpreterAdapter::DirectMethod(TInterpreterExpression *Expression, const QString &Identifier, Variant &,
                                       TInterpreterArgs &Args)
{
    if (Args.ObjTyp != varObject() || !Args.Obj)
        return false;
    for (int i = 0; i < FDirectGetList.Count(); ++i) {
        auto *m = static_cast<TInterpreterDMethod *>(FDirectGetList.Items(i));
        if (!m->Func || !Args.Obj->InheritsFrom(m->FClassType) || !SameName(m->Identifier, Identifier))
            continue;
        Args.Identifier = Identifier;
        CheckAction(Expression, Args, m->Data);
        CheckArgs(Args, m->ParamCount, m->ParamTypes);
        // Native methods cannot be called in a register convention here.
        InterpreterErrorN(190, -1, Identifier);
    }
    return false;
}

// Turns the bytes of one field into a Variant. Numbers are copied out with memcpy because an
// offset need not be aligned. Strings and variants are read in place, so the record must already
// hold constructed objects there. An unknown type code clears handled and gives an empty Variant.
Variant InterpreterReadField(const char *rec, const TInterpreterRecField &f, bool &handled)
{
    const char *at = rec + f.Offset;
    handled = true;
    switch (f.Typ) {
    case 0:
    case 12: return *reinterpret_cast<const Variant *>(at);
    case 2: { int16_t v; std::memcpy(&v, at, 2); return Variant::FromSmallint(v); }
    case 3: { int32_t v; std::memcpy(&v, at, 4); return Variant(v); }
    case 4: { float v; std::memcpy(&v, at, 4); return Variant(double(v)); }
    case 5: { double v; std::memcpy(&v, at, 8); return Variant(v); }
    // The eight bytes are taken as the raw currency integer, with no trip through double that
    // could lose digits. The write side stores AsCurrency in the same form.
    case 6: { int64_t v; std::memcpy(&v, at, 8); return Variant::FromCurrency(v); }
    case 7: { double v; std::memcpy(&v, at, 8); return Variant::FromDate(v); }
    case 8: return Variant::FromString(*reinterpret_cast<const QString *>(at), varOleStr);
    // The flag takes four bytes and a nonzero value reads as true. Writing stores exactly 1 or 0,
    // so a stored 2 that is read and written back becomes 1.
    case 11: { int32_t v; std::memcpy(&v, at, 4); return Variant(v != 0); }
    case 256: return Variant(*reinterpret_cast<const QString *>(at));
    default: handled = false; return Variant();
    }
}

// Counterpart of InterpreterReadField, with the same offsets and widths. String and variant fields
// are assigned to, not constructed, so the target memory must hold live objects. An unknown type
// code writes nothing but still counts as handled, so RecordSet does not go on to the setters.
bool InterpreterWriteField(char *rec, const TInterpreterRecField &f, const Variant &value)
{
    char *at = rec + f.Offset;
    switch (f.Typ) {
    case 0:
        // This type goes through the interpreter's own assignment, and a field with a declared
        // range has the value passed through InterpreterDeclaredValue first. The next case copies
        // the Variant as it is.
        InterpreterVarAssignment(*reinterpret_cast<Variant *>(at),
                                 f.Ranged ? InterpreterDeclaredValue(value, f.Ranged, f.RangedName) : value);
        return true;
    case 12: *reinterpret_cast<Variant *>(at) = value; return true;
    // Only the low 16 bits are kept: 70000 is stored as 4464, which is 70000 - 65536.
    case 2: { int16_t v = int16_t(value.AsInteger()); std::memcpy(at, &v, 2); return true; }
    case 3: { int32_t v = value.AsInteger(); std::memcpy(at, &v, 4); return true; }
    case 4: { float v = float(value.AsDouble()); std::memcpy(at, &v, 4); return true; }
    case 5:
    case 7: { double v = value.AsDouble(); std::memcpy(at, &v, 8); return true; }
    case 6: { int64_t v = value.AsCurrency(); std::memcpy(at, &v, 8); return true; }
    case 8:
    case 256: *reinterpret_cast<QString *>(at) = VarToStr(value); return true;
    case 11: { int32_t v = value.AsBoolean() ? 1 : 0; std::memcpy(at, &v, 4); return true; }
    default: return true;
    }
}

namespace {

// Gives the holder only when it already knows its record type, since both callers read fields
// through that type straight away. SetRecord is what attaches the type to a holder that has just a
// type name.
TInterpreterRecHolder *ArgsHolder(const TInterpreterArgs &Args)
{
    if (Args.ObjTyp != varRecord())
        return nullptr;
    auto *h = dynamic_cast<TInterpreterRecHolder *>(Args.Obj);
    return h && h->InterpreterRecord ? h : nullptr;
}

} // namespace

// Fields come before registered getters, so a getter with a field's name is not reached. A field
// whose type cannot be read still ends the search with true and leaves Value unchanged.
bool TInterpreterAdapter::RecordGet(const QString &Identifier, Variant &Value, TInterpreterArgs &Args)
{
    TInterpreterRecHolder *h = ArgsHolder(Args);
    if (!h)
        return false;
    TInterpreterRecord *rt = h->InterpreterRecord.get();
    int fi = rt->FieldIndex(Identifier);
    if (fi >= 0) {
        bool handled = false;
        Variant v = InterpreterReadField(static_cast<const char *>(h->Rec), rt->Fields[size_t(fi)], handled);
        if (handled)
            Value = std::move(v);
        return true;
    }
    TInterpreterRecMethod *m = FindRecMethod(FRecordGetList, rt, Identifier, &TInterpreterRecMethod::GetFunc);
    if (!m)
        return false;
    Args.Identifier = Identifier;
    CheckArgs(Args, m->ParamCount, m->ParamTypes);
    m->GetFunc(Value, Args);
    return true;
}

// Same order as RecordGet: a field is written straight into the record's memory, otherwise a
// registered setter gets the value after the argument check.
bool TInterpreterAdapter::RecordSet(const QString &Identifier, const Variant &Value, TInterpreterArgs &Args)
{
    TInterpreterRecHolder *h = ArgsHolder(Args);
    if (!h)
        return false;
    TInterpreterRecord *rt = h->InterpreterRecord.get();
    int fi = rt->FieldIndex(Identifier);
    if (fi >= 0)
        return InterpreterWriteField(static_cast<char *>(h->Rec), rt->Fields[size_t(fi)], Value);
    TInterpreterRecMethod *m = FindRecMethod(FRecordSetList, rt, Identifier, &TInterpreterRecMethod::SetFunc);
    if (!m)
        return false;
    Args.Identifier = Identifier;
    CheckArgs(Args, m->ParamCount, m->ParamTypes);
    m->SetFunc(Value, Args);
    return true;
}

// A class name alone yields the class as a value; with one argument it is a cast; with more it
// raises error 181. Only the first class registered under the name is considered.
bool TInterpreterAdapter::ClassLookup(TInterpreterExpression *Expression, const QString &Identifier, Variant &Value,
                                      TInterpreterArgs &Args)
{
    int i = FirstIndex(FClassIndex, Identifier);
    if (i < 0)
        return false;
    auto *c = static_cast<TInterpreterClass *>(FClassList.Items(i));
    if (Args.Count == 0) {
        Value = C2V(c->FClassType);
        return true;
    }
    if (Args.Count > 1)
        InterpreterError(181, -1);
    CheckAction(Expression, Args, c->Data);
    const Variant &arg = Args.Values[0];
    // A value that is already a class passes through unchanged, without a check against the named
    // class.
    if (arg.Type() == varClass()) {
        Value = arg;
        return true;
    }
    // A cast checks the class: nil, or an instance of it or a descendant.
    // A pointer value casts only when it is the address of a live object
    // that became a pointer value (an object read back from a list); any
    // other address is refused without being looked at.
    TObject *obj = nullptr;
    if (arg.Type() == varPointer() && V2P(arg)) {
        obj = P2O(V2P(arg));
        if (!obj)
            InterpreterErrorN2(183, -1, ScriptTypeName(arg.Type()), Identifier);
    } else {
        // The conversion error is replaced by 183, which names both the type of the value and the
        // target class, so the script sees a failed cast and not an internal conversion.
        try {
            obj = V2O(arg);
        } catch (const EInterpreterError &) {
            InterpreterErrorN2(183, -1, ScriptTypeName(arg.Type()), Identifier);
        }
    }
    // nil passes for whatever class is named, and a class entry without a class type accepts
    // whatever object is given.
    if (obj && c->FClassType && !obj->InheritsFrom(c->FClassType))
        InterpreterErrorN2(183, -1, obj->ClassName(), Identifier);
    // An object value is handed on as it came. Anything else that led to an object, such as a
    // pointer, becomes an object value here.
    Value = arg.Type() == varObject() ? arg : O2V(obj);
    return true;
}

namespace {

// GetPropInfo remembered per class and name text: a class's published
// properties are fixed once they have been looked at, and member names
// come from the script's tokens, which share one text per spelling.
const TPropInfo *CachedPropInfo(const TObject *Obj, const QString &Name)
{
    struct TEntry
    {
        TClass Class = nullptr;
        QString Name; // keeps the text alive, so its address cannot be reused
        const TPropInfo *Prop = nullptr;
    };
    // Never freed: lookups may run while static objects are torn down.
    static thread_local std::array<TEntry, 256> *cache = nullptr;
    if (!cache)
        cache = new std::array<TEntry, 256>();
    const TClass cls = Obj->ClassType();
    // A null name has no text of its own whose address could serve as a key, so it goes straight
    // to the lookup.
    if (Name.isNull())
        return GetPropInfo(Obj, Name);
    // Mixes the addresses of the text and the class, then uses the top 8 bits of the product. That
    // gives a slot from 0 to 255, which is exactly the array's range; changing the array size
    // means changing the shift too.
    const uint64_t key = (uint64_t(reinterpret_cast<uintptr_t>(Name.constData())) ^
                          uint64_t(reinterpret_cast<uintptr_t>(cls)) * 31) *
                         0x9E3779B97F4A7C15ull;
    TEntry &e = (*cache)[size_t(key >> 56)];
    // Compares address and length, not characters. Equal text stored elsewhere just misses and is
    // looked up again, which costs time but cannot give a wrong property. The class must match
    // too, since one name can mean different properties in different classes.
    if (e.Class == cls && e.Name.constData() == Name.constData() && e.Name.size() == Name.size())
        return e.Prop;
    const TPropInfo *p = GetPropInfo(Obj, Name);
    // A colliding entry is simply overwritten. A null result is stored as well, so a name that is
    // not a published property is also answered quickly next time.
    e.Class = cls;
    e.Name = Name;
    e.Prop = p;
    return p;
}

} // namespace

// Reads a published property. False, for a missing or unreadable property or a kind not listed
// below, lets GetValue go on to the registered getters.
bool TInterpreterAdapter::GetValueRTTI(const QString &Identifier, Variant &Value, TInterpreterArgs &Args)
{
    if (Args.ObjTyp != varObject() || !Args.Obj)
        return false;
    const TPropInfo *p = CachedPropInfo(Args.Obj, Identifier);
    if (!p || !p->IsReadable())
        return false;
    TObject *o = Args.Obj;
    switch (p->Kind()) {
    case tkInteger:
    case tkEnumeration:
        // Booleans are enumerations to the type information, so the type name tells them apart. A
        // Boolean with ordinal 1 becomes true, while another enumeration with ordinal 1 becomes
        // the integer 1.
        if (p->PropType && p->PropType->Name.compare(u"Boolean", Qt::CaseInsensitive) == 0)
            Value = Variant(GetOrdProp(o, p) != 0);
        else
            Value = Variant(int32_t(GetOrdProp(o, p)));
        return true;
    case tkChar:
    case tkWChar:
        // A character property reaches the script as a string of length one.
        Value = Variant(QString(QChar(char16_t(GetOrdProp(o, p)))));
        return true;
    case tkFloat:
        Value = Variant(GetFloatProp(o, p));
        return true;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString: {
        // A text an object makes (a list's lines joined) stops at the cap.
        QString text = GetStrProp(o, p);
        CheckScriptStringLength(text.size(), -1);
        Value = Variant(std::move(text));
        return true;
    }
    case tkSet:
        Value = S2V(int32_t(GetOrdProp(o, p)));
        return true;
    case tkClass:
        Value = O2V(GetObjectProp(o, p));
        return true;
    default:
        return false;
    }
}

// Writes a published property after converting the value to the property's kind. A read-only
// property gives false, which lets SetValue try a registered setter of the same name.
bool TInterpreterAdapter::SetValueRTTI(const QString &Identifier, const Variant &Value, TInterpreterArgs &Args)
{
    if (Args.ObjTyp != varObject() || !Args.Obj)
        return false;
    const TPropInfo *p = CachedPropInfo(Args.Obj, Identifier);
    if (!p || !p->IsWritable())
        return false;
    TObject *o = Args.Obj;
    switch (p->Kind()) {
    case tkInteger:
    case tkEnumeration:
        SetOrdProp(o, p, Var2Type(Value, varInteger).AsInteger());
        return true;
    case tkChar:
    case tkWChar: {
        QString s = VarToStr(Value);
        // Only the first UTF-16 unit is used: "AB" stores 65, the code of A, and an empty string
        // stores 0.
        SetOrdProp(o, p, s.isEmpty() ? 0 : s[0].unicode());
        return true;
    }
    case tkFloat:
        SetFloatProp(o, p, Value.AsDouble());
        return true;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
        SetStrProp(o, p, VarToStr(Value));
        return true;
    case tkSet:
        SetOrdProp(o, p, uint32_t(V2S(Value)));
        return true;
    case tkClass:
        SetObjectProp(o, p, V2O(Value));
        return true;
    default:
        return false;
    }
}

// Returns the variable only when GetValue would reach the same one for this name. When a class,
// constant, function or other noted kind shares the name the result is null, because that meaning
// may come first.
TInterpreterVar *TInterpreterAdapter::FindPlainSrcVar(const QString &Identifier) const
{
    // The first step of GetValue below; SetValue reaches the same variable.
    NeedName(Identifier, true);
    // GetValue answers these two names before it looks at script variables, so a variable called
    // nil must not be returned here.
    if (SameName(Identifier, u"nil") || SameName(Identifier, u"Null"))
        return nullptr;
    auto it = FNames.find(Identifier);
    if (it == FNames.end() || it->second != nkSrcVar)
        return nullptr;
    return FSrcVarList.FindVar(QString(), Identifier);
}

bool TInterpreterAdapter::GetValue(TInterpreterExpression *Expression, const QString &Identifier, Variant &Value,
                                   TInterpreterArgs &Args)
{
    // A lookup without owner object stops here at a name no plain name
    // has: deferred units matter to it only through their plain names.
    NeedName(Identifier, true);
    if (!Args.Obj && !SameName(Identifier, u"nil") && !SameName(Identifier, u"Null")) {
        // Unknown names leave here without a sort or a list scan, unless a read hook might know
        // them. nil and Null are kept out of this test because they are not among the names
        // RebuildNames notes.
        auto it = FNames.find(Identifier);
        const int kinds = it == FNames.end() ? 0 : it->second;
        if (!kinds && FOnGetList.empty())
            return false;
        // A plain name that only a script variable has: straight to it.
        if (kinds == nkSrcVar && FSrcVarList.GetValue(Identifier, Value, Args))
            return true;
    }
    NeedName(Identifier);
    // The indices are used from here on, so they are brought up to date first. The variable
    // shortcut above returns before this and needs no sort.
    if (!FSorted)
        Sort();
    bool found = true;
    const VarType ot = Args.ObjTyp;
    const bool objOrClass = Args.Obj && (ot == varObject() || ot == varClass());
    bool toVars = false;
    // For an indexed access the owner's indexed getter is tried first. ReturnIndexed tells the
    // caller whether the handler has already used the index: true after an indexed getter, false
    // for a record member. Without a fitting owner, only variables, units and hooks are left.
    if (Args.Indexed) {
        if (ot == varRecord()) {
            if (RecordGet(Identifier, Value, Args)) {
                Args.ReturnIndexed = false;
                return true;
            }
        } else if (objOrClass) {
            if (FindGetter(Expression, FIGetList, Identifier, Value, Args)) {
                Args.ReturnIndexed = true;
                return true;
            }
            // The index arguments are hidden while the member is read as a plain value. Otherwise
            // a getter without parameters would be refused: one index against ParamCount 0 raises
            // error 181. The count is put back on success, on failure and when an exception
            // passes, since the index has still to be applied.
            int32_t count = Args.Count;
            Args.Count = 0;
            bool ok = false;
            try {
                ok = GetValueRTTI(Identifier, Value, Args) || FindGetter(Expression, FGetList, Identifier, Value, Args) ||
                     DirectMethod(Expression, Identifier, Value, Args);
            } catch (...) {
                Args.Count = count;
                throw;
            }
            Args.Count = count;
            if (ok)
                return true;
            found = false;
        } else if (Args.Obj && ot == varDispatch) {
            NotImplemented(QStringLiteral("Ole automation call"));
        }
        // Skips the plain member and global name steps below, so an indexed name that was not
        // resolved above continues with the script variables.
        toVars = true;
    }
    if (!toVars) {
        if (objOrClass) {
            // Published properties win over registered getters of the same name, and directly
            // registered methods come last.
            if (GetValueRTTI(Identifier, Value, Args) || FindGetter(Expression, FGetList, Identifier, Value, Args) ||
                DirectMethod(Expression, Identifier, Value, Args))
                return true;
            // Entries of the adapter's own lists are excluded, because a unit name evaluates to
            // such an entry as an object and the list still owns it.
            if (ot == varObject() && SameName(Identifier, u"Free") &&
                !dynamic_cast<TInterpreterIdentifier *>(Args.Obj)) {
                // No member named Free: only an object the script made may
                // go (a component leaves its owner first); the host's objects
                // stay where their holders expect them.
                TScriptObjectOwner *owner =
                    Expression ? &Expression->ScriptObjects() : TScriptObjectOwner::Current();
                if (!owner)
                    InterpreterErrorN(59, -1, Args.Obj->ClassName());
                owner->Free(Args.Obj);
                // The object is gone, so the pointer is cleared before somebody uses Args again.
                Args.Obj = nullptr;
                Value = Variant::Null();
                return true;
            }
        } else if (Args.Obj && ot == varRecord()) {
            if (RecordGet(Identifier, Value, Args))
                return true;
        } else if (Args.Obj && ot == varDispatch) {
            NotImplemented(QStringLiteral("Ole automation call"));
        } else if (!Args.Obj) {
            // Order decides when names clash: a class hides a constant, a constant hides a
            // function, and these hide external functions and type casts.
            if (ClassLookup(Expression, Identifier, Value, Args))
                return true;
            if (SameName(Identifier, u"nil")) {
                Value = P2V(nullptr);
                return true;
            }
            if (SameName(Identifier, u"Null")) {
                Value = Variant::Null();
                return true;
            }
            int ci = FirstIndex(FConstIndex, Identifier);
            if (ci >= 0) {
                auto *c = static_cast<TInterpreterConst *>(FConstList.Items(ci));
                CheckAction(Expression, Args, c->Data);
                Value = c->Value;
                return true;
            }
            // Only the first function of that name is considered; there is no choice by argument
            // count.
            int fi = FirstIndex(FFunctionIndex, Identifier);
            if (fi >= 0) {
                auto *m = static_cast<TInterpreterMethod *>(FFunctionList.Items(fi));
                if (m->GetFunc) {
                    // A shared function that cannot take this many arguments
                    // leaves the call to the host's own names first (a
                    // report's three-argument MESSAGEBOX beside the
                    // four-argument MessageBox); without one it fails.
                    if (m->ParamCount >= 0 && m->ParamCount != Args.Count && Expression &&
                        Expression->Adapter() != this && Expression->OnGetValue) {
                        // The detour needs a fixed parameter count that differs from the call and
                        // an expression whose own adapter is a different one. A function with
                        // ParamCount -1 takes the call itself. If the host declines, NativeCall
                        // goes on to raise the count error.
                        bool done = false;
                        Expression->OnGetValue(Expression, Identifier, Value, Args, done);
                        if (done)
                            return true;
                    }
                    return NativeCall(Expression, Identifier, m, Value, Args);
                }
            }
            if (!FDisableExternalFunctions)
                for (int i = 0; i < FExtFunctionList.Count(); ++i) {
                    auto *f = static_cast<TInterpreterExtFunction *>(FExtFunctionList.Items(i));
                    if (!SameName(f->Identifier, Identifier))
                        continue;
                    // External functions follow the same steps as NativeCall: name, action check,
                    // argument check, then the call. The first entry with that name is used.
                    Args.Identifier = Identifier;
                    CheckAction(Expression, Args, f->Data);
                    CheckArgs(Args, TParamCount(f->FFunctionDesc->FParamCount), f->FFunctionDesc->FParamTypes);
                    Value = f->CallDll(Args);
                    return true;
                }
            // A type name counts as a cast only when it has an argument. Without one the code
            // stays 0 and the name goes on to the script variables and units.
            VarType code = Args.Count > 0 ? TypeName2VarTyp(Identifier) : 0;
            if (code != 0) {
                // A scalar type cast converts the value.
                if (Args.Count > 1)
                    InterpreterError(181, -1);
                const Variant &arg = Args.Values[0];
                if (code == varObject() && arg.Type() == varPointer() && V2P(arg)) {
                    // TObject(P) follows the class casts' rule for pointers.
                    TObject *obj = P2O(V2P(arg));
                    if (!obj)
                        InterpreterErrorN2(183, -1, ScriptTypeName(arg.Type()), Identifier);
                    Value = O2V(obj);
                    return true;
                }
                Value = InterpreterVarAsType(arg, code);
                return true;
            }
        }
    }
    // Script variables, then units, then the hooks.
    if (FSrcVarList.GetValue(Identifier, Value, Args))
        return true;
    // The unit's list entry itself becomes the value, as an object the list continues to own. A
    // unit takes no arguments, so passing one raises error 181.
    if (!objOrClass)
        for (int i = 0; i < FSrcUnitList.Count(); ++i) {
            TInterpreterIdentifier *u = FSrcUnitList.Items(i);
            if (SameName(u->Identifier, Identifier)) {
                CheckArgs(Args, 0, TTypeArray{});
                Value = O2V(u);
                return true;
            }
        }
    // Hooks run in the order they were added until one reports success. done starts as true, so a
    // hook that leaves it alone counts as having answered. After a failed indexed member lookup it
    // starts as false, and a hook must set it to take the name.
    for (auto &hook : FOnGetList) {
        bool done = found;
        hook(this, Identifier, Value, Args, done);
        if (done)
            return true;
    }
    return false;
}

// Mirrors GetValue for writing, without the early exit for plain names. False means that nothing
// took the value. Classes, constants and functions are not consulted, since they cannot be
// assigned to.
bool TInterpreterAdapter::SetValue(TInterpreterExpression *Expression, const QString &Identifier,
                                   const Variant &Value, TInterpreterArgs &Args)
{
    NeedName(Identifier);
    if (!FSorted)
        Sort();
    const VarType ot = Args.ObjTyp;
    const bool objOrClass = Args.Obj && (ot == varObject() || ot == varClass());
    auto findSetter = [&](TInterpreterMethodList &list, const TNameIndex &index) {
        return FindNamedMethod(list, index, Identifier, Args, &TInterpreterMethod::SetFunc);
    };
    // Same steps as NativeCall but for a setter; Args.Values then holds just the index arguments,
    // while the value to store travels separately.
    auto call = [&](TInterpreterMethod *m) {
        Args.Identifier = Identifier;
        CheckAction(Expression, Args, m->Data);
        CheckArgs(Args, m->ParamCount, m->ParamTypes);
        m->SetFunc(Value, Args);
    };
    // An indexed write on an object uses only the indexed setters. If none fits, the plain setters
    // are not tried, because they have no place for the index, and the search goes on to script
    // variables.
    if (Args.Indexed && objOrClass) {
        if (TInterpreterMethod *m = findSetter(FISetList, FISetIndex)) {
            call(m);
            Args.ReturnIndexed = true;
            return true;
        }
    } else if (!Args.Indexed && Args.Obj) {
        if (objOrClass) {
            if (SetValueRTTI(Identifier, Value, Args))
                return true;
            if (TInterpreterMethod *m = findSetter(FSetList, FSetIndex)) {
                call(m);
                return true;
            }
        } else if (ot == varRecord()) {
            if (RecordSet(Identifier, Value, Args))
                return true;
        } else if (ot == varDispatch) {
            NotImplemented(QStringLiteral("Ole automation call"));
        }
    }
    // Reached for plain names and also when the owner's members did not take the value.
    if (FSrcVarList.SetValue(Identifier, Value, Args))
        return true;
    // Each write hook starts with done set to true, so it has to clear the flag to pass the name
    // on to the next one.
    for (auto &hook : FOnSetList) {
        bool done = true;
        hook(this, Identifier, Value, Args, done);
        if (done)
            return true;
    }
    return false;
}

namespace {

// The first default-property handler (Handler is GetFunc or SetFunc) whose
// class obj inherits.
template <class List, class Func>
TInterpreterMethod *FindElementMethod(List &list, TObject *obj, Func TInterpreterMethod::*Handler)
{
    // The order of the list decides, not class depth: with a base class entry at 0 and a
    // descendant's at 1, an object of the descendant gets entry 0.
    for (int i = 0; i < list.Count(); ++i) {
        auto *m = static_cast<TInterpreterMethod *>(list.Items(i));
        if (m->*Handler && obj->InheritsFrom(m->FClassType))
            return m;
    }
    return nullptr;
}

} // namespace

// Finds the default-property handler for an indexed value and prepares Args for it; GetElement and
// SetElement then make the call. A value that is not an object, or is nil, gives null.
TInterpreterMethod *TInterpreterAdapter::ElementMethod(TInterpreterExpression *Expression, const Variant &Variable,
                                                      TInterpreterArgs &Args, bool Write)
{
    TObject *obj = Variable.Type() == varObject() ? V2O(Variable) : nullptr;
    auto find = [&] {
        return Write ? FindElementMethod(FIDSetList, obj, &TInterpreterMethod::SetFunc)
                     : FindElementMethod(FIDGetList, obj, &TInterpreterMethod::GetFunc);
    };
    TInterpreterMethod *m = obj ? find() : nullptr;
    // There is no member name to ask the deferred units about, so they are registered until a
    // handler turns up or none are waiting. Registering clears FDeferred, and the loop runs again
    // only if that registration left further units.
    while (!m && obj && FDeferred) {
        RegisterDeferredUnits();
        m = find();
    }
    if (!m)
        return nullptr;
    // Args is pointed at the object only once a handler is known, so a failed search leaves it
    // unchanged for the caller's next attempt.
    Args.Obj = obj;
    Args.ObjTyp = varObject();
    CheckAction(Expression, Args, m->Data);
    CheckArgs(Args, m->ParamCount, m->ParamTypes);
    return m;
}

bool TInterpreterAdapter::GetElement(TInterpreterExpression *Expression, const Variant &Variable, Variant &Value,
                                     TInterpreterArgs &Args)
{
    TInterpreterMethod *m = ElementMethod(Expression, Variable, Args, false);
    if (m)
        m->GetFunc(Value, Args);
    return m != nullptr;
}

// The setter works on the object that Variable refers to; Variable itself is not reassigned. False
// tells the caller that no handler took the element.
bool TInterpreterAdapter::SetElement(TInterpreterExpression *Expression, Variant &Variable, const Variant &Value,
                                     TInterpreterArgs &Args)
{
    TInterpreterMethod *m = ElementMethod(Expression, Variable, Args, true);
    if (m)
        m->SetFunc(Value, Args);
    return m != nullptr;
}

// An unknown type leaves Value untouched and gives false. The local reference keeps the type alive
// while the record is being made.
bool TInterpreterAdapter::NewRecord(const QString &RecordType, Variant &Value)
{
    auto rec = GetRec(RecordType);
    if (!rec)
        return false;
    rec->NewRecord(Value);
    return true;
}

// Searches from the latest registration back, so a function defined again replaces the earlier
// one. An empty class or unit name matches whatever is there.
TInterpreterFunctionDesc *TInterpreterAdapter::FindFunDesc(const QString &UnitName, const QString &Identifier,
                                                          const QString &ClassIdentifier)
{
    auto it = FSrcFunIndex.find(Identifier);
    if (it == FSrcFunIndex.end())
        return nullptr;
    const auto &descs = it->second;
    for (auto d = descs.rbegin(); d != descs.rend(); ++d)
        if ((ClassIdentifier.isEmpty() || SameName((*d)->FClassIdentifier, ClassIdentifier)) &&
            (UnitName.isEmpty() || TScriptNameEqual()((*d)->FUnitName, UnitName)))
            return *d;
    // If the named unit has no such function, the other units may supply it, but only when no
    // class was asked for. With Foo in units A and then B, asking for unit C gives the one from B.
    // The second call has an empty unit name, so it cannot repeat.
    if (!UnitName.isEmpty() && ClassIdentifier.isEmpty())
        return FindFunDesc(QString(), Identifier, ClassIdentifier);
    return nullptr;
}

// An unknown unit empties Source, so the text of the previous unit does not remain in use.
void TInterpreterAdapter::CurUnitChanged(const QString &NewUnitName, QString &Source)
{
    for (int i = 0; i < FSrcUnitList.Count(); ++i)
        if (SameName(FSrcUnitList.Items(i)->Identifier, NewUnitName)) {
            Source = static_cast<TInterpreterSrcUnit *>(FSrcUnitList.Items(i))->FSource;
            return;
        }
    Source.clear();
}

// Looks at script units and external units alike. Deferred units are given their chance first,
// since they may add the external one.
bool TInterpreterAdapter::UnitExists(const QString &Identifier)
{
    NeedName(Identifier);
    for (int i = 0; i < FSrcUnitList.Count(); ++i)
        if (SameName(FSrcUnitList.Items(i)->Identifier, Identifier))
            return true;
    for (int i = 0; i < FExtUnitList.Count(); ++i)
        if (SameName(FExtUnitList.Items(i)->Identifier, Identifier))
            return true;
    return false;
}

// An event registered for a class also counts for its descendants.
bool TInterpreterAdapter::IsEvent(TObject *Obj, const QString &Identifier)
{
    NeedName(Identifier);
    if (!Obj)
        return false;
    for (int i = 0; i < FEventList.Count(); ++i) {
        auto *c = static_cast<TInterpreterClass *>(FEventList.Items(i));
        if (SameName(c->Identifier, Identifier) && Obj->InheritsFrom(c->FClassType))
            return true;
    }
    return false;
}

// Builds the method value for an event property: Code comes from the registration and Data is the
// object EventClass makes for this owner, target and function name. The first usable handler for
// the event type is taken; without one the result is a default TMethod.
TMethod TInterpreterAdapter::NewEvent(const QString &UnitName, const QString &FunctionName, const QString &EventType,
                                      TInterpreterExpression *AOwner, TObject *AObject, const QString &APropName)
{
    NeedName(EventType);
    for (int i = 0; i < FEventHandlerList.Count(); ++i) {
        auto *e = static_cast<TInterpreterEventDesc *>(FEventHandlerList.Items(i));
        if (SameName(e->Identifier, EventType) && e->EventClass) {
            TMethod m;
            m.Code = e->Code;
            m.Data = e->EventClass(AOwner, AObject, UnitName, FunctionName, APropName);
            return m;
        }
    }
    return TMethod();
}

// Binds a record value to its type by the type name it carries. RecordGet and RecordSet ignore a
// holder until this has been done. A holder already bound is left alone, and false means the value
// is no record or its type is not registered.
bool TInterpreterAdapter::SetRecord(Variant &Value)
{
    TInterpreterRecHolder *h = V2RecHolder(Value);
    if (!h)
        return false;
    if (h->InterpreterRecord)
        return true;
    auto rec = GetRec(h->FRecordType);
    if (!rec)
        return false;
    h->InterpreterRecord = rec;
    return true;
}
