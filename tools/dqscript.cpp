// dqscript FILE: runs a script file (a program, a unit with main, a block or
// one expression) with the interpreter. Units named in uses clauses are read
// from NAME.pas beside the script. Echo(value) prints a value on a line.
// Every bound unit (System, Windows, the report's classes...) is there as
// in a report's script. dqscript --census prints what each unit registers.
// Functions of shared libraries (external declarations) are refused unless
// --allow-externals comes before FILE.
//
// The tool starts with no bound unit registered. The first lookup of a name
// that one registers registers the units before Graphics (which need
// nothing of the GUI library), and the first lookup of a name of the others
// registers those too, in their order; their code, the report library and
// the GUI library are loaded then, from the module libdqscript_gui.so
// beside the tool. A script that names nothing of them starts as fast as
// the interpreter alone.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/core/Exception.h"
#include "platform/core/LazyLibrary.h"
#include "platform/core/SysUtils.h"
#include "report/bindings/Units.h"
#include "report/interp/InterpreterUnit.h"
#include "report/interp/ScriptException.h"
#include "tools/dqscript_names.h"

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

// FirstUnitNames and LaterUnitNames: every name the units before Graphics
// and the units from Graphics on register, in DeferredNameLess order;
// FirstUnitPlainNames and LaterUnitPlainNames their plain names.
#include "DeferredNames.inc"

bool IsLaterUnitName(QStringView Identifier) { return DeferredNameIn(LaterUnitNames, Identifier); }
bool IsLaterUnitPlainName(QStringView Identifier) { return DeferredNameIn(LaterUnitPlainNames, Identifier); }
bool IsUnitName(QStringView Identifier)
{
    return DeferredNameIn(FirstUnitNames, Identifier) || IsLaterUnitName(Identifier);
}
bool IsUnitPlainName(QStringView Identifier)
{
    return DeferredNameIn(FirstUnitPlainNames, Identifier) || IsLaterUnitPlainName(Identifier);
}

void RegisterLaterUnits(TInterpreterAdapter *Adapter)
{
    DQBind::RegisterUnits(Adapter, DQBind::UnitsBeforeGraphics, DQBind::UnitCount());
}
const TInterpreterDeferredUnits LaterUnits{&IsLaterUnitName, &IsLaterUnitPlainName, &RegisterLaterUnits};

// The first units; the later ones wait for a name of theirs.
void RegisterFirstUnits(TInterpreterAdapter *Adapter)
{
    DQBind::RegisterUnits(Adapter, 0, DQBind::UnitsBeforeGraphics);
    Adapter->SetDeferredUnits(&LaterUnits);
}
const TInterpreterDeferredUnits FirstUnits{&IsUnitName, &IsUnitPlainName, &RegisterFirstUnits};

// The module beside the tool's own file.
QByteArray GuiModulePath()
{
    QByteArray self(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", self.data(), size_t(self.size()));
    self.truncate(n > 0 ? n : 0);
    const qsizetype slash = self.lastIndexOf('/');
    return (slash >= 0 ? self.left(slash + 1) : QByteArray()) + "libdqscript_gui.so";
}

// Loads the module once; the part it gives, or an exception saying why not.
const DQBind::TGuiPart *LoadGuiPart()
{
    QString error;
    void *module = DQOpenLibrary(GuiModulePath(), QStringLiteral("script GUI"), error);
    if (!module)
        throw Exception(error);
    using TEntry = const DQBind::TGuiPart *(*)(int *, char **);
    const auto entry = reinterpret_cast<TEntry>(DQLibrarySymbol(module, "DQScriptGuiPart"));
    if (!entry)
        throw Exception(QStringLiteral("the script GUI module has no entry DQScriptGuiPart"));
    return entry(&AppArgc, AppArgv);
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
    // font, so the module makes it when something first needs it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    AppArgc = argc;
    AppArgv = argv;
    DQBind::SetGuiPartLoader(&LoadGuiPart);
    // Calls of shared libraries' functions run only when asked for.
    if (argc == 3 && QByteArray(argv[1]) == "--allow-externals") {
        SetInterpreterExternalsPolicy([] { return true; });
        --argc;
        ++argv;
    }
    if (argc != 2) {
        fprintf(stderr, "usage: dqscript [--allow-externals] FILE | --census\n");
        return 2;
    }
    if (QByteArray(argv[1]) == "--census") {
        try {
            for (const DQBind::TUnit *unit : DQBind::Units())
                WriteLine(DQBind::Census(*unit).Text());
        } catch (const std::exception &e) {
            fprintf(stderr, "%s\n", qPrintable(ExceptionMessage(e)));
            Finish(1);
        }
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
    global->AddFunction(QStringLiteral("System"), QStringLiteral("Echo"), Echo, 1, TypeArray({0}), 0);
    global->SetDeferredUnits(&FirstUnits);

    // The program is gone before the process ends: the objects the script
    // left (open files among them) are freed and flushed with it.
    Finish(RunScript(source, dir));
}
