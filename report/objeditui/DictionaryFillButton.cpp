#include "report/objeditui/DictionaryFillButton.h"

#include "platform/widgets/PopupButtons.h"

TDQColorPickerButton *DQMakeDictionaryFillButton(QWidget *Parent, std::function<void(TColor)> Changed)
{
    auto *button = new TDQColorPickerButton(Parent);
    button->setGeometry(16, 56, 100, 25);
    button->SetFlat(false);
    button->SetColorType(dqptFill);
    button->Button()->SetCaption(QStringLiteral("FillColor"));
    button->OnColorChange = [Changed = std::move(Changed)](TDQColorPickerButton *b) {
        if (Changed)
            Changed(b->CurrentColor());
    };
    return button;
}

void DQShowDictionaryFillColor(TDQColorPickerButton *Button, TColor Color)
{
    if (Button)
        Button->SetCurrentColor(Color);
}
