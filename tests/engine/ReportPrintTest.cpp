// Printing prepared pages through the printer layer (fake printer system
// and PDF files), exporting them through a filter, and the designer entry.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <thread>

#include "platform/core/Exception.h"
#include "platform/gui/RecordingCanvas.h"
#include "report/engine/DQReport.h"
#include "report/engine/DesignerInterface.h"
#include "report/engine/EndPages.h"
#include "report/engine/ExportFilter.h"
#include "report/engine/Pages.h"
#include "report/model/LineShape.h"
#include "report/model/MeasureCanvas.h"
#include "report/model/MemoView.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"
#include "tests/print/PdfProbe.h"
#include "tests/support/FakeDesigner.h"
#include "tests/support/Handlers.h"

namespace {

// Paper of one prepared page in tenths of a millimetre: the defaults 2100 x 2970 are A4 under
// paper code 9. The Fmm fields of pages and objects below count thousandths of a millimetre
// instead, so 10000 there is 1 cm. Mixing the two scales puts sizes off by a factor of 100.
struct PaperOf
{
    int Code = 9, Width = 2100, Height = 2970;
};

// A report with one prepared page per entry: page n carries a line n cm
// long (so a printed page tells which it was) and a text "page n".
std::unique_ptr<TDQReport> PaperRunReport(const QList<PaperOf> &Papers)
{
    // Builds the prepared pages by hand, without running a report build. The template page
    // supplies the margins, and the printed texts and lines are put straight onto the end pages.
    auto r = std::make_unique<TDQReport>();
    r->FCompressLevel = dqzcNone;
    TDQReportPage *tpl = r->Pages()->AddReportPage();
    tpl->FmmMarginLeft = tpl->FmmMarginTop = tpl->FmmMarginRight = tpl->FmmMarginBottom = 10000;
    // Takes over the compression level set on the report above, so it has to follow that
    // assignment and come before the pages are written to their streams.
    r->EndPages()->SetCompressionFromReport();
    for (int n = 1; n <= Papers.size(); ++n) {
        TDQEndPage *p = r->EndPages()->Add(tpl);
        p->FPageSize = static_cast<uint16_t>(Papers[n - 1].Code);
        p->FPageWidth = Papers[n - 1].Width;
        p->FPageHeight = Papers[n - 1].Height;
        // Number of the template page the prepared page came from, not its place in the run. With
        // 1 on every page they all continue the same template page, which the new-job test relies
        // on when it changes one of them to 2.
        p->FPageNumber = 1;
        auto *l = new TDQLineView();
        l->NeedCreateName = false;
        l->FmmLeft = 10000;
        l->FmmTop = 20000;
        // The line's length encodes the page: page 3 gets 30000, which is 3 cm. PrintedPages reads
        // the number back from this width, so a wider object on the page would spoil the result.
        l->FmmWidth = 10000 * n;
        l->FmmHeight = 0;
        l->SetParentPage(p->EnsureCachePage(r.get()));
        auto *m = new TDQMemoView();
        m->NeedCreateName = false;
        m->SetName(QStringLiteral("Memo1"));
        m->FmmLeft = 10000;
        m->FmmTop = 40000;
        m->FmmWidth = 50000;
        m->FmmHeight = 10000;
        m->Memo()->Add(QStringLiteral("page %1").arg(n));
        m->SetParentPage(p->EnsureCachePage(r.get()));
        // The objects must be written to the page's stream before the cached page is dropped, or
        // they would be lost. Afterwards the page holds stored data, and printing or exporting has
        // to read the objects back, as it does for a real prepared report.
        p->ObjectsToStream(r.get());
        p->RemoveCachePage();
    }
    return r;
}

// Gives Pages equal A4 pages. With one paper throughout, a job break in a test comes from
// something other than the paper.
std::unique_ptr<TDQReport> A4Report(int Pages) { return PaperRunReport(QList<PaperOf>(Pages, PaperOf{})); }

// Page numbers in the order they were printed, over all jobs, read from
// the length of each page's line against the shortest one possible (1 cm
// at the printer's resolution).
QList<int> PrintedPages(const FakePrintBackend &b)
{
    QList<int> pages;
    for (const auto &job : b.Jobs())
        for (const auto &page : job->Pages) {
            // Pixels in one centimetre at this page's resolution. At 600 dpi that is about 236.2,
            // so a picture 709 pixels wide gives 3.0 and counts as page 3. Rounding absorbs pen
            // width and similar small additions. The reading holds at 100 % scale; at 50 % a 2 cm
            // line would read as page 1.
            const double cm = page.Geometry.DpiX / 2.54;
            pages << static_cast<int>(std::lround(page.Picture.boundingRect().width() / cm));
        }
    return pages;
}

QList<int> PagesPerJob(const FakePrintBackend &b)
{
    // One entry per job in the order the jobs were begun, so {2, 1, 1} means three jobs and four
    // printed pages, copies included.
    QList<int> counts;
    for (const auto &job : b.Jobs())
        counts << static_cast<int>(job->Pages.size());
    return counts;
}

// Receives the print and export events and keeps what they were called with. The tests declare it
// before the report or filter that points to it, so it outlives the handlers bound to it.
struct Recorder : TObject
{
    void EndPrintPage(int32_t &Index, bool &NewJob)
    {
        Indexes << Index;
        // Answers on each call, yes or no. Index counts from 0, so the default SplitAfter of -1
        // matches no page and asks for no break.
        NewJob = Index == SplitAfter;
    }
    // Leaves the file name as it is and decides just whether the export goes on.
    void BeforeExport(QString &, bool &Continue) { Continue = Allow; }
    void AfterExport(const QString &Name) { After << Name; }
    QList<int> Indexes;
    int SplitAfter = -1;
    bool Allow = true;
    QStringList After;
};

using ReportPrint = EngineTest;

// Each row is run on a five-page report. The page list is read as a set: "4-2" is the range 2 to
// 4, "5,1" prints 1 before 5, blanks are ignored and an open end runs to the last page. Parity
// then thins the list, and copies come last: "1-4" with odd pages leaves 1 and 3, twice uncollated
// gives 1, 1, 3, 3, and collated 1, 3, 1, 3.
TEST_F(ReportPrint, PageListParityCopiesAndCollation)
{
    struct Case
    {
        const char *Text;
        TDQPrintPages Parity;
        int Copies;
        bool Collate;
        QList<int> Printed;
    } cases[] = {
        {"", dqppAll, 1, false, {1, 2, 3, 4, 5}},
        {"2-", dqppAll, 1, false, {2, 3, 4, 5}},
        {" 1 , 3 ", dqppAll, 1, false, {1, 3}},
        {"4-2", dqppAll, 1, false, {2, 3, 4}},
        {"5,1", dqppAll, 1, false, {1, 5}},
        {"1-4", dqppOdd, 2, false, {1, 1, 3, 3}},
        {"1-4", dqppOdd, 2, true, {1, 3, 1, 3}},
        {"", dqppEven, 1, true, {2, 4}},
        {"9", dqppAll, 1, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        Install(Backend);
        auto r = A4Report(5);
        // The row "9" also expects true: a well-formed list that matches none of the five pages is
        // a successful run that opens no job.
        EXPECT_TRUE(r->PrintPreparedReport(QString::fromUtf8(c.Text), c.Copies, c.Parity, c.Collate));
        EXPECT_EQ(PrintedPages(*Backend), c.Printed);
        // Copies are pages printed again, not a printer setting; one paper
        // makes one job.
        ASSERT_EQ(Backend->Jobs().size(), c.Printed.isEmpty() ? 0u : 1u);
        for (const auto &job : Backend->Jobs()) {
            EXPECT_EQ(job->Settings.Copies, 1);
            EXPECT_TRUE(job->Finished);
        }
        EXPECT_EQ(r->Build().FStatus, dqrsReady);
        EXPECT_TRUE(Ui.Messages.isEmpty());
        // PrintedPages reads all jobs of a backend, so each row needs a new one; the old jobs
        // would otherwise be counted again. It is installed at the top of the next pass.
        Backend = std::make_shared<FakePrintBackend>();
        Backend->AddPrinter("Laser", fakeprinters::Laser());
        Backend->SetDefault("Laser");
    }
}

// Malformed lists are refused as a whole, even where a part such as the 2 in "2,,-" could be read.
// A lone "," is an error although an empty text means all pages, and "0" is one although "9" in a
// shorter report merely prints nothing.
TEST_F(ReportPrint, RefusedRequestsPrintNothingAndSaySo)
{
    auto r = A4Report(3);
    for (const char *bad : {"a", "1-x", "2,,-", ",", "0"}) {
        SCOPED_TRACE(bad);
        Ui.Messages.clear();
        // A scale is meant for one print run. Setting 50 before a request that is refused shows
        // that the refusal also puts it back to 100, so it cannot leak into the next run.
        r->Build().ScaleFactor = 50;
        EXPECT_FALSE(r->PrintPreparedReport(QString::fromUtf8(bad), 1, dqppAll, false));
        EXPECT_EQ(Ui.Messages, QStringList{QStringLiteral("错误|Page Number Setting Error!")});
        EXPECT_EQ(r->Build().ScaleFactor, 100);
    }
    EXPECT_TRUE(Backend->Jobs().empty());

    // A report that is busy refuses to print even with a valid page list. The status is set by
    // hand here, so it also has to be set back by hand.
    r->Build().FStatus = dqrsBusy;
    EXPECT_FALSE(r->PrintPreparedReport(QString(), 1, dqppAll, false));
    r->Build().FStatus = dqrsReady;
    EXPECT_TRUE(Backend->Jobs().empty());

    // No printer installed: the user is told, nothing is sent.
    Install(std::make_shared<FakePrintBackend>());
    // The last refused list left its message behind, and the comparison below is with the whole
    // list of messages.
    Ui.Messages.clear();
    auto lonely = A4Report(1);
    EXPECT_FALSE(lonely->PrintPreparedReport(QString(), 1, dqppAll, false));
    EXPECT_EQ(Ui.Messages, QStringList{QStringLiteral("错误|所选打印机错误")});
    // Failing after the request was accepted must still release the report, or later print calls
    // would find it busy.
    EXPECT_EQ(lonely->Build().FStatus, dqrsReady);
}

// The paper is compared with that of the page before: A4, A4, A5, A4 gives jobs of 2, 1 and 1
// pages. The last page does not rejoin the first job although its paper is the same, since that
// would change the page order.
TEST_F(ReportPrint, PaperChangeEndsTheJobAndStartsOneWithTheNewPaper)
{
    auto r = PaperRunReport({PaperOf{}, PaperOf{}, PaperOf{11, 1480, 2100}, PaperOf{}});
    ASSERT_TRUE(r->PrintPreparedReport(QString(), 1, dqppAll, false));
    EXPECT_EQ(PagesPerJob(*Backend), (QList<int>{2, 1, 1}));
    EXPECT_EQ(PrintedPages(*Backend), (QList<int>{1, 2, 3, 4}));
    const auto &jobs = Backend->Jobs();
    EXPECT_EQ(jobs[0]->Settings.PaperCode, 9);
    EXPECT_EQ(jobs[1]->Settings.PaperCode, 11);
    EXPECT_EQ(jobs[2]->Settings.PaperCode, 9);
    // 148 mm / 25.4 * 72 is about 419.5 points, the width given as 1480 tenths of a millimetre on
    // the page.
    EXPECT_NEAR(jobs[1]->Pages[0].Geometry.WidthPoints, 148 / 25.4 * 72, 1);
    for (const auto &j : jobs)
        EXPECT_TRUE(j->Finished);
}

// The print dialog answering with a duplex choice.
class DuplexUi : public RecordingUi
{
public:
    // Accepts the dialog and changes nothing but the duplex choice, so page list, copies, parity
    // and collation reach the request as the report proposed them.
    bool PrintDialog(TDQPrinter *, TDQPrintDialogOptions &Options, bool) override
    {
        Options.Duplex = Duplex;
        return true;
    }
    int Duplex = 0;
};

TEST_F(ReportPrint, DialogDuplexHoldsForTheWholeJobUnlessDefault)
{
    DuplexUi ui;
    UseUi(&ui);
    // The job's sides (1 one side, 2 long edge, 3 short edge) for each
    // choice of the dialog ("默认", "单页", "水平", "垂直") over pages asking
    // for none, one side and short edge; the printer's own is long edge.
    const struct
    {
        int dialog;
        QList<int> sides;  // per job
    } cases[] = {
        {dqdpDefault, {2, 1, 3}},
        {dqdpNone, {1}},
        {dqdpHorizontal, {3}},
        {dqdpVertical, {2}},
    };
    // With the default choice each page follows its own setting: the first has none and takes the
    // printer's long edge (2), the second one side (1), the third short edge (3). Since the sides
    // belong to a job's settings, that makes three jobs. With an explicit choice the three pages
    // agree, so a single job is enough.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dialog);
        Install(Backend = std::make_shared<FakePrintBackend>());
        Backend->AddPrinter("Laser", fakeprinters::Laser());
        Backend->SetDefault("Laser");
        auto r = A4Report(3);
        r->EndPages()->Pages(1)->FDuplex = dqdpNone;
        r->EndPages()->Pages(2)->FDuplex = dqdpHorizontal;
        ui.Duplex = c.dialog;
        TDQPrintRequest request;
        // The duplex choice is not among the arguments passed to PrintPreparedReport below; it
        // travels inside the report. The dialog therefore has to run first, on the same report
        // object.
        ASSERT_TRUE(r->PrintDialog(request));
        ASSERT_TRUE(r->PrintPreparedReport(request.PageText, request.Copies, request.Parity, request.Collate));
        QList<int> sides;
        for (const auto &job : Backend->Jobs())
            sides << job->Settings.Duplex;
        EXPECT_EQ(sides, c.sides);
        EXPECT_EQ(PrintedPages(*Backend), (QList<int>{1, 2, 3}));
        // The choice was for this run only.
        EXPECT_EQ(r->Build().PrintDuplex, dqdpDefault);
    }
}

TEST_F(ReportPrint, AnUnlistedTrayTakesThePrintersDefaultTray)
{
    // Manual feed, then a tray the printer does not have, then manual feed
    // again: the middle page goes to the default tray, not to manual feed.
    auto r = A4Report(3);
    r->EndPages()->Pages(0)->FPageBin = 4;
    r->EndPages()->Pages(1)->FPageBin = 999;
    r->EndPages()->Pages(2)->FPageBin = 4;
    ASSERT_TRUE(r->PrintPreparedReport(QString(), 1, dqppAll, false));
    QStringList trays;
    // The tray is a job setting too, so a change of tray ends the job. Three entries for three
    // pages show that both changes did.
    for (const auto &job : Backend->Jobs())
        trays << job->Settings.BinKey;
    EXPECT_EQ(trays, (QStringList{"manual", "auto", "manual"}));
}

TEST_F(ReportPrint, NewPrintJobsWhereThePagesOrTheHandlerAskForThem)
{
    // A page of another template page marked for a new job starts one; a
    // marked page continuing the template page printed last does not.
    auto r = A4Report(4);
    // Page 2 is marked but still belongs to template page 1, like the page before it, so it stays
    // in the first job. Page 3 is marked and moved to template page 2, so it begins the second
    // job. Page 4 is not marked and follows it there, which gives 2 and 2.
    r->EndPages()->Pages(1)->FNewPrintJob = true;
    r->EndPages()->Pages(2)->FNewPrintJob = true;
    r->EndPages()->Pages(2)->FPageNumber = 2;
    ASSERT_TRUE(r->PrintPreparedReport(QString(), 1, dqppAll, false));
    EXPECT_EQ(PagesPerJob(*Backend), (QList<int>{2, 2}));

    Install(Backend = std::make_shared<FakePrintBackend>());
    Backend->AddPrinter("Laser", fakeprinters::Laser());
    Backend->SetDefault("Laser");
    Recorder rec;
    rec.SplitAfter = 0;
    auto h = A4Report(3);
    // The handler runs once for a page after its copies, not once per copy: two copies of three
    // pages give the indexes 0, 1, 2. A split asked for after index 0 therefore leaves both copies
    // of page 1 in the first job and the other four sheets in the second.
    h->FOnEndPrintPage = MakeMethod<&Recorder::EndPrintPage>(&rec);
    ASSERT_TRUE(h->PrintPreparedReport(QString(), 2, dqppAll, false));
    EXPECT_EQ(rec.Indexes, (QList<int>{0, 1, 2}));
    EXPECT_EQ(PagesPerJob(*Backend), (QList<int>{2, 4}));
    EXPECT_EQ(PrintedPages(*Backend), (QList<int>{1, 1, 2, 2, 3, 3}));
}

TEST_F(ReportPrint, ScaleAndBackgroundPicture)
{
    auto r = A4Report(1);
    ASSERT_TRUE(r->PrintPreparedReport(QString(), 1, dqppAll, false));
    // The four runs of this test share one backend, so their jobs are found by position: 0 plain,
    // 1 at half scale, 2 with the background left out, 3 with it drawn.
    const QRect full = Backend->Jobs()[0]->Pages[0].Picture.boundingRect();
    // The size of a recorded picture is the amount of drawing data in it. An equal size later
    // means nothing was added to the page, and a larger one that the background was drawn.
    const int plainSize = static_cast<int>(Backend->Jobs()[0]->Pages[0].Picture.size());
    r->Build().ScaleFactor = 50;
    ASSERT_TRUE(r->PrintPreparedReport(QString(), 1, dqppAll, false));
    const QRect half = Backend->Jobs()[1]->Pages[0].Picture.boundingRect();
    EXPECT_NEAR(half.width(), full.width() / 2.0, 3);
    EXPECT_EQ(r->Build().ScaleFactor, 100);

    // The overlay flag leaves the pre-printed form's picture out.
    TBitmap bmp;
    bmp.SetSize(40, 40);
    TPicture pic;
    pic.Assign(&bmp);
    r->EndPages()->AddbkPicture(0, 0, 200, 200, &pic);
    // Refers to the picture just added, the first in the report's list. A page without such an
    // index has no background.
    r->EndPages()->Pages(0)->FbkPictureIndex = 0;
    // Like the scale, this flag holds for one run: the next print call draws the background
    // without the test setting the flag again.
    r->Build().Flag_PrintBackGroundPicture = false;
    ASSERT_TRUE(r->PrintPreparedReport(QString(), 1, dqppAll, false));
    EXPECT_EQ(static_cast<int>(Backend->Jobs()[2]->Pages[0].Picture.size()), plainSize);
    EXPECT_TRUE(r->Build().Flag_PrintBackGroundPicture);
    ASSERT_TRUE(r->PrintPreparedReport(QString(), 1, dqppAll, false));
    EXPECT_GT(static_cast<int>(Backend->Jobs()[3]->Pages[0].Picture.size()), plainSize);
}

// A 150 x 100 mm page printed scaled to A5 portrait is drawn 0.99 times
// across and 2.1 times down: the text's characters keep their places
// across, and its font follows the smaller scale, so the letters neither
// overlap nor leave their object.
TEST_F(ReportPrint, PageScaledToAnotherPaperKeepsItsLettersApart)
{
    // Fixed metrics for measuring, given back before they go.
    struct FixedMeasure {
        TFixedTextMetrics Metrics;
        FixedMeasure() { DQDefaultDrawCanvas()->SetMetrics(&Metrics); }
        // The destructor body runs before the Metrics member is destroyed, so the shared canvas is
        // not left pointing at it. This also covers a failed ASSERT, which leaves the test early.
        ~FixedMeasure() { DQDefaultDrawCanvas()->SetMetrics(nullptr); }
    } measure;
    TFixedTextMetrics &fixed = measure.Metrics;
    auto r = std::make_unique<TDQReport>();
    r->FCompressLevel = dqzcNone;
    TDQReportPage *tpl = r->Pages()->AddReportPage();
    tpl->FmmMarginLeft = tpl->FmmMarginTop = 10000;
    r->EndPages()->SetCompressionFromReport();
    TDQEndPage *page = r->EndPages()->Add(tpl);
    page->FPageSize = 256;
    page->FPageWidth = 1500;
    page->FPageHeight = 1000;
    auto *memo = new TDQMemoView();
    memo->NeedCreateName = false;
    memo->FmmLeft = 10000;
    memo->FmmTop = 40000;
    memo->FmmWidth = 50000;
    memo->FmmHeight = 10000;
    memo->Memo()->Add(QStringLiteral("WWWW \u5c45\u4e2d\u5c45\u4e2d"));
    memo->SetParentPage(page->EnsureCachePage(r.get()));
    // Read while the object is still in the cached page; the memo pointer must not be used once
    // that page has been removed.
    const int fontSize = memo->Font()->Size();
    page->ObjectsToStream(r.get());
    page->RemoveCachePage();
    page->PrinterInfo.ScreenPageWidth = 567;  // 150 x 100 mm at 96 dpi
    page->PrinterInfo.ScreenPageHeight = 378;
    // The page is drawn directly rather than through PrintPreparedReport, so the target paper that
    // a scaled print run would have is entered by hand.
    r->Build().ScalePageSize = 11;  // A5 portrait, 148 x 210 mm, on a 600 dpi printer
    r->Build().ScalePageWidth = 1480;
    r->Build().ScalePageHeight = 2100;
    // Target over source paper, times printer over screen resolution: 1480 / 1500 * 6.25 is about
    // 6.17 across, and 2100 / 1000 * 6.25 is 13.125 down. These turn the 96 dpi page of 567 x 378
    // into printer pixels.
    const double across = 1480.0 / 1500 * 600 / 96, down = 2100.0 / 1000 * 600 / 96;
    TRecordingCanvas canvas(600);
    page->Draw(r.get(), &canvas, TRect{0, 0, static_cast<int>(std::lround(567 * across)), static_cast<int>(std::lround(378 * down))});
    const QList<TTextOutput> texts = canvas.Texts();
    ASSERT_EQ(texts.size(), 1);
    const TTextOutput &t = texts[0];
    // The object: 10 mm from the margin, 50 mm wide.
    const double pxPerMm = 96 / 25.4;
    // Right edge of the object in printer pixels: 10 mm margin, 10 mm offset and 50 mm width,
    // scaled across, come to about 1630.
    const int right = static_cast<int>(std::lround((10 + 10 + 50) * pxPerMm * across));
    // The printer canvas keeps whole points, so the font may be up to half
    // a point larger than the scale across asks for.
    const int em = std::abs(t.Font.Height);
    EXPECT_GT(em, 0);
    // Separates the two scales. A font of size 10 is about 82 pixels high when it follows the
    // scale across and 175 when it follows the one down; the limit with its 10 % allowance is
    // about 90.
    EXPECT_LT(em, fontSize * 96.0 / 72 * across * 1.1);
    // The advance is the distance to the next character, so the last one, with no neighbour to
    // overlap, is left out. A tenth less than the measured width is accepted as tight setting.
    for (qsizetype i = 0; i + 1 < t.Text.size(); ++i)
        EXPECT_GE(t.Advances[i], 0.9 * fixed.CharAdvance(t.Font, t.Text[i].unicode())) << "character " << i;
    EXPECT_LE(t.X + t.Width, right);
}

// What OnBeginPrintPage was run for while printing: the prepared page
// whose objects were read back then, and whether on another thread.
struct PrintPageRuns : TObject
{
    TDQReport *Report = nullptr;
    std::thread::id Home = std::this_thread::get_id();
    bool Elsewhere = false;
    QList<int> Pages;
    // Finds the page being printed by looking for the one whose objects are in memory.
    // PaperRunReport drops the cached pages, so a page has one here because printing read it back.
    // The result counts from 1; -1 means the handler ran with no page loaded, and no row expects
    // that.
    static void Begin(TObject *aSelf, TCanvas *, const TRect &, double, double)
    {
        auto *self = static_cast<PrintPageRuns *>(aSelf);
        // Stays set once a call came from another thread, so a later call on the home thread
        // cannot hide it. Home is taken when the struct is created, in the test's own thread.
        self->Elsewhere = self->Elsewhere || std::this_thread::get_id() != self->Home;
        int drawn = -1;
        for (int i = 0; i < self->Report->EndPages()->Count(); ++i)
            if (self->Report->EndPages()->Pages(i)->CachePage())
                drawn = i + 1;
        self->Pages << drawn;
    }
};

// Printing into a PDF file runs the handler for every page printed, each
// copy included, in the order they are printed, on the printing thread.
TEST_F(ReportPrint, BeginPrintPageRunsForEachPagePrintedInOrder)
{
    const struct
    {
        const char *Pages;
        int Copies;
        bool Collate;
        QList<int> Runs;
    } cases[] = {
        {"", 1, false, {1, 2, 3}},
        {"2-3", 2, true, {2, 3, 2, 3}},
        {"3,1", 2, false, {1, 1, 3, 3}},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Pages);
        auto r = A4Report(3);
        PrintPageRuns runs;
        runs.Report = r.get();
        // Unlike OnEndPrintPage, which ran once for a page with its copies, this event is expected
        // per copy: "3,1" twice, uncollated, gives 1, 1, 3, 3.
        r->FOnBeginPrintPage = Handler(&PrintPageRuns::Begin, &runs);
        const QString out = dir.filePath(QStringLiteral("runs.pdf"));
        // The passes share one file name. Removing the file first makes sure the pages counted
        // below come from this pass.
        QFile::remove(out);
        r->GetPrinter()->SetFileName(out);
        ASSERT_TRUE(r->PrintPreparedReport(QString::fromLatin1(c.Pages), c.Copies, dqppAll, c.Collate));
        r->GetPrinter()->SetFileName(QString());
        EXPECT_EQ(runs.Pages, c.Runs);
        EXPECT_FALSE(runs.Elsewhere);
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(pdfprobe::PageSizes(f.readAll()).size(), c.Runs.size());
    }
}

TEST_F(ReportPrint, PdfFileHoldsTheChosenPagesInTheirSizes)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    auto r = PaperRunReport({PaperOf{}, PaperOf{11, 1480, 2100}, PaperOf{11, 1480, 2100}, PaperOf{}});
    r->GetPrinter()->SetFileName(out);
    // Pages 2 and 3, both A5, printed twice make four PDF pages of about 419.5 x 595.3 points. An
    // A4 page slipping in would show in the size.
    ASSERT_TRUE(r->PrintPreparedReport(QStringLiteral("2-3"), 2, dqppAll, true));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    const QList<QSizeF> sizes = pdfprobe::PageSizes(pdf);
    ASSERT_EQ(sizes.size(), 4);
    for (const QSizeF &s : sizes) {
        EXPECT_NEAR(s.width(), 148 / 25.4 * 72, 1);
        EXPECT_NEAR(s.height(), 210 / 25.4 * 72, 1);
    }
    EXPECT_TRUE(pdfprobe::CrossReferenceIsConsistent(pdf));
    r->GetPrinter()->SetFileName(QString());
}

TEST_F(ReportPrint, PdfFileHoldsPagesOfChangingPaperInOneDocument)
{
    // On a printer and without one (the virtual entry): the paper changes
    // inside the one file, which keeps every page at its own size.
    for (const int printer : {2, 1}) {
        SCOPED_TRACE(printer);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.pdf"));
        // The widths and heights in tenths of a millimetre become the points expected below: 2159
        // x 2794 is 215.9 / 25.4 * 72 = 612 by 792.
        auto r = PaperRunReport({PaperOf{}, PaperOf{1, 2159, 2794}, PaperOf{11, 1480, 2100}, PaperOf{}});
        r->GetPrinter()->SetPrinterIndex(printer);
        r->GetPrinter()->SetFileName(out);
        ASSERT_TRUE(r->PrintPreparedReport(QString(), 1, dqppAll, false));
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray pdf = f.readAll();
        const QList<QSizeF> sizes = pdfprobe::PageSizes(pdf);
        ASSERT_EQ(sizes.size(), 4);
        const QSizeF expected[] = {{595.28, 841.89}, {612, 792}, {419.53, 595.28}, {595.28, 841.89}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(sizes[i].width(), expected[i].width(), 1) << i;
            EXPECT_NEAR(sizes[i].height(), expected[i].height(), 1) << i;
        }
        EXPECT_TRUE(pdfprobe::CrossReferenceIsConsistent(pdf));
        // On a printer a new paper means a new job. In a file it must not start a second, numbered
        // file, and the printer must keep the name it was given.
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out-2.pdf"))));
        EXPECT_EQ(r->GetPrinter()->FileName(), out);
        r->GetPrinter()->SetFileName(QString());
    }
}

// Writes the page number of every exported page; fails on FailAt.
class ListFilter : public TDQExportFilter
{
public:
    // Asks the export to open the output file, which OnExportPage then writes to through
    // ExportStream.
    ListFilter() { CreateFile = true; }
    void OnBeginDoc() override { Log << QStringLiteral("begin"); }
    void OnEndDoc() override
    {
        Log << QStringLiteral("end");
        // The inherited end of the document frees the page list. Without this call the list of one
        // export would still limit the next one made with the same filter.
        TDQExportFilter::OnEndDoc();
    }
    void OnExportPage(TDQEndPage *Page) override
    {
        // Needs the page's objects loaded, which ExportTo has to see to before the call. The
        // failure is thrown before the page is logged or written, so a failing page leaves no
        // trace in Log.
        const QString text = Page->CachePage()->FindObject(QStringLiteral("Memo1"))->Memo()->Text().trimmed();
        if (text == FailAt)
            throw Exception(QStringLiteral("disk full"));
        Log << text;
        const QByteArray b = text.toUtf8() + '\n';
        ExportStream->WriteBuffer(b.constData(), b.size());
    }
    QStringList Log;
    QString FailAt;
};

QString ReadText(const QString &Name)
{
    QFile f(Name);
    // The marker keeps a file that cannot be opened apart from an empty one.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

TEST_F(ReportPrint, ExportToRunsThePagesThroughTheFilter)
{
    QTemporaryDir dir;
    auto r = A4Report(4);
    Recorder rec;
    {
        ListFilter f;
        f.OnAfterExport = MakeMethod<&Recorder::AfterExport>(&rec);
        // The list holds page numbers as text, counted from 1.
        f.GetExportPageList()->Add(QStringLiteral("2"));
        f.GetExportPageList()->Add(QStringLiteral("3"));
        const QString name = dir.filePath(QStringLiteral("list.txt"));
        EXPECT_TRUE(r->ExportTo(&f, name));
        EXPECT_EQ(f.Log, (QStringList{"begin", "page 2", "page 3", "end"}));
        EXPECT_EQ(ReadText(name), QStringLiteral("page 2\npage 3\n"));
        EXPECT_EQ(rec.After, QStringList{name});
        EXPECT_EQ(r->Build().FCurrentFilter, nullptr);
        // The document end freed the list: the next export takes every page.
        EXPECT_FALSE(f.HasExportPageList());
        EXPECT_TRUE(r->ExportTo(&f, name));
        EXPECT_EQ(ReadText(name), QStringLiteral("page 1\npage 2\npage 3\npage 4\n"));
    }
    {
        // Cancelled before anything: no file.
        ListFilter f;
        rec.Allow = false;
        f.OnBeforeExport = MakeMethod<&Recorder::BeforeExport>(&rec);
        const QString name = dir.filePath(QStringLiteral("cancel.txt"));
        EXPECT_FALSE(r->ExportTo(&f, name));
        EXPECT_TRUE(f.Log.isEmpty());
        EXPECT_FALSE(QFile::exists(name));
    }
    {
        // A failing page: the error reaches the caller, the document still
        // ends, the half-written file goes and OnAfterExport is not called.
        ListFilter f;
        // The two successful exports above reported to the same recorder, so their names must go
        // before checking that a failed export reports none.
        rec.After.clear();
        f.FailAt = QStringLiteral("page 3");
        f.OnAfterExport = MakeMethod<&Recorder::AfterExport>(&rec);
        const QString name = dir.filePath(QStringLiteral("broken.txt"));
        EXPECT_THROW(r->ExportTo(&f, name), Exception);
        // "end" is there although page 3 threw: a filter can count on OnEndDoc to release what
        // OnBeginDoc set up, also after an error.
        EXPECT_EQ(f.Log, (QStringList{"begin", "page 1", "page 2", "end"}));
        EXPECT_FALSE(QFile::exists(name));
        EXPECT_TRUE(rec.After.isEmpty());
        EXPECT_EQ(r->Build().FCurrentFilter, nullptr);
    }
    {
        ListFilter f;
        // Refused before the filter is touched, hence the empty log. The report stays closed for
        // export from here on, so this block has to be the last.
        r->FCanExport = false;
        EXPECT_FALSE(r->ExportTo(&f, dir.filePath(QStringLiteral("off.txt"))));
        EXPECT_TRUE(f.Log.isEmpty());
    }
}

TEST_F(ReportPrint, TextFilterFromTheRegistry)
{
    // Fills the registry by name and must precede the lookups. Names are found regardless of case,
    // and an unknown one gives null rather than an exception.
    DQRegisterEngineExportFilters();
    EXPECT_TRUE(DQExportFilterNames().contains(QStringLiteral("text")));
    EXPECT_EQ(DQCreateExportFilter(QStringLiteral("nope")), nullptr);
    auto f = DQCreateExportFilter(QStringLiteral("TEXT"));
    ASSERT_NE(f, nullptr);
    QTemporaryDir dir;
    auto r = A4Report(2);
    const QString name = dir.filePath(QStringLiteral("dump.txt"));
    ASSERT_TRUE(r->ExportTo(f.get(), name));
    EXPECT_EQ(ReadText(name), QStringLiteral("Page=1\npage 1\nPage=2\npage 2\n"));
}

class FakeDesigner : public TFakeDesignerBase
{
public:
    bool GetModified() override { return false; }
    void SetModified(bool) override {}
    void SetFactor(int) override {}
    void BeforeChange() override {}
    void AfterChange() override {}
    QList<TDQView *> &PageObjects() override { return Objects; }
    int ShowModal() override
    {
        // Sampled while the dialog would be open, since both values are reset by the time
        // DesignReport returns. The flag is static because the designer belongs to the report's
        // call by then and cannot be asked afterwards.
        SeenDesigning = FReport->FDesigning && DQDesigner == this;
        return Result;
    }
    QList<TDQView *> Objects;
    int Result = 1;
    static inline bool SeenDesigning = false;
};

TEST_F(ReportPrint, DesignReportNeedsALinkedDesigner)
{
    TDQReport r;
    UseDesigner(nullptr);
    EXPECT_FALSE(r.DesignReport());
    EXPECT_EQ(DQDesigner, nullptr);

    for (int result : {1, 2}) {
        UseDesigner([result] {
            auto d = std::make_unique<FakeDesigner>();
            d->Result = result;
            return d;
        });
        FakeDesigner::SeenDesigning = false;
        // A modal result of 1 counts as accepted, and 2 makes DesignReport answer false. The
        // designer is opened and cleaned up the same way for both.
        EXPECT_EQ(r.DesignReport(), result == 1);
        EXPECT_TRUE(FakeDesigner::SeenDesigning);
        EXPECT_EQ(DQDesigner, nullptr);
        EXPECT_FALSE(r.FDesigning);
    }
}

// A designer opened on the report shown in the preview: the test says what
// the user does in it.
class PreviewDesigner : public FakeDesigner
{
public:
    bool GetModified() override { return Modified; }
    // The order matters: the state is recorded first, then the edit runs, then the failure is
    // thrown. A failing designer has thus already had its chance to change the template.
    int ShowModal() override
    {
        Seen = QStringLiteral("designing=%1 current=%2 report=%3 preview=%4/%5/%6")
                   .arg(FReport->FDesigning)
                   .arg(DQDesigner == this)
                   .arg(FReport->FDesigner == this)
                   .arg(IsPreviewDesign)
                   .arg(IsPreviewDesignReport)
                   .arg(ShowModifyToolbar);
        if (Edit)
            Edit(FReport);
        if (Fail)
            throw Exception(QStringLiteral("designer failed"));
        return Result;
    }
    bool Modified = false;
    bool Fail = false;
    std::function<void(TDQReport *)> Edit;
    static inline QString Seen;
};

// The text object of the template's title band.
TDQMemoView *TitleMemo(TDQReport *r)
{
    // Takes the first text object of the first template page. The pointer is good until the
    // template is reloaded, so the tests look it up again after each designer run.
    for (TDQView *v : r->Pages()->Pages(0)->Objects())
        if (auto *m = dynamic_cast<TDQMemoView *>(v))
            return m;
    return nullptr;
}

QString TitleText(TDQReport &r)
{
    TDQMemoView *m = TitleMemo(&r);
    return m ? m->Memo()->Text().trimmed() : QStringLiteral("(none)");
}

QString PreparedText(TDQReport &r)
{
    // Searches the prepared pages, not the template, so it tells whether the report was rebuilt.
    // The answer is empty when neither text was printed.
    const QString dump = DQDumpEndPages(&r).join(u'\n');
    return dump.contains(QStringLiteral("second")) ? QStringLiteral("second")
           : dump.contains(QStringLiteral("first")) ? QStringLiteral("first")
                                                     : QString();
}

TEST_F(ReportPrint, DesignPreviewedReport)
{
    TDQReport r;
    templateparts::Band<TDQBandReportTitle>(templateparts::AddPage(r), QStringLiteral("Title1"), 0,
                                            QStringLiteral("first"));
    ASSERT_TRUE(r.PrepareReport());
    // Set by hand because no preview window is open here.
    r.FDocMode = dqdmPreviewing;
    ASSERT_EQ(PreparedText(r), QStringLiteral("first"));

    // Without a designer, or with preview design refused, nothing opens.
    int made = 0;
    UseDesigner(nullptr);
    EXPECT_FALSE(r.DesignPreviewedReport());
    UseDesigner([&made] {
        ++made;
        return std::make_unique<PreviewDesigner>();
    });
    r.CanPreviewDesign = false;
    EXPECT_FALSE(r.DesignPreviewedReport());
    // Refusing preview design must come before the designer is created, not after; the counter
    // would show one that was made and thrown away.
    EXPECT_EQ(made, 0);
    r.CanPreviewDesign = true;

    // What the user does in the designer and what the report keeps.
    struct Case
    {
        const char *Name;
        int Result;
        bool Modified;
        bool Answer;
        const char *Template;
        const char *Prepared;
    } cases[] = {
        {"closed unchanged", 1, false, true, "first", "first"},
        {"cancelled after a change", 2, true, false, "first", "first"},
        {"confirmed change rebuilds", 1, true, true, "second", "second"},
    };
    // The rows share one report and build on each other. The last one turns template and prepared
    // pages into "second", so a row expecting "first" cannot follow it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        UseDesigner([&c] {
            auto d = std::make_unique<PreviewDesigner>();
            d->Result = c.Result;
            d->Modified = c.Modified;
            // The edit is made in all three rows, even in "closed unchanged". What counts for the
            // report is the modified flag together with the modal result: unless both agree, the
            // template is put back to "first" and the prepared pages stay.
            d->Edit = [](TDQReport *rep) { TitleMemo(rep)->Memo()->SetText(QStringLiteral("second")); };
            return d;
        });
        PreviewDesigner::Seen.clear();
        EXPECT_EQ(r.DesignPreviewedReport(), c.Answer);
        EXPECT_EQ(PreviewDesigner::Seen, QStringLiteral("designing=1 current=1 report=1 preview=0/1/0"));
        EXPECT_EQ(TitleText(r), QString::fromLatin1(c.Template));
        EXPECT_EQ(PreparedText(r), QString::fromLatin1(c.Prepared));
        EXPECT_EQ(DQDesigner, nullptr);
        EXPECT_EQ(r.FDesigner, nullptr);
        EXPECT_FALSE(r.FDesigning);
        // Pages left as they were are still shown at the preview's scale.
        if (std::string(c.Name) != "confirmed change rebuilds") {
            EXPECT_EQ(r.DocMode(), dqdmPreviewing);
        }
        // Objects move from code again, with no designer in the way.
        TDQView *m = TitleMemo(&r);
        m->SetspLeft(0, 25);
        EXPECT_EQ(m->GetspLeft(0), 25);
        EXPECT_EQ(r.DesignerPage(), nullptr);
    }
}

TEST_F(ReportPrint, DesignPreviewedReportGivesTheOpenDesignerItsReportBack)
{
    TDQReport r;
    templateparts::Band<TDQBandReportTitle>(templateparts::AddPage(r), QStringLiteral("Title1"), 0,
                                            QStringLiteral("first"));
    ASSERT_TRUE(r.PrepareReport());
    PreviewDesigner outer;
    // Puts the outer designer on the template's first page and makes it the current one, as if the
    // preview had been opened from within it.
    outer.Resume(r.Pages()->Pages(0));
    DQDesigner = &outer;
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail);
        UseDesigner([fail, &outer] {
            auto d = std::make_unique<PreviewDesigner>();
            d->Fail = fail;
            // While the inner designer is open the outer one must hold no page, because the
            // template's pages are replaced on return and a kept pointer would refer to one that
            // is gone.
            d->Edit = [&outer](TDQReport *) { EXPECT_EQ(outer.CurrentPage(), nullptr); };
            return d;
        });
        // The error passes through to the caller, yet the checks after it are the same as for a
        // normal close: the outer designer is current again and has a page.
        if (fail)
            EXPECT_THROW(r.DesignPreviewedReport(), Exception);
        else
            EXPECT_TRUE(r.DesignPreviewedReport());
        EXPECT_EQ(DQDesigner, &outer);
        EXPECT_EQ(r.FDesigner, nullptr);
        EXPECT_FALSE(r.FDesigning);
        // The template was reloaded: the page is the report's new first page.
        EXPECT_EQ(outer.CurrentPage(), r.Pages()->Pages(0));
    }
    // The outer designer is a local object; the global pointer has to be cleared before it goes
    // out of scope.
    DQDesigner = nullptr;
}

TEST_F(ReportPrint, MissingPreparedReportIsToldAndChangesNothing)
{
    QTemporaryDir dir;
    auto r = A4Report(2);
    EXPECT_FALSE(r->LoadPreparedReport(dir.filePath(QStringLiteral("none.dqp"))));
    // The file is missing, so loading must fail before the pages already held are cleared. Adding
    // to them fails the same way, with one more message.
    EXPECT_EQ(r->EndPages()->Count(), 2);
    EXPECT_TRUE(r->ErrorFlag);
    ASSERT_EQ(Ui.Messages.size(), 1);
    EXPECT_TRUE(Ui.Messages[0].startsWith(QStringLiteral("错误|")));
    EXPECT_FALSE(r->AddPreparedReport(dir.filePath(QStringLiteral("none.dqp"))));
    EXPECT_EQ(r->EndPages()->Count(), 2);
    EXPECT_EQ(Ui.Messages.size(), 2);
}

} // namespace
