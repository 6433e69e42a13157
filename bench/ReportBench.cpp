// Report engine benchmark: the sales list of bench/SalesReport.h (10,000
// records with two group levels, group and summary totals and "page x of
// y" in two passes), prepared and written to PDF.
//   report_bench [none|fast|thread] [OUT.pdf] [--build-only] [--records N]
//                [--workers N] [--dump FILE] [--save FILE.dqp] [--cold-fonts]
// prints the build and PDF times, pages per second and the peak resident
// memory of the process; run once per compression setting (peak memory is
// per process). bench/compare_reportlab.sh runs all three and the peer.
// --build-only stops after the prepared pages (the build path alone);
// --records sets the list's length (10,000: about 200 pages; at 1,000,000
// the memory stays bounded, finished pages going to a temporary file);
// --workers sets the threads that draw PDF pages (1: one by one on the main
// thread; default: DQPdfWorkerCount, which DQ_PDF_WORKERS overrides);
// --dump writes the prepared pages' dump and --save the prepared-report
// file, so a change to the build can be checked to give the same pages;
// the font table is read on another thread while the report builds (as
// dqtool does), unless --cold-fonts leaves it to the PDF step.
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <sys/resource.h>

#include <cstdio>
#include <optional>

#include "platform/core/Resources.h"
#include "platform/core/Stream.h"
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
        else
            positional << a;
    }
    const QString mode = positional.size() > 0 ? positional[0] : QStringLiteral("fast");
    const QString pdfFile = positional.size() > 1 ? positional[1] : QStringLiteral("/dev/null");

    TDQBenchSalesReport sales(records, mode == u"none" ? dqzcNone : dqzcFastest, mode == u"thread");
    TDQReport &report = sales.Report;
    // The font table is read while the report builds, as dqtool does when
    // it writes a PDF; --cold-fonts leaves it to the first page drawn.
    std::optional<TFontTablePreload> fontTable;
    if (!coldFonts && !buildOnly)
        fontTable.emplace();

    QElapsedTimer t;
    t.start();
    if (!report.PrepareReport()) {
        std::fprintf(stderr, "build failed: %s\n", qPrintable(report.ErrorMsg));
        return 1;
    }
    const double buildMs = t.nsecsElapsed() / 1e6;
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
    if (buildOnly) {
        std::printf("mode=%s pages=%d build=%.0f ms pages/s=%.0f peak=%ld MB\n", qPrintable(mode), pages->Count(),
                    buildMs, pages->Count() / (buildMs / 1000.0), PeakKb() / 1024);
        return 0;
    }
    t.restart();
    const double cpuBefore = CpuMs();
    // Done by now unless the build was short; the rest of the wait counts
    // here.
    fontTable.reset();
    // The document goes to the file page by page.
    QFile out(pdfFile);
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(pdfFile));
        return 1;
    }
    {
        PdfDocumentWriter writer(&out);
        DQWritePagesToPdf(
            &report, writer,
            [](TDQEndPage *p) {
                TDQPdfPageFrame frame;
                PrintPageGeometry &g = frame.Geometry;
                g.WidthPoints = p->FPageWidth / 254.0 * 72.0;
                g.HeightPoints = p->FPageHeight / 254.0 * 72.0;
                g.DpiX = g.DpiY = 300;
                frame.Rect = TRect{0, 0, int(g.WidthPoints / 72 * 300), int(g.HeightPoints / 72 * 300)};
                return frame;
            },
            workers);
        writer.Finish();
    }
    out.close();
    const double pdfMs = t.nsecsElapsed() / 1e6;
    const double pdfCpuMs = CpuMs() - cpuBefore;
    const double total = (buildMs + pdfMs) / 1000.0;
    std::printf("mode=%s pages=%d build=%.0f ms pdf=%.0f ms total=%.2f s pages/s=%.0f peak=%ld MB workers=%d pdf-cpu=%.0f ms\n",
                qPrintable(mode), pages->Count(), buildMs, pdfMs, total, pages->Count() / total, PeakKb() / 1024,
                DQPdfWorkersFor(pages->Count(), workers), pdfCpuMs);
    return 0;
}
