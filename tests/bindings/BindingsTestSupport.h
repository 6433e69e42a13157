#pragma once
// Scripts run through the real interpreter with every bound unit registered
// as the report unit's start-up registers them, plus Echo (a line of output).
#include <gtest/gtest.h>

#include <QStringList>
#include <initializer_list>

#include "platform/core/SysUtils.h"
#include "report/bindings/Units.h"
#include "report/engine/ReportUnit.h"
#include "report/interp/InterpreterCompiled.h"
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

// One case of the snippet tables: a script and the lines it echoes, or the
// error it ends with.
struct TBoundCase
{
    const char *Source;
    const char *Echoed;            // lines joined with '|'; null when an error is expected
    int Code = -100;               // the error code expected (0: a native exception, -1: any error)
    const char *Message = nullptr; // part of the error's message
};

// Checks a run against its case; "$DIR" in the echoed lines stands for Folder.
inline void CheckBoundRun(const TBoundRun &R, const TBoundCase &C, const QString &Folder = QString())
{
    if (C.Echoed) {
        QString echoed = QString::fromUtf8(C.Echoed);
        echoed.replace(QStringLiteral("$DIR"), Folder);
        EXPECT_EQ(R.Code, -100) << R.Message.toStdString();
        EXPECT_EQ(BoundEchoLines().join(u'|'), echoed);
    } else if (C.Code == -1) {
        EXPECT_NE(R.Code, -100);
    } else {
        EXPECT_EQ(R.Code, C.Code) << R.Message.toStdString();
        if (C.Message) {
            EXPECT_TRUE(R.Message.contains(QString::fromUtf8(C.Message))) << R.Message.toStdString();
        }
    }
}

// Runs every case; "$DIR" in a source stands for Folder.
inline void RunBoundCases(const TBoundCase *Cases, size_t Count, const QString &Folder = QString())
{
    for (size_t i = 0; i < Count; ++i) {
        QString source = QString::fromUtf8(Cases[i].Source);
        source.replace(QStringLiteral("$DIR"), Folder);
        SCOPED_TRACE(source.toStdString());
        CheckBoundRun(RunBound(source), Cases[i], Folder);
    }
}

// The same on the token interpreter, then on the compiled path.
inline void RunBoundCasesOnBothPaths(const TBoundCase *Cases, size_t Count)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode ? "compiled path" : "token path");
        SetInterpreterCompiledPath(mode);
        RunBoundCases(Cases, Count);
    }
    SetInterpreterCompiledPath(-1);
}

inline void RunBoundCases(std::initializer_list<TBoundCase> Cases)
{
    RunBoundCases(Cases.begin(), Cases.size());
}
