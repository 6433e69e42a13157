// The layout matrix's generator, templates and checker (LayoutMatrix.h).
#include "tests/engine/LayoutMatrix.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <map>

#include "report/engine/CalcMemoView.h"
#include "report/model/View.h"
#include "tests/support/TemplateParts.h"

namespace layoutmatrix {

// Generates test layouts for a banded report, turns a layout into a report and checks the prepared
// pages against expectations computed from the same data. A layout is an array of level indexes
// into the factor table, which also gives the names Describe writes and ParseLayout reads.
// CoveringLayouts picks layouts greedily until every pair of levels from two factors occurs
// together, and UncoveredPairs recounts that. TLayoutReport's constructor builds data sets, bands
// and pages; Build must run before Check, which reads the finished pages. Check repeats band
// heights and text prefixes from the constructor, so the two must change together.
const std::array<TFactorInfo, fCount> &Factors()
{
    // A row's place must match its f constant, and a level's place is what the rest of the code
    // tests, so reordering either changes the meaning of a layout. The names under "rows" and
    // "groupsize" are also parsed as integers. Layout[fGroups] serves directly as a count and
    // Layout[fPageColumns] + 1 as the number of columns, so those levels must keep counting up
    // from 0 and from 1. A factor can have at most 8 levels, because TPairs packs two of them as
    // l1 * 8 + l2.
    static const std::array<TFactorInfo, fCount> factors = {{
        {"paper", {"short", "A4"}},
        {"rows", {"0", "1", "7", "300"}},
        {"groupsize", {"1", "2", "5", "30"}},
        {"groups", {"0", "1", "2"}},
        {"groupopt", {"plain", "keeptogether", "keepfooter", "newpageafter", "resetpageno", "reprint"}},
        {"levels", {"1", "2", "3"}},
        {"text", {"line", "lines3", "pastpage"}},
        {"split", {"off", "allowsplit"}},
        {"masterkeep", {"none", "keeptogether", "keepfooter"}},
        {"child", {"none", "child", "keepchild"}},
        {"dataheader", {"none", "header", "reprint", "reprintcol"}},
        {"datafooter", {"none", "footer", "aligned"}},
        {"title", {"none", "title"}},
        {"summary", {"none", "summary", "aligned"}},
        {"pageheader", {"none", "all", "notfirst"}},
        {"pagefooter", {"none", "all", "notlast"}},
        {"columnbands", {"none", "both"}},
        {"overlay", {"none", "overlay"}},
        {"break", {"none", "newpageafter", "condition", "filter"}},
        {"blank", {"off", "autoappend"}},
        {"linesperpage", {"0", "4"}},
        {"pagecolumns", {"1", "2", "3"}},
        {"bandcolumns", {"1", "across2", "down2"}},
        {"passes", {"1", "2"}},
        {"range", {"none", "after", "before", "main"}},
        {"subreport", {"none", "fixed", "childtitle", "childsummary"}},
        {"reportpages", {"1", "2", "2reset"}},
        {"empty", {"subset", "nosubset", "ifempty"}},
    }};
    return factors;
}

// Writes every factor as name=level, separated by spaces, which ParseLayout turns back into the
// same layout. Names and levels must therefore contain no spaces, and names no equals sign.
QString Describe(const TLayout &aLayout)
{
    QStringList parts;
    for (int f = 0; f < fCount; ++f)
        parts << QStringLiteral("%1=%2").arg(QLatin1String(Factors()[f].Name),
                                             QLatin1String(Factors()[f].Levels[aLayout[f]]));
    return parts.join(u' ');
}

// Reads the form Describe writes, but accepts a shorter one: a factor that is not named stays at
// its first level, so "rows=7 groups=2" is a complete layout. When a factor is named twice the
// later value wins. An unknown name or level returns false and leaves aLayout partly filled, so a
// caller must not use it then.
bool ParseLayout(const QString &aText, TLayout &aLayout)
{
    aLayout.fill(0);
    for (const QString &part : aText.split(u' ', Qt::SkipEmptyParts)) {
        // A part without an equals sign gets an empty level, which matches no entry in the table
        // and ends in false below.
        const QString name = part.section(u'=', 0, 0), level = part.section(u'=', 1);
        int f = 0;
        while (f < fCount && name != QLatin1String(Factors()[f].Name))
            ++f;
        if (f == fCount)
            return false;
        const auto &levels = Factors()[f].Levels;
        const auto it = std::find_if(levels.begin(), levels.end(), [&](const char *l) { return level == QLatin1String(l); });
        if (it == levels.end())
            return false;
        aLayout[f] = int(it - levels.begin());
    }
    return true;
}

namespace {

// A small generator of our own: the same layouts on every machine.
struct TDraw
{
    // Holds the whole state of the generator, so equal seeds give equal sequences and any added or
    // removed draw shifts all the later ones.
    uint64_t State;
    uint32_t Next()
    {
        // A linear congruential step; unsigned arithmetic wraps at 64 bits, which the method
        // relies on.
        State = State * 6364136223846793005ull + 1442695040888963407ull;
        // Takes the upper 31 bits, since the low bits of such a generator repeat with short
        // periods. Below reduces this result by a remainder.
        return uint32_t(State >> 33);
    }
    // Gives 0 to n - 1. n must be positive, as zero would divide by zero.
    int Below(int n) { return int(Next() % uint32_t(n)); }
};

// Keeps track of which level pairs have already appeared together. Left equals the number of false
// entries in Covered, and Take is the step that moves both, so the generator can stop when Left
// reaches 0.
struct TPairs
{
    // Covered[f1][f2][l1 * 8 + l2], f1 < f2.
    std::vector<std::vector<std::vector<bool>>> Covered;
    int Left = 0;
    TPairs()
    {
        Covered.assign(fCount, std::vector<std::vector<bool>>(fCount));
        for (int a = 0; a < fCount; ++a)
            for (int b = a + 1; b < fCount; ++b) {
                // All 64 slots start as covered and just the pairs that really exist are then
                // cleared. Slots for missing levels thus never count as a gain or as a gap. For
                // paper=A4 (1) and rows=7 (2) the slot is 1 * 8 + 2 = 10.
                Covered[a][b].assign(64, true);
                for (size_t x = 0; x < Factors()[a].Levels.size(); ++x)
                    for (size_t y = 0; y < Factors()[b].Levels.size(); ++y) {
                        Covered[a][b][x * 8 + y] = false;
                        ++Left;
                    }
            }
    }
    // Accepts the two factors in either order by swapping them into the stored a < b form. They
    // must differ: the entry for a factor with itself is an empty vector, and indexing it would
    // read out of bounds.
    bool Has(int a, int la, int b, int lb) const
    {
        return a < b ? Covered[a][b][la * 8 + lb] : Covered[b][a][lb * 8 + la];
    }
    // Counts the pairs a layout would newly cover without marking them, so candidates can be
    // compared first. Every factor must have a level by then, as a -1 would give a wrong index.
    int Gain(const TLayout &l) const
    {
        int n = 0;
        for (int a = 0; a < fCount; ++a)
            for (int b = a + 1; b < fCount; ++b)
                n += !Covered[a][b][l[a] * 8 + l[b]];
        return n;
    }
    // Marks the layout's pairs and lowers Left once for each new one. Pairs seen before are passed
    // over, so taking the same layout twice changes nothing.
    void Take(const TLayout &l)
    {
        for (int a = 0; a < fCount; ++a)
            for (int b = a + 1; b < fCount; ++b)
                if (!Covered[a][b][l[a] * 8 + l[b]]) {
                    Covered[a][b][l[a] * 8 + l[b]] = true;
                    --Left;
                }
    }
};

} // namespace

// Each round covers at least the pair it is anchored on, so Left falls every time and the loop
// ends. The result depends on the seed and the factor table alone, with aExtra adding random
// layouts at the end.
std::vector<TLayout> CoveringLayouts(uint32_t aSeed, int aExtra)
{
    TDraw draw{aSeed};
    TPairs pairs;
    std::vector<TLayout> layouts;
    while (pairs.Left > 0) {
        // The first pair still missing anchors every candidate.
        int fa = -1, la = 0, fb = 0, lb = 0;
        // The fa < 0 test in all four loops ends the whole search at the first hit, since setting
        // fa makes each condition false. A hit is certain here because Left is above 0.
        for (int a = 0; a < fCount && fa < 0; ++a)
            for (int b = a + 1; b < fCount && fa < 0; ++b)
                for (size_t x = 0; x < Factors()[a].Levels.size() && fa < 0; ++x)
                    for (size_t y = 0; y < Factors()[b].Levels.size() && fa < 0; ++y)
                        if (!pairs.Covered[a][b][x * 8 + y])
                            fa = a, la = int(x), fb = b, lb = int(y);
        TLayout best{};
        int bestGain = -1;
        // Twenty candidates share the anchor pair but fill the other factors in different random
        // orders, and the one with the largest gain is kept. The gain is at least 1 because of the
        // anchor, so the first candidate already replaces the empty best.
        for (int c = 0; c < 20; ++c) {
            TLayout l;
            // A level of -1 marks a factor not chosen yet; the order list and the gain loop below
            // both test for it.
            l.fill(-1);
            l[fa] = la;
            l[fb] = lb;
            std::vector<int> order;
            for (int f = 0; f < fCount; ++f)
                if (l[f] < 0)
                    order.push_back(f);
            // Shuffles the open factors from the back, swapping each place with a random one at or
            // before it. A factor placed early has few chosen partners to weigh, so the order
            // shapes the candidate.
            for (size_t i = order.size(); i > 1; --i)
                std::swap(order[i - 1], order[size_t(draw.Below(int(i)))]);
            for (int f : order) {
                const int n = int(Factors()[f].Levels.size());
                // The levels are tried from a random start, going round once. As a later level
                // must gain strictly more to win, ties fall to the first one tried and the random
                // start spreads them over the levels.
                int pick = draw.Below(n), pickGain = -1;
                for (int k = 0; k < n; ++k) {
                    const int level = (pick + k) % n;
                    int gain = 0;
                    // Counts new pairs with the factors already chosen. The g != f test is needed
                    // because l[f] receives a level while this loop over levels still runs, and
                    // Has must not be called with one factor twice.
                    for (int g = 0; g < fCount; ++g)
                        if (g != f && l[g] >= 0)
                            gain += !pairs.Has(f, level, g, l[g]);
                    if (gain > pickGain)
                        pickGain = gain, l[f] = level;
                }
            }
            if (const int gain = pairs.Gain(l); gain > bestGain)
                bestGain = gain, best = l;
        }
        pairs.Take(best);
        layouts.push_back(best);
    }
    // These layouts are drawn level by level with no regard to coverage, so they may repeat
    // earlier ones. They bring in combinations of three and more factors beyond what the pairs
    // force.
    for (int i = 0; i < aExtra; ++i) {
        TLayout l;
        for (int f = 0; f < fCount; ++f)
            l[f] = draw.Below(int(Factors()[f].Levels.size()));
        layouts.push_back(l);
    }
    return layouts;
}

// Starts from a fresh TPairs and replays the given layouts, so it does not depend on the
// generator's own bookkeeping. An empty list means full pair coverage; otherwise each entry reads
// like "rows=7 groups=2".
QStringList UncoveredPairs(const std::vector<TLayout> &aLayouts)
{
    TPairs pairs;
    for (const TLayout &l : aLayouts)
        pairs.Take(l);
    QStringList missing;
    for (int a = 0; a < fCount; ++a)
        for (int b = a + 1; b < fCount; ++b)
            for (size_t x = 0; x < Factors()[a].Levels.size(); ++x)
                for (size_t y = 0; y < Factors()[b].Levels.size(); ++y)
                    if (!pairs.Covered[a][b][x * 8 + y])
                        missing << QStringLiteral("%1=%2 %3=%4")
                                       .arg(QLatin1String(Factors()[a].Name), QLatin1String(Factors()[a].Levels[x]),
                                            QLatin1String(Factors()[b].Name), QLatin1String(Factors()[b].Levels[y]));
    return missing;
}

// ---------------------------------------------------------------------------
// Templates

namespace {

using templateparts::Add;
using templateparts::AddSubReport;

// Rows of a lower data level under the current row of their master: the
// rows whose first field equals the master's Id.
class TUnderTable : public TableDataset
{
public:
    // The base starts with no rows; the full set goes to All and First copies the matching part
    // into Rows. Column 0 ("Up") is the link to the master and "Key" is what the band prints and
    // what a level below links to. Master is not owned and must outlive the use of this table.
    TUnderTable(const QString &aName, QList<QList<Variant>> aAll, TableDataset *aMaster, const QString &aMasterKey)
        : TableDataset(nullptr, aName, {"Up", "Key"}, {}), All(std::move(aAll)), Master(aMaster), MasterKey(aMasterKey)
    {
        SetAliasName(aName);
    }
    // Rebuilds Rows from the master's current record, so the master has to stand on its row before
    // this is called. A null key matches nothing and leaves the table empty.
    void First() override
    {
        Rows.clear();
        const Variant key = Master->GetFieldValue(MasterKey);
        for (const QList<Variant> &r : All)
            if (!key.IsNull() && r[0] == key)
                Rows << r;
        // The number of matching rows differs from one master record to the next, so the range
        // count is set again before the base class goes to the first row.
        SetRangeEndCount(int(Rows.size()));
        TableDataset::First();
    }
    QList<QList<Variant>> All;
    TableDataset *Master;
    QString MasterKey;
};

// A table that ends with its rows as a database table does: a band's
// count range longer than the table reads no rows past its end.
class TTable : public TableDataset
{
public:
    TTable(const QString &aName, const QStringList &aFields, QList<QList<Variant>> aRows)
        : TableDataset(nullptr, aName, aFields, std::move(aRows))
    {
        SetAliasName(aName);
    }
    bool Eof() override { return TableDataset::Eof() || RecordNo() >= Rows.size(); }
};

// The Fmm fields count thousandths of a millimetre, while the band and text helpers below take
// millimetres. Hence the products with mm on one side and the divisions by double(mm) on the
// other.
constexpr int32_t mm = 1000;

} // namespace

// Gives the text of one row, used both for the Body field and for the lines Check expects, so the
// two cannot drift apart. With "pastpage" row 2 alone is long, 20 lines on the short paper or 60
// on A4, and the other rows have one line; a table of fewer than two rows then has no long row at
// all.
QStringList TLayoutReport::RowLines(int aId) const
{
    const int n = Factor(fText, 0) ? 1 : Factor(fText, 1) ? 3 : aId == 2 ? (Factor(fPaper, 0) ? 20 : 60) : 1;
    QStringList lines;
    for (int k = 1; k <= n; ++k)
        lines << QStringLiteral("R%1.%2").arg(aId).arg(k);
    return lines;
}

// Works in a fixed order: page size and column pitches, then the data, then the bands from top to
// bottom, then the extra pages. Later steps use the values of earlier ones, such as Width for the
// bands and SubRows and NoteRows for the pages.
TLayoutReport::TLayoutReport(const TLayout &aLayout) : Layout(aLayout)
{
    Report.FShowErrorMsg = false;
    const bool a4 = Factor(fPaper, 1);
    // Paper sizes are given in tenths of a millimetre, so the short page is 100 mm square and A4
    // is 210 by 297 mm.
    Page = a4 ? new TDQReportPage(&Report, 9, 2100, 2970, 65535, dqpoPortrait)
              : new TDQReportPage(&Report, 256, 1000, 1000, 65535, dqpoPortrait);
    Report.Pages()->Append(Page);
    // Sets 10 mm on each side. This comes before Width and Height are read, which Check takes as
    // the printable area.
    for (int i = 0; i < 4; ++i)
        Page->SetMargin(i, 10000);
    Width = Page->GetCurrentRightX();
    Height = Page->GetCurrentBottomY();
    const int pageColumns = Layout[fPageColumns] + 1;
    Page->SetColumnCount(pageColumns);
    // The columns and the gaps between them share the width, so n columns lose n - 1 gaps first.
    // The pitch is the distance from one column's left edge to the next, and Check divides an
    // object's Left by it to find the column.
    const int32_t pageColumnWidth = (Width - (pageColumns - 1) * Page->FmmColumnGap) / pageColumns;
    PageColumnPitch = pageColumnWidth + Page->FmmColumnGap;
    const int bandColumns = Factor(fBandColumns, 0) ? 1 : 2;
    // Band columns split a page column with no gap between them, so here width and pitch are the
    // same.
    BandColumnPitch = pageColumnWidth / bandColumns;
    // Narrow enough for the indented detail texts to stay in their column.
    const int32_t textWidth = BandColumnPitch - 7 * mm;
    // The deepest text is indented by 6 mm, so with 7 mm taken off it still ends 1 mm before the
    // next band column.
    const bool twoPass = Factor(fPasses, 1);
    Report.FDoublePass = twoPass;

    // --- data ---------------------------------------------------------------------
    const int rows = QString::fromLatin1(Factors()[fRows].Levels[Layout[fRows]]).toInt();
    // Is at least 1 by the table of levels, which the divisions below rely on.
    const int groupSize = QString::fromLatin1(Factors()[fGroupSize].Levels[Layout[fGroupSize]]).toInt();
    QList<QList<Variant>> table, details, parts;
    for (int i = 1; i <= rows; ++i) {
        // Inner groups lie inside the outer ones.
        const int outer = (i - 1) / groupSize;
        // With a group size of 5, row 8 gets amount 56 % 13 + 1 = 5, outer group 7 / 5 = 1 and
        // inner group 1 * 100 + 2 / 2 = 101. The factor of 100 lets Check find the outer group as
        // 101 / 100. Details run 1, 2, 0 over the rows, so every third row has none; the filter
        // drops these same rows.
        TRow r{i, (i * 7) % 13 + 1, outer, outer * 100 + (i - 1) % groupSize / std::max(1, groupSize / 2),
               !Factor(fBreak, 3) || i % 3 != 0, Factor(fBreak, 2) && i % 5 == 0, Factor(fLevels, 0) ? 0 : i % 3};
        // Data keeps all rows, including those the filter will drop, and row i stays at index i -
        // 1. Check uses that position to look up amounts.
        Data << r;
        table << QList<Variant>{Variant(i), Variant(r.Amount), Variant(QStringLiteral("A%1").arg(r.G1)),
                                Variant(QStringLiteral("B%1").arg(r.G2)), Variant(r.Kept ? 1 : 0),
                                Variant(r.Break ? 1 : 0), Variant(RowLines(i).join(QStringLiteral("\r\n")))};
        // A row's first detail gets one part and its second gets none, so row 8 has details 8.1
        // and 8.2 and the single part 8.1.1. This gives the middle level both a filled and an
        // empty subset.
        for (int k = 1; k <= r.Details; ++k) {
            details << QList<Variant>{Variant(i), Variant(QStringLiteral("%1.%2").arg(i).arg(k))};
            if (k == 1)
                parts << QList<Variant>{Variant(QStringLiteral("%1.%2").arg(i).arg(k)),
                                        Variant(QStringLiteral("%1.%2.1").arg(i).arg(k))};
        }
    }
    // Each lower table holds a plain pointer to the one above. Moving the unique_ptr into
    // FDataSets leaves the object where it is, so these pointers stay valid after the moves.
    auto sales = std::make_unique<TTable>("Sales", QStringList{"Id", "Amount", "G1", "G2", "Keep", "Brk", "Body"}, table);
    auto lines = std::make_unique<TUnderTable>("Lines", details, sales.get(), "Id");
    auto subs = std::make_unique<TUnderTable>("Parts", parts, lines.get(), "Key");
    FDataSets.push_back(std::move(sales));
    FDataSets.push_back(std::move(lines));
    FDataSets.push_back(std::move(subs));
    // The sub-report's rows and the second page's: a few, and more than a
    // short page holds.
    SubRows = Factor(fSubReport, 0) ? 0 : 9;
    NoteRows = Factor(fReportPages, 0) ? 0 : 20;
    // Both tables are created even with no rows; it is the pages further down that depend on the
    // counts.
    for (const auto &[name, count] : {std::pair{"Subs", SubRows}, std::pair{"Notes", NoteRows}}) {
        QList<QList<Variant>> ids;
        for (int i = 1; i <= count; ++i)
            ids << QList<Variant>{Variant(i)};
        FDataSets.push_back(std::make_unique<TTable>(name, QStringList{"Id"}, ids));
    }

    // --- bands --------------------------------------------------------------------
    double top = 0;
    // Places a band below the previous one with 5 mm between them and moves top on. The design
    // position therefore follows the order of the calls, and moving a call moves the band.
    auto band = [&](auto *aBand, double aHeightMM) {
        aBand->FmmTop = int32_t(top * mm);
        aBand->FmmHeight = int32_t(aHeightMM * mm);
        top += aHeightMM + 5;
        return aBand;
    };
    // Takes its place from the band's FmmTop, so the band must have been positioned first. Word
    // wrap is off so that one line of text stays one line for the comparisons in Check.
    auto text = [&](TDQBand *aBand, const QString &aName, const QString &aText, double aLeftMM = 0.5) {
        auto *m = Add<TDQMemoView>(Page, aName, aLeftMM, 0, textWidth / double(mm), 5);
        m->FmmTop = aBand->FmmTop;
        m->SetWordWrap(false);
        m->Memo()->SetText(aText);
        return m;
    };
    // The pointer argument only carries the band's type for template deduction; callers pass a
    // null pointer cast to it and it is never dereferenced.
    auto make = [&]<class T>(T *, const QString &aName, double aHeightMM) {
        return band(Add<T>(Page, aName, 0, 0, Width / double(mm), aHeightMM), aHeightMM);
    };
    // Totals name their band: a band that totals over several takes the
    // last one otherwise.
    const QString sum = QStringLiteral("[SUM([Sales.Amount], M)]");

    // An overlay keeps its own place: at the top of the page, over the rest.
    if (Factor(fOverlay, 1)) {
        auto *o = make((TDQBandOverlay *)nullptr, "O", 5);
        text(o, "ov", "OV", 30)->FmmWidth = 5 * mm;
    }
    // A sub-report prints the page after the main one; a child one in the
    // title or the summary, below the band's own text.
    const int subPage = 1;
    auto childSub = [&](TDQBand *aBand, double aTopMM) {
        AddSubReport(Page, subPage, dqstChild, 0.5, 0, 20, 4)->FmmTop = aBand->FmmTop + int32_t(aTopMM * mm);
    };
    if (Factor(fSubReport, 1))
        AddSubReport(Page, subPage, dqstFixed, Width / double(mm) - 25, 0, 24, 13);
    // A child sub-report in the title needs the band even when there is no title text. The band is
    // then 5 mm high with the sub-report alone and 11 mm with the 6 mm of text above it.
    if (Factor(fTitle, 1) || Factor(fSubReport, 2)) {
        const double own = Factor(fTitle, 1) ? 6 : 0;
        auto *t = make((TDQBandReportTitle *)nullptr, "T", Factor(fSubReport, 2) ? own + 5 : 10);
        if (Factor(fTitle, 1))
            text(t, "title", "TITLE");
        if (Factor(fSubReport, 2))
            childSub(t, own);
    }
    if (!Factor(fPageHeader, 0)) {
        auto *ph = make((TDQBandPageHeader *)nullptr, "PH", 6);
        ph->SetPrintOnFirstPage(Factor(fPageHeader, 1));
        text(ph, "ph", "P[_DQ_Page]/[_DQ_TotalPages]");
    }
    if (Factor(fColumnBands, 1))
        text(make((TDQBandColumnHeader *)nullptr, "CH", 5), "ch", "CH");
    // A second band over the master's data set: three rows of it, or all
    // of it while the master prints five.
    auto second = [&] {
        auto *r = make((TDQBandMasterData *)nullptr, "R", 5);
        r->SetDataSetName("Sales");
        if (!Factor(fRange, 3)) {
            r->SetRangeEndOrd(dqreCount);
            r->SetRangeEndCount(3);
        }
        text(r, "rr", "X[Sales.Id]");
    };
    if (Factor(fRange, 2))
        second();
    if (!Factor(fDataHeader, 0)) {
        auto *h = make((TDQBandHeader *)nullptr, "H", 5);
        h->SetDataBandName("M");
        // Reprinting in each column includes reprinting on each page, so the last level switches
        // on both.
        h->SetReprintOnNewPage(Factor(fDataHeader, 2) || Factor(fDataHeader, 3));
        h->SetReprintOnNewColumn(Factor(fDataHeader, 3));
        text(h, "hdr", "H");
    }
    TDQBandGroupHeader *groups[2] = {};
    // Headers are made from the outer group inwards and the footers further down in reverse, which
    // nests them around the master. Group g reads field G1 or G2.
    for (int g = 0; g < Layout[fGroups]; ++g) {
        // In two passes the outer header shows its group's total below
        // its name.
        const bool total = g == 0 && twoPass;
        auto *gh = make((TDQBandGroupHeader *)nullptr, QStringLiteral("GH%1").arg(g + 1), total ? 11 : 6);
        gh->SetGroupCondition(QStringLiteral("[Sales.G%1]").arg(g + 1));
        // (The second band on the data set may stand before the master.)
        gh->SetMasterBand("M");
        groups[g] = gh;
        text(gh, QStringLiteral("gh%1").arg(g + 1), QStringLiteral("G[Sales.G%1]").arg(g + 1));
        if (total) {
            auto *c = Add<TDQCalcMemoView>(Page, "ght", 0.5, 0, textWidth / double(mm), 5);
            c->FmmTop = gh->FmmTop + 6 * mm;
            // The H= prefix is what Check searches for to read the total back.
            c->Memo()->SetText("H=[Sales.Amount]");
            c->CalcOptions()->SetCalcType(dqdcSum);
            c->CalcOptions()->SetAggrBandName("M");
        }
    }
    // The group options apply to the outer group only. With no groups the pointer is null and the
    // option level has no effect on the report.
    if (TDQBandGroupHeader *gh = groups[0]) {
        gh->SetKeepTogether(Factor(fGroupOpt, 1));
        gh->SetKeepFooter(Factor(fGroupOpt, 2));
        gh->SetNewPageAfter(Factor(fGroupOpt, 3));
        gh->SetResetPageNo(Factor(fGroupOpt, 4));
        gh->SetReprintOnNewPage(Factor(fGroupOpt, 5));
    }
    const bool stretched = !Factor(fText, 0);
    auto *master = make((TDQBandMasterData *)nullptr, "M", 5);
    master->SetDataSetName("Sales");
    master->SetStretched(stretched);
    master->SetAllowSplit(Factor(fSplit, 1));
    master->SetKeepTogether(Factor(fMasterKeep, 1));
    master->SetKeepFooter(Factor(fMasterKeep, 2));
    master->SetNewPageAfter(Factor(fBreak, 1));
    if (Factor(fBreak, 2))
        master->SetNewPageCondition("[Sales.Brk] = 1");
    // On the master this condition acts as a row filter: PrintedRows expects the rows with Keep 0
    // to be missing from the output.
    if (Factor(fBreak, 3))
        master->SetGroupCondition("[Sales.Keep] = 1");
    master->SetAutoAppendBlank(Factor(fBlank, 1));
    master->SetLinesPerPage(Factor(fLinesPerPage, 1) ? 4 : 0);
    master->SetPrintIfSubsetEmpty(!Factor(fEmpty, 1));
    master->SetPrintIfEmpty(Factor(fEmpty, 2));
    if (Factor(fRange, 3)) {
        master->SetRangeEndOrd(dqreCount);
        master->SetRangeEndCount(5);
    }
    if (bandColumns > 1) {
        master->SetColumns(bandColumns);
        // The column width equals the pitch and the gap is zero, so Check can divide Left by
        // BandColumnPitch to get the band column.
        master->FmmColumnWidth = BandColumnPitch;
        master->FmmColumnGap = 0;
        master->SetPrintColumnFirst(Factor(fBandColumns, 1));
    }
    {
        TDQMemoView *row = text(master, "row", "[Sales.Body]");
        row->SetStretched(stretched);
    }
    if (!Factor(fChild, 0)) {
        auto *c = make((TDQBandChild *)nullptr, "C", 5);
        master->SetChildBandName("C");
        master->SetKeepChild(Factor(fChild, 2));
        text(c, "child", "C[Sales.Id]");
    }
    if (!Factor(fLevels, 0)) {
        auto *d = make((TDQBandDetailData *)nullptr, "D", 5);
        d->SetDataSetName("Lines");
        d->SetMasterBand("M");
        // Part rows exist only under a first detail. Without this setting a second detail, whose
        // subset is empty, would be left out although Check expects it.
        d->SetPrintIfSubsetEmpty(true);
        text(d, "det", "D[Lines.Key]", 4);
        if (Factor(fLevels, 2)) {
            auto *e = make((TDQBandDetailData *)nullptr, "E", 5);
            e->SetDataSetName("Parts");
            e->SetMasterBand("D");
            text(e, "part", "E[Parts.Key]", 6);
        }
    }
    for (int g = Layout[fGroups] - 1; g >= 0; --g) {
        auto *gf = make((TDQBandGroupFooter *)nullptr, QStringLiteral("GF%1").arg(g + 1), 6);
        // Ties the footer to its header by name, so the header loop must have filled groups[g]
        // before.
        gf->SetGroupHeaderBandName(groups[g]->Name());
        text(gf, QStringLiteral("gf%1").arg(g + 1), QStringLiteral("F[Sales.G%1] S=%2").arg(g + 1).arg(sum));
    }
    if (!Factor(fDataFooter, 0)) {
        auto *f = make((TDQBandFooter *)nullptr, "F", 6);
        f->SetDataBandName("M");
        f->SetAlignToBottom(Factor(fDataFooter, 2));
        text(f, "ftr", QStringLiteral("T S=%1 C=[COUNT(M)]").arg(sum));
    }
    // Covers the levels "after" and "main"; the level "before" has already placed the band ahead
    // of the master, so it is made once at most.
    if (!Factor(fRange, 0) && !Factor(fRange, 2))
        second();
    if (!Factor(fSummary, 0) || Factor(fSubReport, 3)) {
        const double own = Factor(fSummary, 0) ? 0 : 6;
        // The height is 11 mm with text and sub-report, 5 mm with the sub-report alone and 6 mm
        // with text alone. Check uses 11 and 6 again when it looks for an aligned summary.
        auto *s = make((TDQBandReportSummary *)nullptr, "S", Factor(fSubReport, 3) ? own + 5 : 6);
        s->SetAlignToBottom(Factor(fSummary, 2));
        if (!Factor(fSummary, 0))
            text(s, "sum", QStringLiteral("Z S=%1").arg(sum));
        if (Factor(fSubReport, 3))
            childSub(s, own);
    }
    if (Factor(fColumnBands, 1))
        text(make((TDQBandColumnFooter *)nullptr, "CF", 6), "cf",
             QStringLiteral("K S=%1 C=[COUNT(M)]").arg(sum));
    if (!Factor(fPageFooter, 0)) {
        auto *pf = make((TDQBandPageFooter *)nullptr, "PF", 6);
        pf->SetPrintOnLastPage(Factor(fPageFooter, 1));
        text(pf, "pf", "Q[_DQ_Page]/[_DQ_TotalPages]");
    }
    (void)top;

    // --- the sub-report's page and a second report page ----------------------------
    auto addPage = [&] {
        auto *p = a4 ? new TDQReportPage(&Report, 9, 2100, 2970, 65535, dqpoPortrait)
                     : new TDQReportPage(&Report, 256, 1000, 1000, 65535, dqpoPortrait);
        Report.Pages()->Append(p);
        for (int i = 0; i < 4; ++i)
            p->SetMargin(i, 10000);
        return p;
    };
    auto listing = [&](TDQReportPage *aPage, const QString &aBand, double aTopMM, double aHeightMM,
                       const QString &aDataSet, const QString &aName, const QString &aText) {
        auto *b = Add<TDQBandMasterData>(aPage, aBand, 0, aTopMM, 20, aHeightMM);
        b->SetDataSetName(aDataSet);
        auto *m = Add<TDQMemoView>(aPage, aName, 0.5, aTopMM, 18, aHeightMM);
        m->SetWordWrap(false);
        m->Memo()->SetText(aText);
    };
    // The sub-report's page must be added before the second report page, because subPage refers to
    // it by the fixed index 1.
    if (SubRows > 0)
        listing(addPage(), "SR", 0, 4, "Subs", "sr", "S[Subs.Id]");
    if (NoteRows > 0) {
        TDQReportPage *p2 = addPage();
        p2->FResetPageNo = Factor(fReportPages, 2);
        // The texts on the second page reuse the names ph and pf, so Check counts and reads the
        // page headers and footers of both report pages with the same code.
        auto numbers = [&](TDQBand *aBand, const char *aName, const char *aText) {
            auto *m = Add<TDQMemoView>(p2, aName, 0.5, aBand->FmmTop / double(mm), 30, 5);
            m->SetWordWrap(false);
            m->Memo()->SetText(aText);
        };
        if (!Factor(fPageHeader, 0)) {
            auto *ph = Add<TDQBandPageHeader>(p2, "PH2", 0, 0, Width / double(mm), 6);
            numbers(ph, "ph", "P[_DQ_Page]/[_DQ_TotalPages]");
            ph->SetPrintOnFirstPage(Factor(fPageHeader, 1));
        }
        listing(p2, "N", 10, 5, "Notes", "nr", "N[Notes.Id]");
        if (!Factor(fPageFooter, 0)) {
            auto *pf = Add<TDQBandPageFooter>(p2, "PF2", 0, 20, Width / double(mm), 6);
            numbers(pf, "pf", "Q[_DQ_Page]/[_DQ_TotalPages]");
            pf->SetPrintOnLastPage(Factor(fPageFooter, 1));
        }
    }
}

TLayoutReport::~TLayoutReport() = default;

// Prepares the report and passes on its result. Check reads the pages made here, so it has to come
// after.
bool TLayoutReport::Build() { return Report.PrepareReport(); }

// Derives the rows expected in print from the layout alone. The range is applied before the
// filter: with 7 rows, a range of 5 and the filter, rows 1 to 5 are read and 1, 2, 4 and 5 remain.
QList<TLayoutReport::TRow> TLayoutReport::PrintedRows() const
{
    QList<TRow> rows;
    // A ranged master reads the first five rows.
    const int limit = Factor(fRange, 3) ? 5 : int(Data.size());
    for (const TRow &r : Data.mid(0, limit))
        // A master row without details prints only with PrintIfSubsetEmpty.
        if (r.Kept && (r.Details > 0 || Factor(fLevels, 0) || !Factor(fEmpty, 1)))
            rows << r;
    return rows;
}

// ---------------------------------------------------------------------------
// Checker

namespace {

// A copy of one printed text object, so it stays usable after its page has been released. Index
// equals the position in the items list, which lets Check step to neighbours as items[Index + 1].
struct TItem
{
    int Page;      // from 0
    int Index;     // place in the flow (stream order over all pages)
    QString Name;
    int32_t Left, Top, Width, Height;
    QStringList Lines;
    QString Text() const { return Lines.join(u'\n'); }
};

// The number after "aKey=" (an empty total reads 0).
int Number(const QString &aText, const QString &aKey)
{
    // Returns INT32_MIN when the key is absent, so a missing total is never taken for an empty
    // one: "S=" gives 0, while a text without "S=" matches no expected sum.
    const QRegularExpression re(aKey + QStringLiteral("=(-?\\d*)"));
    const QRegularExpressionMatch m = re.match(aText);
    return m.hasMatch() ? m.captured(1).toInt() : INT32_MIN;
}

} // namespace

// Flattens the prepared pages into one list of items and then runs independent checks over it,
// collecting faults instead of stopping at the first. An empty result means the layout passed.
// Positions tell which page and column an item stands in, while Index tells the order in which the
// flow produced it; each check uses whichever it needs.
QStringList TLayoutReport::Check()
{
    QStringList faults;
    auto fault = [&](const QString &aText) {
        // Keeps the first 12 faults, since one misplaced band tends to break many checks. Later
        // ones are dropped silently, so a list of 12 may be incomplete.
        if (faults.size() < 12)
            faults << aText;
    };
    // --- the prepared pages as items ------------------------------------------------
    QList<TItem> items;
    TDQEndPages *pages = Report.EndPages();
    const int pageCount = pages->Count();
    for (int p = 0; p < pageCount; ++p) {
        TDQEndPage *page = pages->Pages(p);
        // The page's objects exist only until RemoveCachePage at the end of this pass, so
        // everything needed is copied into items and no view pointer is kept.
        page->StreamToObjects(&Report, false);
        for (TDQView *v : page->CachePage()->Objects()) {
            if (!dynamic_cast<TDQCustomMemoView *>(v))
                continue;
            TItem it{p, int(items.size()), v->GetName(), v->FmmLeft, v->FmmTop, v->FmmWidth, v->FmmHeight, {}};
            for (int k = 0; k < v->Memo()->Count(); ++k) {
                const QString line = v->Memo()->Strings(k);
                // Empty lines and lines holding just the character 1 are left out. An item without
                // lines is therefore a blank one, such as the rows that fill up a page, and most
                // checks skip it.
                if (!line.isEmpty() && line != QString(QChar(1)))
                    it.Lines << line;
            }
            items << it;
        }
        page->RemoveCachePage();
    }
    // The page column, counted from 0, follows from the left edge alone. With a single column the
    // pitch is wider than the printable area, so the result is 0 across it.
    auto pageColumn = [&](const TItem &i) { return PageColumnPitch > 0 ? i.Left / PageColumnPitch : 0; };
    auto bandColumn = [&](const TItem &i) {
        return BandColumnPitch > 0 ? (i.Left - pageColumn(i) * PageColumnPitch) / BandColumnPitch : 0;
    };
    const bool down = Factor(fBandColumns, 2);
    auto at = [&](const TItem &i) {
        return QStringLiteral("page %1 (%2,%3 mm)").arg(i.Page + 1).arg(i.Left / 1000.0).arg(i.Top / 1000.0);
    };

    // --- nothing off the page, nothing over anything -------------------------------
    for (const TItem &i : items)
        if (i.Top < 0 || i.Left < 0 || int64_t(i.Top) + i.Height > Height || int64_t(i.Left) + i.Width > Width + 1)
            fault(QStringLiteral("%1 '%2' off the printable area at %3").arg(i.Name, i.Text().left(20), at(i)));
    for (int a = 0; a < items.size(); ++a)
        for (int b = a + 1; b < items.size() && items[b].Page == items[a].Page; ++b) {
            const TItem &x = items[a], &y = items[b];
            // A fixed sub-report prints at its place on every page, over
            // whatever the flow put there.
            const bool fixedOver = Factor(fSubReport, 1) && ((x.Name == "sr") != (y.Name == "sr"));
            if (x.Name == "ov" || y.Name == "ov" || fixedOver || x.Height <= 0 || y.Height <= 0)
                continue;
            const int64_t w = std::min<int64_t>(x.Left + x.Width, y.Left + y.Width) - std::max(x.Left, y.Left);
            const int64_t h = std::min<int64_t>(x.Top + x.Height, y.Top + y.Height) - std::max(x.Top, y.Top);
            // Counts as an overlap only if it exceeds 100 units, a tenth of a millimetre, in both
            // directions, so texts that merely touch or differ by rounding do not count.
            if (w > 100 && h > 100)
                fault(QStringLiteral("'%1' over '%2' at %3").arg(y.Text().left(20), x.Text().left(20), at(y)));
        }

    // --- every row once, in data order, every line of its text -------------------------
    const QList<TRow> printed = PrintedRows();
    QStringList expectedLines;
    for (const TRow &r : printed)
        expectedLines << RowLines(r.Id);
    QList<TItem> rowItems;
    for (const TItem &i : items)
        if (i.Name == "row" && !i.Lines.isEmpty())
            rowItems << i;
    // The master's group headers and footers print across its band
    // columns, below all of them: downward columns start afresh below
    // them, and their rows read after all the columns above.
    QHash<int, int> blockOf;
    if (down)
        for (const TItem &r : std::as_const(rowItems)) {
            // Numbers the blocks by counting the group headers and footers that end above the row
            // in its page column. With one group level and no header total, the first group's rows
            // get 1 and the next group's get 3, for header, footer and header. The size of the
            // number is unimportant as long as it grows down the page.
            int n = 0;
            for (const TItem &i : items)
                n += i.Page == r.Page && (i.Name.startsWith(u"gh") || i.Name.startsWith(u"gf")) &&
                     pageColumn(i) == pageColumn(r) && i.Top + i.Height <= r.Top;
            blockOf.insert(r.Index, n);
        }
    auto block = [&](const TItem &aRow) { return blockOf.value(aRow.Index); };
    // Puts the rows in reading order. Downward columns are read one after the other within a
    // block, so the band column comes before Top; columns filled across are read line by line, so
    // Top comes first.
    std::stable_sort(rowItems.begin(), rowItems.end(), [&](const TItem &x, const TItem &y) {
        auto key = [&](const TItem &i) {
            return down ? std::make_tuple(i.Page, pageColumn(i), block(i), bandColumn(i), i.Top)
                        : std::make_tuple(i.Page, pageColumn(i), 0, i.Top, bandColumn(i));
        };
        return key(x) < key(y);
    });
    // Joining the lines of all pieces makes a row split over pages or columns equal to an unsplit
    // one, as long as no line is lost, repeated or out of order.
    QStringList actualLines;
    for (const TItem &i : rowItems)
        actualLines << i.Lines;
    if (actualLines != expectedLines) {
        int k = 0;
        while (k < actualLines.size() && k < expectedLines.size() && actualLines[k] == expectedLines[k])
            ++k;
        fault(QStringLiteral("rows in reading order differ from the data at line %1: printed '%2', expected '%3'")
                  .arg(k + 1)
                  .arg(actualLines.mid(k, 3).join(u' '), expectedLines.mid(k, 3).join(u' ')));
    }
    // The flow's first and last item of each row (stream order).
    QMap<int, int> rowFirst, rowLast;
    for (const TItem &i : items)
        if (i.Name == "row" && !i.Lines.isEmpty()) {
            // The id is what stands between the letter and the first dot, so "R12.3" gives 12.
            // Every line carries it, so the later pieces of a split row can be assigned too.
            const int id = i.Lines.first().mid(1).section(u'.', 0, 0).toInt();
            if (!rowFirst.contains(id))
                rowFirst[id] = i.Index;
            rowLast[id] = i.Index;
        }

    // --- detail levels ----------------------------------------------------------------
    if (!Factor(fLevels, 0)) {
        QStringList want, got, wantParts, gotParts;
        // Builds the expected order with each part directly after its detail: row 8 gives D8.1,
        // E8.1.1 and D8.2. The printed side is taken in flow order, not sorted by position.
        for (const TRow &r : printed)
            for (int k = 1; k <= r.Details; ++k) {
                want << QStringLiteral("D%1.%2").arg(r.Id).arg(k);
                if (k == 1 && Factor(fLevels, 2))
                    want << QStringLiteral("E%1.%2.1").arg(r.Id).arg(k);
            }
        for (const TItem &i : items)
            if ((i.Name == "det" || i.Name == "part") && !i.Lines.isEmpty())
                got << i.Lines.first();
        if (got != want)
            fault(QStringLiteral("detail rows differ: printed '%1', expected '%2'")
                      .arg(got.mid(0, 8).join(u' '), want.mid(0, 8).join(u' ')));
        // A detail prints below its master row.
        for (const TItem &i : items)
            if (i.Name == "det" && !i.Lines.isEmpty()) {
                // Compared with the last piece of the master row, so a detail may not stand
                // between the pieces of a split row either.
                const int id = i.Lines.first().mid(1).section(u'.', 0, 0).toInt();
                if (rowLast.contains(id) && i.Index < rowLast[id])
                    fault(QStringLiteral("detail %1 before its master row at %2").arg(i.Lines.first(), at(i)));
            }
    }

    // --- child bands ----------------------------------------------------------------------
    if (!Factor(fChild, 0)) {
        QStringList want, got;
        for (const TRow &r : printed)
            want << QStringLiteral("C%1").arg(r.Id);
        for (const TItem &i : items)
            // (A blank row's child prints no data.)
            if (i.Name == "child" && !i.Lines.isEmpty() && i.Text() != "C") {
                got << i.Lines.first();
                const int id = i.Lines.first().mid(1).toInt();
                // Right after its row: nothing of the data between them but
                // the group headers printed again at the top of a new page
                // or page column.
                const int rowAt = rowLast.value(id, i.Index);
                // Walks the items between the row's last piece and the child. If the row was never
                // found, rowAt is the child's own index and the loop does not run; the row
                // comparison above reports that case.
                for (int k = rowAt + 1; k < i.Index; ++k)
                    if (QSet<QString>{"row", "det", "part", "gh1", "gh2", "gf1", "gf2", "ftr", "sum"}.contains(
                            items[k].Name) &&
                        !items[k].Lines.isEmpty() &&
                        !(items[k].Name.startsWith(u"gh") && std::make_pair(items[k].Page, pageColumn(items[k])) >
                                                                  std::make_pair(items[rowAt].Page, pageColumn(items[rowAt])))) {
                        fault(QStringLiteral("child %1 not right after its row: '%2' between at %3")
                                  .arg(i.Lines.first(), items[k].Text().left(20), at(i)));
                        break;
                    }
            }
        if (got != want)
            fault(QStringLiteral("child bands differ: printed '%1', expected '%2'")
                      .arg(got.mid(0, 8).join(u' '), want.mid(0, 8).join(u' ')));
    }

    // --- groups: headers before their rows, footers after them, their totals ---------------
    for (int g = 1; g <= Layout[fGroups]; ++g) {
        // The expected sum and the flow positions of a group's first and last printed rows, by
        // group number. Rows come in data order, so first is set once and last is overwritten
        // until the end. A row that was not printed leaves -1.
        QMap<int, int> sums, first, last;
        for (const TRow &r : printed) {
            const int key = g == 1 ? r.G1 : r.G2;
            sums[key] += r.Amount;
            if (!first.contains(key))
                first[key] = rowFirst.value(r.Id, -1);
            last[key] = rowLast.value(r.Id, -1);
        }
        QMap<int, int> footers;
        QMap<int, QList<const TItem *>> headers;
        const QString prefix = g == 1 ? "A" : "B";
        for (const TItem &i : items) {
            if (i.Lines.isEmpty())
                continue;
            if (i.Name == QStringLiteral("gh%1").arg(g)) {
                // Takes the first word and drops two characters, so "GA3" gives 3 and, for the
                // inner level, "GB101" gives 101.
                const int key = i.Lines.first().section(u' ', 0, 0).mid(2).toInt();
                headers[key] << &i;
            } else if (i.Name == QStringLiteral("gf%1").arg(g)) {
                const int key = i.Lines.first().section(u' ', 0, 0).mid(2).toInt();
                // A footer must be unique for its group, whereas headers are gathered in a list
                // because reprinting repeats them on later pages.
                if (footers.contains(key))
                    fault(QStringLiteral("footer of group %1%2 twice").arg(prefix).arg(key));
                footers[key] = i.Index;
                if (Number(i.Text(), "S") != sums.value(key))
                    fault(QStringLiteral("footer '%1' at %2: the group's rows sum to %3")
                              .arg(i.Text(), at(i))
                              .arg(sums.value(key)));
                if (i.Index < last.value(key, -1))
                    fault(QStringLiteral("footer of group %1%2 before its last row at %3").arg(prefix).arg(key).arg(at(i)));
            }
        }
        for (auto it = sums.begin(); it != sums.end(); ++it) {
            const int key = it.key();
            if (!footers.contains(key))
                fault(QStringLiteral("no footer for group %1%2").arg(prefix).arg(key));
            if (headers.value(key).isEmpty()) {
                fault(QStringLiteral("no header for group %1%2").arg(prefix).arg(key));
                continue;
            }
            // The first print is the one that opens the group; the copies made on later pages
            // naturally stand after its first row.
            const TItem *h = headers[key].first();
            if (h->Index > first.value(key))
                fault(QStringLiteral("header of group %1%2 after its first row at %3").arg(prefix).arg(key).arg(at(*h)));
            if (g == 1 && Factor(fPasses, 1)) {
                // The total is a second object in the same band, so it must be the very next item
                // in the flow.
                const TItem *t = h->Index + 1 < items.size() ? &items[h->Index + 1] : nullptr;
                if (!t || t->Name != "ght" || Number(t->Text(), "H") != it.value())
                    fault(QStringLiteral("two-pass header total '%1' at %2: the group's rows sum to %3")
                              .arg(t ? t->Text() : QString(), at(*h))
                              .arg(it.value()));
            }
            // A kept header stands with a row of its group.
            if (g == 1 && (Factor(fGroupOpt, 1) || Factor(fGroupOpt, 2))) {
                bool withRow = false;
                for (const TRow &r : printed)
                    if (r.G1 == key)
                        for (const TItem &i : rowItems)
                            withRow = withRow || (i.Lines.first().startsWith(QStringLiteral("R%1.").arg(r.Id)) &&
                                                  i.Page == h->Page && pageColumn(i) == pageColumn(*h));
                if (!withRow)
                    fault(QStringLiteral("kept header of group A%1 alone at %2").arg(key).arg(at(*h)));
            }
        }
    }

    // An inner group's header follows the header of the group it lies in.
    if (Layout[fGroups] == 2) {
        QSet<int> outerSeen;
        for (const TItem &i : items) {
            if (i.Lines.isEmpty())
                continue;
            const int key = i.Lines.first().section(u' ', 0, 0).mid(2).toInt();
            if (i.Name == "gh1")
                outerSeen.insert(key);
            else if (i.Name == "gh2" && !outerSeen.contains(key / 100))
                fault(QStringLiteral("header of group B%1 before its outer group's at %2").arg(key).arg(at(i)));
        }
    }

    // --- totals of the data footer, the summary and the column footers ---------------------
    int total = 0;
    for (const TRow &r : printed)
        total += r.Amount;
    for (const TItem &i : items) {
        if (i.Lines.isEmpty())
            continue;
        if (i.Name == "ftr" && (Number(i.Text(), "S") != total || Number(i.Text(), "C") != printed.size()))
            fault(QStringLiteral("data footer '%1': the rows sum to %2 in %3").arg(i.Text()).arg(total).arg(printed.size()));
        if (i.Name == "sum" && Number(i.Text(), "S") != total)
            fault(QStringLiteral("summary '%1': the rows sum to %2").arg(i.Text()).arg(total));
        if (i.Name == "cf") {
            // The rows printed above it in its page column (a row split
            // over columns counts where it ends).
            QMap<int, const TItem *> ends;
            // rowItems is in reading order, so the last assignment for an id leaves the piece
            // where the row ends.
            for (const TItem &r : rowItems)
                ends[r.Lines.first().mid(1).section(u'.', 0, 0).toInt()] = &r;
            int above = 0, count = 0;
            for (auto e = ends.begin(); e != ends.end(); ++e)
                if (e.value()->Page == i.Page && pageColumn(*e.value()) == pageColumn(i) && e.value()->Top < i.Top) {
                    // Ids start at 1 and Data holds the unfiltered rows, so the row with this id
                    // is at id - 1.
                    above += Data[e.key() - 1].Amount;
                    ++count;
                }
            if (Number(i.Text(), "S") != above || Number(i.Text(), "C") != count)
                fault(QStringLiteral("column footer '%1' at %2: the %3 rows above it sum to %4")
                          .arg(i.Text(), at(i))
                          .arg(count)
                          .arg(above));
        }
    }
    // With no printed rows the footer is expected just when the master prints although empty. The
    // summary below has no such exception and must appear exactly once whenever the layout has
    // one.
    if (!Factor(fDataFooter, 0) && (!printed.isEmpty() || Factor(fEmpty, 2)))
        if (std::count_if(items.begin(), items.end(), [](const TItem &i) { return i.Name == "ftr"; }) != 1)
            fault(QStringLiteral("the data footer does not print once"));
    if (!Factor(fSummary, 0) &&
        std::count_if(items.begin(), items.end(), [](const TItem &i) { return i.Name == "sum"; }) != 1)
        fault(QStringLiteral("the summary does not print once"));

    // --- the sub-report's rows, the second band's, the second page's -----------------
    // Rows of a listing in reading order, and where they stand in the flow.
    auto listed = [&](const QString &aName) {
        QList<TItem> found;
        for (const TItem &i : items)
            if (i.Name == aName && !i.Lines.isEmpty())
                found << i;
        // Ordered by page, page column and height only, as these lists do not use band columns.
        std::stable_sort(found.begin(), found.end(), [&](const TItem &x, const TItem &y) {
            return std::make_tuple(x.Page, pageColumn(x), x.Top) < std::make_tuple(y.Page, pageColumn(y), y.Top);
        });
        return found;
    };
    auto expectListing = [&](const QList<TItem> &aFound, const QString &aPrefix, int aFrom, int aTo,
                             const char *aWhat) {
        QStringList want, got;
        for (int k = aFrom; k <= aTo; ++k)
            want << aPrefix + QString::number(k);
        for (const TItem &i : aFound)
            got << i.Lines.first();
        if (got != want)
            fault(QStringLiteral("%1 differ: printed '%2', expected '%3'")
                      .arg(QLatin1String(aWhat), got.mid(0, 10).join(u' '), want.mid(0, 10).join(u' ')));
    };
    // Both are -1 when no row was printed. The first needs a guard where it is compared, since any
    // index is above -1; the last does not, as no index is below it.
    const int firstRow = rowFirst.isEmpty() ? -1 : *std::min_element(rowFirst.begin(), rowFirst.end());
    const int lastRow = rowLast.isEmpty() ? -1 : *std::max_element(rowLast.begin(), rowLast.end());
    if (SubRows > 0) {
        const QList<TItem> found = listed("sr");
        expectListing(found, "S", 1, SubRows, "sub-report rows");
        // In the title the sub-report has to precede every master row, in the summary it has to
        // follow them all.
        for (const TItem &i : found)
            if ((Factor(fSubReport, 2) && firstRow >= 0 && i.Index > firstRow) ||
                (Factor(fSubReport, 3) && i.Index < lastRow)) {
                fault(QStringLiteral("sub-report row %1 among the master's rows at %2").arg(i.Text(), at(i)));
                break;
            }
    }
    if (!Factor(fRange, 0)) {
        // The ranged band reads its three rows; the master's range leaves
        // the second band all of them.
        const QList<TItem> found = listed("rr");
        // The expected count comes from Data, not from the printed rows, because the master's
        // filter and empty-subset setting do not apply to the second band. A table shorter than
        // the range of 3 gives as many rows as it has.
        expectListing(found, "X", 1, Factor(fRange, 3) ? int(Data.size()) : std::min(3, int(Data.size())),
                      "second band rows");
        for (const TItem &i : found)
            if (firstRow >= 0 && (Factor(fRange, 2) ? i.Index > firstRow : i.Index < lastRow)) {
                fault(QStringLiteral("second band row %1 among the master's rows at %2").arg(i.Text(), at(i)));
                break;
            }
    }
    // The pages of the second report page, after every page of the first.
    int p2Start = pageCount;
    if (NoteRows > 0) {
        const QList<TItem> found = listed("nr");
        expectListing(found, "N", 1, NoteRows, "second page rows");
        // Without a second report page p2Start stays at the page count, so mainLast is the very
        // last page and the tests on p < p2Start hold throughout.
        if (!found.isEmpty())
            p2Start = found.first().Page;
        for (const TItem &i : items)
            if (i.Page >= p2Start && !QSet<QString>{"nr", "ph", "pf"}.contains(i.Name)) {
                fault(QStringLiteral("'%1' on the second report page's %2").arg(i.Text().left(20), at(i)));
                break;
            }
    }
    const int mainLast = p2Start - 1;

    // --- headers printed again above the rows of every page (and column) --------------
    auto reprinted = [&](const QString &aName, bool aColumns) {
        // Holds the highest row and the highest header for each page, page column and, if asked
        // for, band column. Otherwise the band column is fixed at 0, so one header spanning the
        // band columns serves them all.
        std::map<std::tuple<int, int, int>, int32_t> rowTop, headerTop;
        auto note = [&](std::map<std::tuple<int, int, int>, int32_t> &aMap, const TItem &i) {
            const auto key = std::make_tuple(i.Page, pageColumn(i), aColumns ? bandColumn(i) : 0);
            const auto it = aMap.find(key);
            aMap[key] = it == aMap.end() ? i.Top : std::min(it->second, i.Top);
        };
        for (const TItem &i : rowItems)
            note(rowTop, i);
        for (const TItem &i : items)
            if (i.Name == aName)
                note(headerTop, i);
        for (const auto &[key, top] : rowTop) {
            const auto h = headerTop.find(key);
            // Only columns that contain rows are looked at, and the header must be present and no
            // lower than the first of them. One fault is enough, so the loop stops there.
            if (h == headerTop.end() || h->second > top) {
                fault(QStringLiteral("no '%1' above the rows of page %2 column %3.%4")
                          .arg(aName)
                          .arg(std::get<0>(key) + 1)
                          .arg(std::get<1>(key) + 1)
                          .arg(std::get<2>(key) + 1));
                break;
            }
        }
    };
    if (Factor(fDataHeader, 2) || Factor(fDataHeader, 3))
        reprinted("hdr", Factor(fDataHeader, 3));
    if (Factor(fGroupOpt, 5) && Layout[fGroups] > 0)
        reprinted("gh1", false);

    // --- a header printed again over nothing ------------------------------------------
    // A data header printed again at the top of a page or band column heads
    // the rows that follow it there: a column that holds it and nothing of
    // the data (a kept block that skipped the column took its rows along)
    // reads as a header with no rows.
    if (Factor(fDataHeader, 2) || Factor(fDataHeader, 3)) {
        // (Band columns across first are one grid under one row of header
        // copies: its later columns stand empty under their copies where
        // the rows go on below in the first, as after the last row.)
        const bool columns = Factor(fDataHeader, 3) && down;
        auto key = [&](const TItem &i) { return std::make_tuple(i.Page, pageColumn(i), columns ? bandColumn(i) : 0); };
        // Kinds of items that do not count as data under a header. Anything else in the same
        // column, even a blank row, clears the header from the list below.
        QSet<QString> none{"hdr", "ph", "pf", "ov", "ch", "cf"};
        // (A fixed sub-report prints at its place on every page.)
        if (Factor(fSubReport, 1))
            none << "sr";
        std::map<std::tuple<int, int, int>, const TItem *> alone;
        int firstHeader = -1;
        for (const TItem &i : items)
            if (i.Name == "hdr") {
                // The first header of all is not a reprint and is left out. emplace keeps the
                // first copy if a column holds several.
                if (firstHeader < 0)
                    firstHeader = i.Index;
                else
                    alone.emplace(key(i), &i);
            }
        for (const TItem &i : items)
            if (!none.contains(i.Name))
                alone.erase(key(i));
        for (const auto &[k, h] : alone)
            fault(QStringLiteral("data header alone in page %1 column %2.%3")
                      .arg(std::get<0>(k) + 1)
                      .arg(std::get<1>(k) + 1)
                      .arg(std::get<2>(k) + 1));
    }

    // --- no header right below a copy of itself --------------------------------------
    // A header printed again belongs at the top of a new page or column: two
    // of them one under the other in one column, with nothing between,
    // head nothing the first time.
    auto twice = [&](const QString &aName, const char *aWhat, bool aColumns) {
        for (const TItem &x : items) {
            if (x.Name != aName)
                continue;
            auto sameColumn = [&](const TItem &i) {
                return i.Page == x.Page && pageColumn(i) == pageColumn(x) && (!aColumns || bandColumn(i) == bandColumn(x));
            };
            const TItem *below = nullptr;
            // Finds the nearest copy below in the same column. The list is in flow order, not by
            // height, so all items have to be looked at.
            for (const TItem &y : items)
                if (y.Name == aName && sameColumn(y) && y.Top > x.Top && (!below || y.Top < below->Top))
                    below = &y;
            if (!below)
                continue;
            // (An overlay and a fixed sub-report print at their own place.)
            const bool between = std::any_of(items.begin(), items.end(), [&](const TItem &i) {
                return sameColumn(i) && i.Top > x.Top && i.Top < below->Top && i.Name != "ov" && i.Name != "sr";
            });
            if (!between)
                fault(QStringLiteral("%1 '%2' twice in a row at %3").arg(QLatin1String(aWhat), x.Text(), at(*below)));
        }
    };
    twice("hdr", "data header", true);
    twice("ch", "column header", false);

    // --- aligned bands at the printable bottom ----------------------------------------
    const int32_t pageFooter = Factor(fPageFooter, 0) ? 0 : 6 * mm;
    // The 6 mm here are the heights given to the page and column footer bands in the constructor.
    // With a Height of 80000 and both present, the bottom is 68000 and the 6 mm data footer must
    // start at 62000.
    const int32_t columnFooter = Factor(fColumnBands, 1) ? 6 * mm : 0;
    for (const TItem &i : items) {
        if (i.Name == "ftr" && Factor(fDataFooter, 2)) {
            // The footer's object is 5 mm high at the top of its 6 mm band.
            const int32_t bottom = Height - pageFooter - columnFooter;
            // On the last main page the page footer may be left out, so the band may end either
            // above its reserved space or at the true bottom.
            const bool lastPageFree = i.Page == mainLast && Factor(fPageFooter, 2);
            if (i.Top + 6 * mm != bottom && !(lastPageFree && i.Top + 6 * mm == bottom + pageFooter))
                fault(QStringLiteral("aligned footer not at the bottom: %1").arg(at(i)));
        }
        if (i.Name == "sum" && Factor(fSummary, 2)) {
            // (A child sub-report below its text makes the band taller.)
            const int32_t band = (Factor(fSubReport, 3) ? 11 : 6) * mm;
            // The column footer's height is not taken off here, unlike for the data footer: the
            // summary is expected to end right above the page footer.
            const int32_t bottom = Height - pageFooter;
            const bool lastPageFree = i.Page == mainLast && Factor(fPageFooter, 2);
            if (i.Top + band != bottom && !(lastPageFree && i.Top + band == bottom + pageFooter))
                fault(QStringLiteral("aligned summary not at the bottom: %1").arg(at(i)));
        }
    }

    // --- pages: content, overlay, numbers, lines per page -------------------------------
    const QSet<QString> statics{"ph", "pf", "ov", "ch", "cf"};
    QList<int> resetAt; // pages where a group restarts the numbering
    int firstDataHeader = -1;
    for (const TItem &i : items)
        if (i.Name == "hdr") {
            firstDataHeader = i.Index;
            break;
        }
    for (int p = 0; p < pageCount; ++p) {
        bool content = false, firstHeader = false, blankRows = false;
        int overlays = 0, headers = 0, footers = 0;
        QMap<int, int> linesIn;
        for (const TItem &i : items) {
            if (i.Page != p)
                continue;
            // Blank rows (and their children) only fill a page of content.
            const bool blank = i.Lines.isEmpty() || (i.Name == "child" && i.Text() == "C");
            // The data header's first print above blank rows is the form the
            // report shows when no row is left to print on it (printed
            // again on a new page, or alone, it is none of the content).
            const bool header = (i.Name == "hdr" && Factor(fDataHeader, 2)) || (i.Name == "gh1" && Factor(fGroupOpt, 5));
            firstHeader = firstHeader || (header && i.Index == firstDataHeader);
            blankRows = blankRows || (i.Name == "row" && i.Lines.isEmpty());
            content = content || (!statics.contains(i.Name) && !blank && !header);
            overlays += i.Name == "ov";
            headers += i.Name == "ph";
            footers += i.Name == "pf";
            // Counts where rows begin, as just the first line of a row ends in ".1". The later
            // pieces of a split row are not counted, and "R2.11" does not match either.
            if (i.Name == "row" && !i.Lines.isEmpty() && i.Lines.first().endsWith(u".1"))
                ++linesIn[pageColumn(i)];
        }
        // The first page may be without content, since an empty report still prints one. Later
        // pages need something beyond static bands, blank rows and reprinted headers.
        if (p > 0 && !content && !(firstHeader && blankRows))
            fault(QStringLiteral("page %1 holds no content of its own").arg(p + 1));
        // The second report page has no overlay.
        if (Factor(fOverlay, 1) && overlays != (p < p2Start ? 1 : 0))
            fault(QStringLiteral("page %1 has %2 overlays").arg(p + 1).arg(overlays));
        // Page headers and footers on every page, but for the first and
        // last page of each report page where they are left out.
        const bool first = p == 0 || p == p2Start, last = p == mainLast || p == pageCount - 1;
        if (headers != (Factor(fPageHeader, 0) || (Factor(fPageHeader, 2) && first) ? 0 : 1))
            fault(QStringLiteral("page %1 has %2 page headers").arg(p + 1).arg(headers));
        if (footers != (Factor(fPageFooter, 0) || (Factor(fPageFooter, 2) && last) ? 0 : 1))
            fault(QStringLiteral("page %1 has %2 page footers").arg(p + 1).arg(footers));
        if (Factor(fLinesPerPage, 1))
            for (auto it = linesIn.begin(); it != linesIn.end(); ++it)
                if (it.value() > 4 * (Factor(fBandColumns, 0) ? 1 : 2))
                    fault(QStringLiteral("page %1 column %2 holds %3 rows, LinesPerPage 4")
                              .arg(p + 1)
                              .arg(it.key() + 1)
                              .arg(it.value()));
    }
    // Where numbering restarts: the page of each group's first header.
    if (Factor(fGroupOpt, 4) && Layout[fGroups] > 0) {
        QSet<QString> seen;
        for (const TItem &i : items)
            if (i.Name == "gh1" && !i.Lines.isEmpty() && !seen.contains(i.Lines.first().section(u' ', 0, 0))) {
                seen.insert(i.Lines.first().section(u' ', 0, 0));
                if (resetAt.isEmpty() || resetAt.last() != i.Page)
                    resetAt << i.Page;
            }
    }
    if (Factor(fReportPages, 2) && p2Start < pageCount)
        resetAt << p2Start;
    // The loop below keeps the last entry not beyond the current page, which requires ascending
    // order.
    std::sort(resetAt.begin(), resetAt.end());
    for (const TItem &i : items) {
        if ((i.Name != "ph" && i.Name != "pf") || i.Lines.isEmpty())
            continue;
        const QString t = i.Lines.first();
        // For "P3/7" the page number is 3 and the total is "7".
        const int n = t.mid(1).section(u'/', 0, 0).toInt();
        const QString m = t.section(u'/', 1);
        int start = 0;
        bool midPage = false;
        for (int r : resetAt)
            if (r <= i.Page)
                start = r;
        // A group that starts below the page header restarts the numbering
        // after the header has printed: only the footer reads it.
        if (i.Name == "ph" && start == i.Page && !resetAt.isEmpty())
            for (const TItem &g : items)
                if (g.Name == "gh1" && g.Page == i.Page && g.Index > i.Index + 1)
                    midPage = true;
        if (midPage)
            continue;
        // If numbering restarts on page index 4, page index 6 must read 6 - 4 + 1 = 3. The total
        // is compared only in two passes, and it counts all prepared pages regardless of restarts.
        if (n != i.Page - start + 1 || (Factor(fPasses, 1) && m != QString::number(pageCount)))
            fault(QStringLiteral("page number '%1' on page %2 of %3").arg(t).arg(i.Page + 1).arg(pageCount));
    }
    // Every warning from the build counts as a fault, even when the pages themselves pass all the
    // checks.
    const QStringList warnings = Report.Build().Warnings;
    for (const QString &w : warnings)
        fault(QStringLiteral("warning: %1").arg(w));
    return faults;
}

} // namespace layoutmatrix
