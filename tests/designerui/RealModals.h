#pragma once
// Modal windows as a person meets them, for the tests of where the keys go
// after one: every box and file, colour, font and input dialog of the UI
// services shows a real modal window over the window it was opened from
// (the answers and what was asked stay with the bench's fakes), and every
// modal dialog closes as soon as it runs. Once a modal window closes, the
// window manager's choice is played: the activation goes to a window the
// test names (or to none), not necessarily to the one the user was in.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "tests/support/FakeUi.h"

class TRealModals : public IDQMessageBoxes,
                    public IDQInputBoxes,
                    public IDQFileDialogs,
                    public IDQColorDialog,
                    public IDQFontDialog
{
public:
    explicit TRealModals(TFakeUi &Fake) : FFake(Fake)
    {
        FOldBoxes = DQSetMessageBoxes(this);
        FOldInput = DQSetInputBoxes(this);
        FOldFiles = DQSetFileDialogs(this);
        FOldColor = DQSetColorDialog(this);
        FOldFont = DQSetFontDialog(this);
        // Watches for modal dialogs however they were opened.
        FWatch.setInterval(1);
        QObject::connect(&FWatch, &QTimer::timeout, [this] { CloseModal(); });
        FWatch.start();
    }
    ~TRealModals() override
    {
        DQSetMessageBoxes(FOldBoxes);
        DQSetInputBoxes(FOldInput);
        DQSetFileDialogs(FOldFiles);
        DQSetColorDialog(FOldColor);
        DQSetFontDialog(FOldFont);
    }
    // The answer of the next modal dialogs (mrOk, mrCancel ...).
    int Answer = 2;
    // Where the window manager puts the activation once a modal window
    // closed: a window, or none when null.
    QPointer<QWidget> HandOver;
    bool HandOverSet = false;
    void HandOverTo(QWidget *Window)
    {
        HandOver = Window;
        HandOverSet = true;
    }
    // Modal windows shown and closed so far.
    int Modals = 0;
    // Runs while a dialog is shown, before it closes (null: nothing).
    std::function<void(QDialog *)> WhileShown;

    TModalResult MessageBox(QWidget *parent, const QString &text, const QString &caption, TMsgDlgType type,
                            int buttons) override
    {
        RunModal(parent);
        return FFake.MessageBox(parent, text, caption, type, buttons);
    }
    TModalResult MessageBoxAt(QWidget *parent, const QString &text, const QString &caption, TMsgDlgType type,
                              int buttons, const QPoint &at) override
    {
        RunModal(parent);
        return FFake.MessageBoxAt(parent, text, caption, type, buttons, at);
    }
    bool InputQuery(QWidget *parent, const QString &caption, const QString &prompt, QString &text) override
    {
        RunModal(parent);
        return FFake.InputQuery(parent, caption, prompt, text);
    }
    bool OpenFile(QWidget *parent, const QString &title, const QString &filter, QString &fileName) override
    {
        RunModal(parent);
        return FFake.OpenFile(parent, title, filter, fileName);
    }
    bool SaveFile(QWidget *parent, const QString &title, const QString &filter, QString &fileName) override
    {
        RunModal(parent);
        return FFake.SaveFile(parent, title, filter, fileName);
    }
    bool ChooseColor(QWidget *parent, TColor &color, QList<TColor> &custom) override
    {
        RunModal(parent);
        return FFake.ChooseColor(parent, color, custom);
    }
    bool ChooseFont(QWidget *parent, TFont &font) override
    {
        RunModal(parent);
        return FFake.ChooseFont(parent, font);
    }

private:
    void RunModal(QWidget *parent)
    {
        QDialog box(parent ? parent->window() : nullptr);
        box.setWindowTitle(QStringLiteral("box"));
        box.resize(200, 80);
        box.exec();
    }
    void CloseModal()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || FClosing.contains(dialog))
            return;
        FClosing << dialog;
        QObject::connect(dialog, &QObject::destroyed, &FWatch, [this, dialog] { FClosing.removeAll(dialog); });
        // Out of the timer's own call, so that a dialog WhileShown opens
        // is closed by the timer in turn.
        QTimer::singleShot(0, dialog, [this, dialog] {
            QPointer<QDialog> guard(dialog);
            if (WhileShown)
                WhileShown(dialog);
            FClosing.removeAll(dialog);
            if (!guard)
                return;
            ++Modals;
            dialog->done(Answer);
            if (HandOverSet)
                QTimer::singleShot(0, &FWatch, [this] {
                    // Another dialog is up (the designer itself may run
                    // modally: it is no dialog).
                    if (qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                        return;
                    if (HandOver)
                        HandOver->activateWindow();
                    else
                        QApplication::setActiveWindow(nullptr);
                });
        });
    }
    TFakeUi &FFake;
    QTimer FWatch;
    QList<QDialog *> FClosing;
    IDQMessageBoxes *FOldBoxes = nullptr;
    IDQInputBoxes *FOldInput = nullptr;
    IDQFileDialogs *FOldFiles = nullptr;
    IDQColorDialog *FOldColor = nullptr;
    IDQFontDialog *FOldFont = nullptr;
};
