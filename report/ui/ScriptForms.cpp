#include "report/ui/ScriptForms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QScreen>

#include "platform/core/Exception.h"
#include "platform/widgets/DQForm.h"
#include "platform/widgets/UiServices.h"
#include "report/interp/InterpreterErrors.h"

using namespace DQForms;

namespace {

// The window layer needs a widget application; a headless run fails with
// the same words as a run without any window layer.
void RequireWidgets(const QString &What)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw EInvalidOperation(QStringLiteral("%1 needs a window, and this run has no window layer").arg(What));
}

// A script's own form window. Closing it from its title bar runs the
// form's Close, so the script's close events decide what happens.
class TScriptFormWindow : public TDQForm
{
public:
    explicit TScriptFormWindow(TCustomForm *Form) : FForm(Form) {}

protected:
    void closeEvent(QCloseEvent *Event) override
    {
        TCustomForm *form = FForm.Get();
        if (!form) {
            TDQForm::closeEvent(Event);
            return;
        }
        Event->ignore();
        try {
            form->Close();
        } catch (const std::exception &e) {
            // A failing close handler leaves the form as it was and says why.
            DQMessageBox(ExceptionMessage(e), windowTitle(), ::mtError, ::mbOK, this);
        }
    }

private:
    TObjectRef<TCustomForm> FForm;
};

class TDQFormPeer final : public IDQFormPeer
{
public:
    TDQFormPeer(TDQForm *Window, bool Owned) : FWindow(Window), FOwned(Owned) {}
    ~TDQFormPeer() override
    {
        if (FOwned)
            delete FWindow.data();
    }
    void SetCaption(const QString &Caption) override
    {
        if (FWindow)
            FWindow->setWindowTitle(Caption);
    }
    QString Caption() const override { return FWindow ? FWindow->windowTitle() : QString(); }
    void SetBounds(const QRect &Bounds) override
    {
        if (!FWindow)
            return;
        FWindow->move(Bounds.topLeft());
        // A fixed-size window (a dialog page's form) takes the new size as
        // its fixed size.
        if (FWindow->minimumSize() == FWindow->maximumSize())
            FWindow->setFixedSize(Bounds.size().expandedTo(QSize(1, 1)));
        else
            FWindow->resize(Bounds.size().expandedTo(QSize(1, 1)));
    }
    QRect Bounds() const override { return FWindow ? QRect(FWindow->pos(), FWindow->size()) : QRect(); }
    void SetColor(TColor Color) override
    {
        if (!FWindow)
            return;
        QPalette palette = FWindow->palette();
        palette.setColor(QPalette::Window, ColorToQColor(Color));
        FWindow->setPalette(palette);
        FWindow->setAutoFillBackground(true);
    }
    void SetVisible(bool Visible) override
    {
        if (FWindow)
            FWindow->setVisible(Visible);
    }
    bool Visible() const override { return FWindow && FWindow->isVisible(); }
    void ExecModal() override
    {
        if (!FWindow)
            return;
        FWindow->SetModalResult(::mrNone);
        FWindow->exec();
    }
    void SetModalResult(int32_t Result) override
    {
        if (FWindow)
            FWindow->SetModalResult(Result);
    }
    QImage Grab() const override { return FWindow ? FWindow->grab().toImage() : QImage(); }

private:
    QPointer<TDQForm> FWindow;
    bool FOwned;
};

// "Text (*.txt)|*.txt|All|*.*" as the file dialogs take it.
QString QtFilter(const QString &Filter)
{
    const QStringList parts = Filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ');
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace

std::unique_ptr<IDQFormPeer> TDQScriptFormsUi::CreatePeer(TCustomForm *Form)
{
    RequireWidgets(QStringLiteral("A form"));
    auto *window = new TScriptFormWindow(Form);
    window->setObjectName(QStringLiteral("ScriptForm"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return std::make_unique<TDQFormPeer>(window, true);
}

std::unique_ptr<IDQFormPeer> DQFormPeerOver(TDQForm *Window) { return std::make_unique<TDQFormPeer>(Window, false); }

int32_t TDQScriptFormsUi::MessageDlg(const QString &Text, DQForms::TMsgDlgType Type, TMsgDlgButtons Buttons, int32_t,
                                     int32_t)
{
    RequireWidgets(QStringLiteral("A message box"));
    // The kinds and the buttons' bits are the same on both sides.
    QString caption = TApplication::Instance()->Title();
    if (caption.isEmpty())
        caption = QCoreApplication::applicationName();
    return DQMessageBox(Text, caption, ::TMsgDlgType(int(Type)), int(Buttons.ToOrd() & 0xFF));
}

bool TDQScriptFormsUi::InputQuery(const QString &Caption, const QString &Prompt, QString &Text)
{
    RequireWidgets(QStringLiteral("An input box"));
    return DQUi().InputBoxes->InputQuery(nullptr, Caption, Prompt, Text);
}

bool TDQScriptFormsUi::ExecuteDialog(TCommonDialog *Dialog)
{
    RequireWidgets(Dialog->ClassName());
    if (auto *open = dynamic_cast<TOpenDialog *>(Dialog)) {
        QString name = open->FileName;
        if (name.isEmpty() && !open->InitialDir.isEmpty())
            name = open->InitialDir + u'/';
        const QString filter = QtFilter(open->Filter);
        const bool ok = dynamic_cast<TSaveDialog *>(Dialog)
                            ? DQUi().FileDialogs->SaveFile(nullptr, open->Title, filter, name)
                            : DQUi().FileDialogs->OpenFile(nullptr, open->Title, filter, name);
        if (ok) {
            open->FileName = name;
            open->Files()->Clear();
            open->Files()->Add(name);
        }
        return ok;
    }
    if (auto *color = dynamic_cast<TColorDialog *>(Dialog)) {
        QList<TColor> custom;
        return DQUi().ColorDialog->ChooseColor(nullptr, color->Color, custom);
    }
    if (auto *font = dynamic_cast<TFontDialog *>(Dialog))
        return DQUi().FontDialog->ChooseFont(nullptr, *font->Font());
    // The report's own print dialog serves printing; scripts have no
    // printer, print or find dialogs of their own here.
    throw EInvalidOperation(QStringLiteral("%1 is not available to scripts").arg(Dialog->ClassName()));
}

void TDQScriptFormsUi::ReleaseLater(TCustomForm *Form)
{
    TObjectRef<TCustomForm> ref(Form);
    if (!QCoreApplication::instance()) {
        delete Form;
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [ref] { delete ref.Get(); }, Qt::QueuedConnection);
}

QSize TDQScriptFormsUi::ScreenSize() const
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return {};
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}
