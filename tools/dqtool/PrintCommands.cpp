/*
 * Sends the pages of a prepared report to a printer, a PDF file or an export filter, and prints a
 * line that counts them. Both commands take the same path: Parse splits the arguments, Load reads
 * the file, and a ConsoleUi then serves as the engine's user interface until the command returns.
 * Results go to stdout and reasons for failure to stderr, so the two can be redirected apart.
 * Usage errors return 2, refusals and failures 1.
 */
#include "tools/dqtool/PrintCommands.h"

#include <QMap>
#include <cstdio>

#include "platform/core/Exception.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/EngineUi.h"
#include "report/engine/WindowHost.h"
#include "report/engine/ExportFilter.h"
#include "report/engine/PageText.h"
#include "report/output/DQPrinter.h"
#include "report/output/PrinterList.h"

namespace {

// Written as UTF-8 bytes whatever the locale, so names and captions come out unchanged; Out does
// the same for stdout.
void Err(const QString &Line)
{
    const QByteArray b = (Line + u'\n').toUtf8();
    std::fwrite(b.constData(), 1, b.size(), stderr);
}

void Out(const QString &Line)
{
    const QByteArray b = (Line + u'\n').toUtf8();
    std::fwrite(b.constData(), 1, b.size(), stdout);
}

// Message boxes of the engine go to stderr.
class ConsoleUi : public IDQEngineUi
{
public:
    void MessageBox(const QString &Text, const QString &Caption, TDQMessageIcon) override
    {
        Err(Caption + QStringLiteral(": ") + QString(Text).replace(u'\r', u' '));
    }
    // A console has no windows to offer: the functions that make one return null, and the dialogs
    // return false as if cancelled.
    std::unique_ptr<IDQDialogForm> CreateDialogForm() override { return nullptr; }
    bool PrintDialog(TDQPrinter *, TDQPrintDialogOptions &, bool) override { return false; }
    std::unique_ptr<IDQProgressWindow> CreateProgressWindow() override { return nullptr; }
    bool FilterDialog(const QList<TDQFilterField> &, QString &) override { return false; }

private:
    // The engine's UI while the command runs.
    TDQWindowHostScope FHost{DQWindowHostWith([this](TDQWindowHost &Host) { Host.EngineUi = this; })};
};

// FILE then --name value pairs; flags listed in Flags take no value.
bool Parse(const QStringList &Args, const QStringList &Flags, QString &File, QMap<QString, QString> &Opts)
{
    // With "collate" in Flags, "a.dqp --copies 2 --collate" gives File "a.dqp", copies "2" and
    // collate "1". A new option without a value must be added to Flags, or it swallows the
    // argument after it. The last of repeated options counts.
    for (int i = 0; i < Args.size(); ++i) {
        const QString a = Args[i];
        if (!a.startsWith(QStringLiteral("--"))) {
            // A second file name is refused rather than replacing the first.
            if (!File.isEmpty())
                return false;
            File = a;
            continue;
        }
        const QString name = a.mid(2);
        if (Flags.contains(name)) {
            Opts[name] = QStringLiteral("1");
            continue;
        }
        if (i + 1 >= Args.size())
            return false;
        Opts[name] = Args[++i];
    }
    return !File.isEmpty();
}

bool Load(TDQReport &Report, const QString &File)
{
    if (Report.LoadPreparedReport(File))
        return true;
    // Carriage returns become spaces and the ends are trimmed, because on a terminal a bare one
    // would make the text overwrite its own line.
    Err(QStringLiteral("ERROR: ") + QString(Report.ErrorMsg).replace(u'\r', u' ').trimmed());
    return false;
}

} // namespace

int DQToolPrint(const QStringList &Args)
{
    const char *usage = "usage: dqtool print FILE.dqp --printer NAME|--pdf OUT.pdf [--pages TEXT] [--copies N] [--collate]\n";
    QString file;
    QMap<QString, QString> o;
    // The two contains calls are equal when both targets are given or neither is, so just one of
    // --printer and --pdf gets through.
    if (!Parse(Args, {QStringLiteral("collate")}, file, o) || o.contains(QStringLiteral("printer")) == o.contains(QStringLiteral("pdf"))) {
        std::fputs(usage, stderr);
        return 2;
    }
    bool ok = true;
    // A missing --copies counts as "1"; "0", "1000" and "two" are all refused.
    const int copies = o.value(QStringLiteral("copies"), QStringLiteral("1")).toInt(&ok);
    if (!ok || copies < 1 || copies > 999) {
        std::fputs("print: --copies wants a number from 1 to 999\n", stderr);
        return 2;
    }
    TDQReport report;
    if (!Load(report, file))
        return 1;
    // Made after Load, which prints its own error line, and destroyed before the report.
    ConsoleUi ui;
    TDQPrinter *printer = report.GetPrinter();
    if (o.contains(QStringLiteral("printer"))) {
        const QString name = o.value(QStringLiteral("printer"));
        // Looked up first, so that an unknown name ends with a clear message before the report's
        // printer is changed.
        if (DQPrinters()->Printers()->IndexOf(name) < 0) {
            Err(QStringLiteral("ERROR: no printer named \"%1\" (see dqtool printers)").arg(name));
            return 1;
        }
        report.SetPrinterName(name);
        printer->SetFileName(QString());
    } else {
        printer->SetFileName(o.value(QStringLiteral("pdf")));
    }
    report.FDefaultCopies = copies;
    const QString pages = o.value(QStringLiteral("pages"));
    const int prepared = report.EndPages()->Count();
    bool noPage = false;
    try {
        // Finds out beforehand whether the list picks anything: page 9 of a report with 3 pages
        // leaves an empty selection, and the command ends with a message that names both. An empty
        // result counts only when the list does not stand for all pages.
        const TDQPageList list = DQParsePageText(pages, prepared);
        noPage = !list.All() && list.Pages(prepared).isEmpty();
    } catch (const Exception &) {
        // Not a page list: the print below refuses it with the dialog's message.
    }
    if (noPage) {
        Err(QStringLiteral("ERROR: no page of the %1 prepared pages is in the list \"%2\"").arg(prepared).arg(pages));
        return 1;
    }
    if (!report.PrintPreparedReport(o.value(QStringLiteral("pages")), copies, dqppAll, o.contains(QStringLiteral("collate"))))
        return 1;
    const int count = report.EndPages()->Count();
    // Copies are counted in: a list that picks 3 pages, printed with 2 copies, is told as 6 pages,
    // next to the number prepared.
    Out(QStringLiteral("printed %1 pages (%2 prepared) on %3")
            .arg(DQParsePageText(o.value(QStringLiteral("pages")), count).Pages(count).size() * copies)
            .arg(count)
            .arg(o.contains(QStringLiteral("pdf")) ? o.value(QStringLiteral("pdf")) : printer->PrinterName()));
    return 0;
}

int DQToolExport(const QStringList &Args)
{
    QString file;
    QMap<QString, QString> o;
    if (!Parse(Args, {}, file, o) || !o.contains(QStringLiteral("filter")) || !o.contains(QStringLiteral("out"))) {
        std::fputs("usage: dqtool export FILE.dqp --filter text --out OUT.txt\n", stderr);
        return 2;
    }
    // The filters have to be registered before one can be created by name.
    DQRegisterEngineExportFilters();
    std::unique_ptr<TDQExportFilter> filter = DQCreateExportFilter(o.value(QStringLiteral("filter")));
    // Checked before the report is loaded, and the message lists the registered names so that a
    // typing error is easy to mend.
    if (!filter) {
        Err(QStringLiteral("ERROR: no export filter \"%1\" (known: %2)")
                .arg(o.value(QStringLiteral("filter")), DQExportFilterNames().join(QStringLiteral(", "))));
        return 1;
    }
    TDQReport report;
    if (!Load(report, file))
        return 1;
    ConsoleUi ui;
    // The filter is lent to the report for this call and stays owned here.
    if (!report.ExportTo(filter.get(), o.value(QStringLiteral("out"))))
        return 1;
    Out(QStringLiteral("exported %1 pages to %2").arg(report.EndPages()->Count()).arg(o.value(QStringLiteral("out"))));
    return 0;
}
