// The report's own classes from report scripts: geometry in screen pixels,
// objects made and found by name, band objects, anchors, pictures, the
// report functions beside the bound ones, and the template regression.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "BindingsTestSupport.h"
#include "platform/core/Resources.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/engine/StdFunctions.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "report/model/Variables.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/FakeWindowHost.h"
#include "tests/support/TemplateParts.h"
#include "tests/support/TestFiles.h"

namespace {

// Each test starts from a fresh report with one page, one master data band and one memo, named
// Page1, MasterData1 and M1, because the scripts in the tests refer to these objects by those
// names. The raw pointers are null until SetUp has run and point to objects placed in Report.
class ReportObjectBindings : public EngineTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then the bound units, then the report's objects.
        EngineTest::SetUp();
        EnsureBoundUnits();
        Report.FShowErrorMsg = false;
        Page = templateparts::AddPage(Report);
        Page->SetName(QStringLiteral("Page1"));
        Data = templateparts::AddBand<TDQBandMasterData>(Page, QStringLiteral("MasterData1"), 0);
        Memo = templateparts::AddMemo(Page, Data, QStringLiteral("M1"), QStringLiteral("x"));
        // Positions are held in thousandths of a millimetre, so 25400 is 25.4 mm, one inch, which
        // scripts see as 96 pixels.
        Memo->FmmLeft = 25400;
    }

    // Runs a program on the report's script engine; the echoed lines, or
    // "error: message".
    QString Run(const QString &Body)
    {
        EnsureBoundUnits();
        // The echoed lines live in one list shared by all runs, so without this the result would
        // begin with the lines of the run before.
        BoundEchoLines().clear();
        TStringList source;
        source.SetText(QStringLiteral("program Report;\n") + Body);
        Report.ScriptEngine()->SetPas(&source);
        try {
            Report.ScriptEngine()->Run();
        } catch (const Exception &e) {
            // An exception drops whatever was echoed before it: the caller gets only the message,
            // and the fixed prefix is what the tests look for to tell a refusal from output.
            return QStringLiteral("error: ") + e.Message();
        }
        // Lines are joined with a bar, so a script that echoes nothing and ends normally gives an
        // empty string.
        return BoundEchoLines().join(u'|');
    }

    TDQReport Report;
    TDQReportPage *Page = nullptr;
    TDQBandMasterData *Data = nullptr;
    TDQMemoView *Memo = nullptr;
};

} // namespace

TEST_F(ReportObjectBindings, GeometryInScreenPixels)
{
    // Reads 25400 as 96 pixels, then writes 192, which is two inches and so must be stored as
    // 50800 in the memo.
    EXPECT_EQ(Run(QStringLiteral("begin Echo(M1.spLeft); M1.spLeft := 192; Echo(M1.spLeft); end.")), "96|192");
    EXPECT_EQ(Memo->FmmLeft, 50800);
    // The value set on the memo is read back through a cast to the base view class; 96 pixels must
    // be stored as 25400.
    EXPECT_EQ(Run(QStringLiteral("begin M1.spWidth := 96; Echo(TDQView(M1).spWidth); end.")), "96");
    EXPECT_EQ(Memo->FmmWidth, 25400);
    // Text that is no number must raise an error in the script when it is assigned to a pixel
    // property.
    EXPECT_TRUE(Run(QStringLiteral("begin M1.spTop := 'high'; end.")).startsWith(u"error: "));
}

TEST_F(ReportObjectBindings, ObjectsMadeAndFoundByName)
{
    // The cases run in order on one page, and the first one makes M9, which the checks after the
    // loop rely on. An empty name still yields a named object, while an unknown kind returns an
    // empty name and adds nothing. For the dates, 2000 is a leap year because 400 divides it and
    // 1900 is not, giving 29 and 28. Day 44927 is a Sunday, as 44926 is a multiple of 7, and
    // Sunday counts as 1.
    const struct
    {
        const char *Body;
        const char *Expected;
    } cases[] = {
        {"begin Echo(Page1.CreateObject('Memo', 'M9')); Echo(Page1.FindObject('M9').ClassName); end.",
         "M9|TDQMemoView"},
        {"begin Echo(Page1.CreateObject('Memo', '') <> ''); end.", "True"},
        {"begin Echo(Page1.CreateObject('NoSuchKind', 'X1') = ''); Echo(Page1.FindObject('X1') = nil); end.",
         "True|True"},
        {"var m: TObject; begin m := TDQMemoView.Create; Echo(m.ClassName); m.Free; end.", "TDQMemoView"},
        {"begin Echo(DaysInMonth(2000, 2)); Echo(DaysInMonth(1900, 2)); Echo(DaysInMonth(2023, 4)); "
         "Echo(DayOfWeek(44927)); end.",
         "29|28|30|1"},
        {"begin Echo(CurReport.GetAnchorPage('nowhere')); end.", "-1"},
        {"begin Echo(dqhTop); Echo(dqbtCrossFooter); Echo(clBtnFace = $FF00000F); end.", "3|14|True"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Run(QString::fromUtf8(c.Body)), QString::fromUtf8(c.Expected)) << c.Body;
    // The page keeps what the script made: the script cannot free it.
    EXPECT_NE(Page->FindObject(QStringLiteral("M9")), nullptr);
    // The refusal must come as an error and also leave the object in place, so the page is
    // searched again afterwards.
    EXPECT_TRUE(Run(QStringLiteral("begin Page1.FindObject('M9').Free; end.")).startsWith(u"error: "));
    EXPECT_NE(Page->FindObject(QStringLiteral("M9")), nullptr);
    // Months run from 1 to 12, so 13 must end in a range error and not in some number of days.
    EXPECT_TRUE(Run(QStringLiteral("begin DaysInMonth(2023, 13); end.")).contains(u"Range check error"));
    // Portrait or landscape only.
    EXPECT_TRUE(Run(QStringLiteral("begin Page1.ChangePaper(256, 1000, 1000, 65535, 2); end."))
                    .contains(u"Range check error: 2 is outside 0..1"));
}

TEST_F(ReportObjectBindings, BandObjectsAndDatasets)
{
    // The band's object list as a build leaves it.
    Data->Run().FObjects.append(Memo);
    // Script indexes into the list start at 0. With the one entry appended above, index 0 is the
    // memo and index 1 is already out of bounds.
    EXPECT_EQ(Run(QStringLiteral("begin Echo(MasterData1.Objects[0].Name); end.")), "M1");
    EXPECT_TRUE(Run(QStringLiteral("begin Echo(MasterData1.Objects[1].Name); end."))
                    .contains(u"List index out of bounds (1)"));
    // The entry was put in by hand, so it is taken out again before the next script runs on the
    // band.
    Data->Run().FObjects.clear();
    // Without a dataset the band has nothing to move.
    EXPECT_EQ(Run(QStringLiteral("begin MasterData1.Next; MasterData1.First; Echo('moved'); end.")), "moved");
}

TEST_F(ReportObjectBindings, PicturesFromFiles)
{
    auto *pic = templateparts::Add<TDQPictureView>(Page, QStringLiteral("P1"), 0, 20, 10, 10);
    // Neither an empty name nor a missing file may raise an error, which would show here as text
    // in place of the empty result. Afterwards the picture still has a graphic, a TBitmap.
    EXPECT_EQ(Run(QStringLiteral("begin P1.LoadFromFile(''); P1.LoadFromFile('/no/such/file.bmp'); end.")), "");
    ASSERT_NE(pic->Picture()->Graphic(), nullptr);
    EXPECT_EQ(pic->Picture()->Graphic()->ClassName(), "TBitmap");
    // The background of a page: removed, its size kept.
    Page->bkPictureWidth = 33;
    // Two different non-zero sizes, so that a reset or a swap of width and height would show in
    // the checks below.
    Page->bkPictureHeight = 44;
    EXPECT_EQ(Run(QStringLiteral("begin Page1.LoadFromFile(''); end.")), "");
    EXPECT_EQ(Page->bkPicture()->Graphic(), nullptr);
    EXPECT_EQ(Page->bkPictureWidth, 33);
    EXPECT_EQ(Page->bkPictureHeight, 44);
    // A blob reference that names nothing changes nothing.
    TObject *set = pic->FDataSet;
    // The data set and field are noted before the script runs, since the check is that they stay
    // as they were, whatever their starting values.
    const QString field = pic->FDataFieldName;
    EXPECT_EQ(Run(QStringLiteral("begin P1.AssignBlobFieldName('Nothing.\"There\"'); end.")), "");
    EXPECT_EQ(pic->FDataSet, set);
    EXPECT_EQ(pic->FDataFieldName, field);
}

TEST_F(ReportObjectBindings, ReportFunctionsStayBesideBoundOnes)
{
    // The report's three-argument MESSAGEBOX and the bound four-argument
    // MessageBox both answer; the bound ones win where both fit.
    FakeDialogs dialogs;
    {
        // The fake host stands only for this block, while the dialogs object is declared outside
        // it because its record is read after the host is gone.
        TFakeWindowHost host{TDQWindowHost{.FunctionDialogs = &dialogs}};
        EXPECT_EQ(Run(QStringLiteral("begin Echo(MESSAGEBOX('a', 'b', 0)); Echo(MessageBox(0, 'c', 'd', MB_OK)); end.")),
                  "1|1");
    }
    // Both calls reach the same dialogs in the order of the script. The four-argument form does
    // not pass its first argument, the 0, on to the record: what arrives is text, caption and
    // flags, with MB_OK being 0.
    EXPECT_EQ(dialogs.Shown, (QStringList{QStringLiteral("box:a|b|0"), QStringLiteral("box:c|d|0")}));
    // A call that fits neither is still refused.
    EXPECT_TRUE(Run(QStringLiteral("begin MessageBox(1, 2); end.")).startsWith(u"error: "));
}

TEST(ReportObjectFunctions, ShellExecuteOpensNoProgram)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("run.sh"));
    DQWriteFile(script, "#!/bin/sh\n");
    // The execute bit is set explicitly, so that the script is a file the system could really run
    // and not just a text file.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString exe = dir.filePath(QStringLiteral("setup.exe"));
    // Only the first two bytes of a Windows program are written and no execute bit is set, so this
    // case differs from the script above: the refusal cannot rest on permissions alone.
    DQWriteFile(exe, "MZ");
    const struct
    {
        const char *Operation;
        QString File;
    } refused[] = {
        {"open", script},
        {"open", exe},
        {"open", dir.filePath(QStringLiteral("missing.txt"))},
        {"open", dir.path()},
        {"print", dir.filePath(QStringLiteral("missing.txt"))},
        {"open", QStringLiteral("file:///bin/sh")},
        {"open", QStringLiteral("ftp://example.org/x")},
        {"open", QString()},
    };
    // Every entry must return False: programs, missing files, a directory, file and ftp addresses
    // and an empty name. The failure text names the operation and file, as the loop goes on after
    // a mismatch.
    for (const auto &c : refused)
        EXPECT_FALSE(DQBind::RTIntrp_ShellExecute(0, QString::fromLatin1(c.Operation), c.File, QString(), QString(), 1))
            << c.Operation << " " << c.File.toStdString();
}

TEST(ReportObjectFunctions, TemplatesBuildTheSamePagesWithTheBindings)
{
    // The test fails here, and is not skipped, when the tool is absent, because everything below
    // runs it as a separate process.
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    // Every sample template and the waybill template, built by the tool
    // (which registers every bound unit): the prepared pages are the ones
    // they were before the units existed.
    const struct
    {
        QString Template;
        const char *Expected;
    } cases[] = {
        {DQFixturePath(QStringLiteral("dqf/bands.dqf")), "bindings/bands.dump"},
        {DQFixturePath(QStringLiteral("dqf/newpage-event.dqf")), "bindings/newpage-event.dump"},
        {DQFixturePath(QStringLiteral("dqf/pages.dqf")), "bindings/pages.dump"},
        {DQFixturePath(QStringLiteral("dqf/waybill.dqf")), "bindings/waybill.dump"},
        {DQResourcePath(QStringLiteral("waybill/Frwobelidan.dqf")), "bindings/Frwobelidan.dump"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Template.toStdString());
        const ToolRun run = RunTool({QStringLiteral("build"), c.Template, QStringLiteral("--dump")});
        // A failed build stops the whole test with the tool's output, as there would be no proper
        // dump to compare.
        ASSERT_EQ(run.Code, 0) << run.Out.toStdString();
        DQExpectFixture(DQFixturePath(QString::fromLatin1(c.Expected)), run.Out.toUtf8());
    }
}

namespace {

// The sample template whose script uses the bound units: a title band
// whose text objects call script functions. DQ_UPDATE_FIXTURES=1 writes it.
void WriteUnitsScriptTemplate(const QString &Path)
{
    TDQReport r;
    TDQReportPage *page = templateparts::AddPage(r);
    page->SetName(QStringLiteral("Page1"));
    auto *title = templateparts::AddBand<TDQBandReportTitle>(page, QStringLiteral("Title"), 0, 40);
    // Pairs of object name and text. The bracketed text is an expression that calls the script
    // function of the same name, so each memo prints one function's result.
    const char *texts[][2] = {{"Area", "[Area]"}, {"Wide", "[Wide]"}, {"Days", "[Days]"},
                              {"Found", "[Found]"}, {"Px", "[Px]"}};
    double top = 0;
    for (const auto &t : texts) {
        TDQMemoView *m = templateparts::AddMemo(page, title, QString::fromLatin1(t[0]), QString::fromLatin1(t[1]));
        // The running top is in millimetres and the field in thousandths, so the five memos sit at
        // 0, 6000, 12000, 18000 and 24000.
        m->FmmTop = int32_t(top * 1000);
        top += 6;
    }
    // Bounds takes left, top, width and height, so right is 40 and bottom 60; moving TopLeft to
    // the origin leaves both, and Area is 2400. Days adds 29, 2 and 112, since Round takes 2.5 to
    // the even neighbour. Found sorts the list to a, b, c, where bb is missing and would go in at
    // index 2. Changing a function means changing the expected texts in the test below.
    r.Script()->SetText(QStringLiteral(
        "function Area: Integer;\n"
        "var r: TRect;\n"
        "begin\n"
        "  r := Bounds(10, 20, 30, 40);\n"
        "  r.TopLeft := Point(0, 0);\n"
        "  Result := r.Right * r.Bottom;\n"
        "end;\n"
        "function Wide: string;\n"
        "begin\n"
        "  Result := Chr(20013) + Chr(25991) + UpCase('x');\n"
        "end;\n"
        "function Days: Integer;\n"
        "begin\n"
        "  Result := DaysInMonth(2000, 2) + Round(2.5) + VK_F1;\n"
        "end;\n"
        "function Found: string;\n"
        "var l: TObject; i: Integer;\n"
        "begin\n"
        "  l := TDQUnicodeStringList.Create;\n"
        "  l.CommaText := 'c,a,b';\n"
        "  l.Sorted := True;\n"
        "  if l.Find('bb', i) then Result := 'found' else Result := 'at ' + VarToStr(i);\n"
        "  l.Free;\n"
        "end;\n"
        "function Px: Integer;\n"
        "begin\n"
        "  Result := Page1.FindObject('Wide').spLeft;\n"
        "end;\n"
        "begin\n"
        "end.\n"));
    r.SaveToFile(Path);
}

} // namespace

TEST(ReportObjectFunctions, ATemplateWhoseScriptUsesTheUnitsBuildsWithTool)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    const QString path = DQFixturePath(QStringLiteral("bindings/units-script.dqf"));
    // The template is rewritten before the tool reads it, so an update run already builds the new
    // file. The expected texts below are not updated with it.
    if (qEnvironmentVariableIntValue("DQ_UPDATE_FIXTURES") == 1)
        WriteUnitsScriptTemplate(path);
    const ToolRun run = RunTool({QStringLiteral("build"), path, QStringLiteral("--dump")});
    ASSERT_EQ(run.Code, 0) << run.Out.toStdString();
    QStringList texts;
    // Of the dump only the object lines are kept, each cut down to name and text, so changes
    // elsewhere in the dump do not matter but the order of the objects does.
    for (const QString &line : run.Out.split(u'\n'))
        if (line.startsWith(u"Object="))
            texts << templateparts::NameOf(line) + u'=' + templateparts::TextOf(line);
    // Area: (0,0)-(40,60); Px: the object called Wide, 1 mm from the left.
    EXPECT_EQ(texts, (QStringList{"Area=2400", "Wide=中文X", "Days=143", "Found=at 2", "Px=4"}));
}
