#include "report/objeditui/HighlightEditor.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/core/StringTable.h"
#include "platform/widgets/PopupButtons.h"
#include "report/objeditui/ExprBuilder.h"

TDQHilightForm::TDQHilightForm(QWidget *Parent) : TDQForm(Parent)
{
    setWindowTitle(DQLoadStr(45520));
    setFixedSize(262, 330);
    auto *gb3 = new QGroupBox(DQLoadStr(45521), this);
    gb3->setGeometry(8, 4, 246, 54);
    FEdit1 = new QLineEdit(gb3);
    FEdit1->setGeometry(10, 22, 198, 21);
    auto *expr = new QPushButton(QStringLiteral("..."), gb3);
    expr->setAutoDefault(false);
    expr->setToolTip(DQLoadStr(45061));
    expr->setGeometry(214, 22, 22, 21);
    connect(expr, &QPushButton::clicked, this, [this] {
        QString text = FEdit1->text();
        if (DQGetExpression(QString(), text, nullptr, false))
            FEdit1->setText(text);
    });
    auto *gb1 = new QGroupBox(DQLoadStr(45522), this);
    gb1->setGeometry(8, 62, 246, 106);
    FChkFontBold = new QCheckBox(DQLoadStr(45524), gb1);
    FChkFontItalic = new QCheckBox(DQLoadStr(45525), gb1);
    FChkFontUnderline = new QCheckBox(DQLoadStr(45526), gb1);
    FChkFontBold->setGeometry(10, 20, 100, 20);
    FChkFontItalic->setGeometry(10, 48, 100, 20);
    FChkFontUnderline->setGeometry(10, 76, 100, 20);
    FFontColor = new TDQColorPickerButton(gb1);
    FFontColor->SetColorType(dqptFont);
    FFontColor->setGeometry(122, 48, 110, 25);
    auto *gb2 = new QGroupBox(DQLoadStr(45527), this);
    gb2->setGeometry(8, 172, 246, 110);
    FRB1 = new QRadioButton(DQLoadStr(45529), gb2);
    FRB2 = new QRadioButton(DQLoadStr(45530), gb2);
    FRB1->setGeometry(10, 22, 100, 20);
    FRB2->setGeometry(10, 50, 100, 20);
    FBackColor = new TDQColorPickerButton(gb2);
    FBackColor->SetColorType(dqptHighlight);
    FBackColor->setGeometry(122, 32, 110, 25);
    connect(FRB1, &QRadioButton::toggled, this, [this] { RadioClick(); });
    connect(FRB2, &QRadioButton::toggled, this, [this] { RadioClick(); });
    auto *ok = new QPushButton(DQLoadStr(DQStrOK), this);
    auto *cancel = new QPushButton(DQLoadStr(DQStrCancel), this);
    ok->setGeometry(98, 296, 75, 25);
    cancel->setGeometry(179, 296, 75, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

QWidget *TDQHilightForm::FontPicker() const { return FFontColor; }
QWidget *TDQHilightForm::BackPicker() const { return FBackColor; }
void TDQHilightForm::SetBackColor(TColor Color) { FBackColor->SetCurrentColor(Color); }

void TDQHilightForm::RadioClick() { FBackColor->setEnabled(FRB2->isChecked()); }

void TDQHilightForm::Load(const TDQHighlightEdit &Edit)
{
    FEdit1->setText(Edit.Condition);
    FFontColor->SetCurrentColor(Edit.FontColor);
    FBackColor->SetCurrentColor(Edit.Background);
    FChkFontBold->setChecked(Edit.Bold);
    FChkFontItalic->setChecked(Edit.Italic);
    FChkFontUnderline->setChecked(Edit.Underline);
    (Edit.Transparent ? FRB1 : FRB2)->setChecked(true);
    RadioClick();
}

TDQHighlightEdit TDQHilightForm::Answer() const
{
    TDQHighlightEdit e;
    e.Condition = FEdit1->text();
    e.FontColor = FFontColor->CurrentColor();
    e.Bold = FChkFontBold->isChecked();
    e.Italic = FChkFontItalic->isChecked();
    e.Underline = FChkFontUnderline->isChecked();
    e.Transparent = FRB1->isChecked();
    e.Background = FBackColor->CurrentColor();
    return e;
}

