// The calculated text object: running aggregates over the records of a
// band with their options, totals shown ahead of their records in two
// passes, and its stream part.
#include <gtest/gtest.h>

#include "platform/core/Stream.h"
#include "report/engine/CalcMemoView.h"
#include "report/model/ReportStream.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TextWorld.h"

namespace {

// Builds small reports in memory around a Sales data set and checks what the aggregate object
// prints, and what it keeps in a stream. CalcWorld puts a master band "M" over the rows it is
// given, and Calc() adds an aggregate object to whichever band the test is about. A test then sets
// options and extra bands, runs Build(), and compares Texts("total") with the expected string. In
// those strings a comma separates texts on one page and a bar separates pages. Bands, pass count
// and options have to be in place before Build(), since the totals are gathered and printed there.
struct CalcWorld : TextWorld
{
    explicit CalcWorld(QList<QList<Variant>> aRows) : Data(std::move(aRows))
    {
        Master = Band<TDQBandMasterData>("M", 20, 10);
        Master->SetDataSetName("Sales");
        Memo(Master, "amount", "[Sales.Amount]");
    }
    // Makes an aggregate object on aBand that sums, counts or otherwise folds the records of band
    // "M". Expressions and Texts() refer to it by aName, so a user-defined aggregate can read its
    // own running value as "[total.Value]".
    TDQCalcMemoView *Calc(TDQBand *aBand, const QString &aName, const QString &aText, TDQDBCalcType aType)
    {
        auto *c = new TDQCalcMemoView;
        c->NeedCreateName = false;
        c->SetParentPage(Page);
        c->SetParentReport(&Report);
        c->SetName(aName);
        c->Memo()->SetText(aText);
        c->FmmLeft = 40000;
        // The object lies on its band by position, and the band's top is copied just once, here. A
        // band that has to move must be moved before this call.
        c->FmmTop = aBand->FmmTop;
        c->FmmWidth = 30000;
        c->FmmHeight = 5000;
        c->CalcOptions()->SetCalcType(aType);
        // Tests that aggregate over a detail band replace this name with "D" after the call.
        c->CalcOptions()->SetAggrBandName("M");
        return c;
    }
    Sales Data;
    TDQBandMasterData *Master = nullptr;
};

} // namespace

using CalcMemo = EngineTest;

// Runs one aggregate over one list of amounts per case, in a fresh world, and prints it in the
// report summary, after the last record. One row therefore covers the start value, the step per
// record and the final formatting.
TEST_F(CalcMemo, AggregatesOverTheRecordsOfTheirBand)
{
    struct Case
    {
        const char *Name;
        QList<int> Amounts;
        TDQDBCalcType Type;
        QString Text;
        QString Expected;
        // Plain function pointer, so the lambdas in the table must not capture anything.
        void (*Options)(TDQCalcMemoView *);
    };
    const auto none = [](TDQCalcMemoView *) {};
    // Some results traced: the average is (1 + 2 + 6) / 3 = 3; with repeats suppressed 5, 5, 7
    // gives 5 + 7 = 12; the filter above 1 leaves 2 + 3 = 5. A maximum with no counted record
    // prints its start value, -1E300. Without brackets in the text, a count is appended to it
    // while a sum leaves it unchanged.
    const Case cases[] = {
        {"sum", {1, 2, 3}, dqdcSum, "Sum [Sales.Amount]", "Sum 6", none},
        {"sum in currency", {1, 2, 3}, dqdcSum, "[Sales.Amount]", "6",
         [](TDQCalcMemoView *c) { c->SetIsCurrency(true); }},
        {"count appends to a text without brackets", {1, 2, 3}, dqdcCount, "Rows: ", "Rows: 3", none},
        {"sum leaves a text without brackets", {1, 2, 3}, dqdcSum, "Sum", "Sum", none},
        {"average", {1, 2, 6}, dqdcAvg, "[Sales.Amount]", "3", none},
        {"maximum", {-5, -3, -4}, dqdcMax, "[Sales.Amount]", "-3", none},
        {"minimum", {4, 2, 3}, dqdcMin, "[Sales.Amount]", "2", none},
        {"maximum over no counted record", {4, 2}, dqdcMax, "[Sales.Amount]", "-1E300",
         [](TDQCalcMemoView *c) { c->CalcOptions()->SetFilter("[Sales.Amount] > 10"); }},
        {"repeats not counted", {5, 5, 7}, dqdcSum, "[Sales.Amount]", "12",
         [](TDQCalcMemoView *c) { c->RepeatedOptions()->SetSuppressRepeated(true); }},
        {"filter", {1, 2, 3}, dqdcSum, "[Sales.Amount]", "5",
         [](TDQCalcMemoView *c) { c->CalcOptions()->SetFilter("[Sales.Amount] > 1"); }},
        {"filter excluding all keeps the start value", {1, 2, 3}, dqdcSum, "[Sales.Amount]", "0",
         [](TDQCalcMemoView *c) {
             c->CalcOptions()->SetFilter("[Sales.Amount] > 10");
             // Needed for the "0" to appear: the "zero hidden" case below leaves this option alone
             // and gets an empty text, losing even its "n=" prefix.
             c->SetHideZeros(false);
         }},
        {"zero hidden", {0, 0}, dqdcCount, "n=", "",
         [](TDQCalcMemoView *c) { c->CalcOptions()->SetFilter("[Sales.Amount] > 10"); }},
        {"money words", {1, 2, 3}, dqdcSum, "[Sales.Amount]", QStringLiteral("陆元整"),
         [](TDQCalcMemoView *c) { c->SetOutBigNum(true); }},
        {"user-defined", {1, 2, 3}, dqdcUser, "[Sales.Amount]", "16",
         [](TDQCalcMemoView *c) {
             // The start value is 10 and the expression is evaluated once per record, each time
             // reading the previous result: 10 + 1 = 11, 11 + 2 = 13, 13 + 3 = 16.
             c->CalcOptions()->SetIntalizeValue("10");
             c->CalcOptions()->SetAggregateValue("[total.Value] + [Sales.Amount]");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QList<QList<Variant>> rows;
        for (int a : c.Amounts)
            rows << QList<Variant>{Variant("A"), Variant(a)};
        CalcWorld w(rows);
        auto *summary = w.Band<TDQBandReportSummary>("S", 40, 10);
        // The options run after Calc() has filled in type, text and band, so a case can override
        // any of them.
        c.Options(w.Calc(summary, "total", c.Text, c.Type));
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(w.Texts("total").toStdString(), c.Expected.toStdString());
    }
}

// Places a sum in the group footer and varies what clears it. Region A adds up to 1 + 2 = 3 in its
// footer. If the sum is then cleared, by printing or by the change of group, B shows 3 + 4 = 7; if
// not, it carries on to 3 + 7 = 10.
TEST_F(CalcMemo, GroupTotalsResetByPrintingOrByTheirGroup)
{
    struct Case
    {
        const char *Name;
        bool ResetAfterPrint;
        // Name of the group header band whose change of group clears the total; empty means no
        // group does.
        QString ResetGroup;
        QString Expected;
    };
    // Rows A 1, A 2, B 3, B 4; the total prints in each group's footer.
    const Case cases[] = {
        {"reset after printing", true, "", "3,7"},
        {"running through the groups", false, "", "3,10"},
        {"reset by its group", false, "G", "3,7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        CalcWorld w({{Variant("A"), Variant(1)}, {Variant("A"), Variant(2)}, {Variant("B"), Variant(3)},
                     {Variant("B"), Variant(4)}});
        auto *group = w.Band<TDQBandGroupHeader>("G", 0, 5);
        group->FGroupCondition = "[Sales.Region]";
        auto *footer = w.Band<TDQBandGroupFooter>("GF", 40, 10);
        auto *calc = w.Calc(footer, "total", "[Sales.Amount]", dqdcSum);
        calc->CalcOptions()->SetResetAfterPrint(c.ResetAfterPrint);
        calc->CalcOptions()->SetResetGroupName(c.ResetGroup);
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(w.Texts("total").toStdString(), c.Expected.toStdString());
    }
}

// Currency totals are carried in units of 1/10000 from the record's value
// to the printed text: amounts beyond a double's 15 digits keep every
// digit, and the start values of maximum and minimum print as themselves.
TEST_F(CalcMemo, CurrencyTotalsKeepEveryDigit)
{
    struct Case
    {
        const char *Name;
        QList<Variant> Amounts;
        TDQDBCalcType Type;
        const char *Text;
        QString Expected;
        bool TwoPasses = false;
        // Null when a case needs no extra options, so the loop tests it before calling.
        void (*Options)(TDQCalcMemoView *) = nullptr;
    };
    // Passed as text because it has sixteen significant digits, more than a double is sure to
    // hold.
    const auto big = Variant(QStringLiteral("999999999999.9999"));
    // FromCurrency takes units of 1/10000, so 9000000000000000000 is 900000000000000.0000 and 1 is
    // 0.0001. Two of the large values would pass the 64-bit maximum, and the sum stops at
    // 922337203685477.5807 instead of wrapping to a negative number. The start value of the
    // maximum is the negative of that same number. The average of 1 and 2 units is 1.5 units,
    // which rounds to 2, printed as 0.0002.
    const Case cases[] = {
        {"sum past a double's digits", {big, Variant(QStringLiteral("0.0002"))}, dqdcSum, "[Sales.Amount]",
         "1000000000000.0001"},
        {"sum of doubles", {Variant(912345678901.23), Variant(0.01)}, dqdcSum, "[Sales.Amount]", "912345678901.24"},
        {"sum of currency values", {Variant::FromCurrency(9000000000000000000LL), Variant::FromCurrency(1)}, dqdcSum,
         "[Sales.Amount]", "900000000000000.0001"},
        {"sum past the currency range stays at its end",
         {Variant::FromCurrency(9000000000000000000LL), Variant::FromCurrency(9000000000000000000LL)}, dqdcSum,
         "[Sales.Amount]", "922337203685477.5807"},
        {"maximum over no counted record", {Variant(4)}, dqdcMax, "[Sales.Amount]", "-922337203685477.5807", false,
         [](TDQCalcMemoView *c) { c->CalcOptions()->SetFilter("[Sales.Amount] > 10"); }},
        {"minimum over no counted record", {Variant(4)}, dqdcMin, "[Sales.Amount]", "922337203685477.5807", false,
         [](TDQCalcMemoView *c) { c->CalcOptions()->SetFilter("[Sales.Amount] > 10"); }},
        {"maximum", {big, Variant(QStringLiteral("999999999999.9998"))}, dqdcMax, "[Sales.Amount]",
         "999999999999.9999"},
        {"average rounds its last unit half away from zero",
         {Variant(QStringLiteral("0.0001")), Variant(QStringLiteral("0.0002"))}, dqdcAvg, "[Sales.Amount]", "0.0002"},
        {"count", {big, big}, dqdcCount, "n=", "n=2"},
        {"formatted", {big, Variant(QStringLiteral("0.0002"))}, dqdcSum, "[Sales.Amount #N#,##0.00]", "1,000,000,000,000.00"},
        {"money words", {Variant(QStringLiteral("900000000000.01"))}, dqdcSum, "[Sales.Amount]",
         QStringLiteral("玖仟亿元零壹分"), false, [](TDQCalcMemoView *c) { c->SetOutBigNum(true); }},
        {"two passes: the recorded total", {big, Variant(QStringLiteral("0.0002"))}, dqdcSum, "[Sales.Amount]",
         "1000000000000.0001", true, [](TDQCalcMemoView *c) {
             c->CalcOptions()->SetTotalCalc(true);
             c->CalcOptions()->SetResetAfterPrint(false);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QList<QList<Variant>> rows;
        for (const Variant &a : c.Amounts)
            rows << QList<Variant>{Variant("A"), a};
        CalcWorld w(rows);
        w.Report.FDoublePass = c.TwoPasses;
        auto *band = w.Band<TDQBandReportSummary>("S", 40, 10);
        TDQCalcMemoView *calc = w.Calc(band, "total", QString::fromLatin1(c.Text), c.Type);
        calc->SetIsCurrency(true);
        if (c.Options)
            c.Options(calc);
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(w.Texts("total").toStdString(), c.Expected.toStdString());
    }
}

// The title prints before any record has been read, so the 6 can only come from the first pass: it
// sums 1 + 2 + 3, and the second pass prints the recorded result.
TEST_F(CalcMemo, GrandTotalPrintsAheadOfItsRecordsInTwoPasses)
{
    CalcWorld w({{Variant("A"), Variant(1)}, {Variant("A"), Variant(2)}, {Variant("B"), Variant(3)}});
    w.Report.FDoublePass = true;
    auto *title = w.Band<TDQBandReportTitle>("T", 0, 10);
    auto *calc = w.Calc(title, "total", "Total [Sales.Amount]", dqdcSum);
    // Asks for the total of the whole report; clearing after printing is switched off with it, so
    // that printing the title does not restart the sum.
    calc->CalcOptions()->SetTotalCalc(true);
    calc->CalcOptions()->SetResetAfterPrint(false);
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(w.Texts("total").toStdString(), "Total 6");
}

namespace {

// Lines under each region of Sales: the rows whose region is the one the
// master data set stands on when the detail starts.
class RegionLines : public TableDataset
{
public:
    RegionLines(TDQDataset *aMaster, QList<QList<Variant>> aAll)
        : TableDataset(nullptr, "Lines", {"Region", "Qty"}, {}), Master(aMaster), All(std::move(aAll))
    {
        SetAliasName("Lines");
    }
    // Refilled each time the detail starts, which is what ties the lines to the current master
    // row. The base call comes last because it has to start on the new rows.
    void First() override
    {
        // Without this, the lines of the previous region would stay in front of those of the
        // current one.
        Rows.clear();
        const Variant region = Master->GetFieldValue("Region");
        for (const QList<Variant> &row : All)
            if (row[0].AsString() == region.AsString())
                Rows << row;
        // The number of lines differs between regions, so the end of the range has to follow it:
        // with lines A 1, A 2, B 3 it is 2 for A and 1 for B.
        SetRangeEndCount(int(Rows.size()));
        TableDataset::First();
    }
    // Not owned; it is read on each First(), so it must outlive this data set.
    TDQDataset *Master;
    QList<QList<Variant>> All;
};

} // namespace

// Compares one and two passes for three kinds of header. In two passes region A shows 10 + 20 = 30
// and B shows 5. In one pass the first header has nothing summed yet and prints an empty text, and
// the second shows the 30 left by A. The page header works alike: seven rows then three in two
// passes, but nothing and then page 1's seven in one.
TEST_F(CalcMemo, HeadersShowTheTotalsOfTheRecordsBelowThemInTwoPasses)
{
    enum Where { GroupHeader, MasterOverDetail, PageHeader };
    struct Case
    {
        const char *Name;
        Where Place;
        bool TwoPass;
        QString Expected;
    };
    // Sales: A 10, A 20, B 5 (page header case: ten rows of 10 mm, seven a
    // page under a 10 mm header). In one pass a header prints before its
    // records and can only show what was summed before it.
    const Case cases[] = {
        {"group header, two passes", GroupHeader, true, "30,5"},
        {"group header, one pass", GroupHeader, false, ",30"},
        {"master counting its detail, two passes", MasterOverDetail, true, "2,1"},
        {"master counting its detail, one pass", MasterOverDetail, false, ",2"},
        {"page header counting its rows, two passes", PageHeader, true, "7|3"},
        {"page header counting its rows, one pass", PageHeader, false, "|7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QList<QList<Variant>> rows = {{Variant("A"), Variant(10)}, {Variant("A"), Variant(20)}, {Variant("B"), Variant(5)}};
        if (c.Place == PageHeader) {
            rows.clear();
            for (int i = 0; i < 10; ++i)
                rows << QList<Variant>{Variant("A"), Variant(i)};
        }
        CalcWorld w(rows);
        w.Report.FDoublePass = c.TwoPass;
        // Declared outside the switch because Build() reads the lines after the case's block has
        // ended, and after w so that it is destroyed before the master data set it points to.
        std::unique_ptr<RegionLines> lines;
        TDQCalcMemoView *calc = nullptr;
        switch (c.Place) {
        case GroupHeader: {
            auto *group = w.Band<TDQBandGroupHeader>("G", 0, 5);
            group->FGroupCondition = "[Sales.Region]";
            calc = w.Calc(group, "total", "[Sales.Amount]", dqdcSum);
            break;
        }
        case MasterOverDetail: {
            // Two regions as the master rows, their lines as the detail.
            w.Data.Rows = {{Variant("A"), Variant(0)}, {Variant("B"), Variant(0)}};
            // The rows were replaced after construction, three by two, so the range has to be set
            // to the new count.
            w.Data.SetRangeEndCount(2);
            lines = std::make_unique<RegionLines>(&w.Data, QList<QList<Variant>>{
                {Variant("A"), Variant(1)}, {Variant("A"), Variant(2)}, {Variant("B"), Variant(3)}});
            auto *detail = w.Band<TDQBandDetailData>("D", 40, 5);
            detail->SetDataSetName("Lines");
            w.Memo(detail, "qty", "[Lines.Qty]");
            calc = w.Calc(w.Master, "total", "[Lines.Qty]", dqdcCount);
            // Counts the detail lines, not the master rows that Calc() chose.
            calc->CalcOptions()->SetAggrBandName("D");
            break;
        }
        case PageHeader: {
            auto *header = w.Band<TDQBandPageHeader>("PH", 0, 10);
            w.Master->FmmTop = 20000;
            calc = w.Calc(header, "total", "[Sales.Amount]", dqdcCount);
            break;
        }
        }
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(w.Texts("total").toStdString(), c.Expected.toStdString());
    }
}

// Checks that printing a header again does not disturb a total. Region A's nine rows of 1 give 9
// on both pages, and B gives 5 + 7 = 12, or 2 when lines are counted. The footer of A falls on
// page 2, hence the empty text before the bar; had the repeated header cleared the sum, that
// footer would show 2, the rows left on the page, instead of 9.
TEST_F(CalcMemo, HeadersPrintedAgainOnANewPageShowTheirOwnGroupsTotal)
{
    enum Where { GroupHeader, DetailHeader, FooterResetByGroup };
    struct Case
    {
        const char *Name;
        Where Place;
        bool TwoPass;
        QString Expected;
    };
    // Group A runs over two pages and its header prints again on the
    // second; group B follows on that page. Sales: nine rows of A 1, then
    // B 5 and B 7 (detail case: the same as lines under two master rows).
    const Case cases[] = {
        {"group header, two passes", GroupHeader, true, "9|9,12"},
        {"header of a detail band, two passes", DetailHeader, true, "9|9,2"},
        {"footer total reset by its group, one pass", FooterResetByGroup, false, "|9,12"},
        {"footer total reset by its group, two passes", FooterResetByGroup, true, "|9,12"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QList<QList<Variant>> rows;
        for (int i = 0; i < 9; ++i)
            rows << QList<Variant>{Variant("A"), Variant(1)};
        rows << QList<Variant>{Variant("B"), Variant(5)} << QList<Variant>{Variant("B"), Variant(7)};
        CalcWorld w(rows);
        w.Report.FDoublePass = c.TwoPass;
        std::unique_ptr<RegionLines> lines;
        switch (c.Place) {
        case GroupHeader: {
            // Page 1: the header and seven rows; page 2: the header again,
            // A's last two rows, B's header and rows.
            auto *group = w.Band<TDQBandGroupHeader>("G", 0, 5);
            group->FGroupCondition = "[Sales.Region]";
            group->SetReprintOnNewPage(true);
            w.Calc(group, "total", "[Sales.Amount]", dqdcSum);
            break;
        }
        case DetailHeader: {
            // Page 1: master A, the header and seven lines; page 2: the
            // header again, two lines, master B, its header and lines.
            w.Data.Rows = {{Variant("A"), Variant(0)}, {Variant("B"), Variant(0)}};
            w.Data.SetRangeEndCount(2);
            // Makes page 1 come out as described: 5 mm of master, 5 mm of header and seven lines
            // of 10 mm take 80 mm.
            w.Master->FmmHeight = 5000;
            // The sales rows serve as lines here: they have the same two columns, region and
            // number, and the master data set has just been given its own two rows.
            lines = std::make_unique<RegionLines>(&w.Data, rows);
            auto *header = w.Band<TDQBandHeader>("H", 30, 5);
            header->SetDataBandName("D");
            header->SetReprintOnNewPage(true);
            auto *detail = w.Band<TDQBandDetailData>("D", 40, 10);
            detail->SetDataSetName("Lines");
            w.Memo(detail, "qty", "[Lines.Qty]");
            auto *calc = w.Calc(header, "total", "[Lines.Qty]", dqdcCount);
            calc->CalcOptions()->SetAggrBandName("D");
            break;
        }
        case FooterResetByGroup: {
            auto *group = w.Band<TDQBandGroupHeader>("G", 0, 5);
            group->FGroupCondition = "[Sales.Region]";
            group->SetReprintOnNewPage(true);
            auto *footer = w.Band<TDQBandGroupFooter>("GF", 40, 5);
            auto *calc = w.Calc(footer, "total", "[Sales.Amount]", dqdcSum);
            // Leaves the change of group as the one thing that clears the total.
            calc->CalcOptions()->SetResetAfterPrint(false);
            calc->CalcOptions()->SetResetGroupName("G");
            break;
        }
        }
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(w.Texts("total").toStdString(), c.Expected.toStdString());
    }
}

// Gives options values that differ from the defaults, then writes and reads the object in both
// stream modes. In printing form the reader ends up with defaults, such as a sum with no filter,
// except for TotalCalc, which survives in both.
TEST_F(CalcMemo, StreamKeepsOptionsInTemplateFormOnly)
{
    TDQCalcMemoView a;
    a.CalcOptions()->SetCalcType(dqdcUser);
    a.CalcOptions()->SetAggrBandName("M");
    // The outer spaces are deliberate input: the text read back is expected to be trimmed to "[x]
    // > 1".
    a.CalcOptions()->SetFilter("  [x] > 1 ");
    a.CalcOptions()->SetIntalizeValue("1");
    a.CalcOptions()->SetAggregateValue("[y]");
    a.CalcOptions()->SetResetGroupName("G");
    a.CalcOptions()->SetResetAfterPrint(false);
    a.CalcOptions()->SetTotalCalc(true);
    a.SetResultExpression("[z]");
    for (TDQStreamMode mode : {dqsmDesigning, dqsmPrinting}) {
        SCOPED_TRACE(int(mode));
        TMemoryStream s;
        a.StreamMode = mode;
        a.SaveToStream(&s);
        s.SetPosition(0);
        TDQCalcMemoView b;
        // Reader and writer must use the same mode, because the two forms hold different fields.
        b.StreamMode = mode;
        b.LoadFromStream(&s);
        // The reader must consume exactly what was written; a field handled on one side only would
        // leave bytes over or shift whatever follows in the stream.
        EXPECT_EQ(s.Position(), s.Size());
        const bool full = mode == dqsmDesigning;
        EXPECT_EQ(b.CalcOptions()->CalcType(), full ? dqdcUser : dqdcSum);
        EXPECT_EQ(b.CalcOptions()->Filter(), full ? "[x] > 1" : "");
        EXPECT_EQ(b.CalcOptions()->ResetGroupName(), full ? "G" : "");
        // The default is true and the object was saved with false, so the printing form, which
        // omits the option, gives true.
        EXPECT_EQ(b.CalcOptions()->ResetAfterPrint(), !full);
        EXPECT_EQ(b.ResultExpression(), full ? "[z]" : "");
        EXPECT_TRUE(b.CalcOptions()->TotalCalc());
    }
}
