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

    QListWidget *List() const { return FLstDatasets; }
    QLineEdit *Count() const;

protected:
    void done(int r) override;

private:
    void RowChanged();
    TDQBandSourceEdit FEdit;
    TDQCustomBandView *FBand = nullptr;
    bool FReadOnly = false;
    QListWidget *FLstDatasets;
    QLabel *FLabel2;
    TDQSpinEdit *FEdtNum;
};

class TDQGroupEditorForm : public TDQForm
{
public:
    explicit TDQGroupEditorForm(QWidget *Parent = nullptr);
    // Modal for a group header; OK writes.
    TModalResult ShowEditor(TDQView *View);
    void Load(const TDQGroupEdit &Edit);
    TDQGroupEdit Answer() const;
    QLineEdit *Condition() const { return FEdit1; }
    QCheckBox *Outline() const { return FChkOutline; }

private:
    QLineEdit *FEdit1;
    QCheckBox *FChkKeepFooter, *FChkKeepTogether, *FChkNewPageAfter, *FChkOutline;
};

class TDQCalcMemoEditorForm : public TDQForm
{
public:
    explicit TDQCalcMemoEditorForm(QWidget *Parent = nullptr);
    // Modal for a calculated text; OK writes to every selected one.
    TModalResult ShowEditor(TDQView *View);
    void Load(const TDQCalcEdit &Edit);
    TDQCalcEdit Answer() const;

    QButtonGroup *Types() const { return FRdgType; }
    QListWidget *Bands() const { return FLstGroups; }
    QComboBox *Groups() const { return FCmbGroupBands; }
    QLineEdit *Filter() const { return FEdtFilter; }
    QLineEdit *InitialValue() const { return FEdit1; }
    QLineEdit *AggregateValue() const { return FEdit2; }
    QGroupBox *UserGroup() const { return FGroupBox2; }

private:
    TDQCalcEdit FEdit;
    TDQView *FView = nullptr;
    QButtonGroup *FRdgType;
    QListWidget *FLstGroups;
    QComboBox *FCmbGroupBands;
    QLineEdit *FEdtFilter, *FEdit1, *FEdit2;
    QCheckBox *FChkResetAfterPrint, *FChkCalcNoVisible;
    QGroupBox *FGroupBox2;
};
