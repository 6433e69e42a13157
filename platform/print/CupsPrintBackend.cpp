/*
 * Implements printing through libcups: it lists printers, reads a queue's papers, trays and
 * defaults, and sends finished PDF documents as jobs. Calls go through a table of function
 * pointers filled when the library is first loaded. A query fetches the list of destinations
 * afresh, finds the queue by name and asks for its details; a missing queue gives an empty or
 * default answer, or EPrintError when a job is wanted. StartJob settles the options before any
 * page exists, the returned job collects the pages, and its Finish looks the printer up again,
 * creates the CUPS job and sends the document. Papers and trays are translated between the
 * scheduler's keywords and the numeric codes callers use.
 */
#include "platform/print/CupsPrintBackend.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cups/cups.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/LazyLibrary.h"
#include "platform/print/CupsReach.h"
#include "platform/print/PdfPageWriter.h"

namespace {

// libcups is opened on first use rather than linked: it brings the TLS,
// Kerberos and service-discovery libraries with it, and loading those would
// cost every process that never prints (the script runner, the tools) some
// milliseconds at start. Each entry has the type the header declares.
#define DQ_CUPS_FUNCTIONS(X) \
    X(cupsAddOption) X(cupsCancelDestJob) X(cupsCheckDestSupported) X(cupsCopyDestInfo) \
    X(cupsCreateDestJob) X(cupsDoRequest) X(cupsFindDestDefault) X(cupsFindDestSupported) \
    X(cupsFinishDestDocument) X(cupsFreeDestInfo) X(cupsFreeDests) X(cupsFreeJobs) \
    X(cupsFreeOptions) X(cupsGetDest) X(cupsGetDestMediaByName) X(cupsGetDestMediaBySize) \
    X(cupsGetDests2) X(cupsGetJobs2) X(cupsGetOption) X(cupsLastError) X(cupsLastErrorString) \
    X(cupsLocalizeDestMedia) X(cupsLocalizeDestValue) X(cupsStartDestDocument) X(cupsWriteRequestData) \
    X(ippAddString) X(ippAddStrings) X(ippDelete) X(ippFindAttribute) \
    X(ippGetBoolean) X(ippGetCount) X(ippGetInteger) X(ippGetResolution) \
    X(ippGetString) X(ippNewRequest) X(pwgMediaForPWG)

// One pointer for each name in the list above, null until resolved. A function added to that list
// gets both its field and its lookup; calling one that is not listed would link against the
// library again.
struct CupsLibrary
{
// The field has the same name as the function, so the global qualifier is needed to take the type
// from the header's declaration.
#define DQ_CUPS_ENTRY(name) decltype(&::name) name = nullptr;
    DQ_CUPS_FUNCTIONS(DQ_CUPS_ENTRY)
#undef DQ_CUPS_ENTRY
};

// Returns the name of the first symbol the library lacks, or null when all were found. It stops at
// the first miss and leaves the later pointers null, so the table is complete only after a null
// result.
const char *ResolveCups(void *Handle, CupsLibrary &Lib)
{
// The return inside the macro leaves ResolveCups itself, and #name turns the list entry into the
// text to look up.
#define DQ_CUPS_RESOLVE(name) \
    if (!(Lib.name = reinterpret_cast<decltype(Lib.name)>(DQLibrarySymbol(Handle, #name)))) \
        return #name;
    DQ_CUPS_FUNCTIONS(DQ_CUPS_RESOLVE)
#undef DQ_CUPS_RESOLVE
    return nullptr;
}

// Never destroyed: jobs closed by other objects' destructors at exit still
// find their table.
TDQLazyLibrary<CupsLibrary> &Loader()
{
    // Initialising a function-local static is thread-safe, so threads that arrive together share
    // one loader.
    static auto *loader = new TDQLazyLibrary<CupsLibrary>("libcups.so.2", "printing", &ResolveCups);
    return *loader;
}

// Null when the library cannot be loaded. Code that can do without printing tests this first,
// because Cups() throws in the same case.
const CupsLibrary *LoadCups() { return Loader().Load(); }

// The printer list without libcups where no scheduler could answer: the
// list libcups would give is empty then. A process that has libcups already
// (linked, or loaded for an earlier request) asks it, which honours a
// server set through cupsSetServer too.
bool NoSchedulerCouldAnswer()
{
    // The order matters: the scheduler is probed only when the library is not in the process yet,
    // so a resident library decides for itself.
    return !DQLibraryResident("libcups.so.2") && !DQCupsMayAnswer(DQCupsDefaultProbe());
}

QString CupsLoadError() { return Loader().Error(); }

// The loaded table. Every use below starts from a destination, which only a
// loaded library gives; should the library still be missing, the caller
// gets the print error rather than a crash.
const CupsLibrary &Cups()
{
    if (const CupsLibrary *lib = LoadCups())
        return *lib;
    throw EPrintError(QStringLiteral("打印服务不可用：%1").arg(CupsLoadError()));
}

// Sizes the printer list must recognise as its standard papers (portrait,
// tenths of a millimetre); matching by size finds the code.
struct StdPaper
{
    int Code;
    int Width;
    int Height;
};
// Sizes within this table lie more than the matching tolerance apart. Codes such as 2, 10, 17, 18,
// 33 and 41 are absent because they share a size with another code (2 and 18 are as large as 1),
// and size alone could not tell them apart.
const StdPaper StdPapers[] = {
    {1, 2159, 2794},  {3, 2794, 4318},  {5, 2159, 3556},  {6, 1397, 2159},  {7, 1842, 2667},  {8, 2970, 4200},
    {9, 2100, 2970},  {11, 1480, 2100}, {12, 2500, 3540}, {13, 1820, 2570}, {14, 2159, 3302}, {15, 2150, 2750},
    {16, 2540, 3556}, {19, 984, 2254},  {20, 1048, 2413}, {21, 1143, 2635}, {22, 1207, 2794}, {23, 1270, 2921},
    {24, 4318, 5588}, {25, 5588, 8636}, {26, 8636, 11176}, {27, 1100, 2200}, {28, 1620, 2290}, {29, 3240, 4580},
    {30, 2290, 3240}, {31, 1140, 1620}, {32, 1140, 2290}, {34, 1760, 2500}, {35, 1760, 1250}, {36, 1100, 2300},
    {37, 984, 1905},  {38, 920, 1651},  {39, 3778, 2794}, {40, 2159, 3048}, {42, 2500, 3530}, {43, 1000, 1480},
    {44, 2286, 2794}, {45, 2540, 2794}, {46, 3810, 2794}, {47, 2200, 2200}, {50, 2355, 3048}, {51, 2355, 3810},
    {52, 2969, 4572}, {53, 2354, 3223}, {57, 2270, 3560}, {58, 3050, 4870}, {59, 2159, 3223}, {60, 2100, 3300},
    {63, 3220, 4450}, {64, 1740, 2350}, {65, 2010, 2760}, {66, 4200, 5940},
};

// Names whose size alone would pick another code.
struct NamedPaper
{
    const char *Prefix;
    int Code;
};
// Tried before the sizes. The trailing underscore ends the paper's name, so "na_legal_" does not
// match "na_legal-extra_9.5x15in".
const NamedPaper NamedPapers[] = {
    {"na_letter_", 1}, {"na_legal_", 5}, {"na_ledger_", 3}, {"iso_a3_", 8}, {"iso_a4_", 9}, {"iso_a5_", 11},
    {"iso_b4_", 42},   {"jis_b5_", 13},  {"iso_b5_", 34},   {"iso_dl_", 27}, {"iso_a2_", 66}, {"jpn_hagaki_", 43},
};

// The papers of printer descriptions by their keywords. The scheduler
// names a description's paper by its size when that is not the nominal one
// (A5 at 421 x 595 points is "custom_148.52x209.9mm"): the keyword keeps
// the paper's code.
struct PpdNamedPaper
{
    // Compared exactly, including case.
    const char *Keyword;
    int Code;
    int Width;  // portrait, tenths of a millimetre
    int Height;
};
// Papers of equal size appear here under several codes (Letter, LetterSmall and Note), since the
// keyword tells them apart. Sizes are compared without turning, so "Ledger" needs the long side as
// its width.
const PpdNamedPaper PpdNamedPapers[] = {
    {"Letter", 1, 2159, 2794},
    {"LetterSmall", 2, 2159, 2794},
    {"Tabloid", 3, 2794, 4318},
    {"Ledger", 4, 4318, 2794},
    {"Legal", 5, 2159, 3556},
    {"Statement", 6, 1397, 2159},
    {"Executive", 7, 1842, 2667},
    {"A3", 8, 2970, 4200},
    {"A4", 9, 2100, 2970},
    {"A4Small", 10, 2100, 2970},
    {"A5", 11, 1480, 2100},
    {"B4", 12, 2500, 3540},
    {"B5", 13, 1820, 2570},
    {"Folio", 14, 2159, 3302},
    {"Quarto", 15, 2150, 2750},
    {"10x14", 16, 2540, 3556},
    {"11x17", 17, 2794, 4318},
    {"Note", 18, 2159, 2794},
    {"Env9", 19, 984, 2254},
    {"Env10", 20, 1048, 2413},
    {"Env11", 21, 1143, 2635},
    {"Env12", 22, 1207, 2794},
    {"Env14", 23, 1270, 2921},
    {"EnvDL", 27, 1100, 2200},
    {"EnvC5", 28, 1620, 2290},
    {"EnvC3", 29, 3240, 4580},
    {"EnvC4", 30, 2290, 3240},
    {"EnvC6", 31, 1140, 1620},
    {"EnvC65", 32, 1140, 2290},
    {"EnvISOB4", 33, 2500, 3530},
    {"EnvISOB5", 34, 1760, 2500},
    {"EnvISOB6", 35, 1760, 1250},
    {"EnvItalian", 36, 1100, 2300},
    {"EnvMonarch", 37, 984, 1905},
    {"EnvPersonal", 38, 920, 1651},
    {"FanFoldUS", 39, 3778, 2794},
    {"FanFoldGerman", 40, 2159, 3048},
    {"FanFoldGermanLegal", 41, 2159, 3302},
    {"ISOB4", 42, 2500, 3530},
    {"Postcard", 43, 1000, 1480},
    {"9x11", 44, 2286, 2794},
    {"10x11", 45, 2540, 2794},
    {"15x11", 46, 3810, 2794},
    {"EnvInvite", 47, 2200, 2200},
    {"A2", 66, 4200, 5940},
};

// Trays: the desktop's bin codes where one exists, then fixed codes above
// 256 (the first driver-defined bin code).
struct NamedBin
{
    const char *Key;
    int Code;
};
// Read in both directions, by key and by code, so keys and codes must both stay unique, and new
// codes must keep clear of the roll and tray ranges below.
const NamedBin NamedBins[] = {
    {"top", 1},           {"bottom", 2},          {"middle", 3},        {"manual", 4},       {"envelope", 5},
    {"auto", 7},          {"large-capacity", 11}, {"main", 15},         {"alternate", 257},  {"by-pass-tray", 258},
    {"side", 259},        {"rear", 260},          {"left", 261},        {"right", 262},      {"center", 263},
    {"photo", 264},       {"disc", 265},          {"hagaki", 266},      {"main-roll", 267},  {"alternate-roll", 268},
};
// Rolls take 271 to 280 and trays 281 to 300. The base itself is not a roll or tray number: 280 is
// roll-10, and tray-1 is 281.
constexpr int RollBase = 270;  // roll-1 .. roll-10
constexpr int TrayBase = 280;  // tray-1 .. tray-20

// CUPS gives sizes in hundredths of a millimetre: 21590 becomes 2159. In the default rounding mode
// halves go to the even number, so 2105 gives 210 and 2115 gives 212.
int TenthsFromHundredths(int v)
{
    return static_cast<int>(std::nearbyint(v / 10.0));
}

// Destinations of the scheduler; freed on scope exit.
class Dests
{
public:
    // None when libcups is missing, as when the scheduler does not answer.
    Dests()
    {
        // Tested first because Cups() throws without the library, which would turn an empty
        // printer list into an error.
        if (LoadCups())
            FCount = Cups().cupsGetDests2(CUPS_HTTP_DEFAULT, &FDests);
    }
    ~Dests()
    {
        if (FDests)
            Cups().cupsFreeDests(FCount, FDests);
    }
    Dests(const Dests &) = delete;
    Dests &operator=(const Dests &) = delete;

    // The result points into the list this object owns and is valid only while the object lives.
    // The null instance asks for the queue itself, not for a saved set of options under its name.
    cups_dest_t *Find(const QString &Name) const
    {
        if (!FDests)
            return nullptr;
        const QByteArray n = Name.toUtf8();
        return Cups().cupsGetDest(n.constData(), nullptr, FCount, FDests);
    }
    int Count() const { return FCount; }
    // No range check: i must be at least 0 and below Count().
    cups_dest_t *At(int i) const { return &FDests[i]; }

private:
    cups_dest_t *FDests = nullptr;
    int FCount = 0;
};

// The details of one destination, copied from the scheduler and owned here. The destination itself
// is only borrowed, so the Dests object must outlive this one; declaring it first gives that order
// at scope exit.
class DestInfo
{
public:
    // A null destination, or a printer that does not answer, leaves the info null. Callers check
    // Get() before they ask for any option.
    explicit DestInfo(cups_dest_t *Dest) : FDest(Dest) { FInfo = Dest ? Cups().cupsCopyDestInfo(CUPS_HTTP_DEFAULT, Dest) : nullptr; }
    ~DestInfo()
    {
        if (FInfo)
            Cups().cupsFreeDestInfo(FInfo);
    }
    DestInfo(const DestInfo &) = delete;
    DestInfo &operator=(const DestInfo &) = delete;

    cups_dinfo_t *Get() const { return FInfo; }
    // Null when the printer does not report the option. The attribute belongs to the info, so
    // callers do not free it.
    ipp_attribute_t *Supported(const char *Option) const
    {
        return Cups().cupsFindDestSupported(CUPS_HTTP_DEFAULT, FDest, FInfo, Option);
    }
    ipp_attribute_t *Default(const char *Option) const
    {
        return Cups().cupsFindDestDefault(CUPS_HTTP_DEFAULT, FDest, FInfo, Option);
    }
    bool IsSupported(const char *Option, const char *Value) const
    {
        return Cups().cupsCheckDestSupported(CUPS_HTTP_DEFAULT, FDest, FInfo, Option, Value) != 0;
    }
    // The option's supported values in the printer's order, empty when it reports none. Values
    // that are not strings come back as null and are skipped.
    QStringList Strings(const char *Option) const
    {
        QStringList out;
        if (ipp_attribute_t *attr = Supported(Option))
            for (int i = 0; i < Cups().ippGetCount(attr); ++i)
                if (const char *s = Cups().ippGetString(attr, i, nullptr))
                    out << QString::fromUtf8(s);
        return out;
    }
    // Only the first default value counts; an empty string means that there is none.
    QString DefaultString(const char *Option) const
    {
        ipp_attribute_t *attr = Default(Option);
        const char *s = attr ? Cups().ippGetString(attr, 0, nullptr) : nullptr;
        return s ? QString::fromUtf8(s) : QString();
    }

private:
    cups_dest_t *FDest;
    cups_dinfo_t *FInfo = nullptr;
};

// The printer's own text for a keyword; without one the keyword in words
// ("tray-1" reads "Tray 1").
QString Localized(cups_dest_t *Dest, const DestInfo &Info, const char *Option, const QString &Value)
{
    const QByteArray v = Value.toUtf8();
    const char *s = Cups().cupsLocalizeDestValue(CUPS_HTTP_DEFAULT, Dest, Info.Get(), Option, v.constData());
    // The library may hand the keyword itself back when it has no translation, so an equal text
    // counts as none.
    if (s && *s && QString::fromUtf8(s) != Value)
        return QString::fromUtf8(s);
    // "by-pass-tray" becomes "By Pass Tray". Skipping empty parts ensures that every word has a
    // first letter to raise.
    QStringList words = Value.split(u'-', Qt::SkipEmptyParts);
    for (QString &w : words)
        w[0] = w[0].toUpper();
    // No words remain when the value is empty or consists of hyphens only.
    return words.isEmpty() ? Value : words.join(u' ');
}

// Defined further down, where the unnamed namespace is opened again; within one source file that
// is the same namespace.
QByteArray PpdBytes(const QString &Printer);

// The description's paper of this size (tenths of a millimetre; the
// scheduler rounds its sizes), null when it lists none.
const PpdPaper *PpdPaperOfSize(const QList<PpdPaper> &Papers, int Width, int Height)
{
    // Description sizes are points: 595 points x 254 / 72 is about 2099, one off A4's 2100 and so
    // within the tolerance of 2. The first paper that fits is taken.
    for (const PpdPaper &p : Papers)
        if (std::abs(p.Width * 254 / 72 - Width) <= 2 && std::abs(p.Height * 254 / 72 - Height) <= 2)
            return &p;
    return nullptr;
}

// The description's choices of paper source ("*InputSlot"), empty without.
QList<PrinterOptionChoice> PpdSources(const QByteArray &Ppd)
{
    for (const PrinterOption &o : DQPpdOptions(Ppd))
        if (o.Keyword == QLatin1String("InputSlot"))
            return o.Choices;
    return {};
}

QString LastError()
{
    // Checked first so that building an error message cannot itself throw from Cups().
    if (!LoadCups())
        return CupsLoadError();
    // This is the text of the thread's latest request, so it has to be read before another call to
    // the scheduler replaces it.
    const char *s = Cups().cupsLastErrorString();
    return s && *s ? QString::fromUtf8(s) : QStringLiteral("unknown error");
}

QByteArray PointText(double v)
{
    QByteArray s = QByteArray::number(v, 'f', 2);
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.'))
        s.chop(1);
    return s;
}

// Collects pages in memory and contacts the scheduler only in Finish. Pages come either through a
// QPainter, whose document the writer returns as bytes, or as PDF pages written to FBuffer.
class CupsJob : public PrintJob
{
public:
    // Settings and options arrive already fitted to the printer by StartJob; the job copies the
    // settings and takes the options over.
    CupsJob(const QString &Printer, const PrintJobSettings &Settings, std::vector<std::pair<QByteArray, QByteArray>> Options)
        : FPrinter(Printer), FSettings(Settings), FOptions(std::move(Options))
    {
        FWriter.SetTitle(Settings.Title);
    }

    QPainter *BeginPage(const PrintPageGeometry &Page) override
    {
        // FSettings holds the paper StartJob settled on, which may differ from the one requested,
        // so the page's geometry is passed together with it.
        return FWriter.BeginPage(DQPageOnJobPaper(FSettings, Page));
    }
    PdfPagePainter *BeginPdfPage(const PrintPageGeometry &Page) override
    {
        // The writer gets its output device through this callback. Opening the buffer also serves
        // as the sign by which Finish knows where the document is.
        return FWriter.BeginPdfPage(DQPageOnJobPaper(FSettings, Page), [this]() -> QIODevice * {
            FBuffer.open(QIODevice::WriteOnly);
            return &FBuffer;
        });
    }
    void EndPage() override { FWriter.EndPage(); }
    // Only sets a flag: before Finish there is no CUPS job to cancel.
    void Abort() override { FAborted = true; }
    int PageCount() const override { return FWriter.PageCount(); }
    int JobId() const override { return FJobId; }

    void Finish() override
    {
        // An aborted job ends without an error, and its JobId stays 0.
        if (FAborted)
            return;
        // Has to come before the buffer is read, as the writer completes the document here. When
        // the buffer was opened, its content replaces the returned bytes.
        QByteArray pdf = FWriter.Finish();
        if (FBuffer.isOpen()) {
            pdf = FBuffer.data();
            // QBuffer ignores setData while it is open, so it is closed before its content is
            // dropped. The bytes live on in pdf.
            FBuffer.close();
            FBuffer.setData(QByteArray());
        }
        // StartJob's list was freed when it returned, and the queue may have gone since, so the
        // printer is looked up anew.
        Dests dests;
        cups_dest_t *dest = dests.Find(FPrinter);
        if (!dest)
            throw EPrintError(QStringLiteral("打印机“%1”不可用：%2").arg(FPrinter, LastError()));
        DestInfo info(dest);
        if (!info.Get())
            throw EPrintError(QStringLiteral("打印机“%1”没有应答：%2").arg(FPrinter, LastError()));

        cups_option_t *options = nullptr;
        int count = 0;
        // cupsAddOption may move the array and returns the new count, so both are carried along. A
        // name given twice keeps its last value, which lets later entries in FOptions override
        // earlier ones.
        for (const auto &[name, value] : FOptions)
            count = Cups().cupsAddOption(name.constData(), value.constData(), count, &options);
        const QByteArray title = FSettings.Title.isEmpty() ? QByteArray("Dovetail") : FSettings.Title.toUtf8();
        int jobId = 0;
        const ipp_status_t created =
            Cups().cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest, info.Get(), &jobId, title.constData(), count, options);
        // Freed before the result is checked, so that the throw below does not leak the options.
        Cups().cupsFreeOptions(count, options);
        // IPP success codes end at "ok, conflicting", where the printer accepted the job but
        // dropped options that clash. Anything above is a refusal, and a job without a positive
        // number could not be continued.
        if (created > IPP_STATUS_OK_CONFLICTING || jobId <= 0)
            throw EPrintError(QStringLiteral("打印机“%1”拒绝了打印任务：%2").arg(FPrinter, LastError()));

        // For failures after the job exists: it cancels the job, so that no half-sent document
        // stays in the queue, and then throws. It does not return to the caller's next step.
        auto fail = [&](const QString &what) {
            // Read before the cancel request, whose own result would replace the reason.
            const QString reason = LastError();
            Cups().cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest, jobId);
            throw EPrintError(QStringLiteral("打印机“%1”打印失败（%2）：%3").arg(FPrinter, what, reason));
        };
        // No options are passed here because they went with the job. The final 1 marks this as the
        // job's last document, and "continue" means that the scheduler is ready for data.
        if (Cups().cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest, info.Get(), jobId, title.constData(), CUPS_FORMAT_PDF, 0,
                                  nullptr, 1)
            != HTTP_STATUS_CONTINUE)
            fail(QStringLiteral("发送文档时"));
        const char *data = pdf.constData();
        qsizetype left = pdf.size();
        while (left > 0) {
            // Sends pieces of at most 64 KiB: 150000 bytes go as 65536, 65536 and 18928.
            const size_t chunk = static_cast<size_t>(std::min<qsizetype>(left, 65536));
            if (Cups().cupsWriteRequestData(CUPS_HTTP_DEFAULT, data, chunk) != HTTP_STATUS_CONTINUE) {
                // Ends the open document request first, as the cancel inside fail uses the same
                // connection.
                Cups().cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest, info.Get());
                fail(QStringLiteral("发送文档时"));
            }
            data += chunk;
            left -= static_cast<qsizetype>(chunk);
        }
        // The scheduler's verdict on the document arrives only with this call, so it can still
        // refuse after all the data was taken.
        if (Cups().cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest, info.Get()) > IPP_STATUS_OK_CONFLICTING)
            fail(QStringLiteral("结束文档时"));
        // Set last: a nonzero JobId means that the whole document was accepted.
        FJobId = jobId;
    }

private:
    QString FPrinter;
    PrintJobSettings FSettings;
    // Option names and values in the order they are applied.
    std::vector<std::pair<QByteArray, QByteArray>> FOptions;
    PdfJobDocument FWriter;
    QBuffer FBuffer;  // the document of PDF pages
    bool FAborted = false;
    int FJobId = 0;
};

} // namespace

void CupsPrintBackend::SetLibraryFile(const QString &File)
{
    Loader().SetFile(QFile::encodeName(File));
}

QString CupsPrintBackend::LibraryError()
{
    return CupsLoadError();
}

// Tries the name and then the size, to within a tenth of a millimetre. "iso_a4_210x297mm" is 9 by
// its prefix; "na_invoice_5.5x8.5in" has no prefix here but is 1397 x 2159 and so 6. The result is
// 0 for an unknown paper, such as one of 1000 x 1500.
int CupsPrintBackend::PaperCodeFor(const QString &Key, int Width, int Height)
{
    const QByteArray k = Key.toUtf8();
    for (const NamedPaper &p : NamedPapers)
        if (k.startsWith(p.Prefix))
            return p.Code;
    for (const StdPaper &p : StdPapers)
        if (std::abs(p.Width - Width) <= 1 && std::abs(p.Height - Height) <= 1)
            return p.Code;
    return 0;
}

// Width and Height go in as the measured size and come out as the table's size on a match;
// otherwise they stay as they were. "A5" at 1485 x 2099 gives 11 and becomes 1480 x 2100.
int CupsPrintBackend::PaperCodeForPpd(const QString &Keyword, int &Width, int &Height)
{
    for (const PpdNamedPaper &p : PpdNamedPapers) {
        if (Keyword != QLatin1String(p.Keyword))
            continue;
        // A keyword whose size is more than a millimetre off names some other paper. Keywords
        // occur once in the table, so there is no point in searching on.
        if (std::abs(p.Width - Width) > 10 || std::abs(p.Height - Height) > 10)
            return 0;
        Width = p.Width;
        Height = p.Height;
        return p.Code;
    }
    return 0;
}

// 0 means that there is no code for the source. Named sources must match exactly; numbered ones
// are computed, so "tray-3" is 283, while "roll-11" and "tray-x" give 0.
int CupsPrintBackend::BinCodeFor(const QString &Key)
{
    const QByteArray k = Key.toUtf8();
    for (const NamedBin &b : NamedBins)
        if (k == b.Key)
            return b.Code;
    bool ok = false;
    if (k.startsWith("roll-")) {
        // toInt clears ok on anything but a number, so the range test applies to real numbers
        // only.
        const int n = k.mid(5).toInt(&ok);
        if (ok && n >= 1 && n <= 10)
            return RollBase + n;
    }
    if (k.startsWith("tray-")) {
        const int n = k.mid(5).toInt(&ok);
        if (ok && n >= 1 && n <= 20)
            return TrayBase + n;
    }
    return 0;
}

// The reverse of BinCodeFor. Codes that name no particular tray, such as the 65535 that
// Capabilities uses as a default, give an empty key.
QString CupsPrintBackend::BinKeyFor(int Code)
{
    for (const NamedBin &b : NamedBins)
        if (Code == b.Code)
            return QString::fromLatin1(b.Key);
    if (Code > RollBase && Code <= RollBase + 10)
        return QStringLiteral("roll-%1").arg(Code - RollBase);
    if (Code > TrayBase && Code <= TrayBase + 20)
        return QStringLiteral("tray-%1").arg(Code - TrayBase);
    return QString();
}

QStringList CupsPrintBackend::Printers()
{
    if (NoSchedulerCouldAnswer())
        return {};
    Dests dests;
    QStringList names;
    // A queue may appear several times with saved instances of options. Only the plain entry is
    // listed, so its name comes once.
    for (int i = 0; i < dests.Count(); ++i)
        if (!dests.At(i)->instance)
            names << QString::fromUtf8(dests.At(i)->name);
    return names;
}

bool CupsPrintBackend::ServiceRunning()
{
    if (NoSchedulerCouldAnswer() || !LoadCups())
        return false;
    Dests dests;
    // An empty list can mean a scheduler without printers or no scheduler at all. The error left
    // by fetching the list tells them apart, so nothing may be asked in between.
    return dests.Count() > 0 || Cups().cupsLastError() != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}

QString CupsPrintBackend::DefaultPrinter()
{
    if (NoSchedulerCouldAnswer())
        return {};
    Dests dests;
    // The default may be a saved instance; the name returned is then that of its queue.
    for (int i = 0; i < dests.Count(); ++i)
        if (dests.At(i)->is_default)
            return QString::fromUtf8(dests.At(i)->name);
    return QString();
}

// Fills Caps from what the scheduler reports, refined by the queue's printer description if it has
// one. Returns false, with Caps untouched, when the printer is unknown or does not answer.
bool CupsPrintBackend::Capabilities(const QString &Printer, PrinterCapabilities &Caps)
{
    Dests dests;
    cups_dest_t *dest = dests.Find(Printer);
    if (!dest)
        return false;
    DestInfo info(dest);
    if (!info.Get())
        return false;
    Caps = PrinterCapabilities();

    // A queue with a printer description: its papers and trays by the
    // description's own keywords and texts.
    const QByteArray ppd = PpdBytes(Printer);
    const QList<PpdPaper> ppdPapers = DQPpdPapers(ppd);
    const QList<PrinterOptionChoice> ppdSources = PpdSources(ppd);

    // Handed out in the order of the media list, so such a code has a meaning for this printer
    // only and not from one printer to another.
    int nextCode = 1001;  // codes of papers the standard table does not know
    QStringList seen;
    for (const QString &key : info.Strings("media")) {
        // A keyword listed twice would otherwise return as a second paper with a made-up code.
        if (seen.contains(key))
            continue;
        seen << key;
        const QByteArray k = key.toUtf8();
        pwg_media_t *pwg = Cups().pwgMediaForPWG(k.constData());
        if (!pwg)
            continue;
        // The custom_min_ and custom_max_ keywords are the two ends of the range for free sizes.
        // They are recorded as limits and not listed as papers.
        if (k.startsWith("custom_min_")) {
            Caps.CustomMinWidth = TenthsFromHundredths(pwg->width);
            Caps.CustomMinHeight = TenthsFromHundredths(pwg->length);
            continue;
        }
        if (k.startsWith("custom_max_")) {
            Caps.CustomMaxWidth = TenthsFromHundredths(pwg->width);
            Caps.CustomMaxHeight = TenthsFromHundredths(pwg->length);
            continue;
        }
        if (pwg->width <= 0 || pwg->length <= 0)
            continue;
        PrintPaper paper;
        paper.Key = key;
        paper.Width = TenthsFromHundredths(pwg->width);
        paper.Height = TenthsFromHundredths(pwg->length);
        paper.Code = PaperCodeFor(key, paper.Width, paper.Height);
        const PpdPaper *described = PpdPaperOfSize(ppdPapers, paper.Width, paper.Height);
        // Copies, because PaperCodeForPpd overwrites them on a match and the paper's own size must
        // stay when the description's code is not used.
        int ppdWidth = paper.Width, ppdHeight = paper.Height;
        const int ppdCode = described ? PaperCodeForPpd(described->Key, ppdWidth, ppdHeight) : 0;
        // The standard table goes first. "custom_148.52x209.9mm" measures 1485 x 2099, too far
        // from A5 there, but a description that calls it "A5" gives it code 11.
        if (paper.Code == 0 && ppdCode != 0) {
            // The paper the description names, at the table's size: a page
            // asking for it finds it.
            paper.Code = ppdCode;
            paper.Width = ppdWidth;
            paper.Height = ppdHeight;
        }
        // One code per paper, or a request could not tell two papers apart.
        const bool taken = std::any_of(Caps.Papers.cbegin(), Caps.Papers.cend(),
                                       [&](const PrintPaper &p) { return p.Code == paper.Code; });
        // The first paper keeps a shared code: a second keyword beginning with "iso_a4_" gets 1001
        // or the next free number instead of 9.
        if (paper.Code == 0 || taken)
            paper.Code = nextCode++;
        cups_size_t size{};
        if (Cups().cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, dest, info.Get(), k.constData(), CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
            // Margins stay in hundredths of a millimetre as the library gives them, unlike the
            // width and height, which are tenths.
            paper.MarginLeft = size.left;
            paper.MarginTop = size.top;
            paper.MarginRight = size.right;
            paper.MarginBottom = size.bottom;
            const char *name = Cups().cupsLocalizeDestMedia(CUPS_HTTP_DEFAULT, dest, info.Get(), CUPS_MEDIA_FLAGS_DEFAULT, &size);
            paper.Name = name && *name ? QString::fromUtf8(name) : key;
        } else {
            paper.Name = key;
        }
        // Without a translation the scheduler answers the keyword itself;
        // the short paper name reads better.
        if (paper.Name == key && pwg->ppd)
            paper.Name = QString::fromUtf8(pwg->ppd);
        // Comes last so that the description's own text wins over the scheduler's name, even where
        // the code came from the standard table.
        if (described)
            paper.Name = described->Text;
        Caps.Papers.append(paper);
    }
    if (Caps.AcceptsCustomSize()) {
        // The printer's unprintable edges for a size of its own choosing.
        cups_size_t size{};
        // The middle of the allowed range, in the hundredths the library expects: half the sum of
        // the tenths, times 10, is the sum times 5. Limits of 700 and 2160 give 14300, or 143 mm.
        const int w = (Caps.CustomMinWidth + Caps.CustomMaxWidth) * 5, h = (Caps.CustomMinHeight + Caps.CustomMaxHeight) * 5;
        if (Cups().cupsGetDestMediaBySize(CUPS_HTTP_DEFAULT, dest, info.Get(), w, h, CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
            Caps.CustomMarginLeft = size.left;
            Caps.CustomMarginTop = size.top;
            Caps.CustomMarginRight = size.right;
            Caps.CustomMarginBottom = size.bottom;
        }
        // The user-defined paper, as desktop drivers list it.
        PrintPaper custom;
        // Its Key stays empty, and an empty PaperKey is what makes StartJob send the size itself
        // instead of a paper's name.
        custom.Name = QStringLiteral("Custom");
        custom.Code = 256;
        Caps.Papers.append(custom);
    }

    for (const QString &key : info.Strings("media-source")) {
        const int code = BinCodeFor(key);
        // A source without a code could not be asked for by number, so it is left out.
        if (code == 0)
            continue;
        QString name = Localized(dest, info, "media-source", key);
        // The description's text for the same source replaces the scheduler's. Its choices have
        // keywords of their own and are compared after translation.
        for (const PrinterOptionChoice &c : ppdSources)
            if (DQPpdSourceKeyword(c.Key) == key)
                name = c.Text;
        Caps.Bins.append(PrintBin{name, key, code});
    }

    const QStringList sides = info.Strings("sides");
    Caps.CanDuplex = sides.contains(QStringLiteral("two-sided-long-edge")) || sides.contains(QStringLiteral("two-sided-short-edge"));
    Caps.CanColor = info.Strings("print-color-mode").contains(QStringLiteral("color"));

    if (ipp_attribute_t *res = info.Default("printer-resolution")) {
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        int x = Cups().ippGetResolution(res, 0, &y, &units);
        // Some printers report dots per centimetre: 118 x 2.54 is 299.72 and rounds to 300.
        if (units == IPP_RES_PER_CM) {
            x = static_cast<int>(std::lround(x * 2.54));
            y = static_cast<int>(std::lround(y * 2.54));
        }
        // A resolution outside this range is ignored and the values set by PrinterCapabilities
        // stay.
        if (x > 0 && y > 0 && x <= 9600 && y <= 9600) {
            Caps.DpiX = x;
            Caps.DpiY = y;
        }
    }

    const QString media = info.DefaultString("media");
    // The check for an empty name matters: without a reported default, the empty key of the
    // "Custom" paper would match.
    for (const PrintPaper &p : Caps.Papers)
        if (!media.isEmpty() && p.Key == media)
            Caps.DefaultPaper = p.Code;
    // A default of 9 (A4) that no listed paper carries would name a paper the printer does not
    // offer, so the first listed one takes its place.
    if (Caps.DefaultPaper == 9 && !Caps.Papers.isEmpty()) {
        bool found = false;
        for (const PrintPaper &p : Caps.Papers)
            found = found || p.Code == 9;
        if (!found)
            Caps.DefaultPaper = Caps.Papers.first().Code;
    }
    const int bin = BinCodeFor(info.DefaultString("media-source"));
    // 65535 stands for no particular tray when the default source is missing or has no code.
    Caps.DefaultBin = bin ? bin : 65535;
    // Only plain landscape counts; reverse landscape is reported as not landscape.
    if (ipp_attribute_t *o = info.Default("orientation-requested"))
        Caps.DefaultLandscape = Cups().ippGetInteger(o, 0) == IPP_ORIENT_LANDSCAPE;
    // On a colour printer any default other than "monochrome" counts as colour, including none at
    // all.
    Caps.DefaultColor = Caps.CanColor && info.DefaultString("print-color-mode") != QStringLiteral("monochrome");
    const QString side = info.DefaultString("sides");
    // 1 is one-sided, 2 turns on the long edge and 3 on the short edge, the same numbers StartJob
    // reads from its settings. An unknown or missing value counts as 1.
    Caps.DefaultDuplex = side == QStringLiteral("two-sided-long-edge")    ? 2
                         : side == QStringLiteral("two-sided-short-edge") ? 3
                                                                          : 1;
    return true;
}

namespace {

// The queue's printer description file, empty for a queue without one.
// The call that fetches it is looked up apart from the table: a library
// without it still prints.
QByteArray PpdBytes(const QString &Printer)
{
    using TGetPpd = int (*)(http_t *, const char *, time_t *, char *, size_t);
    // Looked up once per process, and a failed lookup is remembered too, so later calls return
    // empty at once.
    static const TGetPpd getPpd = [] {
        QString error;
        void *handle = DQOpenLibrary("libcups.so.2", QStringLiteral("printing"), error);
        return handle ? reinterpret_cast<TGetPpd>(DQLibrarySymbol(handle, "cupsGetPPD3")) : nullptr;
    }();
    if (!getPpd)
        return QByteArray();
    // An empty name asks the library to create a temporary file and return its path here. The zero
    // time says that there is no earlier copy, so the file is delivered rather than reported as
    // unchanged.
    char file[1024] = {0};
    time_t modified = 0;
    const QByteArray name = Printer.toUtf8();
    if (getPpd(CUPS_HTTP_DEFAULT, name.constData(), &modified, file, sizeof file) != HTTP_STATUS_OK || !file[0])
        return QByteArray();
    QFile ppd(QFile::decodeName(file));
    QByteArray bytes;
    if (ppd.open(QIODevice::ReadOnly))
        bytes = ppd.read(16 << 20);
    ppd.close();
    // The temporary file is the caller's to delete, and it goes even when it could not be opened.
    ppd.remove();
    return bytes;
}

} // namespace

QStringList CupsPrintBackend::Fonts(const QString &Printer)
{
    Dests dests;
    // An unknown printer is answered here, before a description file is requested for it.
    if (!dests.Find(Printer))
        return QStringList();
    // Only a queue with a printer description has resident fonts to name.
    return DQPpdFontNames(PpdBytes(Printer));
}

QList<PrinterOption> CupsPrintBackend::Options(const QString &Printer)
{
    Dests dests;
    if (!dests.Find(Printer))
        return {};
    return DQPpdOptions(PpdBytes(Printer));
}

// Asks the scheduler directly for the queue's present state. Each early return gives a status with
// its initial values, and attributes missing from the answer leave their fields that way too.
PrinterStatus CupsPrintBackend::Status(const QString &Printer)
{
    PrinterStatus status;
    Dests dests;
    cups_dest_t *dest = dests.Find(Printer);
    if (!dest)
        return status;
    // The address the request must name. It comes with the destination's options, and without it
    // there is nothing to ask.
    const char *uri = Cups().cupsGetOption("printer-uri-supported", dest->num_options, dest->options);
    if (!uri)
        return status;

    // Naming the attributes keeps the answer down to those read below.
    static const char *const wanted[] = {"printer-state",      "printer-state-reasons", "printer-state-message",
                                         "printer-is-accepting-jobs", "queued-job-count",   "printer-make-and-model",
                                         "printer-location",   "printer-info"};
    ipp_t *request = Cups().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    Cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    Cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(wanted)), nullptr, wanted);
    // cupsDoRequest frees the request whatever the outcome, so only the response has to be deleted
    // here.
    ipp_t *response = Cups().cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response)
        return status;
    if (ipp_attribute_t *a = Cups().ippFindAttribute(response, "printer-state", IPP_TAG_ENUM)) {
        switch (Cups().ippGetInteger(a, 0)) {
        case IPP_PSTATE_IDLE: status.State = PrinterState::Idle; break;
        case IPP_PSTATE_PROCESSING: status.State = PrinterState::Processing; break;
        case IPP_PSTATE_STOPPED: status.State = PrinterState::Stopped; break;
        // A state not known here leaves the initial one in place.
        default: break;
        }
    }
    if (ipp_attribute_t *a = Cups().ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD))
        for (int i = 0; i < Cups().ippGetCount(a); ++i) {
            const char *r = Cups().ippGetString(a, i, nullptr);
            // "none" is the scheduler's word for having no reasons, not a reason to show.
            if (r && QByteArray(r) != "none")
                status.Reasons << QString::fromUtf8(r);
        }
    if (ipp_attribute_t *a = Cups().ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
        if (const char *m = Cups().ippGetString(a, 0, nullptr))
            status.Message = QString::fromUtf8(m);
    if (ipp_attribute_t *a = Cups().ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        status.AcceptingJobs = Cups().ippGetBoolean(a, 0) != 0;
    // Keeps a negative count from reaching callers.
    if (ipp_attribute_t *a = Cups().ippFindAttribute(response, "queued-job-count", IPP_TAG_INTEGER))
        status.JobCount = std::max(0, Cups().ippGetInteger(a, 0));
    // Texts, with or without a language of their own.
    auto text = [&](const char *Name) {
        ipp_attribute_t *a = Cups().ippFindAttribute(response, Name, IPP_TAG_ZERO);
        const char *v = a ? Cups().ippGetString(a, 0, nullptr) : nullptr;
        return v ? QString::fromUtf8(v) : QString();
    };
    status.MakeAndModel = text("printer-make-and-model");
    status.Location = text("printer-location");
    status.Info = text("printer-info");
    // The strings read above live inside the response, so they are copied into QStrings before it
    // goes.
    Cups().ippDelete(response);
    return status;
}

// Checks the printer, fits the paper and turns the settings into options; nothing is sent yet. It
// throws EPrintError instead of returning null.
std::unique_ptr<PrintJob> CupsPrintBackend::StartJob(const QString &Printer, const PrintJobSettings &Requested)
{
    // Output to a file needs neither a scheduler nor a printer, so it is settled before any
    // lookup.
    if (!Requested.FileName.isEmpty())
        return std::make_unique<PdfFileJob>(Requested.FileName, Requested.Title);

    Dests dests;
    cups_dest_t *dest = dests.Find(Printer);
    if (!dest)
        throw EPrintError(QStringLiteral("打印机“%1”不可用：%2").arg(Printer, LastError()));
    DestInfo info(dest);
    if (!info.Get())
        throw EPrintError(QStringLiteral("打印机“%1”没有应答：%2").arg(Printer, LastError()));
    const char *accepting = Cups().cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    // Either spelling means no. A queue that does not report the option counts as accepting.
    if (accepting && (QByteArray(accepting) == "false" || QByteArray(accepting) == "0"))
        throw EPrintError(QStringLiteral("打印机“%1”现在不接受打印任务：请在打印服务中启用它，或在打印对话框的“打印机”中选择另一台打印机。").arg(Printer));

    // A size the printer cannot take goes on a paper it lists; the spooler
    // would otherwise choose one and turn the page onto it.
    PrintJobSettings Settings = Requested;
    // If the capabilities cannot be read, the settings are used as requested.
    PrinterCapabilities caps;
    if (Capabilities(Printer, caps))
        DQFitJobPaper(caps, Settings);

    std::vector<std::pair<QByteArray, QByteArray>> options;
    // Checked after the fitting, which may have supplied a size that the request lacked.
    if (Settings.PaperWidth <= 0 || Settings.PaperHeight <= 0)
        throw EPrintError(QStringLiteral("打印机“%1”没有这个打印任务可用的纸张大小。").arg(Printer));
    if (!Settings.PaperKey.isEmpty()) {
        options.emplace_back("media", Settings.PaperKey.toUtf8());
    } else {
        // A size of the user's own: the paper in millimetres for the
        // printer, and for driver-described queues its exact size in points
        // (the scheduler would round the millimetres to whole points).
        const double w = Settings.PaperWidth / 10.0, h = Settings.PaperHeight / 10.0;
        // Settings are in tenths of a millimetre: 2100 x 2970 becomes "Custom.210x297mm" here and
        // "Custom.595.28x841.89" in points on the next line.
        options.emplace_back("media", "Custom." + PointText(w) + "x" + PointText(h) + "mm");
        options.emplace_back("PageSize", "Custom." + PointText(w * 72 / 25.4) + "x" + PointText(h * 72 / 25.4));
    }
    // A queue with a printer description takes the paper and the tray in
    // its own words too: the scheduler passes the source on to the
    // description's filters only as the default tray.
    const QByteArray ppd = PpdBytes(Printer);
    if (!Settings.PaperKey.isEmpty()) {
        const QByteArray k = Settings.PaperKey.toUtf8();
        if (pwg_media_t *pwg = Cups().pwgMediaForPWG(k.constData()))
            if (const PpdPaper *p = PpdPaperOfSize(DQPpdPapers(ppd), TenthsFromHundredths(pwg->width),
                                                   TenthsFromHundredths(pwg->length)))
                options.emplace_back("PageSize", p->Key.toLatin1());
    }
    if (!Settings.BinKey.isEmpty())
        for (const PrinterOptionChoice &c : PpdSources(ppd))
            if (DQPpdSourceKeyword(c.Key) == Settings.BinKey) {
                options.emplace_back("InputSlot", c.Key.toLatin1());
                // Several choices may translate to the same source; the first is used.
                break;
            }
    // The pages are already the paper's size and lie as the paper does.
    options.emplace_back("print-scaling", "none");
    options.emplace_back("fit-to-page", "false");
    // 4 is the IPP value for landscape. Portrait sends nothing.
    if (Settings.Landscape)
        options.emplace_back("orientation-requested", "4");
    // Sent only when the printer lists the source; the description's own word above does not
    // depend on this.
    if (!Settings.BinKey.isEmpty() && info.IsSupported("media-source", Settings.BinKey.toUtf8().constData()))
        options.emplace_back("media-source", Settings.BinKey.toUtf8());
    if (Settings.Copies > 1)
        options.emplace_back("copies", QByteArray::number(Settings.Copies));
    // 2 asks for colour and 1 for monochrome. Other values send no option and leave the choice to
    // the printer.
    const char *colorMode = Settings.Color == 2 ? "color" : Settings.Color == 1 ? "monochrome" : nullptr;
    if (colorMode && info.IsSupported("print-color-mode", colorMode))
        options.emplace_back("print-color-mode", colorMode);
    const char *sides = Settings.Duplex == 1   ? "one-sided"
                        : Settings.Duplex == 2 ? "two-sided-long-edge"
                        : Settings.Duplex == 3 ? "two-sided-short-edge"
                                               : nullptr;
    if (sides && info.IsSupported("sides", sides))
        options.emplace_back("sides", sides);
    // The printer's own settings from its settings dialog; where one of them
    // says what a field above said (source, duplex, colour), it decides,
    // except over sides the dialog or the page asked for.
    auto drop = [&options](const char *Name) {
        // Removes every entry of that name, and does nothing when there is none.
        std::erase_if(options, [Name](const auto &o) { return o.first == Name; });
    };
    for (const auto &[keyword, choice] : Settings.DriverOptions) {
        // A setting without a keyword or a choice says nothing and must not displace the options
        // above.
        if (keyword.isEmpty() || choice.isEmpty())
            continue;
        // The tray may stand in the list under both names. Both go, so that they cannot contradict
        // the dialog's choice.
        if (keyword == QLatin1String("InputSlot")) {
            drop("media-source");
            drop("InputSlot");
        }
        else if (keyword == QLatin1String("Duplex") && Settings.DuplexChosen
                 && std::any_of(options.begin(), options.end(), [](const auto &o) { return o.first == "sides"; }))
            continue;
        else if (keyword == QLatin1String("Duplex"))
            drop("sides");
        else if (keyword == QLatin1String("ColorModel"))
            drop("print-color-mode");
        // Keywords without a rule above are simply added. Should one repeat an earlier name, such
        // as PageSize, the later value wins when Finish builds the CUPS list.
        options.emplace_back(keyword.toUtf8(), choice.toUtf8());
    }
    // The job gets the fitted settings, not the requested ones, so its pages match the paper named
    // in the options.
    return std::make_unique<CupsJob>(Printer, Settings, std::move(options));
}

// Polls the queue about every 100 ms until the job stops or ends or the time is up, then returns
// its state at that moment. The queue is asked at least once, even with a timeout of 0. The result
// is empty without the library or when the job is not listed.
QString CupsPrintBackend::WaitForJob(const QString &Printer, int JobId, int TimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    const QByteArray name = Printer.toUtf8();
    if (!LoadCups())
        return QString();
    for (;;) {
        cups_job_t *jobs = nullptr;
        // 0 asks for the jobs of all users, and the last argument includes finished ones; without
        // it a completed job would look like an unknown one.
        const int n = Cups().cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.constData(), 0, CUPS_WHICHJOBS_ALL);
        // Real job states start at 3, so 0 marks a job that was not found. A failed query gives a
        // negative count, skips the loop and ends the same way.
        ipp_jstate_t state = static_cast<ipp_jstate_t>(0);
        for (int i = 0; i < n; ++i)
            if (jobs[i].id == JobId)
                state = jobs[i].state;
        Cups().cupsFreeJobs(n, jobs);
        QString text;
        switch (state) {
        case IPP_JSTATE_PENDING: text = QStringLiteral("pending"); break;
        case IPP_JSTATE_HELD: text = QStringLiteral("held"); break;
        case IPP_JSTATE_PROCESSING: text = QStringLiteral("processing"); break;
        case IPP_JSTATE_STOPPED: text = QStringLiteral("stopped"); break;
        case IPP_JSTATE_CANCELED: text = QStringLiteral("canceled"); break;
        case IPP_JSTATE_ABORTED: text = QStringLiteral("aborted"); break;
        case IPP_JSTATE_COMPLETED: text = QStringLiteral("completed"); break;
        default: return QString();
        }
        // The states are ordered: pending, held and processing come before stopped, and canceled,
        // aborted and completed after it. A stopped job ends the wait as well, since it does not
        // go on by itself.
        if (state >= IPP_JSTATE_STOPPED || timer.elapsed() >= TimeoutMs)
            return text;
        QThread::msleep(100);
    }
}
