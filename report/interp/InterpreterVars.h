#pragma once
// Script variables, function descriptors and the sortable lists of registry
// entries.
#include <QHash>
#include <QString>
#include <functional>
#include <unordered_map>
#include <memory>
#include <vector>

#include "report/interp/InterpreterArgs.h"
#include "report/interp/ScriptValues.h"

class TInterpreterVar : public TObject
{
public:
    size_t NameHash = 0; // ScriptNameHash(Identifier)
    QString UnitName;
    QString Identifier;
    QString Typ;
    VarType VTyp = 0;
    Variant Value;
};

// A script unit: its source and the units it uses.
class TInterpreterSrcUnit : public TInterpreterIdentifier
{
public:
    using TInterpreterIdentifier::TInterpreterIdentifier;
    TNameArray UsesList() const { return FUsesList; }
    QString FSource;
    TNameArray FUsesList;
};

// Releases a variable; spare ones are kept for reuse because every call of
// a script function creates its parameters and locals afresh.
struct TInterpreterVarRecycler
{
    void operator()(TInterpreterVar *v) const;
};
using TInterpreterVarRef = std::unique_ptr<TInterpreterVar, TInterpreterVarRecycler>;

class TInterpreterVarList
{
public:
    TInterpreterVarList() = default;
    TInterpreterVarList(const TInterpreterVarList &) = delete;
    TInterpreterVarList &operator=(const TInterpreterVarList &) = delete;

    TInterpreterVar *AddVar(const QString &UnitName, const QString &Identifier, const QString &Typ, VarType VTyp,
                            const Variant &Value, const TDataTypeRef &DataType = nullptr);
    // The same with a value that is moved in.
    TInterpreterVar *AddVar(const QString &UnitName, const QString &Identifier, const QString &Typ, VarType VTyp,
                            Variant &&Value);
    TInterpreterVar *FindVar(const QString &UnitName, const QString &Identifier) const;
    // FindVar with any unit, trying position Hint first (the position a
    // name had in this list before); Hint is updated.
    TInterpreterVar *FindVarHinted(const QString &Identifier, int32_t &Hint) const
    {
        // The common case: the same text at the same place, nothing newer
        // that could hide it (names are unique without unit names).
        if (!FUnitNames && Hint >= 0 && size_t(Hint) < FItems.size()) {
            TInterpreterVar *v = FItems[size_t(Hint)].get();
            if (v->Identifier.constData() == Identifier.constData() && v->Identifier.size() == Identifier.size())
                return v;
        }
        return FindVarHintedSlow(Identifier, Hint);
    }
    TInterpreterVar *FindVarHintedSlow(const QString &Identifier, int32_t &Hint) const;
    // FindVarHinted remembered by the caller (Seen, for SeenVersion) as long
    // as the list has not changed since.
    TInterpreterVar *FindVarCached(const QString &Identifier, int32_t &Hint, uint64_t &SeenVersion,
                                   TInterpreterVar *&Seen) const
    {
        if (SeenVersion != FVersion) {
            Seen = FindVarHinted(Identifier, Hint);
            SeenVersion = FVersion;
        }
        return Seen;
    }
    // The same with the name's ScriptNameHash known: a name none of the
    // variables can have is a miss without a search.
    TInterpreterVar *FindVarCached(const QString &Identifier, size_t Hash, int32_t &Hint, uint64_t &SeenVersion,
                                   TInterpreterVar *&Seen) const
    {
        if (SeenVersion != FVersion) {
            Seen = (FNameBits & NameBit(Hash)) ? FindVarHinted(Identifier, Hint) : nullptr;
            SeenVersion = FVersion;
        }
        return Seen;
    }
    void DeleteVar(const QString &UnitName, const QString &Identifier);
    bool GetValue(const QString &Identifier, Variant &Value, const TInterpreterArgs &Args) const;
    bool SetValue(const QString &Identifier, const Variant &Value, const TInterpreterArgs &Args);
    // Stores into a variable with the conversion rules of its declared type.
    static void StoreValue(TInterpreterVar *V, const Variant &Value);
    void Clear();
    void Assign(const TInterpreterVarList &Source);
    int Count() const { return int(FItems.size()); }
    // Changes with every addition, removal and clearing; unique among all lists.
    uint64_t Version() const { return FVersion; }
    // Newest first.
    TInterpreterVar *Items(int Index) const { return FItems[FItems.size() - 1 - size_t(Index)].get(); }
    // Oldest first.
    TInterpreterVar *At(size_t Index) const { return FItems[Index].get(); }
    bool HasUnitNames() const { return FUnitNames; }
    // Keeps the first Count variables, their values released, and drops
    // the rest: a frame kept for the next call of its routine.
    void KeepFirst(size_t Count);
    // The list holds the same names in the same places as it did at
    // Version (the caller has checked): lookups remembered then apply again.
    void RestoreVersion(uint64_t Version) { FVersion = Version; }

private:
    TInterpreterVar *Lookup(const QString &UnitName, const QString &Identifier, size_t *index) const;
    // The variable a read or write of Identifier reaches, qualified by the
    // unit in Args when there is one.
    TInterpreterVar *LookupFor(const QString &Identifier, const TInterpreterArgs &Args) const;
    // The linear search of Lookup with the name's hash known.
    TInterpreterVar *FindHashed(const QString &UnitName, const QString &Identifier, size_t h, size_t *index) const;
    TInterpreterVar *NewItem(const QString &UnitName, const QString &Identifier, const QString &Typ, VarType VTyp);
    void Reindex();
    static uint64_t NameBit(size_t Hash) { return uint64_t(1) << ((Hash ^ (Hash >> 29)) & 63); }
    void RecountNameBits();
    std::vector<TInterpreterVarRef> FItems; // oldest first
    // One bit per name hash of the variables (a bit may stay set for a
    // variable gone): a name whose bit is clear is not here.
    uint64_t FNameBits = 0;
    // Name index, built once the list grows beyond a handful of entries.
    std::unordered_map<QString, std::vector<TInterpreterVar *>, TScriptNameHasher, TScriptNameEqual> FIndex;
    bool FIndexed = false;
    bool FUnitNames = false; // some variable was added with a unit name
    // Changes with every change of the list, unique among all lists.
    uint64_t FVersion = NewVarListVersion();
    static uint64_t NewVarListVersion();
};

class TInterpreterFunctionDesc
{
public:
    VarType GetParamType(int i) const { return FParamTypes[size_t(i)]; }
    QString GetParamTypeNames(int i) const { return FParamTypeNames[size_t(i)]; }
    QString GetParamName(int i) const { return FParamNames[size_t(i)]; }
    QString GetDefine() const;

    QString FUnitName;
    QString FIdentifier;
    QString FClassIdentifier;
    int32_t FParamCount = 0;
    TTypeArray FParamTypes{};
    TNameArray FParamTypeNames;
    TNameArray FParamNames;
    VarType FResTyp = 0;
    QString FResTypName;
    TDataTypeRef FResDataType;
    int32_t FPosBeg = 0;
    int32_t FPosEnd = 0;
};

using TIdentifierRef = std::shared_ptr<TInterpreterIdentifier>;
using TIdentifierCompare = std::function<int(const TInterpreterIdentifier *, const TInterpreterIdentifier *)>;

// Three-way, case-insensitive order of names.
int CompareNames(const QString &a, const QString &b);

class TInterpreterIdentifierList
{
public:
    bool Find(const QString &Identifier, int &Index) const;
    virtual void Sort(const TIdentifierCompare &Compare = nullptr);
    TInterpreterIdentifier *IndexOf(const QString &UnitName, const QString &Identifier) const;
    void Add(TIdentifierRef Item) { FItems.push_back(std::move(Item)); }
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    TInterpreterIdentifier *Items(int i) const { return FItems[size_t(i)].get(); }
    const TIdentifierRef &Ref(int i) const { return FItems[size_t(i)]; }
    virtual ~TInterpreterIdentifierList() = default;

    bool FDuplicates = false;

protected:
    std::vector<TIdentifierRef> FItems;
};
