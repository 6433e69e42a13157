// dqtool build, dump-dqp, print and export as reviewers see them: the
// prepared pages of a sample template, the same lines read back from the
// stored file, a PNG per page, a page range printed twice into a PDF, the
// text export, and "ERROR: ..." with exit code 1 for a template that does
// not load or build, which is never written to, and for a prepared page
// that does not read back.
#include <QCoreApplication>
#include <initializer_list>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/db/DBConnection.h"
#include "platform/db/DBQuery.h"
#include "report/engine/Bands.h"
#include "report/engine/CalcMemoView.h"
#include "report/engine/DQReport.h"
#include "tests/print/PdfProbe.h"
#include "tests/support/TemplateParts.h"
#include "tests/support/TestFiles.h"

namespace {

QString Fixture(const QString &Name)
{
    return DQFixturePath(Name);
}

QByteArray Hash(const QString &File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1) : QByteArray();
}

} // namespace

TEST(BuildTool, DumpStoreAndRenderASampleTemplate)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    QTemporaryDir dir;
    const QString tpl = Fixture(QStringLiteral("dqf/waybill.dqf"));
    const QByteArray before = Hash(tpl);
    const QString dqp = dir.filePath(QStringLiteral("out.dqp"));
    const QString png = dir.filePath(QStringLiteral("png"));
    const ToolRun build = RunTool({QStringLiteral("build"), tpl, QStringLiteral("--dump"), QStringLiteral("--out"), dqp,
                                   QStringLiteral("--png"), png, QStringLiteral("--pdf"), dir.filePath("out.pdf")});
    ASSERT_EQ(build.Code, 0) << build.Out.toStdString();
    EXPECT_EQ(build.Out, QString::fromUtf8(
                             "Page=1 Paper=256 Width=1500 Height=1200 Orientation=0\n"
                             "Object=0 Class=TDQMemoView Name=Sender Left=10000 Top=20000 Width=60000 Height=6000 "
                             // The dictionary's Sender is a formula: the quoted text.
                             "Text=Li Lei\n"
                             "Object=0 Class=TDQMemoView Name=Address Left=10000 Top=30000 Width=90000 Height=12000 "
                             "Text=北京市\\n海淀区 C:\\\\path\n"
                             "Object=0 Class=TDQMemoView Name=Total Left=80000 Top=60000 Width=30000 Height=6000 "
                             "Text=12.5 * 2\n"));
    // The stored file dumps the same; the template was not touched.
    const ToolRun dump = RunTool({QStringLiteral("dump-dqp"), dqp});
    EXPECT_EQ(dump.Code, 0);
    EXPECT_EQ(dump.Out, build.Out);
    EXPECT_EQ(Hash(tpl), before);
    // 150 x 120 mm at 96 dpi, with ink where the texts are.
    const QImage page(QDir(png).filePath(QStringLiteral("page-1.png")));
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.width(), 567);
    EXPECT_EQ(page.height(), 454);
    bool ink = false;
    for (int y = 130; y < 160 && !ink; ++y)
        for (int x = 90; x < 200 && !ink; ++x)
            ink = qGray(page.pixel(x, y)) < 128;
    EXPECT_TRUE(ink);
    QFile pdf(dir.filePath("out.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
}

TEST(BuildTool, FailuresPrintTheReportError)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    QTemporaryDir dir;
    QFile bad(dir.filePath(QStringLiteral("bad.dqf")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a template at all");
    bad.close();
    const QByteArray before = Hash(bad.fileName());
    for (const QString &file : {bad.fileName(), dir.filePath(QStringLiteral("missing.dqf"))}) {
        const ToolRun run = RunTool({QStringLiteral("build"), file, QStringLiteral("--dump")});
        EXPECT_EQ(run.Code, 1);
        EXPECT_TRUE(run.Out.startsWith(QStringLiteral("ERROR: "))) << run.Out.toStdString();
    }
    EXPECT_EQ(Hash(bad.fileName()), before);
    const ToolRun dqp = RunTool({QStringLiteral("dump-dqp"), Fixture(QStringLiteral("dqp/damaged.dqp"))});
    EXPECT_EQ(dqp.Code, 1);
    EXPECT_TRUE(dqp.Out.startsWith(QStringLiteral("ERROR: damaged prepared report"))) << dqp.Out.toStdString();
}

TEST(BuildTool, PagesThatDoNotReadBackAreErrors)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    // A script starting a new page from an object's OnBeforePrint: the
    // stored file reads back as the build dumped it.
    QTemporaryDir dir;
    const QString dqp = dir.filePath(QStringLiteral("newpage.dqp"));
    const ToolRun build = RunTool({QStringLiteral("build"), Fixture(QStringLiteral("dqf/newpage-event.dqf")),
                                   QStringLiteral("--out"), dqp, QStringLiteral("--dump")});
    ASSERT_EQ(build.Code, 0) << build.Out.toStdString();
    EXPECT_EQ(build.Out.count(QStringLiteral("Page=")), 2);
    EXPECT_EQ(build.Out.count(QStringLiteral("Name=Line")), 6);
    const ToolRun dump = RunTool({QStringLiteral("dump-dqp"), dqp});
    EXPECT_EQ(dump.Code, 0);
    EXPECT_EQ(dump.Out, build.Out);
    // Pages whose zlib data inflates to more than a page holds, or that an
    // object overwrote, are refused with the page's number.
    const struct
    {
        const char *File;
        const char *Error;
    } refused[] = {
        {"fuzz-dqp/zeros-bomb.dqp", "ERROR: damaged prepared page 1: more than 16384 objects on one page\n"},
        {"fuzz-dqp/objects-bomb.dqp", "ERROR: damaged prepared page 1: more than 16384 objects on one page\n"},
        {"fuzz-dqp/overwritten.dqp", "ERROR: damaged prepared page 1: compressed object stream: "},
    };
    for (const auto &c : refused) {
        const ToolRun run = RunTool({QStringLiteral("dump-dqp"), Fixture(QString::fromLatin1(c.File))});
        EXPECT_EQ(run.Code, 1) << c.File;
        EXPECT_TRUE(run.Out.startsWith(QString::fromLatin1(c.Error))) << run.Out.toStdString();
    }
}

TEST(BuildTool, APagePrintingToThePreviousOneGoesOnBelowIt)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    // Two template pages of two rows, the second printing to the previous
    // page: one prepared page, its rows below the first page's.
    const ToolRun build =
        RunTool({QStringLiteral("build"), Fixture(QStringLiteral("dqf/prevpage.dqf")), QStringLiteral("--dump")});
    ASSERT_EQ(build.Code, 0) << build.Out.toStdString();
    EXPECT_EQ(build.Out.toStdString(),
              "Page=1 Paper=256 Width=1000 Height=1000 Orientation=0\n"
              "Object=0 Class=TDQMemoView Name=RowA Left=1000 Top=0 Width=30000 Height=5000 Text=A1\n"
              "Object=0 Class=TDQMemoView Name=RowA Left=1000 Top=10000 Width=30000 Height=5000 Text=A2\n"
              "Object=0 Class=TDQMemoView Name=RowB Left=1000 Top=20000 Width=30000 Height=5000 Text=B1\n"
              "Object=0 Class=TDQMemoView Name=RowB Left=1000 Top=30000 Width=30000 Height=5000 Text=B2\n");
}

// A template whose script counts the pages drawn in OnBeginPrintPage and
// draws a bar 20 pixels long per page counted at the bottom of each: the
// first page drawn gets 20 pixels, the second 40.
TEST(BuildTool, BeginPrintPageCountsThePagesDrawn)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("png"));
    const ToolRun build = RunTool({QStringLiteral("build"), Fixture(QStringLiteral("dqf/begin-print-page.dqf")),
                                   QStringLiteral("--png"), png});
    ASSERT_EQ(build.Code, 0) << build.Out.toStdString();
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        const QImage page(QDir(png).filePath(QStringLiteral("page-%1.png").arg(n)));
        ASSERT_FALSE(page.isNull());
        // The printable area ends 38 pixels (10 mm) above the bottom and
        // starts 38 pixels from the left; the bar's row is just above.
        const int y = page.height() - 38 - 5;
        int bar = 0;
        for (int x = 38; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 64)
                ++bar;
        EXPECT_EQ(bar, 20 * n);
    }
}

// The same template built into a PDF: the handler runs for every page, in
// page order, though the pages are drawn on several threads (the script
// runs on the building thread only); each page says how many were drawn.
TEST(BuildTool, BeginPrintPageRunsForEachPageOfAPdfInOrder)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(tool.isEmpty()) << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    // Threads draw whatever the machine: the forty pages call for two.
    const QByteArray workers = qgetenv("DQ_PDF_WORKERS");
    qputenv("DQ_PDF_WORKERS", "4");
    const ToolRun build = RunTool({QStringLiteral("build"), Fixture(QStringLiteral("dqf/begin-print-page.dqf")),
                                   QStringLiteral("--pdf"), pdf});
    if (workers.isNull())
        qunsetenv("DQ_PDF_WORKERS");
    else
        qputenv("DQ_PDF_WORKERS", workers);
    ASSERT_EQ(build.Code, 0) << build.Err.toStdString();
    QProcess text;
    text.start(tool, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(u'\f');
    // pdftotext ends the last page with a form feed too.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    ASSERT_EQ(pages.size(), 40);
    const QRegularExpression drawn(QStringLiteral("Drawn (\\d+)"));
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const QStringList counts = [&] {
            QStringList all;
            for (auto it = drawn.globalMatch(pages[i]); it.hasNext();)
                all << it.next().captured(1);
            return all;
        }();
        EXPECT_EQ(counts, QStringList{QString::number(i + 1)});
    }
}

TEST(BuildTool, PrintAPageRangeWithCopiesToPdfAndExportAsText)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    QTemporaryDir dir;
    const QString dqp = dir.filePath(QStringLiteral("pages.dqp"));
    ASSERT_EQ(RunTool({QStringLiteral("build"), Fixture(QStringLiteral("dqf/pages.dqf")), QStringLiteral("--out"), dqp})
                  .Code,
              0);
    // Pages 2 to 4 of four, twice: six A4 pages.
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    const ToolRun print = RunTool({QStringLiteral("print"), dqp, QStringLiteral("--pdf"), pdf, QStringLiteral("--pages"),
                                   QStringLiteral("2-"), QStringLiteral("--copies"), QStringLiteral("2"),
                                   QStringLiteral("--collate")});
    ASSERT_EQ(print.Code, 0) << print.Out.toStdString();
    EXPECT_EQ(print.Out, QStringLiteral("printed 6 pages (4 prepared) on %1\n").arg(pdf));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QSizeF> sizes = pdfprobe::PageSizes(f.readAll());
    ASSERT_EQ(sizes.size(), 6);
    for (const QSizeF &s : sizes) {
        EXPECT_NEAR(s.width(), 210 / 25.4 * 72, 1);
        EXPECT_NEAR(s.height(), 297 / 25.4 * 72, 1);
    }
    // A page list that is not one, or names no page of the report, prints
    // nothing and says so.
    const QString none = dir.filePath(QStringLiteral("none.pdf"));
    for (const char *pages : {"2-x", "9", "7-9"}) {
        const ToolRun refused = RunTool({QStringLiteral("print"), dqp, QStringLiteral("--pdf"), none,
                                         QStringLiteral("--pages"), QString::fromLatin1(pages)});
        EXPECT_EQ(refused.Code, 1) << pages;
        EXPECT_FALSE(QFile::exists(none)) << pages;
    }

    const QString txt = dir.filePath(QStringLiteral("out.txt"));
    const ToolRun exported =
        RunTool({QStringLiteral("export"), dqp, QStringLiteral("--filter"), QStringLiteral("text"), QStringLiteral("--out"), txt});
    ASSERT_EQ(exported.Code, 0) << exported.Out.toStdString();
    QFile t(txt);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(t.readAll()).split(u'\n');
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^Page=\\d+$"))),
              (QStringList{"Page=1", "Page=2", "Page=3", "Page=4"}));
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"Page=1", "Page 1", "Row 1"}));
    EXPECT_EQ(lines.filter(QStringLiteral("Row ")).size(), 120);
}

// What a template's main block makes outlives the build: the string list
// it fills is read by the handler run as each page of the PDF is drawn,
// and every page carries its items.
TEST(BuildTool, AListTheMainBlockMadeIsPrintedOnEveryPageOfAPdf)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built";
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(tool.isEmpty()) << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    const ToolRun build =
        RunTool({QStringLiteral("build"), Fixture(QStringLiteral("dqf/script-list.dqf")), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(build.Code, 0) << build.Out.toStdString() << build.Err.toStdString();
    QProcess text;
    text.start(tool, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    ASSERT_EQ(pages.size(), 3);
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Row %1").arg(8 * i + 1))) << pages[i].toStdString();
        EXPECT_EQ(pages[i].count(QStringLiteral("Alpha")), 1) << pages[i].toStdString();
        EXPECT_EQ(pages[i].count(QStringLiteral("Beta")), 1) << pages[i].toStdString();
    }
}

namespace {

// A new database file aName in Dir made by the statements.
QString BuildToolDb(const QTemporaryDir &Dir, const char *aName, std::initializer_list<const char *> aStatements)
{
    const QString file = Dir.filePath(QString::fromLatin1(aName));
    TDBConnection db;
    db.SetParam(QStringLiteral("Database"), file);
    db.SetParam(QStringLiteral("OpenMode"), QStringLiteral("Create"));
    db.Open();
    TDBQuery q(&db);
    for (const char *sql : aStatements) {
        q.SetSQL(QString::fromLatin1(sql));
        q.ExecSQL();
    }
    return file;
}

// Sales rows by region (A 10, A 20, B 5) in a new database file.
QString BuildToolSalesDb(const QTemporaryDir &Dir)
{
    return BuildToolDb(Dir, "sales.sqlite",
                       {"CREATE TABLE sales (id INTEGER PRIMARY KEY, region TEXT, amount INTEGER)",
                        "INSERT INTO sales (region, amount) VALUES ('A', 10), ('A', 20), ('B', 5)"});
}

// The texts of the objects called Name in a dump, in order.
QStringList BuildToolTexts(const QString &Dump, const QString &Name)
{
    QStringList texts;
    for (const QString &line : Dump.split(u'\n'))
        if (line.startsWith(u"Object=") && templateparts::NameOf(line) == Name)
            texts << templateparts::TextOf(line);
    return texts;
}

} // namespace

// A grouped report built in two passes shows in each group's header the
// total of that group's rows; a header printed again on the next page of
// a group that runs over two pages shows that group's total there too.
TEST(BuildTool, GroupTotalsInTheirHeadersInTwoPasses)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    struct Case
    {
        const char *Name;
        bool Reprint;
        const char *Query;
        QStringList Totals;
        QStringList Regions;
    };
    // Fifteen rows of A 1 fill page 1 (a 6 mm header and twelve 6 mm rows
    // in 80 mm) and go on on page 2, where B follows.
    const Case cases[] = {
        {"one page", false, "SELECT region, amount FROM sales ORDER BY id", {"30", "5"}, {"A", "B"}},
        {"header printed again", true,
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 15) "
         "SELECT 'A' AS region, 1 AS amount FROM n UNION ALL SELECT 'B', 5 UNION ALL SELECT 'B', 7",
         {"15", "15", "12"}, {"A", "A", "B"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString db = BuildToolSalesDb(dir);
        const QString tpl = dir.filePath(QStringLiteral("groups.dqf"));
        {
            TDQReport r;
            r.FDoublePass = true;
            TDQReportPage *page = templateparts::AddPage(r);
            page->SetName(QStringLiteral("Page1"));
            auto *group = templateparts::AddBand<TDQBandGroupHeader>(page, QStringLiteral("Group"), 0, 6);
            group->SetGroupCondition(QStringLiteral("[Q.\"region\"]"));
            group->SetReprintOnNewPage(c.Reprint);
            templateparts::AddMemo(page, group, QStringLiteral("Region"), QStringLiteral("[Q.\"region\"]"), 1);
            auto *total = templateparts::Add<TDQCalcMemoView>(page, QStringLiteral("Total"), 40, 0, 30, 5);
            total->Memo()->SetText(QStringLiteral("[Q.\"amount\"]"));
            total->CalcOptions()->SetAggrBandName(QStringLiteral("Rows"));
            auto *rows = templateparts::AddBand<TDQBandMasterData>(page, QStringLiteral("Rows"), 10, 6);
            rows->SetDataSetName(QStringLiteral("Q"));
            templateparts::AddMemo(page, rows, QStringLiteral("Amount"), QStringLiteral("[Q.\"amount\"]"), 1);
            r.SaveToFile(tpl);
        }
        const ToolRun run = RunTool({QStringLiteral("build"), tpl, QStringLiteral("--db"), db, QStringLiteral("--query"),
                                     QStringLiteral("Q=") + QString::fromLatin1(c.Query), QStringLiteral("--dump")});
        ASSERT_EQ(run.Code, 0) << run.Out.toStdString() << run.Err.toStdString();
        EXPECT_EQ(BuildToolTexts(run.Out, QStringLiteral("Region")), c.Regions);
        EXPECT_EQ(BuildToolTexts(run.Out, QStringLiteral("Total")), c.Totals);
        if (!c.Reprint) {
            EXPECT_EQ(BuildToolTexts(run.Out, QStringLiteral("Amount")), (QStringList{"10", "20", "5"}));
        }
    }
}

// --multiple NAME prints the template's pages once for each row of the
// query NAME.
TEST(BuildTool, AMultipleReportOverAQuery)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    QTemporaryDir dir;
    const QString db = BuildToolSalesDb(dir);
    const QString tpl = dir.filePath(QStringLiteral("card.dqf"));
    {
        TDQReport r;
        TDQReportPage *page = templateparts::AddPage(r);
        page->SetName(QStringLiteral("Page1"));
        auto *title = templateparts::AddBand<TDQBandReportTitle>(page, QStringLiteral("Title"), 0, 6);
        templateparts::AddMemo(page, title, QStringLiteral("Card"), QStringLiteral("[Q.\"region\"] [Q.\"amount\"]"), 1);
        r.SaveToFile(tpl);
    }
    const QStringList data = {QStringLiteral("--db"), db, QStringLiteral("--query"),
                              QStringLiteral("Q=SELECT region, amount FROM sales ORDER BY id")};
    ToolRun run = RunTool(QStringList{QStringLiteral("build"), tpl, QStringLiteral("--multiple"), QStringLiteral("Q"),
                                      QStringLiteral("--dump")} + data);
    ASSERT_EQ(run.Code, 0) << run.Out.toStdString() << run.Err.toStdString();
    EXPECT_EQ(run.Out.count(QStringLiteral("Page=")), 3);
    EXPECT_EQ(BuildToolTexts(run.Out, QStringLiteral("Card")), (QStringList{"A 10", "A 20", "B 5"}));
    // Without it, one copy; a name that is no query is refused.
    run = RunTool(QStringList{QStringLiteral("build"), tpl, QStringLiteral("--dump")} + data);
    EXPECT_EQ(run.Out.count(QStringLiteral("Page=")), 1);
    run = RunTool(QStringList{QStringLiteral("build"), tpl, QStringLiteral("--multiple"), QStringLiteral("Nothing")} + data);
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Out.contains(QStringLiteral("--multiple Nothing names no --query"))) << run.Out.toStdString();
}

namespace {

// 300 orders of 40 customers; order i (from 1) is customer i % 40 and its
// amount 1000 * (i % 3) + i + (i % 100) / 100: every amount different, a
// third of them below 1,000.
QString InvoiceDb(const QTemporaryDir &Dir)
{
    return BuildToolDb(Dir, "invoices.sqlite",
                       {"CREATE TABLE orders (id INTEGER PRIMARY KEY, customer TEXT, amount NUMERIC)",
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                        "INSERT INTO orders SELECT i, printf('C%02d', i % 40), "
                        "printf('%d.%02d', 1000 * (i % 3) + i, i % 100) FROM n"});
}

// An amount in cents as the template formats it ("1,001.01").
QString InvoiceText(int64_t aCents)
{
    QString digits = QString::number(aCents / 100);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return digits + QStringLiteral(".%1").arg(int(aCents % 100), 2, 10, QChar(u'0'));
}

int64_t InvoiceCents(int i) { return int64_t(1000 * (i % 3) + i) * 100 + i % 100; }

} // namespace

// An invoice list over a query, grouped by customer, with its amounts over
// 1,000 highlighted bold on red, and on another page a band over the same
// query ranged to its first five rows (shown by a fixed sub-report in the
// title): all 300 orders print in the list, the ranged band prints five,
// and the PDF's text holds every amount as printed, highlighted or not.
TEST(BuildTool, InvoiceListBesideARangedBandPrintsEveryOrder)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString db = InvoiceDb(dir);
    const QString tpl = dir.filePath(QStringLiteral("invoices.dqf"));
    const QString amount = QStringLiteral("[Q.\"amount\" #N#,##0.00]");
    {
        TDQReport r;
        TDQReportPage *page = templateparts::AddPage(r);
        page->SetName(QStringLiteral("Page1"));
        auto *title = templateparts::AddBand<TDQBandReportTitle>(page, QStringLiteral("Title"), 0, 30);
        templateparts::AddMemo(page, title, QStringLiteral("Caption"), QStringLiteral("Invoices"), 1);
        templateparts::AddSubReport(page, 1, dqstFixed, 50, 0, 30, 30);
        auto *group = templateparts::AddBand<TDQBandGroupHeader>(page, QStringLiteral("Customer"), 35, 6);
        group->SetGroupCondition(QStringLiteral("[Q.\"customer\"]"));
        templateparts::AddMemo(page, group, QStringLiteral("Name"), QStringLiteral("[Q.\"customer\"]"), 1);
        auto *rows = templateparts::AddBand<TDQBandMasterData>(page, QStringLiteral("Rows"), 45, 6);
        rows->SetDataSetName(QStringLiteral("Q"));
        TDQMemoView *shown = templateparts::AddMemo(page, rows, QStringLiteral("Amount"), amount, 1);
        shown->Highlight()->SetCondition(QStringLiteral("[Q.\"amount\"] > 1000"));
        TFontStyles bold;
        bold.Include(fsBold);
        shown->Highlight()->Font()->SetStyle(bold);
        shown->Highlight()->Font()->SetColor(clWhite);
        shown->Highlight()->SetColor(clRed);
        auto *summary = templateparts::AddBand<TDQBandReportSummary>(page, QStringLiteral("Summary"), 55, 6);
        auto *total = templateparts::Add<TDQCalcMemoView>(page, QStringLiteral("Total"), 1, 55, 40, 5);
        total->Memo()->SetText(amount);
        total->SetIsCurrency(true);
        total->CalcOptions()->SetAggrBandName(QStringLiteral("Rows"));
        (void)summary;
        TDQReportPage *sub = templateparts::AddPage(r);
        sub->SetName(QStringLiteral("Top5"));
        auto *top = templateparts::AddBand<TDQBandMasterData>(sub, QStringLiteral("TopRows"), 0, 6);
        top->SetDataSetName(QStringLiteral("Q"));
        top->SetRangeEndOrd(dqreCount);
        top->SetRangeEndCount(5);
        templateparts::AddMemo(sub, top, QStringLiteral("Top"), amount, 1);
        r.SaveToFile(tpl);
    }
    const QString pdf = dir.filePath(QStringLiteral("invoices.pdf"));
    const ToolRun run = RunTool({QStringLiteral("build"), tpl, QStringLiteral("--db"), db, QStringLiteral("--query"),
                                 QStringLiteral("Q=SELECT customer, amount FROM orders ORDER BY customer, id"),
                                 QStringLiteral("--dump"), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(run.Code, 0) << run.Out.toStdString() << run.Err.toStdString();

    // The orders in the query's order: by customer, then by number.
    QList<int> order;
    for (int c = 0; c < 40; ++c)
        for (int i = 1; i <= 300; ++i)
            if (i % 40 == c)
                order << i;
    QStringList amounts;
    int64_t cents = 0;
    for (int i : order) {
        amounts << InvoiceText(InvoiceCents(i));
        cents += InvoiceCents(i);
    }
    EXPECT_EQ(BuildToolTexts(run.Out, QStringLiteral("Amount")), amounts);
    EXPECT_EQ(BuildToolTexts(run.Out, QStringLiteral("Top")), amounts.mid(0, 5));
    EXPECT_EQ(BuildToolTexts(run.Out, QStringLiteral("Name")).size(), 40);
    const QString grand = InvoiceText(cents);
    EXPECT_EQ(BuildToolTexts(run.Out, QStringLiteral("Total")), QStringList{grand});

    QProcess text;
    text.start(pdftotext, {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString all = QString::fromUtf8(text.readAllStandardOutput());
    const QStringList words = all.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString &a : amounts)
        EXPECT_TRUE(words.contains(a)) << a.toStdString();
    EXPECT_TRUE(words.contains(grand)) << grand.toStdString();
}
