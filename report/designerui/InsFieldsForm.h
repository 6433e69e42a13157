#pragma once
// The designer's insert-fields window "插入数据字段": the report's data sets,
// the dictionary's variable categories and the system variables above, the
// fields or variables of the entry chosen below. An entry dragged from the
// lower list onto a report page becomes a text object showing it; dropped
// on the script editor it goes into the script as GetValue('...').
#include <QListWidget>
#include <QWidget>
#include <functional>

#include "report/objedit/InsertFields.h"

class QMimeData;
class QSplitter;
class TDQReport;

class TDQInsFieldsForm;

// The lower list: dragging an entry carries its expression.
class TDQInsFieldsList : public QListWidget
{
public:
    TDQInsFieldsList(TDQInsFieldsForm *Form, QWidget *Parent);

protected:
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QListWidgetItem *> &Items) const override;
    // Entries are copied, never moved out of the list.
    void startDrag(Qt::DropActions Actions) override;

private:
    TDQInsFieldsForm *FForm;
};

class TDQInsFieldsForm : public QWidget
{
public:
    static constexpr int DefHeight = 300;

    explicit TDQInsFieldsForm(QWidget *Parent = nullptr);

    // The report whose lists are shown: the open designer's unless set.
    std::function<TDQReport *()> ReportSource;
    // Called when the window is hidden, and when it is shown.
    std::function<void()> FOnCloseEvent;
    std::function<void()> OnShown;

    void Localize();
    // Reloads the lists while the window shows; nothing while it is hidden.
    void RefreshData();
    // The data-set list's height; a height not strictly between 10 and the
    // client height - 50 is ignored.
    int SplitterPos() const;
    void SetSplitterPos(int Height);
    // Chooses entries as a click does (-1: none).
    void ChooseUpper(int Index);
    void ChooseLower(int Index);
    // A drag of the chosen lower entry begins: its data, or null when no
    // entry is chosen (nothing is dragged then).
    QMimeData *StartDrag();
    // The expression the last drag carried.
    QString DBField() const { return FModel.DBField(); }
    const TDQInsFieldsModel &Model() const { return FModel; }
    // Collapses the window to its title, or restores its height when it
    // is collapsed (a double click on the title bar).
    void RollUp();

    QListWidget *lstDatasets;
    QSplitter *Splitter;
    TDQInsFieldsList *FlstFields;

protected:
    bool event(QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    void FillUpper();
    void FillLower();
    TDQReport *Report() const;

    TDQInsFieldsModel FModel;
    int FSaveHeight = 0;
    bool FFilling = false;
};

// The picture of a data set's field in the lower list; the page's field
// drop-down list shows its fields with the same one.
QIcon DQInsFieldsFieldIcon();
