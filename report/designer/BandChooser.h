#pragma once
// What the band tool asks before it inserts a band: which band kinds the
// current page may still take, which one is offered first, and the plain
// names the event files use to answer the question without a window.
#include <QString>
#include <QStringList>
#include <array>

class TDQDesignSession;

// The band kinds 0 to 20 (every kind but "none").
constexpr int DQChooserBandKinds = 21;
// Kinds 13 to 19 are the cross-tab bands, shown in a group of their own.
bool DQIsCrossBandKind(int BandType);

struct TDQBandChoice
{
    // Whether the current page is printed by a child sub-report: the page
    // titles, page header and footer and column header and footer are off.
    bool IsSubreport = false;
    std::array<bool, DQChooserBandKinds> Enabled{};
    // The first enabled ordinary kind, -1 when there is none.
    int Selected = -1;
};

// Kinds a page may hold once (every kind but header, footer, master and
// detail data, group header and footer, the cross-tab kinds and child)
// are off while the page has one.
TDQBandChoice DQBandChoices(TDQDesignSession &Session);
// The same from what the page holds: HasBand(kind).
template <class F> TDQBandChoice DQBandChoicesOf(bool IsSubreport, F &&HasBand)
{
    TDQBandChoice c;
    c.IsSubreport = IsSubreport;
    for (int t = 0; t < DQChooserBandKinds; ++t) {
        const bool repeatable = (t >= 4 && t <= 7) || (t >= 11 && t <= 20);
        bool on = repeatable || !HasBand(t);
        if (IsSubreport && (t <= 3 || t == 9 || t == 10))
            on = false;
        c.Enabled[size_t(t)] = on;
        if (on && c.Selected < 0 && !DQIsCrossBandKind(t))
            c.Selected = t;
    }
    return c;
}

// "ReportTitle", "MasterData", "CrossChild"... for the kinds 0 to 20.
QStringList DQBandKindKeywords();
// The kind of a keyword (letter case ignored), -1 for none.
int DQBandKindOfKeyword(const QString &Keyword);
