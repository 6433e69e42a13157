#pragma once
// Scripts run through the real interpreter with every bound unit registered
// as the report unit's start-up registers them, plus Echo (a line of output).
#include <QStringList>

#include "platform/core/SysUtils.h"
#include "report/bindings/Units.h"
#include "report/engine/ReportUnit.h"
#include "report/interp/InterpreterUnit.h"

inline QStringList &BoundEchoLines()
{
    static QStringList lines;
    return lines;
}

inline void BoundEcho(Variant &, TInterpreterArgs &Args)
{
    const Variant &v = Args.Values[0];
    if (v.Type() == varBoolean)
        BoundEchoLines() << (v.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False"));
    else if (v.Type() == varDouble)
        BoundEchoLines() << FloatToStr(v.AsDouble());
    else
        BoundEchoLines() << VarToStr(v);
}

// The report unit started (it registers the bindings through the hook the
// test main filled) and Echo registered, once.
inline void EnsureBoundUnits()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    DQInitReportUnit();
    GlobalInterpreterAdapter()->AddFunction(QStringLiteral("System"), QStringLiteral("Echo"), BoundEcho, 1,
                                            TypeArray({0}), 0);
}

struct TBoundRun
{
    Variant Value;
    int Code = -100; // -100: no error; 0: an exception that is no interpreter error
    QString Message;
    QString ClassName; // of the exception
};

// Runs Source (a program, a block or one expression) and reports its value
// or the error it raised.
inline TBoundRun RunBound(const QString &Source, TInterpreterProgram *Program = nullptr)
{
    EnsureBoundUnits();
    BoundEchoLines().clear();
    TInterpreterProgram local;
    TInterpreterProgram &p = Program ? *Program : local;
    p.SetSource(Source);
    TBoundRun r;
    try {
        p.Run();
        r.Value = p.VResult();
    } catch (const EInterpreterError &e) {
        r.Code = e.FErrCode;
        r.Message = e.Message();
        r.ClassName = QStringLiteral("EInterpreterError");
    } catch (const Exception &e) {
        r.Code = 0;
        r.Message = e.Message();
        r.ClassName = QString::fromLatin1(e.ClassName());
    } catch (const std::exception &e) {
        r.Code = 0;
        r.Message = ExceptionMessage(e);
    }
    return r;
}

// The value as the snippet tables compare it: text, True/False, numbers as
// the platform writes them.
inline QString BoundText(const Variant &V)
{
    if (V.Type() == varBoolean)
        return V.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    if (V.Type() == varDouble)
        return FloatToStr(V.AsDouble());
    return VarToStr(V);
}
