#pragma once
// A printer system made of tables, for tests: printers with their
// capabilities and state, and a record of every job and page.
#include <QPicture>

#include <map>
#include <memory>
#include <vector>

#include "platform/print/PrintBackend.h"

class FakePrintBackend : public PrintBackend
{
public:
    struct Page
    {
        PrintPageGeometry Geometry;  // on the job's paper (DQPageOnJobPaper)
        QPicture Picture;  // what was drawn, in device pixels
    };
    struct Job
    {
        QString Printer;
        PrintJobSettings Settings;  // as they reach the printer (DQFitJobPaper)
        std::vector<Page> Pages;
        bool Finished = false;
        bool Aborted = false;
    };
    struct Printer
    {
        QString Name;
        PrinterCapabilities Caps;
        PrinterStatus Status;
        QStringList Fonts;
        QList<PrinterOption> Options;
    };

    void AddPrinter(const QString &Name, const PrinterCapabilities &Caps);
    void RemovePrinter(const QString &Name);
    void SetDefault(const QString &Name) { FDefault = Name; }
    void SetStatus(const QString &Name, const PrinterStatus &Status);
    // The printer's resident fonts.
    void SetFonts(const QString &Name, const QStringList &Fonts);
    // The printer's own settings (its description file's options).
    void SetOptions(const QString &Name, const QList<PrinterOption> &Options);
    // Jobs to this printer are refused at start / fail when finished.
    void SetRefuseJobs(bool Value) { FRefuse = Value; }
    void SetFailJobs(bool Value) { FFail = Value; }
    // The printer system stops answering capability queries (a printer
    // that is listed but unreachable): each query fails.
    void SetNoAnswer(bool Value) { FNoAnswer = Value; }
    // The printer system is not running: it lists no printer.
    void SetServiceDown(bool Value) { FServiceDown = Value; }
    bool ServiceRunning() override { return !FServiceDown; }
    // Number of capability queries so far (the printer list asks once).
    int CapabilityQueries() const { return FCapQueries; }

    const std::vector<std::shared_ptr<Job>> &Jobs() const { return FJobs; }

    QStringList Printers() override;
    QString DefaultPrinter() override { return FDefault; }
    bool Capabilities(const QString &Name, PrinterCapabilities &Caps) override;
    PrinterStatus Status(const QString &Name) override;
    QStringList Fonts(const QString &Name) override;
    QList<PrinterOption> Options(const QString &Name) override;
    std::unique_ptr<PrintJob> StartJob(const QString &Name, const PrintJobSettings &Settings) override;

private:
    const Printer *Find(const QString &Name) const;

    std::vector<Printer> FPrinters;
    QString FDefault;
    bool FRefuse = false;
    bool FFail = false;
    bool FNoAnswer = false;
    bool FServiceDown = false;
    int FCapQueries = 0;
    std::vector<std::shared_ptr<Job>> FJobs;
};
