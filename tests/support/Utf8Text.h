#pragma once
// Texts the test sources write as UTF-8 literals (Chinese above all).
#include <QString>

inline QString U(const char *Utf8) { return QString::fromUtf8(Utf8); }
