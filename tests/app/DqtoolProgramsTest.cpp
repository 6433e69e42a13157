// dqtool is two programs: the windowless commands run in `dqtool` itself,
// the window commands in `dqtool-ui` beside it, which `dqtool` starts with
// the same command line.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/core/Resources.h"
#include "tests/support/TemplateParts.h"
#include "tests/support/TestFiles.h"

namespace {

QProcessEnvironment DqtoolProgramsEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "FONTCONFIG_FILE"})
        env.remove(QString::fromLatin1(name));
    return env;
}

struct DqtoolProgramsRun
{
    int Code = -1;
    QString Out;
    QString Err;
};

DqtoolProgramsRun RunDqtoolAt(const QString &Program, const QStringList &Args, const QString &WorkingDir = QString(),
                              const QProcessEnvironment &Env = DqtoolProgramsEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(Env);
    if (!WorkingDir.isEmpty())
        p.setWorkingDirectory(WorkingDir);
    p.start(Program, Args);
    const bool finished = DQWaitForProgram(p);
    return DqtoolProgramsRun{finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                             QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// The files under Dir, as paths relative to it, sorted.
QStringList DqtoolProgramsFilesUnder(const QString &Dir)
{
    QStringList files;
    QDirIterator it(Dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(Dir).relativeFilePath(it.next());
    files.sort();
    return files;
}

// A file's bytes with the dates a PDF document may carry blanked out.
QByteArray DqtoolProgramsComparableBytes(const QString &Path)
{
    QByteArray bytes = DQReadFile(Path);
    if (Path.endsWith(QStringLiteral(".pdf"))) {
        static const QRegularExpression date(QStringLiteral("/(CreationDate|ModDate) *\\([^)]*\\)"));
        bytes = QString::fromLatin1(bytes).replace(date, QStringLiteral("/\\1 ()")).toLatin1();
    }
    return bytes;
}

// A template whose build measures text: a stretched title band with a
// stretched, word-wrapped text object too narrow for its text.
void WriteMeasuringTemplate(const QString &Path)
{
    TDQReport r;
    TDQReportPage *page = templateparts::AddPage(r);
    page->SetName(QStringLiteral("Page1"));
    auto *title = templateparts::AddBand<TDQBandReportTitle>(page, QStringLiteral("Title"), 0, 10);
    title->SetStretched(true);
    TDQMemoView *memo = templateparts::AddMemo(
        page, title, QStringLiteral("Wrapped"),
        QStringLiteral("A line of text far too long for its narrow box, which wraps it into several lines, 汉字也一样换行"));
    memo->SetStretched(true);
    memo->SetWordWrap(true);
    r.SaveToFile(Path);
}

} // namespace

// A window command given to dqtool opens its window in the UI program: the
// print dialog drawn offscreen lands in the PNG, and the designer's help is
// the designer's usage.
TEST(DqtoolPrograms, WindowCommandsRunThroughDqtool)
{
    const QString dir = QCoreApplication::applicationDirPath();
    ASSERT_TRUE(QFileInfo::exists(dir + QStringLiteral("/dqtool")) && QFileInfo::exists(dir + QStringLiteral("/dqtool-ui")))
        << "dqtool or dqtool-ui is not built beside the test";
    QTemporaryDir tmp;
    const QString png = QDir(tmp.path()).filePath(QStringLiteral("print.png"));
    const DqtoolProgramsRun dialog =
        RunDqtoolAt(dir + QStringLiteral("/dqtool"), {QStringLiteral("dialog"), QStringLiteral("print"), QStringLiteral("--grab"), png});
    ASSERT_EQ(dialog.Code, 0) << dialog.Err.toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 100);
    EXPECT_GT(image.height(), 100);

    const DqtoolProgramsRun help =
        RunDqtoolAt(dir + QStringLiteral("/dqtool"), {QStringLiteral("designer"), QStringLiteral("--help")});
    EXPECT_EQ(help.Code, 0) << help.Err.toStdString();
    EXPECT_TRUE(help.Out.startsWith(QStringLiteral("usage: dqtool designer FILE"))) << help.Out.toStdString();

    // Both programs list the same commands.
    const DqtoolProgramsRun plain = RunDqtoolAt(dir + QStringLiteral("/dqtool"), {QStringLiteral("help")});
    const DqtoolProgramsRun ui = RunDqtoolAt(dir + QStringLiteral("/dqtool-ui"), {QStringLiteral("help")});
    EXPECT_EQ(plain.Code, 0);
    EXPECT_TRUE(plain.Out.contains(QStringLiteral("\n  designer FILE"))) << plain.Out.toStdString();
    EXPECT_EQ(plain.Out, ui.Out);
}

// dqtool without its UI program beside it still runs the windowless
// commands, and says which program a window command lacks.
TEST(DqtoolPrograms, WindowCommandWithoutTheUiProgramSaysSo)
{
    const QString dir = QCoreApplication::applicationDirPath();
    ASSERT_TRUE(QFileInfo::exists(dir + QStringLiteral("/dqtool"))) << "dqtool is not built beside the test";
    QTemporaryDir tmp;
    const QString alone = QDir(tmp.path()).filePath(QStringLiteral("dqtool"));
    ASSERT_TRUE(QFile::copy(dir + QStringLiteral("/dqtool"), alone));

    const DqtoolProgramsRun expr = RunDqtoolAt(alone, {QStringLiteral("expr"), QStringLiteral("1+2")});
    EXPECT_EQ(expr.Code, 0) << expr.Err.toStdString();
    EXPECT_TRUE(expr.Out.contains(QStringLiteral("3"))) << expr.Out.toStdString();

    const DqtoolProgramsRun designer = RunDqtoolAt(alone, {QStringLiteral("designer"), QStringLiteral("--help")});
    EXPECT_EQ(designer.Code, 1);
    EXPECT_TRUE(designer.Err.contains(QStringLiteral("cannot start"))) << designer.Err.toStdString();
    EXPECT_TRUE(designer.Err.contains(QDir(tmp.path()).filePath(QStringLiteral("dqtool-ui")))) << designer.Err.toStdString();
}

// The windowless program registers the script units on the first name of
// theirs a script looks up; the UI program registers them at start. Both
// answer alike: the same pages from templates whose scripts call into the
// units, the same values from expressions that name their functions.
TEST(DqtoolPrograms, ScriptUnitsAnswerAsWhenRegisteredAtStart)
{
    const QString dir = QCoreApplication::applicationDirPath();
    ASSERT_TRUE(QFileInfo::exists(dir + QStringLiteral("/dqtool")) && QFileInfo::exists(dir + QStringLiteral("/dqtool-ui")))
        << "dqtool or dqtool-ui is not built beside the test";
    const QString bands = DQFixturePath(QStringLiteral("dqf/bands.dqf"));
    const QList<QStringList> commands = {
        {QStringLiteral("build"), DQFixturePath(QStringLiteral("dqf/newpage-event.dqf")), QStringLiteral("--dump")},
        {QStringLiteral("build"), DQFixturePath(QStringLiteral("dqf/begin-print-page.dqf")), QStringLiteral("--dump")},
        {QStringLiteral("build"), DQResourcePath(QStringLiteral("waybill/Frwobelidan.dqf")), QStringLiteral("--dump")},
        {QStringLiteral("eval"), bands, QStringLiteral("1+2")},
        {QStringLiteral("eval"), bands, QStringLiteral("UpperCase('abc') + FormatFloat('0.00', 2.5)")},
        {QStringLiteral("eval"), bands, QStringLiteral("NoSuchFunction(1)")},
    };
    for (const QStringList &args : commands) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const DqtoolProgramsRun plain = RunDqtoolAt(dir + QStringLiteral("/dqtool"), args);
        const DqtoolProgramsRun ui = RunDqtoolAt(dir + QStringLiteral("/dqtool-ui"), args);
        EXPECT_EQ(plain.Code, ui.Code) << plain.Err.toStdString();
        EXPECT_FALSE(plain.Out.isEmpty());
        EXPECT_EQ(plain.Out, ui.Out);
    }
}

// The windowless program starts without a GUI application and makes it
// when something first needs it (text measured or drawn, a PDF document,
// the command line); the UI program makes it at start. Every kind of
// windowless command answers alike in both: the same exit code and output,
// the same files byte for byte, the same program folder and command line
// seen by an expression.
TEST(DqtoolPrograms, WindowlessCommandsAnswerAsWithTheApplicationMadeAtStart)
{
    const QString dir = QCoreApplication::applicationDirPath();
    ASSERT_TRUE(QFileInfo::exists(dir + QStringLiteral("/dqtool")) && QFileInfo::exists(dir + QStringLiteral("/dqtool-ui")))
        << "dqtool or dqtool-ui is not built beside the test";
    const QString bands = DQFixturePath(QStringLiteral("dqf/bands.dqf"));
    const QString prepared = DQFixturePath(QStringLiteral("dqp/two-pages.dqp"));
    QList<QStringList> commands = {
        {QStringLiteral("eval"), bands, QStringLiteral("1+2")},
        // Options of every Qt program are not the command's.
        {QStringLiteral("eval"), QStringLiteral("-platform"), QStringLiteral("offscreen"), bands, QStringLiteral("1+2"),
         QStringLiteral("--reverse")},
        {QStringLiteral("eval"), bands, QStringLiteral("[_DQ_ApplicationPath] + ParamStr(1) + ParamStr(3)")},
        {QStringLiteral("expr"), QStringLiteral("1+2*3")},
        {QStringLiteral("words"), QStringLiteral("money"), QStringLiteral("123.45")},
        {QStringLiteral("dump-dqf"), bands},
        {QStringLiteral("dump-dqt"), DQFixturePath(QStringLiteral("dqt/picture.dqt"))},
        {QStringLiteral("dump-dqp"), prepared},
        {QStringLiteral("dump-object"), DQFixturePath(QStringLiteral("objects/pic.bin")), QStringLiteral("--type"), QStringLiteral("1")},
        {QStringLiteral("roundtrip"), bands, QStringLiteral("again.dqf")},
        {QStringLiteral("build"), bands, QStringLiteral("--dump")},
        {QStringLiteral("build"), DQFixturePath(QStringLiteral("dqf/waybill.dqf")), QStringLiteral("--out"), QStringLiteral("built.dqp"),
         QStringLiteral("--png"), QStringLiteral("png")},
        {QStringLiteral("build"), DQFixturePath(QStringLiteral("dqf/pages.dqf")), QStringLiteral("--pdf"), QStringLiteral("built.pdf")},
        {QStringLiteral("render-object"), DQFixturePath(QStringLiteral("objects/memo-rot90.bin")), QStringLiteral("--type"),
         QStringLiteral("0"), QStringLiteral("--png"), QStringLiteral("memo.png")},
        {QStringLiteral("render-object"), DQFixturePath(QStringLiteral("objects/pic.bin")), QStringLiteral("--type"),
         QStringLiteral("1"), QStringLiteral("--png"), QStringLiteral("picture.png")},
        {QStringLiteral("print"), prepared, QStringLiteral("--pdf"), QStringLiteral("printed.pdf")},
        {QStringLiteral("export"), prepared, QStringLiteral("--filter"), QStringLiteral("text"), QStringLiteral("--out"),
         QStringLiteral("exported.txt")},
    };
    QTemporaryDir work;
    const QString measuring = QDir(work.path()).filePath(QStringLiteral("measuring.dqf"));
    WriteMeasuringTemplate(measuring);
    commands.append({QStringLiteral("build"), measuring, QStringLiteral("--dump")});
    // The print action on the sample working folder, when its maker is built.
    const QString fixtureTool = dir + QStringLiteral("/make_waybill_fixture");
    if (QFileInfo::exists(fixtureTool)) {
        QProcess p;
        p.setProcessEnvironment(DqtoolProgramsEnvironment());
        p.start(fixtureTool, {QDir(work.path()).filePath(QStringLiteral("waybill"))});
        ASSERT_TRUE(DQWaitForProgram(p));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        commands.append({QStringLiteral("waybill"), QStringLiteral("--db"), QDir(work.path()).filePath(QStringLiteral("waybill/Tavrix.db")),
                         QStringLiteral("--password"), QStringLiteral("580217"), QStringLiteral("--template"), QStringLiteral("2"),
                         QStringLiteral("--sender"), QStringLiteral("溪栎商贸"), QStringLiteral("--recipient"),
                         QStringLiteral("杭州客户"), QStringLiteral("--png"), QStringLiteral("waybill")});
    }
    for (const QStringList &args : commands) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        // Each program writes its files into a folder of its own, under
        // the same names.
        QTemporaryDir plainDir, uiDir;
        const DqtoolProgramsRun plain = RunDqtoolAt(dir + QStringLiteral("/dqtool"), args, plainDir.path());
        const DqtoolProgramsRun ui = RunDqtoolAt(dir + QStringLiteral("/dqtool-ui"), args, uiDir.path());
        EXPECT_EQ(plain.Code, 0) << plain.Out.toStdString() << plain.Err.toStdString();
        EXPECT_EQ(plain.Code, ui.Code);
        EXPECT_FALSE(plain.Out.isEmpty() && ui.Out.isEmpty() && DqtoolProgramsFilesUnder(uiDir.path()).isEmpty());
        EXPECT_EQ(plain.Out.toStdString(), ui.Out.toStdString());
        const QStringList files = DqtoolProgramsFilesUnder(plainDir.path());
        EXPECT_EQ(files, DqtoolProgramsFilesUnder(uiDir.path()));
        for (const QString &file : files) {
            SCOPED_TRACE(file.toStdString());
            const QByteArray bytes = DqtoolProgramsComparableBytes(QDir(plainDir.path()).filePath(file));
            EXPECT_FALSE(bytes.isEmpty());
            EXPECT_TRUE(bytes == DqtoolProgramsComparableBytes(QDir(uiDir.path()).filePath(file))) << "the files differ";
        }
    }
}

// A command that measures and draws no text makes no GUI application: it
// runs where no window system can be had (a platform that does not exist),
// while one that draws text cannot.
TEST(DqtoolPrograms, CommandsThatDrawNoTextNeedNoWindowSystem)
{
    const QString dir = QCoreApplication::applicationDirPath();
    ASSERT_TRUE(QFileInfo::exists(dir + QStringLiteral("/dqtool"))) << "dqtool is not built beside the test";
    QProcessEnvironment nowhere = DqtoolProgramsEnvironment();
    nowhere.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    const QString bands = DQFixturePath(QStringLiteral("dqf/bands.dqf"));
    const QList<QStringList> commands = {
        {QStringLiteral("eval"), bands, QStringLiteral("1+2")},
        {QStringLiteral("expr"), QStringLiteral("1+2*3")},
        {QStringLiteral("words"), QStringLiteral("money"), QStringLiteral("123.45")},
        {QStringLiteral("dump-dqf"), bands},
        {QStringLiteral("dump-dqp"), DQFixturePath(QStringLiteral("dqp/two-pages.dqp"))},
        {QStringLiteral("roundtrip"), bands, QStringLiteral("again.dqf")},
        {QStringLiteral("build"), bands, QStringLiteral("--dump")},
    };
    for (const QStringList &args : commands) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        QTemporaryDir tmp;
        const DqtoolProgramsRun run = RunDqtoolAt(dir + QStringLiteral("/dqtool"), args, tmp.path(), nowhere);
        EXPECT_EQ(run.Code, 0) << run.Out.toStdString() << run.Err.toStdString();
        EXPECT_FALSE(run.Out.isEmpty() && QDir(tmp.path()).isEmpty());
    }
    // A build that measures text makes the application on the way.
    QTemporaryDir tmp;
    const QString measuring = QDir(tmp.path()).filePath(QStringLiteral("measuring.dqf"));
    WriteMeasuringTemplate(measuring);
    EXPECT_NE(RunDqtoolAt(dir + QStringLiteral("/dqtool"), {QStringLiteral("build"), measuring, QStringLiteral("--dump")},
                          tmp.path(), nowhere)
                  .Code,
              0);
    const DqtoolProgramsRun drawn =
        RunDqtoolAt(dir + QStringLiteral("/dqtool"),
                    {QStringLiteral("render-object"), DQFixturePath(QStringLiteral("objects/memo-rot90.bin")), QStringLiteral("--type"),
                     QStringLiteral("0"), QStringLiteral("--png"), QStringLiteral("memo.png")},
                    tmp.path(), nowhere);
    EXPECT_NE(drawn.Code, 0);
}
