// dqscript FILE: runs a script file (a program, a unit with main, a block or
// one expression) with the interpreter. Units named in uses clauses are read
// from NAME.pas beside the script. Echo(value) prints a value on a line.
// Every bound unit (System, Windows, the report's classes...) is there as
// in a report's script. dqscript --census prints what each unit registers.
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

#include "platform/core/GuiOnDemand.h"
#include "platform/core/SysUtils.h"
#include "report/bindings/Units.h"
#include "report/interp/InterpreterUnit.h"
#include "report/interp/ScriptException.h"

namespace {

QString ValueText(const Variant &v)
{
    switch (v.Type()) {
    case varEmpty:
    case varNull: return QString();
    case varBoolean: return v.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case varSingle:
    case varDouble:
    case varCurrency: return FloatToStr(v.AsDouble());
    default: break;
    }
    if (v.Type() == varObject()) {
        TObject *o = V2O(v);
        return o ? QStringLiteral("(%1)").arg(o->ClassName()) : QStringLiteral("nil");
    }
    if (v.Type() == varArray())
        return QStringLiteral("(array)");
    if (v.Type() == varRecord())
        return QStringLiteral("(record)");
    if (v.IsCustom())
        return QString::number(v.Payload());
    return VarToStr(v);
}

void WriteLine(const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    utf8.append('\n');
    fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
}

void Echo(Variant &, TInterpreterArgs &Args)
{
    WriteLine(ValueText(Args.Values[0]));
}

bool ReadText(const QString &path, QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    text = QString::fromUtf8(bytes);
    return true;
}

// Runs the script; 0, or 1 after printing the error that ended it.
int RunScript(const QString &Source, const QDir &Dir)
{
    TInterpreterProgram program;
    program.OnGetUnitSource = [&Dir](const QString &unitName, QString &text, bool &done) {
        for (const QString &name : {unitName + ".pas", unitName.toLower() + ".pas"})
            if (ReadText(Dir.filePath(name), text)) {
                done = true;
                return;
            }
    };
    program.SetSource(Source);
    try {
        program.Run();
    } catch (const EInterpreterError &e) {
        WriteLine(QStringLiteral("ERROR %1: %2").arg(e.FErrCode).arg(e.Message()));
        return 1;
    } catch (const std::exception &e) {
        WriteLine(QStringLiteral("ERROR 0: %1").arg(ExceptionMessage(e)));
        return 1;
    }
    const Variant &result = program.VResult();
    if (!result.IsEmpty() && !result.IsNull())
        WriteLine(QStringLiteral("= ") + ValueText(result));
    return 0;
}

int AppArgc = 0;
char **AppArgv = nullptr;

// The GUI application, made on first need; it lives until the process ends.
void MakeGuiApplication()
{
    new QGuiApplication(AppArgc, AppArgv);
}

// Ends the process once the output is out. The tool keeps no state that
// needs tearing down, and the GUI application's teardown is not cheap (its
// font database loads the whole font configuration when no text was
// measured, just to release it).
[[noreturn]] void Finish(int Code)
{
    fflush(stdout);
    fflush(stderr);
    std::_Exit(Code);
}

} // namespace

int main(int argc, char **argv)
{
    // Scripts may measure and draw text (the Graphics unit): fonts need a
    // GUI application, which needs no screen. Most scripts never touch a
    // font, so it is made when something first needs it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    AppArgc = argc;
    AppArgv = argv;
    DQSetGuiApplicationMaker(&MakeGuiApplication);
    if (argc != 2) {
        fprintf(stderr, "usage: dqscript FILE | --census\n");
        return 2;
    }
    if (QByteArray(argv[1]) == "--census") {
        for (const DQBind::TUnit *unit : DQBind::Units())
            WriteLine(DQBind::Census(*unit).Text());
        Finish(0);
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QString source;
    if (!ReadText(path, source)) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    const QDir dir = QFileInfo(path).absoluteDir();

    TInterpreterAdapter *global = GlobalInterpreterAdapter();
    DQBind::RegisterAll(global);
    global->AddFunction(QStringLiteral("System"), QStringLiteral("Echo"), Echo, 1, TypeArray({0}), 0);

    // The program is gone before the process ends: the objects the script
    // left (open files among them) are freed and flushed with it.
    Finish(RunScript(source, dir));
}
