#pragma once
// A few answers kept by the strings they were asked with, looked at before
// a hash: a build asks the same few names at every row, mostly with the very
// string it asked with before, and comparing a few short names is cheaper
// than hashing one. The oldest answer makes room for a new one.
#include <QString>

template <class T, int N = 8>
class TDQRecentNames
{
public:
    // The answer kept for aKey, null without one. Valid until the next
    // Remember or Clear.
    const T *Find(const QString &aKey) const
    {
        for (int i = 0; i < FCount; ++i) {
            const QString &key = FItems[i].Key;
            // Characters two strings share cannot change while shared: the
            // same string needs no comparison.
            if (key.size() == aKey.size() &&
                ((key.constData() == aKey.constData() && key.data_ptr().isSharedWith(aKey.data_ptr())) ||
                 key == aKey))
                return &FItems[i].Value;
        }
        return nullptr;
    }
    void Remember(const QString &aKey, const T &aValue)
    {
        FItems[FNext] = TItem{aKey, aValue};
        FNext = (FNext + 1) % N;
        if (FCount < N)
            ++FCount;
    }
    void Clear()
    {
        for (int i = 0; i < FCount; ++i)
            FItems[i] = TItem{};
        FCount = FNext = 0;
    }

private:
    struct TItem
    {
        QString Key;
        T Value{};
    };
    TItem FItems[N];
    int FCount = 0, FNext = 0;
};
