#pragma once
// Draws the waybill page of a filled report (page 1) the way it prints:
// the free objects of the page at their places on the page's paper. It
// stands in for the report build where only the page is wanted (the
// headless tool, the tests) and writes PNG and PDF files. Widget-free.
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
// A prepared page of the waybill, as a build of the filled template would
// leave it: page 1's paper, and copies of its objects with their texts
// printed as typed. Replaces the report's prepared pages.
void BuildWaybillPreparedPage(TDQReport &report);
// One-page PDF of the paper's exact size (without the scanned waybill,
// as it goes onto a pre-printed form unless `background`).
void SaveWaybillPdf(TDQReport &report, const QString &fileName, bool background = false);
