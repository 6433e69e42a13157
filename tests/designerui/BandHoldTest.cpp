// Played gestures of a report author on bands: a field dropped into a band
// lower than itself makes the band grow, so that a build prints the field
// in every row; the band's data-source dialog closed with OK keeps a data
// set the dictionary does not list; dqtool designer lists the data sets of
// its --db/--query.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "report/engine/Bands.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "tests/designerui/DesignerWindowBench.h"
#include "tests/engine/FakeReportData.h"
#include "tests/support/TestFiles.h"
#include "tools/dqtool/DesignerCommands.h"

using namespace templateparts;

namespace {

class BandHold : public ::testing::Test
{
protected:
    // Plays Events on File's first page tab and saves the result to Out;
    // the tool's output.
    std::string Play(const QString &File, const char *Events, const QString &Out)
    {
        const QString events = Dir.filePath(QStringLiteral("play.events"));
        QFile f(events);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Events);
        f.close();
        testing::internal::CaptureStdout();
        const int code = DQToolDesigner(
            {File, QStringLiteral("--tab"), QStringLiteral("2"), QStringLiteral("--play"), events, QStringLiteral("--save"), Out});
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, 0) << out;
        return out;
    }
    TFakeUi Ui;
    TFakeWindowHost Host{DQWindowHostWithDesigner()};
    QTemporaryDir Dir;
};

} // namespace

// A new band is 0.61 cm tall, a dropped field taller: dropped at the
// band's top the field reaches past its bottom. The band grows, and the
// saved report prints the field in each of the ten rows (before, the field
// printed once, apart from the band).
TEST_F(BandHold, AFieldDroppedIntoALowBandPrintsInEveryRow)
{
    TComponent owner;
    QList<QList<Variant>> rows;
    for (int i = 1; i <= 10; ++i)
        rows.append({Variant(QStringLiteral("Order %1").arg(i))});
    new TableDataset(&owner, QStringLiteral("Orders"), {QStringLiteral("Name")}, rows);
    const QString file = Dir.filePath(QStringLiteral("orders.dqf")), out = Dir.filePath(QStringLiteral("out.dqf"));
    {
        TDQReport report(&owner);
        TDQReportPage *page = AddPage(report);
        page->CreateName(false);
        auto *band = AddBand<TDQBandMasterData>(page, QStringLiteral("Rows"), 10, 6.1);
        band->SetDataSetName(QStringLiteral("Orders"));
        report.SaveToFile(file);
    }
    // The band's top line is 38 + 37.8 pixels from the page's corner; the
    // field drops a little below it.
    Play(file, "dropfield 200 92 Orders.\"Name\"\n", out);
    TDQReport built(&owner);
    built.FShowErrorMsg = false;
    ASSERT_TRUE(built.LoadFromFile(out));
    auto *band = dynamic_cast<TDQView *>(built.FindObject(QStringLiteral("Rows")));
    ASSERT_NE(band, nullptr);
    EXPECT_GT(band->FmmHeight, 6100);
    TDQView *field = nullptr;
    for (TDQView *v : built.Pages()->Pages(1)->PageObjects())
        if (!v->FIsBand)
            field = v;
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(DQLiesInBand(field, band));
    // The build works on the template's objects: the name is taken first.
    const QString name = field->Name();
    ASSERT_TRUE(built.PrepareReport()) << built.ErrorMsg.toStdString();
    QStringList expected;
    for (int i = 1; i <= 10; ++i)
        expected << QStringLiteral("Order %1").arg(i);
    EXPECT_EQ(DumpTexts(built, name).replace(u'|', u',').toStdString(), expected.join(u',').toStdString());
}

// A memo, a picture and a sub-report dragged from below a band onto it,
// reaching past its bottom: the band grows to hold each, and the saved
// template prints all three (the sub-report its own page's text); before,
// a build dropped what the band did not hold wholly.
TEST_F(BandHold, ObjectsMovedAcrossABandsBottomPrintWithIt)
{
    const QString file = Dir.filePath(QStringLiteral("moved.dqf")), out = Dir.filePath(QStringLiteral("out.dqf"));
    {
        TDQReport report;
        report.GetDataPage()->CreateName(false);
        TDQReportPage *page = AddPage(report);
        page->CreateName(false);
        TDQReportPage *inner = AddPage(report);
        inner->CreateName(false);
        AddBand<TDQBandReportTitle>(page, QStringLiteral("Title"), 5, 20);
        Add<TDQMemoView>(page, QStringLiteral("Note"), 5, 40, 30, 5)->Memo()->SetText(QStringLiteral("Moved"));
        Add<TDQPictureView>(page, QStringLiteral("Logo"), 40, 40, 10, 10);
        AddSubReport(page, 2, dqstChild, 60, 40, 15, 10);
        Band<TDQBandReportTitle>(inner, QStringLiteral("InnerTitle"), 0, QStringLiteral("Inner"));
        report.SaveToFile(file);
    }
    // The band ends 132 pixels from the page's corner; each object starts at
    // 189 and goes 70 pixels up.
    Play(file, "drag 100 198 100 128\ndrag 205 200 205 130\ndrag 290 200 290 130\n", out);
    TDQReport built;
    built.FShowErrorMsg = false;
    ASSERT_TRUE(built.LoadFromFile(out));
    auto *band = dynamic_cast<TDQView *>(built.FindObject(QStringLiteral("Title")));
    ASSERT_NE(band, nullptr);
    for (const char *name : {"Note", "Logo", "Sub2"}) {
        auto *v = dynamic_cast<TDQView *>(built.FindObject(QString::fromLatin1(name)));
        ASSERT_NE(v, nullptr) << name;
        EXPECT_LT(v->FmmTop, 25000) << name << " was not moved onto the band";
        EXPECT_TRUE(DQLiesInBand(v, band)) << name;
    }
    ASSERT_TRUE(built.PrepareReport()) << built.ErrorMsg.toStdString();
    const QString places = DumpPlaces(built);
    for (const char *name : {"Note", "Logo", "innertitle"})
        EXPECT_TRUE(places.contains(QString::fromLatin1(name) + u'@')) << name << " not printed: " << places.toStdString();
}

// A drag far out stops where a template can still store the object (100 m):
// the saved template reads back with it.
TEST_F(BandHold, ADragFarOutStopsAtTheStoredLimit)
{
    for (const char *events : {"drag 100 198 100 1000000\n", "drag 100 198 -1000000 -1000000\n"}) {
        SCOPED_TRACE(events);
        const QString file = Dir.filePath(QStringLiteral("far.dqf")), out = Dir.filePath(QStringLiteral("far-out.dqf"));
        {
            TDQReport report;
            TDQReportPage *page = AddPage(report);
            page->CreateName(false);
            Add<TDQMemoView>(page, QStringLiteral("Note"), 5, 40, 30, 5);
            report.SaveToFile(file);
        }
        Play(file, events, out);
        TDQReport saved;
        saved.FShowErrorMsg = false;
        ASSERT_TRUE(saved.LoadFromFile(out)) << saved.ErrorMsg.toStdString();
        auto *note = dynamic_cast<TDQView *>(saved.FindObject(QStringLiteral("Note")));
        ASSERT_NE(note, nullptr);
        EXPECT_GT(std::abs(int64_t(note->FmmTop)), 99000000);
        EXPECT_LE(std::abs(int64_t(note->FmmTop)), 100000000);
        EXPECT_LE(std::abs(int64_t(note->FmmLeft)), 100000000);
    }
}

// A band whose data set the dictionary does not list (a data set the
// program adds at run time): its data-source dialog opened with a double
// click and closed with OK leaves the name as it was.
TEST_F(BandHold, OkInTheBandDialogKeepsAnUnlistedDataSet)
{
    const QString file = Dir.filePath(QStringLiteral("unlisted.dqf")), out = Dir.filePath(QStringLiteral("out.dqf"));
    {
        TDQReport report;
        TDQReportPage *page = AddPage(report);
        page->CreateName(false);
        AddBand<TDQBandMasterData>(page, QStringLiteral("Rows"), 10, 10)->SetDataSetName(QStringLiteral("LaterOrders"));
        report.SaveToFile(file);
    }
    const std::string said = Play(file, "click 300 90\nanswer ok\ndblclick 300 90\n", out);
    EXPECT_EQ(said.find("cancelled"), std::string::npos) << said;
    EXPECT_EQ(said.find("not used"), std::string::npos) << said << " (the dialog did not open)";
    TDQReport saved;
    saved.FShowErrorMsg = false;
    ASSERT_TRUE(saved.LoadFromFile(out));
    auto *band = dynamic_cast<TDQCustomBandView *>(saved.FindObject(QStringLiteral("Rows")));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->DataSetName(), QStringLiteral("LaterOrders"));
    // F2 on the selected band opens the same dialog.
    const std::string f2 = Play(file, "click 300 90\nkey F2\n", out);
    EXPECT_NE(f2.find("dialog \"Band 数据源\" cancelled"), std::string::npos) << f2;
}

// The designer's insert-fields window lists the query's data set and its
// fields, and the field dragged from it lands on the page.
TEST_F(BandHold, TheDesignerToolListsTheQuerysDataSets)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", Dir.filePath(QStringLiteral("cfg")).toUtf8());
    const QString file = Dir.filePath(QStringLiteral("t.dqf")), out = Dir.filePath(QStringLiteral("out.dqf"));
    {
        TDQReport r;
        AddPage(r)->CreateName(false);
        r.SaveToFile(file);
    }
    const QString db = Dir.filePath(QStringLiteral("orders.db"));
    ASSERT_TRUE(QFile::copy(DQFixturePath(QStringLiteral("designer/orders.db")), db));
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    const QString events = Dir.filePath(QStringLiteral("drag.events"));
    {
        QFile f(events);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("fieldwindow Orders|Ship To\ndragfield 200 100\n");
    }
    const ToolRun run = RunTool({QStringLiteral("designer"), file, QStringLiteral("--db"), db, QStringLiteral("--query"),
                                 QStringLiteral("Orders=SELECT * FROM orders"), QStringLiteral("--tab"), QStringLiteral("2"),
                                 QStringLiteral("--play"), events, QStringLiteral("--save"), out});
    EXPECT_EQ(run.Code, 0) << run.Out.toStdString() << run.Err.toStdString();
    const ToolRun dump = RunTool({QStringLiteral("dump-dqf"), out});
    EXPECT_TRUE(dump.Out.contains(QStringLiteral("Text=[Orders.\"Ship To\"]"))) << dump.Out.toStdString();
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}
