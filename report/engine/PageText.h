#pragma once
// The page list a user types for printing: numbers and ranges separated by
// commas ("1,3,5-12"). Blanks are ignored, an empty text means every page,
// a range open at its end ("2-") runs to the last page and a reversed range
// ("4-2") means the same pages as "2-4". Anything else is refused.
#include <QList>
#include <QString>

#include "platform/core/Exception.h"

struct TDQPageRange
{
    int From = 0;
    int To = 0;  // inclusive
    friend bool operator==(const TDQPageRange &, const TDQPageRange &) = default;
};

// The pages chosen. Kept as ranges so that a range typed as 1-2000000000
// costs nothing until it meets a real page count.
struct TDQPageList
{
    QList<TDQPageRange> Ranges;

    bool All() const { return Ranges.isEmpty(); }
    // Page numbers count from 1.
    bool Contains(int PageNo) const;
    // The chosen page numbers among 1..PageCount, ascending, each once.
    QList<int> Pages(int PageCount) const;
};

// The text of the message the print dialog shows for a refused list.
QString DQPageTextError();

// Parses a page text. PageCount closes an open range ("2-"); with a count
// of 0 or less (not known yet, as in the print dialog) it stays open.
// Raises Exception with DQPageTextError() for a text that is not a list.
TDQPageList DQParsePageText(const QString &Text, int PageCount);
