// Dataset and field names of expressions, the default dataset of a band,
// band datasets, dotted component names and the aggregate splitter.
#include <gtest/gtest.h>

#include "FakeReportData.h"
#include "report/engine/FieldLookup.h"
#include "report/model/LibrarySettings.h"

namespace {

// A dot inside double quotes doesn't split, and the parts keep their quotes; DQGetFieldName is the
// one that strips quotes and brackets. It wants the brackets: "x" without them gives an empty
// name.
TEST(FieldLookup, SplitsReferencesAndFieldNames)
{
    const struct
    {
        const char *ref;
        QStringList parts;
    } splits[] = {
        {"Amount", {"Amount"}},
        {"Orders.Amount", {"Orders", "Amount"}},
        {"Orders.\"A.B\"", {"Orders", "\"A.B\""}},
        {"F.Frame.Orders.\"x\"", {"F", "Frame", "Orders", "\"x\""}},
        {"\"a.b\"", {"\"a.b\""}},
    };
    for (const auto &c : splits)
        EXPECT_EQ(DQSplitReference(QString::fromLatin1(c.ref)), c.parts) << c.ref;
    // A part is cut to 255 characters: the 300 here lose their last 45.
    EXPECT_EQ(DQSplitReference(QStringLiteral("x.") + QString(300, u'y')).last().size(), 255);

    const struct
    {
        const char *ref, *field;
    } fields[] = {
        {"[Orders.Amount]", "Amount"}, {"[Orders.\"A.B\"]", "A.B"}, {"[Amount]", "Amount"}, {"[a]", "a"}, {"x", ""},
        {"", ""},
    };
    for (const auto &c : fields)
        EXPECT_EQ(DQGetFieldName(QString::fromLatin1(c.ref)), QString::fromLatin1(c.field)) << c.ref;
}

// Owner comes first so that it outlives R, which is constructed with it. The datasets the tests
// create with new are handed to an owner and not deleted by hand.
struct LookupFixture : ::testing::Test
{
    TDQComponent Owner;
    FakeReportData R{&Owner};
    TableDataset *Orders = new TableDataset(&Owner, QStringLiteral("Orders"),
                                            {QStringLiteral("Amt"), QStringLiteral("Note")}, {{Variant(1), Variant(2)}});

    QString Resolve(const QString &ref, TDQDataset *&ds)
    {
        // Starts with a wrong name, so an expected empty field proves that the lookup cleared it
        // and didn't just leave it alone. The dataset is input and output: what the caller passes
        // in is the fallback.
        QString field = QStringLiteral("stale");
        DQGetDataSetAndField(&R, ref, ds, field);
        return field;
    }
};

// The number of parts decides how a reference is read: field; dataset and field; form, dataset and
// field; form, frame, dataset and field. Five parts match nothing. Dataset names ignore case, and
// blanks around a field name are dropped. A known dataset with an unknown field still changes the
// dataset but leaves the field empty.
TEST_F(LookupFixture, DatasetPartsByDotCount)
{
    TDQComponent form;
    form.SetName(QStringLiteral("Form1"));
    auto *formSet = new TableDataset(&form, QStringLiteral("Sales"), {QStringLiteral("Qty")}, {});
    auto *frame = new TDQComponent(&form);
    frame->SetName(QStringLiteral("Frame1"));
    auto *frameSet = new TableDataset(frame, QStringLiteral("Stock"), {QStringLiteral("Qty")}, {});
    // Sales and Stock don't belong to the report's owner, so they are reached through this
    // registered form.
    DQRegisterGlobalComponent(&form);

    const struct
    {
        const char *ref;
        TDQDataset *passed;
        TDQDataset *dataset;
        const char *field;
    } cases[] = {
        {"Note", Orders, Orders, "Note"},
        {"\"Note\"", Orders, Orders, "Note"},
        {"Note", nullptr, nullptr, ""},
        {"Orders.Amt", nullptr, Orders, "Amt"},
        {"orders.\"Amt\"", nullptr, Orders, "Amt"},
        {"Orders. Note ", nullptr, Orders, "Note"},
        {"Orders.Missing", nullptr, Orders, ""},
        {"NoSet.Amt", Orders, Orders, "Amt"}, // keeps the dataset passed in
        {"Form1.Sales.Qty", nullptr, formSet, "Qty"},
        {"NoForm.Sales.Qty", Orders, Orders, ""},
        {"Form1.Frame1.Stock.Qty", nullptr, frameSet, "Qty"},
        {"a.b.c.d.e", Orders, Orders, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ref);
        TDQDataset *ds = c.passed;
        EXPECT_EQ(Resolve(QString::fromLatin1(c.ref), ds), QString::fromLatin1(c.field));
        EXPECT_EQ(ds, c.dataset);
    }
    // The form is a local object, so its registration must end before it does. The loop uses only
    // EXPECT checks, which don't return early and skip this.
    DQUnregisterGlobalComponent(&form);
}

// Three datasets share one alias, which is matched without case. With no owner rule the one
// created first wins, though it belongs to another owner. With OnlyOwner set that one is out, and
// the invisible A2 is passed over for A3.
TEST_F(LookupFixture, AliasesOfTheDatasetListAndTheOwnerRule)
{
    TDQComponent otherOwner;
    auto *first = new TableDataset(&otherOwner, QStringLiteral("A1"), {QStringLiteral("F")}, {});
    first->SetAliasName(QStringLiteral("Shared"));
    auto *hidden = new TableDataset(&Owner, QStringLiteral("A2"), {QStringLiteral("F")}, {});
    hidden->SetAliasName(QStringLiteral("Shared"));
    hidden->SetVisible(false);
    auto *mine = new TableDataset(&Owner, QStringLiteral("A3"), {QStringLiteral("F")}, {});
    mine->SetAliasName(QStringLiteral("Shared"));

    TDQDataset *ds = nullptr;
    EXPECT_EQ(Resolve(QStringLiteral("SHARED.F"), ds), QStringLiteral("F"));
    EXPECT_EQ(ds, first);
    R.OnlyOwner = true;
    ds = nullptr;
    Resolve(QStringLiteral("Shared.F"), ds);
    EXPECT_EQ(ds, mine);
}

// The dictionary is itself a dataset with one row per field, found by the table key without regard
// to case: "t1" matches the rows of "T1". The alias in the second row thus resolves to AMT, while
// Note has no row and keeps its own name.
TEST_F(LookupFixture, DataDictionaryGivesRealFieldNames)
{
    TDQComponent tables;
    auto *lookup = new TableDataset(&tables, QStringLiteral("Lookup"),
                                    {QStringLiteral("TableName"), QStringLiteral("FieldName"), QStringLiteral("FieldAlias")},
                                    {{Variant("T1"), Variant("CUST_NM"), Variant(QString::fromUtf8("客户"))},
                                     {Variant("T1"), Variant("AMT"), Variant(QString::fromUtf8("金额"))}});
    TDQDataDictionary dd;
    dd.FieldFieldNames()->SetDataSet(lookup);
    R.DataDictionary = &dd;
    Orders->SetDictionaryKey(QStringLiteral("t1"));

    TDQDataset *ds = nullptr;
    EXPECT_EQ(Resolve(QString::fromUtf8("Orders.金额"), ds), QStringLiteral("AMT"));
    EXPECT_EQ(Resolve(QStringLiteral("Orders.Note"), ds), QStringLiteral("Note"));

    TStringList names;
    names.Add(QStringLiteral("CUST_NM"));
    names.Add(QStringLiteral("OTHER"));
    // The opposite direction, done in place: real names become aliases, and a name without a row
    // stays.
    dd.GetVirtualFieldsName(QStringLiteral("T1"), &names);
    EXPECT_EQ(names.Strings(0), QString::fromUtf8("客户"));
    EXPECT_EQ(names.Strings(1), QStringLiteral("OTHER"));
}

// Three different datasets are set, so the returned pointer tells which source a band type chose.
// Types 6 and 7 use the band's own dataset, 0 to 3 and 9 to 12 the page's master, and the other
// listed types the report's.
TEST_F(LookupFixture, DefaultDatasetByBandKind)
{
    TableDataset master(nullptr, QStringLiteral("M"), {}, {});
    TableDataset own(nullptr, QStringLiteral("R"), {}, {});
    R.MasterDataset = &master;
    R.OwnDataset = &own;
    R.BandDataset = Orders;
    // BandType is still -1 here, so CurrentBandData answers false and none of the three datasets
    // is used.
    EXPECT_EQ(DQGetDefaultDataSet(&R), nullptr); // no band
    EXPECT_EQ(DQGetDefaultDataSet(nullptr), nullptr);
    const struct
    {
        int type;
        TDQDataset *expected;
    } cases[] = {{0, &master}, {1, &master}, {2, &master}, {3, &master}, {4, &own}, {5, &own}, {6, Orders},
                 {7, Orders}, {8, &own}, {9, &master}, {10, &master}, {11, &master}, {12, &master}, {13, &own},
                 {15, &own}, {20, &own}};
    for (const auto &c : cases) {
        R.BandType = c.type;
        EXPECT_EQ(DQGetDefaultDataSet(&R), c.expected) << c.type;
    }
}

TEST_F(LookupFixture, BandDatasets)
{
    TDQDataset *ds = nullptr;
    DQCreateDataSet(&R, QString(), true, ds);
    EXPECT_EQ(ds, nullptr);

    // A number as the name makes a new dataset with that many records, which this test has to
    // delete; a name such as Orders below gives the existing dataset, which it must not.
    DQCreateDataSet(&R, QStringLiteral("5"), true, ds);
    ASSERT_NE(ds, nullptr);
    std::unique_ptr<TDQDataset> owned(ds);
    ds->First();
    int rows = 0;
    while (!ds->Eof()) {
        ++rows;
        ds->Next();
    }
    EXPECT_EQ(rows, 5);

    ds = nullptr;
    DQCreateDataSet(&R, QStringLiteral("Orders"), false, ds);
    EXPECT_EQ(ds, Orders);

    // An error while the dataset starts goes to the report's error list.
    struct Failing : TableDataset
    {
        using TableDataset::TableDataset;
        // The exception must not leave DQCreateDataSet. The dataset is still handed back, so
        // callers learn of the failure from the report's error flag and not from a null pointer.
        void Init() override { throw Exception(QStringLiteral("cannot open")); }
    };
    new Failing(&Owner, QStringLiteral("Broken"), {}, {});
    ds = nullptr;
    DQCreateDataSet(&R, QStringLiteral("Broken"), false, ds);
    EXPECT_NE(ds, nullptr);
    EXPECT_TRUE(R.FErrorFlag);
    EXPECT_EQ(R.FErrorMsg, QStringLiteral("cannot open"));
}

// Levels may be left out: Deep sits under Panel, yet is found by its bare name and as
// MainForm.Deep. Case is ignored, and a component passed as second argument can itself be the
// match.
TEST(FieldLookup, GlobalComponentsByDottedName)
{
    TDQComponent form;
    form.SetName(QStringLiteral("MainForm"));
    auto *panel = new TDQComponent(&form);
    panel->SetName(QStringLiteral("Panel"));
    auto *deep = new TDQComponent(panel);
    deep->SetName(QStringLiteral("Deep"));
    DQRegisterGlobalComponent(&form);

    EXPECT_EQ(DQFindGlobalComponent(QStringLiteral("mainform.panel")), panel);
    EXPECT_EQ(DQFindGlobalComponent(QStringLiteral("Deep")), deep);
    EXPECT_EQ(DQFindGlobalComponent(QStringLiteral("MainForm.Deep")), deep);
    EXPECT_EQ(DQFindGlobalComponent(QStringLiteral("Panel"), panel), panel);
    EXPECT_EQ(DQFindGlobalComponent(QStringLiteral("Nothing")), nullptr);
    DQUnregisterGlobalComponent(&form);
}

// Calls are listed as written in the text, an inner one before the call around it: sum(max([a]) +
// 1) gives max([a]) first. A variable is followed into its text, so [Mean] yields the AVG call
// stored above. Functions that aren't aggregates and calls inside quotes are left out. A bracket
// that is never closed drops the rest of its line only; the next line is split as usual.
TEST(AggregateSplitter, FindsTheCallsOfEachBracketedPart)
{
    FakeReportData r;
    r.Dictionary.Variables()->SetVariable(QStringLiteral("Mean"), Variant(QStringLiteral("AVG([Amt], Band1)")));
    const struct
    {
        const char *name;
        QStringList lines;
        QStringList calls;
    } cases[] = {
        {"two parts", {"Sum [SUM([Amt])] of [COUNT(Band1)] rows"}, {"SUM([Amt])", "COUNT(Band1)"}},
        {"nested and lower case", {"[sum(max([a]) + 1)]"}, {"max([a])", "sum(max([a]) + 1)"}},
        {"through a variable", {"[Mean]"}, {"AVG([Amt], Band1)"}},
        {"other functions", {"[COPY('a', 1, 1)] [SUM(1)]"}, {"SUM(1)"}},
        {"lines", {"[MIN(1)]", "x", "[MAX(2)]"}, {"MIN(1)", "MAX(2)"}},
        {"unmatched ends the line", {"[SUM(1) [MAX(2)]", "[MIN(3)]"}, {"MIN(3)"}},
        {"last character", {"text ["}, {}},
        {"quoted literal", {"['SUM(1)']"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TStringList out;
        TAggregateFunctionsSplitter splitter(&out, &r);
        splitter.SplitMemo(c.lines);
        QStringList got;
        for (int i = 0; i < out.Count(); ++i)
            got.append(out.Strings(i));
        EXPECT_EQ(got, c.calls);
    }
}

} // namespace
