// A master data band with ShowDBFilter lets the user narrow its database
// rows before the build: the filter dialog is offered the query's fields,
// the rows it lets through are printed, and the query gets its own filter
// back when the build ends, whatever the dialog answered.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/db/DBConnection.h"
#include "platform/db/DBQuery.h"
#include "report/data/DBDataset.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/ReportUnit.h"
#include "report/model/LibrarySettings.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

namespace {

// Answers the filter dialog with a set text (or Cancel) and records what
// it was offered.
class FilteringUi : public RecordingUi
{
public:
    bool FilterDialog(const QList<TDQFilterField> &Fields, QString &Filter) override
    {
        ++Asked;
        Offered = Fields;
        Filter = Answer;
        return Confirm;
    }
    QString Answer;
    bool Confirm = true;
    int Asked = 0;
    QList<TDQFilterField> Offered;
};

class DataSetFilter : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        UseUi(&Filtering);
        Db.SetParam(QStringLiteral("Database"), Dir.filePath(QStringLiteral("orders.sqlite")));
        Db.SetParam(QStringLiteral("OpenMode"), QStringLiteral("Create"));
        Db.Open();
        TDBQuery setup(&Db);
        for (const char *sql : {"CREATE TABLE orders (id INTEGER PRIMARY KEY, name TEXT, amount REAL)",
                                "INSERT INTO orders (name, amount) VALUES ('Li', 10), ('Wang', NULL), ('Zhao', 2.5)"}) {
            setup.SetSQL(QString::fromLatin1(sql));
            setup.ExecSQL();
        }
        Query.SetSQL(QStringLiteral("SELECT name, amount FROM orders ORDER BY id"));
        Orders.SetAliasName(QStringLiteral("Orders"));
    }

    // Builds one master data band over the orders and gives its texts;
    // Script, when given, is the report's script.
    QString Build(bool ShowDBFilter, const QString &Script = QString(), QString *Error = nullptr)
    {
        TDQReport r;
        r.FShowErrorMsg = false;
        if (!Script.isEmpty())
            r.Script()->SetText(Script);
        TDQReportPage *page = templateparts::AddPage(r);
        auto *band = templateparts::Band<TDQBandMasterData>(page, "M", 0, "[Orders.\"NAME\"]");
        band->SetDataSetName("Orders");
        band->SetShowDBFilter(ShowDBFilter);
        const bool built = r.PrepareReport();
        if (Error)
            *Error = r.ErrorMsg;
        else
            EXPECT_TRUE(built) << r.ErrorMsg.toStdString();
        return templateparts::Texts(r);
    }

    FilteringUi Filtering;
    QTemporaryDir Dir;
    TDBConnection Db;
    TDBQuery Query{&Db};
    TDQDBDataset Orders{nullptr, &Query};
};

} // namespace

TEST_F(DataSetFilter, ConfirmedFilterNarrowsTheRowsForOneBuild)
{
    Filtering.Answer = QStringLiteral("(amount > 5) OR (name = 'Zhao')");
    EXPECT_EQ(Build(true), QStringLiteral("Li,Zhao"));
    EXPECT_EQ(Filtering.Asked, 1);
    // The dialog sees the query's fields, numbers told apart from texts by
    // their values (the first row's amount is a number, a later one null).
    ASSERT_EQ(Filtering.Offered.size(), 2);
    EXPECT_EQ(Filtering.Offered[0].RealName, QStringLiteral("name"));
    EXPECT_EQ(Filtering.Offered[0].Kind, 6);
    EXPECT_EQ(Filtering.Offered[1].RealName, QStringLiteral("amount"));
    EXPECT_EQ(Filtering.Offered[1].Kind, 1);
    // The query's own (no) filter is back.
    EXPECT_EQ(Query.Filter(), nullptr);
}

TEST_F(DataSetFilter, TheQuerysOwnFilterComesBack)
{
    auto own = std::make_shared<const TDBFilter>(QStringLiteral("name <> 'Wang'"));
    Query.SetFilter(own);
    Filtering.Answer = QStringLiteral("amount < 5");
    EXPECT_EQ(Build(true), QStringLiteral("Zhao"));
    EXPECT_EQ(Query.Filter(), own);
    for (bool confirm : {false, true}) {
        // Cancelled, or a field the rows lack: the query's own filter rules.
        Filtering.Confirm = confirm;
        Filtering.Answer = QStringLiteral("weight > 5");
        EXPECT_EQ(Build(true), QStringLiteral("Li,Zhao"));
        EXPECT_EQ(Query.Filter(), own);
    }
    Filtering.Answer = QStringLiteral("amount > 5");
    EXPECT_EQ(Build(true), QStringLiteral("Li"));
    EXPECT_EQ(Query.Filter(), own);
}

// Rows: what the band prints when the dialog is not asked, is cancelled,
// or answers a text no filter reads (the build goes on with every row).
TEST_F(DataSetFilter, EveryRowWhenNotAskedCancelledOrUnreadable)
{
    struct Case
    {
        const char *Name;
        bool Show;
        bool Confirm;
        const char *Answer;
        int Asked;
    } cases[] = {
        {"band does not ask", false, true, "amount > 5", 0},
        {"cancelled", true, false, "amount > 5", 1},
        {"unreadable text", true, true, "amount >", 1},
        {"unknown field", true, true, "weight > 5", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Filtering.Asked = 0;
        Filtering.Confirm = c.Confirm;
        Filtering.Answer = QString::fromLatin1(c.Answer);
        EXPECT_EQ(Build(c.Show), QStringLiteral("Li,Wang,Zhao"));
        EXPECT_EQ(Filtering.Asked, c.Asked);
        EXPECT_EQ(Query.Filter(), nullptr);
    }
}

// A script's SetFilter on the data set narrows the rows the band prints,
// and stays the query's filter; an empty text passes every row again.
TEST_F(DataSetFilter, ScriptsSetTheDataSetsFilter)
{
    // The bound units (SetFilter among the report data set's members).
    DQInitReportUnit();
    // Scripts reach it by name as one of the application's components.
    Orders.SetName(QStringLiteral("Orders"));
    DQRegisterGlobalComponent(&Orders);
    struct Unregister
    {
        TComponent *C;
        ~Unregister() { DQUnregisterGlobalComponent(C); }
    } unregister{&Orders};
    EXPECT_EQ(Build(false, QStringLiteral("begin\n  Orders.SetFilter('amount > 5');\nend.")), QStringLiteral("Li"));
    ASSERT_NE(Query.Filter(), nullptr);
    EXPECT_EQ(Build(false), QStringLiteral("Li"));
    EXPECT_EQ(Build(false, QStringLiteral("begin\n  Orders.SetFilter(\'\');\nend.")), QStringLiteral("Li,Wang,Zhao"));
    EXPECT_EQ(Query.Filter(), nullptr);
    // With the dialog's filter on for the build, the script's filter is the
    // one the query keeps.
    Filtering.Answer = QStringLiteral("name = 'Zhao'");
    EXPECT_EQ(Build(true, QStringLiteral("begin\n  Orders.SetFilter('amount < 5');\nend.")), QStringLiteral("Zhao"));
    EXPECT_EQ(Build(false), QStringLiteral("Zhao"));
    // A text no filter reads ends the build with its message; the rows stay.
    QString error;
    Build(false, QStringLiteral("begin\n  Orders.SetFilter('amount >');\nend."), &error);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Build(false), QStringLiteral("Zhao"));
}
