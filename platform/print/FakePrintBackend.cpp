/*
 * Keeps printers and their jobs in memory, so that printing can be followed without a real
 * printer. StartJob makes a record, fits its paper to the printer and shares it between FJobs and
 * the returned FakeJob, which paints each page into a QPicture there. The record therefore
 * outlives the job object. Status derives its job count from these records, and the flags
 * FServiceDown, FNoAnswer, FRefuse and FFail each make one step fail.
 */
#include "platform/print/FakePrintBackend.h"

#include <QPainter>

#include "platform/print/PdfPageWriter.h"

namespace {

class FakeJob : public PrintJob
{
public:
    FakeJob(std::shared_ptr<FakePrintBackend::Job> Record, bool Fail) : FRecord(std::move(Record)), FFail(Fail) {}
    ~FakeJob() override
    {
        // A job dropped without Finish or Abort gets neither flag, so Status goes on counting it.
        if (FPainter.isActive())
            FPainter.end();
    }

    QPainter *BeginPage(const PrintPageGeometry &Page) override
    {
        // A QPainter paints on one device at a time, so the previous picture must be closed before
        // begin.
        EndPage();
        FRecord->Pages.push_back(FakePrintBackend::Page{DQPageOnJobPaper(FRecord->Settings, Page), QPicture()});
        FPainter.begin(&FRecord->Pages.back().Picture);
        return &FPainter;
    }
    void EndPage() override
    {
        if (FPainter.isActive())
            FPainter.end();
    }
    void Finish() override
    {
        EndPage();
        // Both throws leave Finished unset: the job stays open until Abort is called.
        if (FFail)
            throw EPrintError(QStringLiteral("The printer failed the job"));
        if (FRecord->Pages.empty())
            throw EPrintError(QStringLiteral("The print job has no pages"));
        FRecord->Finished = true;
    }
    void Abort() override
    {
        EndPage();
        FRecord->Aborted = true;
    }
    int PageCount() const override { return static_cast<int>(FRecord->Pages.size()); }

private:
    std::shared_ptr<FakePrintBackend::Job> FRecord;
    bool FFail;
    QPainter FPainter;
};

} // namespace

void FakePrintBackend::AddPrinter(const QString &Name, const PrinterCapabilities &Caps)
{
    PrinterStatus status;
    status.State = PrinterState::Idle;
    // Names are not checked for duplicates. With two of the same name, Find returns the first,
    // while the setters and RemovePrinter act on both.
    FPrinters.push_back(Printer{Name, Caps, status, QStringList(), {}});
}

void FakePrintBackend::RemovePrinter(const QString &Name)
{
    std::erase_if(FPrinters, [&](const Printer &p) { return p.Name == Name; });
}

void FakePrintBackend::SetStatus(const QString &Name, const PrinterStatus &Status)
{
    for (Printer &p : FPrinters)
        if (p.Name == Name)
            p.Status = Status;
}

void FakePrintBackend::SetFonts(const QString &Name, const QStringList &Fonts)
{
    for (Printer &p : FPrinters)
        if (p.Name == Name)
            p.Fonts = Fonts;
}

QStringList FakePrintBackend::Fonts(const QString &Name)
{
    const Printer *p = Find(Name);
    return p ? p->Fonts : QStringList();
}

void FakePrintBackend::SetOptions(const QString &Name, const QList<PrinterOption> &Options)
{
    for (Printer &p : FPrinters)
        if (p.Name == Name)
            p.Options = Options;
}

QList<PrinterOption> FakePrintBackend::Options(const QString &Name)
{
    const Printer *p = Find(Name);
    return p ? p->Options : QList<PrinterOption>();
}

// The result points into FPrinters, so use it before that list changes.
const FakePrintBackend::Printer *FakePrintBackend::Find(const QString &Name) const
{
    for (const Printer &p : FPrinters)
        if (p.Name == Name)
            return &p;
    return nullptr;
}

QStringList FakePrintBackend::Printers()
{
    QStringList names;
    for (const Printer &p : FPrinters)
        if (!FServiceDown)
            names << p.Name;
    return names;
}

bool FakePrintBackend::Capabilities(const QString &Name, PrinterCapabilities &Caps)
{
    // Counts failed queries too; on failure Caps is left as it was.
    ++FCapQueries;
    const Printer *p = Find(Name);
    if (!p || FNoAnswer)
        return false;
    Caps = p->Caps;
    return true;
}

PrinterStatus FakePrintBackend::Status(const QString &Name)
{
    const Printer *p = Find(Name);
    if (!p)
        return PrinterStatus{};
    PrinterStatus status = p->Status;
    // Replaces any count given to SetStatus: of three jobs, one finished and one aborted, it
    // reports 1.
    status.JobCount = 0;
    for (const auto &job : FJobs)
        if (job->Printer == Name && !job->Finished && !job->Aborted)
            ++status.JobCount;
    return status;
}

std::unique_ptr<PrintJob> FakePrintBackend::StartJob(const QString &Name, const PrintJobSettings &Settings)
{
    // Comes before the printer lookup, so printing to a file needs no existing printer, ignores
    // FRefuse and leaves no record in FJobs.
    if (!Settings.FileName.isEmpty())
        return std::make_unique<PdfFileJob>(Settings.FileName, Settings.Title);
    const Printer *printer = Find(Name);
    if (!printer)
        throw EPrintError(QStringLiteral("The printer \"%1\" does not exist").arg(Name));
    if (FRefuse)
        throw EPrintError(QStringLiteral("The printer \"%1\" refused the job").arg(Name));
    auto record = std::make_shared<Job>();
    record->Printer = Name;
    // A copy, so fitting the paper leaves the caller's settings alone; BeginPage then lays out
    // pages by the fitted ones.
    record->Settings = Settings;
    // What reaches the printer: a size it cannot take goes on a paper it lists.
    DQFitJobPaper(printer->Caps, record->Settings);
    FJobs.push_back(record);
    return std::make_unique<FakeJob>(record, FFail);
}
