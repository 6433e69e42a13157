// dqtool is two programs: the windowless commands run in `dqtool` itself,
// the window commands in `dqtool-ui` beside it, which `dqtool` starts with
// the same command line.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/core/Resources.h"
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

DqtoolProgramsRun RunDqtoolAt(const QString &Program, const QStringList &Args)
{
    QProcess p;
    p.setProcessEnvironment(DqtoolProgramsEnvironment());
    p.start(Program, Args);
    p.waitForFinished(60000);
    return DqtoolProgramsRun{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                             QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// A window command given to dqtool opens its window in the UI program: the
// print dialog drawn offscreen lands in the PNG, and the designer's help is
// the designer's usage.
TEST(DqtoolPrograms, WindowCommandsRunThroughDqtool)
{
    const QString dir = QCoreApplication::applicationDirPath();
    if (!QFileInfo::exists(dir + QStringLiteral("/dqtool")) || !QFileInfo::exists(dir + QStringLiteral("/dqtool-ui")))
        GTEST_SKIP() << "dqtool is not built";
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
    if (!QFileInfo::exists(dir + QStringLiteral("/dqtool")))
        GTEST_SKIP() << "dqtool is not built";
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
    if (!QFileInfo::exists(dir + QStringLiteral("/dqtool")) || !QFileInfo::exists(dir + QStringLiteral("/dqtool-ui")))
        GTEST_SKIP() << "dqtool is not built";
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
