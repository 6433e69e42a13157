// The designer's stored settings: defaults, the read fix-ups, the stored
// form of grid sizes and recent files, tool-window places, and the options
// dialog that takes nothing when a size is wrong.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "report/designer/DesignerSettings.h"
#include "report/engine/BandDesign.h"
#include "report/model/Units.h"
#include "tests/designer/DesignerFixture.h"

namespace {

// Every test gets its own empty folder, so the settings file doesn't exist until a test writes it.
class DesignerSettingsFile : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    QString Path() const { return Dir.filePath(QStringLiteral("designer.ini")); }
    QString FileText() const
    {
        QFile f(Path());
        // A file that can't be opened gives an empty text, so a check that something is contained
        // fails rather than passes.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

} // namespace

TEST_F(DesignerSettingsFile, NothingStoredGivesTheDefaults)
{
    TIniFile ini(Path());
    TDQDesignerSettings s;
    // Values unlike the defaults, so the test shows that loading overwrites them and empties the
    // file list even when nothing is stored.
    s.Grid.ShowGrid = false;
    s.Grid.GridSizeCM = 7;
    s.OpenFiles << QStringLiteral("stale.dqf");
    DQLoadDesignerSettings(ini, s, false);
    EXPECT_TRUE(s.Grid.ShowGrid);
    EXPECT_TRUE(s.Grid.GridAlign);
    EXPECT_EQ(s.Grid.UnitType, dqutMillimeters);
    EXPECT_DOUBLE_EQ(s.Grid.GridSizeCM, 0.1);
    EXPECT_DOUBLE_EQ(s.Grid.GridSizeIN, 0.1);
    EXPECT_EQ(s.Grid.GridSizePT, 4);
    EXPECT_EQ(s.Grid.GridSizeDialogForm, 4);
    EXPECT_TRUE(s.BandTitles);
    EXPECT_TRUE(s.ShowDropDownField);
    EXPECT_TRUE(s.UseTableName);
    EXPECT_EQ(s.WorkSpaceColor, TColor(0xFFFFFF));
    EXPECT_EQ(s.InspFormColor, TColor(0xFFFFFF));
    EXPECT_FALSE(s.AutoOpenLastFile);
    EXPECT_TRUE(s.OpenFiles.isEmpty());
}

TEST_F(DesignerSettingsFile, StoredValuesAndTheirFixUps)
{
    // Each row stores one value and checks all three fields, so the other two must show their
    // defaults. Grid sizes in centimetres are stored in thousandths: "250" reads as 0.25. A stored
    // size of 0 falls back to the default, 0.1 cm or 4 points. The key is spelled "DeignerUnits"
    // in the file, and stored settings are found under that spelling.
    const struct
    {
        const char *Name, *Stored;
        double CM;
        int PT;
        TDQUnitType Unit;
    } cases[] = {
        {"DeignerUnits", "3", 0.1, 4, dqutMillimeters}, {"DeignerUnits", "1", 0.1, 4, dqutInches},
        {"DeignerUnits", "0", 0.1, 4, dqutScreenPixels}, {"GridSizeCM", "0", 0.1, 4, dqutMillimeters},
        {"GridSizeCM", "250", 0.25, 4, dqutMillimeters}, {"GridSizePT", "0", 0.1, 4, dqutMillimeters},
        {"GridSizePT", "8", 0.1, 8, dqutMillimeters},
    };
    for (const auto &c : cases) {
        // Removed before the ini object is created; otherwise the value stored by the previous row
        // would still count in this one.
        QFile::remove(Path());
        TIniFile ini(Path());
        ini.WriteString(QString::fromLatin1(DQDesignerSection), QString::fromLatin1(c.Name),
                        QString::fromLatin1(c.Stored));
        TDQDesignerSettings s;
        DQLoadDesignerSettings(ini, s, false);
        EXPECT_EQ(s.Grid.UnitType, c.Unit) << c.Name << "=" << c.Stored;
        EXPECT_DOUBLE_EQ(s.Grid.GridSizeCM, c.CM) << c.Name << "=" << c.Stored;
        EXPECT_EQ(s.Grid.GridSizePT, c.PT) << c.Name << "=" << c.Stored;
    }
}

TEST_F(DesignerSettingsFile, SavedValuesReadBackAndRecentFilesAreKeptAsTheyStand)
{
    TDQDesignerSettings s;
    s.Grid.GridSizeCM = 0.25;
    s.Grid.GridSizeIN = 0.0125; // halves round to even thousandths: 12
    s.Grid.UnitType = dqutInches;
    s.BandTitles = false;
    s.WorkSpaceColor = TColor(0x00FF00);
    s.OpenFiles = {QStringLiteral("/a/one.dqf"), QStringLiteral("/b/two.dqf")};
    {
        // The writer lives in its own block, so it is finished with the file before the text is
        // read back.
        TIniFile ini(Path());
        // An entry numbered beyond the two files saved next. Overwriting entries one by one would
        // leave it in place; it disappears because the whole section is replaced.
        ini.WriteString(QStringLiteral("Last Open Files"), QStringLiteral("File5"), QStringLiteral("old.dqf"));
        DQSaveDesignerSettings(ini, s, false);
    }
    const QString text = FileText();
    EXPECT_TRUE(text.contains(QStringLiteral("DeignerUnits=1")));
    // 0.25 times 1000.
    EXPECT_TRUE(text.contains(QStringLiteral("GridSizeCM=250")));
    EXPECT_TRUE(text.contains(QStringLiteral("GridSizeIN=12")));
    EXPECT_TRUE(text.contains(QStringLiteral("BandTitles=0")));
    EXPECT_FALSE(text.contains(QStringLiteral("old.dqf"))); // the section is written anew

    TIniFile ini(Path());
    TDQDesignerSettings back;
    DQLoadDesignerSettings(ini, back, false);
    EXPECT_EQ(back.Grid.UnitType, dqutInches);
    // The centimetre size survives the round trip exactly. The inch size lost half a thousandth
    // when it was stored as 12, so it is not compared.
    EXPECT_DOUBLE_EQ(back.Grid.GridSizeCM, 0.25);
    EXPECT_FALSE(back.BandTitles);
    EXPECT_EQ(back.WorkSpaceColor, TColor(0x00FF00));
    EXPECT_EQ(back.OpenFiles, s.OpenFiles);

    // While a prepared page is edited the recent files stay as they are.
    TDQDesignerSettings prepared;
    prepared.OpenFiles = {QStringLiteral("keep.dqf")};
    // The file lists two recent names by now, so an ordinary load would replace keep.dqf. The true
    // flag stands for editing a prepared page and leaves the list alone.
    DQLoadDesignerSettings(ini, prepared, true);
    EXPECT_EQ(prepared.OpenFiles, QStringList{QStringLiteral("keep.dqf")});
}

TEST_F(DesignerSettingsFile, ToolWindowsComeBackDockedOrWithTheirBoundsAndAMinimumSize)
{
    TIniFile ini(Path());
    // The tool window's own width is 0, while the last value, 180, is the width remembered for its
    // dock site. The restore below must return the latter.
    TDQToolWindowPlacement docked{QStringLiteral("TDQInspForm"), 5, 6, 0, 300, true, false, QStringLiteral("Dock971"),
                                  180};
    DQSaveToolWinPosition(ini, docked);
    // No dock name, so this one floats, and its size of 60 by 20 is deliberately below the
    // minimum.
    TDQToolWindowPlacement floating{QStringLiteral("TDQInsFieldsForm"), 40, 50, 60, 20, true, false, QString(), -1};
    DQSaveToolWinPosition(ini, floating);

    TDQToolWindowPlacement a;
    // The class name is the key under which a placement is stored, so it must be set before the
    // restore.
    a.ClassName = QStringLiteral("TDQInspForm");
    DQRestoreToolWinPosition(ini, a);
    EXPECT_EQ(a.DockName, QStringLiteral("Dock971"));
    EXPECT_EQ(a.Width, 180); // the site's remembered width
    EXPECT_TRUE(a.Visible);
    TDQToolWindowPlacement b;
    b.ClassName = QStringLiteral("TDQInsFieldsForm");
    DQRestoreToolWinPosition(ini, b);
    EXPECT_TRUE(b.DockName.isEmpty());
    // The position comes back unchanged, but the size is raised: width 60 to 100 and height 20 to
    // 40.
    EXPECT_EQ(b.Left, 40);
    EXPECT_EQ(b.Top, 50);
    EXPECT_EQ(b.Width, 100);
    EXPECT_EQ(b.Height, 40);

    // The length is passed explicitly, since these are raw bytes and not text.
    TDQDockSitePlacement site{QStringLiteral("Dock971"), QByteArray("\x01\xAB", 2), 200, 400, 180};
    DQSaveDock(ini, site);
    // Each byte is stored as two hexadecimal digits and the row ends with "#", so the bytes 01 and
    // AB become "01AB#".
    EXPECT_EQ(ini.ReadString(QStringLiteral("Form\\Dock971"), QStringLiteral("DockName_D9"), QString()),
              QStringLiteral("01AB#"));
}

TEST(DesignerOptionsDialog, AWrongSizeTakesNothing)
{
    TDQDesignerSettings s;
    // Filled from the default settings, so fields the test doesn't touch hold valid text.
    TDQDesignerOptionsForm f = DQDesignerOptionsFrom(s);
    f.ShowGrid = false;
    f.BandTitles = false;
    f.Unit = 1;
    f.GridCM = QStringLiteral("0.5");
    // No number, no text, zero and a negative number: a size must be a number above zero.
    const char *const wrong[] = {"abc", "", "0", "-2"};
    for (const char *w : wrong) {
        TDQDesignerOptionsForm bad = f;
        // Only the point size is wrong. The other changes in the form are valid, so settings
        // applied field by field before the error was noticed would show up in the checks below.
        bad.GridPT = QString::fromLatin1(w);
        // A fresh copy for each wrong value, which also leaves s at its defaults for the valid
        // form at the end.
        TDQDesignerSettings before = s;
        QString error;
        EXPECT_FALSE(DQApplyDesignerOptions(bad, before, error)) << w;
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(before.Grid.ShowGrid) << w;
        EXPECT_TRUE(before.BandTitles) << w;
        EXPECT_EQ(before.Grid.UnitType, dqutMillimeters) << w;
        EXPECT_DOUBLE_EQ(before.Grid.GridSizeCM, 0.1) << w;
    }
    QString error;
    // The same form without the wrong size is accepted: unit 1 becomes inches and the text "0.5"
    // becomes the number 0.5.
    ASSERT_TRUE(DQApplyDesignerOptions(f, s, error));
    EXPECT_FALSE(s.Grid.ShowGrid);
    EXPECT_EQ(s.Grid.UnitType, dqutInches);
    EXPECT_DOUBLE_EQ(s.Grid.GridSizeCM, 0.5);
}

TEST_F(TDesignerTestBench, OptionsDialogAppliesToTheSessionOnlyWhenValid)
{
    Session->Start();
    // Both are globals shared by the whole test program, and accepted options change them. They
    // are put back at the end so that later tests don't depend on the order they run in.
    const bool titles = DQShowBandTitles;
    const TDQUnitType units = DQUnits;
    // Plays a user who edits the form and confirms it. The inch size "x" makes the form invalid,
    // so the session shows one error and keeps its grid.
    Session->Dialogs.DesignerOptions = [](TDQDesignerOptionsForm &F) {
        F.ShowGrid = false;
        F.GridIN = QStringLiteral("x");
        return true;
    };
    EXPECT_FALSE(Session->DoOnMenuEditOptionsClick());
    EXPECT_TRUE(Session->Grid().ShowGrid);
    EXPECT_EQ(Prompts.Errors.size(), 1);
    // The bad inch size isn't corrected here, yet the form is accepted: each click starts from the
    // current settings, not from the rejected text.
    Session->Dialogs.DesignerOptions = [](TDQDesignerOptionsForm &F) {
        F.ShowGrid = false;
        F.Unit = 0;
        return true;
    };
    EXPECT_TRUE(Session->DoOnMenuEditOptionsClick());
    EXPECT_FALSE(Session->Grid().ShowGrid);
    // Unit 0 takes effect in the global unit, not just in the session's settings.
    EXPECT_EQ(DQUnits, dqutScreenPixels);
    DQUnits = units;
    DQShowBandTitles = titles;
}

// The order of the list decides, with the most recent name first. Entries that are empty, missing
// or folders are skipped until a regular file is found; with the option off nothing is looked up.
TEST(DesignerAutoOpen, TheMostRecentExistingFileWhenTheOptionIsSet)
{
    QTemporaryDir dir;
    const QString older = dir.filePath(QStringLiteral("older.dqf")), newer = dir.filePath(QStringLiteral("newer.dqf"));
    const QString gone = dir.filePath(QStringLiteral("gone.dqf"));
    // Empty files are enough, because the lookup checks that a file exists and doesn't read it.
    // The third name is never created.
    for (const QString &name : {older, newer}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct
    {
        const char *Name;
        bool Option;
        QStringList Files;
        QString Expected;
    } cases[] = {
        {"option off", false, {newer, older}, QString()},
        {"the most recent", true, {newer, older}, newer},
        {"a missing one is passed over", true, {gone, older}, older},
        {"a folder is no file", true, {dir.path(), older}, older},
        {"an empty entry is passed over", true, {QString(), older}, older},
        {"none exists", true, {gone}, QString()},
        {"no recent files", true, {}, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDQDesignerSettings s;
        s.AutoOpenLastFile = c.Option;
        // The recent files are passed separately; the list inside the settings stays empty.
        EXPECT_EQ(DQAutoOpenFile(s, c.Files), c.Expected);
    }
}

class DesignerAutoOpenSession : public TDesignerTestBench
{
protected:
    QTemporaryDir AutoDir;
};

TEST_F(DesignerAutoOpenSession, StartingWithoutAFileOpensTheLastOneThatExists)
{
    const QString saved = AutoDir.filePath(QStringLiteral("last.dqf"));
    Report->SaveToFile(saved);
    // Counted before Clear, for comparison with the report that is loaded back.
    const int pages = Report->Pages()->Count();
    Report->Clear();
    // Without pages and without a name the report looks like one started with no file, which is
    // the condition for opening the last one.
    Report->FFileName.clear();
    ASSERT_EQ(Report->Pages()->Count(), 0);
    Session->SetAutoOpenLastFile(true);
    // Must be set before Start, which does the lookup. The first name doesn't exist, so it is
    // passed over without an error message and the second is opened.
    Session->SetOpenFiles({AutoDir.filePath(QStringLiteral("moved.dqf")), saved});
    Session->Start();
    EXPECT_TRUE(Prompts.Errors.isEmpty());
    EXPECT_TRUE(Prompts.Questions.isEmpty());
    EXPECT_EQ(Report->FileName(), saved);
    EXPECT_EQ(Session->CurDocName(), saved);
    EXPECT_EQ(Report->Pages()->Count(), pages);
    EXPECT_FALSE(Session->GetModified());
    EXPECT_EQ(Session->CurPage(), 1);
    // The opened file moves to the front of the list, ahead of the missing one.
    EXPECT_EQ(Session->OpenFiles().value(0), saved);
}

TEST_F(DesignerAutoOpenSession, AReportOpenedWithPagesOrNoExistingFileStaysAsItIs)
{
    const QString saved = AutoDir.filePath(QStringLiteral("other.dqf"));
    Report->SaveToFile(saved);
    // Whatever name SaveToFile left is removed, so the report counts as untitled unless Start
    // opens the file.
    Report->FFileName.clear();
    Session->SetAutoOpenLastFile(true);
    Session->SetOpenFiles({saved});
    Session->Start();  // the fixture's report has its pages
    // The option is on and the listed file exists, but a report that already has pages is not
    // replaced.
    EXPECT_TRUE(Session->Untitled());

    // Started empty with only a missing file listed: a blank report, quietly.
    Report->Clear();
    Session->SetOpenFiles({AutoDir.filePath(QStringLiteral("moved.dqf"))});
    // The report is empty this time, so Start does look for a file. It finds none and supplies the
    // pages of a new report instead, with no error or question.
    Session->Start();
    EXPECT_TRUE(Prompts.Errors.isEmpty());
    EXPECT_TRUE(Prompts.Questions.isEmpty());
    EXPECT_TRUE(Session->Untitled());
    EXPECT_GT(Report->Pages()->Count(), 0);
}
