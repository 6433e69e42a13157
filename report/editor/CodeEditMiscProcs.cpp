/*
 * Turns text into what the editor needs for display and scanning: lines with tabs expanded to
 * cells, the caret column of a character, matches of a category test, and strings with mapped
 * case. The column routines share one rule for tab stops, so GetExpandedLength, CharIndex2CaretPos
 * and ConvertTabsEx agree on where a character stands. Nothing here keeps state between calls.
 */
#include "report/editor/CodeEditMiscProcs.h"

namespace codeedit {

TBufferCoord MinPoint(const TBufferCoord &p1, const TBufferCoord &p2)
{
    if (p2.Line < p1.Line || (p2.Line == p1.Line && p2.Char < p1.Char))
        return p2;
    return p1;
}

bool GetHasTabs(const QString &text, int &count)
{
    int i = text.indexOf(QChar(9));
    count = i < 0 ? static_cast<int>(text.size()) : i;
    return i >= 0;
}

QString ConvertTabs1Ex(const QString &line, int, bool &hasTabs)
{
    // A one-cell tab needs no padding, so replacing it by a space keeps the length and the columns
    // of the line.
    hasTabs = line.contains(QChar(9));
    if (!hasTabs)
        return line;
    QString r = line;
    r.replace(QChar(9), QChar(32));
    return r;
}

// Columns from 0; a tab at column c reaches the next multiple of the width.
// Every cell a tab spans becomes one tab character.
QString ConvertTabsEx(const QString &line, int tabWidth, bool &hasTabs)
{
    int before;
    hasTabs = GetHasTabs(line, before);
    if (!hasTabs)
        return line;
    if (tabWidth < 1)
        tabWidth = 1;
    QString r;
    r.reserve(line.size() + 16);
    int64_t col = 0;
    for (QChar c : line) {
        if (c.unicode() == 9) {
            // With width 4, a tab at column 2 yields 4 - 2 = 2 cells; at column 4 it yields a full
            // 4.
            int n = tabWidth - static_cast<int>(col % tabWidth);
            r.append(QString(n, QChar(9)));
            col += n;
        } else {
            r.append(c);
            ++col;
        }
    }
    return r;
}

// For a power-of-two width the remainder is a mask; the general routine
// computes the same stops.
QString ConvertTabs2nEx(const QString &line, int tabWidth, bool &hasTabs)
{
    return ConvertTabsEx(line, tabWidth, hasTabs);
}

bool IsPowerOfTwo(int value)
{
    // Subtracting one flips the lowest set bit and those below it: 8 & 7 is 0, while 6 & 5 leaves
    // 4.
    return value >= 2 && value <= 65536 && (value & (value - 1)) == 0;
}

TConvertTabsProcEx GetBestConvertTabsProcEx(int tabWidth)
{
    if (tabWidth < 2)
        return &ConvertTabs1Ex;
    if (IsPowerOfTwo(tabWidth))
        return &ConvertTabs2nEx;
    return &ConvertTabsEx;
}

int GetExpandedLength(const QString &text, int tabWidth)
{
    if (tabWidth < 1)
        tabWidth = 1;
    int64_t col = 0;
    for (QChar c : text) {
        if (c.unicode() == 9)
            col += tabWidth - (col % tabWidth);
        else
            ++col;
    }
    return col > INT32_MAX ? INT32_MAX : static_cast<int>(col);
}

int CharIndex2CaretPos(int index, int tabWidth, const QString &line)
{
    if (index <= 1)
        return 1;
    int count;
    // Up to and including the first tab, character positions and caret columns are equal; the walk
    // below is needed only after it.
    if (tabWidth < 2 || !GetHasTabs(line, count) || index <= count + 1)
        return index;
    // For "ab", a tab and "c" with width 4, index 4 starts with col 2 and one step; the tab lifts
    // col to 4, so the result is 5.
    int64_t col = count;
    int64_t steps = int64_t(index) - (count + 1);
    int64_t p = count; // 0-based position of the first tab
    while (steps > 0) {
        // Beyond the end of the line a position counts as one cell, so the rest is added in one
        // go.
        if (p >= line.size()) {
            col += steps;
            break;
        }
        if (line[p].unicode() == 9)
            col += tabWidth - (col % tabWidth);
        else
            ++col;
        ++p;
        --steps;
    }
    int64_t r = col + 1;
    return r > INT32_MAX ? INT32_MAX : static_cast<int>(r);
}

int StrScanForCharInCategory(const QString &line, int start, const TCategoryMethod &isOfCategory)
{
    // A start outside the line finds nothing; 0 cannot be mistaken for a match because positions
    // begin at 1.
    if (start < 1 || start > line.size())
        return 0;
    for (int i = start; i <= line.size(); ++i)
        if (isOfCategory(line[i - 1]))
            return i;
    return 0;
}

int StrRScanForCharInCategory(const QString &line, int start, const TCategoryMethod &isOfCategory)
{
    if (start < 1 || start > line.size())
        return 0;
    for (int i = start; i >= 1; --i)
        if (isOfCategory(line[i - 1]))
            return i;
    return 0;
}

int GetEOL(const QString &text)
{
    for (int i = 0; i < text.size(); ++i)
        if (text[i].unicode() == 13 || text[i].unicode() == 10)
            return i + 1;
    return static_cast<int>(text.size()) + 1;
}

QChar CodeWideUpperChar(QChar c)
{
    // Half of a surrogate pair has no case of its own, and changing it would break the pair.
    if (c.isSurrogate())
        return c;
    char32_t u = QChar::toUpper(char32_t(c.unicode()));
    return u <= 0xFFFF ? QChar(char16_t(u)) : c;
}

QChar CodeWideLowerChar(QChar c)
{
    if (c.isSurrogate())
        return c;
    char32_t u = QChar::toLower(char32_t(c.unicode()));
    return u <= 0xFFFF ? QChar(char16_t(u)) : c;
}

QString CodeWideUpperCase(const QString &text)
{
    QString r = text;
    for (QChar &c : r)
        c = CodeWideUpperChar(c);
    return r;
}

QString CodeWideLowerCase(const QString &text)
{
    QString r = text;
    for (QChar &c : r)
        c = CodeWideLowerChar(c);
    return r;
}

QString UnicodeStringOfChar(QChar c, int count)
{
    return count > 0 ? QString(count, c) : QString();
}

QString WideTrim(const QString &text)
{
    int b = 0, e = static_cast<int>(text.size());
    // The limit takes control characters along with spaces; a text of nothing else ends with b
    // equal to e and gives an empty string.
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    return text.mid(b, e - b);
}

} // namespace codeedit
