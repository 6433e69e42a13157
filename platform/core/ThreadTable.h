#pragma once
// A table a thread keeps for itself (recent answers of some lookup), made on
// the thread's first use and freed when the thread ends. It is kept behind a
// pointer rather than as thread-local storage itself: the C library clears
// a new thread's static thread-local memory on the thread that starts it, a
// page fault for every 4 kB, for tables the new thread may never use.
#include <cstddef>
#include <memory>

template <class T, size_t Count> class TThreadTable
{
public:
    // Element I (less than Count); the table is made, its elements value-
    // initialised, on the first call.
    T &operator[](size_t I)
    {
        if (!FItems)
            FItems = std::make_unique<T[]>(Count);
        return FItems[I];
    }

private:
    std::unique_ptr<T[]> FItems;
};
