// Page generation: which band prints where and on which generated page,
// over data, with page and column breaks, lines per page, groups and
// master/detail levels. Output is read back from the generated object
// streams as "name@top" (top in whole millimetres) per page.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/Stream.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/PageGenerator.h"
#include "report/model/MemoView.h"
#include "report/model/ObjectFactory.h"
#include "report/model/ReportStream.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/FakeReportData.h"
#include "tests/support/TemplateParts.h"
#include "tests/support/Handlers.h"

namespace {

// Drives the page generator over small templates and compares where the objects land with an
// expected list. A test builds its bands in a GenWorld, whose Run() prepares the page, prints it
// into a MemoryOutput and unprepares it; the output then reads its streams back as name@top
// strings and gathers the texts beside them. A number given as data set name, such as "25", gives
// a band that many rows, while the group tests hang a table on the report. Two tests go without
// MemoryOutput and read the report's own prepared pages through DQDumpEndPages.
class MemoryOutput : public IDQPageOutput
{
public:
    // The page object is ignored: a generated page is just one more empty stream, so its place in
    // Streams is its page index from 0.
    void AddPage(TDQReportPage *) override { Streams.push_back(std::make_unique<TMemoryStream>()); }
    int PageCount() const override { return int(Streams.size()); }
    TStream *PageStream(int aIndex) override { return Streams.at(size_t(aIndex)).get(); }

    // Every page as "name@top name@top ...", objects in stream order.
    QStringList Pages()
    {
        // Reading appends to Texts without clearing it, so call Pages() once for each output. A
        // second call would add all texts again, and the tests that compare the whole list would
        // fail.
        QStringList out;
        for (auto &s : Streams) {
            QStringList objects;
            // Writing leaves the stream at its end; without the rewind the loop below would see an
            // empty page.
            s->SetPosition(0);
            while (s->Position() < s->Size()) {
                // An object starts with its type byte, and a class name follows for add-in objects
                // alone. Both must be consumed in this order, or the load below would start in the
                // wrong place.
                const uint8_t typ = DQReadByte(s.get());
                const QString cls = typ == DQAddInObjectCode ? DQReadString(s.get()) : QString();
                auto obj = DQCreateObject(typ, cls);
                auto *view = dynamic_cast<TDQView *>(obj.get());
                // Nothing after an unknown object can be located, so reading stops and a single
                // message replaces all pages; the comparison in the test then fails and shows the
                // type.
                if (!view)
                    return {QStringLiteral("unreadable object %1").arg(typ)};
                view->StreamMode = dqsmPrinting;
                view->LoadFromStream(s.get());
                // FmmTop counts thousandths of a millimetre and the division cuts: 10000 gives 10,
                // and 10999 would give 10 as well.
                objects << QStringLiteral("%1@%2").arg(view->Name()).arg(view->FmmTop / 1000);
                Texts << view->Memo()->Text().trimmed();
            }
            out << objects.join(u' ');
        }
        return out;
    }
    // Owns the page streams; PageStream() hands out plain pointers that are good only while this
    // output lives.
    std::vector<std::unique_ptr<TMemoryStream>> Streams;
    // The texts of all objects read by Pages(), in order.
    QStringList Texts;
};

// Paper 256, 100 x 100 mm, margins 10 mm: 80 mm of printable height.
struct GenWorld
{
    TDQReport Report;
    TDQReportPage *Page = nullptr;
    MemoryOutput Output;

    GenWorld()
    {
        Page = templateparts::AddPage(Report);
        Report.FDocMode = dqdmPreviewing;
    }
    // A band with one text object of the same name in lower case at its top.
    template <class T> T *Band(const QString &aName, double aTopMM, double aHeightMM = 10)
    {
        // The band itself does not show up in the results; its text object does. A band "PH" is
        // therefore looked for as "ph", and its text reads "PH".
        return templateparts::LabelBand<T>(Page, aName, aTopMM, aHeightMM);
    }
    QStringList Run()
    {
        // The order matters: the page is prepared before the generator runs over it and unprepared
        // after. The output can be read last because the streams belong to it and not to the page.
        Page->PreparePage();
        // Run() does not go through PrepareReport(), so it sets the starting page number itself.
        Report.Build().FPageNo = 0;
        TDQPageGenerator(*Page, &Output).PrintPage();
        Page->UnPreparePage();
        return Output.Pages();
    }
};

// Builds the expected text of evenly spaced rows: Rows("m", 10, 3) gives "m@10 m@20 m@30". The
// step is the row height in millimetres.
QString Rows(const QString &aName, int aFrom, int aCount, int aStep = 10)
{
    QStringList r;
    for (int i = 0; i < aCount; ++i)
        r << QStringLiteral("%1@%2").arg(aName).arg(aFrom + i * aStep);
    return r.join(u' ');
}

} // namespace

using PageGenerator = EngineTest;

TEST_F(PageGenerator, HeaderFooterAndRowsAcrossPages)
{
    GenWorld w;
    w.Band<TDQBandPageHeader>("PH", 0);
    w.Band<TDQBandMasterData>("M", 20)->SetDataSetName("25");
    w.Band<TDQBandPageFooter>("PF", 40);
    const QStringList pages = w.Run();
    // 80 mm less header and footer leaves room for six rows a page.
    ASSERT_EQ(pages.size(), 5);
    // Four pages of six rows take 24 of the 25 records, and the fifth page gets the last one. The
    // footer stays at 70 there too (80 less its own 10), however few rows stand above it.
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(pages[p], "ph@0 " + Rows("m", 10, 6) + " pf@70") << p;
    EXPECT_EQ(pages[4], "ph@0 m@10 pf@70");
}

TEST_F(PageGenerator, TitleSummaryLinesPerPageAndAlignToBottom)
{
    struct Case
    {
        const char *Name;
        int LinesPerPage;
        bool AlignSummary;
        QStringList Expected;
    };
    // With three lines a page the five rows split 3 and 2, although more would fit; the title is
    // not repeated, so page two starts at 0 and the summary follows its rows at 20. With 0 there
    // is no such limit: title and five rows end at 60, and the aligned summary drops to 70.
    const Case cases[] = {
        {"lines per page", 3, false, {"t@0 " + Rows("m", 10, 3), Rows("m", 0, 2) + " s@20"}},
        {"summary at the bottom", 0, true, {"t@0 " + Rows("m", 10, 5) + " s@70"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        GenWorld w;
        w.Band<TDQBandReportTitle>("T", 0);
        auto *m = w.Band<TDQBandMasterData>("M", 20);
        m->SetDataSetName("5");
        m->SetLinesPerPage(c.LinesPerPage);
        w.Band<TDQBandReportSummary>("S", 40)->SetAlignToBottom(c.AlignSummary);
        EXPECT_EQ(w.Run(), c.Expected);
    }
}

TEST_F(PageGenerator, ColumnsAcrossAndDown)
{
    struct Case
    {
        const char *Name;
        bool AcrossFirst;
        QStringList Expected;
    };
    // Two 30 mm columns with a 10 mm gap; five rows of 30 mm on 80 mm.
    const Case cases[] = {
        {"across", true, {"m@0 m@0 m@30 m@30", "m@0"}},
        {"down", false, {"m@0 m@30 m@0 m@30", "m@0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        GenWorld w;
        auto *m = w.Band<TDQBandMasterData>("M", 0, 30);
        m->SetDataSetName("5");
        m->SetColumns(2);
        m->FmmColumnWidth = 30000;
        m->FmmColumnGap = 10000;
        m->SetPrintColumnFirst(c.AcrossFirst);
        EXPECT_EQ(w.Run(), c.Expected);
    }
}

namespace {

// Rows of (Region, Amount); the current region is mirrored into a report
// variable so group conditions can read it.
struct RegionDataset : templateparts::MirroredTable
{
    RegionDataset(TDQReport *aReport, QList<QList<Variant>> aRows)
        : MirroredTable(aReport, "Sales", {"Region", "Amount"}, std::move(aRows))
    {
    }
};

} // namespace

TEST_F(PageGenerator, GroupsOpenAndCloseAroundTheirRecords)
{
    GenWorld w;
    // The master band below names no data set, so its rows come from this table through the
    // report's FDataset.
    RegionDataset ds(&w.Report, {{Variant("N"), Variant(1)},
                                 {Variant("N"), Variant(2)},
                                 {Variant("S"), Variant(3)}});
    w.Report.FDataset = &ds;
    auto *g = w.Band<TDQBandGroupHeader>("G", 0, 5);
    g->FGroupCondition = "[Region]";
    w.Band<TDQBandMasterData>("M", 10, 5);
    w.Band<TDQBandGroupFooter>("GF", 20, 5);
    w.Band<TDQBandReportSummary>("S", 30, 5);
    // All bands are 5 mm high, so each top is 5 more than the one before. The change from N to S
    // puts gf@15 and g@20 between the second and third record; the end of the data closes the last
    // group before the summary.
    EXPECT_EQ(w.Run(), QStringList{"g@0 m@5 m@10 gf@15 g@20 m@25 gf@30 s@35"});
    // The table is declared after the world and so is destroyed first; the report must not keep a
    // pointer to it.
    w.Report.FDataset = nullptr;
}

TEST_F(PageGenerator, MasterWithEmptyDetailPrintsOnlyWhenAsked)
{
    for (bool ifEmpty : {false, true}) {
        SCOPED_TRACE(ifEmpty);
        GenWorld w;
        auto *m = w.Band<TDQBandMasterData>("M", 0, 5);
        m->SetDataSetName("2");
        m->SetPrintIfSubsetEmpty(ifEmpty);
        auto *d = w.Band<TDQBandDetailData>("D", 10, 5);
        // A detail with no rows under every master row.
        d->SetDataSetName("1");
        // The steps of Run() are written out here because the detail's range has to be emptied
        // between preparing and printing.
        w.Page->PreparePage();
        d->DataSet()->SetRangeEndCount(0);
        TDQPageGenerator(*w.Page, &w.Output).PrintPage();
        w.Page->UnPreparePage();
        // Both cases give exactly one page. When the masters are left out it is a page without
        // objects, hence one empty string and not an empty list.
        EXPECT_EQ(w.Output.Pages(), QStringList{ifEmpty ? "m@0 m@5" : ""});
    }
}

TEST_F(PageGenerator, MasterDetailLevels)
{
    GenWorld w;
    auto *m = w.Band<TDQBandMasterData>("M", 0, 5);
    m->SetDataSetName("2");
    w.Band<TDQBandHeader>("DH", 8, 2)->SetDataBandName("D");
    w.Band<TDQBandDetailData>("D", 10, 5)->SetDataSetName("2");
    w.Band<TDQBandFooter>("DF", 20, 5)->SetDataBandName("D");
    // A master with its details takes 5 + 2 + 5 + 5 + 5 = 22 mm, so the second master stands at
    // 22. The header and footer are tied to D by name and print again around each master's own
    // details.
    EXPECT_EQ(w.Run(), QStringList{"m@0 dh@5 d@7 d@12 df@17 m@22 dh@27 d@29 d@34 df@39"});
}

TEST_F(PageGenerator, PreparedPagesOfTheReportDumpCanonically)
{
    GenWorld w;
    w.Band<TDQBandPageHeader>("PH", 0);
    w.Band<TDQBandMasterData>("M", 20)->SetDataSetName("7");
    w.Band<TDQBandPageFooter>("PF", 40, 40);
    w.Report.FCompressLevel = dqzcFastest;
    w.Page->PreparePage();
    w.Report.Build().FPageNo = 0;
    // Without an output of its own the generator fills the report's end pages, which the dump
    // below reads.
    TDQPageGenerator(*w.Page, nullptr).PrintPage();
    w.Page->UnPreparePage();
    // The page size is in tenths of a millimetre (1000 for 100 mm), while the object lines below
    // are in thousandths (20000 for 20 mm).
    const QString head = "Page=%1 Paper=256 Width=1000 Height=1000 Orientation=0";
    auto object = [](const QString &aName, int aTop) {
        return QStringLiteral("Object=0 Class=TDQMemoView Name=%1 Left=1000 Top=%2 Width=20000 Height=5000 Text=%3")
            .arg(aName.toLower())
            .arg(aTop)
            .arg(aName);
    };
    // A 40 mm footer leaves 30 mm: three rows a page, the footer at the
    // page bottom (the printable height as the screen page measures it).
    const int32_t footerTop = w.Page->GetCurrentBottomY();
    // 80 mm less the 40 mm footer is 40000; the measured value may be off by up to 0.05 mm, so the
    // expected lines use the measured one and this check keeps it honest.
    ASSERT_NEAR(footerTop, 40000, 50);
    QStringList expected;
    // The row counter runs on across the pages while k starts again on each: 3, 3 and 1 rows make
    // the seven.
    for (int p = 1, row = 0; p <= 3; ++p) {
        expected << head.arg(p) << object("PH", 0);
        for (int k = 0; k < 3 && row < 7; ++k, ++row)
            expected << object("M", 10000 + k * 10000);
        expected << object("PF", footerTop);
    }
    // Joined into one string, so that a failure shows the difference line by line.
    EXPECT_EQ(DQDumpEndPages(&w.Report).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

TEST_F(PageGenerator, PageColumnsWithColumnHeaderAndFooter)
{
    GenWorld w;
    w.Page->SetColumnCount(2);
    w.Page->FmmColumnGap = 10000;
    w.Band<TDQBandColumnHeader>("CH", 0);
    w.Band<TDQBandMasterData>("M", 20, 20)->SetDataSetName("7");
    // Both columns of page one are full, and the header starts again at 0 for the second. The
    // seventh row is alone on page two, where the column footer follows it directly: 10 + 20 = 30,
    // not 70.
    w.Band<TDQBandColumnFooter>("CF", 50);
    // 80 mm less header and footer: three 20 mm rows a column.
    EXPECT_EQ(w.Run(), (QStringList{"ch@0 m@10 m@30 m@50 cf@70 ch@0 m@10 m@30 m@50 cf@70",
                                    "ch@0 m@10 cf@30"}));
}

namespace {

// The count is passed by reference and says how often the current record prints.
void PrintTwice(TObject *, TObject *, int32_t &aCount) { aCount = 2; }

// Counts the rows printed in the report variable "Line".
void CountLine(TObject *aReport, TObject *)
{
    // The first argument is the object bound by Handler(), here the report. The variable must
    // exist before the first row prints, which is why the test sets it to 0 ahead of Run().
    TDQVariables *vars = static_cast<TDQReport *>(aReport)->Variables();
    vars->SetVariable("Line", Variant(vars->GetValue(vars->IndexOf("Line")).AsInteger() + 1));
}

} // namespace

TEST_F(PageGenerator, RecordRepeatsAndNewPageCondition)
{
    GenWorld w;
    auto *m = w.Band<TDQBandMasterData>("M", 0);
    m->SetDataSetName("3");
    // Each record prints twice; a new page once two rows have printed.
    m->FOnBeforePrintRecord = Handler(&PrintTwice, nullptr);
    m->FOnAfterPrint = Handler(&CountLine, &w.Report);
    m->FNewPageCondition = "[Line] = 2"; // as loaded
    w.Report.Variables()->SetVariable("Line", Variant(0));
    // Three records printed twice make six rows. The condition is an equality, so it holds at a
    // count of 2 and no more once the count has gone on: one break after two rows, then the other
    // four together.
    EXPECT_EQ(w.Run(), (QStringList{"m@0 m@10", "m@0 m@10 m@20 m@30"}));
}

TEST_F(PageGenerator, BlankRowsUpToTheLinesPerPage)
{
    struct Case
    {
        const char *Name;
        int Rows;
        int LinesPerPage;
        QStringList Expected;
    };
    // Seven rows at five a page leave two on the second page, so three blank ones follow and the
    // footer comes at 50, as if the page were full. Five rows already fill the page, and no extra
    // page of blanks appears.
    const Case cases[] = {
        {"one page filled", 3, 5, {Rows("m", 0, 5) + " f@50"}},
        {"last page filled", 7, 5, {Rows("m", 0, 5), Rows("m", 0, 5) + " f@50"}},
        {"full page adds none", 5, 5, {Rows("m", 0, 5) + " f@50"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        GenWorld w;
        auto *m = w.Band<TDQBandMasterData>("M", 0);
        m->SetDataSetName(QString::number(c.Rows));
        m->SetLinesPerPage(c.LinesPerPage);
        m->SetAutoAppendBlank(true);
        w.Band<TDQBandFooter>("F", 20);
        EXPECT_EQ(w.Run(), c.Expected);
        // The flag must be down after the run, whether or not blank rows were added.
        EXPECT_FALSE(w.Report.Build().FFlag_TableEmpty);
        // Data rows show their text, blank rows none; the footer again does.
        QStringList texts(c.Rows, "M");
        while (texts.size() % c.LinesPerPage)
            texts << "";
        texts << "F";
        EXPECT_EQ(w.Output.Texts, texts);
    }
}

TEST_F(PageGenerator, TwoPassPageNumbersOverAVirtualDataset)
{
    GenWorld w;
    w.Band<TDQBandPageHeader>("PH", 0);
    w.Band<TDQBandMasterData>("M", 20)->SetDataSetName("25");
    // Band() adds the band's text object last, so it must be fetched before the next band is
    // added.
    auto *row = static_cast<TDQMemoView *>(w.Page->Objects().last());
    w.Band<TDQBandPageFooter>("PF", 40);
    auto *footer = static_cast<TDQMemoView *>(w.Page->Objects().last());
    for (auto [memo, text] : {std::pair{row, "[_DQ_Line]"}, std::pair{footer, "[_DQ_Page] of [_DQ_TotalPages]"}}) {
        // With text-only on, the brackets would print as written instead of being evaluated.
        memo->SetTextOnly(false);
        memo->Memo()->SetText(text);
    }
    // The first page already has to print the total of 5, which is known only once all pages have
    // been generated; the second pass supplies it.
    w.Report.FDoublePass = true;
    ASSERT_TRUE(w.Report.PrepareReport()) << w.Report.ErrorMsg.toStdString();
    QStringList rows, footers;
    int pages = 0;
    for (const QString &line : DQDumpEndPages(&w.Report)) {
        // A page line comes before its objects, so rows has an entry by the time rows.last() is
        // used. The blank after "Name=m " keeps longer names that begin with m from matching.
        if (line.startsWith("Page="))
            ++pages, rows << QString();
        else if (line.contains("Name=m "))
            rows.last() += line.section("Text=", 1) + u' ';
        else if (line.contains("Name=pf "))
            footers << line.section("Text=", 1);
    }
    EXPECT_EQ(pages, 5);
    // The line number runs on over the page breaks: page two starts with 7, not 1. The first pass
    // leaves no trace in it either, as page one starts with 1.
    EXPECT_EQ(rows, (QStringList{"1 2 3 4 5 6 ", "7 8 9 10 11 12 ", "13 14 15 16 17 18 ", "19 20 21 22 23 24 ", "25 "}));
    EXPECT_EQ(footers, (QStringList{"1 of 5", "2 of 5", "3 of 5", "4 of 5", "5 of 5"}));
}

namespace {

// Rows of (Region, City); both mirrored into report variables.
struct TwoLevelDataset : templateparts::MirroredTable
{
    // Both columns are mirrored, so that the outer and the inner group condition can each read its
    // own.
    TwoLevelDataset(TDQReport *aReport, QList<QList<Variant>> aRows)
        : MirroredTable(aReport, "Places", {"Region", "City"}, std::move(aRows), 2)
    {
    }
};

} // namespace

TEST_F(PageGenerator, NestedGroupsCloseInnerFirstWithTheOldValues)
{
    GenWorld w;
    TwoLevelDataset ds(&w.Report, {{Variant("N"), Variant("A")},
                                   {Variant("N"), Variant("B")},
                                   {Variant("S"), Variant("B")}});
    w.Report.FDataset = &ds;
    auto *outer = w.Band<TDQBandGroupHeader>("GO", 0, 3);
    outer->FGroupCondition = "[Region]";
    auto *inner = w.Band<TDQBandGroupHeader>("GI", 5, 3);
    inner->FGroupCondition = "[City]";
    w.Band<TDQBandMasterData>("M", 10, 3);
    w.Band<TDQBandGroupFooter>("FI", 15, 3);
    auto *innerFooter = static_cast<TDQMemoView *>(w.Page->Objects().last());
    w.Band<TDQBandGroupFooter>("FO", 20, 3);
    auto *outerFooter = static_cast<TDQMemoView *>(w.Page->Objects().last());
    for (auto [memo, text] : {std::pair{innerFooter, "[City]"}, std::pair{outerFooter, "[Region]"}}) {
        memo->SetTextOnly(false);
        memo->Memo()->SetText(text);
    }
    const QStringList pages = w.Run();
    QStringList names;
    for (const QString &o : pages.value(0).split(u' '))
        names << o.section(u'@', 0, 0);
    // From record 1 to 2 only the city changes, so only the inner group closes and opens. From 2
    // to 3 the city stays B, yet the inner group closes and opens too, because the outer one
    // around it ends.
    EXPECT_EQ(names.join(u' '), "go gi m fi gi m fi fo go gi m fi fo");
    // Footers print with the record of the group they close.
    QStringList footerTexts;
    // Texts has one entry for each object in the order of the names, so the same index fits both
    // on the first page. Of the names used here only the two footers begin with f.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].startsWith(u'f'))
            footerTexts << w.Output.Texts.value(i);
    // By the time a group is known to have ended the data has moved on: the third record is S, but
    // the footers before it still print B and N.
    EXPECT_EQ(footerTexts, (QStringList{"A", "B", "N", "B", "S"}));
    w.Report.FDataset = nullptr;
}

// The print condition leaves records out; groups open and close around the
// records that print, so a group whose last records are left out still
// closes, and its footer sees its last printed record.
TEST_F(PageGenerator, PrintConditionLeavesRecordsOut)
{
    using Rows = QList<QList<Variant>>;
    struct Case
    {
        const char *Name;
        const char *Condition;
        // Rows is the list type declared above, which hides the Rows() helper inside this test.
        Rows Data;
        const char *Names;
        QStringList Footers;
    };
    // In the first case S holds nothing but a left-out record, so its group never opens. In the
    // second, N ends on a left-out record: the footer still prints, with 1 from the last printed
    // record and not 0. With every record out, the summary stands alone.
    const Case cases[] = {
        {"last record left out", "[City] <> 0",
         {{Variant("N"), Variant(1)}, {Variant("N"), Variant(2)}, {Variant("S"), Variant(0)}},
         "g m m gf s", {"2"}},
        {"last record of a group left out", "[City] <> 0",
         {{Variant("N"), Variant(1)}, {Variant("N"), Variant(0)}, {Variant("S"), Variant(3)}},
         "g m gf g m gf s", {"1", "3"}},
        {"first record left out", "[City] <> 0",
         {{Variant("N"), Variant(0)}, {Variant("N"), Variant(5)}},
         "g m gf s", {"5"}},
        {"every record left out", "[City] <> 0", {{Variant("N"), Variant(0)}}, "s", {}},
        {"a Null condition keeps the record", "[Nothing]", {{Variant("N"), Variant(4)}}, "g m gf s", {"4"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        GenWorld w;
        TwoLevelDataset ds(&w.Report, c.Data);
        w.Report.FDataset = &ds;
        w.Band<TDQBandGroupHeader>("G", 0, 5)->FGroupCondition = "[Region]";
        // The same field means something else on each band: on the group header it is the value
        // whose change starts a new group, on the master band the condition a record must meet to
        // print.
        w.Band<TDQBandMasterData>("M", 10, 5)->FGroupCondition = c.Condition; // as loaded
        w.Band<TDQBandGroupFooter>("GF", 20, 5);
        auto *footer = static_cast<TDQMemoView *>(w.Page->Objects().last());
        footer->SetTextOnly(false);
        footer->Memo()->SetText("[City]");
        w.Band<TDQBandReportSummary>("S", 30, 5);
        const QStringList pages = w.Run();
        QStringList names, footers;
        // The name just added is at names.size() - 1, which is also the index of its text.
        for (const QString &o : pages.value(0).split(u' ')) {
            names << o.section(u'@', 0, 0);
            if (names.last() == "gf")
                footers << w.Output.Texts.value(names.size() - 1);
        }
        EXPECT_EQ(names.join(u' ').toStdString(), c.Names);
        EXPECT_EQ(footers.join(u',').toStdString(), c.Footers.join(u',').toStdString());
        w.Report.FDataset = nullptr;
    }
}
