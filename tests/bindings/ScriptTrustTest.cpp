// What a template's script may not do to the program it runs in: give the
// report, the application or the screen to an owner of its own, leave the
// process in another working folder, overflow a stream's or a file's
// positions, make a page of no size, read a device that never ends, or
// take the machine's memory in any way it grows, wait on a file that is
// no plain file, or store a number out of a small type's range.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "BindingsTestSupport.h"
#include "platform/core/Settings.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/model/LibrarySettings.h"
#include "report/model/Variables.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

namespace {

class ScriptTrust : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        EnsureBoundUnits();
        Report.FShowErrorMsg = false;
        Page = templateparts::AddPage(Report);
        Page->SetName(QStringLiteral("Page1"));
        Band = templateparts::AddBand<TDQBandMasterData>(Page, QStringLiteral("M"), 0);
        auto *band = Band;
        band->SetDataSetName(QStringLiteral("1"));
        templateparts::AddMemo(Page, band, QStringLiteral("Memo1"), QStringLiteral("[_DQ_Line]"));
    }
    // A build replaces the template's pages and objects: Page is only
    // good until the first one.

    // Builds the report with Script as its program (of more than one line:
    // a report runs no program of one); the echoed lines, or "error: " and
    // the build's message.
    QString Build(const QString &Script)
    {
        BoundEchoLines().clear();
        Report.Script()->SetText(Script);
        if (!Report.PrepareReport())
            return QStringLiteral("error: ") + Report.ErrorMsg;
        return BoundEchoLines().join(u'|');
    }

    TDQReport Report;
    TDQReportPage *Page = nullptr;
    TDQBandMasterData *Band = nullptr;
};

} // namespace

TEST_F(ScriptTrust, AScriptGivesOnlyWhatItMadeToAnotherOwner)
{
    const struct
    {
        const char *Statement;
        const char *Class;
    } refused[] = {
        {"C.InsertComponent(CurReport);", "TDQReport"},
        {"C.InsertComponent(Application);", "TApplication"},
        {"C.InsertComponent(Screen);", "TScreen"},
        // The component the script made, given to the report, may not take
        // the report back along with it.
        {"CurReport.InsertComponent(C); C.InsertComponent(CurReport);", "TDQReport"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.Statement);
        const QString out = Build(QStringLiteral("var C: TComponent;\nbegin\n  C := TComponent.Create(nil); %1\nend.")
                                      .arg(QString::fromLatin1(c.Statement)));
        EXPECT_TRUE(out.contains(QStringLiteral("Cannot move '%1' to another owner").arg(QString::fromLatin1(c.Class))))
            << out.toStdString();
        EXPECT_EQ(Report.Owner(), nullptr);
    }
    // What the script made moves freely, into the report too; the report
    // then frees it.
    EXPECT_EQ(Build(QStringLiteral("var C, D: TComponent;\nbegin\n  C := TComponent.Create(nil); D := TComponent.Create(nil);\n"
                                   "  C.InsertComponent(D); Echo(D.Owner = C); CurReport.InsertComponent(C);\n"
                                   "  Echo(C.Owner = CurReport); C.RemoveComponent(D); Echo(D.Owner = nil);\nend.")),
              QStringLiteral("True|True|True"));
    // The report is whole and builds again.
    EXPECT_EQ(Build(QStringLiteral("begin\n  Echo(CurReport.Name = '');\nend.")), QStringLiteral("True"));
}

TEST_F(ScriptTrust, AnEventGivesOnlyWhatItMadeToAnotherOwner)
{
    // The row's event runs as a compiled routine.
    Band->GetEventPropVars()->SetVariable(QStringLiteral("OnBeforePrint"), Variant(QStringLiteral("Event")));
    const QString out = Build(QStringLiteral("procedure Event(Sender: TObject);\nvar C: TComponent;\nbegin\n"
                                             "  C := TComponent.Create(nil); C.InsertComponent(Application);\nend;\n"
                                             "begin\nend."));
    EXPECT_TRUE(out.contains(QStringLiteral("Cannot move 'TApplication' to another owner"))) << out.toStdString();
}

TEST_F(ScriptTrust, TheWorkingFolderComesBackAfterTheBuild)
{
    QTemporaryDir other;
    const QString before = QDir::currentPath();
    const QString out = Build(QStringLiteral("begin\n  Echo(SetCurrentDir('%1'));\n  Echo(GetCurrentDir = '%1');\n"
                                             "  Echo(SetCurrentDir('%1/missing'));\nend.")
                                  .arg(other.path()));
    EXPECT_EQ(out, QStringLiteral("True|True|False"));
    EXPECT_EQ(QDir::currentPath(), before);
    // Also when the script ends with an error after the change.
    EXPECT_TRUE(Build(QStringLiteral("begin\n  SetCurrentDir('%1');\n  CurReport.Free;\nend.").arg(other.path()))
                    .startsWith(u"error: "));
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST_F(ScriptTrust, ChangePaperTakesOnlySizesAPageCanHave)
{
    for (const char *args : {"256, -100, 1000", "256, 1000, -1", "256, 40000, 1000", "9, -32768, 0"}) {
        SCOPED_TRACE(args);
        const QString call = QStringLiteral("Page1.ChangePaper(%1, 0, 0);").arg(QString::fromLatin1(args));
        const QString out = Build(QStringLiteral("begin\n  %1\nend.").arg(call));
        EXPECT_TRUE(out.contains(QStringLiteral("ChangePaper: paper"))) << out.toStdString();
        // Refused before anything changed.
        EXPECT_EQ(Build(QStringLiteral("var w, h: Integer;\nbegin\n  w := Page1.PageWidth; h := Page1.PageHeight;\n"
                                       "  try %1 except end;\n  Echo(Page1.PageWidth = w); Echo(Page1.PageHeight = h);\nend.")
                            .arg(call)),
                  QStringLiteral("True|True"));
    }
    EXPECT_EQ(Build(QStringLiteral("begin\n  Page1.ChangePaper(256, 1500, 1200, 0, 0);\n  Echo(Page1.PageWidth);\nend.")),
              QStringLiteral("1500"));
}

TEST(ScriptTrustUnits, PositionsNearTheLargestNumberAreErrors)
{
    QTemporaryDir dir;
    const TBoundCase cases[] = {
        // A memory stream written at the largest position.
        {"var M: TMemoryStream; begin M := TMemoryStream.Create; M.Position := 9223372036854775807; "
         "M.Write(1, 4); end;",
         nullptr, 0, "Stream size too large"},
        {"var M: TMemoryStream; C: TComponent; begin M := TMemoryStream.Create; C := TComponent.Create(nil); "
         "M.Position := 9223372036854775807; M.WriteComponentRes('Form', C); end;",
         nullptr, 0, "Stream write error"},
        {"var M: TMemoryStream; C: TComponent; begin M := TMemoryStream.Create; C := TComponent.Create(nil); "
         "M.Position := 9223372036854775800; M.WriteComponentRes('Form', C); end;",
         nullptr, 0, "Stream write error"},
        // A file sought from its end or from where it is by the largest
        // number: the error answer, -1.
        {"var H: Integer; begin H := FileCreate('$DIR/f'); FileWrite(H, 'abc', 3); "
         "Echo(FileSeek(H, 9223372036854775807, 2)); Echo(FileSeek(H, 9223372036854775807, 1)); "
         "Echo(FileSeek(H, 1, 0)); FileClose(H); end;",
         "-1|-1|1"},
        // A device that never ends is no text file.
        {"var L: TStringList; begin L := TStringList.Create; L.LoadFromFile('/dev/zero'); end;", nullptr, 0,
         "not a plain file"},
    };
    RunBoundCases(cases, std::size(cases), dir.path());
}

TEST_F(ScriptTrust, AScriptStopsWhenItsMemoryBudgetIsSpent)
{
    // 64 MB for the test's runs; the setting goes again afterwards.
    const QString section = QString::fromLatin1(DQScriptSettingsSection);
    TRegIniFile(DQRegRootKey).WriteInteger(section, QStringLiteral("MemoryBudgetMB"), 64);
    struct TResetBudget
    {
        ~TResetBudget() { TRegIniFile(DQRegRootKey).DeleteKey(QString::fromLatin1(DQScriptSettingsSection), QStringLiteral("MemoryBudgetMB")); }
    } reset;
    for (const char *script : {
             // A list that grows by texts of 2 MB without end.
             "var L: TStringList; s: string;\nbegin\n  L := TStringList.Create; SetLength(s, 1048576);\n"
             "  while True do L.Add(s + 'x');\nend.",
             // Memory streams of 16 MB, made and kept in a loop.
             "var M: TMemoryStream;\nbegin\n  while True do begin M := TMemoryStream.Create; M.Size := 16777216; end;\nend.",
         }) {
        SCOPED_TRACE(script);
        const QString out = Build(QString::fromLatin1(script));
        EXPECT_TRUE(out.contains(QStringLiteral("Memory budget of 64 MB spent"))) << out.toStdString();
    }
    // An ordinary script is far below it.
    EXPECT_EQ(Build(QStringLiteral("var L: TStringList; i: Integer;\nbegin\n  L := TStringList.Create;\n"
                                   "  for i := 1 to 1000 do L.Add(IntToStr(i));\n  Echo(L.Count);\nend.")),
              QStringLiteral("1000"));
}

TEST_F(ScriptTrust, EveryWayAScriptGrowsCountsAgainstTheBudget)
{
    const QString section = QString::fromLatin1(DQScriptSettingsSection);
    TRegIniFile(DQRegRootKey).WriteInteger(section, QStringLiteral("MemoryBudgetMB"), 64);
    struct TResetBudget
    {
        ~TResetBudget() { TRegIniFile(DQRegRootKey).DeleteKey(QString::fromLatin1(DQScriptSettingsSection), QStringLiteral("MemoryBudgetMB")); }
    } reset;
    for (const char *script : {
             // Dynamic arrays made longer in a loop, and one asked for at once.
             "var a: array of Variant; n: Integer;\nbegin\n  n := 1;\n  while True do begin n := n * 2; SetLength(a, n); end;\nend.",
             "var a: array of Integer;\nbegin\n  SetLength(a, 100000000);\nend.",
             // A list added to itself doubles at each call.
             "var L: TStringList;\nbegin\n  L := TStringList.Create; L.Add('x');\n  while True do L.AddStrings(L);\nend.",
         }) {
        SCOPED_TRACE(script);
        const QString out = Build(QString::fromLatin1(script));
        EXPECT_TRUE(out.contains(QStringLiteral("Memory budget of 64 MB spent"))) << out.toStdString();
    }
    // Below the budget the same calls do their work.
    EXPECT_EQ(Build(QStringLiteral("var a: array of Variant; L: TStringList; i: Integer;\nbegin\n  SetLength(a, 100000);\n"
                                   "  L := TStringList.Create; L.Add('x');\n  for i := 1 to 10 do L.AddStrings(L);\n"
                                   "  Echo(Length(a)); Echo(L.Count);\nend.")),
              QStringLiteral("100000|1024"));
}

TEST(ScriptTrustUnits, EveryRoutineThatMakesATextStopsAtTheCap)
{
    // 20 million characters placed seven times over pass the cap of
    // 128 million characters; the cap is an error, not a cut text.
    RunBoundCases({
        {"var s: string; begin SetLength(s, 20000000); s := Format('%0:s%0:s%0:s%0:s%0:s%0:s%0:s', [s]); end;",
         nullptr, 60, "String too long"},
        // Any object's text: the lines of a list joined.
        {"var s: string; L: TStringList; i: Integer; begin SetLength(s, 20000000); L := TStringList.Create; "
         "for i := 1 to 7 do L.Add(s); s := L.Text; end;",
         nullptr, 60, "String too long"},
        // Below the cap Format makes the whole text.
        {"var s: string; begin SetLength(s, 1000); s := Format('%0:s%0:s%1:5d', [s, 7]); Echo(Length(s)); end;",
         "2005"},
    });
}

TEST_F(ScriptTrust, FilesThatAreNoPlainFilesAreRefusedWithoutWaiting)
{
    // A FIFO with no writer would hold every loader in open() for ever.
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A sparse file of 20 GB takes no room on the disk.
    const QString huge = dir.filePath(QStringLiteral("huge.bmp"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(20) << 30));
    }
    const struct
    {
        const char *Statement;
        const char *File;
        const char *Message;
    } cases[] = {
        {"L := TStringList.Create; L.LoadFromFile('%1');", "pipe", "not a plain file"},
        {"P := TPicture.Create; P.LoadFromFile('%1');", "pipe", "not a plain file"},
        {"B := TBitmap.Create; B.LoadFromFile('%1');", "pipe", "not a plain file"},
        {"Page1.LoadFromFile('%1');", "pipe", "not a plain file"},
        {"P := TPicture.Create; P.LoadFromFile('/dev/zero');", nullptr, "not a plain file"},
        // Kernel pseudo-files pass as plain files of no size; pagemap never
        // ends.
        {"L := TStringList.Create; L.LoadFromFile('/proc/self/pagemap');", nullptr, "not a plain file"},
        {"L := TStringList.Create; L.LoadFromFile('/proc/self/status');", nullptr, "not a plain file"},
        {"P := TPicture.Create; P.LoadFromFile('/proc/self/pagemap');", nullptr, "not a plain file"},
        {"P := TPicture.Create; P.LoadFromFile('%1');", "huge.bmp", "too large to read as a picture"},
        {"Page1.LoadFromFile('%1');", "huge.bmp", "too large to read as a picture"},
        // A file stream on the FIFO opens, and reads its end at once.
        {"S := TFileStream.Create('%1', fmOpenRead); Echo(S.Size); S.Free;", "pipe", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Statement);
        const QString statement =
            QString::fromLatin1(c.Statement).arg(c.File ? dir.filePath(QString::fromLatin1(c.File)) : QString());
        const QString out = Build(QStringLiteral("var L: TStringList; P: TPicture; B: TBitmap; S: TFileStream;\n"
                                                 "begin\n  %1\nend.")
                                      .arg(statement));
        if (c.Message)
            EXPECT_TRUE(out.contains(QLatin1String(c.Message))) << out.toStdString();
        else
            EXPECT_EQ(out, QStringLiteral("0"));
    }
}

TEST(ScriptTrustUnits, SmallIntegersTakeOnlyTheirRangeInArraysAsInVariables)
{
    const TBoundRun variable = RunBound(QStringLiteral("var b: Byte; begin b := 300; end;"));
    const TBoundRun element = RunBound(QStringLiteral("var a: array[0..1] of Byte; begin a[0] := 300; end;"));
    EXPECT_NE(variable.Code, -100);
    EXPECT_TRUE(element.Message.contains(QStringLiteral("(Byte)"))) << element.Message.toStdString();
    EXPECT_EQ(element.Message, variable.Message);
    EXPECT_EQ(element.Code, variable.Code);
    RunBoundCases({
        {"var a: array[0..1] of Byte; begin a[0] := 255; a[1] := 0; Echo(a[0]); Echo(a[1]); end;", "255|0"},
        {"var a: array[0..1] of Byte; begin a[1] := -1; end;", nullptr, -1},
        {"var a: array of Smallint; begin SetLength(a, 1); a[0] := -32768; Echo(a[0]); end;", "-32768"},
    });
    const TBoundRun small = RunBound(QStringLiteral("var a: array of Smallint; begin SetLength(a, 1); a[0] := 40000; end;"));
    EXPECT_TRUE(small.Message.contains(QStringLiteral("(Smallint)"))) << small.Message.toStdString();
    // A Word variable's error names the Word it was declared as.
    const TBoundRun word = RunBound(QStringLiteral("var w: Word; begin w := 70000; end;"));
    EXPECT_TRUE(word.Message.contains(QStringLiteral("(Word)"))) << word.Message.toStdString();
    EXPECT_FALSE(word.Message.contains(QStringLiteral("Smallint"))) << word.Message.toStdString();
}

TEST(ScriptTrustUnits, AFontSizeOutsideTheInspectorsRangeIsRefused)
{
    const TBoundRun big = RunBound(QStringLiteral("var F: TFont; begin F := TFont.Create; F.Size := 3000; end;"));
    EXPECT_TRUE(big.Message.contains(QStringLiteral("Value must be between 0 and 1638"))) << big.Message.toStdString();
    RunBoundCases({
        {"var F: TFont; begin F := TFont.Create; F.Size := 1638; Echo(F.Size); F.Free; end;", "1638"},
        {"var F: TFont; begin F := TFont.Create; F.Size := -1; end;", nullptr, -1},
    });
}

TEST(ScriptTrustUnits, AFontOfTheSmallestHeightMeasuresAndDraws)
{
    // The height's magnitude is kept to a number a font can have.
    RunBoundCases({
        {"var B: TBitmap; h: Integer; begin B := TBitmap.Create; B.Width := 20; B.Height := 20; "
         "B.Canvas.Font.Height := -2147483648; B.Canvas.TextOut(0, 0, 'x'); h := B.Canvas.TextHeight('x'); "
         "Echo((h > 0) and (h <= 65536)); B.Free; end;",
         "True"},
        {"var B: TBitmap; h: Integer; begin B := TBitmap.Create; B.Canvas.Font.Height := 2147483647; "
         "h := B.Canvas.TextWidth('x'); Echo((h > 0) and (h <= 65536)); B.Free; end;",
         "True"},
    });
}

TEST(ScriptTrustUnits, ArraysNestedInEachOtherWithoutEndAreFreed)
{
    // Each array holds the one before: freeing the last frees them all,
    // however deep, when the variable lets go or the run ends.
    RunBoundCases({
        // 300,000 levels overflowed the stack when each freed the next.
        {"var v: Variant; i: Integer; begin v := 0; for i := 1 to 300000 do v := VarArrayOf([v, i]); "
         "Echo(v[1]); v := 0; Echo(v); end;",
         "300000|0"},
        // A copy kept elsewhere keeps its arrays.
        {"var v, w: Variant; i: Integer; begin for i := 1 to 1000 do begin v := VarArrayOf([v, i]); "
         "if i = 2 then w := v; end; v := Null; Echo(w[1]); Echo(w[0][1]); end;",
         "2|1"},
    });
}

TEST_F(ScriptTrust, AChildBandLinkThatClosesACycleIsRefused)
{
    // The row's band M has the child A, whose child is B; the row's event
    // makes A the child of B.
    Band->SetChildBandName(QStringLiteral("A"));
    templateparts::AddBand<TDQBandChild>(Page, QStringLiteral("A"), 20)->SetChildBandName(QStringLiteral("B"));
    templateparts::AddBand<TDQBandChild>(Page, QStringLiteral("B"), 40);
    Band->GetEventPropVars()->SetVariable(QStringLiteral("OnBeforePrint"), Variant(QStringLiteral("Event")));
    const QString out = Build(QStringLiteral("procedure Event(Sender: TObject);\nbegin\n  B.ChildBand := 'A';\nend;\n"
                                             "begin\nend."));
    EXPECT_TRUE(out.contains(QStringLiteral("Child bands form a cycle (\"B\" -> \"A\" -> \"B\")"))) << out.toStdString();
}
