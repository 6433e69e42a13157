#pragma once
// The keys after a dialog: when a dialog or box closes, the window system
// hands the activation to whichever window it likes (the main window after
// a tool window's box, a tool window after the main window's dialog, or
// none), and the next key would act there. TDQModalKeys watches every
// modal window and dialog that opens while the user is in its home window
// or the windows it owns, remembers the widget the user was in (for a
// dialog that leaves the others usable: the last one outside it), and once
// the dialog closes activates that widget's window and gives the widget
// the keys again.
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

class TDQModalKeys : public QObject
{
public:
    // Watches while Home lives (it owns the watcher). Home itself may run
    // modally: it is never taken for one of the modal windows watched.
    explicit TDQModalKeys(QWidget *Home);
    ~TDQModalKeys() override;

    // Gives the keys to Target (and its window) now, again once the
    // current modal loop has returned, and again if the activation moves
    // to another ordinary window right after.
    static void GiveBack(QWidget *Target);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    struct TOpen
    {
        QWidget *Raw;  // the key, also once the dialog is gone
        QPointer<QWidget> Dialog;
        bool Modal;
        // Where the user was, and the focus its window kept then: a window
        // whose focus the dialog's work moved keeps the new place.
        QPointer<QWidget> Focus;
        QPointer<QWidget> WindowFocus;
    };
    bool Owned(const QWidget *W) const;
    bool InOpenDialog(const QWidget *W) const;
    void Opened(QWidget *Dialog);
    void Closed(QWidget *Dialog);
    void FocusChanged(QWidget *Now);

    QPointer<QWidget> FHome;
    // The last widget with the keys outside the modal windows watched.
    QPointer<QWidget> FLastFocus;
    QList<TOpen> FOpen;
};
