#pragma once
// The kit every script binding unit is written with. A unit is one table of
// registrations (classes, readable and writable members, functions,
// constants, records, event types), replayed into an adapter in table
// order by one call. The wrappers behind the members are generated from
// member and function pointers: the argument count comes from the
// signature, each argument and the result travel through the conversion
// traits below, and a non-const reference parameter is a var parameter
// (marked in the registered type words and written back after the call).
#include <QString>
#include <QStringList>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <deque>
#include <memory>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/core/Object.h"
#include "platform/core/Variant.h"
#include "platform/gui/Types.h"
#include "report/interp/InterpreterAdapter.h"
#include "report/interp/InterpreterArgs.h"
#include "report/interp/InterpreterEvent.h"
#include "report/interp/InterpreterExpression.h"
#include "report/interp/ScriptObjects.h"
#include "report/interp/ScriptValues.h"

namespace DQBind {

// ---------------------------------------------------------------------------
// Result kinds that a plain C++ type does not tell apart.
template <class T, VarType Code>
struct TKindTag
{
    T Value{};
    TKindTag() = default;
    TKindTag(T v) : Value(v) {}
    operator T() const { return Value; }
};
using Byte = TKindTag<uint8_t, varByte>;
using ShortInt = TKindTag<int8_t, varShortInt>;
using Word = TKindTag<uint16_t, varWord>;
using Smallint = TKindTag<int16_t, varSmallint>;
using DateTime = TKindTag<double, varDate>;

// The checked range of an enumeration: Low..High. Specialise for an
// enumeration whose values a script may write; the default admits every
// value of the underlying type that is not negative.
template <class E>
struct TEnumRange
{
    static constexpr int64_t Low = 0;
    static constexpr int64_t High = std::numeric_limits<std::underlying_type_t<E>>::max();
};

[[noreturn]] void RangeError(int64_t Value, int64_t Low, int64_t High);
// A whole number of a 32-bit parameter; larger values are a range error,
// not their low bits.
int32_t ToInt32(const Variant &V);
// The value as a 64-bit integer (a float is refused when it is no number
// or outside the range).
int64_t ToInt64(const Variant &V);
// Kind check of an object argument: nil passes; another class is
// "Invalid class typecast".
TObject *CheckedObject(const Variant &V, TClass Class);

// ---------------------------------------------------------------------------
// Conversion traits: From reads a script value into the native type, To
// makes the script value of a native result. Type is the type word a
// parameter of that kind registers (0: any value).
template <class T, class Enable = void>
struct TConv;

template <>
struct TConv<Variant>
{
    static Variant From(const Variant &V) { return V; }
    static Variant To(const Variant &V) { return V; }
};
template <>
struct TConv<bool>
{
    static bool From(const Variant &V) { return V.AsBoolean(); }
    static Variant To(bool V) { return Variant(V); }
};
template <>
struct TConv<int32_t>
{
    static int32_t From(const Variant &V) { return ToInt32(V); }
    static Variant To(int32_t V) { return Variant(V); }
};
template <>
struct TConv<int64_t>
{
    static int64_t From(const Variant &V) { return ToInt64(V); }
    static Variant To(int64_t V) { return Variant(V); }
};
template <>
struct TConv<uint32_t>
{
    static uint32_t From(const Variant &V)
    {
        const int64_t v = ToInt64(V);
        if (v < 0 || v > int64_t(UINT32_MAX))
            RangeError(v, 0, UINT32_MAX);
        return uint32_t(v);
    }
    static Variant To(uint32_t V) { return Variant(V); }
};
template <>
struct TConv<double>
{
    static double From(const Variant &V) { return V.AsDouble(); }
    static Variant To(double V) { return Variant(V); }
};
template <>
struct TConv<QString>
{
    static QString From(const Variant &V) { return VarToStr(V); }
    // Every text a bound routine makes stops at the script's string cap.
    static Variant To(const QString &V)
    {
        CheckScriptStringLength(V.size(), -1);
        return Variant(V);
    }
};
template <class T, VarType Code>
struct TConv<TKindTag<T, Code>>
{
    static TKindTag<T, Code> From(const Variant &V)
    {
        if constexpr (Code == varDate)
            return TKindTag<T, Code>(V.AsDouble());
        else {
            const int64_t v = ToInt64(V);
            if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
                RangeError(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
            return TKindTag<T, Code>(T(v));
        }
    }
    static Variant To(TKindTag<T, Code> V)
    {
        switch (Code) {
        case varByte: return Variant::FromByte(uint8_t(V.Value));
        case varShortInt: return Variant::FromShortInt(int8_t(V.Value));
        case varWord: return Variant::FromWord(uint16_t(V.Value));
        case varSmallint: return Variant::FromSmallint(int16_t(V.Value));
        default: return Variant::FromDate(double(V.Value));
        }
    }
};
template <class E>
struct TConv<E, std::enable_if_t<std::is_enum_v<E>>>
{
    static E From(const Variant &V)
    {
        const int64_t v = ToInt64(V);
        if (v < TEnumRange<E>::Low || v > TEnumRange<E>::High)
            RangeError(v, TEnumRange<E>::Low, TEnumRange<E>::High);
        return E(v);
    }
    static Variant To(E V) { return Variant(int32_t(V)); }
};
// Sets travel as 32-bit masks (bit n: the member of ordinal n); a script
// may give the mask or an array of ordinals.
template <class E>
struct TConv<TSet<E>>
{
    static TSet<E> From(const Variant &V) { return TSet<E>::FromOrd(uint32_t(V2S(V))); }
    static Variant To(TSet<E> V) { return S2V(int32_t(uint32_t(V.ToOrd()))); }
};
template <class T>
struct TConv<T *, std::enable_if_t<std::is_base_of_v<TObject, T>>>
{
    static T *From(const Variant &V) { return static_cast<T *>(CheckedObject(V, T::StaticClass())); }
    static Variant To(T *V) { return O2V(V); }
};
template <>
struct TConv<TClass>
{
    static TClass From(const Variant &V);
    static Variant To(TClass V) { return C2V(V); }
};

// Records: a new record value owning a copy, and the native record out of
// a record value of that record type (error 109 for anything else, a
// point never read as a rectangle).
Variant Point2Var(const TPoint &P);
TPoint Var2Point(const Variant &V);
Variant Rect2Var(const TRect &R);
TRect Var2Rect(const Variant &V);
template <>
struct TConv<TPoint>
{
    static TPoint From(const Variant &V) { return Var2Point(V); }
    static Variant To(const TPoint &V) { return Point2Var(V); }
};
template <>
struct TConv<TRect>
{
    static TRect From(const Variant &V) { return Var2Rect(V); }
    static Variant To(const TRect &V) { return Rect2Var(V); }
};
// Byte arrays: a platform array of bytes (a text gives its UTF-8 bytes).
template <>
struct TConv<QByteArray>
{
    static QByteArray From(const Variant &V);
    static Variant To(const QByteArray &V);
};

template <class T>
using TPlain = std::remove_cvref_t<T>;
// A non-const lvalue reference parameter is a var parameter.
template <class T>
constexpr bool IsVarParam = std::is_lvalue_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>>;

template <class... A>
TTypeArray TypeWords()
{
    TTypeArray t{};
    size_t i = 0;
    ((t[i++] = IsVarParam<A> ? varVarFlag : VarType(0)), ...);
    return t;
}

// ---------------------------------------------------------------------------
// Signatures: what a member or function pointer takes and gives. A free
// function whose first parameter is an object pointer may serve as a
// method (the object before the dot goes there).
template <class F>
struct TSig;
template <class R, class... A>
struct TSig<R (*)(A...)>
{
    using Result = R;
    using Args = std::tuple<A...>;
    static constexpr int Count = sizeof...(A);
};
template <class R, class... A>
struct TSig<R (*)(A...) noexcept> : TSig<R (*)(A...)>
{
};
template <class R, class C, class... A>
struct TSig<R (C::*)(A...)>
{
    using Result = R;
    using Class = C;
    using Args = std::tuple<A...>;
    static constexpr int Count = sizeof...(A);
};
template <class R, class C, class... A>
struct TSig<R (C::*)(A...) const> : TSig<R (C::*)(A...)>
{
};
template <class R, class C, class... A>
struct TSig<R (C::*)(A...) noexcept> : TSig<R (C::*)(A...)>
{
};
template <class R, class C, class... A>
struct TSig<R (C::*)(A...) const noexcept> : TSig<R (C::*)(A...)>
{
};

// The object before the dot, checked to be of the class the member was
// registered for (the adapter matched it; a class or record value never
// reaches an object member).
TObject *SelfObject(const TInterpreterArgs &Args, TClass Class);
template <class C>
C *Self(const TInterpreterArgs &Args)
{
    return static_cast<C *>(SelfObject(Args, C::StaticClass()));
}

namespace Detail {

template <class Tuple, size_t... I>
Tuple ReadArgs(const TInterpreterArgs &Args, std::index_sequence<I...>)
{
    return Tuple{TConv<std::tuple_element_t<I, Tuple>>::From(Args.Values[I])...};
}

template <class... A, size_t... I>
void WriteBack(TInterpreterArgs &Args, std::tuple<TPlain<A>...> &Stored, std::index_sequence<I...>)
{
    ((IsVarParam<A> ? void(Args.Values[I] = TConv<TPlain<A>>::To(std::get<I>(Stored))) : void()), ...);
}

// Converts the arguments for parameters A..., calls Call with them, writes
// the var parameters back and returns the converted result (empty for a
// procedure).
template <class R, class... A, class TCall>
Variant Invoke(TInterpreterArgs &Args, std::tuple<A...> *, TCall &&Call)
{
    auto stored = ReadArgs<std::tuple<TPlain<A>...>>(Args, std::index_sequence_for<A...>{});
    Variant result;
    if constexpr (std::is_void_v<R>)
        std::apply(Call, stored);
    else
        result = TConv<TPlain<R>>::To(std::apply(Call, stored));
    WriteBack<A...>(Args, stored, std::index_sequence_for<A...>{});
    return result;
}

template <class Tuple>
struct TDropFirst
{
    using Type = std::tuple<>;
};
template <class H, class... T>
struct TDropFirst<std::tuple<H, T...>>
{
    using Type = std::tuple<T...>;
};

// The script-side parameters of F used as a method: all of a member
// function's, all but the object of a free function's.
template <auto F>
using TMethodArgs = std::conditional_t<std::is_member_function_pointer_v<decltype(F)>,
                                       typename TSig<decltype(F)>::Args,
                                       typename TDropFirst<typename TSig<decltype(F)>::Args>::Type>;

template <auto F, class C, class... A>
decltype(auto) CallMethod(C *self, A &...a)
{
    if constexpr (std::is_member_function_pointer_v<decltype(F)>)
        return (static_cast<typename TSig<decltype(F)>::Class *>(self)->*F)(a...);
    else
        return F(static_cast<std::tuple_element_t<0, typename TSig<decltype(F)>::Args>>(self), a...);
}

} // namespace Detail

// A method of class C (a member function pointer, or a free function whose
// first parameter is the object). Getter-shaped: the result goes to Value.
template <class C, auto F>
void MethodWrapper(Variant &Value, TInterpreterArgs &Args)
{
    using R = typename TSig<decltype(F)>::Result;
    C *self = Self<C>(Args);
    Variant r = Detail::Invoke<R>(Args, static_cast<Detail::TMethodArgs<F> *>(nullptr),
                                  [self](auto &...a) -> decltype(auto) { return Detail::CallMethod<F>(self, a...); });
    if constexpr (!std::is_void_v<R>)
        Value = std::move(r);
}

// A property write of class C: F takes the value last (after the indices
// of an indexed property).
template <class C, auto F>
void SetterWrapper(const Variant &Value, TInterpreterArgs &Args)
{
    using ArgsT = Detail::TMethodArgs<F>;
    C *self = Self<C>(Args);
    constexpr size_t n = std::tuple_size_v<ArgsT>;
    static_assert(n >= 1, "a setter takes the value");
    auto read = [&]<size_t... I>(std::index_sequence<I...>) {
        return std::tuple<TPlain<std::tuple_element_t<I, ArgsT>>...>{
            (I + 1 < n ? TConv<TPlain<std::tuple_element_t<I, ArgsT>>>::From(Args.Values[I])
                       : TConv<TPlain<std::tuple_element_t<I, ArgsT>>>::From(Value))...};
    };
    auto stored = read(std::make_index_sequence<n>{});
    std::apply([self](auto &...a) { Detail::CallMethod<F>(self, a...); }, stored);
}

// A free function or procedure.
template <auto F>
void FunctionWrapper(Variant &Value, TInterpreterArgs &Args)
{
    using S = TSig<decltype(F)>;
    Variant r = Detail::Invoke<typename S::Result>(Args, static_cast<typename S::Args *>(nullptr),
                                                   [](auto &...a) -> decltype(auto) { return F(a...); });
    if constexpr (!std::is_void_v<typename S::Result>)
        Value = std::move(r);
}

// A constructor: a new T made from the converted arguments, owned by the
// script (or by the owner component it was given).
template <class T, class... A>
void ConstructorWrapper(Variant &Value, TInterpreterArgs &Args)
{
    auto stored = Detail::ReadArgs<std::tuple<TPlain<A>...>>(Args, std::index_sequence_for<A...>{});
    T *obj = std::apply([](auto &...a) { return new T(a...); }, stored);
    Value = O2V(DQScriptCreated(obj));
}

// ---------------------------------------------------------------------------
// Event bridges generated from the native event type TEvent<A...>: each
// parameter goes to the script as a value, the bound script function runs,
// and then only the var parameters (non-const references) take back what
// the function left in their entries. A script that raised never reaches
// the write-back: its exception passes to the code that fired the event.
class TBoundEvent : public TInterpreterEvent
{
public:
    using TInterpreterEvent::TInterpreterEvent;
    static TInterpreterEvent *Create(TInterpreterExpression *AOwner, TObject *AInstance, const QString &AUnitName,
                                     const QString &AFunctionName, const QString &APropName)
    {
        return new TBoundEvent(AOwner, AInstance, AUnitName, AFunctionName, APropName);
    }
};

template <class... A>
struct TEventBridge
{
    static void Call(TObject *Self, A... a)
    {
        auto *bridge = static_cast<TInterpreterEvent *>(Self);
        bridge->CallFunction(nullptr, QList<Variant>{TConv<TPlain<A>>::To(a)...});
        TInterpreterArgs *args = bridge->GetArgs();
        size_t i = 0;
        (WriteBack<A>(a, args, i++), ...);
    }

private:
    template <class P>
    static void WriteBack(P &Param, TInterpreterArgs *Args, size_t Index)
    {
        if constexpr (IsVarParam<P>)
            if (Index < size_t(Args->Count))
                Param = TConv<TPlain<P>>::From(Args->Values[Index]);
    }
};

// ---------------------------------------------------------------------------
// Table entries.
enum class TEntryKind : uint8_t {
    ExtUnit,
    Class,
    Get,
    Set,
    IGet,
    ISet,
    IDGet,
    IDSet,
    Function,
    Const,
    Record,
    RecGet,
    RecSet,
    Handler
};

// What only records, their members and event types carry.
struct TEntryExtra
{
    QString RecordType;
    int32_t RecordSize = 0;
    std::vector<TInterpreterRecField> Fields;
    TInterpreterAdapterNewRecord NewRecord = nullptr;
    TInterpreterAdapterDisposeRecord DisposeRecord = nullptr;
    TInterpreterEventClass EventClass = nullptr;
    void (*Code)() = nullptr;
};

// One registration. Kept small: a start-up builds some two thousand of
// them, and every page they fill is a page fault of the process's start.
// The type words (mostly all 0) and the record and event parts (rare) are
// shared and held apart.
struct TEntry
{
    TEntryKind Kind = TEntryKind::Const;
    // The member is registered but has no implementation.
    bool NotImplemented = false;
    TParamCount ParamCount = 0;
    VarType ResTyp = 0;
    TClass Class = nullptr;
    TInterpreterAdapterGetValue GetFunc = nullptr;
    TInterpreterAdapterSetValue SetFunc = nullptr;
    QString Unit;
    QString Name;
    Variant Value;
    std::shared_ptr<const TTypeArray> Words;  // null: every word 0
    std::shared_ptr<const TEntryExtra> Extra; // records, record members, event types

    const TTypeArray &Types() const;
    const TEntryExtra &More() const;
};

class TUnit;

// How a unit is made: its name and the function that adds its entries.
struct TUnitSource
{
    const char16_t *Name;
    void (*Build)(TUnit &);
};

// One bound unit: its name and its registrations in order. Entries added
// through the builder take the unit's name.
class TUnit
{
public:
    explicit TUnit(const QString &Name) : FName(Name) {}
    // The whole table of Source.
    explicit TUnit(const TUnitSource &Source);
    // Source built straight into Target: each entry is registered as soon
    // as it is complete, in table order, and only the last two stay (what
    // the builder reads back). A start-up registers this way, without
    // holding some two thousand entries it would read once.
    TUnit(const TUnitSource &Source, TInterpreterAdapter *Target);
    TUnit(const TUnit &) = delete;
    TUnit &operator=(const TUnit &) = delete;
    TUnit(TUnit &&) = default;

    const QString &Name() const { return FName; }
    const std::deque<TEntry> &Entries() const { return FEntries; }

    // --- builder ---------------------------------------------------------
    TUnit &ExtUnit(const QString &Name);
    TUnit &Class(TClass Class, const QString &Name = QString(), const QString &Unit = QString());
    TUnit &Get(TClass Class, const QString &Name, TInterpreterAdapterGetValue F, TParamCount Count,
               const TTypeArray &Types = {}, VarType ResTyp = 0);
    TUnit &Set(TClass Class, const QString &Name, TInterpreterAdapterSetValue F, TParamCount Count,
               const TTypeArray &Types = {});
    TUnit &IGet(TClass Class, const QString &Name, TInterpreterAdapterGetValue F, TParamCount Count,
                const TTypeArray &Types = {}, VarType ResTyp = 0);
    TUnit &ISet(TClass Class, const QString &Name, TInterpreterAdapterSetValue F, TParamCount Count,
                const TTypeArray &Types = {});
    TUnit &IDGet(TClass Class, TInterpreterAdapterGetValue F, TParamCount Count, const TTypeArray &Types = {},
                 VarType ResTyp = 0);
    TUnit &IDSet(TClass Class, TInterpreterAdapterSetValue F, TParamCount Count, const TTypeArray &Types = {});
    TUnit &Function(const QString &Name, TInterpreterAdapterGetValue F, TParamCount Count,
                    const TTypeArray &Types = {}, VarType ResTyp = 0, const QString &Unit = QString());
    TUnit &Const(const QString &Name, const Variant &Value, const QString &Unit = QString());
    // A record type; with New and Dispose routines the native records are
    // made and released by them instead of by the adapter.
    TUnit &Record(const QString &Name, int32_t Size, const std::vector<TInterpreterRecField> &Fields,
                  TInterpreterAdapterNewRecord New = nullptr, TInterpreterAdapterDisposeRecord Dispose = nullptr);
    TUnit &RecGet(const QString &RecordType, const QString &Name, TInterpreterAdapterGetValue F, TParamCount Count,
                  const TTypeArray &Types = {}, VarType ResTyp = 0);
    TUnit &RecSet(const QString &RecordType, const QString &Name, TInterpreterAdapterSetValue F, TParamCount Count,
                  const TTypeArray &Types = {});
    TUnit &Handler(const QString &Name, TInterpreterEventClass EventClass, void (*Code)());
    // A member registered without an implementation: calling it is the
    // interpreter's internal error naming "Class.Name".
    TUnit &NotImplementedGet(TClass Class, const QString &Name, TParamCount Count);

    // Generated wrappers. Method: a member function of C (or a free function
    // taking C* first); the count and var marks come from the signature.
    template <class C, auto F>
    TUnit &Method(const QString &Name, VarType ResTyp = 0)
    {
        using ArgsT = Detail::TMethodArgs<F>;
        return Get(C::StaticClass(), Name, &MethodWrapper<C, F>, TParamCount(std::tuple_size_v<ArgsT>),
                   WordsOf<ArgsT>(), ResTyp);
    }
    // A read-only property (a method without arguments).
    template <class C, auto F>
    TUnit &Read(const QString &Name, VarType ResTyp = 0)
    {
        return Method<C, F>(Name, ResTyp);
    }
    template <class C, auto F>
    TUnit &Write(const QString &Name)
    {
        return Set(C::StaticClass(), Name, &SetterWrapper<C, F>, 0);
    }
    // Indexed property: the getter takes the indices, the setter the
    // indices and then the value; setters register word 1 for an index.
    template <class C, auto F>
    TUnit &IndexedRead(const QString &Name, VarType ResTyp = 0)
    {
        using ArgsT = Detail::TMethodArgs<F>;
        return IGet(C::StaticClass(), Name, &MethodWrapper<C, F>, TParamCount(std::tuple_size_v<ArgsT>),
                    WordsOf<ArgsT>(), ResTyp);
    }
    template <class C, auto F>
    TUnit &IndexedWrite(const QString &Name)
    {
        using ArgsT = Detail::TMethodArgs<F>;
        constexpr int n = int(std::tuple_size_v<ArgsT>) - 1;
        return ISet(C::StaticClass(), Name, &SetterWrapper<C, F>, TParamCount(n), IndexWords(n));
    }
    // The default indexed property: registered by name, then again without.
    template <class C, auto G, auto S>
    TUnit &DefaultIndexed(const QString &Name)
    {
        IndexedRead<C, G>(Name);
        IndexedWrite<C, S>(Name);
        // Copies: the list grows below.
        const TEntry g = FEntries[FEntries.size() - 2];
        const TEntry s = FEntries.back();
        IDGet(g.Class, g.GetFunc, g.ParamCount, g.Types(), g.ResTyp);
        return IDSet(s.Class, s.SetFunc, s.ParamCount, s.Types());
    }
    template <auto F>
    TUnit &Func(const QString &Name, VarType ResTyp = 0, const QString &Unit = QString())
    {
        using S = TSig<decltype(F)>;
        return Function(Name, &FunctionWrapper<F>, TParamCount(S::Count), WordsOf<typename S::Args>(), ResTyp,
                        Unit);
    }
    // The event type Name served by a bridge generated from its parameters.
    template <class... A>
    TUnit &Event(const QString &Name)
    {
        return Handler(Name, &TBoundEvent::Create, reinterpret_cast<void (*)()>(&TEventBridge<A...>::Call));
    }
    template <class T, class... A>
    TUnit &Constructor(const QString &Name = QStringLiteral("Create"))
    {
        return Get(T::StaticClass(), Name, &ConstructorWrapper<T, A...>, TParamCount(sizeof...(A)), TypeWords<A...>(),
                   varObject());
    }

private:
    template <class Tuple>
    static TTypeArray WordsOf()
    {
        return []<class... A>(std::tuple<A...> *) { return TypeWords<A...>(); }(static_cast<Tuple *>(nullptr));
    }
    static TTypeArray IndexWords(int n);
    TEntry &Add(TEntryKind Kind, const QString &Name);
    // Registers the newest entry with the target, once.
    void SendNewest();

    QString FName;
    TInterpreterAdapter *FTarget = nullptr;
    bool FNewestSent = true;
    // A deque: a unit grows to hundreds of entries, and a vector would move
    // every entry each time it grows.
    std::deque<TEntry> FEntries;
};

// Replays a unit's table into an adapter, in table order.
void RegisterUnit(TInterpreterAdapter *Adapter, const TUnit &Unit);
void RegisterEntry(TInterpreterAdapter *Adapter, const TEntry &Entry);

// What a unit registers, by kind.
struct TCensus
{
    QString Unit;
    int Classes = 0;
    int Reads = 0, IndexedReads = 0, DefaultReads = 0;
    int Writes = 0, IndexedWrites = 0, DefaultWrites = 0;
    int Functions = 0;
    int Constants = 0;
    int Records = 0;
    int RecordMembers = 0;
    int EventTypes = 0;
    QString Text() const;
};
TCensus Census(const TUnit &Unit);

// A name of static text (a u"" literal), used without a copy: registering
// some two thousand names makes no string of its own for any of them.
inline QString StaticName(const char16_t *Text)
{
    const QStringView v(Text);
    return QString::fromRawData(v.data(), v.size());
}

// A constant table: name and value, in registration order.
struct TConstDef
{
    const char16_t *Name;
    int64_t Value;
};
void AddConsts(TUnit &Unit, std::initializer_list<TConstDef> Consts, const QString &UnitName = QString());

// An event handler's code as the event tables keep it.
template <class F>
void (*EventCode(F f))()
{
    return reinterpret_cast<void (*)()>(f);
}

// A 64-bit handle as the 32-bit value scripts see.
inline int32_t HandleBits(int64_t V) { return int32_t(uint32_t(uint64_t(V))); }

} // namespace DQBind
