#pragma once
// The layout matrix: small templates generated over a covering set of band
// layout choices (every pair of choices in at least one layout, from a
// fixed seed), built over generated data, and one checker over the
// prepared pages that knows what the data must print. A layout is named by
// its choices, so a failing one can be rebuilt as a case of its own.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/Pages.h"
#include "report/model/MemoView.h"
#include "tests/engine/FakeReportData.h"

namespace layoutmatrix {

// The choices; each layout takes one level of every factor.
enum TFactor {
    fPaper,       // short page (about six rows), A4
    fRows,        // 0, 1, 7, 300
    fGroupSize,   // rows a group: 1, 2, 5, 30
    fGroups,      // group levels: 0, 1, 2
    fGroupOpt,    // on the outer group header
    fLevels,      // data levels: master, master-detail, three levels
    fText,        // the row's text: one line, three lines, past a page on row 2
    fSplit,       // AllowSplit on the master
    fMasterKeep,  // KeepTogether or KeepFooter on the master
    fChild,       // a child band after the master, kept with it
    fDataHeader,  // the master's header, printed again on new pages and
                  // on new columns
    fDataFooter,  // the master's footer, aligned to the bottom
    fTitle,       // report title
    fSummary,     // report summary, aligned to the bottom
    fPageHeader,  // page header, also on the first page or not
    fPageFooter,  // page footer, also on the last page or not
    fColumnBands, // column header and footer (with a total)
    fOverlay,     // an overlay band
    fBreak,       // NewPageAfter, NewPageCondition, PrintCondition
    fBlank,       // AutoAppendBlank
    fLinesPerPage,
    fPageColumns, // 1, 2, 3
    fBandColumns, // 1, 2 across first, 2 down first
    fPasses,      // 1, 2 (a two-pass total in the group header)
    fRange,       // a second band on the data set, ranged after or before
                  // the master, or the master ranged and the second not
    fSubReport,   // a fixed sub-report, a child one in the title or summary
    fReportPages, // a second report page, restarting the numbering or not
    fEmpty,       // PrintIfSubsetEmpty on the master, off, or PrintIfEmpty too
    fCount
};

struct TFactorInfo
{
    const char *Name;
    std::vector<const char *> Levels;
};

const std::array<TFactorInfo, fCount> &Factors();

using TLayout = std::array<int, fCount>;

// "paper=short rows=7 ..." for messages and known-failure lists.
QString Describe(const TLayout &aLayout);
// The layout a description names; choices left out take their first
// level. False for a name or level that does not exist.
bool ParseLayout(const QString &aText, TLayout &aLayout);

// Every pair of levels of two factors in at least one layout; the layouts
// are picked greedily from candidates drawn with aSeed, then aExtra layouts
// drawn at random are added.
std::vector<TLayout> CoveringLayouts(uint32_t aSeed, int aExtra);
// Pairs of levels no layout of aLayouts holds (empty when they cover all).
QStringList UncoveredPairs(const std::vector<TLayout> &aLayouts);

// One generated report: the template made from a layout, the data it
// reads, and what that data must print.
class TLayoutReport
{
public:
    explicit TLayoutReport(const TLayout &aLayout);
    ~TLayoutReport();
    bool Build();
    // What breaks the rules on the prepared pages, one line each.
    QStringList Check();

    TLayout Layout;
    TDQReport Report;
    TDQReportPage *Page = nullptr;

    struct TRow
    {
        int Id;
        int Amount;
        int G1, G2;
        bool Kept;  // passes the print condition
        bool Break; // the new-page condition holds
        int Details;
    };
    QList<TRow> Data;
    // Rows of the sub-report's and the second page's data sets.
    int SubRows = 0, NoteRows = 0;
    // The printable area (thousandths of a millimetre) and the column grid.
    int32_t Width = 0, Height = 0;
    int32_t PageColumnPitch = 0, BandColumnPitch = 0;

private:
    std::vector<std::unique_ptr<TDQDataset>> FDataSets;
    QStringList RowLines(int aId) const;
    // The rows the data must print, in order.
    QList<TRow> PrintedRows() const;
    bool Factor(TFactor f, int aLevel) const { return Layout[f] == aLevel; }
};

} // namespace layoutmatrix
