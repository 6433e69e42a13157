// What a script declares itself comes before the bound units' names: its
// routines, constants, variables and types hide the units' of the same
// name, on both interpreter paths and in both source forms. And the
// exception classes the units name are made, raised and caught by class.
#include <gtest/gtest.h>

#include "BindingsTestSupport.h"
#include "report/interp/InterpreterCompiled.h"

namespace {

// Runs Source on the token path (0) and the compiled path (1) and checks
// the echoed lines each time.
void ExpectBothPaths(const QString &Source, const QString &Echoed)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode ? "compiled path" : "token path");
        SetInterpreterCompiledPath(mode);
        const TBoundRun r = RunBound(Source);
        SetInterpreterCompiledPath(-1);
        EXPECT_EQ(r.Code, -100) << r.Message.toStdString();
        EXPECT_EQ(BoundEchoLines().join(u'|').toStdString(), Echoed.toStdString());
    }
}

} // namespace

TEST(ScriptScope, OwnRoutinesHideTheUnitsRoutinesOfTheSameName)
{
    // Names a user is likely to reuse, from System, SysUtils, Classes,
    // Windows, Graphics, Forms, Dialogs and the report's own unit.
    const char *names[] = {"Format",    "Trim",      "FindFirst",  "Max",        "Min",      "Inc",
                           "Beep",      "IntToStr",  "StrToInt",   "Length",     "Copy",     "Pos",
                           "UpperCase", "Round",     "Abs",        "Now",        "Date",     "FormatFloat",
                           "Point",     "Rect",      "ShowMessage", "MessageDlg", "InputBox", "RGB",
                           "Sleep",     "ExtractFileName", "DaysInMonth", "DayOfWeek", "Ord", "Chr"};
    for (const char *n : names) {
        const QString name = QString::fromLatin1(n);
        SCOPED_TRACE(n);
        // One argument, whatever the unit's routine takes.
        const QString routine = QStringLiteral("function %1(a: Integer): Integer; begin Result := a + 1000; end; ").arg(name);
        ExpectBothPaths(QStringLiteral("program P; ") + routine + QStringLiteral("begin Echo(%1(2)); end.").arg(name),
                        QStringLiteral("1002"));
        // In a unit, called by the host through its main function.
        ExpectBothPaths(QStringLiteral("unit U; ") + routine +
                            QStringLiteral("function main: Integer; begin Echo(%1(1)); end; end.").arg(name),
                        QStringLiteral("1001"));
        // Called from another routine, and without arguments.
        const QString bare = QStringLiteral("procedure %1; begin Echo('mine'); end; "
                                            "procedure Caller; begin %1; %1(); end; ")
                                 .arg(name);
        ExpectBothPaths(QStringLiteral("program P; ") + bare + QStringLiteral("begin Caller; %1; end.").arg(name),
                        QStringLiteral("mine|mine|mine"));
    }
}

TEST(ScriptScope, OwnConstantsVariablesAndTypesHideTheUnits)
{
    ExpectBothPaths(QStringLiteral("program P; const clRed = 7; MaxInt = 3; begin Echo(clRed + MaxInt); end."),
                    QStringLiteral("10"));
    ExpectBothPaths(QStringLiteral("program P; var Screen: Integer; Application: string; begin Screen := 4; "
                                   "Application := 'a'; Echo(Screen); Echo(Application); end."),
                    QStringLiteral("4|a"));
    ExpectBothPaths(QStringLiteral("program P; type TPoint = record A, B: Integer; end; var p: TPoint; "
                                   "begin p.A := 5; p.B := 6; Echo(p.A + p.B); end."),
                    QStringLiteral("11"));
    // The script's routine is the one its other routines call too.
    ExpectBothPaths(QStringLiteral("program P; function IntToStr(i: Integer): string; begin Result := 'int ' + "
                                   "FloatToStr(i); end; function Twice(i: Integer): string; begin Result := "
                                   "IntToStr(i) + IntToStr(i); end; begin Echo(Twice(7)); end."),
                    QStringLiteral("int 7int 7"));
    // A local hides the script's routine of the same name.
    ExpectBothPaths(QStringLiteral("program P; function Max(a, b: Integer): Integer; begin Result := 0; end; "
                                   "procedure T; var Max: Integer; begin Max := 9; Echo(Max); end; begin T; end."),
                    QStringLiteral("9"));
}

TEST(ScriptScope, ExceptionClassesOfTheUnitsAreMadeRaisedAndCaught)
{
    const TBoundCase cases[] = {
        {"begin try raise EConvertError.Create('bad number'); except on E: EConvertError do "
         "Echo(E.ClassName + ': ' + E.Message); end; end;",
         "EConvertError: bad number"},
        // Caught by an ancestor, and passed over by an unrelated class.
        {"begin try raise EDivByZero.Create('d'); except on E: EConvertError do Echo('no'); "
         "on E: EIntError do Echo(E.ClassName + ' ' + E.Message); end; end;",
         "EDivByZero d"},
        {"begin try raise ERangeError.Create('r'); except on E: Exception do Echo(E.ClassName); end; end;",
         "ERangeError"},
        {"begin try raise EAbort.CreateHelp('h', 4); except on E: EAbort do begin Echo(E.Message); "
         "Echo(E.HelpContext); end; end; end;",
         "h|4"},
        {"begin try raise EIntOverflow.CreateRes(45000); except on E: EIntError do Echo(E.Message); end; end;",
         "查找文本"},
        {"begin try raise EDatabaseError.Create('db'); except on E: Exception do Echo(E.ClassName + ' ' + "
         "E.Message); end; end;",
         "EDatabaseError db"},
        {"var e: Exception; begin e := EConvertError.Create('m'); Echo(e.InheritsFrom(Exception)); "
         "Echo(e.InheritsFrom(EIntError)); Echo(e.ClassName); e.Free; end;",
         "True|False|EConvertError"},
        // Not caught inside: the class and message reach the host.
        {"begin raise ERangeError.Create('out'); end;", nullptr, 0, "out"},
        {"begin EConvertError.CreateFmt('m', ['x']); end;", nullptr, 2, "CreateFmt"},
    };
    RunBoundCases(cases, std::size(cases));
    const TBoundRun r = RunBound(QStringLiteral("begin raise ERangeError.Create('out'); end;"));
    EXPECT_EQ(r.ClassName, QStringLiteral("ERangeError"));
}

// Every runtime unit a Pascal program names in its uses clause is there.
TEST(ScriptScope, UsesNamesEveryRuntimeUnit)
{
    for (const char *unit : {"System", "SysUtils", "Classes", "Windows", "Graphics", "Types", "Db", "Forms",
                             "Dialogs"}) {
        SCOPED_TRACE(unit);
        ExpectBothPaths(QStringLiteral("program P; uses %1; begin Echo(ftString + 1); end.").arg(QLatin1String(unit)),
                        QStringLiteral("2"));
    }
    ExpectBothPaths(QStringLiteral("program P; uses SysUtils, Classes, Db; begin Echo(IntToStr(ftInteger)); end."),
                    QStringLiteral("3"));
}
