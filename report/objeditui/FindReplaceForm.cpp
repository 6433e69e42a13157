#include "report/objeditui/FindReplaceForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include "platform/core/StringTable.h"
#include "platform/widgets/SpinEdit.h"
#include "report/model/View.h"
#include "report/objeditui/EditorCommon.h"

// ---------------------------------------------------------------------------
// Find and replace

TDQFindReplaceForm::TDQFindReplaceForm(IDQFindReplaceHost *Host, QWidget *Parent) : TDQForm(Parent), FHost(Host)
{
    setModal(false);
    setWindowTitle(DQLoadStr(45823));
    setFixedSize(520, 330);
    auto *l1 = new QLabel(DQLoadStr(45821), this);
    auto *l2 = new QLabel(DQLoadStr(45822), this);
    l1->setGeometry(8, 12, 40, 17);
    l2->setGeometry(8, 40, 40, 17);
    cmbSearch = new QComboBox(this);
    cmbReplace = new QComboBox(this);
    for (QComboBox *c : {cmbSearch, cmbReplace}) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
    }
    cmbSearch->setGeometry(52, 8, 340, 22);
    cmbReplace->setGeometry(52, 36, 340, 22);
    chkCase = new QCheckBox(DQLoadStr(45824), this);
    chkMemo = new QCheckBox(DQLoadStr(45826), this);
    chkCase->setGeometry(52, 64, 120, 19);
    chkMemo->setGeometry(180, 64, 140, 19);
    // The case box reads "match case": checked, the letters' case must
    // match. It starts unchecked, so a search at first ignores case.
    chkCase->setChecked(false);
    chkMemo->setChecked(true);

    btnSearch = new QPushButton(DQLoadStr(45827), this);
    btnReplace = new QPushButton(DQLoadStr(45828), this);
    btnStop = new QPushButton(DQLoadStr(45829), this);
    btnReplaceAll = new QPushButton(DQLoadStr(45830), this);
    btnClose = new QPushButton(DQLoadStr(45831), this);
    int y = 8;
    for (QPushButton *b : {btnSearch, btnReplace, btnStop, btnReplaceAll, btnClose}) {
        b->setGeometry(404, y, 108, 25);
        y += 30;
    }
    btnStop->setEnabled(false);
    btnReplace->setEnabled(false);

    ListView1 = new QTreeWidget(this);
    ListView1->setGeometry(8, 92, 386, 210);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setColumnCount(2);
    ListView1->setHeaderLabels({DQLoadStr(45832), DQLoadStr(45834)});
    ListView1->setColumnWidth(0, 100);
    ListView1->setColumnWidth(1, 300);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    lblResult = new QLabel(this);
    lblResult->setGeometry(8, 306, 504, 18);

    PopupMenu = new QMenu(this);
    FSearchAction = PopupMenu->addAction(QStringLiteral("Search"), this, [this] { Search(); });
    FStopAction = PopupMenu->addAction(QStringLiteral("Stop"), this, [this] { Stop(); });
    FReplaceAction = PopupMenu->addAction(QStringLiteral("Replace"), this, [this] { ReplaceSelected(); });
    FReplaceAllAction = PopupMenu->addAction(QStringLiteral("Replace all"), this, [this] { ReplaceAll(); });
    FClearAction = PopupMenu->addAction(QStringLiteral("Clear results"), this, [this] { ClearResults(); });
    FStopAction->setEnabled(false);
    FReplaceAction->setEnabled(false);
    FClearAction->setEnabled(false);
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu->popup(ListView1->viewport()->mapToGlobal(p)); });

    connect(btnSearch, &QPushButton::clicked, this, [this] { Search(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { Stop(); });
    connect(btnReplace, &QPushButton::clicked, this, [this] { ReplaceSelected(); });
    connect(btnReplaceAll, &QPushButton::clicked, this, [this] { ReplaceAll(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { CloseWindow(); });
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] { RowChosen(); });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { RowDoubleClicked(); });
}

TDQTextSearch TDQFindReplaceForm::Options() const
{
    TDQTextSearch s;
    s.MatchCase = chkCase->isChecked();
    s.InMemo = chkMemo->isChecked();
    return s;
}

QStringList TDQFindReplaceForm::SearchHistory() const
{
    QStringList out;
    for (int i = 0; i < cmbSearch->count(); ++i)
        out << cmbSearch->itemText(i);
    return out;
}

void TDQFindReplaceForm::UpdateCombos()
{
    for (QComboBox *c : {cmbSearch, cmbReplace}) {
        const QString text = c->currentText();
        QStringList items;
        for (int i = 0; i < c->count(); ++i)
            items << c->itemText(i);
        const QStringList before = items;
        DQAddSearchHistory(items, text);
        if (items != before) {
            c->insertItem(0, text);
            c->setCurrentIndex(0);
        }
    }
}

void TDQFindReplaceForm::SetRunning(bool Running)
{
    btnSearch->setEnabled(!Running);
    FSearchAction->setEnabled(!Running);
    btnStop->setEnabled(Running);
    FStopAction->setEnabled(Running);
    const bool rows = !Running && ListView1->topLevelItemCount() > 0;
    btnReplace->setEnabled(rows);
    FReplaceAction->setEnabled(rows);
    FClearAction->setEnabled(rows);
}

void TDQFindReplaceForm::AddRow(const TDQFoundRow &Row)
{
    auto *item = new QTreeWidgetItem(ListView1);
    item->setText(0, Row.Name);
    item->setText(1, Row.Text);
}

void TDQFindReplaceForm::Search()
{
    UpdateCombos();
    FStopFlag = false;
    SetRunning(true);
    ListView1->clear();
    lblResult->clear();
    const QString sought = cmbSearch->currentText();
    const TDQTextSearch search = Options();
    const QList<TDQView *> objects = FHost ? FHost->FindPageObjects() : QList<TDQView *>();
    for (TDQView *v : objects) {
        if (FStopFlag)
            break;
        for (const TDQFoundRow &row : DQSearchObjects({v}, search, sought))
            AddRow(row);
        // Stop and other input stay usable during a long search.
        DQProcessMessages();
    }
    Stop();
}

void TDQFindReplaceForm::Stop()
{
    FStopFlag = true;
    SetRunning(false);
}

void TDQFindReplaceForm::ReplaceSelected()
{
    const QList<QTreeWidgetItem *> selected = ListView1->selectedItems();
    if (selected.isEmpty()) {
        DQMessageBox(DQLoadStr(45836), windowTitle(), mtInformation, mbOK, this);
        return;
    }
    UpdateCombos();
    const QString sought = cmbSearch->currentText(), replacement = cmbReplace->currentText();
    const TDQTextSearch search = Options();
    const QList<TDQView *> objects = FHost ? FHost->FindPageObjects() : QList<TDQView *>();
    // Every question is answered before any text changes, so the objects
    // chosen become one undo step.
    QList<TDQView *> chosen;
    int skipped = 0;
    bool all = false;
    for (QTreeWidgetItem *item : selected) {
        TDQView *v = DQFindObjectNamed(objects, item->text(0));
        if (!v || chosen.contains(v))
            continue; // deleted or renamed since the search
        if (!all) {
            const TModalResult r = DQMessageBox(DQReplaceSelectedQuestion(sought, replacement), windowTitle(),
                                                mtConfirmation, mbYes | mbNo | mbCancel | mbAll, this);
            if (r == mrCancel)
                break;
            if (r == mrNo)
                continue;
            all = r == mrAll;
        }
        if (!DQTextReplaceable(v)) {
            ++skipped;
            continue;
        }
        chosen << v;
    }
    TDQReplaceOutcome outcome;
    const QList<TDQView *> targets = DQReplaceTargets(chosen, search, sought);
    if (!targets.isEmpty()) {
        if (FHost)
            FHost->FindBeforeReplace(targets);
        outcome = DQReplaceInObjects(targets, search, sought, replacement);
    }
    outcome.Skipped += skipped;
    Finish(outcome);
}

void TDQFindReplaceForm::ReplaceAll()
{
    const QString sought = cmbSearch->currentText(), replacement = cmbReplace->currentText();
    if (DQMessageBox(DQReplaceAllQuestion(sought, replacement), DQLoadStr(47006), mtConfirmation,
                     mbYes | mbNo, this) != mrYes)
        return;
    UpdateCombos();
    FStopFlag = false;
    SetRunning(true);
    ListView1->clear();
    const TDQTextSearch search = Options();
    const QList<TDQView *> objects = FHost ? FHost->FindPageObjects() : QList<TDQView *>();
    const QList<TDQView *> targets = DQReplaceTargets(objects, search, sought);
    if (!targets.isEmpty() && FHost)
        FHost->FindBeforeReplace(targets);
    TDQReplaceOutcome outcome;
    for (TDQView *v : objects) {
        if (FStopFlag)
            break;
        const TDQReplaceOutcome one = DQReplaceInObjects({v}, search, sought, replacement);
        for (const TDQFoundRow &row : one.Rows)
            AddRow(row);
        outcome.Changed += one.Changed;
        outcome.Replaced += one.Replaced;
        outcome.Skipped += one.Skipped;
        DQProcessMessages();
    }
    Stop();
    Finish(outcome);
}

void TDQFindReplaceForm::Finish(const TDQReplaceOutcome &Outcome)
{
    if (!Outcome.Changed.isEmpty() && FHost)
        FHost->FindAfterReplace();
    lblResult->setText(DQReplaceResultText(Outcome));
}

void TDQFindReplaceForm::ClearResults()
{
    ListView1->clear();
    SetRunning(false);
}

void TDQFindReplaceForm::CloseWindow()
{
    FStopFlag = true;
    ListView1->clear();
    lblResult->clear();
    hide();
}

void TDQFindReplaceForm::RowChosen()
{
    QTreeWidgetItem *item = ListView1->currentItem();
    if (!item || !item->isSelected())
        item = ListView1->selectedItems().value(0);
    if (!item || !FHost)
        return;
    if (TDQView *v = DQFindObjectNamed(FHost->FindPageObjects(), item->text(0)))
        FHost->FindShowObject(v);
}

void TDQFindReplaceForm::RowDoubleClicked()
{
    QTreeWidgetItem *item = ListView1->currentItem();
    if (!item || !FHost)
        return;
    if (TDQView *v = DQFindObjectNamed(FHost->FindPageObjects(), item->text(0)))
        FHost->FindEditText(v);
}

// ---------------------------------------------------------------------------
// Frame editor

namespace {

// A style box entry: four lines of the pen style on white.
QIcon FrameStyleIcon(int Style)
{
    QPixmap pm(90, 12);
    pm.fill(Qt::white);
    if (Style != 5) {
        QPainter p(&pm);
        static const Qt::PenStyle styles[] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine,
                                              Qt::DashDotLine,    Qt::DashDotDotLine, Qt::NoPen,
                                              Qt::SolidLine};
        p.setPen(QPen(Qt::black, 1, styles[Style]));
        const int y = (pm.height() - 4) / 2;
        for (int i = 0; i < 4; ++i)
            p.drawLine(3, y + i, pm.width() - 3, y + i);
    }
    return QIcon(pm);
}

// A diagonal-line button's picture: a box with the kind's strokes.
QIcon DiagonalIcon(int Kind)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(1, 1, 17, 17);
    switch (Kind) {
    case 1: p.drawLine(1, 1, 18, 18); break;
    case 2: p.drawLine(1, 18, 18, 1); break;
    case 3: p.drawLine(1, 1, 18, 9); p.drawLine(1, 1, 9, 18); break;
    case 4: p.drawLine(18, 1, 1, 9); p.drawLine(18, 1, 9, 18); break;
    case 5: p.drawLine(1, 1, 18, 18); p.drawLine(1, 18, 18, 1); break;
    default: p.drawLine(1, 1, 18, 12); p.drawLine(1, 1, 12, 18); break;
    }
    return QIcon(pm);
}

} // namespace

TDQFormFrameProp::TDQFormFrameProp(QWidget *Parent) : TDQForm(Parent)
{
    setWindowTitle(DQLoadStr(45865));
    // Laid out by the dialog font: the rows sit below the group titles and
    // every Chinese text keeps its room.
    auto *gb1 = new QGroupBox(DQLoadStr(45863), this);
    auto *sides = new QGridLayout(gb1);
    sides->setHorizontalSpacing(6);
    sides->setVerticalSpacing(3);
    const int sideIds[4] = {45796, 45797, 45798, 45799};
    for (int s = 0; s < 4; ++s) {
        CBVisible[s] = new QCheckBox(DQLoadStr(sideIds[s]), gb1);
        EDStyle[s] = new QComboBox(gb1);
        EDStyle[s]->setMinimumWidth(110);
        EDStyle[s]->setIconSize(QSize(90, 12));
        for (int i = 0; i < 7; ++i)
            EDStyle[s]->addItem(FrameStyleIcon(i), QString());
        FBtnWidth[s] = new TDQSpinEdit(gb1);
        FBtnWidth[s]->setFixedSize(56, 21);
        FBtnWidth[s]->SetValueType(dqvtFloat);
        FBtnWidth[s]->SetMinValue(0.01);
        FBtnWidth[s]->SetIncrement(0.5);
        chkDouble[s] = new QCheckBox(DQLoadStr(45864), gb1);
        sides->addWidget(CBVisible[s], s, 0);
        sides->addWidget(EDStyle[s], s, 1);
        sides->addWidget(FBtnWidth[s], s, 2);
        sides->addWidget(chkDouble[s], s, 3);
    }
    auto *gb2 = new QGroupBox(DQLoadStr(45800), this);
    auto *diagonals = new QHBoxLayout(gb2);
    diagonals->setSpacing(4);
    for (int i = 0; i < 6; ++i) {
        SpeedButtons[i] = new QToolButton(gb2);
        SpeedButtons[i]->setCheckable(true);
        SpeedButtons[i]->setIcon(DiagonalIcon(i + 1));
        SpeedButtons[i]->setFixedSize(26, 26);
        diagonals->addWidget(SpeedButtons[i]);
        // Pressing a button releases the others; a pressed one stays down.
        connect(SpeedButtons[i], &QToolButton::clicked, this, [this, i] {
            for (int j = 0; j < 6; ++j)
                SpeedButtons[j]->setChecked(j == i);
        });
    }
    diagonals->addStretch(1);
    auto *ok = new QPushButton(DQLoadStr(DQStrOK), this);
    auto *cancel = new QPushButton(DQLoadStr(DQStrCancel), this);
    ok->setMinimumSize(75, 25);
    cancel->setMinimumSize(75, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(8, 6, 8, 8);
    main->addWidget(gb1);
    main->addWidget(gb2);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);
}

void TDQFormFrameProp::SetEdit(const TDQFrameEdit &Edit)
{
    for (int s = 0; s < 4; ++s) {
        CBVisible[s]->setChecked(Edit.Sides[s].Visible);
        EDStyle[s]->setCurrentIndex(qBound(0, Edit.Sides[s].Style, 6));
        FBtnWidth[s]->SetValue(Edit.Sides[s].Width);
        chkDouble[s]->setChecked(Edit.Sides[s].DoubleFrame);
    }
    for (int i = 0; i < 6; ++i)
        SpeedButtons[i]->setChecked(Edit.Diagonal == i + 1);
}

TDQFrameEdit TDQFormFrameProp::Edit() const
{
    TDQFrameEdit e;
    for (int s = 0; s < 4; ++s) {
        e.Sides[s].Visible = CBVisible[s]->isChecked();
        e.Sides[s].Style = EDStyle[s]->currentIndex();
        e.Sides[s].Width = FBtnWidth[s]->Value();
        e.Sides[s].DoubleFrame = chkDouble[s]->isChecked();
    }
    for (int i = 0; i < 6; ++i)
        if (SpeedButtons[i]->isChecked())
            e.Diagonal = i + 1;
    return e;
}

TModalResult TDQFormFrameProp::ShowEditor(TDQView *View)
{
    if (!View)
        return mrCancel;
    SetEdit(DQFrameLoad(View));
    if (exec() != mrOk)
        return mrCancel;
    QList<TDQView *> targets;
    if (DQDesigner && DQDesigner->IsSelected(View))
        for (TDQView *v : DQEditPageObjects(View))
            if (v && DQDesigner->IsSelected(v))
                targets << v;
    if (targets.isEmpty())
        targets << View;
    TDQChangeBracket bracket;
    DQFrameApply(Edit(), targets);
    return mrOk;
}
