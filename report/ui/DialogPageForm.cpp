/*
 * Runs a dialog page as a modal window and lets a script's form object decide whether it may
 * close. The caller sets the window's properties, places the controls and registers their tab
 * positions, then calls ShowModal, which applies the tab order and returns the modal result.
 * Closing passes through the window's done, which asks the script form if one has been created.
 * Most methods check that the window still exists before using it.
 */
#include "report/ui/DialogPageForm.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

#include "platform/core/Exception.h"
#include "platform/widgets/UiServices.h"
#include "report/bindings/FormsClasses.h"
#include "report/interp/InterpreterErrors.h"
#include "report/model/DialogControls.h"
#include "report/ui/ScriptForms.h"

class TDQDialogPageForm::TForm : public TDQForm
{
public:
    std::function<void()> OnActivate;
    // Asked before the window closes, however it was asked to; false keeps
    // it open.
    std::function<bool()> AllowClose;

    void done(int Result) override
    {
        // QDialog's accept and reject end up here, and so does closing from the title bar. While
        // AllowClose runs, a nested done from a handler passes straight through, as asking again
        // would recurse.
        if (AllowClose && !FAsking) {
            FAsking = true;
            const bool allowed = AllowClose();
            FAsking = false;
            if (!allowed)
                return;
        }
        TDQForm::done(Result);
    }

protected:
    void showEvent(QShowEvent *Event) override
    {
        TDQForm::showEvent(Event);
        // Spontaneous show events come from the window system, such as restoring a minimised
        // window, and do not count as activation.
        if (OnActivate && !Event->spontaneous())
            OnActivate();
    }

private:
    bool FAsking = false;
};

namespace {

// Null for no control, for a control without an FControl, and for one whose object is no QWidget.
QWidget *WidgetOf(TDQDialogControl *Control)
{
    return Control ? dynamic_cast<QWidget *>(Control->FControl) : nullptr;
}

} // namespace

TDQDialogPageForm::TDQDialogPageForm() : FForm(new TForm)
{
    FForm->setObjectName(QStringLiteral("DialogPageForm"));
    // The script's form decides as its own modal loop would: OnCloseQuery,
    // then OnClose, whose caNone keeps the window open.
    FForm->AllowClose = [this] {
        DQForms::TForm *form = FScriptForm.get();
        if (!form)
            return true;
        try {
            // Starts as caNone, so that a refusing CloseQuery keeps the window open without
            // FOnClose being called.
            DQForms::TCloseAction action = DQForms::caNone;
            if (form->CloseQuery()) {
                action = DQForms::caHide;
                form->FOnClose(form, action);
            }
            if (action != DQForms::caNone)
                return true;
            // Otherwise the result that asked for the refused close would stay set while the
            // dialog goes on.
            form->SetModalResult(DQForms::mrNone);
            return false;
        } catch (const std::exception &e) {
            // A failing handler is reported (by the application's
            // OnException when set); the window closes all the same.
            if (DQForms::TApplication *app = DQForms::TApplication::Instance(); app->FOnException)
                app->HandleLoopException(form, e);
            else
                DQMessageBox(ExceptionMessage(e), FForm->windowTitle(), mtError, mbOK, FForm.data());
            return true;
        }
    };
}

TDQDialogPageForm::~TDQDialogPageForm()
{
    // The script's form lets go of the window before the window goes.
    FScriptForm.reset();
    delete FForm.data();
}

TObject *TDQDialogPageForm::FormObject() const
{
    // Created on first request; until then AllowClose finds no script form and lets the window
    // close.
    if (!FScriptForm && FForm)
        FScriptForm = std::make_unique<DQForms::TForm>(nullptr, DQFormPeerOver(FForm.data()));
    return FScriptForm.get();
}

void TDQDialogPageForm::SetProperties(const QString &Caption, TColor Color, int BorderStyle, int Position, int Left,
                                      int Top, int Width, int Height)
{
    if (!FForm)
        return;
    FForm->setWindowTitle(Caption);
    QPalette palette = FForm->palette();
    palette.setColor(QPalette::Window, ColorToQColor(Color));
    FForm->setPalette(palette);
    FForm->setAutoFillBackground(true);
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowStaysOnTopHint;
    // Styles 4 and 5 become tool windows, while 2 and 5 can be resized and the others are fixed; 5
    // is thus both.
    switch (BorderStyle) {
    case 0:
        flags |= Qt::FramelessWindowHint;
        break;
    case 4:
    case 5:
        flags = Qt::Tool | Qt::WindowStaysOnTopHint;
        break;
    default:
        break;
    }
    // Qt hides a visible window when its flags change, so the properties belong before ShowModal.
    FForm->setWindowFlags(flags);
    const QSize size(std::max(1, Width), std::max(1, Height));
    // Fixed borders keep the designed size.
    if (BorderStyle == 2 || BorderStyle == 5)
        FForm->resize(size);
    else
        FForm->setFixedSize(size);
    if (Position == 0) {
        FForm->move(Left, Top);
    } else if (Position == 4 || Position == 5) {
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // In an available area of 1920 by 1040 at the origin the centre is (959, 519), so a
            // 400 by 300 window goes to (759, 369).
            FForm->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
        }
    }
}

void TDQDialogPageForm::PlaceControl(TDQDialogControl *Control, TDQDialogControl *Container, int Left, int Top,
                                     int Width, int Height)
{
    QWidget *widget = WidgetOf(Control);
    if (!widget || !FForm) {
        // A control of no widget kind keeps its size and is not shown.
        if (Control && Control->FControl)
            Control->FControl->SetBounds(Left, Top, Width, Height);
        return;
    }
    QWidget *parent = WidgetOf(Container);
    // setParent hides the widget, hence the show call below. Left and Top count from the
    // container, or from the window when the container has no widget.
    widget->setParent(parent ? parent : FForm.data());
    widget->setGeometry(Left, Top, Width, Height);
    widget->show();
}

// The position is only noted here; ShowModal links the widgets once they have been placed, as Qt
// needs both to be in the same window.
void TDQDialogPageForm::SetTabOrder(TDQDialogControl *Control, int TabOrder)
{
    if (QWidget *widget = WidgetOf(Control))
        FTabOrder.append({TabOrder, widget});
}

void TDQDialogPageForm::SetOnActivate(std::function<void()> Handler)
{
    if (FForm)
        FForm->OnActivate = std::move(Handler);
}

int TDQDialogPageForm::ShowModal()
{
    if (!FForm)
        return mrCancel;
    // Stable, so equal positions keep the order of their SetTabOrder calls. Positions 2, 0, 1 are
    // linked as 0 to 1, then 1 to 2.
    std::stable_sort(FTabOrder.begin(), FTabOrder.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (qsizetype i = 1; i < FTabOrder.size(); ++i)
        if (FTabOrder[i - 1].second && FTabOrder[i].second)
            QWidget::setTabOrder(FTabOrder[i - 1].second, FTabOrder[i].second);
    // Clears what an earlier run left, which would otherwise be returned as this run's result.
    FForm->SetModalResult(mrNone);
    const int result = FForm->exec();
    // Handlers run inside exec, so the window is checked again before its result is read.
    if (!FForm)
        return mrCancel;
    // Closed from its title bar or with Escape.
    if (result == QDialog::Rejected && FForm->ModalResult() == mrNone)
        FForm->SetModalResult(mrCancel);
    // A modal result that was set wins over the value exec returned.
    return FForm->ModalResult() != mrNone ? FForm->ModalResult() : result;
}

TDQForm *TDQDialogPageForm::Form() const { return FForm.data(); }

int TDQDialogPageForm::ModalResult() const { return FForm ? FForm->ModalResult() : mrNone; }

void TDQDialogPageForm::SetModalResult(int Result)
{
    if (FForm)
        FForm->SetModalResult(Result);
}
