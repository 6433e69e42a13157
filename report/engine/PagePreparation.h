#pragma once
// TDQPagePreparation: the band tree a build makes from a template report
// page before it generates it (TDQReportPage::PreparePage). The bands of
// each kind in position order, the depth of the master/detail levels, the
// fixed sub-reports, the calculated texts whose totals the page keeps and
// the bands the preparation made for itself. It lives from the page's
// preparation to its release, across both passes of a two-pass build (the
// second walks the tree the first one built); the template page itself
// keeps only what was designed. What the build links and counts on each
// band of the page is a TDQBandRun the preparation holds for it.
#include <QList>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/Variant.h"
#include "report/engine/ValueBinding.h"

class TDQBand;
class TDQCustomBandView;
class TDQView;
class TDQSubReportView;

// The build's side of one band: the links of the band tree page
// preparation makes, the objects it attaches, and the row counters and
// group value the generation keeps.
struct TDQBandRun
{
    // Data row counters: 0 local (restarts per master row or group),
    // 1 global (whole report). Both start at 1.
    int32_t FPositions[2] = {1, 1};
    // The group value the last row had (group headers).
    Variant FLastGroupValue;
    // The group condition as the rows read it (group headers).
    TDQValueBinding FGroupBinding;
    // The band column that prints next (from 1).
    int32_t FCurrentColumn = 1;
    // Rows the band printed on the current page (LinesPerPage).
    int32_t FNowLine = 0;
    // Rows it printed in the current page or page column over all its band
    // columns.
    int32_t FPageLines = 0;
    // Rows it printed in each of its band columns (from column 1) on the
    // current page or page column: columns printed downwards hold
    // LinesPerPage rows each, also when they begin again below a group.
    QList<int32_t> FColumnLines;
    int32_t ColumnLines(int32_t aColumn) const { return FColumnLines.value(aColumn - 1); }
    void AddColumnLines(int32_t aColumn, int32_t aCount)
    {
        if (aColumn < 1 || aColumn > 4096)
            return;
        if (FColumnLines.size() < aColumn)
            FColumnLines.resize(aColumn);
        FColumnLines[aColumn - 1] += aCount;
    }
    // A new page or page column: no rows counted on it yet.
    void ClearLines()
    {
        FNowLine = FPageLines = 0;
        FColumnLines.clear();
    }
    // Master/detail level of a data band (group bands: their data band's).
    int32_t FLevel = 0;
    // The prepared page a group's page numbering starts at.
    int32_t FStartPageNo = 0;
    bool FKeepPage_FirstTime = false;
    // A group opened and its header has not printed for it yet.
    bool FHeaderWaiting = false;
    // Rows seen since the last reset of the running values.
    int32_t FAggrCount = 0;
    // A drill-down group header: what it groups shows (its key is listed,
    // or not listed with ExpandDrillDown). Settled each time the header
    // prints, so the rows and footers of the group read a flag.
    bool FDrillDownOpen = false;

    // Links of the band tree.
    TDQBand *FNextGroup = nullptr;
    TDQBand *FPrevGroup = nullptr;
    TDQBand *FFirstGroup = nullptr;
    TDQBand *FLastGroup = nullptr;
    TDQBand *FHeaderBand = nullptr;
    TDQBand *FFooterBand = nullptr;
    TDQBand *FDataBand = nullptr;
    TDQBand *FLastBand = nullptr;
    TDQBand *FMasterDataBand = nullptr;
    // The child band, resolved by its name.
    TDQCustomBandView *FChildBand = nullptr;
    // The band's printable objects and its child or stretchable
    // sub-report objects (not owned).
    QList<TDQView *> FObjects;
    QList<TDQView *> FSubReports;
};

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
    // The build's side of each band of the page (keys are never followed).
    // Entries stay for the preparation's life, so a band may keep the
    // address of its run together with FSerial, which tells this
    // preparation from any other that later lives at the same address.
    std::unordered_map<const TDQBand *, TDQBandRun> FBandRuns;
    TDQBandRun &RunOf(const TDQBand *aBand) { return FBandRuns[aBand]; }
    const uint64_t FSerial;
};
