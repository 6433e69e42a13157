#include "platform/widgets/ModalKeys.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <memory>

namespace {

// Outer holds Inner through its parents, across window boundaries (a tool
// window or dialog made with a parent belongs to that parent's window).
bool Holds(const QWidget *Outer, const QWidget *Inner)
{
    for (const QWidget *w = Inner; w; w = w->parentWidget())
        if (w == Outer)
            return true;
    return false;
}

// A modal window stands between the user and Window (a window run modally
// blocks nothing it holds), or a pop-up is open.
bool Blocked(const QWidget *Window)
{
    if (QApplication::activePopupWidget())
        return true;
    const QWidget *modal = QApplication::activeModalWidget();
    return modal && modal->isVisible() && !Holds(modal, Window);
}

// Activates Window and, when given and still shown there, focuses Target.
// WindowFocus: the focus Window kept when the keys left it; when the work
// done meanwhile moved that focus elsewhere in the window, the window's
// own focus stays.
void Take(QWidget *Window, QWidget *Target, const QWidget *WindowFocus, bool CheckFocus)
{
    if (!Window || !Window->isVisible() || Blocked(Window))
        return;
    Window->activateWindow();
    if (!Target || Target->window() != Window || !Target->isVisible() || !Target->isEnabled())
        return;
    if (CheckFocus && Window->focusWidget() != WindowFocus)
        return;
    Target->setFocus(Qt::OtherFocusReason);
}

void TakeNowAndAfter(QWidget *Window, QWidget *Target, QWidget *WindowFocus, bool CheckFocus)
{
    QPointer<QWidget> window(Window), target(Target), windowFocus(WindowFocus);
    auto take = [window, target, windowFocus, CheckFocus] { Take(window, target, windowFocus, CheckFocus); };
    // While the closed window still counts as the active one a request to
    // activate another is dropped, and the window system (and the toolkit
    // itself) may hand the activation elsewhere, more than once, only after
    // the modal loop has returned: take the keys once the loop is left,
    // and again each time the activation moves to another window right
    // after (a few times at most, never fighting a window that insists).
    QTimer::singleShot(0, Window, take);
    auto *moved = new QObject(Window);
    auto takes = std::make_shared<int>(0);
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, moved, [window, take, moved, takes](QWindow *now) {
        if (!now || !window || now == window->windowHandle())
            return;
        // Another dialog or a pop-up opening is no hand-over to take back
        // from.
        if (now->type() == Qt::Popup || Blocked(window) || ++*takes > 3) {
            moved->deleteLater();
            return;
        }
        take();
    });
    QTimer::singleShot(250, moved, [moved] { moved->deleteLater(); });
}

} // namespace

TDQModalKeys::TDQModalKeys(QWidget *Home) : QObject(Home), FHome(Home)
{
    if (QWidget *now = QApplication::focusWidget(); now && Owned(now))
        FLastFocus = now;
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { FocusChanged(now); });
    qApp->installEventFilter(this);
}

TDQModalKeys::~TDQModalKeys() { qApp->removeEventFilter(this); }

void TDQModalKeys::GiveBack(QWidget *Target)
{
    if (Target)
        TakeNowAndAfter(Target->window(), Target, nullptr, false);
}

bool TDQModalKeys::Owned(const QWidget *W) const { return FHome && W && Holds(FHome, W); }

bool TDQModalKeys::InOpenDialog(const QWidget *W) const
{
    for (const TOpen &open : FOpen)
        if (open.Dialog && Holds(open.Dialog, W))
            return true;
    return false;
}

void TDQModalKeys::FocusChanged(QWidget *Now)
{
    if (!Now || !Owned(Now) || InOpenDialog(Now) || Now->window()->windowType() == Qt::Popup)
        return;
    FLastFocus = Now;
}

bool TDQModalKeys::eventFilter(QObject *Watched, QEvent *Event)
{
    const QEvent::Type type = Event->type();
    if (type != QEvent::Show && type != QEvent::Hide)
        return false;
    // Modal windows, and dialogs that leave the others usable (the find
    // window): pop-ups and tool windows keep no keys of their own.
    auto *w = qobject_cast<QWidget *>(Watched);
    if (!w || !w->isWindow() || w == FHome || w->windowType() == Qt::Popup ||
        (w->windowModality() == Qt::NonModal && !qobject_cast<QDialog *>(w)))
        return false;
    if (type == QEvent::Show)
        Opened(w);
    else
        Closed(w);
    return false;
}

void TDQModalKeys::Opened(QWidget *Dialog)
{
    for (const TOpen &open : FOpen)
        if (open.Dialog == Dialog)
            return;
    // A dialog over a window that is none of the home window's is not ours
    // to follow.
    if (QWidget *active = QApplication::activeWindow();
        active && active != Dialog && !Owned(active) && !InOpenDialog(active))
        return;
    // Where the keys are now: in one of the dialogs already open (a box
    // over a dialog), else the last place outside them.
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !InOpenDialog(focus))
        focus = FLastFocus;
    // Only the home window's own places are given back, and the home
    // window itself after its own dialogs when the keys were nowhere.
    if (focus && !Owned(focus) && !InOpenDialog(focus))
        focus = nullptr;
    if (!focus && !Owned(Dialog))
        return;
    FOpen.append({Dialog, Dialog, Dialog->windowModality() != Qt::NonModal, focus,
                  focus ? focus->window()->focusWidget() : nullptr});
    connect(Dialog, &QObject::destroyed, this, [this, Dialog] { Closed(Dialog); });
}

void TDQModalKeys::Closed(QWidget *Dialog)
{
    for (qsizetype i = FOpen.size() - 1; i >= 0; --i) {
        TOpen &open = FOpen[i];
        if (open.Raw != Dialog)
            continue;
        const TOpen closed = open;
        FOpen.removeAt(i);
        if (closed.Dialog)
            disconnect(closed.Dialog, &QObject::destroyed, this, nullptr);
        // A dialog that left the other windows usable gives the keys to
        // where the user went last meanwhile.
        if (!closed.Modal) {
            if (FLastFocus)
                TakeNowAndAfter(FLastFocus->window(), FLastFocus, nullptr, false);
            return;
        }
        // Nothing recorded: the keys go to the home window.
        QWidget *window = closed.Focus ? closed.Focus->window() : FHome.data();
        if (window)
            TakeNowAndAfter(window, closed.Focus, closed.WindowFocus, true);
        return;
    }
}
