/*
 * Builds three modal dialogs that edit a band's data source, a group header's condition and
 * options, and a calculated text's aggregate. Each ShowEditor casts the view it is given, loads an
 * edit record from it into the widgets, runs the dialog and on OK hands the answers to an apply
 * function inside a TDQChangeBracket. The band dialog writes from done(), while it is still open,
 * so a refused value can keep it there; the other two write after exec() has returned.
 */
#include "report/objeditui/BandEditors.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/core/StringTable.h"
#include "platform/core/Strings.h"
#include "platform/widgets/SpinEdit.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/objedit/ExprCompose.h"
#include "report/objeditui/EditorCommon.h"
#include "report/objeditui/ExprBuilder.h"

namespace {

// The dialogs' outer layout: the margins the fixed placement had.
QVBoxLayout *BandMainLayout(TDQForm *form)
{
    // Giving form to the constructor installs the layout on it, and a widget takes only one
    // layout, so each dialog calls this once and adds its boxes and button row to the result.
    auto *main = new QVBoxLayout(form);
    main->setContentsMargins(8, 4, 8, 8);
    main->setSpacing(6);
    return main;
}

QStringList ReportDataSets()
{
    // The sets come from the report being edited, with GetDataSets' second argument left at its
    // default where DQLoadReportData passes true. Without a report or a dictionary the list stays
    // empty.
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

// The small "..." beside an edit: a tool button, as narrow as its dots.
QToolButton *ExprButton(QWidget *parent, int hint)
{
    auto *b = new QToolButton(parent);
    b->setText(QStringLiteral("..."));
    b->setFocusPolicy(Qt::StrongFocus);
    b->setToolTip(DQLoadStr(hint));
    b->setFixedSize(22, 21);
    return b;
}

// The expression builder on an edit's text, in expression mode.
void AskExpression(QLineEdit *edit)
{
    // The text goes in as the starting expression and comes back edited in the same variable; when
    // DQGetExpression returns false the edit keeps what it had.
    QString text = edit->text();
    if (DQGetExpression(QString(), text, nullptr, false))
        edit->setText(text);
}

} // namespace

// --- band data source -----------------------------------------------------------

TDQBandEditorForm::TDQBandEditorForm(QWidget *Parent)
    : TDQForm(Parent), FSourceList(nullptr), FCountLabel(nullptr), FCountEdit(nullptr)
{
    setWindowTitle(DQLoadStr(45480));
    // The data sets fill the box; the record count sits at its bottom right.
    auto *gb = new QGroupBox(this);
    FSourceList = new QListWidget(gb);
    FSourceList->setObjectName(QStringLiteral("SourceList"));
    FCountLabel = new QLabel(DQLoadStr(45482), gb);
    FCountEdit = new TDQSpinEdit(gb);
    FCountEdit->setObjectName(QStringLiteral("CountEdit"));
    FCountEdit->setFixedWidth(72);
    FCountEdit->setText(QStringLiteral("1"));
    FCountLabel->setBuddy(FCountEdit);
    auto *count = new QHBoxLayout;
    count->addStretch(1);
    count->addWidget(FCountLabel);
    count->addWidget(FCountEdit);
    auto *box = new QVBoxLayout(gb);
    box->setContentsMargins(10, 10, 10, 6);
    box->addWidget(FSourceList, 1);
    box->addLayout(count);
    auto *main = BandMainLayout(this);
    main->addWidget(gb, 1);
    main->addLayout(DQOkCancelRow(this));
    resize(340, 250);
    // currentRowChanged is also sent for the keyboard and for setCurrentRow, so the count's
    // enabled state follows the row however it moves.
    connect(FSourceList, &QListWidget::currentRowChanged, this, [this] { RowChanged(); });
    connect(FSourceList, &QListWidget::itemDoubleClicked, this, [this] { SetModalResult(mrOk); });
}

QLineEdit *TDQBandEditorForm::Count() const { return FCountEdit; }

void TDQBandEditorForm::RowChanged()
{
    // Row 1 is the one source that uses a record count. Row 0, row 2 or no row (-1) greys out both
    // the label and the edit.
    const bool count = FSourceList->currentRow() == 1;
    FCountLabel->setEnabled(count);
    FCountEdit->setEnabled(count);
}

void TDQBandEditorForm::Load(const TDQBandSourceEdit &Edit)
{
    // The whole record is kept as the base for Store, which replaces just the row and the count in
    // it.
    FEdit = Edit;
    FSourceList->clear();
    FSourceList->addItems(Edit.Rows);
    FCountEdit->setText(QString::number(Edit.RecordCount));
    FSourceList->setCurrentRow(Edit.Row);
    // setCurrentRow sends no signal when the row does not change, for example for Row -1 in the
    // list just cleared, so the count's state is set here directly as well.
    RowChanged();
}

bool TDQBandEditorForm::Store(TDQCustomBandView *Band)
{
    // Starts from the loaded record, so that whatever it holds beyond the two values edited here
    // reaches DQBandSourceApply as it was loaded.
    TDQBandSourceEdit e = FEdit;
    e.Row = FSourceList->currentRow();
    bool ok = true;
    e.RecordCount = FCountEdit->text().trimmed().toInt(&ok);
    // The count matters for row 1 alone. toInt gives 0 for a text that is no number, so "abc" is
    // refused on row 1, while on another row it passes on as 0.
    if (!ok && e.Row == 1) {
        DQMessageBox(QString::fromUtf8("记录数必须是不小于1的整数"), windowTitle(), mtError,
                     mbOK);
        return false;
    }
    // A text such as "0" or "-3" is a number and passes the check above, so the range needs its
    // own test; this message can quote the value that was read.
    if (e.Row == 1 && e.RecordCount < 1) {
        DQMessageBox(QString::fromUtf8("记录数必须不小于1，而不是%1").arg(e.RecordCount), windowTitle(),
                     mtError, mbOK);
        return false;
    }
    try {
        // The bracket lives inside the try block, so when DQBandSourceApply throws, unwinding has
        // already closed it before the handler opens its message box.
        TDQChangeBracket change;
        const QString remembered = DQBandSourceApply(Band, e);
        // The data set is remembered for the expression builder; an empty answer leaves the one
        // remembered before.
        if (!remembered.isEmpty())
            TDQFormExpressionBuilder::Remembered().LastDataSet = remembered;
    } catch (const EDQObjEditor &err) {
        DQMessageBox(err.Message(), windowTitle(), mtError, mbOK);
        return false;
    }
    return true;
}

void TDQBandEditorForm::done(int r)
{
    // Returning without calling the base keeps the dialog open, which is how a refused record
    // count lets the user correct it. Cancelling, a read-only band or a form run without
    // ShowEditor (FBand is null) closes without writing.
    if (r == mrOk && FBand && !FReadOnly && !Store(FBand))
        return;
    TDQForm::done(r);
}

TModalResult TDQBandEditorForm::ShowEditor(TDQView *View)
{
    // A null view and a view of another type both give null here, so the caller gets mrCancel and
    // no dialog appears.
    auto *band = dynamic_cast<TDQCustomBandView *>(View);
    if (!band)
        return mrCancel;
    // FBand and FReadOnly must be set before exec(), because done() reads them while the dialog is
    // closing.
    FBand = band;
    FReadOnly = !DQObjectModifiable(band);
    Load(DQBandSourceLoad(band, ReportDataSets()));
    const TModalResult r = exec() == mrOk ? mrOk : mrCancel;
    // The band belongs to the caller, so the pointer is not kept beyond this call; a later done()
    // then has nothing to write to.
    FBand = nullptr;
    return r;
}

// --- group header ---------------------------------------------------------------

TDQGroupEditorForm::TDQGroupEditorForm(QWidget *Parent) : TDQForm(Parent)
{
    setWindowTitle(DQLoadStr(45491));
    auto *gb1 = new QGroupBox(DQLoadStr(45491), this);
    FConditionEdit = new QLineEdit(gb1);
    FConditionEdit->setObjectName(QStringLiteral("ConditionEdit"));
    auto *expr = ExprButton(gb1, 45492);
    connect(expr, &QToolButton::clicked, this, [this] { AskExpression(FConditionEdit); });
    auto *condition = new QHBoxLayout(gb1);
    condition->setContentsMargins(10, 2, 10, 6);
    condition->addWidget(FConditionEdit, 1);
    condition->addWidget(expr);
    auto *gb2 = new QGroupBox(DQLoadStr(45873), this);
    FKeepFooterCheck = new QCheckBox(DQLoadStr(45884), gb2);
    FKeepTogetherCheck = new QCheckBox(DQLoadStr(45883), gb2);
    FNewPageAfterCheck = new QCheckBox(DQLoadStr(47194), gb2);
    FOutlineCheck = new QCheckBox(DQLoadStr(45493), gb2);
    auto *options = new QVBoxLayout(gb2);
    options->setContentsMargins(10, 0, 10, 2);
    options->setSpacing(1);
    // The names run parallel to the list in the loop below: entry 0 names FKeepFooterCheck and
    // entry 3 names FOutlineCheck. A box added to one must be added at the same place in the
    // other.
    const char *names[] = {"KeepFooterCheck", "KeepTogetherCheck", "NewPageAfterCheck", "OutlineCheck"};
    int i = 0;
    for (QCheckBox *c : {FKeepFooterCheck, FKeepTogetherCheck, FNewPageAfterCheck, FOutlineCheck}) {
        c->setObjectName(QString::fromLatin1(names[i++]));
        options->addWidget(c);
    }
    options->addStretch(1);
    auto *main = BandMainLayout(this);
    main->setSpacing(4);
    main->addWidget(gb1);
    main->addWidget(gb2, 1);
    main->addLayout(DQOkCancelRow(this));
    resize(330, 220);
}

void TDQGroupEditorForm::Load(const TDQGroupEdit &Edit)
{
    FConditionEdit->setText(Edit.Condition);
    // With the whole condition selected, the first key typed replaces it.
    FConditionEdit->selectAll();
    FKeepFooterCheck->setChecked(Edit.KeepFooter);
    FKeepTogetherCheck->setChecked(Edit.KeepTogether);
    FNewPageAfterCheck->setChecked(Edit.NewPageAfter);
    FOutlineCheck->setChecked(Edit.Outline);
}

TDQGroupEdit TDQGroupEditorForm::Answer() const
{
    // This record is built from nothing, unlike those of the other two dialogs, so a field added
    // to TDQGroupEdit would keep its default until it is read from a widget here.
    TDQGroupEdit e;
    e.Condition = FConditionEdit->text();
    e.KeepFooter = FKeepFooterCheck->isChecked();
    e.KeepTogether = FKeepTogetherCheck->isChecked();
    e.NewPageAfter = FNewPageAfterCheck->isChecked();
    e.Outline = FOutlineCheck->isChecked();
    return e;
}

TModalResult TDQGroupEditorForm::ShowEditor(TDQView *View)
{
    auto *band = dynamic_cast<TDQCustomBandView *>(View);
    if (!band)
        return mrCancel;
    Load(DQGroupLoad(band));
    const TModalResult r = exec() == mrOk ? mrOk : mrCancel;
    // Whether the band may be changed is asked only after OK: a locked band can be opened and
    // looked at, the answer is then dropped, and the caller still gets mrOk.
    if (r == mrOk && DQObjectModifiable(band)) {
        TDQChangeBracket change;
        DQGroupApply(band, Answer());
    }
    return r;
}

// --- aggregate -------------------------------------------------------------------

TDQCalcMemoEditorForm::TDQCalcMemoEditorForm(QWidget *Parent) : TDQForm(Parent), FTypeButtons(new QButtonGroup(this))
{
    setWindowTitle(DQLoadStr(45770));
    auto *gb1 = new QGroupBox(this);
    // The kinds of aggregate down the left, the band and group lists to
    // their right, then the filter and the two options across.
    auto *types = new QGroupBox(DQLoadStr(45771), gb1);
    types->setObjectName(QStringLiteral("TypeGroup"));
    auto *typeColumn = new QVBoxLayout(types);
    typeColumn->setContentsMargins(8, 2, 8, 4);
    typeColumn->setSpacing(0);
    // The position in this array becomes the button's id and so the CalcType that Load and Answer
    // exchange: 45772 is type 0 and 45768 is type 5. Changing the order changes the meaning of the
    // stored types, and the loop's limit of 6 has to match the array's length.
    const int ids[] = {45772, 45773, 45774, 45775, 45776, 45768};
    for (int i = 0; i < 6; ++i) {
        auto *rb = new QRadioButton(DQLoadStr(ids[i]), types);
        FTypeButtons->addButton(rb, i);
        typeColumn->addWidget(rb);
    }
    typeColumn->addStretch(1);
    auto *bandLabel = new QLabel(DQLoadStr(45777), gb1);
    FBandList = new QListWidget(gb1);
    FBandList->setObjectName(QStringLiteral("BandList"));
    auto *groupLabel = new QLabel(DQLoadStr(45764), gb1);
    FGroupCombo = new QComboBox(gb1);
    FGroupCombo->setObjectName(QStringLiteral("GroupCombo"));
    auto *filterLabel = new QLabel(DQLoadStr(45778), gb1);
    FFilterEdit = new QLineEdit(gb1);
    FFilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    auto *b0 = ExprButton(gb1, 45656);
    FResetAfterPrintCheck = new QCheckBox(DQLoadStr(45779), gb1);
    FResetAfterPrintCheck->setObjectName(QStringLiteral("ResetAfterPrintCheck"));
    FCalcNoVisibleCheck = new QCheckBox(DQLoadStr(45769), gb1);
    FCalcNoVisibleCheck->setObjectName(QStringLiteral("CalcNoVisibleCheck"));
    auto *lists = new QVBoxLayout;
    lists->setSpacing(2);
    lists->addWidget(bandLabel);
    lists->addWidget(FBandList, 1);
    lists->addSpacing(4);
    lists->addWidget(groupLabel);
    lists->addWidget(FGroupCombo);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    types->setMinimumWidth(130);
    top->addWidget(types);
    top->addLayout(lists, 1);
    auto *filter = new QHBoxLayout;
    filter->addWidget(filterLabel);
    filter->addWidget(FFilterEdit, 1);
    filter->addWidget(b0);
    auto *checks = new QHBoxLayout;
    checks->addWidget(FResetAfterPrintCheck, 1);
    checks->addWidget(FCalcNoVisibleCheck, 1);
    auto *outer = new QVBoxLayout(gb1);
    outer->setContentsMargins(10, 8, 10, 6);
    outer->setSpacing(4);
    outer->addLayout(top, 1);
    outer->addLayout(filter);
    outer->addLayout(checks);

    FUserGroup = new QGroupBox(DQLoadStr(45765), this);
    FUserGroup->setObjectName(QStringLiteral("UserGroup"));
    auto *initialLabel = new QLabel(DQLoadStr(45767), FUserGroup);
    FInitialValueEdit = new QLineEdit(FUserGroup);
    FInitialValueEdit->setObjectName(QStringLiteral("InitialValueEdit"));
    auto *b1 = ExprButton(FUserGroup, 45656);
    auto *aggregateLabel = new QLabel(DQLoadStr(45766), FUserGroup);
    FAggregateValueEdit = new QLineEdit(FUserGroup);
    FAggregateValueEdit->setObjectName(QStringLiteral("AggregateValueEdit"));
    auto *b2 = ExprButton(FUserGroup, 45656);
    auto *values = new QGridLayout(FUserGroup);
    values->setContentsMargins(10, 2, 10, 6);
    values->setVerticalSpacing(6);
    values->addWidget(initialLabel, 0, 0);
    values->addWidget(FInitialValueEdit, 0, 1);
    values->addWidget(b1, 0, 2);
    values->addWidget(aggregateLabel, 1, 0);
    values->addWidget(FAggregateValueEdit, 1, 1);
    values->addWidget(b2, 1, 2);
    values->setColumnStretch(1, 1);

    auto *main = BandMainLayout(this);
    main->addWidget(gb1, 1);
    main->addWidget(FUserGroup);
    main->addLayout(DQOkCancelRow(this));
    resize(420, 380);

    // Each button asks the designer for an expression (its expression
    // builder); without a designer the builder is opened directly.
    auto ask = [this](QLineEdit *edit) {
        // FView is read at the click, not when the lambda is made, because ShowEditor sets it for
        // the length of exec(). An empty answer from the designer leaves the edit unchanged.
        if (DQDesigner) {
            const QString text = DQDesigner->InsertExpression(FView);
            if (!text.isEmpty())
                edit->setText(text);
        } else {
            AskExpression(edit);
        }
    };
    connect(b0, &QToolButton::clicked, this, [this, ask] { ask(FFilterEdit); });
    connect(b1, &QToolButton::clicked, this, [this, ask] { ask(FInitialValueEdit); });
    connect(b2, &QToolButton::clicked, this, [this, ask] { ask(FAggregateValueEdit); });
    // Switching kinds sends idToggled both for the button going off and for the one going on, so
    // the handler ignores the arguments and asks for the checked id. Only type 5 opens the box
    // with the initial and aggregate values.
    connect(FTypeButtons, &QButtonGroup::idToggled, this,
            [this](int, bool) { FUserGroup->setEnabled(FTypeButtons->checkedId() == 5); });
}

void TDQCalcMemoEditorForm::Load(const TDQCalcEdit &Edit)
{
    // Kept so that Answer can start from it and carry along the rows that BandRow and GroupRow
    // count in.
    FEdit = Edit;
    FBandList->clear();
    FBandList->addItems(Edit.BandRows);
    FBandList->setCurrentRow(Edit.BandRow);
    FGroupCombo->clear();
    FGroupCombo->addItems(Edit.GroupRows);
    FGroupCombo->setCurrentIndex(Edit.GroupRow);
    // A CalcType that has no button, such as 6, gives null here and leaves the checked button as
    // it is.
    if (QAbstractButton *b = FTypeButtons->button(Edit.CalcType))
        b->setChecked(true);
    // Checking a button that is already checked sends no signal, so the box's state is also set
    // here from the loaded type.
    FUserGroup->setEnabled(Edit.CalcType == 5);
    FResetAfterPrintCheck->setChecked(Edit.ResetAfterPrint);
    FCalcNoVisibleCheck->setChecked(Edit.CalcNoVisible);
    FFilterEdit->setText(Edit.Filter);
    FInitialValueEdit->setText(Edit.InitialValue);
    FAggregateValueEdit->setText(Edit.AggregateValue);
}

TDQCalcEdit TDQCalcMemoEditorForm::Answer() const
{
    TDQCalcEdit e = FEdit;
    // The widgets report -1 when nothing is chosen, for example the combo of an empty group list;
    // max turns that into 0, so these three numbers are never negative.
    e.CalcType = std::max(0, FTypeButtons->checkedId());
    e.BandRow = std::max(0, FBandList->currentRow());
    e.GroupRow = std::max(0, FGroupCombo->currentIndex());
    e.ResetAfterPrint = FResetAfterPrintCheck->isChecked();
    e.CalcNoVisible = FCalcNoVisibleCheck->isChecked();
    e.Filter = FFilterEdit->text();
    e.InitialValue = FInitialValueEdit->text();
    e.AggregateValue = FAggregateValueEdit->text();
    return e;
}

TModalResult TDQCalcMemoEditorForm::ShowEditor(TDQView *View)
{
    auto *calc = dynamic_cast<TDQCalcMemoView *>(View);
    if (!calc)
        return mrCancel;
    // The expression buttons hand FView to the designer, so it has to be set before exec() and is
    // cleared as soon as the dialog has closed.
    FView = View;
    Load(DQCalcLoad(calc, DQEditPageObjects(calc)));
    const TModalResult r = exec() == mrOk ? mrOk : mrCancel;
    FView = nullptr;
    if (r == mrOk) {
        // The targets are looked up only after OK. An empty list means no bracket is opened and
        // nothing is written, though the result is still mrOk.
        const QList<TDQCalcMemoView *> targets = DQEditTargets(calc);
        if (!targets.isEmpty()) {
            TDQChangeBracket change;
            DQCalcApply(Answer(), targets);
        }
    }
    return r;
}
