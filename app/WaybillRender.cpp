#include "app/WaybillRender.h"

#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "platform/core/Exception.h"
#include "platform/core/Stream.h"
#include "platform/gui/QtCanvas.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/Pages.h"
#include "report/model/ReportView.h"

namespace {

// Paper sizes are in tenths of a millimetre; 3.78 screen pixels per mm.
int PaperPixels(int tenths)
{
    return int(std::lround(tenths * 0.378));
}

void DrawObjects(TDQReport &report, TDQReportPage &page, TCanvas &canvas, bool background)
{
    const TDQDocMode mode = report.FDocMode;
    report.FDocMode = dqdmPrinting;
    try {
        for (TDQView *view : page.Objects()) {
            auto *printable = dynamic_cast<TDQReportView *>(view);
            if (!view->Visible() || (printable && !background && !printable->GetPrintable()))
                continue;
            view->Draw(&canvas);
        }
    } catch (...) {
        report.FDocMode = mode;
        throw;
    }
    report.FDocMode = mode;
}

} // namespace

void BuildWaybillPreparedPage(TDQReport &report)
{
    WaybillPage(report);
    if (!report.PrepareReport())
        throw Exception(QStringLiteral("The waybill report did not build: %1").arg(report.ErrorMsg));
    if (report.EndPages()->Count() == 0)
        throw Exception(QStringLiteral("The waybill report built no page"));
}

TDQReportPage &WaybillPage(TDQReport &report)
{
    auto *page = dynamic_cast<TDQReportPage *>(report.Pages()->Pages(1));
    if (!page)
        throw EConvertError(QStringLiteral("The report has no printable second page"));
    return *page;
}

QImage RenderWaybillPage(TDQReport &report, bool background)
{
    TDQReportPage &page = WaybillPage(report);
    const int w = PaperPixels(page.PageWidth());
    const int h = PaperPixels(page.PageHeight());
    if (w <= 0 || h <= 0 || w > 20000 || h > 20000)
        throw EConvertError(QStringLiteral("Paper of %1 x %2 pixels cannot be drawn").arg(w).arg(h));
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    TQtCanvas canvas(&image, 96);
    DrawObjects(report, page, canvas, background);
    return image;
}

void SaveWaybillPdf(TDQReport &report, const QString &fileName, bool background)
{
    TDQReportPage &page = WaybillPage(report);
    SaveFileAtomically(fileName, [&](TStream &out) {
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter pdf(&buffer);
            pdf.setResolution(96);
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setPageSize(QPageSize(QSizeF(page.PageWidth() / 10.0, page.PageHeight() / 10.0),
                                      QPageSize::Millimeter));
            QPainter painter(&pdf);
            TQtCanvas canvas(&painter, 96);
            DrawObjects(report, page, canvas, background);
        }
        out.WriteBuffer(bytes.constData(), bytes.size());
    });
}
