#pragma once
// Small text helpers shared by every part of the code editor: tab expansion,
// caret columns, category scans and UTF-16 case mapping. Indexes into a line
// are 1-based character positions unless stated.
#include <QString>

#include <functional>

#include "report/editor/CodeEditKeyConst.h"

namespace codeedit {

inline int Max(int a, int b) { return a > b ? a : b; }
inline int Min(int a, int b) { return a < b ? a : b; }
inline int MinMax(int x, int lo, int hi) { return Max(Min(x, hi), lo); }
inline void SwapInt(int &a, int &b)
{
    int t = a;
    a = b;
    b = t;
}
// The earlier of two positions (by line, then by character); p1 when equal.
TBufferCoord MinPoint(const TBufferCoord &p1, const TBufferCoord &p2);

// A tab-conversion routine: the expanded line (one character per display
// cell) and whether a tab was found.
using TConvertTabsProcEx = QString (*)(const QString &line, int tabWidth, bool &hasTabs);
QString ConvertTabs1Ex(const QString &line, int tabWidth, bool &hasTabs);
QString ConvertTabs2nEx(const QString &line, int tabWidth, bool &hasTabs);
QString ConvertTabsEx(const QString &line, int tabWidth, bool &hasTabs);
bool IsPowerOfTwo(int value);
TConvertTabsProcEx GetBestConvertTabsProcEx(int tabWidth);

// Whether the text holds a tab; count = characters before the first tab
// (the whole length when none).
bool GetHasTabs(const QString &text, int &count);
int GetExpandedLength(const QString &text, int tabWidth);
int CharIndex2CaretPos(int index, int tabWidth, const QString &line);

using TCategoryMethod = std::function<bool(QChar)>;
int StrScanForCharInCategory(const QString &line, int start, const TCategoryMethod &isOfCategory);
int StrRScanForCharInCategory(const QString &line, int start, const TCategoryMethod &isOfCategory);
// 1-based position of the first CR or LF, or length + 1.
int GetEOL(const QString &text);

// Case mapping one UTF-16 unit at a time, so lengths and positions stay.
QString CodeWideUpperCase(const QString &text);
QString CodeWideLowerCase(const QString &text);
QChar CodeWideUpperChar(QChar c);
QChar CodeWideLowerChar(QChar c);
QString UnicodeStringOfChar(QChar c, int count);
QString WideTrim(const QString &text);

} // namespace codeedit
