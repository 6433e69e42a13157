#include "report/engine/PageText.h"

#include <algorithm>
#include <limits>

QString DQPageTextError() { return QStringLiteral("Page Number Setting Error!"); }

bool TDQPageList::Contains(int PageNo) const
{
    if (All())
        return true;
    return std::any_of(Ranges.begin(), Ranges.end(),
                       [PageNo](const TDQPageRange &r) { return PageNo >= r.From && PageNo <= r.To; });
}

QList<int> TDQPageList::Pages(int PageCount) const
{
    QList<int> result;
    for (int n = 1; n <= PageCount; ++n)
        if (Contains(n))
            result << n;
    return result;
}

namespace {

[[noreturn]] void Refuse() { throw Exception(DQPageTextError()); }

// A page number: decimal digits only, from 1 up to what an int holds.
int Number(const QString &Text)
{
    if (Text.isEmpty())
        Refuse();
    for (QChar c : Text)
        if (c < u'0' || c > u'9')
            Refuse();
    bool ok = false;
    const int n = Text.toInt(&ok);
    if (!ok || n < 1)
        Refuse();
    return n;
}

} // namespace

TDQPageList DQParsePageText(const QString &Text, int PageCount)
{
    QString text;
    text.reserve(Text.size());
    for (QChar c : Text)
        if (!c.isSpace())
            text += c;

    TDQPageList list;
    if (text.isEmpty())
        return list;
    const int last = PageCount > 0 ? PageCount : std::numeric_limits<int>::max();
    // Empty items ("1,,3", a trailing comma) are passed over as the dialog
    // always let them through.
    for (const QString &item : text.split(u','))
    {
        if (item.isEmpty())
            continue;
        const qsizetype dash = item.indexOf(u'-');
        if (dash < 0) {
            const int n = Number(item);
            list.Ranges << TDQPageRange{n, n};
            continue;
        }
        const int from = Number(item.left(dash));
        const QString rest = item.mid(dash + 1);
        const int to = rest.isEmpty() ? std::max(from, last) : Number(rest);
        list.Ranges << TDQPageRange{std::min(from, to), std::max(from, to)};
    }
    // Only commas: no page was named, which must not read as "every page".
    if (list.Ranges.isEmpty())
        Refuse();
    return list;
}
