#include "report/objeditui/ReportDataForm.h"

#include <QListWidget>
#include <QPushButton>

#include "platform/core/StringTable.h"
#include "report/objedit/ReportDataChoice.h"

TDQEditorReportDataForm::TDQEditorReportDataForm(QWidget *Parent)
    : TDQForm(Parent), lstDataSets(new QListWidget(this)), btnOK(new QPushButton(this)),
      btnCancel(new QPushButton(this))
{
    setObjectName(QStringLiteral("DQEditorReportDataForm"));
    setFixedSize(281, 305);
    lstDataSets->setObjectName(QStringLiteral("lstDataSets"));
    lstDataSets->setGeometry(8, 8, 265, 255);
    lstDataSets->setUniformItemSizes(true);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(117, 272, 75, 25);
    btnOK->setDefault(true);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(198, 272, 75, 25);
    Localize({{this, "Caption", 45943}, {btnOK, "Caption", DQStrOK}, {btnCancel, "Caption", DQStrCancel}});
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

void TDQEditorReportDataForm::Load(TDQReport *Report, const QString &LastDataSet)
{
    FCurReport = Report;
    lstDataSets->clear();
    const TDQReportDataChoice choice = DQLoadReportData(Report, LastDataSet);
    for (const TDQReportDataEntry &e : choice.Entries) {
        auto *item = new QListWidgetItem(e.Name, lstDataSets);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(e.Checked ? Qt::Checked : Qt::Unchecked);
        item->setSizeHint(QSize(0, 16));
    }
    lstDataSets->setCurrentRow(choice.Current);
}

void TDQEditorReportDataForm::Apply()
{
    TDQReportDataChoice choice;
    for (int i = 0; i < lstDataSets->count(); ++i) {
        const QListWidgetItem *item = lstDataSets->item(i);
        choice.Entries << TDQReportDataEntry{item->text(), item->checkState() == Qt::Checked};
    }
    DQApplyReportData(FCurReport, choice);
}

bool TDQEditorReportDataForm::Edit(TDQReport *Report, const QString &LastDataSet)
{
    Load(Report, LastDataSet);
    if (exec() != mrOk)
        return false;
    Apply();
    return true;
}

bool DQEditReportData(TDQReport *Report, const QString &LastDataSet, QWidget *Parent)
{
    TDQEditorReportDataForm form(Parent);
    return form.Edit(Report, LastDataSet);
}
