// Report engine benchmark: the sales list of bench/SalesReport.h (10,000
// records with two group levels, group and summary totals and "page x of
// y" in two passes), prepared and written to PDF.
//   report_bench [none|fast|thread] [OUT.pdf] [--build-only] [--records N]
//                [--workers N] [--dump FILE] [--save FILE.dqp] [--cold-fonts]
//                [--zh-db FILE.sqlite]
// prints the build and PDF times, pages per second, the peak resident
// memory of the process, the page count and the grand total printed on
// the last page; run once per compression setting (peak memory is per
// process). bench/compare_reportlab.sh runs all three and the peer.
// --zh-db builds the Chinese variant over the orders of an SQLite file
// (bench/reportlab_peer.py --write-db makes one) instead of the Latin one
// over computed records (--records does not apply: the file holds the
// rows); connecting and the query count in the build time (loading the
// database library does not, as the peer's import does not count in its);
// --build-only stops after the prepared pages (the build path alone);
// --records sets the list's length (10,000: about 200 pages; at 1,000,000
// the memory stays bounded, finished pages going to a temporary file);
// --workers sets the threads that draw PDF pages (1: one by one on the main
// thread; default: DQPdfWorkerCount, which DQ_PDF_WORKERS overrides);
// --dump writes the prepared pages' dump and --save the prepared-report
// file, so a change to the build can be checked to give the same pages;
// the font table is read on another thread while the report builds (as
// dqtool does), unless --cold-fonts leaves it to the PDF step. The report
// is built and written in one call (DQBuildReportToPdf), pages of its
// final pass drawn while it builds: build is the time to the build's end,
// pdf the time after it, pdf-cpu the processor time after it, builder-cpu
// and builder-faults the building thread's own processor time and page
// faults in the build; threads, early
// and redrawn say how many drawing threads the build started, how many
// pages drawn meanwhile were written and how many drawn again.
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <sys/resource.h>

#include <cstdio>
#include <optional>

#include "platform/core/Exception.h"
#include "platform/core/Resources.h"
#include "platform/core/Stream.h"
#include "platform/db/DBConnection.h"
#include "bench/SalesReport.h"
#include "platform/gui/TextMetrics.h"
#include "platform/print/PdfCanvas.h"
#include "platform/print/PdfDocument.h"
#include "report/bindings/Units.h"
#include "report/classes/ReportClasses.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/PdfPages.h"
#include "report/engine/ReportUnit.h"

namespace {

long PeakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Processor time of all the process's threads so far, in milliseconds.
double CpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    DQInitFontConfig();
    QGuiApplication app(argc, argv);
    DQRegisterReportClasses();
    DQRegisterScriptBindings();
    DQInitReportUnit();
    QStringList positional;
    int records = 10000;
    bool buildOnly = false;
    bool coldFonts = false;
    int workers = 0;  // as many as the machine has (DQPdfWorkerCount)
    QString dumpFile;
    QString saveFile;
    QString zhDatabase;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == u"--build-only")
            buildOnly = true;
        else if (a == u"--cold-fonts")
            coldFonts = true;
        else if (a == u"--records" && i + 1 < argc)
            records = qMax(1, QString::fromLatin1(argv[++i]).toInt());
        else if (a == u"--workers" && i + 1 < argc)
            workers = qMax(1, QString::fromLatin1(argv[++i]).toInt());
        else if (a == u"--dump" && i + 1 < argc)
            dumpFile = QString::fromLocal8Bit(argv[++i]);
        else if (a == u"--save" && i + 1 < argc)
            saveFile = QString::fromLocal8Bit(argv[++i]);
        else if (a == u"--zh-db" && i + 1 < argc)
            zhDatabase = QString::fromLocal8Bit(argv[++i]);
        else
            positional << a;
    }
    const QString mode = positional.size() > 0 ? positional[0] : QStringLiteral("fast");
    const QString pdfFile = positional.size() > 1 ? positional[1] : QStringLiteral("/dev/null");

    const TDQCompressionLevel level = mode == u"none" ? dqzcNone : dqzcFastest;
    std::optional<TDQBenchSalesReport> salesReport;
    if (zhDatabase.isEmpty())
        salesReport.emplace(records, level, mode == u"thread");
    else
        salesReport.emplace(zhDatabase, level, mode == u"thread");
    TDQBenchSalesReport &sales = *salesReport;
    const char *variant = zhDatabase.isEmpty() ? "latin" : "zh-sqlite";
    TDQReport &report = sales.Report;
    // Each page goes where the bench puts it: on a sheet of its paper at
    // 300 dpi.
    const TDQPdfFrameOf frameOf = [](TDQEndPage *p) {
        TDQPdfPageFrame frame;
        PrintPageGeometry &g = frame.Geometry;
        g.WidthPoints = p->FPageWidth / 254.0 * 72.0;
        g.HeightPoints = p->FPageHeight / 254.0 * 72.0;
        g.DpiX = g.DpiY = 300;
        frame.Rect = TRect{0, 0, int(g.WidthPoints / 72 * 300), int(g.HeightPoints / 72 * 300)};
        return frame;
    };
    auto writeExtras = [&]() -> bool {
        TDQEndPages *pages = report.EndPages();
        // Pages past the memory budget go to a temporary file; when it cannot
        // be written they stay in memory and the peak below is not the bounded one.
        if (!pages->SpillError().isEmpty())
            std::fprintf(stderr, "pages kept in memory: %s\n", qPrintable(pages->SpillError()));
        if (!dumpFile.isEmpty()) {
            QFile dump(dumpFile);
            if (dump.open(QIODevice::WriteOnly))
                dump.write(DQDumpEndPages(&report).join(u'\n').toUtf8() + "\n");
        }
        if (!saveFile.isEmpty()) {
            TFileStream file(saveFile, fmCreate);
            pages->SaveToStream(&file);
        }
        return true;
    };

    // The database library is loaded before the clock starts, as the peer
    // imports its own before its clock starts; connecting and the query
    // are timed.
    if (!zhDatabase.isEmpty())
        TDBConnection::LoadLibrary();
    QElapsedTimer t;
    t.start();
    try {
        sales.OpenDatabase();
    } catch (const Exception &e) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(zhDatabase), qPrintable(e.Message()));
        return 1;
    }
    if (buildOnly) {
        if (!report.PrepareReport()) {
            std::fprintf(stderr, "build failed: %s\n", qPrintable(report.ErrorMsg));
            return 1;
        }
        const double buildMs = t.nsecsElapsed() / 1e6;
        writeExtras();
        const long peakKb = PeakKb();
        TDQEndPages *pages = report.EndPages();
        std::printf("variant=%s mode=%s pages=%d build=%.0f ms pages/s=%.0f peak=%ld MB grand=%s\n", variant,
                    qPrintable(mode), pages->Count(), buildMs, pages->Count() / (buildMs / 1000.0), peakKb / 1024,
                    qPrintable(sales.GrandTotalText()));
        return 0;
    }
    // The document goes to the file page by page.
    QFile out(pdfFile);
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(pdfFile));
        return 1;
    }
    // Built and written in one call: the pages of the build's final pass
    // are drawn while it goes on. The database was opened before it.
    const double openMs = t.nsecsElapsed() / 1e6;
    const double cpuBefore = CpuMs();
    TDQPdfBuildStats stats;
    {
        std::optional<PdfDocumentWriter> writer;
        if (!DQBuildReportToPdf(&report, writer, &out, frameOf, workers, &stats, !coldFonts)) {
            std::fprintf(stderr, "build failed: %s\n", qPrintable(report.ErrorMsg));
            return 1;
        }
        writer->Finish();
    }
    out.close();
    const double totalMs = t.nsecsElapsed() / 1e6;
    const double buildMs = openMs + stats.BuildMs;
    const double pdfMs = totalMs - buildMs;
    const double pdfCpuMs = CpuMs() - cpuBefore - stats.BuildCpuMs;
    const double total = totalMs / 1000.0;
    // The peak before the last page is read back for its total.
    const long peakKb = PeakKb();
    writeExtras();
    TDQEndPages *pages = report.EndPages();
    std::printf("variant=%s mode=%s pages=%d build=%.0f ms pdf=%.0f ms total=%.3f s pages/s=%.0f peak=%ld MB workers=%d "
                "pdf-cpu=%.0f ms builder-cpu=%.0f ms builder-faults=%ld grand=%s overlap=1 threads=%d early=%d redrawn=%d rewritten=%d\n",
                variant, qPrintable(mode), pages->Count(), buildMs, pdfMs, total, pages->Count() / total,
                peakKb / 1024, DQPdfWorkersFor(pages->Count(), workers), pdfCpuMs, stats.BuilderCpuMs, stats.BuilderFaults,
                qPrintable(sales.GrandTotalText()),
                stats.Threads, stats.EarlyPages, stats.Redrawn, int(stats.Rewritten));
    return 0;
}
