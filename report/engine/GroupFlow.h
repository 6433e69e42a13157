#pragma once
// Pieces of the record loop that the page's data bands and the cross-tab
// columns of a row band share: bands waiting until a record below them
// prints, groups opened, the group whose value changed, and the footers
// that close it.
#include <cstdint>
#include <vector>

#include <QString>

class TDQBand;
class TDQReport;

using TDQBandStack = std::vector<TDQBand *>;

// Shows every waiting band in order; the stack is emptied first, so a band
// that fails to print does not stay waiting. A stack left empty gets its
// storage back: a record loop fills it again at every record.
template <class F> void DQShowStack(TDQBandStack &aStack, F aShow)
{
    TDQBandStack pending;
    pending.swap(aStack);
    for (TDQBand *b : pending)
        aShow(b);
    if (aStack.empty()) {
        pending.clear();
        aStack.swap(pending);
    }
}

// A condition in reverse-Polish form that is set and evaluates to true
// (Null and values that are no Boolean count as false).
bool DQConditionHolds(TDQReport *aReport, const QString &aOPZ);
// Opens aFrom and every group inside it: counters up, first column, start
// page aPageNo; each header waits on the stack.
void DQOpenGroups(TDQBand *aFrom, int32_t aPageNo, TDQBandStack &aStack);
// The outermost group of aBand's data whose value changed since it opened
// (any group at the end of the data, or one not opened yet), or null.
TDQBand *DQChangedGroup(TDQReport *aReport, TDQBand *aBand, bool aAtEnd);
// Puts the footers of the groups inside aChanged, innermost first, and
// then aChanged's own on the stack; the inner groups and footers restart
// their row numbers.
void DQPushClosingFooters(TDQBand *aChanged, TDQBandStack &aStack);
