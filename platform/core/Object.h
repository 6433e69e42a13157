#pragma once
// Root object, metaclasses and published-property reflection.
//
// Every class that scripts, the streaming system or the property inspector
// can see derives from TObject and declares its metaclass with DQ_CLASS.
// Published properties are listed once per class in its .cpp:
//
//     class TFoo : public TPersistent
//     {
//         DQ_CLASS(TFoo, TPersistent)
//     public:
//         int GetWidth() const;
//         void SetWidth(int);
//         TNotifyEvent FOnChange;
//     };
//
//     DQ_BEGIN_CLASS(TFoo)
//         DQ_PROP_INT("Width", GetWidth, SetWidth, 0);
//         b.Event("OnChange", TypeInfoNotifyEvent(), &TFoo::FOnChange);
//     DQ_END_CLASS
//
// Inside DQ_BEGIN_CLASS/DQ_END_CLASS a builder named `b` (TPropBuilder<Cls>)
// adds properties; the list is built on first use, so a property may name
// any other class without regard to static initialisation order.
#include <QString>
#include <QStringList>

#include <atomic>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/core/Variant.h"

class TObject;
class TComponent;
struct TClassInfo;
struct TTypeInfo;
struct TPropInfo;

using TClass = const TClassInfo *;

// ---------------------------------------------------------------------------
// Small set type over an enumeration (bit i = element i), the shape the
// platform's published sets have. Reflection reads and writes it as an
// ordinal.
template <class E>
class TSet
{
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items)
    {
        for (E e : items)
            Include(e);
    }
    static constexpr TSet FromOrd(uint64_t bits)
    {
        TSet s;
        s.FBits = bits;
        return s;
    }
    constexpr uint64_t ToOrd() const { return FBits; }
    constexpr bool Contains(E e) const { return (FBits >> Bit(e)) & 1u; }
    constexpr TSet &Include(E e)
    {
        FBits |= uint64_t(1) << Bit(e);
        return *this;
    }
    constexpr TSet &Exclude(E e)
    {
        FBits &= ~(uint64_t(1) << Bit(e));
        return *this;
    }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr TSet operator+(TSet o) const { return FromOrd(FBits | o.FBits); }
    constexpr TSet operator-(TSet o) const { return FromOrd(FBits & ~o.FBits); }
    constexpr TSet operator*(TSet o) const { return FromOrd(FBits & o.FBits); }
    constexpr bool operator==(const TSet &) const = default;

private:
    static constexpr unsigned Bit(E e) { return static_cast<unsigned>(e) & 63u; }
    uint64_t FBits = 0;
};

// ---------------------------------------------------------------------------
// Method pointers (events). Code is a plain function taking the receiving
// object first; TEvent casts it back to its real signature.
struct TMethod
{
    void (*Code)() = nullptr;
    TObject *Data = nullptr;

    explicit operator bool() const { return Code != nullptr; }
    bool operator==(const TMethod &o) const { return Code == o.Code && Data == o.Data; }
};

// Typed event holder; an unassigned event does nothing when called.
template <class... Args>
class TEvent
{
public:
    using Signature = void (*)(TObject *, Args...);

    TEvent() = default;
    TEvent(const TMethod &m) : FMethod(m) {}
    TEvent(std::nullptr_t) {}
    TEvent &operator=(const TMethod &m)
    {
        FMethod = m;
        return *this;
    }
    TEvent &operator=(std::nullptr_t)
    {
        FMethod = TMethod{};
        return *this;
    }

    const TMethod &Method() const { return FMethod; }
    explicit operator bool() const { return FMethod.Code != nullptr; }
    bool operator==(const TEvent &o) const { return FMethod == o.FMethod; }

    void operator()(Args... args) const
    {
        if (FMethod.Code)
            reinterpret_cast<Signature>(FMethod.Code)(FMethod.Data, std::forward<Args>(args)...);
    }

private:
    TMethod FMethod;
};

using TNotifyEvent = TEvent<TObject *>;

namespace dq_detail {
template <auto Fn>
struct MethodTrampoline;

template <class C, class... Args, void (C::*Fn)(Args...)>
struct MethodTrampoline<Fn>
{
    static void Call(TObject *data, Args... args)
    {
        (static_cast<C *>(data)->*Fn)(std::forward<Args>(args)...);
    }
    using Class = C;
};
} // namespace dq_detail

// TMethod for obj->Fn(...): MakeMethod<&TForm1::Button1Click>(form).
template <auto Fn>
TMethod MakeMethod(typename dq_detail::MethodTrampoline<Fn>::Class *obj)
{
    TMethod m;
    m.Code = reinterpret_cast<void (*)()>(&dq_detail::MethodTrampoline<Fn>::Call);
    m.Data = obj;
    return m;
}

// ---------------------------------------------------------------------------
// Guarded references. An object's control block exists only once someone
// guards it; the object clears Alive as it is destroyed.
struct TObjectControlBlock
{
    std::atomic<bool> Alive{true};
};

class TObject
{
public:
    TObject() = default;
    TObject(const TObject &) = delete;
    TObject &operator=(const TObject &) = delete;
    // Inline: objects are made and freed by the thousand (a prepared page's
    // objects and all their parts), and most never had a guard.
    virtual ~TObject()
    {
        if (FControlMade.load(std::memory_order_acquire))
            MarkDestroyed();
    }

    static TClass StaticClass();
    virtual TClass ClassType() const { return StaticClass(); }
    QString ClassName() const;
    TClass ClassParent() const;
    bool InheritsFrom(TClass cls) const;

    // Shared with guards; created on first request.
    std::shared_ptr<TObjectControlBlock> ControlBlock() const;

protected:
    // Makes guards read null from now on; called as early in destruction
    // as the class hierarchy allows (TComponent does it before it frees
    // its children).
    void MarkDestroyed() const;

private:
    mutable std::shared_ptr<TObjectControlBlock> FControl;
    // Set (under the lock) once FControl was made.
    mutable std::atomic<bool> FControlMade{false};
};

// An object that its owner keeps inside itself for the owner's whole life:
// the member a std::unique_ptr would hold, without an allocation of its
// own. It reads like that pointer (->, *, get()) and, like it, hands out
// a non-const object from a const owner.
template <class T>
class TOwnedInline
{
public:
    template <class... Args>
    explicit TOwnedInline(Args &&...A) : FValue(std::forward<Args>(A)...)
    {
    }
    TOwnedInline(const TOwnedInline &) = delete;
    TOwnedInline &operator=(const TOwnedInline &) = delete;

    T *get() const { return &FValue; }
    T *operator->() const { return &FValue; }
    T &operator*() const { return FValue; }
    explicit operator bool() const { return true; }

private:
    mutable T FValue;
};

// Non-owning reference that reads as null once its target is destroyed.
template <class T>
class TObjectRef
{
public:
    TObjectRef() = default;
    TObjectRef(std::nullptr_t) {}
    TObjectRef(T *obj) { Reset(obj); }

    void Reset(T *obj = nullptr)
    {
        FPtr = obj;
        FBlock = obj ? static_cast<const TObject *>(obj)->ControlBlock() : nullptr;
    }
    TObjectRef &operator=(T *obj)
    {
        Reset(obj);
        return *this;
    }
    T *Get() const { return FBlock && FBlock->Alive.load(std::memory_order_acquire) ? FPtr : nullptr; }
    T *operator->() const { return Get(); }
    T &operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // Compares as the pointer it reads.
    operator T *() const { return Get(); }

private:
    T *FPtr = nullptr;
    std::shared_ptr<TObjectControlBlock> FBlock;
};

// ---------------------------------------------------------------------------
// Type information.

enum TTypeKind {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString,
    tkWString,
    tkVariant,
    tkArray,
    tkRecord,
    tkInterface,
    tkInt64,
    tkDynArray,
    tkUString,
    tkClassRef,
    tkPointer,
    tkProcedure,
};
using TTypeKinds = TSet<TTypeKind>;
// Every kind, as the property inspector asks for them.
inline constexpr TTypeKinds tkAny = TTypeKinds::FromOrd((uint64_t(1) << (tkProcedure + 1)) - 1);
inline constexpr TTypeKinds tkOrdinal = {tkInteger, tkChar, tkEnumeration, tkSet, tkWChar, tkInt64};
inline constexpr TTypeKinds tkStrings = {tkString, tkLString, tkWString, tkUString};

// Storage of ordinals; otULong marks unsigned 32-bit values.
enum TOrdType { otSByte, otUByte, otSWord, otUWord, otSLong, otULong };
enum TFloatType { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

enum TParamFlag { pfVar = 1, pfConst = 2, pfArray = 4, pfAddress = 8, pfReference = 16, pfOut = 32 };

enum TMethodKind { mkProcedure, mkFunction };

struct TParamInfo
{
    QString Name;
    unsigned Flags = 0; // TParamFlag bits
    QString TypeName;
};

struct TTypeInfo
{
    TTypeKind Kind = tkUnknown;
    QString Name;
    // Ordinals and enumerations.
    TOrdType OrdType = otSLong;
    int64_t MinValue = 0;
    int64_t MaxValue = 0;
    QStringList EnumNames; // tkEnumeration: names for MinValue..MaxValue
    // tkFloat.
    TFloatType FloatType = ftDouble;
    // tkSet: the element enumeration.
    const TTypeInfo *CompType = nullptr;
    // tkClass.
    TClass ClassType = nullptr;
    // tkMethod.
    TMethodKind MethodKind = mkProcedure;
    std::vector<TParamInfo> Params;
    QString ResultType;
};

// Type infos live for the whole process; these return stable pointers.
// Named types are kept in a catalogue: asking again for a name returns the
// first definition.
const TTypeInfo *TypeInfoInteger();     // "Integer"
const TTypeInfo *TypeInfoCardinal();    // "Cardinal"
const TTypeInfo *TypeInfoInt64();       // "Int64"
const TTypeInfo *TypeInfoBoolean();     // "Boolean": False, True
const TTypeInfo *TypeInfoChar();        // "Char" (a UTF-16 unit)
const TTypeInfo *TypeInfoDouble();      // "Double"
const TTypeInfo *TypeInfoExtended();    // "Extended"
const TTypeInfo *TypeInfoString();      // "String"
const TTypeInfo *TypeInfoWideString();  // "WideString"
const TTypeInfo *TypeInfoVariant();     // "Variant"
const TTypeInfo *TypeInfoNotifyEvent(); // "TNotifyEvent": procedure(Sender: TObject)
// Named types the property inspector tells apart by identity, each its own
// descriptor over the base kind.
const TTypeInfo *TypeInfoComponentName(); // "TComponentName" (string)
const TTypeInfo *TypeInfoCaption();       // "TCaption" (string)
const TTypeInfo *TypeInfoImeName();       // "TImeName" (string)
const TTypeInfo *TypeInfoDate();          // "TDate" (float, days)
const TTypeInfo *TypeInfoTime();          // "TTime" (float, fraction of a day)
const TTypeInfo *TypeInfoDateTime();      // "TDateTime" (float)
const TTypeInfo *TypeInfoModalResult();   // "TModalResult": Integer range
const TTypeInfo *TypeInfoCursor();        // "TCursor": -32768..32767
const TTypeInfo *TypeInfoTabOrder();      // "TTabOrder": -1..32767
const TTypeInfo *TypeInfoShortCut();      // "TShortCut": 0..65535

const TTypeInfo *IntegerTypeInfo(const QString &name, int64_t minValue = INT32_MIN, int64_t maxValue = INT32_MAX,
                                 TOrdType ordType = otSLong);
const TTypeInfo *EnumTypeInfo(const QString &name, const QStringList &names);
// Elements are the values of compType (an enumeration of at most 64 values).
const TTypeInfo *SetTypeInfo(const QString &name, const TTypeInfo *compType);
const TTypeInfo *FloatTypeInfo(const QString &name, TFloatType floatType = ftDouble);
const TTypeInfo *StringTypeInfo(const QString &name, TTypeKind kind = tkUString);
const TTypeInfo *ClassTypeInfo(TClass cls);
const TTypeInfo *MethodTypeInfo(const QString &name, std::vector<TParamInfo> params,
                                const QString &resultType = QString());
// Any type defined above, by name (case-insensitive); null if unknown.
const TTypeInfo *FindTypeInfo(const QString &name);

// Enumeration names (case-insensitive lookup); -1 when unknown. Names of a
// set type resolve through its element type.
QString GetEnumName(const TTypeInfo *type, int64_t value);
int64_t GetEnumValue(const TTypeInfo *type, const QString &name);

// ---------------------------------------------------------------------------
// Published properties.

struct TPropInfo
{
    QString Name;
    const TTypeInfo *PropType = nullptr;
    TClass DeclaringClass = nullptr;
    std::optional<int64_t> Default; // ordinal properties only
    bool Stored = true;
    std::function<bool(TObject *)> IsStored; // overrides Stored when set

    // One getter/setter pair is set, by kind (ordinal covers integer, char,
    // enumeration, set and int64 kinds). A missing setter makes the
    // property read-only.
    std::function<int64_t(TObject *)> GetOrd;
    std::function<void(TObject *, int64_t)> SetOrd;
    std::function<double(TObject *)> GetFloat;
    std::function<void(TObject *, double)> SetFloat;
    std::function<QString(TObject *)> GetStr;
    std::function<void(TObject *, const QString &)> SetStr;
    std::function<TObject *(TObject *)> GetObj;
    std::function<void(TObject *, TObject *)> SetObj;
    std::function<TMethod(TObject *)> GetMethod;
    std::function<void(TObject *, const TMethod &)> SetMethod;
    std::function<Variant(TObject *)> GetVar;
    std::function<void(TObject *, const Variant &)> SetVar;

    TTypeKind Kind() const { return PropType ? PropType->Kind : tkUnknown; }
    bool IsReadable() const;
    bool IsWritable() const;
    bool IsStoredFor(TObject *obj) const { return IsStored ? IsStored(obj) : Stored; }
};

struct TClassInfo
{
    using Factory = TObject *(*)(TComponent *owner);
    using PropDefiner = void (*)(TClassInfo &);

    TClassInfo(const char *name, TClass parent, Factory factory, PropDefiner definer, size_t instanceSize = 0);
    TClassInfo(const TClassInfo &) = delete;
    TClassInfo &operator=(const TClassInfo &) = delete;

    QString ClassName() const { return FName; }
    TClass ClassParent() const { return FParent; }
    bool InheritsFrom(TClass cls) const;
    bool CanCreate() const { return FFactory != nullptr; }
    // Bytes of one instance (0 for a class described without its C++ type).
    size_t InstanceSize() const { return FInstanceSize; }
    // Creates an instance as the class's constructor would: a component
    // gets `owner` (which then owns it); other classes ignore it. Without
    // an owner the caller owns the result. Raises EInvalidOperation for
    // abstract classes.
    TObject *Create(TComponent *owner = nullptr) const;

    // Properties declared by this class only, in declaration order.
    const std::vector<TPropInfo> &OwnProps() const;
    // Properties of the whole chain, parents first.
    std::vector<const TPropInfo *> AllProps() const;
    // Case-insensitive lookup along the parent chain (the most derived
    // declaration wins); null if none.
    const TPropInfo *FindProp(const QString &name) const;

    // Used by the property builder.
    TPropInfo &AddProp(TPropInfo info);

private:
    QString FName;
    TClass FParent;
    Factory FFactory;
    PropDefiner FDefiner;
    size_t FInstanceSize;
    void EnsureProps() const;

    mutable std::once_flag FPropsOnce;
    mutable std::vector<TPropInfo> FProps;
    mutable std::vector<std::pair<QString, int>> FIndex; // folded name -> FProps index, sorted
};

// Process-wide class catalogue (for streaming and scripts). Registering the
// same class twice is harmless; a different class with a taken name raises
// EInvalidOperation.
void RegisterClass(TClass cls);
void RegisterClasses(std::initializer_list<TClass> classes);
void UnRegisterClass(TClass cls);
TClass GetClass(const QString &name);  // null when unknown
TClass FindClass(const QString &name); // raises EClassNotFound "Class %s not found"

DQ_DECLARE_EXCEPTION(EClassNotFound, Exception)
// A text that names no element of an enumeration or set.
DQ_DECLARE_EXCEPTION(EPropertyConvertError, Exception)

// ---------------------------------------------------------------------------
// Free accessors. GetPropInfo returns null for unknown names; the accessors
// by name raise EPropertyError "Property %s does not exist". Reading or
// writing a property through an accessor of another kind raises
// EPropertyError "Invalid property type: %s"; writing a read-only one
// "Property %s is read-only". Writing an enumeration or set value outside
// its type raises ERangeError.

const TPropInfo *GetPropInfo(TClass cls, const QString &name);
const TPropInfo *GetPropInfo(const TObject *obj, const QString &name);
// Properties of the given kinds, parents first (or sorted by name).
std::vector<const TPropInfo *> GetPropList(TClass cls, TTypeKinds kinds = tkAny, bool sortByName = false);
std::vector<const TPropInfo *> GetPropList(const TObject *obj, TTypeKinds kinds = tkAny, bool sortByName = false);
bool IsPublishedProp(const TObject *obj, const QString &name);
bool PropIsType(const TObject *obj, const QString &name, TTypeKind kind);

int64_t GetOrdProp(TObject *obj, const TPropInfo *prop);
void SetOrdProp(TObject *obj, const TPropInfo *prop, int64_t value);
double GetFloatProp(TObject *obj, const TPropInfo *prop);
void SetFloatProp(TObject *obj, const TPropInfo *prop, double value);
QString GetStrProp(TObject *obj, const TPropInfo *prop);
void SetStrProp(TObject *obj, const TPropInfo *prop, const QString &value);
TObject *GetObjectProp(TObject *obj, const TPropInfo *prop);
void SetObjectProp(TObject *obj, const TPropInfo *prop, TObject *value);
TMethod GetMethodProp(TObject *obj, const TPropInfo *prop);
void SetMethodProp(TObject *obj, const TPropInfo *prop, const TMethod &value);
Variant GetVariantProp(TObject *obj, const TPropInfo *prop);
void SetVariantProp(TObject *obj, const TPropInfo *prop, const Variant &value);

int64_t GetOrdProp(TObject *obj, const QString &name);
void SetOrdProp(TObject *obj, const QString &name, int64_t value);
double GetFloatProp(TObject *obj, const QString &name);
void SetFloatProp(TObject *obj, const QString &name, double value);
QString GetStrProp(TObject *obj, const QString &name);
void SetStrProp(TObject *obj, const QString &name, const QString &value);
TObject *GetObjectProp(TObject *obj, const QString &name);
void SetObjectProp(TObject *obj, const QString &name, TObject *value);
TMethod GetMethodProp(TObject *obj, const QString &name);
void SetMethodProp(TObject *obj, const QString &name, const TMethod &value);
Variant GetVariantProp(TObject *obj, const QString &name);
void SetVariantProp(TObject *obj, const QString &name, const Variant &value);

// Enumeration and set values by name as text ("taCenter", "[fsBold,fsItalic]").
QString GetEnumProp(TObject *obj, const QString &name);
void SetEnumProp(TObject *obj, const QString &name, const QString &value);
QString GetSetProp(TObject *obj, const QString &name, bool brackets = false);
void SetSetProp(TObject *obj, const QString &name, const QString &value);
QString SetToString(const TTypeInfo *setType, int64_t value, bool brackets = false);
int64_t StringToSet(const TTypeInfo *setType, const QString &value);

// Property value as a Variant: integers and characters as integers,
// enumerations and sets by name when preferStrings (otherwise Boolean as a
// boolean, others as their ordinal), floats, strings, variants, Int64;
// a class property as the object's address in an Int64; an event property
// as the name of its event type. Other kinds raise EPropertyError.
Variant GetPropValue(TObject *obj, const QString &name, bool preferStrings = true);
// Writes by kind: numbers are truncated toward zero (a boolean counts 1 or
// 0); an enumeration also takes a name, a set an integer mask or a text
// like "[fsBold,fsItalic]"; strings take the value's text (Null gives "");
// a variant property takes the value as it is. Class and event properties
// raise EPropertyError (use SetObjectProp and SetMethodProp).
void SetPropValue(TObject *obj, const QString &name, const Variant &value);

// ---------------------------------------------------------------------------
// Property builder.

namespace dq_detail {

template <class T>
struct SetterArg;
template <class C, class R, class A>
struct SetterArg<R (C::*)(A)>
{
    using type = std::remove_cvref_t<A>;
};
template <class C, class R, class A>
struct SetterArg<R (C::*)(A) const>
{
    using type = std::remove_cvref_t<A>;
};
template <class C, class R, class O, class A>
struct SetterArg<R (C::*)(O, A) const> // lambda operator()(obj, value)
{
    using type = std::remove_cvref_t<A>;
};
template <class C, class R, class O, class A>
struct SetterArg<R (C::*)(O, A)>
{
    using type = std::remove_cvref_t<A>;
};
template <class C, class M>
struct SetterArg<M C::*>
{
    using type = std::remove_cvref_t<M>;
};

template <class S>
struct SetterArgOf
{
    using type = typename SetterArg<decltype(&S::operator())>::type;
};
template <class S>
    requires std::is_member_pointer_v<S>
struct SetterArgOf<S>
{
    using type = typename SetterArg<S>::type;
};

template <class T, class G>
decltype(auto) InvokeGet(const G &g, T &obj)
{
    if constexpr (std::is_member_object_pointer_v<G>)
        return (obj.*g);
    else
        return std::invoke(g, obj);
}

template <class T, class S, class V>
void InvokeSet(const S &s, T &obj, V &&v)
{
    if constexpr (std::is_member_object_pointer_v<S>)
        obj.*s = std::forward<V>(v);
    else
        std::invoke(s, obj, std::forward<V>(v));
}

template <class X>
int64_t ToOrd(const X &v)
{
    if constexpr (requires { v.ToOrd(); })
        return static_cast<int64_t>(v.ToOrd());
    else if constexpr (requires { v.toInt(); })
        return static_cast<int64_t>(v.toInt());
    else if constexpr (std::is_same_v<X, QChar>)
        return v.unicode();
    else
        return static_cast<int64_t>(v);
}

template <class X>
X FromOrd(int64_t v)
{
    if constexpr (requires { X::FromOrd(uint64_t(0)); })
        return X::FromOrd(static_cast<uint64_t>(v));
    else if constexpr (requires { X::fromInt(0); })
        return X::fromInt(static_cast<int>(v));
    else if constexpr (std::is_same_v<X, QChar>)
        return QChar(static_cast<char16_t>(v));
    else if constexpr (std::is_same_v<X, bool>)
        return v != 0;
    else
        return static_cast<X>(v);
}

template <class T>
T *Cast(TObject *obj)
{
    return static_cast<T *>(obj);
}

template <class T>
TObject *(*FactoryFor())(TComponent *)
{
    if constexpr (std::is_abstract_v<T>)
        return nullptr;
    else if constexpr (std::is_base_of_v<TComponent, T> && std::is_constructible_v<T, TComponent *>)
        return [](TComponent *owner) -> TObject * { return new T(owner); };
    else if constexpr (std::is_default_constructible_v<T>)
        return [](TComponent *) -> TObject * { return new T(); };
    else
        return nullptr;
}

} // namespace dq_detail

// Adds published properties of class T. Getters may be member functions,
// data member pointers or callables taking T&; setters the same (a callable
// takes T& and the value), or nullptr for read-only properties.
template <class T>
class TPropBuilder
{
public:
    explicit TPropBuilder(TClassInfo &cls) : FClass(cls) {}

    template <class G, class S>
    TPropInfo &Ord(const QString &name, const TTypeInfo *type, G get, S set,
                   std::optional<int64_t> def = std::nullopt)
    {
        TPropInfo p = Start(name, type);
        p.Default = def;
        p.GetOrd = [get](TObject *o) { return dq_detail::ToOrd(dq_detail::InvokeGet(get, *dq_detail::Cast<T>(o))); };
        if constexpr (!std::is_null_pointer_v<S>) {
            using A = typename dq_detail::SetterArgOf<S>::type;
            p.SetOrd = [set](TObject *o, int64_t v) {
                dq_detail::InvokeSet(set, *dq_detail::Cast<T>(o), dq_detail::FromOrd<A>(v));
            };
        }
        return FClass.AddProp(std::move(p));
    }
    template <class G, class S>
    TPropInfo &Int(const QString &name, G get, S set, std::optional<int64_t> def = std::nullopt)
    {
        return Ord(name, TypeInfoInteger(), get, set, def);
    }
    template <class G, class S>
    TPropInfo &Bool(const QString &name, G get, S set, std::optional<bool> def = std::nullopt)
    {
        return Ord(name, TypeInfoBoolean(), get, set,
                   def ? std::optional<int64_t>(*def ? 1 : 0) : std::nullopt);
    }
    template <class G, class S>
    TPropInfo &Float(const QString &name, G get, S set, const TTypeInfo *type = TypeInfoDouble())
    {
        TPropInfo p = Start(name, type);
        p.GetFloat = [get](TObject *o) { return static_cast<double>(dq_detail::InvokeGet(get, *dq_detail::Cast<T>(o))); };
        if constexpr (!std::is_null_pointer_v<S>) {
            using A = typename dq_detail::SetterArgOf<S>::type;
            p.SetFloat = [set](TObject *o, double v) {
                dq_detail::InvokeSet(set, *dq_detail::Cast<T>(o), static_cast<A>(v));
            };
        }
        return FClass.AddProp(std::move(p));
    }
    template <class G, class S>
    TPropInfo &Str(const QString &name, G get, S set, const TTypeInfo *type = TypeInfoString())
    {
        TPropInfo p = Start(name, type);
        p.GetStr = [get](TObject *o) { return QString(dq_detail::InvokeGet(get, *dq_detail::Cast<T>(o))); };
        if constexpr (!std::is_null_pointer_v<S>)
            p.SetStr = [set](TObject *o, const QString &v) { dq_detail::InvokeSet(set, *dq_detail::Cast<T>(o), v); };
        return FClass.AddProp(std::move(p));
    }
    // Class-typed property; the getter returns a pointer to (a subclass of)
    // TObject. A setter receives the typed pointer; an object of another
    // class raises EInvalidCast "Invalid class typecast".
    template <class G, class S>
    TPropInfo &Obj(const QString &name, TClass cls, G get, S set)
    {
        TPropInfo p = Start(name, ClassTypeInfo(cls));
        p.GetObj = [get](TObject *o) -> TObject * {
            auto &&r = dq_detail::InvokeGet(get, *dq_detail::Cast<T>(o));
            if constexpr (requires { r.Get(); })
                return r.Get(); // guarded reference
            else if constexpr (requires { r.get(); })
                return r.get(); // owning pointer
            else
                return r;
        };
        if constexpr (!std::is_null_pointer_v<S>) {
            using A = typename dq_detail::SetterArgOf<S>::type;
            p.SetObj = [set, cls](TObject *o, TObject *v) {
                if (v && !v->InheritsFrom(cls))
                    throw EInvalidCast(QStringLiteral("Invalid class typecast"));
                if constexpr (std::is_pointer_v<A>)
                    dq_detail::InvokeSet(set, *dq_detail::Cast<T>(o), static_cast<A>(v));
                else
                    dq_detail::InvokeSet(set, *dq_detail::Cast<T>(o), v);
            };
        }
        return FClass.AddProp(std::move(p));
    }
    // Event property stored in a TEvent member.
    template <class... Args>
    TPropInfo &Event(const QString &name, const TTypeInfo *type, TEvent<Args...> T::*field)
    {
        TPropInfo p = Start(name, type);
        p.GetMethod = [field](TObject *o) { return (dq_detail::Cast<T>(o)->*field).Method(); };
        p.SetMethod = [field](TObject *o, const TMethod &m) { dq_detail::Cast<T>(o)->*field = m; };
        return FClass.AddProp(std::move(p));
    }
    template <class G, class S>
    TPropInfo &Method(const QString &name, const TTypeInfo *type, G get, S set)
    {
        TPropInfo p = Start(name, type);
        p.GetMethod = [get](TObject *o) { return TMethod(dq_detail::InvokeGet(get, *dq_detail::Cast<T>(o))); };
        if constexpr (!std::is_null_pointer_v<S>)
            p.SetMethod = [set](TObject *o, const TMethod &m) { dq_detail::InvokeSet(set, *dq_detail::Cast<T>(o), m); };
        return FClass.AddProp(std::move(p));
    }
    template <class G, class S>
    TPropInfo &Var(const QString &name, G get, S set)
    {
        TPropInfo p = Start(name, TypeInfoVariant());
        p.GetVar = [get](TObject *o) { return Variant(dq_detail::InvokeGet(get, *dq_detail::Cast<T>(o))); };
        if constexpr (!std::is_null_pointer_v<S>)
            p.SetVar = [set](TObject *o, const Variant &v) { dq_detail::InvokeSet(set, *dq_detail::Cast<T>(o), v); };
        return FClass.AddProp(std::move(p));
    }

private:
    TPropInfo Start(const QString &name, const TTypeInfo *type)
    {
        TPropInfo p;
        p.Name = name;
        p.PropType = type;
        p.DeclaringClass = T::StaticClass();
        return p;
    }
    TClassInfo &FClass;
};

// ---------------------------------------------------------------------------
// Declaration macros. DQ_CLASS goes first in the class body and leaves the
// access at private, like the default of a class.
#define DQ_CLASS(Cls, Parent)                                                  \
public:                                                                        \
    using inherited = Parent;                                                  \
    static TClass StaticClass();                                               \
    TClass ClassType() const override { return Cls::StaticClass(); }           \
    static void DqDefineProps(TClassInfo &dqClassInfo);                        \
                                                                               \
private:

#define DQ_BEGIN_CLASS(Cls)                                                    \
    TClass Cls::StaticClass()                                                  \
    {                                                                          \
        static const TClassInfo info(#Cls, Cls::inherited::StaticClass(),      \
                                     ::dq_detail::FactoryFor<Cls>(),           \
                                     &Cls::DqDefineProps, sizeof(Cls));        \
        return &info;                                                          \
    }                                                                          \
    void Cls::DqDefineProps([[maybe_unused]] TClassInfo &dqClassInfo)          \
    {                                                                          \
        using Self [[maybe_unused]] = Cls;                                     \
        [[maybe_unused]] TPropBuilder<Cls> b(dqClassInfo);

#define DQ_END_CLASS }

// A class without published properties of its own.
#define DQ_IMPLEMENT_CLASS(Cls) DQ_BEGIN_CLASS(Cls) DQ_END_CLASS

#define DQ_PROP_INT(Name, Get, Set, Def) b.Int(Name, &Self::Get, &Self::Set, Def)
#define DQ_PROP_BOOL(Name, Get, Set, Def) b.Bool(Name, &Self::Get, &Self::Set, Def)
#define DQ_PROP_ENUM(Name, Type, Get, Set, Def) b.Ord(Name, Type, &Self::Get, &Self::Set, Def)
#define DQ_PROP_SET(Name, Type, Get, Set, Def) b.Ord(Name, Type, &Self::Get, &Self::Set, Def)
#define DQ_PROP_FLOAT(Name, Get, Set) b.Float(Name, &Self::Get, &Self::Set)
#define DQ_PROP_STR(Name, Get, Set) b.Str(Name, &Self::Get, &Self::Set)
#define DQ_PROP_OBJ(Name, Cls, Get, Set) b.Obj(Name, Cls::StaticClass(), &Self::Get, &Self::Set)
#define DQ_PROP_EVENT(Name, Type, Field) b.Event(Name, Type, &Self::Field)
#define DQ_PROP_VAR(Name, Get, Set) b.Var(Name, &Self::Get, &Self::Set)
