// Names the dictionary found to be no field are remembered for the rest of a
// build; each change that can make such a name a field must be seen on the
// next look-up.
#include <gtest/gtest.h>

#include <functional>

#include "FakeReportData.h"
#include "platform/core/Component.h"

namespace {

struct NotFieldWorld
{
    TDQComponent Owner;
    TableDataset *Orders = new TableDataset(&Owner, QStringLiteral("Orders"), {QStringLiteral("Amt")},
                                            {{Variant(10)}});
    TableDataset *Lines = new TableDataset(&Owner, QStringLiteral("Lines"), {QStringLiteral("Qty")}, {{Variant(7)}});
    FakeReportData Report{&Owner};
    TDQDictionary &Dict = Report.Dictionary;

    NotFieldWorld()
    {
        Orders->First();
        Lines->First();
        Report.BandType = 6; // master data, on Orders
        Report.BandDataset = Orders;
    }
};

struct NotFieldCase
{
    const char *What;
    const char *Name;
    std::function<void(NotFieldWorld &)> Change;
    int Expected;
};

} // namespace

TEST(NotFieldNames, AChangeThatMakesTheNameAFieldIsSeen)
{
    const NotFieldCase cases[] = {
        {"data set added", "Late.\"Amt\"",
         [](NotFieldWorld &w) { new TableDataset(&w.Owner, QStringLiteral("Late"), {QStringLiteral("Amt")}, {{Variant(3)}}); },
         3},
        {"data set renamed", "Late.\"Qty\"", [](NotFieldWorld &w) { w.Lines->SetName(QStringLiteral("Late")); }, 7},
        {"field added, then a script statement runs", "Orders.\"Extra\"",
         [](NotFieldWorld &w) {
             w.Orders->FieldList()->Add(QStringLiteral("Extra"));
             w.Orders->Fields.append(QStringLiteral("Extra"));
             w.Orders->Rows[0].append(Variant(5));
             DQTouchNames();
         },
         5},
        {"field alias added", "Orders.Total",
         [](NotFieldWorld &w) { w.Dict.AddField(QStringLiteral("Orders"), QStringLiteral("Amt"), QStringLiteral("Total")); },
         10},
        {"band moves to another data set", "Qty", [](NotFieldWorld &w) { w.Report.BandDataset = w.Lines; }, 7},
        {"dictionary variable added", "Later",
         [](NotFieldWorld &w) { w.Dict.Variables()->SetVariable(QStringLiteral("Later"), Variant(9)); }, 9},
    };
    for (const NotFieldCase &c : cases) {
        SCOPED_TRACE(c.What);
        NotFieldWorld w;
        const QString name = QString::fromUtf8(c.Name);
        // Asked twice: the second answer comes from what the first remembered.
        EXPECT_FALSE(w.Dict.IsVariable(name));
        EXPECT_FALSE(w.Dict.IsVariable(name));
        c.Change(w);
        ASSERT_TRUE(w.Dict.IsVariable(name));
        EXPECT_EQ(w.Dict.GetValue(name).AsInteger(), c.Expected);
    }
}

TEST(NotFieldNames, APlainNameIsKeptPerDataSet)
{
    // "Amt" is a field of Orders only: the answer for one band's data set
    // must not answer for another's.
    NotFieldWorld w;
    const QString name = QStringLiteral("Amt");
    w.Report.BandDataset = w.Lines;
    EXPECT_FALSE(w.Dict.IsVariable(name));
    w.Report.BandDataset = w.Orders;
    EXPECT_TRUE(w.Dict.IsVariable(name));
    EXPECT_EQ(w.Dict.GetValue(name).AsInteger(), 10);
}
