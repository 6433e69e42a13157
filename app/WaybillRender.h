#pragma once
// The filled waybill report built into its prepared page and put out the
// way the program shows and prints it: the page drawn as the preview shows
// it (PNG), and drawn into a PDF file as the print dialog starts out. The
// headless tool and the tests see exactly what the clerk sees. Widget-free.
#include <QImage>
#include <QString>

class TDQReport;
class TDQReportPage;

// The report's waybill page; EConvertError when it has none.
TDQReportPage &WaybillPage(TDQReport &report);
// Builds the filled waybill report into its prepared pages (the headless
// stand-in for the preview); raises with the build's errors.
void BuildWaybillPreparedPage(TDQReport &report);
// Builds the report and draws its prepared page as the preview shows it at
// 100 %: 96 pixels per inch (3.78 per millimetre), white paper. Without
// `background` the objects not printed onto pre-printed forms (the scanned
// waybill) are left out of the build.
QImage RenderWaybillPage(TDQReport &report, bool background = true);
// Builds the report and draws its prepared page into a one-page PDF of the
// paper's exact size, as the print dialog would print it with its first
// settings: the scanned waybill is left out when the template says not to
// print the background.
void SaveWaybillPdf(TDQReport &report, const QString &fileName);
