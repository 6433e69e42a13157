// The script tool as a whole process: it starts without a GUI application
// and makes one when a script first needs it, so a script that measures and
// draws text measures what a program with its application measures; and it
// ends by its own path (the program freed, the output flushed) with the
// script's result or its error.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/bindings/BindingsTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

struct TScriptToolRun
{
    int Code = -1; // -1 when it crashed or did not finish
    QStringList Lines;
};

QString ScriptToolPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/dqscript");
}

// Runs dqscript on a unit written from Source; its exit code and the lines
// it printed.
TScriptToolRun RunScriptTool(const QString &Source)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.pas"));
    DQWriteFile(file, Source.toUtf8());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(ScriptToolPath(), {file});
    p.waitForFinished(60000);
    TScriptToolRun r;
    r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    return r;
}

const char *const MeasuringUnit = "unit M;\n"
                                  "function main: Integer;\n"
                                  "var b: TBitmap;\n"
                                  "begin\n"
                                  "  b := TBitmap.Create;\n"
                                  "  b.Width := 120;\n"
                                  "  b.Height := 30;\n"
                                  "  b.Canvas.Font.Name := 'Arial';\n"
                                  "  b.Canvas.Font.Size := 10;\n"
                                  "  Echo(b.Canvas.TextWidth('Waybill 运单 0123'));\n"
                                  "  Echo(b.Canvas.TextHeight('Wg'));\n"
                                  "  b.Canvas.TextOut(2, 2, 'Waybill');\n"
                                  "  b.Free;\n"
                                  "  Result := 7;\n"
                                  "end;\n"
                                  "end.\n";

TEST(ScriptTool, TextIsMeasuredAsInAProgramWithItsApplication)
{
    if (!QFile::exists(ScriptToolPath()))
        GTEST_SKIP() << "dqscript not built";
    const TScriptToolRun tool = RunScriptTool(QString::fromUtf8(MeasuringUnit));
    ASSERT_EQ(tool.Code, 0) << tool.Lines.join(u'\n').toStdString();
    // Here the test's own application measures the same script.
    const TBoundRun here = RunBound(QString::fromUtf8(MeasuringUnit));
    ASSERT_EQ(here.Code, -100) << here.Message.toStdString();
    ASSERT_EQ(BoundEchoLines().size(), 2);
    EXPECT_GT(BoundEchoLines()[0].toInt(), 0);
    EXPECT_EQ(tool.Lines, QStringList({BoundEchoLines()[0], BoundEchoLines()[1], QStringLiteral("= 7")}));
}

TEST(ScriptTool, ApplicationFactsAndErrorsOnTheToolsOwnWayOut)
{
    if (!QFile::exists(ScriptToolPath()))
        GTEST_SKIP() << "dqscript not built";
    // The application object is there when a script asks for it.
    const TScriptToolRun facts = RunScriptTool(QStringLiteral("unit F;\n"
                                                              "function main: Integer;\n"
                                                              "begin\n"
                                                              "  Echo(ExtractFileName(Application.ExeName));\n"
                                                              "  Echo(Screen.Fonts.Count > 0);\n"
                                                              "  Result := 0;\n"
                                                              "end;\n"
                                                              "end.\n"));
    EXPECT_EQ(facts.Code, 0);
    EXPECT_EQ(facts.Lines, QStringList({QStringLiteral("dqscript"), QStringLiteral("True"), QStringLiteral("= 0")}));
    // What the script printed before its error is out, then the error, and
    // the process says it failed.
    const TScriptToolRun failed = RunScriptTool(QStringLiteral("unit E;\n"
                                                               "function main: Integer;\n"
                                                               "begin\n"
                                                               "  Echo('before');\n"
                                                               "  raise Exception.Create('stopped');\n"
                                                               "end;\n"
                                                               "end.\n"));
    EXPECT_EQ(failed.Code, 1);
    ASSERT_EQ(failed.Lines.size(), 2) << failed.Lines.join(u'\n').toStdString();
    EXPECT_EQ(failed.Lines[0], QStringLiteral("before"));
    EXPECT_TRUE(failed.Lines[1].startsWith(QStringLiteral("ERROR "))) << failed.Lines[1].toStdString();
    EXPECT_TRUE(failed.Lines[1].contains(QStringLiteral("stopped"))) << failed.Lines[1].toStdString();
}

} // namespace
