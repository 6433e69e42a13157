/*
 * Keeps script variables in the order they were added and finds them by name and optional unit,
 * the newest match winning. New items come from a per-thread pool, which the recycler refills when
 * a list lets go of them. Searches go from the end through stored name hashes, or through a map
 * once the list is long enough. Whatever adds or removes items also has to keep the map, the name
 * bits and the version in step with the items. The identifier list at the end offers binary search
 * over sorted names and a plain backward scan.
 */
#include "report/interp/InterpreterVars.h"

#include <algorithm>
#include <atomic>

namespace {
// The map starts with the 13th variable; up to 12 are scanned directly.
constexpr size_t IndexThreshold = 12;

std::vector<TInterpreterVar *> *&SpareVars()
{
    // Never freed with the thread: lists may be cleared after its exit.
    static thread_local std::vector<TInterpreterVar *> *spare = nullptr;
    if (!spare)
        spare = new std::vector<TInterpreterVar *>();
    return spare;
}

// Skips the assignment when both strings already use the same buffer and length. Equal texts in
// different buffers are still assigned.
inline void AssignText(QString &dest, const QString &source)
{
    if (!(dest.isSharedWith(source) && dest.constData() == source.constData() && dest.size() == source.size()))
        dest = source;
}

TInterpreterVarRef NewVar()
{
    auto *spare = SpareVars();
    if (!spare->empty()) {
        TInterpreterVar *v = spare->back();
        spare->pop_back();
        return TInterpreterVarRef(v);
    }
    return TInterpreterVarRef(new TInterpreterVar);
}
} // namespace

// Returns a released variable to the pool of the thread that releases it, whichever thread created
// it. At 512 spares it is deleted instead, which bounds the pool. The value is cleared at once so
// that a waiting spare doesn't hold on to what it contained.
void TInterpreterVarRecycler::operator()(TInterpreterVar *v) const
{
    auto *spare = SpareVars();
    if (spare->size() >= 512) {
        delete v;
        return;
    }
    // The texts are overwritten when the variable is reused.
    v->Value.Clear();
    v->VTyp = 0;
    spare->push_back(v);
}

// One counter serves all lists, so a number given to one list is not given to another, nor to the
// same list after a change. Numbering starts at 1. Relaxed order is enough because only uniqueness
// matters.
uint64_t TInterpreterVarList::NewVarListVersion()
{
    static std::atomic<uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Tries the position in Hint first and falls back to a full search, storing the position found.
// The name is checked again because deletions can shift items. On a miss Hint stays as it was.
TInterpreterVar *TInterpreterVarList::FindVarHintedSlow(const QString &Identifier, int32_t &Hint) const
{
    if (Hint >= 0 && size_t(Hint) < FItems.size()) {
        TInterpreterVar *v = FItems[size_t(Hint)].get();
        if (v->Identifier.size() == Identifier.size() &&
            (v->Identifier.constData() == Identifier.constData() || SameName(v->Identifier, Identifier))) {
            // Only when no newer variable has the name (they would hide it);
            // names are unique while every variable is added without unit.
            bool hidden = false;
            for (size_t i = size_t(Hint) + 1; FUnitNames && i < FItems.size() && !hidden; ++i)
                hidden = FItems[i]->NameHash == v->NameHash && SameName(FItems[i]->Identifier, Identifier);
            if (!hidden)
                return v;
        }
    }
    size_t index = 0;
    TInterpreterVar *v = Lookup(QString(), Identifier, &index);
    if (v)
        Hint = int32_t(index);
    return v;
}

TInterpreterVar *TInterpreterVarList::Lookup(const QString &UnitName, const QString &Identifier, size_t *index) const
{
    // The map yields variables but not their positions, so a caller asking for index gets the scan
    // even in an indexed list.
    if (FIndexed && !index) {
        auto it = FIndex.find(Identifier);
        if (it == FIndex.end())
            return nullptr;
        const auto &vars = it->second;
        // Variables of one name stand in the order they were added, so walking backwards gives the
        // same newest-first answer as the scan.
        for (auto v = vars.rbegin(); v != vars.rend(); ++v)
            if (UnitName.isEmpty() || SameName((*v)->UnitName, UnitName))
                return *v;
        return nullptr;
    }
    if (FItems.empty())
        return nullptr;
    return FindHashed(UnitName, Identifier, ScriptNameHash(Identifier), index);
}

TInterpreterVar *TInterpreterVarList::FindHashed(const QString &UnitName, const QString &Identifier, size_t h,
                                                 size_t *index) const
{
    for (size_t i = FItems.size(); i-- > 0;) {
        TInterpreterVar *v = FItems[i].get();
        // The hash rejects most other names cheaply. This relies on names that SameName treats as
        // equal having equal hashes.
        if (v->NameHash != h)
            continue;
        const bool same = (v->Identifier.constData() == Identifier.constData() &&
                           v->Identifier.size() == Identifier.size()) ||
                          SameName(v->Identifier, Identifier);
        if (same && (UnitName.isEmpty() || SameName(v->UnitName, UnitName))) {
            if (index)
                *index = i;
            return v;
        }
    }
    return nullptr;
}

// Rebuilds the map from the items, or drops it when 12 or fewer remain. Needed after removals,
// since the map holds plain pointers to variables that the items own.
void TInterpreterVarList::Reindex()
{
    FIndex.clear();
    FIndexed = FItems.size() > IndexThreshold;
    if (!FIndexed)
        return;
    for (auto &v : FItems)
        FIndex[v->Identifier].push_back(v.get());
}

TInterpreterVar *TInterpreterVarList::AddVar(const QString &UnitName, const QString &Identifier, const QString &Typ,
                                             VarType VTyp, const Variant &Value, const TDataTypeRef &)
{
    TInterpreterVar *v = NewItem(UnitName, Identifier, Typ, VTyp);
    InterpreterVarCopy(v->Value, Value);
    return v;
}

TInterpreterVar *TInterpreterVarList::AddVar(const QString &UnitName, const QString &Identifier, const QString &Typ,
                                             VarType VTyp, Variant &&Value)
{
    TInterpreterVar *v = NewItem(UnitName, Identifier, Typ, VTyp);
    v->Value = std::move(Value);
    return v;
}

TInterpreterVar *TInterpreterVarList::NewItem(const QString &UnitName, const QString &Identifier, const QString &Typ,
                                              VarType VTyp)
{
    const size_t h = ScriptNameHash(Identifier);
    // An empty UnitName matches a variable of any unit, so a plain name must be new to the whole
    // list. With a unit given, X in unit A and X in unit B can coexist.
    const bool known = FIndexed ? Lookup(UnitName, Identifier, nullptr) != nullptr
                                : FindHashed(UnitName, Identifier, h, nullptr) != nullptr;
    if (known)
        InterpreterErrorN(111, -1, Identifier);
    TInterpreterVarRef v = NewVar();
    if (!UnitName.isEmpty())
        FUnitNames = true;
    // A reused variable often had the same texts: no reference counting then.
    AssignText(v->UnitName, UnitName);
    AssignText(v->Identifier, Identifier);
    v->NameHash = h;
    FNameBits |= NameBit(h);
    AssignText(v->Typ, Typ);
    v->VTyp = VTyp;
    // The pointer stays valid while the list grows, because growth moves the owning references and
    // not the variables themselves.
    TInterpreterVar *raw = v.get();
    FItems.push_back(std::move(v));
    FVersion = NewVarListVersion();
    if (FIndexed)
        FIndex[Identifier].push_back(raw);
    else if (FItems.size() > IndexThreshold)
        Reindex();
    return raw;
}

TInterpreterVar *TInterpreterVarList::FindVar(const QString &UnitName, const QString &Identifier) const
{
    return Lookup(UnitName, Identifier, nullptr);
}

void TInterpreterVarList::DeleteVar(const QString &UnitName, const QString &Identifier)
{
    size_t index = 0;
    if (!Lookup(UnitName, Identifier, &index))
        return;
    FItems.erase(FItems.begin() + ptrdiff_t(index));
    // A bit can't simply be taken out, as another remaining name may share it; the bits are
    // gathered again from what is left.
    RecountNameBits();
    FVersion = NewVarListVersion();
    if (FIndexed)
        Reindex();
}

namespace {

// The unit a qualified name refers to; nullptr for a plain name. Sets ok
// false for an owner that is not a script unit.
const TInterpreterSrcUnit *QualifyingUnit(const TInterpreterArgs &Args, bool &ok)
{
    ok = true;
    if (!Args.Obj)
        return nullptr;
    // The type is tested before the cast, since dynamic_cast needs Obj to point at a real object.
    const TInterpreterSrcUnit *u =
        Args.ObjTyp == varObject() ? dynamic_cast<const TInterpreterSrcUnit *>(Args.Obj) : nullptr;
    ok = u != nullptr;
    return u;
}

} // namespace

TInterpreterVar *TInterpreterVarList::LookupFor(const QString &Identifier, const TInterpreterArgs &Args) const
{
    if (FItems.empty())
        return nullptr;
    bool ok = true;
    const TInterpreterSrcUnit *unit = QualifyingUnit(Args, ok);
    // A name qualified by some other object is not looked up at all, so it can't pick up a plain
    // variable that happens to have the same name.
    if (!ok)
        return nullptr;
    return unit ? Lookup(unit->Identifier, Identifier, nullptr) : Lookup(QString(), Identifier, nullptr);
}

bool TInterpreterVarList::GetValue(const QString &Identifier, Variant &Value, const TInterpreterArgs &Args) const
{
    TInterpreterVar *v = LookupFor(Identifier, Args);
    if (!v)
        return false;
    InterpreterVarCopy(Value, v->Value);
    return true;
}


void TInterpreterVarList::StoreValue(TInterpreterVar *v, const Variant &Value)
{
    const VarType vt = v->VTyp;
    // With a declared type of 0 or 12, or one equal to the value's type, the value goes in
    // unconverted. Otherwise it is converted to the declared type, with varVarFlag removed first
    // because the flag is not part of the type.
    if (vt == 0 || vt == 12 || vt == Value.Type()) {
        InterpreterVarAssignment(v->Value, Value);
        return;
    }
    const VarType to = (vt & varVarFlag) ? VarType(vt & ~varVarFlag) : vt;
    InterpreterVarAssignment(v->Value, InterpreterDeclaredValue(Value, to, v->Typ));
}

bool TInterpreterVarList::SetValue(const QString &Identifier, const Variant &Value, const TInterpreterArgs &Args)
{
    // A name qualified by its unit (Other.X := 5) is written as it is read.
    TInterpreterVar *v = LookupFor(Identifier, Args);
    if (!v)
        return false;
    StoreValue(v, Value);
    return true;
}

void TInterpreterVarList::Clear()
{
    // Newest first, as the variables were pushed.
    while (!FItems.empty())
        FItems.pop_back();
    FIndex.clear();
    FIndexed = false;
    FUnitNames = false;
    FNameBits = 0;
    FVersion = NewVarListVersion();
}

// Drops the newest variables beyond Count and empties the values of the rest, which keep their
// names, types and positions. A Count at or above the size removes nothing but still clears the
// values.
void TInterpreterVarList::KeepFirst(size_t Count)
{
    while (FItems.size() > Count)
        FItems.pop_back();
    for (auto &v : FItems)
        if (!v->Value.IsEmpty())
            v->Value.Clear();
    if (FIndexed)
        Reindex();
    RecountNameBits();
    FVersion = NewVarListVersion();
}

void TInterpreterVarList::RecountNameBits()
{
    FNameBits = 0;
    for (const auto &v : FItems)
        FNameBits |= NameBit(v->NameHash);
}

// Adding in the source's order keeps which variable hides which. Source must be a different list,
// because this one is cleared first.
void TInterpreterVarList::Assign(const TInterpreterVarList &Source)
{
    Clear();
    for (int i = 0; i < Source.Count(); ++i) {
        TInterpreterVar *v = Source.Items(i);
        AddVar(v->UnitName, v->Identifier, v->Typ, v->VTyp, v->Value);
    }
}

// Builds the declaration text, such as "function F(Var A: Integer; B: String): Integer;". A result
// type of 0 makes it a procedure without the last part, and without parameters the brackets stay
// empty.
QString TInterpreterFunctionDesc::GetDefine() const
{
    if (FIdentifier.isEmpty())
        return QString();
    QStringList params;
    for (int i = 0; i < FParamCount && i < MaxInterpreterArgs; ++i) {
        VarType t = FParamTypes[size_t(i)];
        QString prefix = (t & varVarFlag) ? QStringLiteral("Var ") : (t & varConstFlag) ? QStringLiteral("Const ") : QString();
        params << prefix + FParamNames[size_t(i)] + QStringLiteral(": ") + FParamTypeNames[size_t(i)];
    }
    return QStringLiteral("%1 %2(%3)%4;")
        .arg(FResTyp ? QStringLiteral("function") : QStringLiteral("procedure"), FIdentifier,
             params.join(QStringLiteral("; ")), FResTyp ? QStringLiteral(": ") + FResTypName : QString());
}

int CompareNames(const QString &a, const QString &b)
{
    return QString::compare(CaseFoldName(a), CaseFoldName(b), Qt::CaseSensitive);
}

// Needs the items sorted by folded name, as Sort does without a Compare. Index receives the match
// or else the insertion place: for D in A, C, E it is 2, and in an empty list 0.
bool TInterpreterIdentifierList::Find(const QString &Identifier, int &Index) const
{
    bool result = false;
    int low = 0, high = int(FItems.size()) - 1;
    const QString key = CaseFoldName(Identifier);
    while (low <= high) {
        int mid = (low + high) / 2;
        int c = QString::compare(CaseFoldName(FItems[size_t(mid)]->Identifier), key, Qt::CaseSensitive);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                result = true;
                // Without duplicates one match is enough: low passes high and the loop ends at
                // mid. With duplicates the search goes on to the left, so in A, B, B, B looking
                // for B gives 1, the first of them.
                if (!FDuplicates)
                    low = mid;
            }
        }
    }
    Index = low;
    return result;
}

void TInterpreterIdentifierList::Sort(const TIdentifierCompare &Compare)
{
    // Stable sorting leaves items that compare equal in their earlier order, which IndexOf depends
    // on to prefer the later one.
    if (Compare)
        std::stable_sort(FItems.begin(), FItems.end(),
                         [&](const TIdentifierRef &a, const TIdentifierRef &b) { return Compare(a.get(), b.get()) < 0; });
    else
        std::stable_sort(FItems.begin(), FItems.end(), [](const TIdentifierRef &a, const TIdentifierRef &b) {
            return CompareNames(a->Identifier, b->Identifier) < 0;
        });
}

TInterpreterIdentifier *TInterpreterIdentifierList::IndexOf(const QString &UnitName, const QString &Identifier) const
{
    for (size_t i = FItems.size(); i-- > 0;) {
        TInterpreterIdentifier *e = FItems[i].get();
        if (SameName(e->Identifier, Identifier) && (UnitName.isEmpty() || SameName(e->UnitName, UnitName)))
            return e;
    }
    return nullptr;
}
