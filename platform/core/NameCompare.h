#pragma once
// Case-insensitive name equality used by every name lookup of the
// interpreter and the report library, and a hash that agrees with it so
// that name tables can be hashed.
#include <QString>
#include <QStringView>
#include <cstddef>

// True when both names have the same length and are equal ignoring case
// (simple case folding per character; never the process locale).
bool Cmp(QStringView a, QStringView b);

// The report library's name for the same comparison.
inline bool DQCmp(QStringView a, QStringView b) { return Cmp(a, b); }

// The name with every character simply case-folded (same length).
QString CaseFoldName(QStringView s);

// Hash of the case-folded name: Cmp(a, b) implies CmpHash(a) == CmpHash(b).
size_t CmpHash(QStringView s, size_t seed = 0);

// Function objects for hashed containers whose key equality is Cmp:
//   std::unordered_map<QString, V, TCmpHasher, TCmpEqual>
struct TCmpHasher
{
    size_t operator()(QStringView s) const { return CmpHash(s); }
    size_t operator()(const QString &s) const { return CmpHash(s); }
};

struct TCmpEqual
{
    bool operator()(QStringView a, QStringView b) const { return Cmp(a, b); }
    bool operator()(const QString &a, const QString &b) const { return Cmp(a, b); }
};

// Key wrapper for Qt containers (QHash<TCmpName, V>).
struct TCmpName
{
    QString Name;
    TCmpName() = default;
    TCmpName(const QString &name) : Name(name) {}
    friend bool operator==(const TCmpName &a, const TCmpName &b) { return Cmp(a.Name, b.Name); }
    friend size_t qHash(const TCmpName &key, size_t seed = 0) { return CmpHash(key.Name, seed); }
};
