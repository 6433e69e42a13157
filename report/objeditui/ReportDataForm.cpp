/*
 * Lets the user tick the data sets a report may use. Edit runs the round trip: Load turns the
 * answer of DQLoadReportData into checkable rows, exec shows the form, and only OK leads to Apply,
 * which reads the rows back for DQApplyReportData. Until then the ticks live in the list rows
 * alone, so Cancel has nothing to undo. Apply works on the report the last Load remembered, so
 * Load has to come first.
 */
#include "report/objeditui/ReportDataForm.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/core/StringTable.h"
#include "report/objedit/ReportDataChoice.h"
#include "report/objeditui/AtLeastButton.h"
#include "report/objeditui/EditorCommon.h"

TDQEditorReportDataForm::TDQEditorReportDataForm(QWidget *Parent)
    : TDQForm(Parent), FDataSetList(new QListWidget(this)), FOkButton(DQAtLeastPushButton(QString(), this)),
      FCancelButton(DQAtLeastPushButton(QString(), this))
{
    setObjectName(QStringLiteral("DQEditorReportDataForm"));
    FDataSetList->setObjectName(QStringLiteral("DataSetList"));
    FDataSetList->setUniformItemSizes(true);
    FOkButton->setObjectName(QStringLiteral("OkButton"));
    FOkButton->setDefault(true);
    FCancelButton->setObjectName(QStringLiteral("CancelButton"));
    Localize({{this, "Caption", 45943}, {FOkButton, "Caption", DQStrOK}, {FCancelButton, "Caption", DQStrCancel}});

    QHBoxLayout *buttons = DQButtonRow({}, {FOkButton, FCancelButton}, 6);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(8, 8, 8, 8);
    main->setSpacing(9);
    main->addWidget(FDataSetList, 1);
    main->addLayout(buttons);
    resize(281, 305);

    connect(FOkButton, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(FCancelButton, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

void TDQEditorReportDataForm::Load(TDQReport *Report, const QString &LastDataSet)
{
    // Kept for Apply, which takes no report of its own.
    FCurReport = Report;
    FDataSetList->clear();
    const TDQReportDataChoice choice = DQLoadReportData(Report, LastDataSet);
    for (const TDQReportDataEntry &e : choice.Entries) {
        // Giving the list as parent appends the item, so the rows keep the order of
        // choice.Entries.
        auto *item = new QListWidgetItem(e.Name, FDataSetList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(e.Checked ? Qt::Checked : Qt::Unchecked);
        item->setSizeHint(QSize(0, 16));
    }
    FDataSetList->setCurrentRow(choice.Current);
}

void TDQEditorReportDataForm::Apply()
{
    TDQReportDataChoice choice;
    for (int i = 0; i < FDataSetList->count(); ++i) {
        const QListWidgetItem *item = FDataSetList->item(i);
        // Unticked rows are passed on too, with Checked false, so the receiver gets the whole list
        // and not just the ticked names.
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
