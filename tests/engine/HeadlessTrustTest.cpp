// dqtool build of templates whose scripts reach past the report: a call of
// the C library's system() runs nothing unless the user allowed external
// functions (the library's setting or --allow-externals), and a script
// that never ends stops at the tool's time limit with its line named.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/model/LibrarySettings.h"
#include "report/model/Variables.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"
#include "tests/support/TestFiles.h"

namespace {

class HeadlessTrust : public EngineTest
{
protected:
    // A template of one page and one row whose program is Script, stored
    // in the test's folder; with Event, the row's OnBeforePrint runs the
    // script's procedure Event.
    QString Template(const QString &Script, bool Event = false)
    {
        TDQReport r;
        TDQReportPage *page = templateparts::AddPage(r);
        page->SetName(QStringLiteral("Page1"));
        auto *band = templateparts::AddBand<TDQBandMasterData>(page, QStringLiteral("M"), 0);
        band->SetDataSetName(QStringLiteral("1"));
        if (Event)
            band->GetEventPropVars()->SetVariable(QStringLiteral("OnBeforePrint"), Variant(QStringLiteral("Event")));
        templateparts::AddMemo(page, band, QStringLiteral("Memo1"), QStringLiteral("row"));
        r.Script()->SetText(Script);
        const QString path = Dir.filePath(QStringLiteral("t%1.dqf").arg(++Made));
        r.SaveToFile(path);
        return path;
    }

    QTemporaryDir Dir;
    int Made = 0;
};

// Restores the setting however the test ends.
struct TExternalsSettingReset
{
    ~TExternalsSettingReset() { DQSetScriptExternalsAllowed(false); }
};

} // namespace

TEST_F(HeadlessTrust, ExternalFunctionsRunOnlyWhenAllowed)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    // system() is handed the command's text as UTF-16, so it sees the
    // first letter: "x", a program of the test's own on the path that
    // leaves a mark beside itself.
    const QString bin = Dir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString program = bin + QStringLiteral("/x");
    DQWriteFile(program, "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\n");
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    const QString mark = bin + QStringLiteral("/ran");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ":" + path);
    struct TRestorePath
    {
        QByteArray Saved;
        ~TRestorePath() { qputenv("PATH", Saved); }
    } restore{path};
    TExternalsSettingReset reset;

    const QString tpl = Template(QStringLiteral("function system(command: string): Integer; external 'libc.so.6' "
                                                "name 'system';\nbegin\n  system('x');\nend."));
    const ToolRun refused = RunTool({QStringLiteral("build"), tpl, QStringLiteral("--dump")});
    EXPECT_EQ(refused.Code, 1);
    EXPECT_TRUE(refused.Out.contains(QStringLiteral("External function 'system' refused"))) << refused.Out.toStdString();
    EXPECT_TRUE(refused.Out.contains(QStringLiteral("AllowExternalFunctions"))) << refused.Out.toStdString();
    EXPECT_FALSE(QFile::exists(mark));

    const ToolRun allowed = RunTool({QStringLiteral("build"), tpl, QStringLiteral("--dump"), QStringLiteral("--allow-externals")});
    EXPECT_EQ(allowed.Code, 0) << allowed.Out.toStdString();
    EXPECT_TRUE(QFile::remove(mark));

    // The user's setting allows them as well.
    DQSetScriptExternalsAllowed(true);
    const ToolRun set = RunTool({QStringLiteral("build"), tpl, QStringLiteral("--dump")});
    EXPECT_EQ(set.Code, 0) << set.Out.toStdString();
    EXPECT_TRUE(QFile::exists(mark));
}

TEST_F(HeadlessTrust, AScriptThatNeverEndsStopsAtTheTimeLimit)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    const struct
    {
        const char *Script;
        bool Event;
        const char *Line;
    } cases[] = {
        {"begin\n  while True do ;\nend.", false, "line 2"},
        // In an event of the row, with a statement in the loop.
        {"var n: Integer;\nprocedure Event(Sender: TObject);\nbegin\n  while True do\n    n := n + 1;\nend;\n"
         "begin\nend.",
         true, "line 4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Script);
        const QString tpl = Template(QString::fromLatin1(c.Script), c.Event);
        const ToolRun run = RunTool({QStringLiteral("build"), tpl, QStringLiteral("--time-limit"), QStringLiteral("1")});
        EXPECT_EQ(run.Code, 1);
        EXPECT_TRUE(run.Out.contains(QStringLiteral("Time limit of 1 seconds spent"))) << run.Out.toStdString();
        EXPECT_TRUE(run.Out.contains(QString::fromLatin1(c.Line))) << run.Out.toStdString();
    }
    // A limit that is no number of seconds is a usage error.
    EXPECT_EQ(RunTool({QStringLiteral("build"), Template(QStringLiteral("begin end.")), QStringLiteral("--time-limit"),
                       QStringLiteral("soon")})
                  .Code,
              2);
}

// The limit covers the whole command: a handler that never ends while the
// pages are drawn (OnBeginPrintPage, which --dump never runs) stops it too.
TEST_F(HeadlessTrust, DrawingThePagesStopsAtTheTimeLimit)
{
    ASSERT_TRUE(DQToolBuilt());
    const QString tpl = Template(QStringLiteral("procedure Printing(Canvas: TCanvas; PrintRect: Variant; kx, ky: Double);\n"
                                                "begin\n  while True do ;\nend;\n"
                                                "begin\n  CurReport.OnBeginPrintPage := Printing;\nend."));
    EXPECT_EQ(RunTool({QStringLiteral("build"), tpl, QStringLiteral("--time-limit"), QStringLiteral("1"),
                       QStringLiteral("--dump")})
                  .Code,
              0);
    const QString pdf = Dir.filePath(QStringLiteral("x.pdf"));
    for (const QStringList &output : {QStringList{QStringLiteral("--pdf"), pdf},
                                      QStringList{QStringLiteral("--png"), Dir.filePath(QStringLiteral("png"))}}) {
        SCOPED_TRACE(output.first().toStdString());
        const ToolRun run =
            RunTool(QStringList{QStringLiteral("build"), tpl, QStringLiteral("--time-limit"), QStringLiteral("1")} + output);
        EXPECT_EQ(run.Code, 1) << run.Err.toStdString();
        EXPECT_TRUE(run.Out.contains(QStringLiteral("Time limit of 1 seconds spent"))) << run.Out.toStdString();
        EXPECT_TRUE(run.Out.contains(QStringLiteral("line 3"))) << run.Out.toStdString();
    }
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("png/page-1.png"))));
    // The preview's window runs the handler as it paints the page: the
    // command ends with the handler's error instead of a picture.
    const QString grab = Dir.filePath(QStringLiteral("grab.png"));
    const ToolRun preview = RunTool({QStringLiteral("preview"), tpl, QStringLiteral("--time-limit"), QStringLiteral("1"),
                                     QStringLiteral("--grab"), grab});
    EXPECT_EQ(preview.Code, 1) << preview.Err.toStdString();
    EXPECT_TRUE(preview.Out.contains(QStringLiteral("Time limit of 1 seconds spent"))) << preview.Out.toStdString();
    EXPECT_FALSE(QFile::exists(grab));
}

TEST_F(HeadlessTrust, TemplatesWithoutAScriptEndWithTheirError)
{
    ASSERT_TRUE(DQToolBuilt());
    const struct
    {
        const char *Name;
        void (*Make)(TDQReport &);
        const char *Error;
    } cases[] = {
        {"a data set of 2,147,483,647 records",
         [](TDQReport &r) {
             templateparts::Band<TDQBandMasterData>(templateparts::AddPage(r), QStringLiteral("M"), 0,
                                                    QStringLiteral("[_DQ_Line]"))
                 ->SetDataSetName(QStringLiteral("2147483647"));
         },
         "Time limit of 1 seconds spent: the build was stopped while"},
        {"sub-reports nested 30 deep, each printed twice",
         [](TDQReport &r) {
             std::vector<TDQReportPage *> pages;
             for (int i = 0; i < 30; ++i)
                 pages.push_back(templateparts::AddPage(r));
             for (int i = 0; i < 30; ++i) {
                 templateparts::Band<TDQBandMasterData>(pages[size_t(i)], QStringLiteral("M%1").arg(i), 0,
                                                        QStringLiteral("x"))
                     ->SetDataSetName(QStringLiteral("2"));
                 if (i + 1 < 30)
                     templateparts::AddSubReport(pages[size_t(i)], i + 1, dqstChild, 40, 0, 30, 10);
             }
         },
         "Time limit of 1 seconds spent: the build was stopped while"},
        {"child bands A and B, each the other's child",
         [](TDQReport &r) {
             TDQReportPage *page = templateparts::AddPage(r);
             auto *m = templateparts::Band<TDQBandMasterData>(page, QStringLiteral("M"), 0, QStringLiteral("m"));
             m->SetDataSetName(QStringLiteral("1"));
             m->SetChildBandName(QStringLiteral("A"));
             templateparts::Band<TDQBandChild>(page, QStringLiteral("A"), 20, QStringLiteral("a"))
                 ->SetChildBandName(QStringLiteral("B"));
             templateparts::Band<TDQBandChild>(page, QStringLiteral("B"), 40, QStringLiteral("b"))
                 ->SetChildBandName(QStringLiteral("A"));
         },
         "Child bands form a cycle"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString tpl = Dir.filePath(QStringLiteral("t%1.dqf").arg(++Made));
        {
            TDQReport r;
            c.Make(r);
            r.SaveToFile(tpl);
        }
        const ToolRun run = RunTool({QStringLiteral("build"), tpl, QStringLiteral("--time-limit"), QStringLiteral("1")});
        EXPECT_EQ(run.Code, 1) << run.Err.toStdString();
        EXPECT_TRUE((run.Out + run.Err).contains(QLatin1String(c.Error))) << (run.Out + run.Err).toStdString();
    }
}

// The row's handler clears its own event (the "run once" pattern): the
// handler runs to its end on the binding it started with, and the build
// prints the row.
TEST_F(HeadlessTrust, AHandlerThatClearsItsOwnEventRunsToItsEnd)
{
    ASSERT_TRUE(DQToolBuilt());
    const QString tpl = Template(QStringLiteral("var Log: String;\n"
                                                "procedure Event(Sender: TObject);\n"
                                                "var k: Integer;\n"
                                                "begin\n"
                                                "  k := 1;\n"
                                                "  M.OnBeforePrint := nil;\n"
                                                "  k := k + 1;\n"
                                                "  Log := Log + 'ran ' + IntToStr(k);\n"
                                                "end;\n"
                                                "begin\n"
                                                "  Log := '';\n"
                                                "end."),
                                 true);
    const ToolRun run = RunTool({QStringLiteral("build"), tpl, QStringLiteral("--dump")});
    ASSERT_EQ(run.Code, 0) << (run.Out + run.Err).toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Text=row"))) << run.Out.toStdString();
}

// A script font height past what a page keeps is kept there at the
// largest font a page holds: the page written reads back (the dump reads
// the prepared pages as written) instead of being lost as damaged.
TEST_F(HeadlessTrust, AFontHeightPastWhatAPageKeepsIsKeptAtTheLargest)
{
    ASSERT_TRUE(DQToolBuilt());
    for (const char *height : {"-2184", "-2185", "2185", "2147483647", "-2147483647"}) {
        SCOPED_TRACE(height);
        const QString tpl = Template(QStringLiteral("begin\n  Memo1.Font.Height := %1;\nend.").arg(QLatin1String(height)));
        const ToolRun run = RunTool({QStringLiteral("build"), tpl, QStringLiteral("--dump")});
        EXPECT_EQ(run.Code, 0) << (run.Out + run.Err).toStdString();
        EXPECT_TRUE(run.Out.contains(QStringLiteral("Text=row"))) << run.Out.toStdString();
    }
}

// No one answers a window in the headless preview: a script that waits
// for an input box or a modal form ends at once with an error naming its
// line, and each message box says on standard error what it was answered.
TEST_F(HeadlessTrust, ThePreviewRefusesWhatWaitsForAPersonAndTellsTheBoxesAnswers)
{
    ASSERT_TRUE(DQToolBuilt());
    const QString grab = Dir.filePath(QStringLiteral("grab.png"));
    const struct
    {
        const char *Name;
        const char *Script;
        const char *Error;
    } cases[] = {
        {"modal form", "var f: TForm;\nbegin\n  f := TForm.Create(nil);\n  f.ShowModal;\nend.",
         "A modal form waits for a person to answer it"},
        {"input box", "var s: String;\nbegin\n  s := 'a';\n  InputQuery('c', 'p', s);\nend.",
         "An input box waits for a person to answer it"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const ToolRun run = RunTool({QStringLiteral("preview"), Template(QString::fromUtf8(c.Script)),
                                     QStringLiteral("--time-limit"), QStringLiteral("5"), QStringLiteral("--grab"), grab});
        EXPECT_EQ(run.Code, 1) << (run.Out + run.Err).toStdString();
        EXPECT_TRUE(run.Out.contains(QLatin1String(c.Error))) << run.Out.toStdString();
        EXPECT_TRUE(run.Out.contains(QStringLiteral("line 4"))) << run.Out.toStdString();
        EXPECT_FALSE(QFile::exists(grab));
    }

    const QString boxes = Template(QStringLiteral("begin\n"
                                                  "  ShowMessage('开始打印');\n"
                                                  "  if MessageDlg('继续?', mtConfirmation, [mbYes, mbNo], 0) = mrCancel then\n"
                                                  "    Memo1.Memo.Text := 'cancelled';\n"
                                                  "end."));
    const ToolRun run = RunTool({QStringLiteral("preview"), boxes, QStringLiteral("--grab"), grab});
    EXPECT_EQ(run.Code, 0) << (run.Out + run.Err).toStdString();
    EXPECT_TRUE(run.Err.contains(QStringLiteral("message box \"开始打印\""))) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QStringLiteral("message box \"继续?\""))) << run.Err.toStdString();
    EXPECT_EQ(run.Err.count(QStringLiteral("answered Cancel")), 2) << run.Err.toStdString();
    EXPECT_TRUE(QFile::exists(grab));
}
