#pragma once
// The registry through which native units, classes, members, functions,
// constants, records, events and external library functions become visible
// to scripts, and its resolution of names.
#include <QHash>
#include <QString>
#include <atomic>
#include <functional>
#include <unordered_map>
#include <memory>
#include <vector>

#include "report/interp/InterpreterArgs.h"
#include "report/interp/InterpreterVars.h"
#include "report/interp/ScriptValues.h"

class TInterpreterExpression;
class TInterpreterEvent;
class TInterpreterAdapter;

// Changes whenever the names any adapter can resolve change; lookups cache
// their misses against it. Read inline: compiled code checks it on every
// unit variable it reaches.
extern std::atomic<uint64_t> GInterpreterNameGeneration;
inline uint64_t InterpreterNameGeneration()
{
    return GInterpreterNameGeneration.load(std::memory_order_relaxed);
}
void BumpInterpreterNameGeneration();

using TInterpreterAdapterGetValue = void (*)(Variant &Value, TInterpreterArgs &Args);
using TInterpreterAdapterSetValue = void (*)(const Variant &Value, TInterpreterArgs &Args);
using TInterpreterGetValue =
    std::function<void(TObject *Sender, const QString &Identifier, Variant &Value, TInterpreterArgs &Args, bool &Done)>;
using TInterpreterSetValue = std::function<void(TObject *Sender, const QString &Identifier, const Variant &Value,
                                                TInterpreterArgs &Args, bool &Done)>;
// Creates a bridge object of one bridge class.
using TInterpreterEventClass = TInterpreterEvent *(*)(TInterpreterExpression *AOwner, TObject *AInstance,
                                                       const QString &AUnitName, const QString &AFunctionName,
                                                       const QString &APropName);

enum TCallConventionItem { ccFastCall, ccStdCall, ccCDecl, ccDynamic, ccVirtual, ccClass };
using TCallConvention = TSet<TCallConventionItem>;

// Type array from a short list; the rest stays 0.
TTypeArray TypeArray(std::initializer_list<VarType> codes);
TNameArray NameArray(std::initializer_list<QString> names);

class TInterpreterMethod : public TInterpreterIdentifier
{
public:
    TClass FClassType = nullptr;
    TParamCount ParamCount = 0;
    TTypeArray ParamTypes{};
    VarType ResTyp = 0;
    TInterpreterAdapterGetValue GetFunc = nullptr;
    TInterpreterAdapterSetValue SetFunc = nullptr;
    int Depth = 0; // class depth, for the descendant-first order
};

class TInterpreterDMethod : public TInterpreterMethod
{
public:
    void *Func = nullptr;
    VarType DResTyp = 0;
    TCallConvention CallConvention;
};

class TInterpreterIntfMethod : public TInterpreterIdentifier
{
public:
    QString IID;
    TParamCount ParamCount = 0;
    TTypeArray ParamTypes{};
    VarType ResTyp = 0;
    TInterpreterAdapterGetValue Func = nullptr;
};

class TInterpreterClass : public TInterpreterIdentifier
{
public:
    using TInterpreterIdentifier::TInterpreterIdentifier;
    TInterpreterVarList FClassFields;
    TClass FClassType = nullptr;
};

class TInterpreterConst : public TInterpreterIdentifier
{
public:
    Variant Value;
};

class TInterpreterRecMethod : public TInterpreterIdentifier
{
public:
    std::shared_ptr<TInterpreterRecord> InterpreterRecord;
    TParamCount ParamCount = 0;
    TTypeArray ParamTypes{};
    VarType ResTyp = 0;
    TInterpreterAdapterGetValue GetFunc = nullptr;
    TInterpreterAdapterSetValue SetFunc = nullptr;
};

class TInterpreterSrcFunction : public TInterpreterIdentifier
{
public:
    TInterpreterSrcFunction() : FFunctionDesc(std::make_unique<TInterpreterFunctionDesc>()) {}
    std::unique_ptr<TInterpreterFunctionDesc> FFunctionDesc;
};

class TInterpreterExtFunction : public TInterpreterSrcFunction
{
public:
    Variant CallDll(TInterpreterArgs &Args) const;
    void *DllInstance = nullptr;
    QString DllName;
    QString FunctionName;
    int32_t FunctionIndex = -1;
};

class TInterpreterEventDesc : public TInterpreterIdentifier
{
public:
    TInterpreterEventClass EventClass = nullptr;
    void (*Code)() = nullptr;
};

// Entry list with a name index for the lookups of sorted lists.
class TInterpreterMethodList : public TInterpreterIdentifierList
{
public:
    // Descendant classes first among equal names.
    void Sort(const TIdentifierCompare &Compare = nullptr) override;
};

// Units a program registers on the first lookup that may reach them rather
// than at start (the script tool loads the code of some only when a script
// names something of theirs). Names tells whether an identifier is one they
// register, of any kind (unit, class, member, function, constant, record,
// record member, event type); PlainNames whether it is one of their plain
// names (classes, constants, functions, external functions: what a lookup
// without owner object may find). Register registers them all; it adds no
// value hook (AddOnGet, AddOnSet).
struct TInterpreterDeferredUnits
{
    bool (*Names)(QStringView Identifier);
    bool (*PlainNames)(QStringView Identifier);
    void (*Register)(TInterpreterAdapter *Adapter);
};

class TInterpreterAdapter : public TObject
{
public:
    // Name -> first index of that name in a sorted list.
    using TNameIndex = std::unordered_map<QString, int, TScriptNameHasher, TScriptNameEqual>;

    explicit TInterpreterAdapter(TInterpreterExpression *AOwner = nullptr);
    ~TInterpreterAdapter() override;

    // Resolution.
    virtual void CheckAction(TInterpreterExpression *Expression, TInterpreterArgs &Args, void *Data);
    virtual bool GetValue(TInterpreterExpression *Expression, const QString &Identifier, Variant &Value,
                          TInterpreterArgs &Args);
    virtual bool SetValue(TInterpreterExpression *Expression, const QString &Identifier, const Variant &Value,
                          TInterpreterArgs &Args);
    virtual bool GetElement(TInterpreterExpression *Expression, const Variant &Variable, Variant &Value,
                            TInterpreterArgs &Args);
    virtual bool SetElement(TInterpreterExpression *Expression, Variant &Variable, const Variant &Value,
                            TInterpreterArgs &Args);
    virtual bool NewRecord(const QString &RecordType, Variant &Value);
    virtual TInterpreterFunctionDesc *FindFunDesc(const QString &UnitName, const QString &Identifier,
                                                  const QString &ClassIdentifier = QString());
    virtual void CurUnitChanged(const QString &NewUnitName, QString &Source);
    virtual bool UnitExists(const QString &Identifier);
    virtual bool IsEvent(TObject *Obj, const QString &Identifier);
    virtual TMethod NewEvent(const QString &UnitName, const QString &FunctionName, const QString &EventType,
                             TInterpreterExpression *AOwner, TObject *AObject, const QString &APropName);
    virtual void AddSrcClass(std::shared_ptr<TInterpreterClass> Item);
    virtual TInterpreterClass *GetSrcClass(const QString &Identifier);
    virtual bool SetRecord(Variant &Value);

    // False when a lookup of Identifier without owner object is sure to
    // find nothing here (no such name and no hooks).
    bool MayKnowPlainName(const QString &Identifier) const;
    // The script variable a plain read or write of Identifier reaches
    // before anything else here (the name is known as a script variable
    // only), or nullptr. Remembered in the caller's Seen for the variable
    // list version and name generation it was found at.
    TInterpreterVar *PlainSrcVar(const QString &Identifier, uint64_t &SeenVersion, uint64_t &SeenGeneration,
                                 TInterpreterVar *&Seen) const
    {
        const uint64_t generation = InterpreterNameGeneration();
        if (SeenVersion != FSrcVarList.Version() || SeenGeneration != generation) {
            Seen = FindPlainSrcVar(Identifier);
            SeenVersion = FSrcVarList.Version();
            SeenGeneration = generation;
        }
        return Seen;
    }

    // Units registered when a lookup first names one of their names, before
    // that lookup answers, and when an object's default indexed member is
    // not found among those registered (they are found by the object's
    // class, first registered first, and the deferred ones come last): every
    // lookup answers as if they had been there from the start. Cleared with
    // the native registrations. Their Register may defer further units
    // (other than themselves) with SetDeferredUnits: a lookup then goes on
    // to those when the name is theirs too, as units registered in stages.
    void SetDeferredUnits(const TInterpreterDeferredUnits *Units) { FDeferred = Units; }
    bool HasDeferredUnits() const { return FDeferred != nullptr; }
    // Registers the deferred units now, once (and only those: what they
    // defer in turn stays deferred); an error of theirs leaves them waiting
    // for the next lookup.
    void RegisterDeferredUnits();

    static void CheckArgs(TInterpreterArgs &Args, TParamCount ParamCount, const TTypeArray &ParamTypes);
    bool GetValueRTTI(const QString &Identifier, Variant &Value, TInterpreterArgs &Args);
    bool SetValueRTTI(const QString &Identifier, const Variant &Value, TInterpreterArgs &Args);

    // Registration.
    virtual void ClearSource();
    virtual void ClearNonSource();
    virtual void Sort();
    virtual void Clear();
    virtual void Assign(TInterpreterAdapter *Source);

    void AddSrcUnit(const QString &Identifier, const QString &Source, const QString &UsesList)
    {
        AddSrcUnitEx(Identifier, Source, UsesList, nullptr);
    }
    virtual void AddSrcUnitEx(const QString &Identifier, const QString &Source, const QString &UsesList, void *Data);
    void AddExtUnit(const QString &Identifier) { AddExtUnitEx(Identifier, nullptr); }
    virtual void AddExtUnitEx(const QString &Identifier, void *Data);
    void AddClass(const QString &UnitName, TClass AClass, const QString &Identifier)
    {
        AddClassEx(UnitName, AClass, Identifier, nullptr);
    }
    virtual void AddClassEx(const QString &UnitName, TClass AClass, const QString &Identifier, void *Data);
    void AddGet(TClass AClass, const QString &Identifier, TInterpreterAdapterGetValue GetFunc, TParamCount ParamCount,
                const TTypeArray &ParamTypes, VarType ResTyp)
    {
        AddGetEx(AClass, Identifier, GetFunc, ParamCount, ParamTypes, ResTyp, nullptr);
    }
    virtual void AddGetEx(TClass AClass, const QString &Identifier, TInterpreterAdapterGetValue GetFunc,
                          TParamCount ParamCount, const TTypeArray &ParamTypes, VarType ResTyp, void *Data);
    void AddSet(TClass AClass, const QString &Identifier, TInterpreterAdapterSetValue SetFunc, TParamCount ParamCount,
                const TTypeArray &ParamTypes)
    {
        AddSetEx(AClass, Identifier, SetFunc, ParamCount, ParamTypes, nullptr);
    }
    virtual void AddSetEx(TClass AClass, const QString &Identifier, TInterpreterAdapterSetValue SetFunc,
                          TParamCount ParamCount, const TTypeArray &ParamTypes, void *Data);
    void AddIGet(TClass AClass, const QString &Identifier, TInterpreterAdapterGetValue GetFunc, TParamCount ParamCount,
                 const TTypeArray &ParamTypes, VarType ResTyp)
    {
        AddIGetEx(AClass, Identifier, GetFunc, ParamCount, ParamTypes, ResTyp, nullptr);
    }
    virtual void AddIGetEx(TClass AClass, const QString &Identifier, TInterpreterAdapterGetValue GetFunc,
                           TParamCount ParamCount, const TTypeArray &ParamTypes, VarType ResTyp, void *Data);
    void AddISet(TClass AClass, const QString &Identifier, TInterpreterAdapterSetValue SetFunc, TParamCount ParamCount,
                 const TTypeArray &ParamTypes)
    {
        AddISetEx(AClass, Identifier, SetFunc, ParamCount, ParamTypes, nullptr);
    }
    virtual void AddISetEx(TClass AClass, const QString &Identifier, TInterpreterAdapterSetValue SetFunc,
                           TParamCount ParamCount, const TTypeArray &ParamTypes, void *Data);
    void AddIDGet(TClass AClass, TInterpreterAdapterGetValue GetFunc, TParamCount ParamCount,
                  const TTypeArray &ParamTypes, VarType ResTyp)
    {
        AddIDGetEx(AClass, GetFunc, ParamCount, ParamTypes, ResTyp, nullptr);
    }
    virtual void AddIDGetEx(TClass AClass, TInterpreterAdapterGetValue GetFunc, TParamCount ParamCount,
                            const TTypeArray &ParamTypes, VarType ResTyp, void *Data);
    void AddIDSet(TClass AClass, TInterpreterAdapterSetValue SetFunc, TParamCount ParamCount,
                  const TTypeArray &ParamTypes)
    {
        AddIDSetEx(AClass, SetFunc, ParamCount, ParamTypes, nullptr);
    }
    virtual void AddIDSetEx(TClass AClass, TInterpreterAdapterSetValue SetFunc, TParamCount ParamCount,
                            const TTypeArray &ParamTypes, void *Data);
    void AddIntfGet(const QString &IID, const QString &Identifier, TInterpreterAdapterGetValue GetFunc,
                    TParamCount ParamCount, const TTypeArray &ParamTypes, VarType ResTyp)
    {
        AddIntfGetEx(IID, Identifier, GetFunc, ParamCount, ParamTypes, ResTyp, nullptr);
    }
    void AddIntfGetEx(const QString &IID, const QString &Identifier, TInterpreterAdapterGetValue GetFunc,
                      TParamCount ParamCount, const TTypeArray &ParamTypes, VarType ResTyp, void *Data);
    void AddDGet(TClass AClass, const QString &Identifier, void *GetFunc, TParamCount ParamCount,
                 const TTypeArray &ParamTypes, VarType ResTyp, TCallConvention CallConvention)
    {
        AddDGetEx(AClass, Identifier, GetFunc, ParamCount, ParamTypes, ResTyp, CallConvention, nullptr);
    }
    virtual void AddDGetEx(TClass AClass, const QString &Identifier, void *GetFunc, TParamCount ParamCount,
                           const TTypeArray &ParamTypes, VarType ResTyp, TCallConvention CallConvention, void *Data);
    void AddFunction(const QString &UnitName, const QString &Identifier, TInterpreterAdapterGetValue GetFunc,
                     TParamCount ParamCount, const TTypeArray &ParamTypes, VarType ResTyp)
    {
        AddFunctionEx(UnitName, Identifier, GetFunc, ParamCount, ParamTypes, ResTyp, nullptr);
    }
    virtual void AddFunctionEx(const QString &UnitName, const QString &Identifier, TInterpreterAdapterGetValue GetFunc,
                               TParamCount ParamCount, const TTypeArray &ParamTypes, VarType ResTyp, void *Data);
    void AddRec(const QString &UnitName, const QString &Identifier, int32_t RecordSize,
                const std::vector<TInterpreterRecField> &Fields, TInterpreterAdapterNewRecord CreateFunc,
                TInterpreterAdapterDisposeRecord DestroyFunc, TInterpreterAdapterCopyRecord CopyFunc)
    {
        AddRecEx(UnitName, Identifier, RecordSize, Fields, CreateFunc, DestroyFunc, CopyFunc, nullptr);
    }
    virtual void AddRecEx(const QString &UnitName, const QString &Identifier, int32_t RecordSize,
                          const std::vector<TInterpreterRecField> &Fields, TInterpreterAdapterNewRecord CreateFunc,
                          TInterpreterAdapterDisposeRecord DestroyFunc, TInterpreterAdapterCopyRecord CopyFunc,
                          void *Data);
    void AddRecGet(const QString &UnitName, const QString &RecordType, const QString &Identifier,
                   TInterpreterAdapterGetValue GetFunc, TParamCount ParamCount, const TTypeArray &ParamTypes,
                   VarType ResTyp)
    {
        AddRecGetEx(UnitName, RecordType, Identifier, GetFunc, ParamCount, ParamTypes, ResTyp, nullptr);
    }
    virtual void AddRecGetEx(const QString &UnitName, const QString &RecordType, const QString &Identifier,
                             TInterpreterAdapterGetValue GetFunc, TParamCount ParamCount, const TTypeArray &ParamTypes,
                             VarType ResTyp, void *Data);
    void AddRecSet(const QString &UnitName, const QString &RecordType, const QString &Identifier,
                   TInterpreterAdapterSetValue SetFunc, TParamCount ParamCount, const TTypeArray &ParamTypes)
    {
        AddRecSetEx(UnitName, RecordType, Identifier, SetFunc, ParamCount, ParamTypes, nullptr);
    }
    virtual void AddRecSetEx(const QString &UnitName, const QString &RecordType, const QString &Identifier,
                             TInterpreterAdapterSetValue SetFunc, TParamCount ParamCount, const TTypeArray &ParamTypes,
                             void *Data);
    void AddConst(const QString &UnitName, const QString &Identifier, const Variant &Value)
    {
        AddConstEx(UnitName, Identifier, Value, nullptr);
    }
    virtual void AddConstEx(const QString &UnitName, const QString &Identifier, const Variant &Value, void *Data);
    void AddExtFun(const QString &UnitName, const QString &Identifier, void *DllInstance, const QString &DllName,
                   const QString &FunctionName, int32_t FunctionIndex, TParamCount ParamCount,
                   const TTypeArray &ParamTypes, VarType ResTyp)
    {
        AddExtFunEx(UnitName, Identifier, DllInstance, DllName, FunctionName, FunctionIndex, ParamCount, ParamTypes,
                    ResTyp, nullptr);
    }
    virtual void AddExtFunEx(const QString &UnitName, const QString &Identifier, void *DllInstance,
                             const QString &DllName, const QString &FunctionName, int32_t FunctionIndex,
                             TParamCount ParamCount, const TTypeArray &ParamTypes, VarType ResTyp, void *Data);
    void AddSrcFun(const QString &UnitName, const QString &Identifier, const QString &ClassIdentifier, int32_t PosBeg,
                   int32_t PosEnd, int32_t ParamCount, const TTypeArray &ParamTypes, const TNameArray &ParamTypeNames,
                   const TNameArray &ParamNames, VarType ResTyp, const QString &ResTypName,
                   const TDataTypeRef &ResDataType)
    {
        AddSrcFunEx(UnitName, Identifier, ClassIdentifier, PosBeg, PosEnd, ParamCount, ParamTypes, ParamTypeNames,
                    ParamNames, ResTyp, ResTypName, ResDataType, nullptr);
    }
    virtual void AddSrcFunEx(const QString &UnitName, const QString &Identifier, const QString &ClassIdentifier,
                             int32_t PosBeg, int32_t PosEnd, int32_t ParamCount, const TTypeArray &ParamTypes,
                             const TNameArray &ParamTypeNames, const TNameArray &ParamNames, VarType ResTyp,
                             const QString &ResTypName, const TDataTypeRef &ResDataType, void *Data);
    void AddHandler(const QString &UnitName, const QString &Identifier, TInterpreterEventClass EventClass,
                    void (*Code)())
    {
        AddHandlerEx(UnitName, Identifier, EventClass, Code, nullptr);
    }
    virtual void AddHandlerEx(const QString &UnitName, const QString &Identifier, TInterpreterEventClass EventClass,
                              void (*Code)(), void *Data);
    void AddEvent(const QString &UnitName, TClass AClass, const QString &Identifier)
    {
        AddEventEx(UnitName, AClass, Identifier, nullptr);
    }
    virtual void AddEventEx(const QString &UnitName, TClass AClass, const QString &Identifier, void *Data);
    virtual void AddSrcVar(const QString &UnitName, const QString &Identifier, const QString &Typ, VarType VTyp,
                           const Variant &Value, const TDataTypeRef &DataType);
    virtual void AddOnGet(const TInterpreterGetValue &Method);
    virtual void AddOnSet(const TInterpreterSetValue &Method);

    // Record types: the first of that name, or nullptr.
    std::shared_ptr<TInterpreterRecord> GetRec(const QString &RecordType) const;
    void AddRecord(std::shared_ptr<TInterpreterRecord> Rec);

    bool DisableExternalFunctions() const { return FDisableExternalFunctions; }
    void SetDisableExternalFunctions(bool Value) { FDisableExternalFunctions = Value; }
    TInterpreterVarList &SrcVarList() { return FSrcVarList; }
    // Changes with every change of the script functions; unique among all
    // adapters, so that a routine found through it may be remembered.
    uint64_t SrcFunVersion() const { return FSrcFunVersion; }
    TInterpreterExpression *Owner() const { return FOwner; }

    TInterpreterExpression *FOwner = nullptr;
    TInterpreterIdentifierList FSrcUnitList;
    TInterpreterIdentifierList FExtUnitList;
    // Adds a property or method entry to one of the accessor lists, which
    // then want sorting again.
    void AddAccessor(TInterpreterMethodList &List, std::shared_ptr<TInterpreterMethod> Method);
    TInterpreterMethodList FGetList;
    TInterpreterMethodList FSetList;
    TInterpreterMethodList FIGetList;
    TInterpreterMethodList FISetList;
    TInterpreterIdentifierList FIDGetList;
    TInterpreterIdentifierList FIDSetList;
    TInterpreterIdentifierList FIntfGetList;
    TInterpreterIdentifierList FDirectGetList;
    TInterpreterIdentifierList FClassList;
    TInterpreterIdentifierList FConstList;
    TInterpreterMethodList FFunctionList;
    TInterpreterIdentifierList FRecordList;
    TInterpreterIdentifierList FRecordGetList;
    TInterpreterIdentifierList FRecordSetList;
    std::vector<TInterpreterGetValue> FOnGetList;
    std::vector<TInterpreterSetValue> FOnSetList;
    TInterpreterIdentifierList FSrcFunctionList;
    TInterpreterIdentifierList FExtFunctionList;
    TInterpreterIdentifierList FEventHandlerList;
    TInterpreterIdentifierList FEventList;
    TInterpreterVarList FSrcVarList;
    TInterpreterIdentifierList FSrcClassList;
    bool FDisableExternalFunctions = false;
    bool FSorted = false;

private:
    // The default-property handler for an element of Variable (the setter
    // when Write), its object put in Args and the arguments checked;
    // nullptr when Variable's class has none.
    TInterpreterMethod *ElementMethod(TInterpreterExpression *Expression, const Variant &Variable,
                                      TInterpreterArgs &Args, bool Write);
    bool NativeCall(TInterpreterExpression *Expression, const QString &Identifier, TInterpreterMethod *M,
                    Variant &Value, TInterpreterArgs &Args);
    bool FindGetter(TInterpreterExpression *Expression, TInterpreterMethodList &List, const QString &Identifier,
                    Variant &Value, TInterpreterArgs &Args);
    bool DirectMethod(TInterpreterExpression *Expression, const QString &Identifier, Variant &Value,
                      TInterpreterArgs &Args);
    bool RecordGet(const QString &Identifier, Variant &Value, TInterpreterArgs &Args);
    bool RecordSet(const QString &Identifier, const Variant &Value, TInterpreterArgs &Args);
    bool ClassLookup(TInterpreterExpression *Expression, const QString &Identifier, Variant &Value,
                     TInterpreterArgs &Args);
    void IndexNames();
    // Registers the deferred units when Identifier is one of their names
    // (with Plain, one of their plain names).
    void NeedName(QStringView Identifier, bool Plain = false) const
    {
        while (FDeferred && (Plain ? FDeferred->PlainNames : FDeferred->Names)(Identifier))
            const_cast<TInterpreterAdapter *>(this)->RegisterDeferredUnits();
    }
    const TInterpreterDeferredUnits *FDeferred = nullptr;
    TInterpreterVar *FindPlainSrcVar(const QString &Identifier) const;
    enum TNameKind { nkType = 1, nkClass = 2, nkConst = 4, nkFunction = 8, nkExtFunction = 16, nkSrcVar = 32,
                     nkSrcUnit = 64 };
    void NoteName(const QString &Name, int Kind)
    {
        FNames[Name] |= Kind;
        BumpInterpreterNameGeneration();
    }
    void RebuildNames();
    // Names a lookup without owner object can find here (classes,
    // constants, functions, external functions, script variables and
    // units), so that a miss costs one hash lookup.
    std::unordered_map<QString, int, TScriptNameHasher, TScriptNameEqual> FNames;

    // Name -> first index in the sorted lists, rebuilt by Sort.
    TNameIndex FGetIndex, FSetIndex, FIGetIndex, FISetIndex, FClassIndex, FConstIndex, FFunctionIndex;
    // Script functions by name (newest last), rebuilt on change.
    std::unordered_map<QString, std::vector<TInterpreterFunctionDesc *>, TScriptNameHasher, TScriptNameEqual> FSrcFunIndex;
    uint64_t FSrcFunVersion = NewSrcFunVersion();
    static uint64_t NewSrcFunVersion();
};

// A record field's value and a store into it, by the field's type code;
// handled is false for codes that hold no value.
Variant InterpreterReadField(const char *rec, const TInterpreterRecField &f, bool &handled);
bool InterpreterWriteField(char *rec, const TInterpreterRecField &f, const Variant &value);

// The process-wide adapter every binding registers into.
TInterpreterAdapter *GlobalInterpreterAdapter();

// Whether scripts may call functions of shared libraries. Such a call runs
// native code with the user's rights, so a template's script may not make
// it unless the user allowed it: the host answers through its policy (the
// library's settings file, a tool's --allow-externals). Without a policy
// nothing is allowed. A refused call is error 62 naming the function and
// the setting; the library is not even loaded.
using TInterpreterExternalsPolicy = bool (*)();
void SetInterpreterExternalsPolicy(TInterpreterExternalsPolicy Policy);
bool InterpreterExternalsAllowed();

// Calls of functions in dynamic libraries.
Variant CallDll(const QString &DllName, const QString &FuncName, TInterpreterArgs &Args, const TTypeArray &ParamDesc,
                int32_t ParamCount, VarType ResTyp);
Variant CallDllIns(void *Instance, const QString &FuncName, TInterpreterArgs &Args, const TTypeArray &ParamDesc,
                   int32_t ParamCount, VarType ResTyp);
// libffi, which makes the calls, is opened at the first one rather than
// linked; while it cannot be opened a call fails as error 201, the message
// naming the library and why. Tests name another file to open here (the
// next call opens it anew).
void SetInterpreterCallLibraryFile(const QString &File);

// The "System" array functions Length, SetLength, Low, High,
// DeleteFromArray and InsertIntoArray, and the exception classes scripts
// raise and catch.
void RegisterInterpreterSystem(TInterpreterAdapter *Adapter);
