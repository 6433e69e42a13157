#pragma once
// The one exchange between a report page and the page-setup dialog's
// TDQPageSetting, for the designer (a template page) and the preview (a
// prepared page). The setting carries margins and the column gap in
// millimetres, the pages in thousandths of a millimetre; papers are in
// tenths of a millimetre on both sides.
//
// Both kinds of page exchange the report's printer name, title, two-pass,
// background-picture and colour settings, and the page's margins,
// orientation, paper code, width, height and bin. A template page adds
// the columns, print-to-previous-page, duplex and the report's
// automatic page length and null conversion. Back from the dialog a
// prepared page takes its margins, orientation and bin (a changed
// orientation exchanges its width and height); a template page
// takes everything and changes its paper. With ApplyToAllPages every
// report page of the report then takes the page's margins and the
// setting's paper. A printer change and the designer's own switches
// (unlimited height, page-per-page composition) stay with the caller.
class TDQPageSetting;
class TDQReport;
class TDQReportPage;
class TDQEndPage;

void DQPageToSetting(TDQReport &Report, const TDQReportPage &Page, TDQPageSetting &Setting);
void DQPageToSetting(TDQReport &Report, const TDQEndPage &Page, TDQPageSetting &Setting);
void DQSettingToPage(const TDQPageSetting &Setting, TDQReport &Report, TDQReportPage &Page);
void DQSettingToPage(const TDQPageSetting &Setting, TDQReport &Report, TDQEndPage &Page);
