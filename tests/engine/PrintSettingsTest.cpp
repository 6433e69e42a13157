// Saved print settings: the keys written, what loading applies, and the
// report handlers and switches that keep the store untouched.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/core/IniFile.h"
#include "platform/core/Settings.h"
#include "report/engine/PrintSettings.h"

namespace {

// Exercises saving and loading of print settings through TDQSaveReportOptions, first against an
// in-memory report and at the end against a real TDQReport. A save goes from the report's getters
// into one section of an ini file or the registry store, and a load comes back through the
// setters. The tests then check either the raw keys or the fields of the receiving report. The
// store is shared by successive saves in a test, so tests that reuse it delete the file between
// steps. Ini files are kept in temporary folders.
struct FakeSettingsReport : IDQSettingsReport
{
    bool CallSettingsHandler(bool aSaving) override
    {
        // False tells the options that nobody took over the job, so they go on to the store; true
        // claims the job, and the log then shows which direction was asked for.
        if (!HasHandler)
            return false;
        HandlerCalls.append(aSaving ? QStringLiteral("save") : QStringLiteral("load"));
        return true;
    }
    QString ReportTitle() const override { return Title; }
    QString ReportFileName() const override { return FileName; }
    bool PrintBackground() const override { return Background; }
    void SetPrintBackground(bool Value) override { Background = Value; }
    int32_t PrintOffsetTop() const override { return OffsetTop; }
    void SetPrintOffsetTop(int32_t Value) override { OffsetTop = Value; }
    int32_t PrintOffsetLeft() const override { return OffsetLeft; }
    void SetPrintOffsetLeft(int32_t Value) override { OffsetLeft = Value; }
    bool ColorPrint() const override { return Color; }
    void SetColorPrint(bool Value) override { Color = Value; }
    bool DoublePass() const override { return TwoPass; }
    void SetDoublePass(bool Value) override { TwoPass = Value; }
    QString SettingsPrinterName() const override { return Printer; }
    void SetSettingsPrinterName(const QString &Value) override { Printer = Value; }
    int PageCount() const override { return static_cast<int>(Pages.size()); }
    // With DialogPage at -1 no index matches, so all pages count as report pages.
    bool IsReportPage(int Index) const override { return Index != DialogPage; }
    TDQPageSettings PageSettings(int Index) const override { return Pages.at(Index); }
    void SetPageSettings(int Index, const TDQPageSettings &Value) override
    {
        Pages[Index] = Value;
        // Counts setter calls, so a test can tell a skipped page from one rewritten with the
        // values it already had.
        ++PageWrites;
    }

    bool HasHandler = false;
    QStringList HandlerCalls;
    QString Title = QStringLiteral("Waybill");
    QString FileName;
    bool Background = false, Color = true, TwoPass = false;
    int32_t OffsetTop = 0, OffsetLeft = 0;
    QString Printer = QStringLiteral("Office");
    QList<TDQPageSettings> Pages;
    int DialogPage = -1;
    int PageWrites = 0;
};

struct PrintSettingsFixture : ::testing::Test
{
    // Must stay declared before Ini: members are initialised in declaration order, and Ini builds
    // its path from Dir. The folder is deleted together with the fixture.
    QTemporaryDir Dir;
    QString Ini = Dir.filePath(QStringLiteral("settings.ini"));
    TDQSaveReportOptions Options;
    FakeSettingsReport Report;

    void SetUp() override
    {
        // A new options object has the switch off and the registry on, so both must be changed
        // before anything reaches the ini file.
        Options.SetAutoLoadSaveSetting(true);
        Options.SetUseRegistry(false);
        Options.SetIniFileName(Ini);
        // The dialog page sits in the middle on purpose, so the tests can see that the page after
        // it is still stored as index 2 and not renumbered to 1.
        Report.Pages = {TDQPageSettings{10000, 11000, 12000, 13000, 7}, TDQPageSettings{}, TDQPageSettings{1, 2, 3, 4, 5}};
        Report.DialogPage = 1;
        Report.Background = true;
        Report.OffsetTop = 250;
        Report.OffsetLeft = -300;
        Report.TwoPass = true;
    }
    QString IniText()
    {
        QFile f(Ini);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_F(PrintSettingsFixture, WritesOneSectionWithEveryKey)
{
    Options.SaveReportSetting(&Report);
    TIniFile ini(Ini);
    const struct
    {
        const char *key, *value;
    } keys[] = {
        {"AutoLoadSetting", "1"}, {"taoda", "1"}, {"mmPrintOffsetTop", "250"}, {"mmPrintOffsetLeft", "-300"},
        {"ColorPrint", "1"}, {"DoublePass", "1"}, {"PrinterName", "Office"}, {"PageCount", "3"},
        {"Page_0_LeftMargin", "10000"}, {"Page_0_TopMargin", "11000"}, {"Page_0_RightMargin", "12000"},
        {"Page_0_BottomMargin", "13000"}, {"Page_0_PageBin", "7"}, {"Page_2_LeftMargin", "1"},
        {"Page_2_PageBin", "5"},
    };
    // The fallback text differs from each expected value, so a missing key fails here instead of
    // passing as some default.
    for (const auto &k : keys)
        EXPECT_EQ(ini.ReadString(QStringLiteral("Waybill"), QString::fromLatin1(k.key), QStringLiteral("<none>")),
                  QString::fromLatin1(k.value))
            << k.key;
    // The dialog page keeps its index but writes nothing.
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Waybill"), QStringLiteral("Page_1_LeftMargin")));
    // Eight keys for the report as a whole plus five for each of the two report pages: 8 + 2 * 5 =
    // 18. A new key changes this total.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Waybill")).size(), 18);
}

TEST_F(PrintSettingsFixture, LoadRestoresWhatWasSaved)
{
    Options.SaveReportSetting(&Report);
    FakeSettingsReport fresh;
    // The nines mark the dialog page: any write to it during the load would replace them.
    fresh.Pages = {TDQPageSettings{}, TDQPageSettings{9, 9, 9, 9, 9}, TDQPageSettings{}};
    fresh.DialogPage = 1;
    // The fake starts with the same printer name that was saved, so it is cleared to prove that
    // the load brings it back.
    fresh.Printer.clear();
    Options.LoadReportSetting(&fresh);
    EXPECT_TRUE(fresh.Background);
    EXPECT_EQ(fresh.OffsetTop, 250);
    EXPECT_EQ(fresh.OffsetLeft, -300);
    EXPECT_TRUE(fresh.TwoPass);
    EXPECT_EQ(fresh.Printer, QStringLiteral("Office"));
    EXPECT_EQ(fresh.Pages[0].LeftMargin, 10000);
    EXPECT_EQ(fresh.Pages[0].BottomMargin, 13000);
    EXPECT_EQ(fresh.Pages[0].PageBin, 7);
    EXPECT_EQ(fresh.Pages[1].LeftMargin, 9); // dialog page untouched
    EXPECT_EQ(fresh.Pages[2].RightMargin, 3);
}

TEST_F(PrintSettingsFixture, OnlySavedPagesAndPresentValuesAreApplied)
{
    // The load sets as many pages as both sides have. With three saved and two loading, the entry
    // for index 2 is ignored; with one saved and three loading, pages 1 and 2 keep their 5s.
    const struct
    {
        const char *name;
        int savedPages;   // pages of the report that saved
        int loadedPages;  // pages of the report that loads
        int pageWrites;   // pages the load sets
    } cases[] = {{"three into two", 3, 2, 2}, {"one into three", 1, 3, 1}, {"none", 0, 2, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, page keys from the previous case could linger in the section and blur the
        // result.
        QFile::remove(Ini);
        FakeSettingsReport saving;
        for (int i = 0; i < c.savedPages; ++i)
            saving.Pages.append(TDQPageSettings{100 + i, 200, 300, 400, 1});
        Options.SaveReportSetting(&saving);

        FakeSettingsReport loading;
        for (int i = 0; i < c.loadedPages; ++i)
            loading.Pages.append(TDQPageSettings{5, 5, 5, 5, 5});
        Options.LoadReportSetting(&loading);
        EXPECT_EQ(loading.PageWrites, c.pageWrites);
        for (int i = 0; i < c.loadedPages; ++i)
            EXPECT_EQ(loading.Pages[i].LeftMargin, i < c.savedPages ? 100 + i : 5) << i;
    }

    // A value missing from the store keeps the current one.
    QFile::remove(Ini);
    {
        // The inner scope destroys this writer before the load reads the same file.
        TIniFile ini(Ini);
        ini.WriteInteger(QStringLiteral("Waybill"), QStringLiteral("PageCount"), 1);
        ini.WriteInteger(QStringLiteral("Waybill"), QStringLiteral("Page_0_TopMargin"), 777);
    }
    // PageCount of 1 lets page 0 be visited, but only its top margin is stored: that becomes 777
    // while the other margins and the bin stay 5.
    FakeSettingsReport partial;
    partial.Pages = {TDQPageSettings{5, 5, 5, 5, 5}};
    partial.OffsetTop = 33;
    Options.LoadReportSetting(&partial);
    EXPECT_EQ(partial.Pages[0].TopMargin, 777);
    EXPECT_EQ(partial.Pages[0].LeftMargin, 5);
    EXPECT_EQ(partial.Pages[0].PageBin, 5);
    EXPECT_EQ(partial.OffsetTop, 33);
    EXPECT_EQ(partial.Printer, QStringLiteral("Office"));
}

TEST_F(PrintSettingsFixture, SwitchesHandlersAndNamesKeepTheStoreUntouched)
{
    Options.SetAutoLoadSaveSetting(false);
    Options.SaveReportSetting(&Report);
    Options.LoadReportSetting(&Report);
    // The file was never created, so its absence shows that the save wrote nothing while the
    // switch was off.
    EXPECT_FALSE(QFile::exists(Ini));

    Options.SetAutoLoadSaveSetting(true);
    Report.HasHandler = true;
    Options.SaveReportSetting(&Report);
    Options.LoadReportSetting(&Report);
    // Each call reached the handler once, and since it returned true the file still does not
    // exist.
    EXPECT_EQ(Report.HandlerCalls, QStringList({QStringLiteral("save"), QStringLiteral("load")}));
    EXPECT_FALSE(QFile::exists(Ini));
    // The default settings bypass the handler.
    Options.SaveReportSetting(&Report, QString(), true);
    EXPECT_TRUE(QFile::exists(Ini));
    // Still the two earlier entries: the third argument made the save skip the handler although
    // one is present.
    EXPECT_EQ(Report.HandlerCalls.size(), 2);

    // The file left by the previous save has to go, or the next absence check would fail whatever
    // the save did.
    QFile::remove(Ini);
    Report.HasHandler = false;
    Report.Title.clear();
    Options.SaveReportSetting(&Report);
    // With neither a title, a file name nor a passed name there is nothing to call the section, so
    // nothing is written.
    EXPECT_FALSE(QFile::exists(Ini));
    Report.FileName = QStringLiteral("/data/forms/ems.dqf");
    Options.SaveReportSetting(&Report);
    // With an empty title the section takes the file name without its folders.
    EXPECT_TRUE(TIniFile(Ini).SectionExists(QStringLiteral("ems.dqf")));
    // A name passed by the caller takes precedence over the report's file name.
    Options.SaveReportSetting(&Report, QStringLiteral("Named"));
    EXPECT_TRUE(TIniFile(Ini).SectionExists(QStringLiteral("Named")));
}

TEST_F(PrintSettingsFixture, RegistryStoreUnderTheReportKey)
{
    const QString registry = Dir.filePath(QStringLiteral("registry.ini"));
    // Redirects the registry store to a file in the temporary folder. The setting lives outside
    // Options and so outlasts the fixture.
    SetRegistryFileName(registry);
    Options.SetUseRegistry(true);
    Options.SaveReportSetting(&Report);
    // Opened without the trailing backslash that the default path carries; both forms must lead to
    // the same key.
    TRegIniFile key(QStringLiteral("Software\\Dovetailquire\\ReportSettings"), registry);
    EXPECT_TRUE(key.SectionExists(QStringLiteral("Waybill")));
    EXPECT_EQ(key.ReadInteger(QStringLiteral("Waybill"), QStringLiteral("Page_0_LeftMargin"), 0), 10000);

    FakeSettingsReport fresh;
    fresh.Pages = {TDQPageSettings{}};
    Options.LoadReportSetting(&fresh);
    EXPECT_EQ(fresh.Pages[0].LeftMargin, 10000);
    // Undoes the redirection before the folder disappears. The checks above are EXPECTs, which
    // continue after a failure; a failing ASSERT would return early and skip this line.
    SetRegistryFileName(QString());
}

TEST(SaveReportOptions, DefaultsAssignAndBackgroundPicture)
{
    TDQSaveReportOptions a;
    EXPECT_FALSE(a.AutoLoadSaveSetting());
    EXPECT_TRUE(a.UseRegistry());
    EXPECT_EQ(a.RegistryPath(), QStringLiteral("Software\\Dovetailquire\\ReportSettings\\"));
    TDQSaveReportOptions b;
    b.SetAutoLoadSaveSetting(true);
    b.SetUseRegistry(false);
    b.SetIniFileName(QStringLiteral("x.ini"));
    b.SetRegistryPath(QStringLiteral("Other"));
    // All four properties of b differ from a's starting values, so each check below proves that
    // its property was copied.
    a.Assign(&b);
    EXPECT_TRUE(a.AutoLoadSaveSetting());
    EXPECT_FALSE(a.UseRegistry());
    EXPECT_EQ(a.IniFileName(), QStringLiteral("x.ini"));
    EXPECT_EQ(a.RegistryPath(), QStringLiteral("Other"));
    TPicture other;
    // Assigning from an object of an unrelated class must raise an exception, not be silently
    // ignored.
    EXPECT_THROW(a.Assign(&other), Exception);

    TPicture pic;
    pic.Bitmap()->SetSize(4, 3);
    TDQBkPicture bk(1, 2, 30, 40, &pic);
    // Resized after bk was built: a shared picture would now report a width of 8 instead of 4.
    pic.Bitmap()->SetSize(8, 8);
    EXPECT_EQ(bk.Left(), 1);
    EXPECT_EQ(bk.Height(), 40);
    EXPECT_EQ(bk.Picture()->Width(), 4); // a copy, not the caller's picture
}

} // namespace

// ---- with the report component ------------------------------------------------

#include "EngineFixture.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"

namespace {

class ReportSettingsTest : public EngineTest
{
};

TEST_F(ReportSettingsTest, ReportPagesAndFlagsRoundTrip)
{
    QTemporaryDir dir;
    TDQSaveReportOptions options;
    options.SetAutoLoadSaveSetting(true);
    options.SetUseRegistry(false);
    options.SetIniFileName(dir.filePath(QStringLiteral("print.ini")));

    TDQReport saving;
    // The title names the section, so the loading report below needs the same one to find these
    // values.
    saving.ReportInfo.Title = QStringLiteral("EMS");
    TDQReportPage *first = saving.Pages()->AddReportPage();
    // Takes index 1, so the third page is stored under index 2 and PageCount is 3 although only
    // two pages have settings.
    saving.Pages()->AddDialogPage();
    TDQReportPage *third = saving.Pages()->AddReportPage();
    first->SetmmMarginLeft(5000);
    first->SetmmMarginBottom(8000);
    first->SetPageBin(3);
    third->SetmmMarginTop(12000);
    saving.FmmPrintOffsetTop = 400;
    saving.FColorPrint = false;
    options.SaveReportSetting(&saving);
    TIniFile ini(options.IniFileName());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("EMS"), QStringLiteral("PageCount"), -1), 3);
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("EMS"), QStringLiteral("Page_1_LeftMargin")));

    TDQReport loading;
    loading.ReportInfo.Title = QStringLiteral("EMS");
    TDQReportPage *a = loading.Pages()->AddReportPage();
    // Pages are matched by index, so the dialog page is needed here too; without it c would be
    // page 1, for which nothing was stored.
    loading.Pages()->AddDialogPage();
    TDQReportPage *c = loading.Pages()->AddReportPage();
    options.LoadReportSetting(&loading);
    EXPECT_EQ(a->mmMarginLeft(), 5000);
    EXPECT_EQ(a->mmMarginBottom(), 8000);
    EXPECT_EQ(a->PageBin(), 3);
    EXPECT_EQ(c->mmMarginTop(), 12000);
    EXPECT_EQ(loading.FmmPrintOffsetTop, 400);
    EXPECT_FALSE(loading.FColorPrint);
}

} // namespace
