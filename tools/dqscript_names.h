#pragma once
// The order of the tables of names the tools leave for later: names
// compared by their simply case-folded characters, as the interpreter
// compares names (Cmp). The generator sorts by it and the tools search by
// it.
#include <QChar>
#include <QStringView>
#include <algorithm>
#include <iterator>

inline bool DeferredNameLess(QStringView A, QStringView B)
{
    const qsizetype n = std::min(A.size(), B.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t a = QChar(A[i]).toCaseFolded().unicode();
        const char16_t b = QChar(B[i]).toCaseFolded().unicode();
        if (a != b)
            return a < b;
    }
    return A.size() < B.size();
}

// Whether Identifier is one of the sorted table Names.
template <size_t N>
bool DeferredNameIn(const char16_t *const (&Names)[N], QStringView Identifier)
{
    const auto at = std::lower_bound(std::begin(Names), std::end(Names), Identifier,
                                     [](const char16_t *a, QStringView b) { return DeferredNameLess(a, b); });
    return at != std::end(Names) && !DeferredNameLess(Identifier, *at);
}
