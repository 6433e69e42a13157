/*
 * Reads a report's data sets into plain entries and writes the ticks back: a caller loads, sets
 * Checked on the entries and applies, while a missing report or dictionary gives an empty list on
 * loading and changes nothing on applying.
 */
#include "report/objedit/ReportDataChoice.h"

#include "platform/core/Strings.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"

TDQReportDataChoice DQLoadReportData(TDQReport *Report, const QString &LastDataSet)
{
    TDQReportDataChoice c;
    TDQDictionary *dictionary = Report ? Report->Dictionary() : nullptr;
    if (!dictionary)
        return c;
    TStringList sets;
    dictionary->GetDataSets(&sets, true);
    const TStringList *enabled = dictionary->EnabledDatasets();
    for (int i = 0; i < sets.Count(); ++i) {
        const QString name = sets.Strings(i);
        c.Entries << TDQReportDataEntry{name, enabled->IndexOf(name) >= 0};
        if (c.Current < 0 && !LastDataSet.isEmpty() && name.compare(LastDataSet, Qt::CaseInsensitive) == 0)
            c.Current = i;
    }
    // Without a match, as with an empty LastDataSet, Current goes from -1 to 0, provided there is
    // an entry to point at.
    if (c.Current < 0 && !c.Entries.isEmpty())
        c.Current = 0;
    return c;
}

void DQApplyReportData(TDQReport *Report, const TDQReportDataChoice &Choice)
{
    TDQDictionary *dictionary = Report ? Report->Dictionary() : nullptr;
    if (!dictionary)
        return;
    TStringList *enabled = dictionary->EnabledDatasets();
    enabled->Clear();
    for (const TDQReportDataEntry &e : Choice.Entries)
        if (e.Checked)
            enabled->Add(e.Name);
}
