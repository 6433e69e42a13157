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

class TDQHighlightForm : public TDQForm
{
public:
    explicit TDQHighlightForm(QWidget *Parent = nullptr);
    // Modal for a text object; OK writes to every selected one.
    TModalResult ShowEditor(TDQView *View);
    void Load(const TDQHighlightEdit &Edit);
    TDQHighlightEdit Answer() const;

    QLineEdit *Condition() const { return FCondition; }
    QRadioButton *Transparent() const { return FTransparent; }
    QRadioButton *Other() const { return FOtherColor; }
    QWidget *FontPicker() const;
    QWidget *BackPicker() const;
    void SetBackColor(TColor Color);
    QCheckBox *Bold() const { return FBold; }

private:
    void RadioClick();
    QLineEdit *FCondition;
    QCheckBox *FBold, *FItalic, *FUnderline;
    // The background: none, or the picker's colour.
    QRadioButton *FTransparent, *FOtherColor;
    TDQColorPickerButton *FFontColor, *FBackColor;
};
