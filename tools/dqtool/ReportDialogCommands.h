#pragma once
// dqtool editor kinds of the designer's report dialogs: new-report, fields,
// band-type, save-template, options and report-info.
#include <QString>
#include <QTextStream>

class TDQReport;
class TDQCustomPage;

// Whether KIND is one of them.
bool DQToolIsReportDialog(const QString &Kind);

struct TDQToolReportDialogRun
{
    QString Kind, Grab, Press, Save, Templates;
    bool Interactive = false;
};

// Opens the dialog of Run.Kind on the template's report and page, grabs
// it, presses OK or Cancel and prints the answer: the chosen entry, field,
// band kind, options or information. OK on report-info with --save writes
// the template.
int DQToolReportDialog(const TDQToolReportDialogRun &Run, TDQReport &Report, TDQCustomPage *Page, QTextStream &Out);
