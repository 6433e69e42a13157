#pragma once
// The printer system under the report library's printer objects. The
// printer objects keep their own device-mode record and ask a backend only
// for what a printer offers, its state, and to run a job. Implementations:
// CUPS (the real one), a PDF-file writer used for print-to-file, and a
// table-driven fake for tests.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

#include "platform/core/Exception.h"

class QPainter;
class PdfPagePainter;

// The printer system refused or failed something the caller asked for.
DQ_DECLARE_EXCEPTION(EPrintError, Exception)

// One paper as the printer offers it. Sizes are portrait, in tenths of a
// millimetre; margins (unprintable edges) in hundredths of a millimetre.
struct PrintPaper
{
    QString Name;       // display name
    QString Key;        // the printer system's own name for it
    int Code = 0;       // paper code (the desktop paper identifiers)
    int Width = 0;
    int Height = 0;
    int MarginLeft = 0;
    int MarginTop = 0;
    int MarginRight = 0;
    int MarginBottom = 0;
};

// One paper source (tray).
struct PrintBin
{
    QString Name;
    QString Key;
    int Code = 0;
};

// What a printer offers, and its defaults.
struct PrinterCapabilities
{
    QList<PrintPaper> Papers;
    QList<PrintBin> Bins;
    // Sizes the printer accepts for a user-defined paper, tenths of a mm;
    // all 0 when it takes none.
    int CustomMinWidth = 0, CustomMinHeight = 0, CustomMaxWidth = 0, CustomMaxHeight = 0;
    // Unprintable edges of a user-defined paper, hundredths of a mm.
    int CustomMarginLeft = 0, CustomMarginTop = 0, CustomMarginRight = 0, CustomMarginBottom = 0;
    bool CanDuplex = false;
    bool CanColor = false;
    // Renders black and white only, no shades.
    bool Bilevel = false;
    int DpiX = 600;
    int DpiY = 600;
    // Defaults: paper code, bin code (65535 = let the printer choose),
    // landscape, colour, duplex (1 simplex, 2 long edge, 3 short edge).
    int DefaultPaper = 9;
    int DefaultBin = 65535;
    bool DefaultLandscape = false;
    bool DefaultColor = false;
    int DefaultDuplex = 1;

    bool AcceptsCustomSize() const { return CustomMaxWidth > 0 && CustomMaxHeight > 0; }
    // Whether it takes a user-defined paper of this portrait size.
    bool AcceptsSize(int Width, int Height) const;
};

enum class PrinterState { Unknown, Idle, Processing, Stopped };

struct PrinterStatus
{
    PrinterState State = PrinterState::Unknown;
    QStringList Reasons;  // the printer system's reason keywords, "none" dropped
    QString Message;      // its state message, may be empty
    int JobCount = 0;     // jobs waiting or printing
    bool AcceptingJobs = true;
    // How the printer system describes the queue: its driver (make and
    // model), where it stands and the administrator's comment; each may be
    // empty.
    QString MakeAndModel;
    QString Location;
    QString Info;
};

// One of a printer's own settings as its printer system describes it (an
// option of its description file): paper source, quality, duplex and the
// like, with the choices it offers.
struct PrinterOptionChoice
{
    QString Key;   // the printer system's own name for the choice
    QString Text;  // what the user reads
    friend bool operator==(const PrinterOptionChoice &, const PrinterOptionChoice &) = default;
};

struct PrinterOption
{
    QString Keyword;  // the printer system's own name for the setting
    QString Text;
    QString Group;    // the group it is shown under, may be empty
    QList<PrinterOptionChoice> Choices;
    QString Default;  // the key of the printer's default choice
    friend bool operator==(const PrinterOption &, const PrinterOption &) = default;
};

// What a job asks of the printer: the device-mode fields, already decided.
struct PrintJobSettings
{
    QString Title;         // document name
    QString FileName;      // non-empty: write the output there, not to the printer
    int PaperCode = 9;
    QString PaperKey;      // the printer's name of the paper, empty for a user size
    int PaperWidth = 0;    // portrait size of the paper, tenths of a mm
    int PaperHeight = 0;
    bool Landscape = false;
    QString BinKey;        // empty: the printer's choice
    int Copies = 1;
    int Color = 0;         // 0 leave, 1 monochrome, 2 colour
    int Duplex = 0;        // 0 leave, 1 simplex, 2 long edge, 3 short edge
    // The duplex above was asked for (by the print dialog or the page, not
    // left to the printer): it wins over the printer's own duplex setting.
    bool DuplexChosen = false;
    // The printer takes no paper of the requested size: the paper above is
    // one it lists, and each page lies on it unscaled and unrotated from
    // its top-left corner (DQFitJobPaper).
    bool PaperFitted = false;
    // The printer's own settings the user chose for it (keyword, choice
    // key); a choice here wins over the matching field above, except a
    // duplex chosen for the job.
    QList<QPair<QString, QString>> DriverOptions;
};

// One page's drawing surface: device pixels at DpiX/DpiY, the origin at the
// printable area's top-left corner, as the report engine expects.
struct PrintPageGeometry
{
    double WidthPoints = 0;   // the page as the paper lies, 1/72 inch
    double HeightPoints = 0;
    int DpiX = 600;
    int DpiY = 600;
    int OffsetX = 0;          // unprintable left/top edge, device pixels
    int OffsetY = 0;
};

// For a user-defined size the printer cannot take, chooses the paper the
// job goes on: the narrowest (then shortest) listed paper that holds the
// page as it lies, else the printer's default paper. Left to itself the printer system
// would pick a paper of its own and rotate or shrink the page onto it.
void DQFitJobPaper(const PrinterCapabilities &Caps, PrintJobSettings &Settings);
// A page of the job as it goes onto the job's paper: a fitted paper's
// size, the drawing where it was.
PrintPageGeometry DQPageOnJobPaper(const PrintJobSettings &Settings, PrintPageGeometry Page);

class PrintJob
{
public:
    virtual ~PrintJob() = default;
    // Starts a page; the painter stays valid until EndPage.
    virtual QPainter *BeginPage(const PrintPageGeometry &Page) = 0;
    // Starts a page drawn straight into the PDF document the job writes
    // (valid until EndPage); null for a job that takes painter pages only.
    // A job's pages are all of one kind.
    virtual PdfPagePainter *BeginPdfPage(const PrintPageGeometry &) { return nullptr; }
    virtual void EndPage() = 0;
    // Hands the job to the printer system (or writes the file). EPrintError
    // when it is refused or fails.
    virtual void Finish() = 0;
    // Drops the job; nothing reaches the printer.
    virtual void Abort() = 0;
    // The printer system's job id once submitted, 0 before or for files.
    virtual int JobId() const { return 0; }
    virtual int PageCount() const = 0;
};

class PrintBackend
{
public:
    virtual ~PrintBackend() = default;
    // Names of the printers, in the printer system's order.
    virtual QStringList Printers() = 0;
    // Name of the default printer, empty when there is none.
    virtual QString DefaultPrinter() = 0;
    // False when the printer is not (or no longer) known.
    virtual bool Capabilities(const QString &Printer, PrinterCapabilities &Caps) = 0;
    virtual PrinterStatus Status(const QString &Printer) = 0;
    // False when the printer system itself is not running (no printer can
    // be listed or reached, though some may be installed).
    virtual bool ServiceRunning() { return true; }
    // The printer's resident fonts where the printer system names them (a
    // PostScript printer's description file lists them); empty otherwise.
    virtual QStringList Fonts(const QString &) { return QStringList(); }
    // The printer's own settings, for its settings dialog; empty when the
    // printer system describes none.
    virtual QList<PrinterOption> Options(const QString &) { return {}; }
    // EPrintError when the job cannot be started.
    virtual std::unique_ptr<PrintJob> StartJob(const QString &Printer, const PrintJobSettings &Settings) = 0;
};

// The font names of a printer description file's "*Font NAME: ..." lines,
// each once, in file order.
QStringList DQPpdFontNames(const QByteArray &Ppd);
// The settings a printer description file offers the user (its "*OpenUI"
// blocks with their choices and defaults, texts in Chinese where the file
// translates them), in file order. The paper size and region are left out:
// the paper is the report page's.
QList<PrinterOption> DQPpdOptions(const QByteArray &Ppd);

// One paper of a printer description file: its "*PageSize" keyword and
// text, and its "*PaperDimension" in points (0 x 0 when it gives none).
struct PpdPaper
{
    QString Key;
    QString Text;
    double Width = 0;
    double Height = 0;
};
// The papers of a description file, in file order, each once.
QList<PpdPaper> DQPpdPapers(const QByteArray &Ppd);
// The paper-source keyword the printer system gives a description's
// "*InputSlot" choice ("Lower" is "bottom", "Tray2" is "tray-2").
QString DQPpdSourceKeyword(const QString &Choice);

// The backend the printer objects use: CUPS unless another was installed.
PrintBackend &DQPrintBackend();
// Installs a backend; nullptr goes back to CUPS. Returns the one it
// replaced (null when none was installed or made yet). The window host's
// install calls it (report/engine/WindowHost.h): programs and tests install
// a host, whose print system this is.
std::shared_ptr<PrintBackend> DQSetPrintBackend(std::shared_ptr<PrintBackend> Backend);
std::shared_ptr<PrintBackend> DQPrintBackendShared();
