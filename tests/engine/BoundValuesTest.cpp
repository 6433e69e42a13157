// A text evaluated row after row (a group's condition, a total's
// expression) is bound to the data field it names and read from it
// directly. Whatever changes between rows, the bound read must give what
// evaluating the text gives.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "FakeReportData.h"
#include "platform/core/Component.h"
#include "platform/db/DBConnection.h"
#include "platform/db/DBQuery.h"
#include "report/data/DBDataset.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "tests/engine/EngineFixture.h"

namespace {

struct BoundValuesHooks : TObject
{
    void ReportValue(const QString &aName, Variant &aValue)
    {
        if (aName.contains(u"Region"))
            aValue = Variant(QStringLiteral("from the report"));
    }
    void ParserValue(const QString &, Variant &aValue) { aValue = Variant(QStringLiteral("from the parser")); }
};

struct BoundValuesWorld
{
    TDQComponent Owner;
    TableDataset *Sales = new TableDataset(&Owner, QStringLiteral("Sales"), {QStringLiteral("Region"), QStringLiteral("Qty")},
                                           {{Variant("N"), Variant(1)}, {Variant("S"), Variant(2)}});
    TableDataset *Other = new TableDataset(&Owner, QStringLiteral("Other"), {QStringLiteral("Region")}, {{Variant("W")}});
    TDQReport Report;
    BoundValuesHooks Hooks;
    TDQValueBinding Binding;
    QString Region;

    BoundValuesWorld()
    {
        Sales->SetAliasName(QStringLiteral("Data"));
        Sales->First();
        Other->First();
        Region = Report.Parser()->Str2OPZ(QStringLiteral("[Data.\"Region\"]"));
    }
    ~BoundValuesWorld()
    {
        Report.FOnGetValue = nullptr;
        Report.Parser()->FOnGetValue = nullptr;
    }
};

struct BoundValuesCase
{
    const char *What;
    std::function<void(BoundValuesWorld &)> Change;
    const char *Text; // evaluated after the change
    Variant Expected;
};

} // namespace

using BoundValues = EngineTest;

TEST_F(BoundValues, FollowWhatChangesBetweenRows)
{
    const char *region = "[Data.\"Region\"]";
    const BoundValuesCase cases[] = {
        {"next row", [](BoundValuesWorld &w) { w.Sales->Next(); }, region, Variant("S")},
        {"alias moved to another data set and the cache emptied",
         [](BoundValuesWorld &w) {
             w.Sales->SetAliasName(QStringLiteral("Old"));
             w.Other->SetAliasName(QStringLiteral("Data"));
             w.Report.Dictionary()->ClearCache();
         },
         region, Variant("W")},
        {"report answers names first",
         [](BoundValuesWorld &w) { w.Report.FOnGetValue = MakeMethod<&BoundValuesHooks::ReportValue>(&w.Hooks); },
         region, Variant("from the report")},
        {"parser answers names first",
         [](BoundValuesWorld &w) { w.Report.Parser()->FOnGetValue = MakeMethod<&BoundValuesHooks::ParserValue>(&w.Hooks); },
         region, Variant("from the parser")},
        {"another text with the same binding", [](BoundValuesWorld &) {}, "[Data.\"Qty\"]", Variant(1)},
        {"an expression, not a name", [](BoundValuesWorld &) {}, "[Data.\"Qty\"] + 1", Variant(2.0)},
        {"data set gone", [](BoundValuesWorld &w) { delete w.Sales; }, region, Variant::Null()},
    };
    for (const BoundValuesCase &c : cases) {
        SCOPED_TRACE(c.What);
        BoundValuesWorld w;
        // The first read finds the field (the cache learns it), the second
        // binds to it.
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(VarToStr(w.Report.CalcBoundOPZ(w.Region, w.Binding)), "N");
        ASSERT_TRUE(w.Binding.IsField);
        c.Change(w);
        const QString opz = w.Report.Parser()->Str2OPZ(QString::fromUtf8(c.Text));
        const Variant bound = w.Report.CalcBoundOPZ(opz, w.Binding);
        const Variant evaluated = w.Report.Parser()->CalcOPZ(opz);
        EXPECT_EQ(bound.Type(), c.Expected.Type());
        EXPECT_EQ(VarToStr(bound), VarToStr(c.Expected));
        EXPECT_EQ(bound.Type(), evaluated.Type());
        EXPECT_EQ(VarToStr(bound), VarToStr(evaluated));
        // Read again through the binding as it now stands.
        EXPECT_EQ(VarToStr(w.Report.CalcBoundOPZ(opz, w.Binding)), VarToStr(evaluated));
    }
}

namespace {

// A database data set of a class of its own, which may answer fields its
// own way: a binding must not read its columns directly.
class BoundSlotsOwnReads : public TDQDBDataset
{
public:
    using TDQDBDataset::TDQDBDataset;
    Variant GetFieldValue(const QString &aName) override
    {
        const Variant v = TDQDBDataset::GetFieldValue(aName);
        return Own ? Variant(QStringLiteral("own ") + VarToStr(v)) : v;
    }
    bool Own = false;
};

// A report over a database data set "Data" (rows N,1 and S,2) and a
// second query with other columns.
struct BoundSlotsWorld
{
    QTemporaryDir Dir;
    TDBConnection Db;
    TDBQuery Query{&Db}, Other{&Db};
    TDQComponent Owner;
    TDQDBDataset *Sales = nullptr;
    TDQReport Report;
    TDQValueBinding Binding;
    QString Region;

    explicit BoundSlotsWorld(bool aOwnClass)
    {
        Db.SetParam(QStringLiteral("Database"), Dir.filePath(QStringLiteral("slots.sqlite")));
        Db.SetParam(QStringLiteral("OpenMode"), QStringLiteral("Create"));
        Db.Open();
        Query.SetSQL(QStringLiteral("SELECT 'N' AS region, 1 AS qty UNION ALL SELECT 'S', 2 ORDER BY qty"));
        Query.Open();
        Other.SetSQL(QStringLiteral("SELECT 5 AS qty, 'W' AS region"));
        Other.Open();
        Sales = aOwnClass ? new BoundSlotsOwnReads(&Owner, &Query) : new TDQDBDataset(&Owner, &Query);
        Sales->SetName(QStringLiteral("Sales"));
        Sales->SetAliasName(QStringLiteral("Data"));
        Sales->Init();
        Sales->First();
        Region = Report.Parser()->Str2OPZ(QStringLiteral("[Data.\"region\"]"));
    }
};

struct BoundSlotsCase
{
    const char *What;
    bool OwnClass;
    std::function<void(BoundSlotsWorld &)> Change;
    const char *Expected; // "" for null
};

} // namespace

// A binding over a database field reads the column the data set found for
// it; whatever changes the columns, the alias lines or the query, it must
// give what evaluating the text gives.
TEST_F(BoundValues, DatabaseFieldsReadThroughTheirColumnFollowTheQuery)
{
    const BoundSlotsCase cases[] = {
        {"next row", false, [](BoundSlotsWorld &w) { w.Sales->Next(); }, "S"},
        {"past the last row",
         false,
         [](BoundSlotsWorld &w) {
             w.Sales->Next();
             w.Sales->Next();
         },
         ""},
        {"reopened with the columns in another order",
         false,
         [](BoundSlotsWorld &w) {
             w.Query.SetSQL(QStringLiteral("SELECT 3 AS qty, 'E' AS region"));
             w.Query.Open();
         },
         "E"},
        {"an alias line gives the name another column",
         false,
         [](BoundSlotsWorld &w) { w.Sales->FieldAlias()->Add(QStringLiteral("qty=region")); },
         "1"},
        // Read again, the closed query is opened (on its first row).
        {"query closed", false, [](BoundSlotsWorld &w) { w.Query.Close(); }, "N"},
        {"another query", false, [](BoundSlotsWorld &w) { w.Sales->SetQuery(&w.Other); }, "W"},
        {"a class that reads its fields its own way",
         true,
         [](BoundSlotsWorld &w) { static_cast<BoundSlotsOwnReads *>(w.Sales)->Own = true; },
         "own N"},
    };
    for (const BoundSlotsCase &c : cases) {
        SCOPED_TRACE(c.What);
        BoundSlotsWorld w(c.OwnClass);
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(VarToStr(w.Report.CalcBoundOPZ(w.Region, w.Binding)), "N");
        ASSERT_TRUE(w.Binding.IsField);
        // Only the data set's own class is read through a column.
        EXPECT_EQ(w.Binding.Slot >= 0, !c.OwnClass);
        c.Change(w);
        const Variant evaluated = w.Report.Parser()->CalcOPZ(w.Region);
        EXPECT_EQ(VarToStr(evaluated), c.Expected);
        for (int i = 0; i < 2; ++i) {
            const Variant bound = w.Report.CalcBoundOPZ(w.Region, w.Binding);
            EXPECT_EQ(bound.Type(), evaluated.Type());
            EXPECT_EQ(VarToStr(bound), VarToStr(evaluated));
        }
    }
}
