/*
 * Builds the highlight dialog and moves a TDQHighlightEdit into and out of its widgets. The
 * widgets are the only state: Load fills them before the dialog runs, and Answer reads them back
 * afterwards. Choosing a radio button goes through RadioClick, which decides whether the
 * background picker can be used. No report object is touched here; ShowEditor takes what Answer
 * returns and applies it once the dialog has closed with mrOk.
 */
#include "report/objeditui/HighlightEditor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/core/StringTable.h"
#include "platform/widgets/PopupButtons.h"
#include "report/objeditui/AtLeastButton.h"
#include "report/objeditui/ExprBuilder.h"

TDQHighlightForm::TDQHighlightForm(QWidget *Parent) : TDQForm(Parent)
{
    setWindowTitle(DQLoadStr(45520));
    auto *conditionGroup = new QGroupBox(DQLoadStr(45521), this);
    FCondition = new QLineEdit(conditionGroup);
    FCondition->setMinimumHeight(21);
    auto *expr = DQAtLeastPushButton(QStringLiteral("..."), conditionGroup, 22, 21);
    // Without auto-default the button cannot take the default role from OK when it gets the focus,
    // so Enter still means OK.
    expr->setAutoDefault(false);
    expr->setToolTip(DQLoadStr(45061));
    connect(expr, &QPushButton::clicked, this, [this] {
        // The builder works on a copy, so a false return leaves the typed condition as it was.
        QString text = FCondition->text();
        if (DQGetExpression(QString(), text, nullptr, false))
            FCondition->setText(text);
    });
    auto *conditionRow = new QHBoxLayout(conditionGroup);
    conditionRow->setContentsMargins(7, 0, 7, 8);
    conditionRow->setSpacing(6);
    conditionRow->addWidget(FCondition, 1);
    conditionRow->addWidget(expr);

    auto *fontGroup = new QGroupBox(DQLoadStr(45522), this);
    FBold = new QCheckBox(DQLoadStr(45524), fontGroup);
    FItalic = new QCheckBox(DQLoadStr(45525), fontGroup);
    FUnderline = new QCheckBox(DQLoadStr(45526), fontGroup);
    FFontColor = new TDQColorPickerButton(fontGroup);
    FFontColor->SetColorType(dqptFont);
    FFontColor->setFixedSize(110, 25);
    auto *fontGrid = new QGridLayout(fontGroup);
    fontGrid->setContentsMargins(7, 0, 11, 6);
    fontGrid->setHorizontalSpacing(12);
    fontGrid->setVerticalSpacing(5);
    fontGrid->addWidget(FBold, 0, 0);
    fontGrid->addWidget(FItalic, 1, 0);
    fontGrid->addWidget(FUnderline, 2, 0);
    // Row 1 of the three sets the picker level with the middle check box; the empty column 1
    // stretches and pushes it to the right.
    fontGrid->addWidget(FFontColor, 1, 2);
    fontGrid->setColumnMinimumWidth(0, 100);
    fontGrid->setColumnStretch(1, 1);
    for (int row = 0; row < 3; ++row)
        fontGrid->setRowMinimumHeight(row, 20);

    auto *backGroup = new QGroupBox(DQLoadStr(45527), this);
    FTransparent = new QRadioButton(DQLoadStr(45529), backGroup);
    FOtherColor = new QRadioButton(DQLoadStr(45530), backGroup);
    FBackColor = new TDQColorPickerButton(backGroup);
    FBackColor->SetColorType(dqptHighlight);
    FBackColor->setFixedSize(110, 25);
    // Switching from one radio button to the other toggles both, so RadioClick runs twice; it only
    // derives the enabled state again, so the repeat changes nothing.
    connect(FTransparent, &QRadioButton::toggled, this, [this] { RadioClick(); });
    connect(FOtherColor, &QRadioButton::toggled, this, [this] { RadioClick(); });
    auto *backGrid = new QGridLayout(backGroup);
    backGrid->setContentsMargins(7, 0, 11, 6);
    backGrid->setHorizontalSpacing(12);
    backGrid->setVerticalSpacing(8);
    backGrid->addWidget(FTransparent, 0, 0);
    backGrid->addWidget(FOtherColor, 1, 0);
    // Spans rows 0 and 1, which centres the picker between the two radio buttons.
    backGrid->addWidget(FBackColor, 0, 2, 2, 1, Qt::AlignVCenter);
    backGrid->setColumnMinimumWidth(0, 100);
    backGrid->setColumnStretch(1, 1);
    backGrid->setRowMinimumHeight(0, 20);
    backGrid->setRowMinimumHeight(1, 20);
    // Row 2 holds no widget; it soaks up the extra height this group gets in a taller window, so
    // the radio buttons stay together at the top.
    backGrid->setRowStretch(2, 1);

    auto *ok = DQAtLeastPushButton(DQLoadStr(DQStrOK), this);
    auto *cancel = DQAtLeastPushButton(DQLoadStr(DQStrCancel), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(8, 4, 8, 9);
    main->setSpacing(4);
    main->addWidget(conditionGroup);
    main->addWidget(fontGroup);
    main->addWidget(backGroup, 1);
    main->addSpacing(10);
    main->addLayout(buttons);
    resize(262, 330);
}

QWidget *TDQHighlightForm::FontPicker() const { return FFontColor; }
QWidget *TDQHighlightForm::BackPicker() const { return FBackColor; }
void TDQHighlightForm::SetBackColor(TColor Color) { FBackColor->SetCurrentColor(Color); }

// Disabling the picker does not clear its colour, so going back to the other radio button brings
// the earlier choice back.
void TDQHighlightForm::RadioClick() { FBackColor->setEnabled(FOtherColor->isChecked()); }

void TDQHighlightForm::Load(const TDQHighlightEdit &Edit)
{
    FCondition->setText(Edit.Condition);
    FFontColor->SetCurrentColor(Edit.FontColor);
    FBackColor->SetCurrentColor(Edit.Background);
    FBold->setChecked(Edit.Bold);
    FItalic->setChecked(Edit.Italic);
    FUnderline->setChecked(Edit.Underline);
    (Edit.Transparent ? FTransparent : FOtherColor)->setChecked(true);
    // setChecked emits toggled only on a change; the direct call sets the picker's state whatever
    // was checked before.
    RadioClick();
}

TDQHighlightEdit TDQHighlightForm::Answer() const
{
    TDQHighlightEdit e;
    e.Condition = FCondition->text();
    e.FontColor = FFontColor->CurrentColor();
    e.Bold = FBold->isChecked();
    e.Italic = FItalic->isChecked();
    e.Underline = FUnderline->isChecked();
    e.Transparent = FTransparent->isChecked();
    // Filled in even when Transparent is set, so the flag has to be looked at before this colour
    // is used.
    e.Background = FBackColor->CurrentColor();
    return e;
}

