#pragma once
// The highlight editor "条件高亮度": the condition and the font style,
// font colour and background a text object takes while the condition
// holds.
#include "platform/widgets/DQForm.h"
#include "report/objedit/HighlightEdit.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class TDQColorPickerButton;
class TDQView;

class TDQHilightForm : public TDQForm
{
public:
    explicit TDQHilightForm(QWidget *Parent = nullptr);
    // Modal for a text object; OK writes to every selected one.
    TModalResult ShowEditor(TDQView *View);
    void Load(const TDQHighlightEdit &Edit);
    TDQHighlightEdit Answer() const;

    QLineEdit *Condition() const { return FEdit1; }
    QRadioButton *Transparent() const { return FRB1; }
    QRadioButton *Other() const { return FRB2; }
    QWidget *FontPicker() const;
    QWidget *BackPicker() const;
    void SetBackColor(TColor Color);
    QCheckBox *Bold() const { return FChkFontBold; }

private:
    void RadioClick();
    QLineEdit *FEdit1;
    QCheckBox *FChkFontBold, *FChkFontItalic, *FChkFontUnderline;
    QRadioButton *FRB1, *FRB2;
    TDQColorPickerButton *FFontColor, *FBackColor;
};
