/*
 * Dumps prepared-report files, and builds templates without a user interface into prepared pages
 * that can be listed, saved, rendered as PNG or written as PDF. A build parses its options, opens
 * the data, loads the template and prepares the report once; the saved file, the listing and the
 * pictures are all taken from that result. The PDF is drawn during the build itself, but its file
 * is finished and committed last. Usage errors go to stderr with code 2, while failures of the
 * work are passed to Fail.
 */
#include "tools/dqtool/PreparedCommands.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QPainter>

#include <cstdio>
#include <memory>
#include <optional>

#include "platform/core/Exception.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/PdfPages.h"
#include "report/engine/ReportUnit.h"
#include "platform/gui/QtCanvas.h"
#include "platform/gui/TextMetrics.h"
#include "platform/print/PdfCanvas.h"
#include "platform/print/PdfDocument.h"
#include "platform/core/Stream.h"
#include "tools/dqtool/ToolData.h"
#include "tools/dqtool/ToolOutput.h"

namespace {

} // namespace

int DQToolDumpDqp(const QStringList &Args)
{
    if (Args.size() != 1) {
        std::fputs("usage: dqtool dump-dqp FILE.dqp\n", stderr);
        return 2;
    }
    TDQReport report;
    if (!report.LoadPreparedReport(Args[0]))
        return Fail(report.ErrorMsg);
    QStringList lines;
    // A file that loaded can still throw while its pages are dumped. The lines are collected
    // first, so a failure prints the error without half a listing before it.
    try {
        lines = DQDumpEndPages(&report);
    } catch (const Exception &e) {
        return Fail(e.Message());
    }
    for (const QString &line : lines)
        Print(line);
    return 0;
}

namespace {

QImage RenderPage(TDQReport &Report, TDQEndPage *Page)
{
    // Kept to at least 1 pixel each way, because a QImage with a zero side is null and cannot be
    // painted on.
    const int w = std::max(1, Page->PrinterInfo.ScreenPageWidth);
    const int h = std::max(1, Page->PrinterInfo.ScreenPageHeight);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TQtCanvas canvas(&image, 96);
        Page->Draw(&Report, &canvas, TRect{0, 0, w, h});
    }
    // Called after each picture so that cached page contents do not pile up while a long report is
    // rendered.
    Page->RemoveCachePage();
    return image;
}

} // namespace

int DQToolBuild(const QStringList &Arguments)
{
    const char *usage = "usage: dqtool build TEMPLATE [--db FILE.sqlite] [--query NAME='SELECT ...']... [--multiple NAME]\n"
                        "                   [--out X.dqp] [--dump] [--png DIR] [--pdf FILE]\n";
    QString templateFile, out, pngDir, pdfFile, multiple;
    bool dump = false;
    TDQToolData data;
    QStringList Args = Arguments;
    QString error;
    // Takes the data options out of the copied list, so the loop below meets just the remaining
    // ones and can refuse what it does not know.
    if (!data.TakeOptions(Args, error)) {
        std::fprintf(stderr, "build: %s\n", qPrintable(error));
        return 2;
    }
    for (int i = 0; i < Args.size(); ++i) {
        const QString &a = Args[i];
        // Returns the argument after the option and moves the index onto it. If there is none it
        // ends the whole process with code 2, as a lambda cannot return from DQToolBuild.
        auto value = [&]() -> QString {
            if (i + 1 >= Args.size()) {
                std::fprintf(stderr, "build: %s needs a value\n", qPrintable(a));
                std::exit(2);
            }
            return Args[++i];
        };
        if (a == QStringLiteral("--out"))
            out = value();
        else if (a == QStringLiteral("--png"))
            pngDir = value();
        else if (a == QStringLiteral("--pdf"))
            pdfFile = value();
        else if (a == QStringLiteral("--dump"))
            dump = true;
        else if (a == QStringLiteral("--multiple"))
            multiple = value();
        else if (a.startsWith(QStringLiteral("--"))) {
            std::fprintf(stderr, "build: unknown option %s\n", qPrintable(a));
            return 2;
        } else if (templateFile.isEmpty())
            templateFile = a;
        else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (templateFile.isEmpty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (!data.Open(error))
        return Fail(error);
    // The standard functions and the script bindings, as at program start.
    DQInitReportUnit();
    TDQReport report;
    // With message boxes and progress off, nothing waits for a user; a refused load or build is
    // reported from ErrorMsg below.
    report.FShowErrorMsg = false;
    report.FShowProgress = false;
    if (!report.LoadFromFile(templateFile))
        return Fail(report.ErrorMsg.isEmpty() ? QStringLiteral("cannot load %1").arg(templateFile) : report.ErrorMsg);
    if (!multiple.isEmpty()) {
        // A multiple report: the pages once for each row of that query.
        TDQDataset *rows = data.Dataset(multiple);
        if (!rows)
            return Fail(QStringLiteral("--multiple %1 names no --query").arg(multiple));
        // The dataset comes from data, which is declared before report and so outlives it.
        report.SetDataset(rows);
        report.FReportType = dqrtMultiple;
    }
    try {
        // With a PDF the report is built and written in one go: pages of
        // the build's final pass are drawn on other threads while it goes
        // on. The file replaces an old one only once it is whole.
        std::optional<QSaveFile> pdf;
        // Declared after pdf, so on an early return the writer goes first, while the file it
        // writes to still exists.
        std::optional<PdfDocumentWriter> writer;
        if (!pdfFile.isEmpty()) {
            pdf.emplace(pdfFile);
            if (!pdf->open(QIODevice::WriteOnly))
                return Fail(QStringLiteral("cannot write %1: %2").arg(pdfFile, pdf->errorString()));
            const TDQPdfFrameOf frameOf = [](TDQEndPage *page) {
                TDQPdfPageFrame frame;
                PrintPageGeometry &g = frame.Geometry;
                // Page sizes are in tenths of a millimetre, 254 to the inch, and a point is 1/72
                // inch. A width of 2100 gives 2100 / 254 * 72 = 595.3 points.
                g.WidthPoints = page->FPageWidth / 254.0 * 72.0;
                g.HeightPoints = page->FPageHeight / 254.0 * 72.0;
                // Swaps the sides of a landscape page whose size is stored upright. One that is
                // already wider than high is left alone, so it is not turned twice.
                if (page->FPageOrientation == dqpoLandscape && g.WidthPoints < g.HeightPoints)
                    std::swap(g.WidthPoints, g.HeightPoints);
                g.DpiX = g.DpiY = 300;
                // The same page in pixels at 300 dpi, where adding 0.5 rounds to the nearest:
                // 595.28 points are 2480.3 pixels, which gives 2480.
                frame.Rect = TRect{0, 0, int(g.WidthPoints / 72.0 * 300 + 0.5), int(g.HeightPoints / 72.0 * 300 + 0.5)};
                return frame;
            };
            // Builds the report as well, so this branch has no PrepareReport call. It also fills
            // writer, which stays open until the end of the command.
            if (!DQBuildReportToPdf(&report, writer, &*pdf, frameOf))
                return Fail(report.ErrorMsg);
        } else {
            // Pages drawn afterwards need the font table: it is read while
            // the report builds.
            std::optional<TFontTablePreload> fonts;
            // Started just for PNG output. The optional keeps the preload alive across
            // PrepareReport and ends it with this block.
            if (!pngDir.isEmpty())
                fonts.emplace();
            if (!report.PrepareReport())
                return Fail(report.ErrorMsg);
        }
        if (!out.isEmpty()) {
            // Written only when it reads back, every page of it.
            TMemoryStream file;
            report.EndPages()->SaveToStream(&file);
            TDQReport check;
            // Saving left the position at the end of the stream, so reading back has to start
            // again from 0.
            file.SetPosition(0);
            if (!check.LoadPreparedReportFromStream(&file))
                return Fail(QStringLiteral("the prepared report does not read back: %1").arg(check.ErrorMsg));
            // The lines are thrown away. The call is made because it goes through all the pages,
            // and one that cannot be read throws here, before SaveToFile touches the disk.
            DQDumpEndPages(&check);
            file.SaveToFile(out);
        }
        if (dump)
            for (const QString &line : DQDumpEndPages(&report))
                Print(line);
        TDQEndPages *pages = report.EndPages();
        if (!pngDir.isEmpty()) {
            QDir().mkpath(pngDir);
            for (int i = 0; i < pages->Count(); ++i) {
                // File names count from 1, so index 0 becomes page-1.png.
                const QString name = QDir(pngDir).filePath(QStringLiteral("page-%1.png").arg(i + 1));
                if (!RenderPage(report, pages->Pages(i)).save(name))
                    return Fail(QStringLiteral("cannot write %1").arg(name));
            }
        }
        // writer holds a value only when --pdf was given. The title has to be set before Finish
        // completes the document, and commit then puts the file under its final name. As this
        // comes last, a failed --out or --png leaves an older PDF in place.
        if (writer) {
            writer->SetTitle(report.ReportInfo.Title);
            writer->Finish();
            if (!pdf->commit())
                return Fail(QStringLiteral("cannot write %1: %2").arg(pdfFile, pdf->errorString()));
        }
    } catch (const Exception &e) {
        return Fail(e.Message());
    }
    return 0;
}
