/*
 * Runs the dump, round-trip and expression subcommands on a TDQReport, and loads the template page
 * that window commands work on. A subcommand checks its argument count, loads through a helper
 * that prints the failure and fills in an exit code, and then prints or saves. Error lines go to
 * stdout with the results, while the warnings about skipped records go to stderr. Exit code 1
 * stands for a template that does not load, 2 for wrong usage or a failed save or evaluation.
 */
#include "tools/dqtool/EngineCommands.h"

#include <QFileInfo>
#include <cstdio>

#include "platform/core/Exception.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/engine/ReportUnit.h"
#include "report/engine/TemplateDump.h"

namespace {

void Print(const QString &Line)
{
    // The array is named so that its bytes outlive the expression. fwrite gets the size, so a zero
    // character inside the text does not cut the line short.
    const QByteArray b = (Line + u'\n').toUtf8();
    std::fwrite(b.constData(), 1, b.size(), stdout);
}

// The object records a load skipped, one "WARNING: " line each on stderr.
void PrintLoadWarnings(const TDQReport &R)
{
    for (const QString &w : R.LoadWarnings()) {
        const QByteArray b = (QStringLiteral("WARNING: ") + w + u'\n').toUtf8();
        std::fwrite(b.constData(), 1, b.size(), stderr);
    }
}

int Fail(const QString &Message)
{
    Print(QStringLiteral("ERROR: ") + Message);
    return 1;
}

int Usage(const char *Text)
{
    Print(QStringLiteral("usage: dqtool ") + QLatin1String(Text));
    return 2;
}

void DumpPages(TDQReport &R)
{
    for (const QString &line : DQDumpPages(R, true))
        Print(line);
}

// Loads a template; false with the message printed. Skipped object
// records are warnings on stderr.
bool LoadReport(TDQReport &R, const QString &File, int &Rc)
{
    // A missing path and a directory both end here, before the loader is asked.
    if (!QFileInfo(File).isFile()) {
        Rc = Fail(QStringLiteral("cannot open %1").arg(File));
        return false;
    }
    if (!R.LoadFromFile(File)) {
        // Carriage returns in the message become spaces and its ends are trimmed, so "a\rb" prints
        // as "a b". An empty message is replaced by one that names the file.
        Rc = Fail(R.ErrorMsg.isEmpty() ? QStringLiteral("cannot load %1").arg(File)
                                       : QString(R.ErrorMsg).replace(u'\r', u' ').trimmed());
        return false;
    }
    PrintLoadWarnings(R);
    return true;
}

// Fills Description and Bitmap along with the report. A load can fail by returning false or by
// throwing, and both ways meet at the Fail call at the end. Rc is written on failure only.
bool LoadLibrary(TDQReport &R, const QString &File, TStringList &Description, TBitmap &Bitmap, int &Rc)
{
    if (!QFileInfo(File).isFile()) {
        Rc = Fail(QStringLiteral("cannot open %1").arg(File));
        return false;
    }
    try {
        if (R.LoadTemplate(File, &Description, &Bitmap)) {
            PrintLoadWarnings(R);
            return true;
        }
    } catch (const Exception &e) {
        // A message the load has already set wins over the text of the exception.
        if (R.ErrorMsg.isEmpty())
            R.ErrorMsg = e.Message();
    }
    Rc = Fail(QString(R.ErrorMsg).replace(u'\r', u' ').trimmed());
    return false;
}

// Only the last suffix counts, in any letter case: a.b.DQT is a library, a.dqt.bak is not.
bool IsLibrary(const QString &File) { return QFileInfo(File).suffix().compare(u"dqt", Qt::CaseInsensitive) == 0; }

} // namespace

// Fails by throwing and not through an exit code. Page must be at least 1, which
// ParseInspectOptions ensures for the inspect command. The page is reached through Report, so
// Report has to stay alive as long as the page is used.
TDQCustomPage *DQToolLoadTemplatePage(TDQReport &Report, const QString &File, int Page)
{
    if (!QFileInfo::exists(File))
        throw Exception(QStringLiteral("no such template: %1").arg(File));
    if (!Report.LoadFromFile(File))
        throw Exception(QStringLiteral("cannot load %1: %2").arg(File, Report.ErrorMsg));
    PrintLoadWarnings(Report);
    if (Page > Report.Pages()->Count())
        throw Exception(QStringLiteral("the template has %1 page(s)").arg(Report.Pages()->Count()));
    // The page list counts from 0, so page 3 is index 2.
    return Report.Pages()->Pages(Page - 1);
}

int DQToolDumpDqf(const QStringList &Args)
{
    if (Args.size() != 1)
        return Usage("dump-dqf FILE");
    TDQReport r;
    int rc = 0;
    if (!LoadReport(r, Args[0], rc))
        return rc;
    Print(QStringLiteral("Version=%1").arg(r.FReportVersion));
    DumpPages(r);
    return 0;
}

int DQToolDumpDqt(const QStringList &Args)
{
    if (Args.size() != 1)
        return Usage("dump-dqt FILE");
    TDQReport r;
    TStringList description;
    TBitmap bitmap;
    int rc = 0;
    if (!LoadLibrary(r, Args[0], description, bitmap, rc))
        return rc;
    Print(QStringLiteral("Version=%1").arg(r.FReportVersion));
    QStringList lines;
    for (int i = 0; i < description.Count(); ++i)
        lines << description.Strings(i);
    Print(QStringLiteral("Description=") + DQDumpJoin(lines));
    Print(bitmap.Empty() ? QStringLiteral("Bitmap=none")
                         : QStringLiteral("Bitmap=%1x%2").arg(bitmap.Width()).arg(bitmap.Height()));
    DumpPages(r);
    return 0;
}

int DQToolRoundtrip(const QStringList &Args)
{
    if (Args.size() != 2)
        return Usage("roundtrip FILE OUT");
    TDQReport r;
    int rc = 0;
    try {
        // The suffix of the input picks both the loader and the saver, so OUT is written in the
        // input's format whatever its own suffix is.
        if (IsLibrary(Args[0])) {
            TStringList description;
            TBitmap bitmap;
            if (!LoadLibrary(r, Args[0], description, bitmap, rc))
                return rc;
            r.SaveTemplate(Args[1], &description, &bitmap);
        } else {
            if (!LoadReport(r, Args[0], rc))
                return rc;
            r.SaveToFile(Args[1]);
        }
    } catch (const Exception &e) {
        Print(QStringLiteral("ERROR: cannot save %1: %2").arg(Args[1], e.Message()));
        return 2;
    }
    return 0;
}

int DQToolEval(const QStringList &Args)
{
    if (Args.size() != 2)
        return Usage("eval TEMPLATE 'EXPRESSION'");
    // Sets up the standard functions and script bindings before the expression that may call them.
    DQInitReportUnit();
    TDQReport r;
    int rc = 0;
    if (!LoadReport(r, Args[0], rc))
        return rc;
    try {
        // Uses the parser of the loaded report, which is why a template has to be loaded first;
        // DQToolExpr works with a bare parser instead.
        const Variant v = r.Parser()->Calc(Variant(Args[1]));
        Print(VarToStr(v));
    } catch (const Exception &e) {
        Print(QStringLiteral("ERROR: ") + e.Message());
        return 2;
    }
    return 0;
}
