/*
 * Runs two dialogs: a modeless search and replace over the texts of a page's objects, and a modal
 * editor for frame lines. The first reaches the page through its host, passes the objects to
 * helper functions that do the matching and changing, and lists the results as rows of name and
 * text. Rows keep no object pointers, so a later click or replace looks the object up again by
 * name. Long loops process messages and watch a shared stop flag. The frame editor copies a frame
 * description into its controls and, on OK, applies them to the chosen objects.
 */
#include "report/objeditui/FindReplaceForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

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
    auto *l1 = new QLabel(DQLoadStr(45821), this);
    auto *l2 = new QLabel(DQLoadStr(45822), this);
    FSearchCombo = new QComboBox(this);
    FSearchCombo->setObjectName(QStringLiteral("SearchCombo"));
    FReplaceCombo = new QComboBox(this);
    FReplaceCombo->setObjectName(QStringLiteral("ReplaceCombo"));
    for (QComboBox *c : {FSearchCombo, FReplaceCombo}) {
        c->setEditable(true);
        // Qt must not add typed text by itself on Return; UpdateCombos adds it when a search or
        // replace starts.
        c->setInsertPolicy(QComboBox::NoInsert);
        // What was typed is searched: texts that differ only in case are
        // separate entries, never completed into one another.
        c->completer()->setCaseSensitivity(Qt::CaseSensitive);
    }
    l1->setBuddy(FSearchCombo);
    l2->setBuddy(FReplaceCombo);
    FMatchCaseCheck = new QCheckBox(DQLoadStr(45824), this);
    FMatchCaseCheck->setObjectName(QStringLiteral("MatchCaseCheck"));
    FInMemoCheck = new QCheckBox(DQLoadStr(45826), this);
    FInMemoCheck->setObjectName(QStringLiteral("InMemoCheck"));
    // The case box reads "match case": checked, the letters' case must
    // match. It starts unchecked, so a search at first ignores case.
    FMatchCaseCheck->setChecked(false);
    FInMemoCheck->setChecked(true);

    FSearchButton = new QPushButton(DQLoadStr(45827), this);
    FReplaceButton = new QPushButton(DQLoadStr(45828), this);
    FStopButton = new QPushButton(DQLoadStr(45829), this);
    FReplaceAllButton = new QPushButton(DQLoadStr(45830), this);
    FCloseButton = new QPushButton(DQLoadStr(45831), this);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(5);
    // The names pair with the buttons by position, through n, so both lists must keep the same
    // order and length. A button added to the loop alone would read past the end of the names.
    const char *buttonNames[] = {"SearchButton", "ReplaceButton", "StopButton", "ReplaceAllButton", "CloseButton"};
    int n = 0;
    for (QPushButton *b : {FSearchButton, FReplaceButton, FStopButton, FReplaceAllButton, FCloseButton}) {
        b->setObjectName(QString::fromLatin1(buttonNames[n++]));
        buttons->addWidget(b);
    }
    // The column is at least as wide as the buttons were drawn; a larger
    // font widens it.
    buttons->addItem(new QSpacerItem(108, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    buttons->addStretch(1);
    // The start state matches SetRunning(false) with an empty list: nothing to stop and no rows to
    // replace in. The menu's Stop, Replace and Clear actions get the same start below.
    FStopButton->setEnabled(false);
    FReplaceButton->setEnabled(false);

    FResultList = new QTreeWidget(this);
    FResultList->setObjectName(QStringLiteral("ResultList"));
    FResultList->setRootIsDecorated(false);
    FResultList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FResultList->setColumnCount(2);
    FResultList->setHeaderLabels({DQLoadStr(45832), DQLoadStr(45834)});
    FResultList->setColumnWidth(0, 100);
    FResultList->setColumnWidth(1, 300);
    FResultList->setContextMenuPolicy(Qt::CustomContextMenu);
    FResultLabel = new QLabel(this);
    FResultLabel->setObjectName(QStringLiteral("ResultLabel"));

    // The two texts and the options over the results, the buttons in a
    // column at the right, the outcome of a replace along the bottom. The
    // results take the room a larger window gives.
    auto *checks = new QHBoxLayout;
    checks->setSpacing(8);
    checks->addWidget(FMatchCaseCheck);
    checks->addWidget(FInMemoCheck);
    checks->addStretch(1);
    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(4);
    fields->setVerticalSpacing(6);
    fields->addWidget(l1, 0, 0);
    fields->addWidget(FSearchCombo, 0, 1);
    fields->addWidget(l2, 1, 0);
    fields->addWidget(FReplaceCombo, 1, 1);
    fields->addLayout(checks, 2, 1);
    fields->addWidget(FResultList, 3, 0, 1, 2);
    fields->setColumnStretch(1, 1);
    fields->setRowStretch(3, 1);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addLayout(fields, 1);
    top->addLayout(buttons);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(8, 8, 8, 6);
    main->setSpacing(4);
    main->addLayout(top, 1);
    main->addWidget(FResultLabel);
    resize(520, 330);

    FResultMenu = new QMenu(this);
    // Search, Stop and Replace exist both here and as buttons; SetRunning switches the two
    // together, so that neither offers what the other refuses.
    FSearchAction = FResultMenu->addAction(QStringLiteral("Search"), this, [this] { Search(); });
    FStopAction = FResultMenu->addAction(QStringLiteral("Stop"), this, [this] { Stop(); });
    FReplaceAction = FResultMenu->addAction(QStringLiteral("Replace"), this, [this] { ReplaceSelected(); });
    FReplaceAllAction = FResultMenu->addAction(QStringLiteral("Replace all"), this, [this] { ReplaceAll(); });
    FClearAction = FResultMenu->addAction(QStringLiteral("Clear results"), this, [this] { ClearResults(); });
    FStopAction->setEnabled(false);
    FReplaceAction->setEnabled(false);
    FClearAction->setEnabled(false);
    connect(FResultList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { FResultMenu->popup(FResultList->viewport()->mapToGlobal(p)); });

    connect(FSearchButton, &QPushButton::clicked, this, [this] { Search(); });
    connect(FStopButton, &QPushButton::clicked, this, [this] { Stop(); });
    connect(FReplaceButton, &QPushButton::clicked, this, [this] { ReplaceSelected(); });
    connect(FReplaceAllButton, &QPushButton::clicked, this, [this] { ReplaceAll(); });
    connect(FCloseButton, &QPushButton::clicked, this, [this] { CloseWindow(); });
    connect(FResultList, &QTreeWidget::itemSelectionChanged, this, [this] { RowChosen(); });
    connect(FResultList, &QTreeWidget::itemDoubleClicked, this, [this] { RowDoubleClicked(); });
}

TDQTextSearch TDQFindReplaceForm::Options() const
{
    TDQTextSearch s;
    s.MatchCase = FMatchCaseCheck->isChecked();
    s.InMemo = FInMemoCheck->isChecked();
    return s;
}

// Lists the drop-down entries from the top. UpdateCombos inserts new text there, so its latest
// addition comes first; text typed but not yet used is absent.
QStringList TDQFindReplaceForm::SearchHistory() const
{
    QStringList out;
    for (int i = 0; i < FSearchCombo->count(); ++i)
        out << FSearchCombo->itemText(i);
    return out;
}

void TDQFindReplaceForm::UpdateCombos()
{
    for (QComboBox *c : {FSearchCombo, FReplaceCombo}) {
        const QString text = c->currentText();
        QStringList items;
        for (int i = 0; i < c->count(); ++i)
            items << c->itemText(i);
        const QStringList before = items;
        // The helper decides, on a copy of the entries, whether the current text belongs in the
        // history; a changed copy is the signal to insert it into the combo itself. Selecting
        // index 0 keeps the edit line on the text just used.
        DQAddSearchHistory(items, text);
        if (items != before) {
            c->insertItem(0, text);
            c->setCurrentIndex(0);
        }
    }
}

// Call it with false after the rows have changed, because it counts them at that moment. With 3
// rows, false enables Replace and Clear; with none, both stay off. True turns them off whatever
// the count.
void TDQFindReplaceForm::SetRunning(bool Running)
{
    FSearchButton->setEnabled(!Running);
    FSearchAction->setEnabled(!Running);
    FStopButton->setEnabled(Running);
    FStopAction->setEnabled(Running);
    const bool rows = !Running && FResultList->topLevelItemCount() > 0;
    FReplaceButton->setEnabled(rows);
    FReplaceAction->setEnabled(rows);
    FClearAction->setEnabled(rows);
}

void TDQFindReplaceForm::AddRow(const TDQFoundRow &Row)
{
    // Passing the list to the constructor appends the item and makes the list its owner, so
    // clear() deletes it. Column 0 must hold the object's name unaltered, because ReplaceSelected,
    // RowChosen and RowDoubleClicked find the object by it.
    auto *item = new QTreeWidgetItem(FResultList);
    item->setText(0, Row.Name);
    item->setText(1, Row.Text);
}

// Searches object by object instead of handing over the whole list at once, so that rows appear as
// they are found and the flag is looked at in between. A stop takes effect before the next object
// and leaves the rows found so far.
void TDQFindReplaceForm::Search()
{
    UpdateCombos();
    // The previous run ended by raising the flag; unless it is lowered here, the loop would break
    // at once.
    FStopFlag = false;
    SetRunning(true);
    FResultList->clear();
    FResultLabel->clear();
    // Text and options are copied before the loop: messages processed inside it may change the
    // controls, and one run must use one set of values.
    const QString sought = FSearchCombo->currentText();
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
    // Ends a completed search as well as a stopped one. It comes after the loop so that SetRunning
    // sees the final rows.
    Stop();
}

// Raises the flag without ending the loop itself: Search or ReplaceAll sees it after
// DQProcessMessages returns and then leaves.
void TDQFindReplaceForm::Stop()
{
    FStopFlag = true;
    SetRunning(false);
}

// Works in three steps: collect the accepted objects, narrow them down with DQReplaceTargets, then
// change them in a single call. The rows may be older than the page, so their names are resolved
// against a fresh object list.
void TDQFindReplaceForm::ReplaceSelected()
{
    const QList<QTreeWidgetItem *> selected = FResultList->selectedItems();
    if (selected.isEmpty()) {
        DQMessageBox(DQLoadStr(45836), windowTitle(), mtInformation, mbOK, this);
        return;
    }
    UpdateCombos();
    const QString sought = FSearchCombo->currentText(), replacement = FReplaceCombo->currentText();
    const TDQTextSearch search = Options();
    const QList<TDQView *> objects = FHost ? FHost->FindPageObjects() : QList<TDQView *>();
    // Every question is answered before any text changes, so the objects
    // chosen become one undo step.
    QList<TDQView *> chosen;
    int skipped = 0;
    bool all = false;
    for (QTreeWidgetItem *item : selected) {
        TDQView *v = DQFindObjectNamed(objects, item->text(0));
        // Several selected rows may name one object; once it is in chosen, its further rows are
        // passed over without a question.
        if (!v || chosen.contains(v))
            continue; // deleted or renamed since the search
        if (!all) {
            const TModalResult r = DQMessageBox(DQReplaceSelectedQuestion(sought, replacement), windowTitle(),
                                                mtConfirmation, mbYes | mbNo | mbCancel | mbAll, this);
            // Cancel ends the questions, not the operation: after Yes, Yes, Cancel, the two
            // objects accepted so far still go on to the replacement below.
            if (r == mrCancel)
                break;
            if (r == mrNo)
                continue;
            // All counts as Yes for this object and for those after it, since the question is
            // skipped from then on.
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
    // The host hears of the targets before the first text changes, while their old state can still
    // be recorded. Without targets no text is touched, and Finish still writes a result.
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
    const QString sought = FSearchCombo->currentText(), replacement = FReplaceCombo->currentText();
    // The question comes before the other steps, so an answer other than Yes leaves the history,
    // the rows and the objects as they were.
    if (DQMessageBox(DQReplaceAllQuestion(sought, replacement), DQLoadStr(47006), mtConfirmation,
                     mbYes | mbNo, this) != mrYes)
        return;
    UpdateCombos();
    FStopFlag = false;
    SetRunning(true);
    FResultList->clear();
    const TDQTextSearch search = Options();
    const QList<TDQView *> objects = FHost ? FHost->FindPageObjects() : QList<TDQView *>();
    const QList<TDQView *> targets = DQReplaceTargets(objects, search, sought);
    // The host gets the full target list once, ahead of the loop, although the objects are then
    // changed one at a time.
    if (!targets.isEmpty() && FHost)
        FHost->FindBeforeReplace(targets);
    TDQReplaceOutcome outcome;
    // Goes over objects, not targets, so the sums also take in what DQReplaceInObjects reports for
    // objects outside the target list. After a stop, objects already changed keep their new text
    // and the sums cover the part done.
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
    // The host is told only when something changed; the label is written in either case, so a run
    // without a hit gets an answer too.
    if (!Outcome.Changed.isEmpty() && FHost)
        FHost->FindAfterReplace();
    FResultLabel->setText(DQReplaceResultText(Outcome));
}

void TDQFindReplaceForm::ClearResults()
{
    // The list must be emptied first: SetRunning counts the rows, and the other order would leave
    // Replace and Clear enabled.
    FResultList->clear();
    SetRunning(false);
}

// Hides the window instead of destroying it, so the combo entries are still there when it is shown
// again. The raised flag makes a run that is processing messages leave its loop before the next
// object.
void TDQFindReplaceForm::CloseWindow()
{
    FStopFlag = true;
    FResultList->clear();
    FResultLabel->clear();
    hide();
}

void TDQFindReplaceForm::RowChosen()
{
    // The current item can be one just deselected, for instance by Ctrl+click, so the first
    // selected item then takes its place. value(0) gives null on an empty selection, which ends
    // the method.
    QTreeWidgetItem *item = FResultList->currentItem();
    if (!item || !item->isSelected())
        item = FResultList->selectedItems().value(0);
    if (!item || !FHost)
        return;
    if (TDQView *v = DQFindObjectNamed(FHost->FindPageObjects(), item->text(0)))
        FHost->FindShowObject(v);
}

void TDQFindReplaceForm::RowDoubleClicked()
{
    QTreeWidgetItem *item = FResultList->currentItem();
    if (!item || !FHost)
        return;
    // A row whose object has been deleted or renamed finds nothing, and the double click has no
    // effect.
    if (TDQView *v = DQFindObjectNamed(FHost->FindPageObjects(), item->text(0)))
        FHost->FindEditText(v);
}

// ---------------------------------------------------------------------------
// Frame editor

namespace {

// A style box entry: four lines of the pen style on white.
QIcon FrameStyleIcon(int Style)
{
    // Style must be 0 to 6, the range of the table. 5 leaves the picture blank, and 6 looks like
    // 0, as both are solid. The lines start at y = (12 - 4) / 2 = 4 and fill rows 4 to 7 without
    // gaps, so they read as one thick line.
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
    // With a one-pixel pen, a rectangle 17 wide from 1 reaches pixel 18, which is why the strokes
    // run between 1 and 18. Kinds 3, 4 and 6 fan out from a top corner; 6 takes the default
    // branch, and its strokes end at 12 instead of 9.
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
    // Row s holds the controls of side s, so the captions must keep the order of TDQFrameEdit's
    // Sides, which SetEdit and Edit index by the same s.
    const int sideIds[4] = {45796, 45797, 45798, 45799};
    for (int s = 0; s < 4; ++s) {
        FSideCheck[s] = new QCheckBox(DQLoadStr(sideIds[s]), gb1);
        FSideStyle[s] = new QComboBox(gb1);
        FSideStyle[s]->setMinimumWidth(110);
        FSideStyle[s]->setIconSize(QSize(90, 12));
        // The entries have no text, and their index is the style number itself, which Edit returns
        // unchanged.
        for (int i = 0; i < 7; ++i)
            FSideStyle[s]->addItem(FrameStyleIcon(i), QString());
        FSideWidth[s] = new TDQSpinEdit(gb1);
        FSideWidth[s]->setFixedSize(56, 21);
        FSideWidth[s]->SetValueType(dqvtFloat);
        FSideWidth[s]->SetMinValue(0.01);
        FSideWidth[s]->SetIncrement(0.5);
        FDoubleCheck[s] = new QCheckBox(DQLoadStr(45864), gb1);
        sides->addWidget(FSideCheck[s], s, 0);
        sides->addWidget(FSideStyle[s], s, 1);
        sides->addWidget(FSideWidth[s], s, 2);
        sides->addWidget(FDoubleCheck[s], s, 3);
    }
    auto *gb2 = new QGroupBox(DQLoadStr(45800), this);
    auto *diagonals = new QHBoxLayout(gb2);
    diagonals->setSpacing(4);
    for (int i = 0; i < 6; ++i) {
        FDiagonalButton[i] = new QToolButton(gb2);
        FDiagonalButton[i]->setCheckable(true);
        FDiagonalButton[i]->setIcon(DiagonalIcon(i + 1));
        FDiagonalButton[i]->setFixedSize(26, 26);
        diagonals->addWidget(FDiagonalButton[i]);
        // Pressing a button releases the others; a pressed one stays down.
        connect(FDiagonalButton[i], &QToolButton::clicked, this, [this, i] {
            // The click has already toggled the button, so a second click on a pressed one would
            // release it; setting the whole row from i puts it back down. setChecked does not emit
            // clicked, so the handler does not trigger itself.
            for (int j = 0; j < 6; ++j)
                FDiagonalButton[j]->setChecked(j == i);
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
    // The window follows the layout's size hint and cannot be resized by hand.
    main->setSizeConstraint(QLayout::SetFixedSize);
}

void TDQFormFrameProp::SetEdit(const TDQFrameEdit &Edit)
{
    for (int s = 0; s < 4; ++s) {
        FSideCheck[s]->setChecked(Edit.Sides[s].Visible);
        // The style is forced into the list's range: a stored 9 shows as entry 6, and Edit then
        // returns 6.
        FSideStyle[s]->setCurrentIndex(qBound(0, Edit.Sides[s].Style, 6));
        FSideWidth[s]->SetValue(Edit.Sides[s].Width);
        FDoubleCheck[s]->setChecked(Edit.Sides[s].DoubleFrame);
    }
    // Button i stands for Diagonal i + 1, so 3 presses button 2, and 0 leaves the whole row up.
    for (int i = 0; i < 6; ++i)
        FDiagonalButton[i]->setChecked(Edit.Diagonal == i + 1);
}

TDQFrameEdit TDQFormFrameProp::Edit() const
{
    TDQFrameEdit e;
    for (int s = 0; s < 4; ++s) {
        e.Sides[s].Visible = FSideCheck[s]->isChecked();
        e.Sides[s].Style = FSideStyle[s]->currentIndex();
        e.Sides[s].Width = FSideWidth[s]->Value();
        e.Sides[s].DoubleFrame = FDoubleCheck[s]->isChecked();
    }
    // With no button down, Diagonal keeps the value a new TDQFrameEdit starts with.
    for (int i = 0; i < 6; ++i)
        if (FDiagonalButton[i]->isChecked())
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
    // If View is part of the designer's selection, the selected objects of its page get the frame;
    // otherwise View alone does, even when other objects are selected.
    if (DQDesigner && DQDesigner->IsSelected(View))
        for (TDQView *v : DQEditPageObjects(View))
            if (v && DQDesigner->IsSelected(v))
                targets << v;
    if (targets.isEmpty())
        targets << View;
    // Opened after OK and held until the return, so it encloses the whole apply, and a cancelled
    // dialog opens none.
    TDQChangeBracket bracket;
    DQFrameApply(Edit(), targets);
    return mrOk;
}
