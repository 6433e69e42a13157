#pragma once
// dqtool editor insert-fields|report-data: the designer's insert-fields
// window and the report data dialog on a template, with the data sets of
// --db/--query.
#include <QString>
#include <QTextStream>

class TDQReport;

struct TDQDataWindowOptions
{
    QString Grab;
    // insert-fields: "ENTRY" or "ENTRY|FIELD", the entries chosen before
    // the grab (a field chosen is then dragged and its text printed).
    QString Choose;
    bool Interactive = false;
};

// The insert-fields window on the report: its lists printed (the chosen
// entry marked "*"), grabbed, and closed unless a person is to use it.
int DQToolInsertFieldsWindow(TDQReport &Report, const TDQDataWindowOptions &Options, QTextStream &Out);
// After the report data dialog closed with OK: the enabled data sets.
void DQToolPrintEnabledDataSets(TDQReport &Report, QTextStream &Out);
