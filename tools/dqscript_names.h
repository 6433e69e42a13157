#pragma once
// The order of the table of names the script tool leaves for later: names
// compared by their simply case-folded characters, as the interpreter
// compares names (Cmp). The generator sorts by it and the tool searches by
// it.
#include <QChar>
#include <QStringView>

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
