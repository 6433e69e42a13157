#pragma once
// The report data dialog without widgets: every data set the report can
// reach, ticked when the report's dictionary enables it, and the ticks
// written back as the dictionary's list of enabled data sets.
#include <QList>
#include <QString>

class TDQReport;

struct TDQReportDataEntry
{
    QString Name;
    bool Checked = false;
};

struct TDQReportDataChoice
{
    QList<TDQReportDataEntry> Entries;
    // The entry shown as current: the one named LastDataSet, else the
    // first; -1 for an empty list.
    int Current = -1;
};

// The report's data sets (all of them, the enabled list not applied),
// ticked where the enabled list names them (ignoring case).
TDQReportDataChoice DQLoadReportData(TDQReport *Report, const QString &LastDataSet);

// OK: the enabled list becomes the ticked names in list order. A name the
// list held that is no longer offered is dropped; no tick at all leaves the
// list empty, which restricts nothing.
void DQApplyReportData(TDQReport *Report, const TDQReportDataChoice &Choice);
