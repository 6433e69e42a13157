#pragma once
// TDQPagePreparation: the band tree a build makes from a template report
// page before it generates it (TDQReportPage::PreparePage). The bands of
// each kind in position order, the depth of the master/detail levels, the
// fixed sub-reports, the calculated texts whose totals the page keeps and
// the bands the preparation made for itself. It lives from the page's
// preparation to its release, across both passes of a two-pass build (the
// second walks the tree the first one built); the template page itself
// keeps only what was designed.
#include <QList>
#include <cstdint>
#include <memory>
#include <vector>

class TDQBand;
class TDQView;
class TDQSubReportView;

struct TDQPagePreparation
{
    TDQPagePreparation();
    ~TDQPagePreparation();
    TDQPagePreparation(const TDQPagePreparation &) = delete;
    TDQPagePreparation &operator=(const TDQPagePreparation &) = delete;

    // One list per band kind (the kind's ordinal).
    static constexpr int BandListCount = 22;
    QList<TDQBand *> FBands[BandListCount];
    // The tree is built (a second pass keeps it).
    bool FBandsPrepared = false;
    // Master/detail levels below the page, down and across.
    int32_t FMaxLevel = 0;
    int32_t FCrossMaxLevel = 0;
    bool FHaveDrillDown = false;
    // Fixed sub-reports of the page, printed before it.
    QList<TDQSubReportView *> FSubReports;
    // Calculated texts whose totals the page keeps.
    QList<TDQView *> FAggrList;
    // Bands the preparation makes for itself: the free-object band and
    // invisible group footers. Not page objects; freed with the lists.
    std::vector<std::unique_ptr<TDQBand>> FOwnBands;
};
