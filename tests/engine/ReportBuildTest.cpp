// Building a report into prepared pages: page numbers of two passes in the
// page footer, the template restored afterwards, script errors, a second
// build refused while one runs, and page-per-page composition.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/db/DBConnection.h"
#include "platform/core/Stream.h"
#include "platform/db/DBQuery.h"
#include "report/engine/Bands.h"
#include "report/data/DBDataset.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/model/MemoView.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

namespace {

using templateparts::AddPage;
using templateparts::Band;

using templateparts::Texts;

} // namespace

using ReportBuild = EngineTest;

// The footer on page 1 can print the total only if the pages have been counted beforehand, so
// FDoublePass has a first pass count them and the final pass fill in the number.
TEST_F(ReportBuild, PageOfTotalPagesInTwoPasses)
{
    // The same pages must come out in the same order whichever way FCompressThread is set, so both
    // runs share one set of expectations.
    for (bool thread : {false, true}) {
        SCOPED_TRACE(thread);
        TDQReport r;
        r.FShowErrorMsg = false;
        r.FDoublePass = true;
        r.FCompressLevel = dqzcFastest;
        r.FCompressThread = thread;
        TDQReportPage *page = AddPage(r);
        Band<TDQBandPageHeader>(page, "PH", 0, "Head");
        Band<TDQBandMasterData>(page, "M", 20, "[_DQ_Line]")->SetDataSetName("25");
        Band<TDQBandPageFooter>(page, "PF", 40, "[_DQ_Page] of [_DQ_TotalPages]");
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        EXPECT_EQ(r.EndPages()->Count(), 5);
        EXPECT_EQ(r.Build().FTotalPages, 5);
        // Header, footer and each row are 10 mm high on an 80 mm printable height, which leaves 80
        // - 10 - 10 = 60 mm, or 6 rows a page. 25 rows thus fill four pages and put one row on the
        // fifth. The gaps between the bands in the template (tops at 0, 20 and 40) take no room in
        // the output, or fewer rows would fit.
        EXPECT_EQ(Texts(r), QStringLiteral("Head,1,2,3,4,5,6,1 of 5|Head,7,8,9,10,11,12,2 of 5|"
                                           "Head,13,14,15,16,17,18,3 of 5|Head,19,20,21,22,23,24,4 of 5|"
                                           "Head,25,5 of 5"));
        // The template is as it was, the build can run again.
        EXPECT_EQ(r.Pages()->Count(), 1);
        EXPECT_FALSE(r.Busy());
        // The second build replaces the prepared pages of the first; if it appended to them the
        // count would be 10.
        ASSERT_TRUE(r.PrepareReport());
        EXPECT_EQ(r.EndPages()->Count(), 5);
    }
}

// One report goes through all the steps, so each later step also shows that a failed or refused
// build leaves it able to build again.
TEST_F(ReportBuild, ScriptErrorsAndABusyReport)
{
    TDQReport r;
    r.FShowErrorMsg = false;
    TDQReportPage *page = AddPage(r);
    Band<TDQBandMasterData>(page, "M", 0, "x")->SetDataSetName("1");
    // The assignment has no right-hand side, so the script cannot be compiled and the build ends
    // with an error.
    r.Script()->SetText(QStringLiteral("begin\r\n  x := ;\r\nend."));
    EXPECT_FALSE(r.PrepareReport());
    EXPECT_TRUE(r.ErrorFlag);
    EXPECT_TRUE(r.ErrorMsg.startsWith(QStringLiteral("Script Error:\r\n"))) << r.ErrorMsg.toStdString();
    // The failed build leaves the script text alone: its three lines are still there to be
    // corrected.
    EXPECT_EQ(r.Script()->Count(), 3);

    // With the message box on, the error is shown once.
    r.FShowErrorMsg = true;
    Ui.Messages.clear();
    EXPECT_FALSE(r.PrepareReport());
    EXPECT_EQ(Ui.Messages.size(), 1);
    EXPECT_TRUE(Ui.Messages.value(0).startsWith(QString::fromUtf8("错误|Script Error:")));

    // The broken script has to go first, otherwise the last build below would fail for that reason
    // and say nothing about the busy flag.
    r.Script()->Clear();
    // Setting the flag by hand stands in for a build in progress. PrepareReport must refuse while
    // it is set and work again once it is cleared.
    r.Build().FBusy = true;
    EXPECT_FALSE(r.PrepareReport());
    r.Build().FBusy = false;
    EXPECT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
}

TEST_F(ReportBuild, PagePerPageInterleavesInOrder)
{
    TDQReport r;
    r.FShowErrorMsg = false;
    r.FPageCompositeMode = dqPagePerPage;
    // Page A prints 20 rows (pages of 8, 8 and 4), page B 10 rows (8 and 2).
    TDQReportPage *a = AddPage(r);
    Band<TDQBandMasterData>(a, "A", 0, "A[_DQ_Page]")->SetDataSetName("20");
    TDQReportPage *b = AddPage(r);
    Band<TDQBandMasterData>(b, "B", 0, "B[_DQ_Page]")->SetDataSetName("10");
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    // The first text of each prepared page is enough to tell which template page it came from and
    // which number it was given.
    QStringList firsts;
    for (const QString &t : Texts(r).split(u'|'))
        firsts << t.section(u',', 0, 0);
    // The numbers show that A is built in full as pages 1 to 3 and B as 4 and 5, and that the
    // pages are interleaved afterwards without renumbering. Once B has run out, the rest of A
    // follows, so A3 comes last.
    EXPECT_EQ(firsts, QStringList({"A1", "B4", "A2", "B5", "A3"}));
}

// Rows come from a real query here, so this covers how column names, aliases and NULL reach the
// text of a memo.
TEST_F(ReportBuild, RowsOfAnSqliteQuery)
{
    // Declared before the connection so that it is destroyed after it: the directory must exist
    // for as long as the database in it is open.
    QTemporaryDir dir;
    TDBConnection db;
    db.SetParam(QStringLiteral("Database"), dir.filePath(QStringLiteral("orders.sqlite")));
    db.SetParam(QStringLiteral("OpenMode"), QStringLiteral("Create"));
    db.Open();
    TDBQuery setup(&db);
    for (const char *sql : {"CREATE TABLE orders (id INTEGER PRIMARY KEY, name TEXT, amount REAL)",
                            "INSERT INTO orders (name, amount) VALUES ('Li', 10), ('Wang', NULL), ('Zhao', 2.5)"}) {
        setup.SetSQL(QString::fromLatin1(sql));
        setup.ExecSQL();
    }
    TDBQuery query(&db);
    query.SetSQL(QStringLiteral("SELECT name, amount FROM orders ORDER BY id"));
    TDQDBDataset orders(nullptr, &query);
    orders.SetAliasName(QStringLiteral("Orders"));
    // The column amount is reached under its alias in the band below, while name has no alias and
    // is found although the expression writes it in capitals.
    orders.FieldAlias()->Add(QString::fromUtf8("amount=金额"));

    TDQReport r;
    r.FShowErrorMsg = false;
    TDQReportPage *page = AddPage(r);
    Band<TDQBandMasterData>(page, "M", 0, "[_DQ_Line] [Orders.\"NAME\"] [Orders.\"金额\"]")->SetDataSetName("Orders");
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    // A NULL amount prints as nothing, which leaves the space after Wang, and the REAL value 10
    // prints without decimals.
    EXPECT_EQ(Texts(r), QStringLiteral("1 Li 10,2 Wang ,3 Zhao 2.5"));
}

TEST_F(ReportBuild, AnErrorThatIsNoScriptErrorKeepsItsMessage)
{
    TDQReport r;
    r.FShowErrorMsg = false;
    TDQReportPage *page = AddPage(r);
    Band<TDQBandMasterData>(page, "M", 0, "x")->SetDataSetName("3");
    struct Failing : TObject
    {
        static void Begin(TObject *, TObject *, int32_t) { throw EReadError(QStringLiteral("picture file is gone")); }
    } failing;
    // The cast drops the handler's type, so the compiler no longer checks it: Begin must keep
    // exactly the parameters the event is called with, the object from the method's data pointer
    // coming first.
    page->FOnBeginPage = TMethod{reinterpret_cast<void (*)()>(&Failing::Begin), &failing};
    EXPECT_FALSE(r.PrepareReport());
    EXPECT_TRUE(r.ErrorFlag);
    // Compared as a whole, since an exception from a native handler must not get the "Script
    // Error:" heading.
    EXPECT_EQ(r.ErrorMsg, QStringLiteral("picture file is gone"));
    // The exception left the build halfway, yet the busy state must be released or no later build
    // could start.
    EXPECT_FALSE(r.Busy());
}

// The build asks the printer system for the printer's facts at most once,
// however many pages it makes, and a printer that gives no answer is asked
// once and the report still builds with the same pages.
TEST_F(ReportBuild, PrinterFactsAreAskedOncePerBuild)
{
    struct Case
    {
        const char *Name;
        bool NoAnswer;
    };
    for (const Case c : {Case{"answering printer", false}, Case{"printer without answer", true}}) {
        SCOPED_TRACE(c.Name);
        Install(Backend);
        DQPrinters()->GetPrinterInfo(DQPrinters()->DefaultPrinterIndex());  // the list, read at start-up
        Backend->SetNoAnswer(c.NoAnswer);
        TDQReport r;
        r.FShowErrorMsg = false;
        r.FDoublePass = true;
        TDQReportPage *page = AddPage(r);
        Band<TDQBandPageHeader>(page, "PH", 0, "Head");
        Band<TDQBandMasterData>(page, "M", 20, "[_DQ_Line]")->SetDataSetName("250");
        Band<TDQBandPageFooter>(page, "PF", 40, "[_DQ_Page] of [_DQ_TotalPages]");
        // Taken after the printer list was read and the page set up, so that only queries made by
        // the build itself are counted.
        const int before = Backend->CapabilityQueries();
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        EXPECT_EQ(r.EndPages()->Count(), 42);
        // At 6 rows a page, 41 pages hold 246 of the 250 rows and page 42 gets the last four.
        // Section 41 is that page, counting from 0.
        EXPECT_EQ(Texts(r).section(u'|', 41), QStringLiteral("Head,247,248,249,250,42 of 42"));
        // An upper bound, as a build that needs no query at all is fine too.
        EXPECT_LE(Backend->CapabilityQueries() - before, 1);
        Backend->SetNoAnswer(false);
    }
}

// A multiple report prints its pages once for each row of its data set:
// set on the report, or by the report's script.
TEST_F(ReportBuild, AMultipleReportPrintsItsPagesOncePerRow)
{
    QTemporaryDir dir;
    TDBConnection db;
    db.SetParam(QStringLiteral("Database"), dir.filePath(QStringLiteral("orders.sqlite")));
    db.SetParam(QStringLiteral("OpenMode"), QStringLiteral("Create"));
    db.Open();
    TDBQuery setup(&db);
    for (const char *sql : {"CREATE TABLE orders (id INTEGER PRIMARY KEY, name TEXT)",
                            "INSERT INTO orders (name) VALUES ('Li'), ('Wang'), ('Zhao')"}) {
        setup.SetSQL(QString::fromLatin1(sql));
        setup.ExecSQL();
    }
    enum { OnTheReport, ByTheScript, InTheTemplate };
    for (const int how : {OnTheReport, ByTheScript, InTheTemplate}) {
        const bool byScript = how == ByTheScript;
        SCOPED_TRACE(how);
        TDBQuery query(&db);
        query.SetSQL(QStringLiteral("SELECT name FROM orders ORDER BY id"));
        // Owns the data set and the report made with new below and frees them at the end of each
        // round. It is declared after the query, so the data set goes before the query it reads
        // from.
        TComponent owner;
        auto *orders = new TDQDBDataset(&owner, &query);
        // The two names serve different callers: the script refers to the component name
        // OrdersData, the expressions and FDataSetName to the alias Orders.
        orders->SetName(QStringLiteral("OrdersData"));
        orders->SetAliasName(QStringLiteral("Orders"));
        auto *r = new TDQReport(&owner);
        r->FShowErrorMsg = false;
        r->FDoublePass = true;
        TDQReportPage *page = AddPage(*r);
        Band<TDQBandReportTitle>(page, "T", 0, "[Orders.\"name\"]");
        Band<TDQBandPageFooter>(page, "PF", 60, "[_DQ_Page]/[_DQ_TotalPages]");
        if (byScript)
            r->Script()->SetText(QStringLiteral("begin\n  CurReport.Dataset := OrdersData;\n"
                                                "  CurReport.ReportType := 1;\nend."));
        else if (how == OnTheReport) {
            r->SetDataset(orders);
            r->FReportType = dqrtMultiple;
        } else {
            // Named in the template, saved and read back into another
            // report: found among the owner's data sets when it builds.
            r->FReportType = dqrtMultiple;
            r->FDataSetName = QStringLiteral("Orders");
            TMemoryStream saved;
            r->SaveToStream(&saved);
            // Deleting the report also takes it off the owner's list, so the owner will not free
            // it a second time.
            delete r;
            r = new TDQReport(&owner);
            // Only the message switch is set again. The two-pass setting must come back from the
            // stream, because the totals expected below depend on it.
            r->FShowErrorMsg = false;
            // Writing left the position at the end of the stream, where there would be nothing to
            // load.
            saved.SetPosition(0);
            r->LoadFromStream(&saved);
            ASSERT_EQ(r->FReportType, dqrtMultiple);
            ASSERT_EQ(r->FDataSetName, QStringLiteral("Orders"));
        }
        ASSERT_TRUE(r->PrepareReport()) << r->ErrorMsg.toStdString();
        // Each row makes one page, and page numbers and total run on over all the rows instead of
        // starting again at 1/1.
        EXPECT_EQ(Texts(*r), QStringLiteral("Li,1/3|Wang,2/3|Zhao,3/3"));
        // The report holds the named data set only while it builds.
        if (how == InTheTemplate) {
            EXPECT_EQ(r->ReportDataset(), nullptr);
            // A name that matches no data set must fail the build and be named in the message, not
            // quietly give a report without rows.
            r->FDataSetName = QStringLiteral("Nowhere");
            EXPECT_FALSE(r->PrepareReport());
            EXPECT_TRUE(r->ErrorMsg.contains(QStringLiteral("no data set \"Nowhere\""))) << r->ErrorMsg.toStdString();
        }
        // The data set's pass ended with the build's.
        EXPECT_FALSE(orders->Bookmark().has_value());
    }
}
