#pragma once
// A dynamic_cast remembered per most-derived class, for casts a build makes
// once per object or per row (the report of a view, the page of a band, a
// text object among the views of a band). Objects of one class always cast
// to the same answer at the same offset, so after the first object of a
// class the cast is a comparison of the object's type with the remembered
// one. Each call site keeps its own memo (one entry, per thread).
#include <cstddef>
#include <type_traits>
#include <typeinfo>

struct TDQCastMemo
{
    const std::type_info *Type = nullptr;
    std::ptrdiff_t Offset = 0;
    bool Casts = false;
};

template <class T, class S>
T *DQKindCast(S *aObject, TDQCastMemo &aMemo)
{
    static_assert(!std::is_const_v<S>, "cast from a non-const pointer");
    if (!aObject)
        return nullptr;
    const std::type_info *type = &typeid(*aObject);
    // Type infos are compared by address: a class with two type infos (one
    // per shared library) only costs a cast more.
    if (type != aMemo.Type) {
        T *cast = dynamic_cast<T *>(aObject);
        aMemo.Casts = cast != nullptr;
        aMemo.Offset = cast ? reinterpret_cast<const char *>(cast) - reinterpret_cast<const char *>(aObject) : 0;
        aMemo.Type = type;
        return cast;
    }
    if (!aMemo.Casts)
        return nullptr;
    return reinterpret_cast<T *>(reinterpret_cast<char *>(aObject) + aMemo.Offset);
}

// The cast with a memo of the call site's own.
#define DQ_KIND_CAST(T, object)                                                                                      \
    ([](auto *dqKindCastObject) {                                                                                    \
        static thread_local TDQCastMemo dqKindCastMemo;                                                              \
        return DQKindCast<T>(dqKindCastObject, dqKindCastMemo);                                                      \
    }(object))
