/*
 * Runs a script for a test and gathers its outcome. EnsureScriptSystem registers the system
 * library and the test functions once in the global adapter, Echo collects output in a shared
 * list, and RunScript turns a run or its exception into a TRunResult.
 */
#include "ScriptTestSupport.h"

#include "platform/core/SysUtils.h"

QStringList &EchoLines()
{
    static QStringList lines;
    return lines;
}

namespace {

void Echo(Variant &, TInterpreterArgs &Args)
{
    const Variant &v = Args.Values[0];
    if (v.Type() == varDouble)
        EchoLines() << FloatToStr(v.AsDouble());
    else if (v.Type() == varBoolean)
        EchoLines() << (v.AsBoolean() ? "True" : "False");
    else
        EchoLines() << VarToStr(v);
}

// IntToStr and FloatToStr as the SysUtils unit of the script bindings gives
// them, so that scripts of these tests can turn numbers into texts.
void SysIntToStr(Variant &Value, TInterpreterArgs &Args)
{
    Value = Variant(IntToStr(Args.Values[0].AsInt64()));
}

void SysFloatToStr(Variant &Value, TInterpreterArgs &Args)
{
    Value = Variant(FloatToStr(Args.Values[0].AsDouble()));
}

} // namespace

void EnsureScriptSystem()
{
    static bool done = false;
    if (done)
        return;
    // Registration happens once per process, because the global adapter outlives the single test.
    done = true;
    RegisterInterpreterSystem(GlobalInterpreterAdapter());
    GlobalInterpreterAdapter()->AddFunction("System", "Echo", Echo, 1, TypeArray({0}), 0);
    GlobalInterpreterAdapter()->AddFunction("SysUtils", "IntToStr", SysIntToStr, 1, TypeArray({0}), varUString);
    GlobalInterpreterAdapter()->AddFunction("SysUtils", "FloatToStr", SysFloatToStr, 1, TypeArray({0}), varUString);
}

TRunResult RunScript(const QString &Source, TInterpreterProgram *Program)
{
    EnsureScriptSystem();
    EchoLines().clear();
    TInterpreterProgram local;
    // A caller's program stays readable after the run; the local one is gone on return.
    TInterpreterProgram &p = Program ? *Program : local;
    p.SetSource(Source);
    TRunResult r;
    try {
        p.Run();
        r.Value = p.VResult();
    } catch (const EInterpreterError &e) {
        r.Code = e.FErrCode;
        r.Message = e.Message();
        r.Text = e.FErrMessage;
        r.Pos = e.FErrPos;
        r.Line = e.FErrLine;
    } catch (const std::exception &e) {
        r.Code = 0;
        r.Message = ExceptionMessage(e);
    }
    return r;
}

Variant UnitVar(TInterpreterProgram &Program, const QString &Name)
{
    TInterpreterVar *v = Program.Adapter()->SrcVarList().FindVar(QString(), Name);
    // Returns an empty Variant for an unknown name.
    return v ? v->Value : Variant();
}
