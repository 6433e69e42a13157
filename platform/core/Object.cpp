/*
 * Gives objects run-time class information and access to their properties by name. A class's
 * property table is filled by its definer on first use, and lookups walk from the class up to its
 * ancestors. Access by name goes through Require to a TPropInfo and then to the accessor of its
 * kind, raising EPropertyError when the property is missing, of another kind or read-only;
 * GetPropValue and SetPropValue choose that accessor from the type's kind. Type infos and
 * registered classes sit in two process-wide catalogues, each behind its own lock and searched by
 * case-folded name.
 */
#include "platform/core/Object.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

#include "platform/core/NameCompare.h"
#include "platform/core/SysUtils.h"

namespace {

// Catalogue of named type infos. Entries are never removed, so pointers
// stay valid for the life of the process.
struct TypeCatalogue
{
    std::mutex Lock;
    // A deque, because adding at its end leaves existing elements where they are; the maps below
    // and the callers hold pointers into it, which a growing vector would break.
    std::deque<TTypeInfo> Store;
    QHash<QString, const TTypeInfo *> ByName;
    // Keyed by class rather than by name, so a class has its own info even when another type
    // already holds its name.
    std::map<TClass, const TTypeInfo *> ByClass;

    static TypeCatalogue &Instance()
    {
        // Built on the first call, so code that runs during static initialisation can use the
        // catalogue whatever order the source files are initialised in.
        static TypeCatalogue c;
        return c;
    }

    // Returns the type already known under info.Name, or adds info.
    const TTypeInfo *Intern(TTypeInfo info)
    {
        std::lock_guard<std::mutex> g(Lock);
        const QString key = CaseFoldName(info.Name);
        // The first definition of a name wins. A later one is dropped even if its range or element
        // names differ, so callers must use the returned pointer and not assume it describes what
        // they passed.
        if (auto it = ByName.constFind(key); it != ByName.constEnd())
            return it.value();
        Store.push_back(std::move(info));
        const TTypeInfo *p = &Store.back();
        ByName.insert(key, p);
        return p;
    }

    const TTypeInfo *ForClass(TClass cls)
    {
        std::lock_guard<std::mutex> g(Lock);
        if (auto it = ByClass.find(cls); it != ByClass.end())
            return it->second;
        TTypeInfo info;
        info.Kind = tkClass;
        info.Name = cls->ClassName();
        info.ClassType = cls;
        Store.push_back(std::move(info));
        const TTypeInfo *p = &Store.back();
        ByClass.emplace(cls, p);
        // A class type is also found by name unless another type took it.
        const QString key = CaseFoldName(p->Name);
        // A name already taken keeps its meaning for Find; the class is then reached through
        // ForClass only.
        if (!ByName.contains(key))
            ByName.insert(key, p);
        return p;
    }

    const TTypeInfo *Find(const QString &name)
    {
        std::lock_guard<std::mutex> g(Lock);
        return ByName.value(CaseFoldName(name), nullptr);
    }
};

struct ClassCatalogue
{
    std::mutex Lock;
    QHash<QString, TClass> ByName;

    static ClassCatalogue &Instance()
    {
        static ClassCatalogue c;
        return c;
    }
};

[[noreturn]] void UnknownProperty(const QString &name)
{
    throw EPropertyError(QStringLiteral("Property %1 does not exist").arg(name));
}

[[noreturn]] void InvalidType(const TPropInfo *prop)
{
    throw EPropertyError(
        QStringLiteral("Invalid property type: %1").arg(prop->PropType ? prop->PropType->Name : QString()));
}

[[noreturn]] void ReadOnly(const TPropInfo *prop)
{
    throw EPropertyError(QStringLiteral("Property %1 is read-only").arg(prop->Name));
}

const TPropInfo *CheckProp(const TPropInfo *prop)
{
    if (!prop)
        throw EPropertyError(QStringLiteral("Invalid property"));
    return prop;
}

// The accessor of one kind (GetFloat, GetStr, ...) of a property that must be
// of that kind.
template <typename F>
const F &Reader(const TPropInfo *prop, F TPropInfo::*get)
{
    CheckProp(prop);
    // The accessors that are filled in tell a property's kind here: without the requested getter,
    // the request counts as a type error.
    if (!(prop->*get))
        InvalidType(prop);
    return prop->*get;
}

// The setter of a property of the getter's kind that must also be writable.
template <typename G, typename F>
const F &Writer(const TPropInfo *prop, G TPropInfo::*get, F TPropInfo::*set)
{
    // The kind is checked before the setter, so a wrong kind is reported as an invalid type and
    // not as a read-only property.
    Reader(prop, get);
    if (!(prop->*set))
        ReadOnly(prop);
    return prop->*set;
}

const TPropInfo *Require(TObject *obj, const QString &name)
{
    // A null object is reported in the same way as an unknown name.
    const TPropInfo *p = obj ? GetPropInfo(obj, name) : nullptr;
    if (!p)
        UnknownProperty(name);
    return p;
}

// The enumeration that names the values of an enumeration or set type.
const TTypeInfo *EnumOf(const TTypeInfo *type)
{
    if (type && type->Kind == tkSet)
        return type->CompType;
    return type;
}

// Checks enumerations against their own bounds and sets against the bounds of their elements.
// Other kinds pass, so a setter that needs a narrower integer range must check it itself.
void CheckOrdRange(const TPropInfo *prop, int64_t value)
{
    const TTypeInfo *t = prop->PropType;
    if (t->Kind == tkEnumeration) {
        if (value < t->MinValue || value > t->MaxValue)
            throw ERangeError(QStringLiteral("Range check error"));
    } else if (t->Kind == tkSet && t->CompType) {
        const int64_t hi = t->CompType->MaxValue;
        // With elements 0 to 2, hi is 2 and value >> 3 must be 0: the mask 7 passes and 8 raises.
        // The unsigned cast makes a negative value fail too, as its high bits are set. An hi of 63
        // is left out because every bit is then in use and a shift by 64 is undefined.
        if (hi < 63 && (static_cast<uint64_t>(value) >> (hi + 1)) != 0)
            throw ERangeError(QStringLiteral("Range check error"));
    }
}

} // namespace

// ---------------------------------------------------------------------------
// TObject

TClass TObject::StaticClass()
{
    // The address of this one object is the identity of the class: InheritsFrom and the catalogues
    // compare TClass pointers, not names.
    static const TClassInfo info("TObject", nullptr, dq_detail::FactoryFor<TObject>(), nullptr, sizeof(TObject));
    return &info;
}

QString TObject::ClassName() const
{
    return ClassType()->ClassName();
}

TClass TObject::ClassParent() const
{
    return ClassType()->ClassParent();
}

bool TObject::InheritsFrom(TClass cls) const
{
    return ClassType()->InheritsFrom(cls);
}

namespace {

// Guards of one object may be taken on several threads (a worker beside the
// interface thread); its block must still be made once, or guards holding a
// second block would read a destroyed object as alive. One lock of a few,
// by the object's address: every object takes it when it is destroyed, and
// threads that each free their own objects should not wait for each other.
std::mutex &ControlBlockLock(const void *Object)
{
    // A cache line each, or threads taking neighbouring locks would still
    // pass the line between them.
    struct alignas(64) Stripe
    {
        std::mutex Lock;
    };
    static Stripe locks[64];
    // The low six bits are dropped because they vary only within one 64-byte block. An object at
    // 0x1040 gives 65, and 65 % 64 picks lock 1. Unrelated objects may share a lock, which costs
    // waiting but changes no result.
    return locks[(reinterpret_cast<uintptr_t>(Object) >> 6) % 64].Lock;
}

} // namespace

std::shared_ptr<TObjectControlBlock> TObject::ControlBlock() const
{
    // Creation and reuse happen under the same lock, so two threads asking at once receive the
    // same block.
    std::lock_guard<std::mutex> g(ControlBlockLock(this));
    if (!FControl) {
        FControl = std::make_shared<TObjectControlBlock>();
        // Set once the block exists. From then on MarkDestroyed no longer takes its early way out
        // and looks at FControl under the lock.
        FControlMade.store(true, std::memory_order_release);
    }
    return FControl;
}

void TObject::MarkDestroyed() const
{
    // Most objects never had a guard: they end without taking a lock
    // (pages of objects are freed on several threads at once). A guard
    // taken while the object ends would be a fault of its own.
    if (!FControlMade.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> g(ControlBlockLock(this));
    // The block is shared with the guards and outlives the object, so they can still read the flag
    // afterwards. A second call, as when a descendant's destructor has marked the object already,
    // stores the same value again.
    if (FControl)
        FControl->Alive.store(false, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// TClassInfo

TClassInfo::TClassInfo(const char *name, TClass parent, Factory factory, PropDefiner definer, size_t instanceSize)
    : FName(QString::fromUtf8(name)), FParent(parent), FFactory(factory), FDefiner(definer),
      FInstanceSize(instanceSize)
{
}

// A class counts as inheriting from itself, and a null cls gives false.
bool TClassInfo::InheritsFrom(TClass cls) const
{
    for (TClass c = this; c; c = c->FParent)
        if (c == cls)
            return true;
    return false;
}

TObject *TClassInfo::Create(TComponent *owner) const
{
    // A class without a factory is treated as abstract.
    if (!FFactory)
        throw EInvalidOperation(QStringLiteral("Cannot create an instance of abstract class %1").arg(FName));
    return FFactory(owner);
}

void TClassInfo::EnsureProps() const
{
    // The table is built when properties are first asked for, by one thread while others wait. A
    // definer must not query the properties of the class it is defining, since that would enter
    // the same once-flag again.
    std::call_once(FPropsOnce, [this] {
        if (FDefiner)
            FDefiner(const_cast<TClassInfo &>(*this));
        FIndex.reserve(FProps.size());
        // The index stores positions in FProps beside the folded names, and leaves FProps itself
        // in the order of declaration for OwnProps.
        for (int i = 0; i < static_cast<int>(FProps.size()); ++i)
            FIndex.emplace_back(CaseFoldName(FProps[i].Name), i);
        // Stable, so that of two declarations of one name the first wins.
        std::stable_sort(FIndex.begin(), FIndex.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
    });
}

const std::vector<TPropInfo> &TClassInfo::OwnProps() const
{
    EnsureProps();
    return FProps;
}

std::vector<const TPropInfo *> TClassInfo::AllProps() const
{
    std::vector<TClass> chain;
    // Collected from this class upward and walked backward below, so the properties of ancestors
    // come first. If the parent has Name and Tag, and this class redeclares Tag and adds Color,
    // the result is Name, this class's Tag, Color.
    for (TClass c = this; c; c = c->FParent)
        chain.push_back(c);
    std::vector<const TPropInfo *> result;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        for (const TPropInfo &p : (*it)->OwnProps()) {
            // A redeclaration in a descendant takes the inherited slot.
            auto same = std::find_if(result.begin(), result.end(),
                                     [&](const TPropInfo *q) { return Cmp(q->Name, p.Name); });
            if (same != result.end())
                *same = &p;
            else
                result.push_back(&p);
        }
    }
    return result;
}

const TPropInfo *TClassInfo::FindProp(const QString &name) const
{
    const QString key = CaseFoldName(name);
    // Starts at the most derived class, so a redeclared property hides the inherited one, in
    // agreement with AllProps.
    for (TClass c = this; c; c = c->FParent) {
        c->EnsureProps();
        // lower_bound lands on the first of equal names, which the stable sort made the one
        // declared first.
        auto it = std::lower_bound(c->FIndex.begin(), c->FIndex.end(), key,
                                   [](const auto &e, const QString &k) { return e.first < k; });
        if (it != c->FIndex.end() && it->first == key)
            return &c->FProps[it->second];
    }
    return nullptr;
}

TPropInfo &TClassInfo::AddProp(TPropInfo info)
{
    // For use by the definer while the table is being built. Growing the vector may move its
    // elements, so the returned reference holds only until the next AddProp, and an addition after
    // EnsureProps would miss the index and could invalidate pointers already handed out.
    FProps.push_back(std::move(info));
    return FProps.back();
}

bool TPropInfo::IsReadable() const
{
    return GetOrd || GetFloat || GetStr || GetObj || GetMethod || GetVar;
}

bool TPropInfo::IsWritable() const
{
    return SetOrd || SetFloat || SetStr || SetObj || SetMethod || SetVar;
}

// ---------------------------------------------------------------------------
// Class catalogue

void RegisterClass(TClass cls)
{
    if (!cls)
        return;
    auto &cat = ClassCatalogue::Instance();
    std::lock_guard<std::mutex> g(cat.Lock);
    const QString key = CaseFoldName(cls->ClassName());
    auto it = cat.ByName.constFind(key);
    if (it != cat.ByName.constEnd()) {
        // Registering the same class again does nothing; only a different class under the same
        // folded name raises.
        if (it.value() == cls)
            return;
        throw EInvalidOperation(QStringLiteral("A class named %1 already exists").arg(cls->ClassName()));
    }
    cat.ByName.insert(key, cls);
}

void RegisterClasses(std::initializer_list<TClass> classes)
{
    // Classes are registered one at a time, so when one clashes those before it stay registered.
    for (TClass c : classes)
        RegisterClass(c);
}

void UnRegisterClass(TClass cls)
{
    if (!cls)
        return;
    auto &cat = ClassCatalogue::Instance();
    std::lock_guard<std::mutex> g(cat.Lock);
    const QString key = CaseFoldName(cls->ClassName());
    // The name is removed only if it belongs to this very class; a different class registered
    // under it is left alone.
    if (cat.ByName.value(key) == cls)
        cat.ByName.remove(key);
}

TClass GetClass(const QString &name)
{
    auto &cat = ClassCatalogue::Instance();
    std::lock_guard<std::mutex> g(cat.Lock);
    return cat.ByName.value(CaseFoldName(name), nullptr);
}

TClass FindClass(const QString &name)
{
    // GetClass answers null for an unknown name; this form is for callers that need the class and
    // would rather have the exception.
    TClass c = GetClass(name);
    if (!c)
        throw EClassNotFound(QStringLiteral("Class %1 not found").arg(name));
    return c;
}

// ---------------------------------------------------------------------------
// Type infos

namespace {
TTypeInfo OrdInfo(TTypeKind kind, const QString &name, int64_t lo, int64_t hi, TOrdType ord)
{
    TTypeInfo t;
    t.Kind = kind;
    t.Name = name;
    t.MinValue = lo;
    t.MaxValue = hi;
    t.OrdType = ord;
    return t;
}
} // namespace

const TTypeInfo *TypeInfoInteger()
{
    // The static keeps the interned pointer, so the catalogue's lock is taken on the first call
    // only. The other TypeInfo functions below work the same way.
    static const TTypeInfo *t =
        TypeCatalogue::Instance().Intern(OrdInfo(tkInteger, QStringLiteral("Integer"), INT32_MIN, INT32_MAX, otSLong));
    return t;
}

const TTypeInfo *TypeInfoCardinal()
{
    static const TTypeInfo *t =
        TypeCatalogue::Instance().Intern(OrdInfo(tkInteger, QStringLiteral("Cardinal"), 0, UINT32_MAX, otULong));
    return t;
}

const TTypeInfo *TypeInfoInt64()
{
    static const TTypeInfo *t =
        TypeCatalogue::Instance().Intern(OrdInfo(tkInt64, QStringLiteral("Int64"), INT64_MIN, INT64_MAX, otSLong));
    return t;
}

const TTypeInfo *TypeInfoBoolean()
{
    // Boolean is an enumeration with False as 0 and True as 1. GetPropValue recognises it by
    // comparing with this pointer.
    static const TTypeInfo *t = EnumTypeInfo(QStringLiteral("Boolean"), {QStringLiteral("False"), QStringLiteral("True")});
    return t;
}

const TTypeInfo *TypeInfoChar()
{
    static const TTypeInfo *t =
        TypeCatalogue::Instance().Intern(OrdInfo(tkWChar, QStringLiteral("Char"), 0, 0xFFFF, otUWord));
    return t;
}

const TTypeInfo *TypeInfoDouble()
{
    static const TTypeInfo *t = FloatTypeInfo(QStringLiteral("Double"), ftDouble);
    return t;
}

const TTypeInfo *TypeInfoExtended()
{
    static const TTypeInfo *t = FloatTypeInfo(QStringLiteral("Extended"), ftExtended);
    return t;
}

const TTypeInfo *TypeInfoString()
{
    static const TTypeInfo *t = StringTypeInfo(QStringLiteral("String"), tkUString);
    return t;
}

const TTypeInfo *TypeInfoWideString()
{
    static const TTypeInfo *t = StringTypeInfo(QStringLiteral("WideString"), tkWString);
    return t;
}

const TTypeInfo *TypeInfoVariant()
{
    static const TTypeInfo *t = [] {
        TTypeInfo info;
        info.Kind = tkVariant;
        info.Name = QStringLiteral("Variant");
        return TypeCatalogue::Instance().Intern(std::move(info));
    }();
    return t;
}

const TTypeInfo *TypeInfoNotifyEvent()
{
    static const TTypeInfo *t =
        MethodTypeInfo(QStringLiteral("TNotifyEvent"), {{QStringLiteral("Sender"), 0, QStringLiteral("TObject")}});
    return t;
}

const TTypeInfo *TypeInfoComponentName()
{
    static const TTypeInfo *t = StringTypeInfo(QStringLiteral("TComponentName"), tkUString);
    return t;
}

const TTypeInfo *TypeInfoCaption()
{
    static const TTypeInfo *t = StringTypeInfo(QStringLiteral("TCaption"), tkUString);
    return t;
}

const TTypeInfo *TypeInfoImeName()
{
    static const TTypeInfo *t = StringTypeInfo(QStringLiteral("TImeName"), tkUString);
    return t;
}

const TTypeInfo *TypeInfoDate()
{
    static const TTypeInfo *t = FloatTypeInfo(QStringLiteral("TDate"), ftDouble);
    return t;
}

const TTypeInfo *TypeInfoTime()
{
    static const TTypeInfo *t = FloatTypeInfo(QStringLiteral("TTime"), ftDouble);
    return t;
}

const TTypeInfo *TypeInfoDateTime()
{
    static const TTypeInfo *t = FloatTypeInfo(QStringLiteral("TDateTime"), ftDouble);
    return t;
}

const TTypeInfo *TypeInfoModalResult()
{
    static const TTypeInfo *t = IntegerTypeInfo(QStringLiteral("TModalResult"));
    return t;
}

const TTypeInfo *TypeInfoCursor()
{
    static const TTypeInfo *t = IntegerTypeInfo(QStringLiteral("TCursor"), INT16_MIN, INT16_MAX, otSWord);
    return t;
}

const TTypeInfo *TypeInfoTabOrder()
{
    static const TTypeInfo *t = IntegerTypeInfo(QStringLiteral("TTabOrder"), -1, INT16_MAX, otSWord);
    return t;
}

const TTypeInfo *TypeInfoShortCut()
{
    static const TTypeInfo *t = IntegerTypeInfo(QStringLiteral("TShortCut"), 0, UINT16_MAX, otUWord);
    return t;
}

const TTypeInfo *IntegerTypeInfo(const QString &name, int64_t minValue, int64_t maxValue, TOrdType ordType)
{
    return TypeCatalogue::Instance().Intern(OrdInfo(tkInteger, name, minValue, maxValue, ordType));
}

const TTypeInfo *EnumTypeInfo(const QString &name, const QStringList &names)
{
    // Values are numbered from 0, so up to 256 names fit an unsigned byte (0 to 255) and 257 need
    // a word. An empty list gives a maximum of -1, which leaves no value in range.
    TTypeInfo t = OrdInfo(tkEnumeration, name, 0, names.size() - 1, names.size() <= 256 ? otUByte : otUWord);
    t.EnumNames = names;
    return TypeCatalogue::Instance().Intern(std::move(t));
}

const TTypeInfo *SetTypeInfo(const QString &name, const TTypeInfo *compType)
{
    // A set is kept as an int64_t mask in which element n is bit n, so elements must lie in 0 to
    // 63.
    if (!compType || compType->MinValue < 0 || compType->MaxValue > 63)
        throw EInvalidOperation(QStringLiteral("Invalid set element type for %1").arg(name));
    // The set's own bounds stay 0; CheckOrdRange takes the limits from CompType instead.
    TTypeInfo t = OrdInfo(tkSet, name, 0, 0, otULong);
    t.CompType = compType;
    return TypeCatalogue::Instance().Intern(std::move(t));
}

const TTypeInfo *FloatTypeInfo(const QString &name, TFloatType floatType)
{
    TTypeInfo t;
    t.Kind = tkFloat;
    t.Name = name;
    t.FloatType = floatType;
    return TypeCatalogue::Instance().Intern(std::move(t));
}

const TTypeInfo *StringTypeInfo(const QString &name, TTypeKind kind)
{
    TTypeInfo t;
    t.Kind = kind;
    t.Name = name;
    return TypeCatalogue::Instance().Intern(std::move(t));
}

const TTypeInfo *ClassTypeInfo(TClass cls)
{
    if (!cls)
        throw EInvalidOperation(QStringLiteral("Class type without a class"));
    return TypeCatalogue::Instance().ForClass(cls);
}

const TTypeInfo *MethodTypeInfo(const QString &name, std::vector<TParamInfo> params, const QString &resultType)
{
    TTypeInfo t;
    t.Kind = tkMethod;
    t.Name = name;
    // An empty result type is what makes the method a procedure.
    t.MethodKind = resultType.isEmpty() ? mkProcedure : mkFunction;
    t.Params = std::move(params);
    t.ResultType = resultType;
    return TypeCatalogue::Instance().Intern(std::move(t));
}

const TTypeInfo *FindTypeInfo(const QString &name)
{
    return TypeCatalogue::Instance().Find(name);
}

QString GetEnumName(const TTypeInfo *type, int64_t value)
{
    // For a set type this moves on to its element type, so value is then the number of one element
    // and not a mask.
    type = EnumOf(type);
    if (!type || type->Kind != tkEnumeration || value < type->MinValue || value > type->MaxValue)
        return QString();
    const int64_t i = value - type->MinValue;
    // The range may be wider than the list of names; a value without a name gives an empty string,
    // like one out of range.
    return i < type->EnumNames.size() ? type->EnumNames.at(static_cast<qsizetype>(i)) : QString();
}

int64_t GetEnumValue(const TTypeInfo *type, const QString &name)
{
    type = EnumOf(type);
    if (!type || type->Kind != tkEnumeration)
        return -1;
    // The search ignores case, and the first match wins.
    for (qsizetype i = 0; i < type->EnumNames.size(); ++i)
        if (Cmp(type->EnumNames.at(i), name))
            return type->MinValue + i;
    return -1;
}

// ---------------------------------------------------------------------------
// Property access

const TPropInfo *GetPropInfo(TClass cls, const QString &name)
{
    return cls ? cls->FindProp(name) : nullptr;
}

const TPropInfo *GetPropInfo(const TObject *obj, const QString &name)
{
    return obj ? obj->ClassType()->FindProp(name) : nullptr;
}

std::vector<const TPropInfo *> GetPropList(TClass cls, TTypeKinds kinds, bool sortByName)
{
    std::vector<const TPropInfo *> result;
    if (!cls)
        return result;
    // Without sorting, the result keeps the order of AllProps: ancestors first, each class in its
    // order of declaration.
    for (const TPropInfo *p : cls->AllProps())
        if (kinds.Contains(p->Kind()))
            result.push_back(p);
    if (sortByName)
        std::stable_sort(result.begin(), result.end(), [](const TPropInfo *a, const TPropInfo *b) {
            return AnsiCompareText(a->Name, b->Name) < 0;
        });
    return result;
}

std::vector<const TPropInfo *> GetPropList(const TObject *obj, TTypeKinds kinds, bool sortByName)
{
    return obj ? GetPropList(obj->ClassType(), kinds, sortByName) : std::vector<const TPropInfo *>();
}

bool IsPublishedProp(const TObject *obj, const QString &name)
{
    return GetPropInfo(obj, name) != nullptr;
}

bool PropIsType(const TObject *obj, const QString &name, TTypeKind kind)
{
    const TPropInfo *p = GetPropInfo(obj, name);
    if (!p)
        UnknownProperty(name);
    return p->Kind() == kind;
}

int64_t GetOrdProp(TObject *obj, const TPropInfo *prop)
{
    CheckProp(prop);
    if (prop->GetOrd)
        return prop->GetOrd(obj);
    // Object references travel as ordinals for the inspector.
    if (prop->GetObj)
        return static_cast<int64_t>(reinterpret_cast<intptr_t>(prop->GetObj(obj)));
    // Never returns, which is why no value follows.
    InvalidType(prop);
}

void SetOrdProp(TObject *obj, const TPropInfo *prop, int64_t value)
{
    CheckProp(prop);
    // The getter decides whether the property is ordinal. A missing setter is reported next, then
    // a value out of range, so the setter is not called with a value CheckOrdRange refuses.
    if (prop->GetOrd) {
        if (!prop->SetOrd)
            ReadOnly(prop);
        CheckOrdRange(prop, value);
        prop->SetOrd(obj, value);
        return;
    }
    // Never turn an arbitrary number into an object pointer; only nil.
    if (prop->Kind() == tkClass && value == 0) {
        // Goes through SetObjectProp, so clearing a read-only reference still raises.
        SetObjectProp(obj, prop, nullptr);
        return;
    }
    InvalidType(prop);
}

double GetFloatProp(TObject *obj, const TPropInfo *prop)
{
    // Reader returns the accessor itself after its checks, and the second pair of parentheses
    // calls it. The typed getters and setters below follow the same pattern.
    return Reader(prop, &TPropInfo::GetFloat)(obj);
}

void SetFloatProp(TObject *obj, const TPropInfo *prop, double value)
{
    Writer(prop, &TPropInfo::GetFloat, &TPropInfo::SetFloat)(obj, value);
}

QString GetStrProp(TObject *obj, const TPropInfo *prop)
{
    return Reader(prop, &TPropInfo::GetStr)(obj);
}

void SetStrProp(TObject *obj, const TPropInfo *prop, const QString &value)
{
    Writer(prop, &TPropInfo::GetStr, &TPropInfo::SetStr)(obj, value);
}

TObject *GetObjectProp(TObject *obj, const TPropInfo *prop)
{
    return Reader(prop, &TPropInfo::GetObj)(obj);
}

void SetObjectProp(TObject *obj, const TPropInfo *prop, TObject *value)
{
    Writer(prop, &TPropInfo::GetObj, &TPropInfo::SetObj)(obj, value);
}

TMethod GetMethodProp(TObject *obj, const TPropInfo *prop)
{
    return Reader(prop, &TPropInfo::GetMethod)(obj);
}

void SetMethodProp(TObject *obj, const TPropInfo *prop, const TMethod &value)
{
    Writer(prop, &TPropInfo::GetMethod, &TPropInfo::SetMethod)(obj, value);
}

// The overloads by name look the property up with Require and pass on to the ones above. Code that
// reads one property of many objects of a class can keep the TPropInfo and save the repeated
// lookup.
int64_t GetOrdProp(TObject *obj, const QString &name) { return GetOrdProp(obj, Require(obj, name)); }
void SetOrdProp(TObject *obj, const QString &name, int64_t value) { SetOrdProp(obj, Require(obj, name), value); }
double GetFloatProp(TObject *obj, const QString &name) { return GetFloatProp(obj, Require(obj, name)); }
void SetFloatProp(TObject *obj, const QString &name, double value) { SetFloatProp(obj, Require(obj, name), value); }
QString GetStrProp(TObject *obj, const QString &name) { return GetStrProp(obj, Require(obj, name)); }
void SetStrProp(TObject *obj, const QString &name, const QString &value) { SetStrProp(obj, Require(obj, name), value); }
TObject *GetObjectProp(TObject *obj, const QString &name) { return GetObjectProp(obj, Require(obj, name)); }
void SetObjectProp(TObject *obj, const QString &name, TObject *value) { SetObjectProp(obj, Require(obj, name), value); }
TMethod GetMethodProp(TObject *obj, const QString &name) { return GetMethodProp(obj, Require(obj, name)); }
void SetMethodProp(TObject *obj, const QString &name, const TMethod &value)
{
    SetMethodProp(obj, Require(obj, name), value);
}

QString GetEnumProp(TObject *obj, const QString &name)
{
    const TPropInfo *p = Require(obj, name);
    // A value outside the enumeration gives an empty string, not an exception.
    return GetEnumName(p->PropType, GetOrdProp(obj, p));
}

void SetEnumProp(TObject *obj, const QString &name, const QString &value)
{
    const TPropInfo *p = Require(obj, name);
    const int64_t v = GetEnumValue(p->PropType, value);
    // GetEnumValue answers -1 for an unknown name, which must not reach the setter as a value.
    if (v < 0)
        throw EPropertyConvertError(QStringLiteral("Invalid property element: %1").arg(value));
    SetOrdProp(obj, p, v);
}

QString SetToString(const TTypeInfo *setType, int64_t value, bool brackets)
{
    QStringList parts;
    const TTypeInfo *comp = EnumOf(setType);
    if (comp && comp->Kind == tkEnumeration)
        for (int64_t i = comp->MinValue; i <= comp->MaxValue && i < 64; ++i)
            if ((static_cast<uint64_t>(value) >> i) & 1u)
                parts << GetEnumName(comp, i);
    QString s = parts.join(u',');
    return brackets ? QLatin1Char('[') + s + QLatin1Char(']') : s;
}

int64_t StringToSet(const TTypeInfo *setType, const QString &value)
{
    QString s = value.trimmed();
    // Each bracket is optional on its own, so the text from SetToString is accepted with or
    // without them. Blank text and "[]" give the empty set.
    if (s.startsWith(u'['))
        s.remove(0, 1);
    if (s.endsWith(u']'))
        s.chop(1);
    uint64_t bits = 0;
    for (const QString &part : s.split(u',', Qt::SkipEmptyParts)) {
        const QString item = part.trimmed();
        if (item.isEmpty())
            continue;
        const int64_t v = GetEnumValue(setType, item);
        // The second test matters when a plain enumeration with more than 64 names is passed in: a
        // shift by 64 or more is undefined.
        if (v < 0 || v > 63)
            throw EPropertyConvertError(QStringLiteral("Invalid property element: %1").arg(item));
        // With elements A, B and C, "[A, C]" gives 1 | 4 = 5. A repeated name sets the same bit
        // again and changes nothing.
        bits |= uint64_t(1) << v;
    }
    return static_cast<int64_t>(bits);
}

QString GetSetProp(TObject *obj, const QString &name, bool brackets)
{
    const TPropInfo *p = Require(obj, name);
    return SetToString(p->PropType, GetOrdProp(obj, p), brackets);
}

void SetSetProp(TObject *obj, const QString &name, const QString &value)
{
    const TPropInfo *p = Require(obj, name);
    // The text is converted in full before the setter is called, so an unknown element leaves the
    // property as it was.
    SetOrdProp(obj, p, StringToSet(p->PropType, value));
}

// ---------------------------------------------------------------------------
// Variant access

Variant GetVariantProp(TObject *obj, const TPropInfo *prop)
{
    return Reader(prop, &TPropInfo::GetVar)(obj);
}

void SetVariantProp(TObject *obj, const TPropInfo *prop, const Variant &value)
{
    Writer(prop, &TPropInfo::GetVar, &TPropInfo::SetVar)(obj, value);
}

Variant GetVariantProp(TObject *obj, const QString &name) { return GetVariantProp(obj, Require(obj, name)); }
void SetVariantProp(TObject *obj, const QString &name, const Variant &value)
{
    SetVariantProp(obj, Require(obj, name), value);
}

namespace {

// A number for an ordinal property: booleans count 1 or 0, fractions are
// cut toward zero, and values beyond Int64 are refused rather than wrapped.
int64_t VariantToOrdinal(const Variant &value)
{
    if (value.Type() == varBoolean)
        return value.AsBoolean() ? 1 : 0;
    if (VarIsOrdinal(value))
        return value.AsInt64();
    const double d = std::trunc(value.AsDouble());
    // The upper bound is exclusive because 2^63 is exact as a double while the largest Int64 is
    // not. Writing the test as a negated range also refuses NaN, for which both comparisons are
    // false. A fraction such as -2.7 has become -2 by now.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        throw EVariantOverflowError(QStringLiteral("Arithmetic overflow converting a value to Int64"));
    return static_cast<int64_t>(d);
}

Variant OrdinalVariant(const TTypeInfo *type, int64_t v)
{
    // Picks the narrowest fitting form: for an Integer property 5 becomes a signed 32-bit value,
    // while 5 from a Cardinal becomes an unsigned one. 3000000000 fits only unsigned 32 bits, and
    // -3000000000 needs 64.
    if (type->Kind == tkInt64 || v < INT32_MIN || v > UINT32_MAX)
        return Variant(v);
    if (v > INT32_MAX || type->OrdType == otULong)
        return Variant(static_cast<uint32_t>(v));
    return Variant(static_cast<int32_t>(v));
}

} // namespace

// preferStrings affects only enumerations and sets, which then come back as names; other kinds
// ignore it.
Variant GetPropValue(TObject *obj, const QString &name, bool preferStrings)
{
    const TPropInfo *p = Require(obj, name);
    const TTypeInfo *t = p->PropType;
    switch (t->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkInt64:
        return OrdinalVariant(t, GetOrdProp(obj, p));
    case tkEnumeration: {
        const int64_t v = GetOrdProp(obj, p);
        if (preferStrings)
            return Variant(GetEnumName(t, v));
        // Comparing pointers is enough because the catalogue holds one info per name. Other
        // enumerations come back as numbers.
        if (t == TypeInfoBoolean())
            return Variant(v != 0);
        return OrdinalVariant(t, v);
    }
    case tkSet: {
        const int64_t v = GetOrdProp(obj, p);
        if (preferStrings)
            return Variant(SetToString(t, v));
        return OrdinalVariant(t, v);
    }
    case tkClass:
        // The reference comes back as the object's address in a number. It carries no guard and
        // does not keep the object alive, and SetPropValue does not accept it back.
        return Variant(static_cast<int64_t>(reinterpret_cast<intptr_t>(GetObjectProp(obj, p))));
    case tkFloat:
        return Variant(GetFloatProp(obj, p));
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
        return Variant(GetStrProp(obj, p));
    case tkVariant:
        return GetVariantProp(obj, p);
    case tkMethod:
        // A method property yields the name of its type, not the handler assigned to it, and no
        // getter is called.
        return Variant(t->Name);
    default:
        InvalidType(p);
    }
}

void SetPropValue(TObject *obj, const QString &name, const Variant &value)
{
    const TPropInfo *p = Require(obj, name);
    const TTypeInfo *t = p->PropType;
    switch (t->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkInt64:
        SetOrdProp(obj, p, VariantToOrdinal(value));
        return;
    case tkEnumeration:
        // Text must be the name of an element. A number written as text, such as "1", is looked up
        // as a name too and raises unless an element is called that.
        if (value.IsString()) {
            const QString text = value.AsString();
            const int64_t v = GetEnumValue(t, text);
            if (v < 0)
                throw EPropertyConvertError(QStringLiteral("Invalid property element: %1").arg(text));
            SetOrdProp(obj, p, v);
        } else {
            SetOrdProp(obj, p, VariantToOrdinal(value));
        }
        return;
    case tkSet:
        // An ordinal is taken as the mask itself, so 5 means elements 0 and 2. Other values,
        // booleans among them, are turned into text and read as a list of names.
        if (VarIsOrdinal(value) && value.Type() != varBoolean)
            SetOrdProp(obj, p, value.AsInt64());
        else
            SetOrdProp(obj, p, StringToSet(t, VarToStr(value)));
        return;
    case tkFloat:
        SetFloatProp(obj, p, value.AsDouble());
        return;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
        SetStrProp(obj, p, VarToStr(value));
        return;
    case tkVariant:
        SetVariantProp(obj, p, value);
        return;
    // Object and method properties end here, so they cannot be set through a Variant;
    // SetObjectProp and SetMethodProp are the ways to set them.
    default:
        InvalidType(p);
    }
}
