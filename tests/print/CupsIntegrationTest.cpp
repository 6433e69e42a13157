// The printer layer against a real CUPS scheduler of its own (see
// TestScheduler). Skipped, with the reason, where cupsd cannot run; a
// scheduler that runs but does not get ready fails. Nothing here waits for
// a fixed time: jobs and queues are awaited until they reach their state.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QPainter>

#include <cups/cups.h>

#include "platform/print/CupsPrintBackend.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/Pages.h"
#include "report/output/DQPrinter.h"
#include "tests/support/FakeWindowHost.h"
#include "tests/print/PdfProbe.h"
#include "tests/print/TestScheduler.h"
#include "tests/support/TestFiles.h"

namespace {

// Shared by all tests of the suite and null when the start failed, so a test that changes a queue
// or the server must put it back.
TestScheduler *Scheduler = nullptr;
QString StartError;
// Tells a machine that cannot run a scheduler, where tests are skipped, from one where the start
// went wrong, where they fail.
bool StartUnavailable = false;
// A job's bound on a loaded machine; the wait ends as soon as the job does.
constexpr int JobTimeoutMs = 120000;

QStringList Lines(TStrings *list)
{
    QStringList out;
    for (int i = 0; i < list->Count(); ++i)
        out << list->Strings(i);
    return out;
}

// The job's attributes as the scheduler keeps them.
QString JobAttribute(int jobId, const char *name)
{
    // The printer URI and the job id together name the job.
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    // cupsDoRequest frees the request itself, so only the response is deleted below.
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/jobs/");
    // Stays empty when there is no response or the job lacks the attribute; tests compare with an
    // empty string to show that an option was not sent.
    QString value;
    if (response) {
        // IPP_TAG_ZERO accepts a value of any type, so one helper serves names, keywords, numbers
        // and enums.
        if (ipp_attribute_t *attr = ippFindAttribute(response, name, IPP_TAG_ZERO)) {
            char text[1024];
            // Turns the value into text whatever its type: a copies value of 2 becomes "2" and an
            // orientation becomes "landscape".
            ippAttributeString(attr, text, sizeof text);
            value = QString::fromUtf8(text);
        }
        ippDelete(response);
    }
    return value;
}

// Every job the queue has had, finished or not.
int JobsOn(const char *queue)
{
    cups_job_t *jobs = nullptr;
    // The 0 asks for the jobs of all users, not just the current one.
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(n, jobs);
    return n;
}

// Counts the two built-in entries as well, so a real queue is found at 2 or higher.
int IndexOf(const QString &name)
{
    return DQPrinters()->Printers()->IndexOf(name);
}

} // namespace

class CupsIntegration : public ::testing::Test
{
public:
    // Starting a scheduler is slow, so the suite shares one. The error and its kind are copied
    // before the failed object is deleted, because SetUp() reports them for each test.
    static void SetUpTestSuite()
    {
        Scheduler = new TestScheduler;
        if (!Scheduler->Start()) {
            StartError = Scheduler->Error();
            StartUnavailable = Scheduler->Unavailable();
            delete Scheduler;
            Scheduler = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete Scheduler;
        Scheduler = nullptr;
    }

protected:
    // Skipping or failing here keeps the test body from running, but gtest still calls TearDown()
    // afterwards.
    void SetUp() override
    {
        if (!Scheduler && StartUnavailable)
            GTEST_SKIP() << "no CUPS scheduler can run here: " << StartError.toStdString();
        if (!Scheduler)
            FAIL() << "the CUPS scheduler did not get ready: " << StartError.toStdString();
        Reset();
    }
    void TearDown() override { Reset(); }

    // Drops the printer object and the list before a new backend is installed, so that the next
    // DQPrinters() reads the queues afresh and nothing made with the old backend carries over into
    // another test.
    static void Reset()
    {
        DQFreePrinter();
        DQFreePrinters();
        DQInstallWindowHost(
            DQWindowHostWith([](TDQWindowHost &H) { H.PrintSystem = std::make_shared<CupsPrintBackend>(); }));
    }

    // Prints one page with a frame through a printer object on `queue`.
    int PrintOnePage(TDQPrinter &p)
    {
        p.BeginDoc();
        p.NewPage();
        QPainter *painter = p.Canvas()->Painter();
        // EXPECT instead of ASSERT, since ASSERT cannot be used in a function that returns a
        // value; the null case is therefore guarded below.
        EXPECT_NE(painter, nullptr);
        // The outline of drawRect reaches one pixel beyond the given width and height, so one is
        // taken off to keep the frame inside the printable area.
        if (painter)
            painter->drawRect(0, 0, p.PrintableWidth() - 1, p.PrintableHeight() - 1);
        p.EndDoc();
        // The id is 0 when the page went to a file instead of a queue.
        return p.LastJobId();
    }

    // Selects the queue by name and then reads its defaults, in that order, since GetSettings()
    // works on the selected printer. An index below 2 would mean a missing queue or a built-in
    // entry.
    std::unique_ptr<TDQPrinter> On(const QString &queue)
    {
        auto p = std::make_unique<TDQPrinter>();
        const int index = IndexOf(queue);
        EXPECT_GE(index, 2) << queue.toStdString();
        p->SetPrinterIndex(index);
        p->GetSettings();
        return p;
    }

    // The host from before the test comes back at its end.
    TFakeWindowHost Host{DQWindowHost()};
};

TEST_F(CupsIntegration, EnumerationBehindTheBuiltInEntries)
{
    TDQPrinterList *list = DQPrinters();
    const QStringList names = Lines(list->Printers());
    ASSERT_EQ(names.mid(0, 2), (QStringList{"默认打印机", "虚拟打印机"}));
    // The order of the queues is left open: five entries that contain five different names can
    // only be these.
    EXPECT_EQ(QStringList(names.mid(2)).size(), 5);
    for (const char *queue : {"pdf", "trays", "fixed", "feeds", "ipp"})
        EXPECT_TRUE(names.mid(2).contains(QString::fromLatin1(queue))) << queue;
    EXPECT_EQ(list->DefaultPrinterIndex(), IndexOf("trays"));
    // The scheduler's default is "trays", so entry 0 shares its information.
    EXPECT_EQ(list->GetPrinterInfo(0), list->GetPrinterInfo(IndexOf("trays")));
    EXPECT_EQ(DQPrinter()->PrinterName(), QStringLiteral("默认打印机"));
    EXPECT_EQ(DQPrinter()->DefaultPaper, 9);
}

TEST_F(CupsIntegration, MediaAndTraysAfterValidation)
{
    // The same expectations hold for both queues, so the papers and trays must come out alike from
    // either.
    for (const char *queue : {"trays", "ipp"}) {
        SCOPED_TRACE(queue);
        TDQPrinterInfo *info = DQPrinters()->GetPrinterInfo(IndexOf(queue));
        const QStringList codes = Lines(info->PaperSizes());
        // The driver's papers, then the added papers and the user size.
        EXPECT_EQ(codes.mid(codes.size() - 6), (QStringList{"800", "801", "802", "803", "804", "256"}));
        const int a4 = info->GetPaperSizeIndex(9);
        // An unlisted code would answer with the last index, the custom paper. An index before the
        // added papers therefore proves that the queue itself reported A4.
        ASSERT_LT(a4, info->AddinPaperSizeIndex());
        EXPECT_EQ(info->GetPaperWidth(a4), 2100);
        EXPECT_EQ(info->GetPaperHeight(a4), 2970);
        EXPECT_LT(info->GetPaperSizeIndex(1), info->AddinPaperSizeIndex());
        EXPECT_LT(info->GetPaperSizeIndex(11), info->AddinPaperSizeIndex());
        const QStringList bins = Lines(info->Bins());
        EXPECT_EQ(bins.value(0), QStringLiteral("65535"));
        EXPECT_EQ(info->BinNames()->Strings(0), QStringLiteral("缺省"));
        // The place of the queue's own trays is not fixed, only that each code is present behind
        // the default at 0.
        for (const char *bin : {"7", "281", "282", "4"})
            EXPECT_TRUE(bins.contains(QString::fromLatin1(bin))) << bin << " in " << bins.join(',').toStdString();
    }
    PrinterCapabilities caps;
    // Asks the backend directly, before validation adds anything; so the queue without trays has
    // an empty bin list here.
    ASSERT_TRUE(DQPrintBackend().Capabilities(QStringLiteral("trays"), caps));
    EXPECT_TRUE(caps.CanDuplex);
    EXPECT_TRUE(caps.CanColor);
    EXPECT_TRUE(caps.AcceptsCustomSize());
    EXPECT_EQ(caps.DpiX, 600);
    ASSERT_TRUE(DQPrintBackend().Capabilities(QStringLiteral("pdf"), caps));
    EXPECT_FALSE(caps.CanDuplex);
    EXPECT_TRUE(caps.Bins.isEmpty());
    // An unknown queue is answered with false and not with an exception.
    EXPECT_FALSE(DQPrintBackend().Capabilities(QStringLiteral("no-such-queue"), caps));
}

TEST_F(CupsIntegration, ResidentFontsFromThePrinterDescription)
{
    EXPECT_EQ(DQPrintBackend().Fonts(QStringLiteral("pdf")), QStringList{QStringLiteral("Courier")});
    EXPECT_EQ(DQPrintBackend().Fonts(QStringLiteral("trays")), QStringList{QStringLiteral("Courier")});
    // An unknown queue gives an empty list, the same as one without fonts.
    EXPECT_TRUE(DQPrintBackend().Fonts(QStringLiteral("no-such-queue")).isEmpty());
}

TEST_F(CupsIntegration, StatusMapping)
{
    CupsPrintBackend cups;
    // The untouched queue comes first, as the baseline for the changes below.
    PrinterStatus s = cups.Status(QStringLiteral("pdf"));
    EXPECT_EQ(s.State, PrinterState::Idle);
    EXPECT_TRUE(s.AcceptingJobs);
    EXPECT_EQ(s.JobCount, 0);
    // The queue's driver, place and comment as the scheduler has them.
    s = cups.Status(QStringLiteral("trays"));
    EXPECT_EQ(s.MakeAndModel, QStringLiteral("Dovetail Test"));
    EXPECT_EQ(s.Location, QStringLiteral("二楼收发室"));
    EXPECT_EQ(s.Info, QStringLiteral("Trays"));

    // Whatever fails below, the queue is usable again afterwards.
    struct Restore
    {
        // Runs on every way out, including a failed ASSERT, because later tests use the same
        // queue. Jobs are cancelled first so that none is left to start when the queue is enabled.
        ~Restore()
        {
            Scheduler->Run("cancel", {"-a", "pdf"});
            Scheduler->Run("cupsaccept", {"pdf"});
            Scheduler->Run("cupsenable", {"pdf"});
        }
    } restore;
    bool ok = false;
    // Rejecting and disabling are separate: the first stops new jobs from entering, the second
    // stops the queue from printing. They show up as AcceptingJobs and State.
    Scheduler->Run("cupsreject", {"pdf"}, &ok);
    ASSERT_TRUE(ok);
    // The text given with -r comes back as the status message.
    Scheduler->Run("cupsdisable", {"-r", "paper jam", "pdf"}, &ok);
    ASSERT_TRUE(ok);
    s = cups.Status(QStringLiteral("pdf"));
    EXPECT_EQ(s.State, PrinterState::Stopped);
    EXPECT_TRUE(s.Reasons.contains(QStringLiteral("paused"))) << s.Reasons.join(',').toStdString();
    EXPECT_EQ(s.Message, QStringLiteral("paper jam"));
    EXPECT_FALSE(s.AcceptingJobs);

    // A refused job is reported, not swallowed.
    auto p = On("pdf");
    // The refusal shows already at BeginDoc(), before any page is drawn, and leaves the printer
    // object idle.
    EXPECT_THROW(p->BeginDoc(), EPrintError);
    EXPECT_FALSE(p->Printing());

    // The queue takes jobs again but is still stopped, so a job can be counted without being
    // printed.
    Scheduler->Run("cupsaccept", {"pdf"}, &ok);
    QTemporaryDir dir;
    const QString file = dir.filePath("held.pdf");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A bare shell of a PDF is enough, as the job is held and then cancelled without being
        // printed.
        f.write("%PDF-1.4\n%%EOF\n");
    }
    const QString held = Scheduler->Run("lp", {"-d", "pdf", "-H", "hold", "-t", "held", file}, &ok);
    ASSERT_TRUE(ok) << held.toStdString();
    EXPECT_EQ(cups.Status(QStringLiteral("pdf")).JobCount, 1);
    // Cancelled before the queue is enabled, so that the empty document never reaches the filters.
    Scheduler->Run("cancel", {"-a", "pdf"}, &ok);
    Scheduler->Run("cupsenable", {"pdf"}, &ok);
    EXPECT_EQ(cups.Status(QStringLiteral("pdf")).State, PrinterState::Idle);
    EXPECT_EQ(cups.Status(QStringLiteral("pdf")).JobCount, 0);
}

TEST_F(CupsIntegration, UserPaperJobGivesPagesOfThatSize)
{
    auto p = On("pdf");
    p->SetTitle(QStringLiteral("运单 230 x 127"));
    // Paper code 256 with 2300 x 1270 tenths of a millimetre is a size of the user's own; 65535
    // leaves the tray to the printer.
    p->SetPrinterInfo(256, 2300, 1270, 65535, dqpoPortrait, true);
    EXPECT_EQ(p->PaperSize, 256);
    // Removes the output of an earlier job, so that the file read below can only come from this
    // one.
    QFile::remove(Scheduler->OutputFile("pdf"));
    const int job = PrintOnePage(*p);
    ASSERT_GT(job, 0);
    EXPECT_EQ(JobAttribute(job, "job-name"), QStringLiteral("运单 230 x 127"));
    // The output is read after the job has completed, as it may be missing or partly written
    // before. The scheduler's log is printed if the job ends otherwise.
    ASSERT_EQ(CupsPrintBackend::WaitForJob("pdf", job, JobTimeoutMs), QStringLiteral("completed")) << Scheduler->Log().toStdString();
    const QByteArray pdf = DQReadFile(Scheduler->OutputFile("pdf"));
    const QList<QSizeF> sizes = pdfprobe::PageSizes(pdf);
    ASSERT_EQ(sizes.size(), 1) << pdf.left(200).toStdString();
    // 2300 / 254 * 72 = 651.97 points and 1270 / 254 * 72 = 360, so the page was neither scaled
    // nor put on a standard paper.
    EXPECT_NEAR(sizes[0].width(), 651.97, 0.01);
    EXPECT_NEAR(sizes[0].height(), 360.0, 0.01);
}

TEST_F(CupsIntegration, TrayDuplexAndColourReachTheIppQueue)
{
    auto p = On("ipp");
    // Set before the job begins, each to a value whose effect can be read back from the job's
    // attributes.
    p->FDuplex = dqdpVertical;
    p->FColorPrint = false;
    p->FCopies = 2;
    // Code 9 is enough to choose A4: width and height are 0 here, and the job still asks for the
    // A4 medium.
    p->SetPrinterInfo(9, 0, 0, 282, dqpoPortrait, true);
    const int job = PrintOnePage(*p);
    ASSERT_GT(job, 0);
    // The vertical setting turns over the long edge, and bin 282 below is the queue's second tray.
    EXPECT_EQ(JobAttribute(job, "sides"), QStringLiteral("two-sided-long-edge"));
    EXPECT_EQ(JobAttribute(job, "media-source"), QStringLiteral("tray-2"));
    EXPECT_EQ(JobAttribute(job, "print-color-mode"), QStringLiteral("monochrome"));
    EXPECT_EQ(JobAttribute(job, "copies"), QStringLiteral("2"));
    EXPECT_EQ(JobAttribute(job, "media"), QStringLiteral("iso_a4_210x297mm"));
    EXPECT_EQ(CupsPrintBackend::WaitForJob("ipp", job, JobTimeoutMs), QStringLiteral("completed")) << Scheduler->Log().toStdString();
}

TEST_F(CupsIntegration, LandscapeDriverPaperIsNotScaled)
{
    auto p = On("trays");
    p->SetPrinterInfo(11, 0, 0, 65535, dqpoLandscape, true);
    QFile::remove(Scheduler->OutputFile("trays"));
    const int job = PrintOnePage(*p);
    ASSERT_EQ(CupsPrintBackend::WaitForJob("trays", job, JobTimeoutMs), QStringLiteral("completed")) << Scheduler->Log().toStdString();
    // The medium keeps its upright A5 name; the turn travels separately as the requested
    // orientation.
    EXPECT_EQ(JobAttribute(job, "media"), QStringLiteral("iso_a5_148x210mm"));
    EXPECT_EQ(JobAttribute(job, "orientation-requested"), QStringLiteral("landscape"));
    const QList<QSizeF> sizes = pdfprobe::PageSizes(DQReadFile(Scheduler->OutputFile("trays")));
    ASSERT_EQ(sizes.size(), 1);
    // A5 either way round, never shrunk onto another paper.
    EXPECT_NEAR(std::max(sizes[0].width(), sizes[0].height()), 595.28, 1.0);
    // The short side of A5 is 148 mm, 148 / 25.4 * 72 = 419.53 points. A point of tolerance allows
    // for rounding in the queue's filters.
    EXPECT_NEAR(std::min(sizes[0].width(), sizes[0].height()), 419.53, 1.0);
}

TEST_F(CupsIntegration, SizeThePrinterCannotTakeGoesOnAListedPaperUnturned)
{
    PrinterCapabilities caps;
    ASSERT_TRUE(DQPrintBackend().Capabilities(QStringLiteral("fixed"), caps));
    // The test makes sense only on a queue that takes no free sizes; otherwise the job would get
    // its own page size.
    ASSERT_FALSE(caps.AcceptsCustomSize());
    auto p = On("fixed");
    // 210 x 120 mm is wider than tall although portrait is asked for, so it would be easy to turn
    // the page by mistake.
    p->SetPrinterInfo(256, 2100, 1200, 65535, dqpoPortrait, true);
    QFile::remove(Scheduler->OutputFile("fixed"));
    const int job = PrintOnePage(*p);
    ASSERT_GT(job, 0);
    ASSERT_EQ(CupsPrintBackend::WaitForJob("fixed", job, JobTimeoutMs), QStringLiteral("completed"))
        << Scheduler->Log().toStdString();
    EXPECT_EQ(JobAttribute(job, "media"), QStringLiteral("iso_a4_210x297mm"));
    EXPECT_NE(JobAttribute(job, "orientation-requested"), QStringLiteral("landscape"));
    const QList<QSizeF> sizes = pdfprobe::PageSizes(DQReadFile(Scheduler->OutputFile("fixed")));
    ASSERT_EQ(sizes.size(), 1);
    // The output is a full upright A4 sheet, 210 x 297 mm, and not the smaller size asked for.
    EXPECT_NEAR(sizes[0].width(), 595.28, 1.0);
    EXPECT_NEAR(sizes[0].height(), 841.89, 1.0);
}

TEST_F(CupsIntegration, PrintToFileWritesTheFileOnly)
{
    auto p = On("trays");
    QTemporaryDir dir;
    const QString name = dir.filePath("page.pdf");
    p->SetFileName(name);
    p->SetPrinterInfo(256, 2300, 1270, 65535, dqpoPortrait, true);
    CupsPrintBackend cups;
    // Taken before printing, so that the comparison does not rely on the queue being empty.
    const int before = cups.Status("trays").JobCount;
    // No job was made, hence no job id, even though a real queue is selected.
    EXPECT_EQ(PrintOnePage(*p), 0);
    EXPECT_EQ(cups.Status("trays").JobCount, before);
    const QList<QSizeF> sizes = pdfprobe::PageSizes(DQReadFile(name));
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_NEAR(sizes[0].width(), 651.97, 0.01);
}

TEST_F(CupsIntegration, AQueueThatTakesNoJobsSaysSoInTheProgramsLanguage)
{
    bool ok = false;
    Scheduler->Run(QStringLiteral("cupsreject"), {QStringLiteral("fixed")}, &ok);
    ASSERT_TRUE(ok);
    auto p = On("fixed");
    p->SetPrinterInfo(9, 0, 0, 65535, dqpoPortrait, true);
    try {
        p->BeginDoc();
        ADD_FAILURE() << "a queue that refuses jobs must fail the job";
    } catch (const EPrintError &e) {
        // The message names the queue and is in the program's own language, not the scheduler's
        // text.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("打印机“fixed”现在不接受打印任务"))) << e.what();
    }
    EXPECT_FALSE(p->Printing());
    // Later tests share the scheduler, so the queue must take jobs again. The failures recorded
    // above do not end the test and this line is still reached.
    Scheduler->Run(QStringLiteral("cupsaccept"), {QStringLiteral("fixed")}, &ok);
    EXPECT_TRUE(ok);
}

TEST_F(CupsIntegration, NoSchedulerLeavesTheBuiltInEntries)
{
    // A port nothing listens on.
    const QByteArray dead = QStringLiteral("127.0.0.1:%1").arg(1).toUtf8();
    // Redirects the default connection that the CUPS calls use.
    cupsSetServer(dead.constData());
    // Needed after the change of server, as a list read earlier would still hold the real queues.
    Reset();
    EXPECT_EQ(DQPrinters()->Count(), 2);
    EXPECT_EQ(DQPrinters()->DefaultPrinterIndex(), 1);
    try {
        // With no real printer, the default is the virtual one, and starting a job on it must
        // report that there are no printers.
        DQPrinter()->BeginDoc();
        ADD_FAILURE() << "printing without a scheduler must fail";
    } catch (const EPrintError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("没有可用的打印机"))) << e.what();
    }
    // Points the library back at the suite's scheduler; the tests that follow would otherwise find
    // no queues.
    const QByteArray server = Scheduler->Server().toUtf8();
    cupsSetServer(server.constData());
}

TEST_F(CupsIntegration, QueuesOwnSettingsComeFromItsDescriptionAndGoWithTheJob)
{
    CupsPrintBackend cups;
    const QList<PrinterOption> options = cups.Options(QStringLiteral("trays"));
    QStringList keywords;
    for (const PrinterOption &o : options)
        keywords << o.Keyword;
    // The order is compared too, and options[0] below relies on it being the input slot.
    EXPECT_EQ(keywords, (QStringList{QStringLiteral("InputSlot"), QStringLiteral("Duplex"), QStringLiteral("ColorModel")}));
    ASSERT_FALSE(options.isEmpty());
    EXPECT_EQ(options[0].Default, QStringLiteral("Auto"));
    EXPECT_EQ(options[0].Choices.size(), 4);
    EXPECT_TRUE(cups.Options(QStringLiteral("no-such-queue")).isEmpty());

    // The manual feed chosen in the printer's own settings dialog: the job
    // asks for it, in the queue's own words.
    auto p = On("trays");
    // The caller owns this device mode. It is changed here and handed back through SetDevMode(),
    // while dm goes on owning it.
    std::unique_ptr<TDQDevMode> dm = p->GetDevMode();
    ASSERT_NE(dm, nullptr);
    dm->dmDriverOptions = {{QStringLiteral("InputSlot"), QStringLiteral("Manual")}};
    p->SetDevMode(dm.get());
    const int job = PrintOnePage(*p);
    ASSERT_GT(job, 0);
    EXPECT_EQ(JobAttribute(job, "InputSlot"), QStringLiteral("Manual"));
    EXPECT_EQ(CupsPrintBackend::WaitForJob("trays", job, JobTimeoutMs), QStringLiteral("completed")) << Scheduler->Log().toStdString();

    // Long edge chosen in the printer's settings: it goes with a job that
    // leaves the sides to the printer, and gives way to the sides the print
    // dialog or the page asks for.
    dm = p->GetDevMode();
    // The assignment replaces the whole option list, so the manual feed chosen above is no longer
    // in it.
    dm->dmDriverOptions = {{QStringLiteral("Duplex"), QStringLiteral("DuplexNoTumble")}};
    p->SetDevMode(dm.get());
    // An empty string means that the job must not carry the attribute. With the default the
    // queue's own Duplex option goes along and no sides are sent; with an explicit choice it is
    // the other way round, so the two never contradict each other in one job.
    const struct
    {
        TDQDuplex Asked;
        const char *Duplex;  // the queue's own option
        const char *Sides;
    } rows[] = {
        {dqdpDefault, "DuplexNoTumble", ""},
        {dqdpHorizontal, "", "two-sided-short-edge"},
        {dqdpNone, "", "one-sided"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(int(row.Asked));
        // Set before SetPrinterInfo() and the job, while the device mode with the long edge option
        // stays the same for all rows.
        p->FDuplex = row.Asked;
        p->SetPrinterInfo(9, 0, 0, 65535, dqpoPortrait, true);
        const int sided = PrintOnePage(*p);
        ASSERT_GT(sided, 0);
        EXPECT_EQ(JobAttribute(sided, "Duplex"), QString::fromLatin1(row.Duplex));
        EXPECT_EQ(JobAttribute(sided, "sides"), QString::fromLatin1(row.Sides));
        EXPECT_EQ(CupsPrintBackend::WaitForJob("trays", sided, JobTimeoutMs), QStringLiteral("completed"));
    }
}

TEST_F(CupsIntegration, DescriptionsTraysAndPapersReachTheFilteredJob)
{
    // The description's own tray texts, and its A5 (421 x 595 points) as
    // the paper table's A5.
    TDQPrinterInfo *info = DQPrinters()->GetPrinterInfo(IndexOf("feeds"));
    EXPECT_EQ(Lines(info->BinNames()),
              (QStringList{"缺省", QStringLiteral("Upper Tray"), QStringLiteral("Lower Tray"), QStringLiteral("Manual Feed")}));
    // 421 points are about 148.5 mm, half a millimetre more than the table's A5. The size must
    // still be matched to code 11 and take the table's 1480 x 2100, or the job would count as a
    // size of the user's own.
    const int a5 = info->GetPaperSizeIndex(11);
    ASSERT_LT(a5, info->AddinPaperSizeIndex());
    EXPECT_EQ(info->PaperNames()->Strings(a5), QStringLiteral("A5"));
    EXPECT_EQ(info->GetPaperWidth(a5), 1480);
    EXPECT_EQ(info->GetPaperHeight(a5), 2100);

    // Bin 65535 names no tray, and the filter then writes the upper one.
    const struct
    {
        int Bin;
        const char *Slot;  // as the filter writes it
    } rows[] = {{2, "Lower"}, {4, "Manual"}, {65535, "Upper"}};
    auto p = On("feeds");
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Bin);
        p->SetPrinterInfo(11, 1480, 2100, row.Bin, dqpoPortrait, true);
        EXPECT_EQ(p->PaperSize, 11);
        // Right after the settings are applied they must compare as equal, with the same bin code
        // and size that were passed in.
        EXPECT_TRUE(p->IsEqual(11, 1480, 2100, row.Bin, dqpoPortrait, p->FDuplex));
        QFile::remove(Scheduler->OutputFile("feeds"));
        const int job = PrintOnePage(*p);
        ASSERT_GT(job, 0);
        ASSERT_EQ(CupsPrintBackend::WaitForJob("feeds", job, JobTimeoutMs), QStringLiteral("completed"))
            << Scheduler->Log().toStdString();
        // The paper goes out under the name from the queue's own description.
        EXPECT_EQ(JobAttribute(job, "PageSize"), QStringLiteral("A5"));
        const QByteArray out = DQReadFile(Scheduler->OutputFile("feeds"));
        // The line end is part of the match, so that a longer slot name with the same beginning
        // does not pass; either kind of line end is accepted.
        EXPECT_TRUE(out.contains("%%BeginFeature: *InputSlot " + QByteArray(row.Slot) + "\r")
                    || out.contains("%%BeginFeature: *InputSlot " + QByteArray(row.Slot) + "\n"))
            << out.left(300).toStdString();
        // The description's A5, not a size of the user's own on A4.
        EXPECT_TRUE(out.contains("%%PageBoundingBox: 0 0 421 595")) << out.left(300).toStdString();
    }
}

TEST_F(CupsIntegration, TwoCopiesOfAnA5PageGoInOneJob)
{
    // Builds a prepared report of one page by hand, with no data or preview, and prints it through
    // the report's own printing path.
    TDQReport report;
    report.FCompressLevel = dqzcNone;
    report.FShowProgress = false;
    TDQReportPage *tpl = report.Pages()->AddReportPage();
    // Called after the compression level was set and before a page is added, so that the page is
    // stored with the report's setting.
    report.EndPages()->SetCompressionFromReport();
    TDQEndPage *page = report.EndPages()->Add(tpl);
    // Paper and tray are set on the prepared page itself: A5 from bin 2, the lower tray.
    page->FPageSize = 11;
    page->FPageWidth = 1480;
    page->FPageHeight = 2100;
    page->FPageBin = 2;
    // The page's objects are made in a cache page, written to the page's stream and the cache page
    // is dropped; printing then starts from the stored form.
    page->EnsureCachePage(&report);
    page->ObjectsToStream(&report);
    page->RemoveCachePage();
    report.SetPrinterName(QStringLiteral("feeds"));
    // Earlier tests may have left jobs on this queue, so the number is compared before and after.
    const int before = JobsOn("feeds");
    QFile::remove(Scheduler->OutputFile("feeds"));
    ASSERT_TRUE(report.PrintPreparedReport(QString(), 2, dqppAll, true));
    const int job = report.GetPrinter()->LastJobId();
    ASSERT_GT(job, 0);
    ASSERT_EQ(CupsPrintBackend::WaitForJob("feeds", job, JobTimeoutMs), QStringLiteral("completed"))
        << Scheduler->Log().toStdString();
    // The only job of the run holds both pages.
    EXPECT_EQ(JobsOn("feeds"), before + 1);
    const QByteArray out = DQReadFile(Scheduler->OutputFile("feeds"));
    // One page in two copies gives two page boxes in the same output, each still A5.
    EXPECT_EQ(out.count("%%PageBoundingBox: 0 0 421 595"), 2) << out.left(300).toStdString();
    // The tray set on the page reaches the filter as the lower slot.
    EXPECT_TRUE(out.contains("%%BeginFeature: *InputSlot Lower"));
}
