/*
 * Builds a filled report into prepared pages and draws the first of them, either into a 96 dpi
 * image or into a one-page PDF. Both ways run alike: hide the objects not meant for printing if
 * asked, build, size the drawing surface from the prepared page, draw, then drop the page's cache.
 * Hiding must come before the build, and nothing here makes the objects visible again on the
 * caller's report.
 */
#include "app/WaybillRender.h"

#include <QBuffer>
#include <QPainter>

#include "platform/core/Exception.h"
#include "platform/core/Stream.h"
#include "platform/gui/QtCanvas.h"
#include "platform/print/PdfCanvas.h"
#include "platform/print/PdfDocument.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/Pages.h"
#include "report/model/ReportView.h"

TDQReportPage &WaybillPage(TDQReport &report)
{
    auto *page = dynamic_cast<TDQReportPage *>(report.Pages()->Pages(1));
    if (!page)
        throw EConvertError(QStringLiteral("The report has no printable second page"));
    return *page;
}

void BuildWaybillPreparedPage(TDQReport &report)
{
    // Called for its check alone: a report without the page throws here, before any building.
    WaybillPage(report);
    if (!report.PrepareReport())
        throw Exception(QStringLiteral("The waybill report did not build: %1").arg(report.ErrorMsg));
    // Both drawing functions take Pages(0) without looking, so a build that succeeds with no page
    // must stop here.
    if (report.EndPages()->Count() == 0)
        throw Exception(QStringLiteral("The waybill report built no page"));
}

namespace {

// The objects that are not printed onto pre-printed forms (the scanned
// waybill) are left out of the next build, as a print without the
// background leaves them out.
void LeaveOutUnprintedObjects(TDQReport &report)
{
    for (TDQView *view : WaybillPage(report).Objects())
        if (auto *printable = dynamic_cast<TDQReportView *>(view); printable && !printable->GetPrintable())
            view->SetVisible(false);
}

} // namespace

QImage RenderWaybillPage(TDQReport &report, bool background)
{
    if (!background)
        LeaveOutUnprintedObjects(report);
    BuildWaybillPreparedPage(report);
    TDQEndPage *page = report.EndPages()->Pages(0);
    const int w = page->PrinterInfo.ScreenPageWidth;
    const int h = page->PrinterInfo.ScreenPageHeight;
    // The limit of 20000 pixels is about 5.29 m at 3.78 pixels per millimetre; 210 mm gives about
    // 794.
    if (w <= 0 || h <= 0 || w > 20000 || h > 20000)
        throw EConvertError(QStringLiteral("Paper of %1 x %2 pixels cannot be drawn").arg(w).arg(h));
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    {
        TQtCanvas canvas(&image, 96);
        // The preview's own drawing of a prepared page.
        page->Draw(&report, &canvas, TRect{0, 0, w, h});
    }
    page->RemoveCachePage();
    return image;
}

void SaveWaybillPdf(TDQReport &report, const QString &fileName)
{
    // As the print dialog starts out: "不打印背景图" as the template says.
    if (report.FPrintbackgroundPicture)
        LeaveOutUnprintedObjects(report);
    BuildWaybillPreparedPage(report);
    TDQEndPage *page = report.EndPages()->Pages(0);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PdfDocumentWriter writer(&buffer);
    writer.SetTitle(report.ReportInfo.Title);
    PrintPageGeometry geometry;
    // Page sizes are tenths of a millimetre, 254 to the inch: 2100 becomes about 595.3 points.
    geometry.WidthPoints = page->FPageWidth / 254.0 * 72.0;
    geometry.HeightPoints = page->FPageHeight / 254.0 * 72.0;
    geometry.DpiX = geometry.DpiY = 300;
    {
        const int w = int(geometry.WidthPoints / 72.0 * 300 + 0.5);
        const int h = int(geometry.HeightPoints / 72.0 * 300 + 0.5);
        TPdfCanvas canvas(writer.BeginPage(geometry), 300, TRect{0, 0, w, h});
        page->Draw(&report, &canvas, TRect{0, 0, w, h});
    }
    page->RemoveCachePage();
    writer.EndPage();
    writer.Finish();
    // The PDF is complete in memory by now, so a failure while drawing leaves an existing file
    // untouched.
    SaveFileAtomically(fileName, buffer.data());
}
