#include "platform/core/NameCompare.h"

namespace {

// Folds the code point that starts at index i and advances i past it.
// Surrogate pairs are folded as one code point; a lone surrogate stays.
char32_t FoldAt(QStringView s, qsizetype &i)
{
    const QChar c = s[i++];
    if (c.isHighSurrogate() && i < s.size() && s[i].isLowSurrogate())
        return QChar::toCaseFolded(QChar::surrogateToUcs4(c, s[i++]));
    return QChar::toCaseFolded(char32_t(c.unicode()));
}

} // namespace

bool Cmp(QStringView a, QStringView b)
{
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < n) {
        // Fast path: identical units need no folding.
        if (a[i] == b[j] && !a[i].isSurrogate()) {
            ++i;
            ++j;
            continue;
        }
        if (FoldAt(a, i) != FoldAt(b, j))
            return false;
        // Simple folding keeps a code point in its plane, so both sides
        // advance alike; a mismatch in pairing means the names differ.
        if (i != j)
            return false;
    }
    return true;
}

QString CaseFoldName(QStringView s)
{
    QString out;
    out.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        const char32_t cp = FoldAt(s, i);
        if (QChar::requiresSurrogates(cp)) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(char16_t(cp)));
        }
    }
    return out;
}

size_t CmpHash(QStringView s, size_t seed)
{
    // Folds on the fly: lookups hash every name, so no temporary copy.
    size_t h = seed ^ size_t(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        const size_t cp = FoldAt(s, i);
        h ^= cp + size_t(0x9e3779b97f4a7c15ULL) + (h << 6) + (h >> 2);
    }
    return h;
}
