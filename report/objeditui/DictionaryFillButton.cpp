/*
 * Makes the dictionary's colour picker and keeps its size in step with its font through an event
 * filter, which is a child of the button and is deleted with it. Picked colours travel through
 * OnColorChange to the caller's function.
 */
#include "report/objeditui/DictionaryFillButton.h"

#include <QEvent>
#include <QFontMetrics>

#include "platform/widgets/PopupButtons.h"

namespace {

// The button is 100 by 25, wider when its font needs it for the caption,
// the colour mark and the arrow; it follows its font when that changes.
class TDictFillButtonSizer : public QObject
{
public:
    explicit TDictFillButtonSizer(TDQColorPickerButton *Button) : QObject(Button), FButton(Button) { Fit(); }

    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Watched == FButton && Event->type() == QEvent::FontChange)
            Fit();
        return QObject::eventFilter(Watched, Event);
    }

private:
    void Fit()
    {
        const QFontMetrics metrics(FButton->font());
        // The 48 is room beside the caption: a caption 40 wide gives 88, so 100 stands, while one
        // 70 wide gives 118.
        FButton->setFixedSize(qMax(100, metrics.horizontalAdvance(QStringLiteral("FillColor")) + 48),
                              qMax(25, metrics.height() + 10));
    }

    TDQColorPickerButton *FButton;
};

} // namespace

TDQColorPickerButton *DQMakeDictionaryFillButton(QWidget *Parent, std::function<void(TColor)> Changed)
{
    auto *button = new TDQColorPickerButton(Parent);
    button->installEventFilter(new TDictFillButtonSizer(button));
    button->SetFlat(false);
    button->SetColorType(dqptFill);
    button->Button()->SetCaption(QStringLiteral("FillColor"));
    button->OnColorChange = [Changed = std::move(Changed)](TDQColorPickerButton *b) {
        // Calling an empty std::function throws, so a caller may leave Changed out.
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
