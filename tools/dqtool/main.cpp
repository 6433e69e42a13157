// dqtool: makes the report library's layers observable from the command
// line. One function per subcommand, listed in Commands(); `dqtool help`
// shows them.
//
// This file makes two programs (tools/dqtool/CMakeLists.txt): `dqtool`
// (DQTOOL_WINDOWS 0), the commands without windows, linked without
// QtWidgets so that they start at once, and `dqtool-ui` (DQTOOL_WINDOWS 1),
// every command, which `dqtool` execs for a window command with the same
// command line.
#include <QGuiApplication>
#include <QPainter>
#include <QTextStream>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <unistd.h>

#include "platform/core/Exception.h"
#include "platform/core/GuiOnDemand.h"
#include "platform/core/Resources.h"
#include "platform/db/DBConnection.h"
#include "platform/print/CupsPrintBackend.h"
#include "report/output/DQPrinter.h"
#include "report/output/PaperInfo.h"
#include "report/output/PrinterList.h"
#include "tools/dqtool/DictionaryCommands.h"
#include "tools/dqtool/EngineCommands.h"
#include "tools/dqtool/PreparedCommands.h"
#include "tools/dqtool/PrintCommands.h"
#include "tools/dqtool/ModelCommands.h"
#include "tools/dqtool/ObjectCommands.h"
#include "tools/dqtool/WaybillCommands.h"
#include "report/bindings/Units.h"
#include "report/classes/ReportClasses.h"
#include "report/engine/DQReport.h"
#include "report/model/LibrarySettings.h"

#if DQTOOL_WINDOWS
#include <QApplication>

#include "platform/widgets/QtTexts.h"
#include "report/objeditui/ObjectEditors.h"
#include "tools/dqtool/DesignerCommands.h"
#include "tools/dqtool/DialogCommands.h"
#include "tools/dqtool/EditorCommands.h"
#include "tools/dqtool/InspectCommands.h"
#include "tools/dqtool/PreviewCommands.h"
// A window command's function.
#define DQTOOL_WINDOW(...) __VA_ARGS__
#else
#include "report/engine/ReportUnit.h"
#include "report/interp/InterpreterAdapter.h"
#include "tools/dqscript_names.h"
// Run in dqtool-ui: main() hands the command over before it gets here.
#define DQTOOL_WINDOW(...) nullptr
#endif

namespace {

QTextStream &Out()
{
    static QTextStream out(stdout);
    return out;
}

QTextStream &Err()
{
    static QTextStream err(stderr);
    return err;
}

// "--name value" options after the subcommand; a bare "--name" is "1".
struct Options
{
    std::map<QString, QString> Values;
    QStringList Positional;

    bool Has(const QString &name) const { return Values.count(name) > 0; }
    QString Get(const QString &name) const
    {
        auto it = Values.find(name);
        return it == Values.end() ? QString() : it->second;
    }
};

Options ParseOptions(const QStringList &args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i].startsWith(QStringLiteral("--"))) {
            const QString name = args[i].mid(2);
            if (i + 1 < args.size() && !args[i + 1].startsWith(QStringLiteral("--")))
                o.Values[name] = args[++i];
            else
                o.Values[name] = QStringLiteral("1");
        } else {
            o.Positional << args[i];
        }
    }
    return o;
}

int IntOption(const Options &o, const QString &name, int fallback)
{
    if (!o.Has(name))
        return fallback;
    bool ok = false;
    const int v = o.Get(name).toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("--%1 needs a whole number, not \"%2\"").arg(name, o.Get(name)));
    return v;
}

QString Mm(int tenths)
{
    return QString::number(tenths / 10.0, 'f', 1);
}

// ---------------------------------------------------------------------------

int CmdPrinters(const QStringList &)
{
    TDQPrinterList *list = DQPrinters();
    Out() << "default entry resolves to " << list->DefaultPrinterIndex() << "\n";
    for (int i = 0; i < list->Count(); ++i) {
        Out() << "[" << i << "] " << list->Printers()->Strings(i) << "\n";
        if (i == 0)
            continue;  // the same object as the entry it resolves to
        TDQPrinterInfo *info = list->GetPrinterInfo(i);
        Out() << "  papers:\n";
        for (int k = 0; k < info->PaperSizesCount(); ++k)
            Out() << "    " << info->GetPaperSize(k) << "\t" << Mm(info->GetPaperWidth(k)) << " x "
                  << Mm(info->GetPaperHeight(k)) << " mm\t" << info->PaperNames()->Strings(k) << "\n";
        Out() << "  trays:\n";
        for (int k = 0; k < info->Bins()->Count(); ++k)
            Out() << "    " << info->GetBin(k) << "\t" << info->BinNames()->Strings(k) << "\n";
        TDQPrinter printer;
        printer.SetPrinterIndex(i);
        printer.GetSettings();
        Out() << "  default paper: " << printer.DefaultPaper << " (" << Mm(printer.FDefaultPaperWidth) << " x "
              << Mm(printer.FDefaultPaperHeight) << " mm, "
              << (printer.FDefaultPaperOr == dqpoLandscape ? "landscape" : "portrait") << ")\n";
        if (i >= 2) {
            const PrinterStatus s = DQPrintBackend().Status(info->Device());
            const char *state = s.State == PrinterState::Idle         ? "idle"
                                : s.State == PrinterState::Processing ? "processing"
                                : s.State == PrinterState::Stopped    ? "stopped"
                                                                      : "unknown";
            Out() << "  state: " << state << ", " << s.JobCount << " job(s)"
                  << (s.AcceptingJobs ? "" : ", not accepting jobs");
            if (!s.Reasons.isEmpty())
                Out() << ", " << s.Reasons.join(QStringLiteral(", "));
            Out() << "\n";
        }
    }
    return 0;
}

// One page with a frame around the printable area, a centre cross and a
// caption, so that size, offset and orientation can be checked on paper.
int CmdPrintTest(const QStringList &args)
{
    const Options o = ParseOptions(args);
    if (!o.Has(QStringLiteral("printer"))) {
        Err() << "print-test: --printer N is required (see dqtool printers)\n";
        return 2;
    }
    TDQPrinter printer;
    printer.SetPrinterIndex(IntOption(o, QStringLiteral("printer"), 0));
    printer.GetSettings();
    int code = IntOption(o, QStringLiteral("paper"), printer.PaperSize);
    int width = 0, height = 0;
    if (o.Has(QStringLiteral("size"))) {
        const QStringList parts = o.Get(QStringLiteral("size")).toLower().split(u'x');
        bool okw = false, okh = false;
        const double w = parts.value(0).toDouble(&okw), h = parts.value(1).toDouble(&okh);
        if (parts.size() != 2 || !okw || !okh || w <= 0 || h <= 0 || w > 3000 || h > 3000) {
            Err() << "print-test: --size wants WxH in millimetres, e.g. 230x127\n";
            return 2;
        }
        width = static_cast<int>(w * 10 + 0.5);
        height = static_cast<int>(h * 10 + 0.5);
    }
    // The caption is drawn in a font of its own.
    DQNeedGuiApplication();
    printer.SetFileName(o.Get(QStringLiteral("out")));
    printer.SetTitle(QStringLiteral("dqtool print-test"));
    printer.SetPrinterInfo(code, width, height, 65535, dqpoPortrait, true);

    printer.BeginDoc();
    printer.NewPage();
    if (QPainter *p = printer.Canvas()->Painter()) {
        const int w = printer.PrintableWidth(), h = printer.PrintableHeight();
        const int dpi = printer.PixelsPerInch().X;
        p->setPen(QPen(Qt::black, std::max(1, dpi / 100)));
        p->drawRect(0, 0, w - 1, h - 1);
        p->drawLine(w / 2 - dpi / 4, h / 2, w / 2 + dpi / 4, h / 2);
        p->drawLine(w / 2, h / 2 - dpi / 4, w / 2, h / 2 + dpi / 4);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(std::max(8, dpi / 6));
        p->setFont(font);
        p->drawText(QRect(dpi / 10, dpi / 10, w, h), Qt::AlignLeft | Qt::AlignTop,
                    QStringLiteral("%1\npaper %2: %3 x %4 mm, %5 dpi")
                        .arg(printer.PrinterName())
                        .arg(printer.PaperSize)
                        .arg(Mm(printer.PaperWidth()), Mm(printer.PaperHeight()))
                        .arg(dpi));
    }
    printer.EndDoc();

    Out() << "printed 1 page on " << printer.PrinterName() << ", paper " << printer.PaperSize << " ("
          << Mm(printer.PaperWidth()) << " x " << Mm(printer.PaperHeight()) << " mm)";
    if (!o.Get(QStringLiteral("out")).isEmpty()) {
        Out() << " to " << o.Get(QStringLiteral("out")) << "\n";
        return 0;
    }
    Out() << ", job " << printer.LastJobId() << "\n";
    if (printer.LastJobId() > 0) {
        Out().flush();
        const QString state = CupsPrintBackend::WaitForJob(printer.PrinterInfo()->Device(), printer.LastJobId(), 60000);
        Out() << "job state: " << (state.isEmpty() ? QStringLiteral("unknown") : state) << "\n";
        if (state == QStringLiteral("aborted") || state == QStringLiteral("canceled") || state == QStringLiteral("stopped"))
            return 1;
    }
    return 0;
}

// Seconds a headless build may take unless --time-limit says otherwise.
constexpr int DefaultTimeLimit = 300;

struct Command
{
    const char *Name;
    const char *Usage;
    std::function<int(const QStringList &)> Run;  // the arguments after the name
};

const std::vector<Command> &Commands()
{
    static const std::vector<Command> commands = {
        {"waybill",
         "waybill --db FILE --password P --template NODE_ID [--sender NAME] [--recipient NAME]\n"
         "        [--field N=TEXT]... [--dqf FILE] (--png DIR | --pdf FILE | --out FILE.dqp)\n"
         "                              the print action of the waybill program, its page written out",
         [](const QStringList &a) { return DQToolWaybill(a, Out(), Err()); }},
        {"printers", "printers                      the printer list: papers, trays, defaults, state", CmdPrinters},
        {"print-test",
         "print-test --printer N [--paper CODE] [--size WxH] [--out FILE.pdf]\n"
         "                              one test page (sizes in mm; --out writes a PDF file instead)",
         CmdPrintTest},
        {"expr", "expr 'EXPRESSION'             an expression in reverse-Polish form and its value", DQToolExpr},
        {"words", "words money|chinese|english|numtobig|smalltobig|single VALUE [INDEX]", DQToolWords},
        {"render-object", "render-object FILE.bin --type CODE --png OUT.png   one object stream drawn at 96 dpi", DQToolRenderObject},
        {"dump-object", "dump-object FILE.bin --type CODE   the fields of one object stream as Key=value lines", DQToolDumpObject},
        {"dump-dqd", "dump-dqd FILE.dqd              variables, aliases and enabled datasets of a dictionary file", DQToolDumpDqd},
        {"dump-dqf", "dump-dqf FILE.dqf              pages and objects of a report template", DQToolDumpDqf},
        {"dump-dqt", "dump-dqt FILE.dqt              description, bitmap, pages and objects of a template-library file", DQToolDumpDqt},
        {"roundtrip", "roundtrip FILE OUT            load a .dqf or .dqt file and save it again", DQToolRoundtrip},
        {"eval", "eval TEMPLATE 'EXPRESSION'    an expression's value with the template's dictionary and functions", DQToolEval},
        {"dump-dqp", "dump-dqp FILE.dqp              the prepared pages of a prepared-report file and their objects", DQToolDumpDqp},
        {"build",
         "build TEMPLATE [--db FILE.sqlite] [--query NAME='SELECT ...']... [--multiple NAME] [--out X.dqp] [--dump]\n"
         "        [--png DIR] [--pdf FILE]\n"
         "                              prepare a template headless; dump, render or store its prepared pages;\n"
         "                              --multiple NAME prints the pages once for each row of the query NAME",
         DQToolBuild},
        {"dialog", "dialog print|page-setup|progress|filter [TEMPLATE] --grab OUT.png [--tab N]   a dialog drawn offscreen;\n"
                   "                              dialog TEMPLATE --grab OUT.png: the template's first dialog page as its\n"
                   "                              scripts left it (caption and place printed)", DQTOOL_WINDOW(DQToolDialog)},
        {"print",
         "print FILE.dqp --printer NAME|--pdf OUT.pdf [--pages TEXT] [--copies N] [--collate]\n"
         "                              print the prepared pages of a prepared-report file",
         DQToolPrint},
        {"export", "export FILE.dqp --filter text --out OUT.txt   export the prepared pages through a filter", DQToolExport},
        {"designer",
         "designer FILE [--db FILE.sqlite] [--query NAME=SQL]... [--tab N|script] [--zoom P] [--select A,B] [--play EVENTS] [--save OUT.dqf] [--grab OUT.png]\n"
         "                              the report designer on a template (offscreen with --grab or --save);\n"
         "                              --tab N shows page N, counted from 1 as in inspect and editor --page\n"
         "                              (the first page tab), --tab 0 or script the script tab; EVENTS: one a line,\n"
         "                              click X Y, drag X1 Y1 X2 Y2, key NAME [ctrl] [shift] [alt], type TEXT,\n"
         "                              answer ok|cancel|yes|no (the next dialog), answer band KIND... (see\n"
         "                              report/designer/EventScript.h); a dialog left unanswered is cancelled",
         DQTOOL_WINDOW(DQToolDesigner)},
        {"inspect",
         "inspect TEMPLATE [--page N] [--select A,B] [--localized] [--events] [--set PATH=VALUE]...\n"
         "        [--save OUT.dqf] [--grab OUT.png] [--interactive]   (--page N from 1, the designer's --tab N)\n"
         "                              objects of a page in the object inspector window; --set types a value\n"
         "                              into a row (\"Font.Style.fsBold\") and commits it as the grid does",
         DQTOOL_WINDOW([](const QStringList &a) { return DQToolInspect(a, Out()); })},
        {"editor",
         "editor expr|format|memo|band|group|calc|highlight|picture|strings|frame|find TEMPLATE\n"
         "        [--object NAME] [--page N] [--grab OUT.png] [--press ok|cancel] [--interactive] [--save OUT.dqf]\n"
         "                              an object editor dialog on an object; OK writes (--save: the template),\n"
         "                              Cancel writes nothing (--page N from 1, the designer's --tab N); find shows the find-and-replace window searching\n"
         "                              for the object's first line and prints how many objects it found\n"
         "        editor insert-fields|report-data TEMPLATE [--db FILE.sqlite --query NAME=SQL]... [--grab OUT.png]\n"
         "        [--choose ENTRY|FIELD] [--press ok|cancel]: the insert-fields window (its lists and the text a\n"
         "                              drag of the chosen field carries) or the report data dialog\n"
         "        editor new-report|fields|band-type|save-template|options|report-info TEMPLATE [--templates DIR]\n"
         "        [--grab OUT.png] [--press ok|cancel] [--save OUT]: the designer's report dialogs on the template's\n"
         "                              report and page; they print the entries offered and the answer\n"
         "        editor dictionary TEMPLATE [--db FILE.sqlite] [--query NAME=SQL]... [--tab 1|2|3] [--grab OUT.png]\n"
         "        [--press ok|cancel] [--interactive] [--save OUT.dqf]: the dictionary editor on the template's report\n"
         "                              (variables, data-set aliases, styles; --tab: the page shown)",
         DQTOOL_WINDOW([](const QStringList &a) { return DQToolEditor(a, Out()); })},
        {"preview", "preview FILE.dqp|TEMPLATE [--db FILE.sqlite] [--query NAME=SQL]... [--page N] [--zoom PERCENT|width|whole] [--rulers px|in|mm|thou] [--border] [--design] [--edit-page N [--play EVENTS] [--answer yes|no]] [--save OUT.dqp] [--grab OUT.png]   the preview window drawn offscreen (a template built inside it; --rulers and --border set the report's preview options, --design shows the design button); --edit-page opens page N in the designer from the preview, plays the events there and closes it answering the save question; no one answers a script's boxes: each message box is answered Cancel and says so on standard error, and an input box, a modal form or a common dialog fails the build with an error naming the script's line", DQTOOL_WINDOW(DQToolPreview)},
    };
    return commands;
}

int Usage(QTextStream &s)
{
    s << "usage: dqtool COMMAND [options]\n";
    for (const Command &c : Commands())
        s << "  " << c.Usage << "\n";
    s << "options of every command that runs a template's script:\n"
         "  --allow-externals           let the script call functions of shared libraries (off unless the\n"
         "                              setting AllowExternalFunctions of the report library is on)\n"
         "  --time-limit SECONDS        build, waybill, print and preview: a build that runs longer stops with\n"
         "                              an error naming the script's line (default "
      << DefaultTimeLimit << "; 0: none)\n";
    return 2;
}

// "dqtool COMMAND --help": that command's usage on standard output,
// before any window system is asked for (none may be there).
int CommandHelp(const char *Name)
{
    const QByteArray name(Name);
    for (const Command &c : Commands())
        if (name == c.Name) {
            std::fputs("usage: dqtool ", stdout);
            std::fputs(c.Usage, stdout);
            std::fputs("\n", stdout);
            return 0;
        }
    std::fprintf(stderr, "dqtool: unknown command \"%s\"\n", Name);
    return 2;
}

// Takes the options every command shares out of Args: --allow-externals,
// and for the headless builds --time-limit SECONDS. False, with Error set,
// for a time limit that is not a number of seconds.
bool TakeSharedOptions(const QString &Name, QStringList &Args, QString &Error)
{
    if (Args.removeAll(QStringLiteral("--allow-externals")) > 0)
        DQAllowScriptExternalsForProcess();
    // The rows a query reads count against the same budget as a script.
    DQSetDatabaseMemoryBudget(DQScriptMemoryBudget());
    const bool headless = Name == QStringLiteral("build") || Name == QStringLiteral("waybill") ||
                          Name == QStringLiteral("print") || Name == QStringLiteral("preview");
    if (!headless)
        return true;
    int limit = DefaultTimeLimit;
    for (qsizetype i = Args.indexOf(QStringLiteral("--time-limit")); i >= 0; i = Args.indexOf(QStringLiteral("--time-limit"))) {
        bool ok = false;
        limit = i + 1 < Args.size() ? Args[i + 1].toInt(&ok) : 0;
        if (!ok || limit < 0) {
            Error = QStringLiteral("--time-limit takes a number of seconds");
            return false;
        }
        Args.remove(i, 2);
    }
    DQSetBuildTimeLimit(limit);
    // The data a command reads before and while it builds is bounded too,
    // from the command's start (the preview's window is drawn and closed by
    // the command: it is as headless as the others).
    DQSetDatabaseTimeLimit(limit);
    return true;
}

// The commands that open windows: dqtool-ui runs them with QApplication.
bool IsWindowCommand(const char *Name)
{
    for (const char *w : {"dialog", "preview", "designer", "inspect", "editor"})
        if (std::strcmp(Name, w) == 0)
            return true;
    return false;
}

#if !DQTOOL_WINDOWS
// The bound units wait for the first lookup that may reach one of them (a
// template's script names something of theirs): a command that evaluates
// no script, or one that names none of them, starts without building their
// tables. Every lookup answers as if they had been registered at start.
// FirstUnitNames and LaterUnitNames (and their plain names) list every name
// the units register, sorted for DeferredNameIn.
#include "DeferredNames.inc"

bool IsBoundName(QStringView Identifier)
{
    return DeferredNameIn(FirstUnitNames, Identifier) || DeferredNameIn(LaterUnitNames, Identifier);
}
bool IsBoundPlainName(QStringView Identifier)
{
    return DeferredNameIn(FirstUnitPlainNames, Identifier) || DeferredNameIn(LaterUnitPlainNames, Identifier);
}
void RegisterBoundUnits(TInterpreterAdapter *Adapter) { DQBind::RegisterUnits(Adapter, 0, DQBind::UnitCount()); }
const TInterpreterDeferredUnits BoundUnits{&IsBoundName, &IsBoundPlainName, &RegisterBoundUnits};

QStringList DeferBoundUnits(TInterpreterAdapter *Adapter)
{
    Adapter->SetDeferredUnits(&BoundUnits);
    return DQBind::UnitNames(0, DQBind::UnitCount());
}

// Runs the window command of this command line in dqtool-ui, the program
// beside this one; returns only when that program cannot be started.
int RunInWindowProgram(char **argv)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    QByteArray program = "dqtool-ui";
    if (n > 0) {
        self[n] = 0;
        const QByteArray path(self, n);
        program = path.left(path.lastIndexOf('/') + 1) + program;
    }
    // argv[0] stays: the application's name is the same in both programs.
    execv(program.constData(), argv);
    std::fprintf(stderr, "dqtool %s: cannot start %s: %s\n", argv[1], program.constData(), std::strerror(errno));
    return 1;
}

// How many words of Argv (Count of them) open with an option that a Qt
// GUI application takes off its command line whatever the platform: two for
// an option with its value, one for one without, 0 for a word of the
// command's own (an option that wants a value but ends the line too). Qt
// takes each with one dash or two.
int QtOptionLength(int Count, char **Argv)
{
    static const char *const withValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                            "qwindowgeometry", "qwindowicon", "qwindowtitle", "session"};
    QByteArray word(Argv[0]);
    if (!word.startsWith('-'))
        return 0;
    word = word.mid(word.startsWith("--") ? 2 : 1);
    if (word == "reverse" || word.startsWith("qmljsdebugger="))
        return 1;
    for (const char *option : withValue)
        if (word == option)
            return Count > 1 ? 2 : 0;
    return 0;
}

// The command line the GUI application is made from; it must outlive the
// application, which keeps a reference to the count.
int AppArgc = 0;
char **AppArgv = nullptr;

// The GUI application, made when something first needs it (a font, text
// measured or drawn, a PDF file, the command line of a script); it lives
// until the process ends.
void MakeGuiApplication() { new QGuiApplication(AppArgc, AppArgv); }
#endif

} // namespace

int main(int argc, char **argv)
{
#if !DQTOOL_WINDOWS
    if (argc > 1 && IsWindowCommand(argv[1]))
        return RunInWindowProgram(argv);
#endif
    for (int i = 2; i < argc; ++i)
        if (QByteArray(argv[i]) == "--help")
            return CommandHelp(argv[1]);
    // The program's font table, as every program of the system has it:
    // text measures and breaks as in the waybill program and its preview.
    DQInitFontConfig();
    // The designer without --grab or --save, and inspect --interactive, open
    // a window for a person; everything else runs offscreen.
    bool interactive = argc > 1 && QByteArray(argv[1]) == "designer";
    for (int i = 2; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--grab" || QByteArray(argv[i]) == "--save")
            interactive = false;
        if (QByteArray(argv[i]) == "--interactive")
            interactive = true;
    }
    if (argc > 1 && QByteArray(argv[1]) == "editor") {
        interactive = false;
        for (int i = 2; i < argc; ++i)
            interactive = interactive || QByteArray(argv[i]) == "--interactive";
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !interactive)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Only the dialogs, the preview, the designer and the inspector need widgets.
#if DQTOOL_WINDOWS
    const bool widgets = argc > 1 && IsWindowCommand(argv[1]);
    std::unique_ptr<QGuiApplication> app =
        widgets ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QGuiApplication>(argc, argv);
#else
    // No application yet: most commands (eval, the dumps, a build that
    // measures no text) never need one, and it costs start-up time. The C
    // library takes the locale of the environment, as the application
    // would have it set at start.
    const bool widgets = false;
    std::setlocale(LC_ALL, "");
    AppArgc = argc;
    AppArgv = argv;
    DQSetGuiApplicationMaker(&MakeGuiApplication);
#endif
    DQRegisterReportClasses();
    // Every command that builds a report runs its scripts with the units
    // the waybill program registers.
#if DQTOOL_WINDOWS
    DQStartReportScripts();
#else
    DQRegisterScriptBindings();
    DQSetScriptBindingsHook(&DeferBoundUnits);
    DQInitReportUnit();
#endif
#if DQTOOL_WINDOWS
    // The inspector's report-specific rows and the object editors.
    if (widgets) {
        DQInstallWindowHost(DQWindowHostWith(
            [](TDQWindowHost &Host) { Host.InspectorRegistration = DQObjectEditorsRegistration(); }));
        // The standard dialogs speak the program's language, as in the program.
        DQInstallChineseQtTexts();
    }
#endif
#if DQTOOL_WINDOWS
    QStringList args = app->arguments().mid(1);
#else
    // Decoded as the application decodes its command line, without the
    // options every Qt program takes for itself: the application, made
    // later from the whole line, still sees those.
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        const int taken = QtOptionLength(argc - i, argv + i);
        if (taken > 0)
            i += taken - 1;
        else
            args << QString::fromLocal8Bit(argv[i]);
    }
#endif
    if (args.isEmpty() || args[0] == QStringLiteral("help") || args[0] == QStringLiteral("--help"))
        return args.isEmpty() ? Usage(Err()) : (Usage(Out()), 0);
    const QString name = args.takeFirst();
    QString optionError;
    if (!TakeSharedOptions(name, args, optionError)) {
        Err() << "dqtool " << name << ": " << optionError << "\n";
        return 2;
    }
    for (const Command &c : Commands()) {
        if (name != QString::fromLatin1(c.Name))
            continue;
        int rc = 1;
        try {
            rc = c.Run(args);
        } catch (const Exception &e) {
            Out().flush();
            Err() << "dqtool " << name << ": " << e.Message() << "\n";
        } catch (const std::bad_alloc &) {
            // Memory ran out outside a build: an error, not an abort.
            Out().flush();
            Err() << "dqtool " << name << ": out of memory\n";
        }
        Out().flush();
        Err().flush();
        if (!widgets) {
            // A command without windows has written all it makes: leave
            // without taking the application down, whose font database
            // would read the whole font configuration only to free it.
            std::fflush(nullptr);
            std::_Exit(rc);
        }
        return rc;
    }
    Err() << "dqtool: unknown command \"" << name << "\"\n";
    return Usage(Err());
}
