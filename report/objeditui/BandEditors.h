#pragma once
// The data-source editor "Band 数据源" of data bands, the group editor of
// group headers and the aggregate editor "属性" of calculated texts.
#include "platform/widgets/DQForm.h"
#include "report/objedit/ObjectEdits.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class TDQSpinEdit;
class TDQView;

class TDQBandEditorForm : public TDQForm
{
public:
    explicit TDQBandEditorForm(QWidget *Parent = nullptr);
    // Modal for a band; OK writes its data source.
    TModalResult ShowEditor(TDQView *View);
    void Load(const TDQBandSourceEdit &Edit);
    // False (with the reason shown) when the record count is refused.
    bool Store(TDQCustomBandView *Band);

    QListWidget *List() const { return FSourceList; }
    QLineEdit *Count() const;

protected:
    void done(int r) override;

private:
    void RowChanged();
    TDQBandSourceEdit FEdit;
    TDQCustomBandView *FBand = nullptr;
    bool FReadOnly = false;
    QListWidget *FSourceList;
    QLabel *FCountLabel;
    TDQSpinEdit *FCountEdit;
};

class TDQGroupEditorForm : public TDQForm
{
public:
    explicit TDQGroupEditorForm(QWidget *Parent = nullptr);
    // Modal for a group header; OK writes.
    TModalResult ShowEditor(TDQView *View);
    void Load(const TDQGroupEdit &Edit);
    TDQGroupEdit Answer() const;
    QLineEdit *Condition() const { return FConditionEdit; }
    QCheckBox *Outline() const { return FOutlineCheck; }

private:
    QLineEdit *FConditionEdit;
    QCheckBox *FKeepFooterCheck, *FKeepTogetherCheck, *FNewPageAfterCheck, *FOutlineCheck;
};

class TDQCalcMemoEditorForm : public TDQForm
{
public:
    explicit TDQCalcMemoEditorForm(QWidget *Parent = nullptr);
    // Modal for a calculated text; OK writes to every selected one.
    TModalResult ShowEditor(TDQView *View);
    void Load(const TDQCalcEdit &Edit);
    TDQCalcEdit Answer() const;

    QButtonGroup *Types() const { return FTypeButtons; }
    QListWidget *Bands() const { return FBandList; }
    QComboBox *Groups() const { return FGroupCombo; }
    QLineEdit *Filter() const { return FFilterEdit; }
    QLineEdit *InitialValue() const { return FInitialValueEdit; }
    QLineEdit *AggregateValue() const { return FAggregateValueEdit; }
    QGroupBox *UserGroup() const { return FUserGroup; }

private:
    TDQCalcEdit FEdit;
    TDQView *FView = nullptr;
    QButtonGroup *FTypeButtons;
    QListWidget *FBandList;
    QComboBox *FGroupCombo;
    QLineEdit *FFilterEdit, *FInitialValueEdit, *FAggregateValueEdit;
    QCheckBox *FResetAfterPrintCheck, *FCalcNoVisibleCheck;
    QGroupBox *FUserGroup;
};
