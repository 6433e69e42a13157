#pragma once
// Shared helpers of the interpreter tests: a program with an Echo function
// that collects output lines, and runners that report the error raised.
#include <QString>
#include <QStringList>
#include <optional>

#include "report/interp/InterpreterUnit.h"
#include "report/interp/ScriptException.h"

// Lines written by Echo during the current test.
QStringList &EchoLines();

// Registers the System functions, exception classes and Echo once.
void EnsureScriptSystem();

struct TRunResult
{
    Variant Value;
    int Code = -100; // -100: no error; 0: an exception that is not an interpreter error
    QString Message;
    QString Text; // an interpreter error's message before unit and line were added
    int Pos = -1;
    int Line = -1;
};

// Runs Source as TInterpreterProgram.Run does.
TRunResult RunScript(const QString &Source, TInterpreterProgram *Program = nullptr);

// Scripts may call shared libraries while it lives (as a user who turned
// the setting on); refused again afterwards.
struct TAllowExternals
{
    TAllowExternals() { SetInterpreterExternalsPolicy([] { return true; }); }
    ~TAllowExternals() { SetInterpreterExternalsPolicy(nullptr); }
    TAllowExternals(const TAllowExternals &) = delete;
    TAllowExternals &operator=(const TAllowExternals &) = delete;
};

// Value of a unit variable after a run.
Variant UnitVar(TInterpreterProgram &Program, const QString &Name);

// A script unit T whose procedure main has the given declarations and body.
inline QString Unit(const QString &decls, const QString &body)
{
    return "unit T;\n" + decls + "\nprocedure main;\n" + body + "\nend.";
}
