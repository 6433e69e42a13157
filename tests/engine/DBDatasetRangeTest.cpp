// The database data set over a real SQLite query: the row Init marks, the
// range a band prints from and to, going back to the marked row, opening
// and closing the query with their events, moving about, the missing
// query's error, lists of data sets that leave out one without a query,
// and a field's label and width.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/db/DBConnection.h"
#include "platform/db/DBErrors.h"
#include "platform/db/DBQuery.h"
#include "report/data/DBDataset.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/model/LibrarySettings.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

namespace {

using templateparts::AddPage;
using templateparts::Band;
using templateparts::Texts;

// Orders Li, Wang, Zhao (in id order) in a database of its own.
class RangeOrdersDb
{
public:
    RangeOrdersDb()
    {
        Db.SetParam(QStringLiteral("Database"), Dir.filePath(QStringLiteral("orders.sqlite")));
        Db.SetParam(QStringLiteral("OpenMode"), QStringLiteral("Create"));
        Db.Open();
        TDBQuery setup(&Db);
        for (const char *sql :
             {"CREATE TABLE orders (id INTEGER PRIMARY KEY, name TEXT, amount REAL)",
              "INSERT INTO orders (name, amount) VALUES ('Li', 10), ('Wang', NULL), ('Zhao', 2.5)"}) {
            setup.SetSQL(QString::fromLatin1(sql));
            setup.ExecSQL();
        }
        Query.SetSQL(QString::fromUtf8("SELECT name AS 姓名, amount FROM orders ORDER BY id"));
    }
    QTemporaryDir Dir;
    TDBConnection Db;
    TDBQuery Query{&Db};
};

// Records the data set's events in order.
struct DatasetEventLog : TObject
{
    QStringList Seen;
    void Open(TObject *) { Seen << QStringLiteral("open"); }
    void Close(TObject *) { Seen << QStringLiteral("close"); }
    void Init(TObject *) { Seen << QStringLiteral("init"); }
};

} // namespace

using DBDatasetRange = EngineTest;

// A master data band over the query prints the rows of the data set's
// range; the cursor stands on a chosen row when the build starts.
TEST_F(DBDatasetRange, BandPrintsTheRowsOfTheRange)
{
    struct Case
    {
        const char *Name;
        int StartRow;  // rows moved on from the first before the build
        TDQRangeBegin Begin;
        TDQRangeEnd End;
        bool OnBand;   // the range set on the band instead of the data set
        const char *Printed;
        int RowAfter;  // the query's current row after the build
    };
    const Case cases[] = {
        {"every row", 1, dqrbFirst, dqreLast, false, "Li,Wang,Zhao", 2},
        {"up to the first row, the cursor on it", 0, dqrbFirst, dqreCurrent, false, "Li", 0},
        {"up to the current row", 1, dqrbFirst, dqreCurrent, false, "Li,Wang", 1},
        {"the current row alone", 1, dqrbCurrent, dqreCurrent, false, "Wang", 1},
        {"from the current row, back to it afterwards", 1, dqrbCurrent, dqreLast, false, "Wang,Zhao", 1},
        {"from where the cursor stands", 2, dqrbDefault, dqreLast, false, "Zhao", 2},
        {"the band's own range: the first row alone", 0, dqrbFirst, dqreCurrent, true, "Li", 0},
        {"the band's own range: the current row alone", 2, dqrbCurrent, dqreCurrent, true, "Zhao", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        RangeOrdersDb db;
        db.Query.Open();
        for (int i = 0; i < c.StartRow; ++i)
            db.Query.Next();
        TDQDBDataset orders(nullptr, &db.Query);
        orders.SetAliasName(QStringLiteral("Orders"));
        TDQReport r;
        r.FShowErrorMsg = false;
        TDQReportPage *page = AddPage(r);
        auto *band = Band<TDQBandMasterData>(page, "M", 0, QString::fromUtf8("[Orders.\"姓名\"]"));
        band->SetDataSetName(QStringLiteral("Orders"));
        if (c.OnBand) {
            band->SetRangeBeginOrd(c.Begin);
            band->SetRangeEndOrd(c.End);
        } else {
            orders.SetRangeBegin(c.Begin);
            orders.SetRangeEnd(c.End);
        }
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        EXPECT_EQ(Texts(r), QString::fromLatin1(c.Printed));
        EXPECT_EQ(db.Query.RecNo(), c.RowAfter);
        EXPECT_FALSE(orders.Bookmark().has_value());
        // The band's range was the build's only.
        EXPECT_EQ(orders.RangeEnd(), c.OnBand ? dqreLast : c.End);
    }
}

// Init opens the query (unless told not to) and marks its row; Exit closes
// it only when told to. The events come in the order open, init ... close.
TEST_F(DBDatasetRange, OpenAndCloseFollowTheirSwitches)
{
    struct Case
    {
        const char *Name;
        bool OpenSwitch, CloseSwitch;
        bool ActiveAfterInit, ActiveAfterExit;
    };
    const Case cases[] = {
        {"defaults: opened and left open", true, false, true, true},
        {"opened and closed", true, true, true, false},
        {"left to the caller", false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        RangeOrdersDb db;
        TDQDBDataset orders(nullptr, &db.Query);
        EXPECT_TRUE(orders.OpenDataSet());
        EXPECT_FALSE(orders.CloseDataSet());
        orders.SetOpenDataSet(c.OpenSwitch);
        orders.SetCloseDataSet(c.CloseSwitch);
        DatasetEventLog log;
        orders.FOnOpen = MakeMethod<&DatasetEventLog::Open>(&log);
        orders.FOnClose = MakeMethod<&DatasetEventLog::Close>(&log);
        orders.FOnInit = MakeMethod<&DatasetEventLog::Init>(&log);
        orders.Init();
        EXPECT_EQ(db.Query.Active(), c.ActiveAfterInit);
        EXPECT_EQ(orders.Bookmark().has_value(), c.ActiveAfterInit);
        // A closed query has no rows to give.
        orders.First();
        EXPECT_EQ(orders.Eof(), !c.ActiveAfterInit);
        orders.Exit();
        EXPECT_EQ(db.Query.Active(), c.ActiveAfterExit);
        EXPECT_EQ(log.Seen, QStringList({"open", "init", "close"}));
    }
}

// The switches and events are published: a script or the inspector sets
// them by name.
TEST_F(DBDatasetRange, SwitchesArePublished)
{
    RangeOrdersDb db;
    TDQDBDataset orders(nullptr, &db.Query);
    SetOrdProp(&orders, QStringLiteral("CloseDataSet"), 1);
    SetOrdProp(&orders, QStringLiteral("OpenDataSet"), 0);
    EXPECT_TRUE(orders.CloseDataSet());
    EXPECT_FALSE(orders.OpenDataSet());
    for (const char *name : {"OnOpen", "OnClose", "OnInit", "OnFirst", "OnNext", "OnPrior"})
        EXPECT_NE(GetPropInfo(&orders, QString::fromLatin1(name)), nullptr) << name;
}

// Last goes to the range's end and ends the walk; MoveBy stops at either
// end; Prior goes back from the end.
TEST_F(DBDatasetRange, LastMoveByAndPrior)
{
    RangeOrdersDb db;
    db.Query.Open();
    db.Query.Next(); // Wang
    TDQDBDataset orders(nullptr, &db.Query);
    orders.SetAliasName(QStringLiteral("Orders"));
    orders.Init();
    const QString name = QString::fromUtf8("姓名");

    orders.Last();
    EXPECT_TRUE(orders.Eof());
    EXPECT_EQ(orders.GetFieldValue(name).AsString(), QStringLiteral("Zhao"));
    orders.SetRangeEnd(dqreCurrent);
    orders.Last();
    EXPECT_EQ(orders.GetFieldValue(name).AsString(), QStringLiteral("Wang"));
    orders.SetRangeEnd(dqreDefault);
    orders.Last();
    EXPECT_EQ(orders.GetFieldValue(name).AsString(), QStringLiteral("Wang"));

    orders.SetRangeBegin(dqrbFirst);
    orders.First();
    EXPECT_FALSE(orders.Eof());
    orders.MoveBy(2);
    EXPECT_EQ(orders.GetFieldValue(name).AsString(), QStringLiteral("Zhao"));
    orders.MoveBy(5);
    EXPECT_TRUE(db.Query.Eof());
    orders.MoveBy(-1);
    EXPECT_EQ(orders.GetFieldValue(name).AsString(), QStringLiteral("Zhao"));
    orders.MoveBy(-10);
    EXPECT_EQ(orders.GetFieldValue(name).AsString(), QStringLiteral("Li"));
    orders.MoveBy(0);
    EXPECT_EQ(db.Query.RecNo(), 0);
    orders.Next();
    orders.Prior();
    EXPECT_EQ(orders.GetFieldValue(name).AsString(), QStringLiteral("Li"));
    EXPECT_EQ(orders.RecordNo(), 0);
    orders.Exit();
}

// Without a query every move names the data set in its error; a band over
// such a data set ends the build with that message.
TEST_F(DBDatasetRange, AMissingQueryIsNamed)
{
    TDQDBDataset orders;
    orders.SetName(QStringLiteral("OrdersSet"));
    orders.SetAliasName(QStringLiteral("Orders"));
    const QString message = QStringLiteral("Unable to open dataset OrdersSet");
    const std::function<void()> calls[] = {[&] { orders.Init(); },  [&] { orders.First(); },
                                           [&] { orders.Last(); },  [&] { orders.Next(); },
                                           [&] { orders.Prior(); }, [&] { orders.MoveBy(1); },
                                           [&] { orders.Eof(); },   [&] { orders.GetDataSet(); }};
    for (const auto &call : calls) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
    EXPECT_FALSE(orders.Active());

    TDQReport r;
    r.FShowErrorMsg = false;
    TDQReportPage *page = AddPage(r);
    Band<TDQBandMasterData>(page, "M", 0, "row")->SetDataSetName(QStringLiteral("Orders"));
    EXPECT_FALSE(r.PrepareReport());
    EXPECT_TRUE(r.ErrorMsg.contains(message)) << r.ErrorMsg.toStdString();
}

// Lists of the data sets on the program's forms (the dictionary's, the
// report data dialog's) leave out a database data set without a query:
// nothing could be read from it.
TEST_F(DBDatasetRange, ListsOfDataSetsLeaveOutOneWithoutQuery)
{
    RangeOrdersDb db;
    TComponent form(nullptr);
    form.SetName(QStringLiteral("DataForm"));
    auto *withQuery = new TDQDBDataset(&form, &db.Query);
    withQuery->SetName(QStringLiteral("Orders"));
    auto *without = new TDQDBDataset(&form);
    without->SetName(QStringLiteral("Empty"));
    auto *aliased = new TDQDBDataset(&form);
    aliased->SetAliasName(QStringLiteral("Aliased"));
    DQRegisterGlobalComponent(&form);
    TStringList list;
    DQGetComponents(nullptr, TDQDataset::StaticClass(), &list, nullptr);
    DQUnregisterGlobalComponent(&form);
    EXPECT_EQ(list.CommaText(), QStringLiteral("DataForm.Orders"));
    without->SetQuery(&db.Query);
    DQRegisterGlobalComponent(&form);
    DQGetComponents(nullptr, TDQDataset::StaticClass(), &list, nullptr);
    DQUnregisterGlobalComponent(&form);
    EXPECT_EQ(list.CommaText(), QStringLiteral("DataForm.Orders,DataForm.Empty"));
}

// A field's label is its column's name as the statement gives it, found by
// that name or an alias; the width is its widest value's. A name that is no
// field has neither.
TEST_F(DBDatasetRange, LabelWidthAndNullOfAField)
{
    RangeOrdersDb db;
    TDQDBDataset orders(nullptr, &db.Query);
    orders.FieldAlias()->Add(QString::fromUtf8("amount=金额"));
    orders.Init();
    struct Case
    {
        const char *Name;
        const char *Label;
        int Width;
    };
    const Case cases[] = {
        {"姓名", "姓名", 4},     // Wang, Zhao
        {"AMOUNT", "amount", 3}, // 2.5
        {"金额", "amount", 3},
        {"missing", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString name = QString::fromUtf8(c.Name);
        EXPECT_EQ(orders.GetFieldDisplayLabel(name), QString::fromUtf8(c.Label));
        EXPECT_EQ(orders.FieldWidth(name), c.Width);
    }
    orders.Next();
    EXPECT_TRUE(orders.FieldIsNull(QStringLiteral("amount")));
    EXPECT_FALSE(orders.FieldIsNull(QString::fromUtf8("姓名")));
    // A filter that hides the widest value narrows the field.
    db.Query.SetFilter(std::make_shared<const TDBFilter>(QStringLiteral("amount > 5")));
    EXPECT_EQ(orders.FieldWidth(QString::fromUtf8("姓名")), 2);
    orders.Exit();
}
