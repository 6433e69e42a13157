// dqtool waybill: the print action against a database, written to files.
#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>

#include "platform/core/Resources.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "tests/app/AppFixture.h"
#include "tests/support/TestFiles.h"
#include "tools/dqtool/WaybillCommands.h"

namespace {

// The environment of a shell on a machine without a display, and without
// the font table the test process set up for itself.
QProcessEnvironment HeadlessEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen choice must come from the started program itself, so a QT_QPA_PLATFORM set for
    // the test run may not reach it. Removing a variable that is not set does nothing, so the list
    // holds on every machine.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "FONTCONFIG_FILE"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// Each test gets a new directory and database: node 1 with a template, node 2 without one, one
// sender and one recipient with an address each. Tests call the tool in this process through Run,
// or start the built program on the same database file.
class WaybillTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The connection and database are locals, so both are gone when SetUp returns and before a
        // test has the tool open the file by its path.
        TDBConnection conn;
        TAppDatabase db(conn, FDir.path());
        // A fatal failure here keeps the test body from running, so no test works on a half-filled
        // database.
        ASSERT_EQ(db.Start().Kind, TStartupResult::Created);
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.SaveTemplate(1, SampleTemplate());
        // This node gets no SaveTemplate on purpose: the "node without template" case in
        // FailuresSayWhatIsWrong depends on it.
        db.InsertNode(TTreeTable(), 2, 0, QStringLiteral("空"));
        // The returned id ties the address to its customer. The tests pass the names given here to
        // --sender and --recipient, so a change of name has to be made there too.
        const int64_t s = db.SaveCustomer(std::nullopt, QStringLiteral("寄件人"), true);
        db.AppendAddress(s, TAddress{QStringLiteral("张三"), {}, {}, QStringLiteral("0200"), {}, {},
                                     QStringLiteral("南京路1号"), {}});
        const int64_t r = db.SaveCustomer(std::nullopt, QStringLiteral("收件人"), false);
        // The brackets in the street are deliberate. WritesTheFilledPage expects them unchanged in
        // the prepared page, which shows that address text is printed as typed.
        db.AppendAddress(r, TAddress{QStringLiteral("李四"), {}, {}, QStringLiteral("0571"), {}, {},
                                     QStringLiteral("西湖路[2]号"), {}});
    }

    // Puts the database and its password before the test's own arguments and returns the tool's
    // exit code. Both texts are emptied first, so FOut and FErr hold the last run only; a test
    // that needs an earlier message must check it before running again.
    int Run(QStringList args)
    {
        FOut.clear();
        FErr.clear();
        QTextStream out(&FOut), err(&FErr);
        args = QStringList{QStringLiteral("--db"), Path(QStringLiteral("Tavrix.db")), QStringLiteral("--password"),
                           QStringLiteral("580217")} +
               args;
        return DQToolWaybill(args, out, err);
    }

    QString Path(const QString &name) const { return QDir(FDir.path()).filePath(name); }

    // Declared first, so it is constructed before the other members and destroyed after them, and
    // is in place for all of SetUp and the test.
    TFakePrinterSystem FPrinters;
    QTemporaryDir FDir;
    QString FOut, FErr;
};

TEST_F(WaybillTool, WritesTheFilledPage)
{
    ASSERT_EQ(Run({QStringLiteral("--template"), QStringLiteral("1"), QStringLiteral("--sender"),
                   QStringLiteral("寄件人"), QStringLiteral("--recipient"), QStringLiteral("收件人"),
                   QStringLiteral("--field"), QStringLiteral("6=13800000000"), QStringLiteral("--png"),
                   Path(QStringLiteral("png"))}),
              0)
        << FErr.toStdString();
    QImage page(Path(QStringLiteral("png/waybill-1.png")));
    // The size follows from the 2100 by 1200 page checked below, in tenths of a millimetre, at 96
    // dots per inch: 2100 / 254 * 96 = 793.7 and 1200 / 254 * 96 = 453.5, rounded to 794 and 454.
    // A picture that is missing or can't be read has size 0 by 0, so it fails here as well.
    ASSERT_EQ(page.size(), QSize(794, 454));

    ASSERT_EQ(Run({QStringLiteral("--template"), QStringLiteral("1"), QStringLiteral("--sender"),
                   QStringLiteral("寄件人"), QStringLiteral("--recipient"), QStringLiteral("收件人"),
                   QStringLiteral("--pdf"), Path(QStringLiteral("w.pdf"))}),
              0)
        << FErr.toStdString();
    // The PDF is the page as it prints: the template says not to print the
    // scanned waybill, and a template that says otherwise gets it printed.
    const QByteArray pdf = DQReadFile(Path(QStringLiteral("w.pdf")));
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    // This is the entry that marks an image object in a PDF. Finding none proves something only
    // because the same search succeeds on scan.pdf below; keep the two checks together.
    EXPECT_FALSE(pdf.contains("/Subtype /Image"));
    {
        TDQReport withScan;
        ASSERT_TRUE(withScan.LoadFromFile(QDir(DQResourceDir()).filePath(QStringLiteral("waybill/Frwobelidan.dqf"))));
        EXPECT_TRUE(withScan.FPrintbackgroundPicture);
        // False is the value that gets the scan printed here. The check above pins the shipped
        // template at true, so this is a real change and not a repeat of what the file already
        // says.
        withScan.FPrintbackgroundPicture = false;
        withScan.SaveToFile(Path(QStringLiteral("scan.dqf")));
    }
    ASSERT_EQ(Run({QStringLiteral("--template"), QStringLiteral("1"), QStringLiteral("--sender"),
                   QStringLiteral("寄件人"), QStringLiteral("--recipient"), QStringLiteral("收件人"),
                   QStringLiteral("--dqf"), Path(QStringLiteral("scan.dqf")), QStringLiteral("--pdf"),
                   Path(QStringLiteral("scan.pdf"))}),
              0)
        << FErr.toStdString();
    EXPECT_TRUE(DQReadFile(Path(QStringLiteral("scan.pdf"))).contains("/Subtype /Image"));

    ASSERT_EQ(Run({QStringLiteral("--template"), QStringLiteral("1"), QStringLiteral("--sender"),
                   QStringLiteral("寄件人"), QStringLiteral("--recipient"), QStringLiteral("收件人"),
                   QStringLiteral("--out"), Path(QStringLiteral("w.dqp"))}),
              0)
        << FErr.toStdString();
    TDQReport report;
    ASSERT_TRUE(report.LoadPreparedReport(Path(QStringLiteral("w.dqp"))));
    const QStringList dump = DQDumpEndPages(&report);
    // Fatal, because the lines below index into the list and would read past the end of a shorter
    // one.
    ASSERT_EQ(dump.size(), 15);
    EXPECT_EQ(dump[0], QStringLiteral("Page=1 Paper=256 Width=2100 Height=1200 Orientation=0"));
    // Index 2 + 3 is dump[5], the line shown on failure. The text must stand at the end of the
    // line, so anything added after the address fails too.
    EXPECT_TRUE(dump[2 + 3].endsWith(QStringLiteral(" Text=西湖路[2]号"))) << dump[5].toStdString();
}

TEST_F(WaybillTool, FailuresSayWhatIsWrong)
{
    const QString png = Path(QStringLiteral("png"));
    struct Case
    {
        const char *name;
        QStringList args;
        QString message;
    };
    // The cases also fix the order of the checks, since several lack more than one thing. Node 2
    // is reported although no sender is given, the unknown sender although the recipient is
    // missing too, and a missing output or a bad field before the missing customers. Field 7 is
    // used because it falls in the gap between 1-6 and 9-14.
    const Case cases[] = {
        {"no recipient", {"--template", "1", "--sender", "寄件人", "--png", png}, "ERROR: 请选择收件人\n"},
        {"no sender", {"--template", "1", "--recipient", "收件人", "--png", png}, "ERROR: 请选择发件人\n"},
        {"node without template", {"--template", "2", "--png", png}, "ERROR: 节点 2 没有快递单模板\n"},
        {"unknown customer", {"--template", "1", "--sender", "无", "--png", png}, "ERROR: 找不到客户“无”的地址\n"},
        {"no output", {"--template", "1"}, "ERROR: give one of --png DIR, --pdf FILE, --out FILE.dqp\n"},
        {"bad field", {"--template", "1", "--field", "7=x", "--png", png},
         "ERROR: --field needs N=TEXT with N one of 1-6, 9-14, not \"7=x\"\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.args), 1);
        // The whole text is compared, line end included, so a second message or a changed wording
        // fails. The checks are not fatal, so one bad case leaves the rest to run under their own
        // names.
        EXPECT_EQ(FErr, c.message);
    }
    QTextStream out(&FOut), err(&FErr);
    // FErr still holds the last case's message, and new text would be added after it, where
    // startsWith would not see it.
    FErr.clear();
    // Called directly because Run puts the right password into every command line.
    EXPECT_EQ(DQToolWaybill({QStringLiteral("--db"), Path(QStringLiteral("Tavrix.db")), QStringLiteral("--password"),
                             QStringLiteral("x"), QStringLiteral("--template"), QStringLiteral("1"),
                             QStringLiteral("--png"), png},
                            out, err),
              1);
    EXPECT_TRUE(FErr.startsWith(QStringLiteral("ERROR: 密码错误"))) << FErr.toStdString();
    // Covers all the failures so far: none of them may leave even the output directory behind.
    EXPECT_FALSE(QFileInfo::exists(png));

    // Damage is not a wrong password.
    QByteArray zeroed = DQReadFile(Path(QStringLiteral("Tavrix.db")));
    // Replaces 64 bytes with 64, so the file keeps its length and only its start is damaged. Run
    // then gives the right password, so the message has to come from the damage.
    zeroed.replace(0, 64, QByteArray(64, '\0'));
    DQWriteFile(Path(QStringLiteral("Tavrix.db")), zeroed);
    FErr.clear();
    EXPECT_EQ(Run({QStringLiteral("--template"), QStringLiteral("1"), QStringLiteral("--png"), png}), 1);
    EXPECT_TRUE(FErr.startsWith(QStringLiteral("ERROR: 数据库文件已损坏"))) << FErr.toStdString();
}

// The built tool run from a shell, without the font table the test process
// set up for itself, draws the same page as the tool does in here.
TEST_F(WaybillTool, FromAShellTheToolDrawsWithTheProgramsFonts)
{
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/dqtool");
    ASSERT_TRUE(QFileInfo::exists(tool)) << "dqtool is not built beside the test";
    // One list serves both runs, so a difference between the pictures comes from the process they
    // were drawn in and not from the data.
    const QStringList args = {QStringLiteral("--template"), QStringLiteral("1"), QStringLiteral("--sender"),
                              QStringLiteral("寄件人"), QStringLiteral("--recipient"), QStringLiteral("收件人"),
                              QStringLiteral("--field"), QStringLiteral("3=0755-86001234 13800138000")};
    ASSERT_EQ(Run(args + QStringList{QStringLiteral("--png"), Path(QStringLiteral("here"))}), 0) << FErr.toStdString();
    QProcess p;
    p.setProcessEnvironment(HeadlessEnvironment());
    // The program needs the command name, which DQToolWaybill does not take, and the database
    // arguments that Run adds for calls in this process. The picture goes to its own directory so
    // that it can't replace the one to compare with.
    p.start(tool, QStringList{QStringLiteral("waybill"), QStringLiteral("--db"), Path(QStringLiteral("Tavrix.db")),
                              QStringLiteral("--password"), QStringLiteral("580217")} +
                      args + QStringList{QStringLiteral("--png"), Path(QStringLiteral("shell"))});
    ASSERT_TRUE(DQWaitForProgram(p));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QImage here(Path(QStringLiteral("here/waybill-1.png")));
    const QImage shell(Path(QStringLiteral("shell/waybill-1.png")));
    // Two null images compare equal, so without this check two unreadable files would pass. If
    // only the second is null, the comparison itself fails.
    ASSERT_FALSE(here.isNull());
    EXPECT_TRUE(here == shell) << "the pages differ";
}

// Every entry point that builds a report runs a template's script with the
// units the waybill program registers at start-up: the tool's print action
// and its plain build fill the same memo from IntToStr and FormatFloat.
TEST_F(WaybillTool, TemplateScriptsRunWithTheProgramsUnitsInEveryEntryPoint)
{
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/dqtool");
    ASSERT_TRUE(QFileInfo::exists(tool)) << "dqtool is not built beside the test";
    {
        TDQReport scripted;
        ASSERT_TRUE(scripted.LoadFromFile(QDir(DQResourceDir()).filePath(QStringLiteral("waybill/Frwobelidan.dqf"))));
        // The script fills the memo from the two functions alone, so the expected text can't come
        // from the database or the template.
        scripted.Script()->SetText(QStringLiteral("begin\n"
                                                  "  memo13.Memo.Text := IntToStr(6 * 7) + ' ' + FormatFloat('0.00', 3.5);\n"
                                                  "end."));
        scripted.SaveToFile(Path(QStringLiteral("scripted.dqf")));
    }
    const QString dqf = Path(QStringLiteral("scripted.dqf"));
    // 6 * 7 gives 42 and 3.5 in the format 0.00 gives 3.50, joined by one space.
    const QString expected = QStringLiteral("Text=42 3.50");
    // Runs the built program and returns its standard output. The checks inside are EXPECT because
    // the fatal ones return without a value, which a function returning QString does not allow.
    auto run = [&](const QStringList &args) {
        QProcess p;
        p.setProcessEnvironment(HeadlessEnvironment());
        p.start(tool, args);
        EXPECT_TRUE(DQWaitForProgram(p));
        EXPECT_EQ(p.exitCode(), 0) << args.join(u' ').toStdString() << ": "
                                   << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QStringList waybill = {QStringLiteral("waybill"), QStringLiteral("--db"), Path(QStringLiteral("Tavrix.db")),
                                 QStringLiteral("--password"), QStringLiteral("580217"), QStringLiteral("--template"),
                                 QStringLiteral("1"), QStringLiteral("--sender"), QStringLiteral("寄件人"),
                                 QStringLiteral("--recipient"), QStringLiteral("收件人"), QStringLiteral("--dqf"), dqf};
    // The entry points: the waybill print action (prepared page, picture)
    // and the plain build.
    run(waybill + QStringList{QStringLiteral("--out"), Path(QStringLiteral("w.dqp"))});
    run(waybill + QStringList{QStringLiteral("--png"), Path(QStringLiteral("png"))});
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("png/waybill-1.png"))));
    // The plain build gets no database and no customers, so only the memo filled by the script can
    // be compared with the waybill's page.
    const QString built = run({QStringLiteral("build"), dqf, QStringLiteral("--dump")});
    EXPECT_TRUE(built.contains(expected)) << built.toStdString();
    TDQReport report;
    ASSERT_TRUE(report.LoadPreparedReport(Path(QStringLiteral("w.dqp"))));
    const QStringList dump = DQDumpEndPages(&report);
    EXPECT_TRUE(dump.filter(expected).size() == 1) << dump.join(u'\n').toStdString();
    // The same memo line in both.
    const QStringList builtLines = built.split(u'\n');
    // Whole lines are compared, so whatever else the dump says about this memo must agree as well
    // as its text. The check above found one such line in the prepared page, so the build must
    // have exactly one too.
    EXPECT_EQ(builtLines.filter(expected), dump.filter(expected));
}

// The tool's time limit covers the drawing of the waybill's page: a
// template whose OnBeginPrintPage never ends stops there, for a PDF and a
// picture alike, with the limit named.
TEST_F(WaybillTool, DrawingThePageStopsAtTheTimeLimit)
{
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/dqtool");
    ASSERT_TRUE(QFileInfo::exists(tool)) << "dqtool is not built beside the test";
    {
        TDQReport endless;
        ASSERT_TRUE(endless.LoadFromFile(QDir(DQResourceDir()).filePath(QStringLiteral("waybill/Frwobelidan.dqf"))));
        // The script's main block only assigns the handler and ends, so the report can be built.
        // The loop is entered when the page is drawn, which is the step the limit has to reach.
        endless.Script()->SetText(QStringLiteral("procedure Printing(Canvas: TCanvas; PrintRect: Variant; kx, ky: Double);\n"
                                                 "begin\n  while True do ;\nend;\n"
                                                 "begin\n  CurReport.OnBeginPrintPage := Printing;\nend."));
        endless.SaveToFile(Path(QStringLiteral("endless.dqf")));
    }
    const QStringList waybill = {QStringLiteral("waybill"), QStringLiteral("--db"), Path(QStringLiteral("Tavrix.db")),
                                 QStringLiteral("--password"), QStringLiteral("580217"), QStringLiteral("--template"),
                                 QStringLiteral("1"), QStringLiteral("--sender"), QStringLiteral("寄件人"),
                                 QStringLiteral("--recipient"), QStringLiteral("收件人"), QStringLiteral("--dqf"),
                                 Path(QStringLiteral("endless.dqf")),
                                 QStringLiteral("--time-limit"), QStringLiteral("1")};
    // The two outputs are tried one after the other with the same template and limit, each in a
    // new process, so each run has its full second.
    for (const QStringList &output : {QStringList{QStringLiteral("--pdf"), Path(QStringLiteral("w.pdf"))},
                                      QStringList{QStringLiteral("--png"), Path(QStringLiteral("png"))}}) {
        SCOPED_TRACE(output.first().toStdString());
        QProcess p;
        p.setProcessEnvironment(HeadlessEnvironment());
        p.start(tool, waybill + output);
        ASSERT_TRUE(DQWaitForProgram(p));
        EXPECT_EQ(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(err.contains(QStringLiteral("Time limit of 1 seconds spent"))) << err.toStdString();
    }
    // A run that was stopped must leave no output file that could be taken for a finished page.
    // For the picture only the file is checked, not its directory.
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("w.pdf"))));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("png/waybill-1.png"))));
}

TEST(WaybillFixtureTool, RunsWithoutADisplay)
{
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/make_waybill_fixture");
    ASSERT_TRUE(QFileInfo::exists(tool)) << "make_waybill_fixture is not built beside the test";
    QTemporaryDir dir;
    // The folder does not exist yet; the program has to create it.
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("work"));
    QProcess p;
    p.setProcessEnvironment(HeadlessEnvironment());
    p.start(tool, {folder});
    ASSERT_TRUE(DQWaitForProgram(p));
    // The exit code means something only after a normal exit, so a crash is checked for
    // separately.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("Tavrix.db"))));
    EXPECT_TRUE(QFileInfo::exists(WaybillTemplateFile(folder)));
}

// Each window command's help prints from a shell without a display (none
// is asked for), and names the one page numbering.
TEST(DqtoolHelp, WindowCommandsPrintTheirHelpWithoutADisplay)
{
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/dqtool");
    ASSERT_TRUE(QFileInfo::exists(tool)) << "dqtool is not built beside the test";
    for (const char *command : {"designer", "inspect", "editor", "preview"}) {
        SCOPED_TRACE(command);
        QProcess p;
        p.setProcessEnvironment(HeadlessEnvironment());
        p.start(tool, {QString::fromLatin1(command), QStringLiteral("--help")});
        ASSERT_TRUE(DQWaitForProgram(p));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        // The usage line must be the very first output, for example "usage: dqtool designer", so a
        // warning printed to standard output before it fails the test.
        EXPECT_TRUE(out.startsWith(QStringLiteral("usage: dqtool %1").arg(QString::fromLatin1(command))))
            << out.toStdString();
        // The preview command is left out of the check on page numbers. The name is wrapped in
        // QByteArray because comparing two plain C strings would compare their addresses.
        if (QByteArray(command) != "preview") {
            EXPECT_TRUE(out.contains(QStringLiteral("from 1"))) << out.toStdString();
        }
    }
}

} // namespace
