#pragma once
// The report data dialog "选择报表数据源": the user ticks the data sets the
// report may use; OK writes them as the dictionary's enabled data sets.
#include "platform/widgets/DQForm.h"

class QListWidget;
class QPushButton;
class TDQReport;

class TDQEditorReportDataForm : public TDQForm
{
public:
    explicit TDQEditorReportDataForm(QWidget *Parent = nullptr);

    // Fills the list for the report (LastDataSet the entry shown current
    // when listed), shows the dialog modally and on OK stores the ticks.
    // True after OK.
    bool Edit(TDQReport *Report, const QString &LastDataSet = QString());
    // The filling and the OK step on their own, for Edit and its tests.
    void Load(TDQReport *Report, const QString &LastDataSet);
    void Apply();

    QListWidget *DataSetList() const { return FDataSetList; }
    QPushButton *OkButton() const { return FOkButton; }
    QPushButton *CancelButton() const { return FCancelButton; }

private:
    QListWidget *FDataSetList;
    QPushButton *FOkButton;
    QPushButton *FCancelButton;
    TDQReport *FCurReport = nullptr;
};

// The dialog on the report; true after OK.
bool DQEditReportData(TDQReport *Report, const QString &LastDataSet, QWidget *Parent = nullptr);
