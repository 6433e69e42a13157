#include "report/objeditui/DictionaryFillButton.h"

#include <QFontMetrics>

#include "platform/widgets/PopupButtons.h"

TDQColorPickerButton *DQMakeDictionaryFillButton(QWidget *Parent, std::function<void(TColor)> Changed)
{
    auto *button = new TDQColorPickerButton(Parent);
    // 100 by 25, wider when a larger font needs it for the caption, the
    // colour mark and the arrow.
    const QFontMetrics metrics(Parent->font());
    button->setFixedSize(qMax(100, metrics.horizontalAdvance(QStringLiteral("FillColor")) + 48),
                         qMax(25, metrics.height() + 10));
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
