#pragma once
// The printer system of the Linux desktop: CUPS, through libcups. The
// scheduler is the one libcups is pointed at (CUPS_SERVER, client.conf or
// cupsSetServer). Pages are rendered to PDF and submitted as one job with
// the exact paper, no scaling and no rotation by the spooler; a size the
// printer cannot take goes on the listed paper DQFitJobPaper chooses.
// libcups is loaded on first use; without it there are no printers and a
// job fails with an EPrintError that says so.
#include "platform/print/PrintBackend.h"

class CupsPrintBackend : public PrintBackend
{
public:
    QStringList Printers() override;
    QString DefaultPrinter() override;
    bool Capabilities(const QString &Printer, PrinterCapabilities &Caps) override;
    PrinterStatus Status(const QString &Printer) override;
    bool ServiceRunning() override;
    QStringList Fonts(const QString &Printer) override;
    QList<PrinterOption> Options(const QString &Printer) override;
    std::unique_ptr<PrintJob> StartJob(const QString &Printer, const PrintJobSettings &Settings) override;

    // The job's state as the scheduler reports it ("pending", "held",
    // "processing", "stopped", "canceled", "aborted", "completed"), waiting
    // up to TimeoutMs for it to end. Empty when the job is unknown.
    static QString WaitForJob(const QString &Printer, int JobId, int TimeoutMs);

    // Windows-style codes of the printer system's paper and tray names.
    // Paper: a known name or a size of the standard paper table, else 0.
    static int PaperCodeFor(const QString &Key, int Width, int Height);
    // Paper of a printer description, by its keyword ("A5") when its size
    // is within a millimetre of that paper's, which Width and Height then
    // take; else 0.
    static int PaperCodeForPpd(const QString &Keyword, int &Width, int &Height);
    // Tray: a fixed table; 0 for names it does not hold.
    static int BinCodeFor(const QString &Key);
    static QString BinKeyFor(int Code);

    // The file libcups is loaded from ("libcups.so.2"); tests name one that
    // does not exist, or another library, to see the backend without it.
    // The next use loads it anew.
    static void SetLibraryFile(const QString &File);
    // Why libcups is not there; empty when it is loaded or not yet tried.
    static QString LibraryError();
};
