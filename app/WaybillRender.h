#pragma once
// Draws the waybill page of a filled report (page 1) the way it prints:
// the free objects of the page at their places on the page's paper, for
// PNG and PDF files of the headless tool; and the build of the filled
// report into its prepared page. Widget-free.
#include <QImage>
#include <QString>

class TDQReport;
class TDQReportPage;

// The report's waybill page; EConvertError when it has none.
TDQReportPage &WaybillPage(TDQReport &report);
// The page at 96 pixels per inch (3.78 per millimetre), white paper.
// `background`: draw objects that are not printed on pre-printed forms
// (the scanned waybill) too.
QImage RenderWaybillPage(TDQReport &report, bool background = true);
// Builds the filled waybill report into its prepared pages (the headless
// stand-in for the preview); raises with the build's errors.
void BuildWaybillPreparedPage(TDQReport &report);
// One-page PDF of the paper's exact size (without the scanned waybill,
// as it goes onto a pre-printed form unless `background`).
void SaveWaybillPdf(TDQReport &report, const QString &fileName, bool background = false);
