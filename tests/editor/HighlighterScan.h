#pragma once
// A highlighter's tokens as a test reads them: lines scanned in order with
// the range carried from line to line, the last line's tokens returned.
#include <QStringList>
#include <ostream>
#include <vector>

#include "report/editor/CodeEditHighlighter.h"

struct Tok
{
    QString text;
    int kind;
    friend bool operator==(const Tok &, const Tok &) = default;
};

inline std::ostream &operator<<(std::ostream &os, const Tok &t)
{
    return os << "(" << t.text.toStdString() << "," << t.kind << ")";
}

// The tokens of the last line; endRange receives the range it ends in.
inline std::vector<Tok> Scan(TCodeCustomHighlighter &h, const QStringList &lines, TCodeRange *endRange = nullptr)
{
    std::vector<Tok> toks;
    h.ResetRange();
    for (int i = 0; i < lines.size(); ++i) {
        toks.clear();
        h.SetLine(lines[i], i);
        while (!h.GetEol()) {
            toks.push_back({h.GetToken(), h.GetTokenKind()});
            h.Next();
        }
        if (endRange)
            *endRange = h.GetRange();
    }
    return toks;
}

// The same without the blanks (SpaceKind: the highlighter's blank kind).
inline std::vector<Tok> ScanWords(TCodeCustomHighlighter &h, const QStringList &lines, int SpaceKind)
{
    std::vector<Tok> r;
    for (const Tok &t : Scan(h, lines))
        if (t.kind != SpaceKind)
            r.push_back(t);
    return r;
}
