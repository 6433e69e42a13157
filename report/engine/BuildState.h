#pragma once
// TDQBuildState: the run-time state of a build, kept apart from the
// template. The report owns one; a build starts it afresh (BeginBuild) and
// every step of the build reads and writes it there: the page number being
// generated, the page, band and object now printing, the pass, the empty
// table flags, the hooked objects and the aggregate registration. A print
// run keeps its scale and background choice here too. What the template
// stores (pages, bands, objects and their properties) never lives here.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>

#include <memory>

#include "platform/core/Variant.h"
#include "report/model/Variables.h"

class TDQReport;
class TDQCustomPage;
class TDQView;
class TDQBand;
class TDQExportFilter;
class TDQSubReportView;
class IDQViewPage;

// What one run of a template page hands on to the page's next run within
// the build (a child sub-report's page runs once per row of its band).
struct TDQPageCarry
{
    // Rows the page printed this pass (its LINE# counter).
    int32_t FCurrentPos = 1;
    // The outline level the last run ended on; a band that makes an
    // outline entry before the data levels begin takes it.
    int32_t FNowOutlineLevel = 0;
};

// What a build sets on a template page: its place in the page list, where
// its page numbering starts, and for a page a sub-report object prints
// (TDQSubReportView::Prepare), the pages it prints inside and where.
struct TDQPageBuild
{
    // Position of the page in the report's page list, from 1 (a fixed
    // sub-report's page: its own index plus 1); prepared pages keep it.
    int32_t FPageNumber = 0;
    // The prepared page the page's own numbering starts at.
    int32_t FStartPageNo = 0;
    // The page whose sub-report object prints this one, and the pages up
    // from it to the real page, which comes last.
    IDQViewPage *FParentPage = nullptr;
    QList<IDQViewPage *> FParentPages;
    TDQSubReportView *FSubReportView = nullptr;
    // Added to the place of every object the page prints.
    int32_t FmmOffsetX = 0;
    int32_t FmmOffsetY = 0;
    // A fixed sub-report's place on its parent page.
    int32_t FSubReport_MMLeft = 0;
    int32_t FSubReport_MMTop = 0;
    // The page's fixed sub-reports are being generated into their own lists.
    bool FPrintChildTypeSubReportPage = false;
};

// A print run's state.
enum TDQReportStatus : uint8_t { dqrsReady, dqrsBusy, dqrsFinished };

struct TDQBuildState
{
    // --- runs ---------------------------------------------------------------------
    // A build runs (another one is refused until it ends).
    bool FBusy = false;
    // Prepared pages are being printed (another print run is refused).
    TDQReportStatus FStatus = dqrsReady;
    // The report a build, print or preview of this one runs for (its page
    // numbers and prepared pages); null: the report itself.
    TDQReport *FMasterReport = nullptr;
    // Anchors the builds set (name: prepared page number and top), which
    // the preview's links jump to; made by the first one.
    std::unique_ptr<TDQVariables> FAnchorList;
    // The drill-down groups the reader opened or closed in the preview, as
    // "band name.drill-down tag"; made by the first build and kept from
    // one build to the next (the preview empties it for a fresh start).
    std::unique_ptr<QStringList> FDrillDownList;

    // --- page numbers -----------------------------------------------------------
    // The prepared page being generated (0-based), the pages of the last
    // finished pass (or of the print run), and the page number the
    // numbering restarted at (a template page with ResetPageNo).
    int32_t FPageNo = 0;
    int32_t FTotalPages = 0;
    int32_t FStartPageNo = 0;
    // The next template page appends to the current prepared page.
    bool FAppendFlag = false;
    // Where the last template page stopped on its last prepared page (its
    // current Y after the summary) and that page's printable bottom: an
    // appending page goes on from there.
    int32_t FmmPrevY = 0;
    int32_t FmmPrevBottomY = 0;
    // The prepared page being generated has ended (its end-page events and
    // its page footer): a page printing onto it ends it no second time.
    bool FWasPF = false;
    // The pass that runs is the last one.
    bool FFinalPass = false;
    // The last pass made another number of pages than the pass before
    // counted: it runs once more, with the count it made, and its pages
    // and preparation stay for it as a first pass's do.
    bool FPassFollows = false;
    int FFinalRuns = 0;
    // The script asked whether the pass running is the final one while it
    // was: its final-pass code (counting, appending) has run, and a pass
    // run once more would run it a second time.
    bool FFinalPassRead = false;

    // --- what prints now -----------------------------------------------------------
    TDQCustomPage *FCurrentPage = nullptr;
    TDQView *FCurrentView = nullptr;
    TDQView *FCurrentBand = nullptr;
    // The value shown by the current text object and its expression; the
    // text being resolved by the value hook (no recursion on it).
    Variant FCurrentValue;
    QString FCurrentVariable;
    QString SubValue;

    // --- flags of the run ----------------------------------------------------------
    // The data of the band printing has no rows (the second flag is the
    // one the IIF blank test reads).
    bool FFlag_TableEmpty = false;
    bool FFlag_TableEmpty1 = false;
    // A dialog page cancelled the build.
    bool FDontShowReport = false;
    // The user stopped the last build before it ended (its pages are the
    // ones made so far).
    bool FCancelled = false;
    // Unknown names evaluate to "[name]" instead of null.
    bool FNeedAddBreakedVariable = false;
    // The dictionary evaluates one of its variables.
    bool InDictionary = false;

    // --- hooks and aggregates ------------------------------------------------------
    // Objects that see every printed object, and whether there are any.
    QList<TDQView *> FHookList;
    bool HaveHookObject = false;
    // Aggregate calls are being registered (page preparation); the data
    // band they are registered with or accumulated by, and the band name a
    // call without one belongs to.
    bool InitAggregate = false;
    TDQBand *FDQAggrBand = nullptr;
    QString FDQNeedAggrBandName;

    // Per template page, what its runs hand on (keys are never followed).
    std::map<const TDQCustomPage *, TDQPageCarry> FPageCarry;
    TDQPageCarry &PageCarry(const TDQCustomPage *aPage) { return FPageCarry[aPage]; }
    // Per template page, what the build set on it (keys are never followed;
    // the pages are replaced when the build restores the template).
    std::map<const TDQCustomPage *, TDQPageBuild> FPageBuild;
    TDQPageBuild &PageBuild(const TDQCustomPage *aPage) { return FPageBuild[aPage]; }

    // Days since 1899-12-30 when the preparation started (0: not yet).
    double FPrepareDateTime = 0;
    // Things the build worked around and went on (a band that could not be
    // split any further, ...), one line each.
    QStringList Warnings;

    // --- print and export runs -----------------------------------------------------
    // Objects marked not printable (the background) go to the printer too;
    // the scale and the paper the print dialog chose (-1: the page's own).
    bool Flag_PrintBackGroundPicture = true;
    int32_t ScaleFactor = 100;
    int32_t ScalePageSize = -1;
    int32_t ScalePageWidth = 0;
    int32_t ScalePageHeight = 0;
    // The print dialog's duplex choice (TDQDuplex): anything but the
    // default (0) holds for every page of the run; the default leaves each
    // page its own.
    int32_t PrintDuplex = 0;
    // The filter the prepared pages go to while an export runs, else null.
    TDQExportFilter *FCurrentFilter = nullptr;
    // A build starts: nothing prints yet, page numbering from the first
    // page, no warnings, the start time taken. The totals of the last
    // build and the print run's scale stay until they are replaced.
    void BeginBuild(double aNow)
    {
        FCurrentBand = nullptr;
        FCurrentPage = nullptr;
        FCurrentView = nullptr;
        Warnings.clear();
        Flag_PrintBackGroundPicture = true;
        FFlag_TableEmpty = FFlag_TableEmpty1 = false;
        FPrepareDateTime = aNow;
        FPageCarry.clear();
        FPageBuild.clear();
        FAppendFlag = false;
        FmmPrevY = FmmPrevBottomY = 0;
        FPageNo = 0;
        FStartPageNo = 0;
        FWasPF = false;
        // Anchors point into this build's pages: an earlier build's would
        // lead a link to a page that no longer holds its target. Both
        // passes of one build share them (a first pass finds the pages).
        if (FAnchorList)
            FAnchorList->Clear();
    }
    // The print run's defaults: background printed, no scaling, each
    // page's own duplex.
    void ResetPrintRun()
    {
        Flag_PrintBackGroundPicture = true;
        ScalePageSize = -1;
        ScaleFactor = 100;
        PrintDuplex = 0;
    }
};
