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

#include "report/bindings/Units.h"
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
    const bool finished = DQWaitForProgram(p);
    TScriptToolRun r;
    r.Code = finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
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
    ASSERT_TRUE(QFile::exists(ScriptToolPath())) << "dqscript is not built beside the test";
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
    ASSERT_TRUE(QFile::exists(ScriptToolPath())) << "dqscript is not built beside the test";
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


// What the tool prints for a run in this process: the echoed lines, then
// the result or the error.
QStringList ScriptToolLinesHere(const QString &Source)
{
    const TBoundRun here = RunBound(Source);
    QStringList lines = BoundEchoLines();
    if (here.Code != -100)
        lines << QStringLiteral("ERROR %1: %2").arg(here.Code).arg(here.Message);
    else if (!here.Value.IsEmpty() && !here.Value.IsNull())
        lines << QStringLiteral("= ") + BoundText(here.Value);
    return lines;
}

// The tool starts with no unit and registers them on the first lookup of
// one of their names; its census is still every unit's.
TEST(ScriptTool, CensusCountsEveryUnit)
{
    ASSERT_TRUE(QFile::exists(ScriptToolPath())) << "dqscript is not built beside the test";
    QProcess p;
    p.start(ScriptToolPath(), {QStringLiteral("--census")});
    ASSERT_TRUE(DQWaitForProgram(p));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList expected;
    for (const DQBind::TUnit *u : DQBind::Units())
        expected << DQBind::Census(*u).Text();
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts), expected);
}

// Every way a script reaches the units registered later answers in the
// tool as in a program that registered them all at start: names of the
// first units only, plain names of the later ones, a
// unit in the uses clause, members on objects of the first units whose
// names the later units use too, names both kinds of unit register, a unit
// variable named like a later unit's constant, and a name nobody knows.
TEST(ScriptTool, LaterUnitsAnswerAsRegisteredAtStart)
{
    ASSERT_TRUE(QFile::exists(ScriptToolPath())) << "dqscript is not built beside the test";
    const char *const scripts[] = {
        "unit A; function main: Integer; begin Result := clRed; end; end.",
        "unit A; function main: Integer; begin Echo(IntToStr(7)); Echo(Length('abc')); Result := Ord('A'); end; end.",
        "unit A; uses Graphics, Forms; function main: Integer; begin Echo(IntToStr(3)); Result := 1; end; end.",
        "unit A; function main: Integer; var s: TStringList; begin s := TStringList.Create; s.Add('x'); "
        "s.Add('y'); Echo(s.Count); Echo(s[1]); Echo(s.CommaText); s.Free; Result := 0; end; end.",
        "unit A; function main: Integer; var r: TRect; begin r := Rect(1, 2, 3, 4); Echo(r.Right); "
        "Echo(Point(5, 6).Y); Result := 0; end; end.",
        "unit A; var clRed: Integer; function main: Integer; begin clRed := 5; Result := clRed; end; end.",
        "unit A; function main: Integer; begin Result := NoSuchName + 1; end; end.",
        "unit A; function Add(a, b: Integer): Integer; begin Result := a + b; end; "
        "function Count: Integer; begin Result := 4; end; "
        "function main: Integer; begin Echo(Count); Result := Add(2, 3); end; end.",
        "unit A; function main: Integer; var f: TFont; begin f := TFont.Create; f.Size := 11; Echo(f.Size); "
        "f.Free; Result := mrOk; end; end.",
    };
    for (const char *script : scripts) {
        SCOPED_TRACE(script);
        const QString source = QString::fromUtf8(script);
        const QStringList here = ScriptToolLinesHere(source);
        const TScriptToolRun tool = RunScriptTool(source);
        EXPECT_EQ(tool.Lines, here);
        EXPECT_EQ(tool.Code, here.last().startsWith(QStringLiteral("ERROR ")) ? 1 : 0);
    }
}

} // namespace
