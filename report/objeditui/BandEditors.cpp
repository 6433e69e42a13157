#include "report/objeditui/BandEditors.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "platform/core/StringTable.h"
#include "platform/core/Strings.h"
#include "platform/widgets/SpinEdit.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/objedit/ExprCompose.h"
#include "report/objeditui/EditorCommon.h"
#include "report/objeditui/ExprBuilder.h"

namespace {

void OkCancel(TDQForm *form, int y, int right)
{
    auto *ok = new QPushButton(DQLoadStr(DQStrOK), form);
    auto *cancel = new QPushButton(DQLoadStr(DQStrCancel), form);
    ok->setGeometry(right - 162, y, 75, 25);
    cancel->setGeometry(right - 81, y, 75, 25);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, form, [form] { form->SetModalResult(mrOk); });
    QObject::connect(cancel, &QPushButton::clicked, form, [form] { form->SetModalResult(mrCancel); });
}

QStringList ReportDataSets()
{
    QStringList out;
    if (TDQReport *r = DQEditorReport())
        if (r->Dictionary()) {
            TStringList sets;
            r->Dictionary()->GetDataSets(&sets);
            for (int i = 0; i < sets.Count(); ++i)
                out << sets.Strings(i);
        }
    return out;
}

QPushButton *ExprButton(QWidget *parent, int hint, int x, int y)
{
    auto *b = new QPushButton(QStringLiteral("..."), parent);
    b->setAutoDefault(false);
    b->setToolTip(DQLoadStr(hint));
    b->setGeometry(x, y, 22, 21);
    return b;
}

// The expression builder on an edit's text, in expression mode.
void AskExpression(QLineEdit *edit)
{
    QString text = edit->text();
    if (DQGetExpression(QString(), text, nullptr, false))
        edit->setText(text);
}

} // namespace

// --- band data source -----------------------------------------------------------

TDQBandEditorForm::TDQBandEditorForm(QWidget *Parent)
    : TDQForm(Parent), FLstDatasets(new QListWidget), FLabel2(new QLabel), FEdtNum(nullptr)
{
    setWindowTitle(DQLoadStr(45480));
    setFixedSize(340, 250);
    auto *gb = new QGroupBox(this);
    gb->setGeometry(8, 4, 324, 206);
    FLstDatasets->setParent(gb);
    FLstDatasets->setGeometry(10, 14, 304, 150);
    FLabel2->setParent(this);
    FLabel2->setText(DQLoadStr(45482));
    FLabel2->setGeometry(150, 184, 100, 18);
    FEdtNum = new TDQSpinEdit(this);
    FEdtNum->setGeometry(252, 182, 72, 21);
    FEdtNum->setText(QStringLiteral("1"));
    FLabel2->setBuddy(FEdtNum);
    OkCancel(this, 218, 332);
    connect(FLstDatasets, &QListWidget::currentRowChanged, this, [this] { RowChanged(); });
    connect(FLstDatasets, &QListWidget::itemDoubleClicked, this, [this] { SetModalResult(mrOk); });
}

QLineEdit *TDQBandEditorForm::Count() const { return FEdtNum; }

void TDQBandEditorForm::RowChanged()
{
    const bool count = FLstDatasets->currentRow() == 1;
    FLabel2->setEnabled(count);
    FEdtNum->setEnabled(count);
}

void TDQBandEditorForm::Load(const TDQBandSourceEdit &Edit)
{
    FEdit = Edit;
    FLstDatasets->clear();
    FLstDatasets->addItems(Edit.Rows);
    FEdtNum->setText(QString::number(Edit.RecordCount));
    FLstDatasets->setCurrentRow(Edit.Row);
    RowChanged();
}

bool TDQBandEditorForm::Store(TDQCustomBandView *Band)
{
    TDQBandSourceEdit e = FEdit;
    e.Row = FLstDatasets->currentRow();
    bool ok = true;
    e.RecordCount = FEdtNum->text().trimmed().toInt(&ok);
    if (!ok && e.Row == 1) {
        DQMessageBox(QString::fromUtf8("记录数必须是不小于1的整数"), windowTitle(), mtError,
                     mbOK);
        return false;
    }
    if (e.Row == 1 && e.RecordCount < 1) {
        DQMessageBox(QString::fromUtf8("记录数必须不小于1，而不是%1").arg(e.RecordCount), windowTitle(),
                     mtError, mbOK);
        return false;
    }
    try {
        TDQChangeBracket change;
        const QString remembered = DQBandSourceApply(Band, e);
        if (!remembered.isEmpty())
            TDQFormExpressionBuilder::LastDataSet = remembered;
    } catch (const EDQObjEditor &err) {
        DQMessageBox(err.Message(), windowTitle(), mtError, mbOK);
        return false;
    }
    return true;
}

void TDQBandEditorForm::done(int r)
{
    if (r == mrOk && FBand && !FReadOnly && !Store(FBand))
        return;
    TDQForm::done(r);
}

TModalResult TDQBandEditorForm::ShowEditor(TDQView *View)
{
    auto *band = dynamic_cast<TDQCustomBandView *>(View);
    if (!band)
        return mrCancel;
    FBand = band;
    FReadOnly = !DQObjectModifiable(band);
    Load(DQBandSourceLoad(band, ReportDataSets()));
    const TModalResult r = exec() == mrOk ? mrOk : mrCancel;
    FBand = nullptr;
    return r;
}

// --- group header ---------------------------------------------------------------

TDQGroupEditorForm::TDQGroupEditorForm(QWidget *Parent) : TDQForm(Parent)
{
    setWindowTitle(DQLoadStr(45491));
    setFixedSize(330, 220);
    auto *gb1 = new QGroupBox(DQLoadStr(45491), this);
    gb1->setGeometry(8, 4, 314, 54);
    FEdit1 = new QLineEdit(gb1);
    FEdit1->setGeometry(10, 22, 264, 21);
    auto *expr = ExprButton(gb1, 45492, 280, 22);
    connect(expr, &QPushButton::clicked, this, [this] { AskExpression(FEdit1); });
    auto *gb2 = new QGroupBox(DQLoadStr(45873), this);
    gb2->setGeometry(8, 62, 314, 114);
    FChkKeepFooter = new QCheckBox(DQLoadStr(45884), gb2);
    FChkKeepTogether = new QCheckBox(DQLoadStr(45883), gb2);
    FChkNewPageAfter = new QCheckBox(DQLoadStr(47194), gb2);
    FChkOutline = new QCheckBox(DQLoadStr(45493), gb2);
    int y = 18;
    for (QCheckBox *c : {FChkKeepFooter, FChkKeepTogether, FChkNewPageAfter, FChkOutline}) {
        c->setGeometry(10, y, 290, 20);
        y += 23;
    }
    OkCancel(this, 186, 322);
}

void TDQGroupEditorForm::Load(const TDQGroupEdit &Edit)
{
    FEdit1->setText(Edit.Condition);
    FEdit1->selectAll();
    FChkKeepFooter->setChecked(Edit.KeepFooter);
    FChkKeepTogether->setChecked(Edit.KeepTogether);
    FChkNewPageAfter->setChecked(Edit.NewPageAfter);
    FChkOutline->setChecked(Edit.Outline);
}

TDQGroupEdit TDQGroupEditorForm::Answer() const
{
    TDQGroupEdit e;
    e.Condition = FEdit1->text();
    e.KeepFooter = FChkKeepFooter->isChecked();
    e.KeepTogether = FChkKeepTogether->isChecked();
    e.NewPageAfter = FChkNewPageAfter->isChecked();
    e.Outline = FChkOutline->isChecked();
    return e;
}

TModalResult TDQGroupEditorForm::ShowEditor(TDQView *View)
{
    auto *band = dynamic_cast<TDQCustomBandView *>(View);
    if (!band)
        return mrCancel;
    Load(DQGroupLoad(band));
    const TModalResult r = exec() == mrOk ? mrOk : mrCancel;
    if (r == mrOk && DQObjectModifiable(band)) {
        TDQChangeBracket change;
        DQGroupApply(band, Answer());
    }
    return r;
}

// --- aggregate -------------------------------------------------------------------

TDQCalcMemoEditorForm::TDQCalcMemoEditorForm(QWidget *Parent) : TDQForm(Parent), FRdgType(new QButtonGroup(this))
{
    setWindowTitle(DQLoadStr(45770));
    setFixedSize(420, 380);
    auto *gb1 = new QGroupBox(this);
    gb1->setGeometry(8, 4, 404, 236);
    auto *types = new QGroupBox(DQLoadStr(45771), gb1);
    types->setGeometry(10, 12, 130, 170);
    const int ids[] = {45772, 45773, 45774, 45775, 45776, 45768};
    for (int i = 0; i < 6; ++i) {
        auto *rb = new QRadioButton(DQLoadStr(ids[i]), types);
        rb->setGeometry(8, 20 + i * 24, 118, 20);
        FRdgType->addButton(rb, i);
    }
    (new QLabel(DQLoadStr(45777), gb1))->setGeometry(150, 12, 120, 16);
    FLstGroups = new QListWidget(gb1);
    FLstGroups->setGeometry(150, 30, 244, 90);
    (new QLabel(DQLoadStr(45764), gb1))->setGeometry(150, 126, 120, 16);
    FCmbGroupBands = new QComboBox(gb1);
    FCmbGroupBands->setGeometry(150, 144, 244, 22);
    (new QLabel(DQLoadStr(45778), gb1))->setGeometry(10, 188, 80, 16);
    FEdtFilter = new QLineEdit(gb1);
    FEdtFilter->setGeometry(90, 186, 276, 21);
    auto *b0 = ExprButton(gb1, 45656, 372, 186);
    FChkResetAfterPrint = new QCheckBox(DQLoadStr(45779), gb1);
    FChkResetAfterPrint->setGeometry(10, 210, 180, 20);
    FChkCalcNoVisible = new QCheckBox(DQLoadStr(45769), gb1);
    FChkCalcNoVisible->setGeometry(200, 210, 190, 20);
    FGroupBox2 = new QGroupBox(DQLoadStr(45765), this);
    FGroupBox2->setGeometry(8, 244, 404, 90);
    (new QLabel(DQLoadStr(45767), FGroupBox2))->setGeometry(10, 24, 80, 16);
    FEdit1 = new QLineEdit(FGroupBox2);
    FEdit1->setGeometry(90, 22, 276, 21);
    auto *b1 = ExprButton(FGroupBox2, 45656, 372, 22);
    (new QLabel(DQLoadStr(45766), FGroupBox2))->setGeometry(10, 56, 80, 16);
    FEdit2 = new QLineEdit(FGroupBox2);
    FEdit2->setGeometry(90, 54, 276, 21);
    auto *b2 = ExprButton(FGroupBox2, 45656, 372, 54);
    OkCancel(this, 344, 412);

    // Each button asks the designer for an expression (its expression
    // builder); without a designer the builder is opened directly.
    auto ask = [this](QLineEdit *edit) {
        if (DQDesigner) {
            const QString text = DQDesigner->InsertExpression(FView);
            if (!text.isEmpty())
                edit->setText(text);
        } else {
            AskExpression(edit);
        }
    };
    connect(b0, &QPushButton::clicked, this, [this, ask] { ask(FEdtFilter); });
    connect(b1, &QPushButton::clicked, this, [this, ask] { ask(FEdit1); });
    connect(b2, &QPushButton::clicked, this, [this, ask] { ask(FEdit2); });
    connect(FRdgType, &QButtonGroup::idToggled, this,
            [this](int, bool) { FGroupBox2->setEnabled(FRdgType->checkedId() == 5); });
}

void TDQCalcMemoEditorForm::Load(const TDQCalcEdit &Edit)
{
    FEdit = Edit;
    FLstGroups->clear();
    FLstGroups->addItems(Edit.BandRows);
    FLstGroups->setCurrentRow(Edit.BandRow);
    FCmbGroupBands->clear();
    FCmbGroupBands->addItems(Edit.GroupRows);
    FCmbGroupBands->setCurrentIndex(Edit.GroupRow);
    if (QAbstractButton *b = FRdgType->button(Edit.CalcType))
        b->setChecked(true);
    FGroupBox2->setEnabled(Edit.CalcType == 5);
    FChkResetAfterPrint->setChecked(Edit.ResetAfterPrint);
    FChkCalcNoVisible->setChecked(Edit.CalcNoVisible);
    FEdtFilter->setText(Edit.Filter);
    FEdit1->setText(Edit.InitialValue);
    FEdit2->setText(Edit.AggregateValue);
}

TDQCalcEdit TDQCalcMemoEditorForm::Answer() const
{
    TDQCalcEdit e = FEdit;
    e.CalcType = std::max(0, FRdgType->checkedId());
    e.BandRow = std::max(0, FLstGroups->currentRow());
    e.GroupRow = std::max(0, FCmbGroupBands->currentIndex());
    e.ResetAfterPrint = FChkResetAfterPrint->isChecked();
    e.CalcNoVisible = FChkCalcNoVisible->isChecked();
    e.Filter = FEdtFilter->text();
    e.InitialValue = FEdit1->text();
    e.AggregateValue = FEdit2->text();
    return e;
}

TModalResult TDQCalcMemoEditorForm::ShowEditor(TDQView *View)
{
    auto *calc = dynamic_cast<TDQCalcMemoView *>(View);
    if (!calc)
        return mrCancel;
    FView = View;
    Load(DQCalcLoad(calc, DQEditPageObjects(calc)));
    const TModalResult r = exec() == mrOk ? mrOk : mrCancel;
    FView = nullptr;
    if (r == mrOk) {
        const QList<TDQCalcMemoView *> targets = DQEditTargets(calc);
        if (!targets.isEmpty()) {
            TDQChangeBracket change;
            DQCalcApply(Answer(), targets);
        }
    }
    return r;
}
