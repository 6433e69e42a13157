#include "tools/dqtool/DesignerCommands.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScopeGuard>
#include <QTabBar>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <memory>

#include "platform/core/Exception.h"
#include "platform/core/ScopeGuard.h"
#include "platform/widgets/DQForm.h"
#include "report/designer/DesignSession.h"
#include "report/designer/DesignerComponent.h"
#include "report/designer/EventScript.h"
#include "report/designerui/DesignerForm.h"
#include "report/designerui/ScriptPage.h"
#include "report/editorui/CodeCompletion.h"
#include "report/designerui/DesignerUi.h"
#include "report/designerui/DialogPageHost.h"
#include "report/designerui/InsFieldsForm.h"
#include "report/designerui/AddinToolbar.h"
#include "report/designerui/ObjectPaletteBar.h"
#include "report/designerui/PageMenus.h"
#include "report/designerui/PageView.h"
#include "report/designerui/ToolDocking.h"
#include "report/inspector/InspForm.h"
#include "report/designerui/WorkspaceWidget.h"
#include "report/engine/DQReport.h"
#include "report/engine/ReportUnit.h"
#include "report/ui/ReportUi.h"
#include "report/data/DBDataset.h"
#include "report/model/LibrarySettings.h"
#include "tools/dqtool/ToolData.h"
#include "tools/dqtool/ToolOutput.h"

// The platform's key path through the shortcut map, as the test library
// uses it (exported by Qt GUI).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text = QString(), bool autorep = false,
                                               ushort count = 1);

namespace {

int DesignerUsage()
{
    std::fputs("usage: dqtool designer FILE [--db FILE.sqlite] [--query NAME=SQL]... [--tab N|script] [--zoom P] [--select A,B] [--play EVENTS] "
               "[--save OUT.dqf] [--grab OUT.png]\n"
               "  --tab N: page N counted from 1 (the first page tab); 0 or script: the script tab\n",
               stderr);
    return 2;
}

void Pump(int Ms)
{
    QElapsedTimer timer;
    timer.start();
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    while (timer.elapsed() < Ms);
}

// Where workspace pixel (X, Y) from the page's top-left corner lies in the
// workspace widget: the widget begins at the printable area.
QPoint ToWorkspace(TDQDesignerForm *Form, int X, int Y)
{
    TDQPageView *view = Form->PageView();
    TDQWorkSpace *ws = view->WorkSpace();
    if (ws->parentWidget() == view->WorkPanel())
        return QPoint(X, Y) - ws->pos();
    return QPoint(X, Y);
}

void Mouse(QWidget *W, QEvent::Type Type, const QPoint &At, Qt::MouseButton Button, Qt::MouseButtons Buttons,
           Qt::KeyboardModifiers Mods)
{
    QMouseEvent e(Type, QPointF(At), QPointF(W->mapToGlobal(At)), Button, Buttons, Mods);
    QApplication::sendEvent(W, &e);
}

void Key(QWidget *W, int Code, Qt::KeyboardModifiers Mods, const QString &Text = QString())
{
    // As a pressed key: the window's shortcuts (menu entries) see it first,
    // and one that takes it ends the press there.
    if (qt_sendShortcutOverrideEvent(W, 0, Code, Mods, Text)) {
        QKeyEvent release(QEvent::KeyRelease, Code, Mods, Text);
        QApplication::sendEvent(W, &release);
        return;
    }
    QKeyEvent press(QEvent::KeyPress, Code, Mods, Text);
    QApplication::sendEvent(W, &press);
    QKeyEvent release(QEvent::KeyRelease, Code, Mods, Text);
    QApplication::sendEvent(W, &release);
}

// The band-type answers of the events played, oldest first.
QList<int> &BandAnswers()
{
    static QList<int> answers;
    return answers;
}

// While events are played the band-type question takes the next answer
// given; without one it is cancelled (no window waits for a user).
void AnswerBandQuestionsFromEvents(TDQDesignSession *Session)
{
    Session->Dialogs.BandChooser = [](const TDQBandChoice &, int &Kind) {
        if (BandAnswers().isEmpty())
            return false;
        Kind = BandAnswers().takeFirst();
        return true;
    };
    // The object editors open as in the window: the played answers close
    // them, and one with no answer left is cancelled and named.
}

// The answers given to the dialogs the events open, oldest first.
QStringList &DialogAnswers()
{
    static QStringList answers;
    return answers;
}

// The answers played that no question took, as the play wrote them
// ("answer ok", "answer band Title"); both lists are empty afterwards. A
// play's answers end with it: one left over must not answer a dialog of
// the next play in the same program.
QStringList TakeUnusedAnswers()
{
    QStringList unused;
    for (const QString &a : DialogAnswers())
        unused << QStringLiteral("answer ") + a;
    for (int kind : BandAnswers())
        unused << QStringLiteral("answer band ") + DQBandKindKeywords().value(kind);
    DialogAnswers().clear();
    BandAnswers().clear();
    return unused;
}

TDQShownDialog &LastUnanswered()
{
    static TDQShownDialog shown;
    return shown;
}

// Closes a dialog with the button named (ok, cancel, yes, no); false when
// a message box has no such button.
bool CloseDialogWith(QDialog *Dialog, const QString &Button)
{
    const bool positive = Button == QStringLiteral("ok") || Button == QStringLiteral("yes");
    if (auto *box = qobject_cast<QMessageBox *>(Dialog)) {
        const QMessageBox::StandardButton which = Button == QStringLiteral("ok")       ? QMessageBox::Ok
                                                  : Button == QStringLiteral("cancel") ? QMessageBox::Cancel
                                                  : Button == QStringLiteral("yes")    ? QMessageBox::Yes
                                                                                       : QMessageBox::No;
        if (QAbstractButton *b = box->button(which)) {
            b->click();
            return true;
        }
        return false;
    }
    if (auto *form = dynamic_cast<TDQForm *>(Dialog)) {
        form->SetModalResult(Button == QStringLiteral("ok")       ? mrOk
                             : Button == QStringLiteral("cancel") ? mrCancel
                             : Button == QStringLiteral("yes")    ? mrYes
                                                                  : mrNo);
        return true;
    }
    if (positive)
        Dialog->accept();
    else
        Dialog->reject();
    return true;
}

// An answer that did not close its dialog, said after the event.
QString &AnswerError()
{
    static QString error;
    return error;
}

void AnswerDialog(const QPointer<QDialog> &Dialog)
{
    if (!Dialog || !Dialog->isVisible())
        return;
    const QString title = Dialog->windowTitle();
    if (DialogAnswers().isEmpty()) {
        static int serial = 0;
        LastUnanswered() = {Dialog->grab(), Dialog->mapToGlobal(QPoint(0, 0)), title, true, ++serial};
        // A question without Cancel (Yes and No only) is closed all the same.
        if (!CloseDialogWith(Dialog, QStringLiteral("cancel")))
            Dialog->reject();
        return;
    }
    const QString answer = DialogAnswers().takeFirst();
    if (!CloseDialogWith(Dialog, answer)) {
        AnswerError() = QStringLiteral("the message box \"%1\" has no %2 button").arg(title, answer);
        Dialog->reject();
        return;
    }
    QTimer::singleShot(0, Dialog, [Dialog, title, answer] {
        if (Dialog && Dialog->isVisible()) {
            AnswerError() = QStringLiteral("the dialog \"%1\" stayed open after %2").arg(title, answer);
            Dialog->reject();
        }
    });
}

// While one event is played: every modal dialog it opens takes the next
// answer given, or is drawn for the grab and cancelled, so no event waits
// for a user. A dialog that stays open after its answer (OK in a file
// dialog with no file chosen) is cancelled with an error.
class TDialogAnswerer : public QObject
{
public:
    TDialogAnswerer()
    {
        AnswerError().clear();
        qApp->installEventFilter(this);
    }
    ~TDialogAnswerer() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QDialog *>(Watched); dialog && dialog->isWindow() && dialog->isModal())
                QTimer::singleShot(0, dialog, [p = QPointer<QDialog>(dialog)] { AnswerDialog(p); });
        return false;
    }
};

} // namespace

const TDQShownDialog &DQLastUnansweredDialog() { return LastUnanswered(); }

// The insert-fields window's events: showing it with entries chosen, and a
// drag of its chosen entry onto the page or the script editor.
static bool DQPlayInsFieldsEvent(TDQDesignerForm *Form, const TDQEventLine &E, Qt::KeyboardModifiers Mods,
                                 QString &Error)
{
    TDQInsFieldsForm *window = Form->InsFieldsWindow();
    if (E.Kind == TDQEventLine::FieldWindow) {
        Form->AddinBar()->BtnInsertFields()->setChecked(true);
        window->show();
        QCoreApplication::processEvents();
        if (E.Text.isEmpty())
            return true;
        auto find = [](const QStringList &Entries, const QString &Entry) {
            for (int i = 0; i < Entries.size(); ++i)
                if (Entries[i].compare(Entry, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        };
        const QString entry = E.Text.section(u'|', 0, 0).trimmed(), field = E.Text.section(u'|', 1).trimmed();
        const int upper = find(window->Model().Upper(), entry);
        if (upper < 0) {
            Error = QStringLiteral("the insert-fields window lists no %1").arg(entry);
            return false;
        }
        window->ChooseUpper(upper);
        if (field.isEmpty())
            return true;
        const int lower = find(window->Model().Lower(), field);
        if (lower < 0) {
            Error = QStringLiteral("%1 lists no %2").arg(entry, field);
            return false;
        }
        window->ChooseLower(lower);
        return true;
    }
    if (!window->isVisible()) {
        Error = QStringLiteral("the insert-fields window is not shown");
        return false;
    }
    // A drag with nothing chosen carries nothing and drops nothing.
    std::unique_ptr<QMimeData> mime(window->StartDrag());
    if (!mime)
        return true;
    QWidget *target = Form->PageView()->WorkSpace();
    QPoint at = ToWorkspace(Form, E.X1, E.Y1);
    if (E.Text == QStringLiteral("script")) {
        target = Form->ScriptPage()->Editor()->viewport();
        at = QPoint(4, 4);
    }
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Mods);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return true;
    QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Mods);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Mods);
    QApplication::sendEvent(target, &drop);
    return true;
}

static bool DQPlayOneEvent(TDQDesignerForm *Form, const TDQEventLine &E, QString &Error);

bool DQPlayDesignerEvent(TDQDesignerForm *Form, const TDQEventLine &E, QString &Error)
{
    // A dialog an earlier event left is not this event's.
    if (E.Kind != TDQEventLine::AnswerDialog && E.Kind != TDQEventLine::None)
        LastUnanswered() = {};
    TDialogAnswerer answerer;
    if (!DQPlayOneEvent(Form, E, Error))
        return false;
    if (!AnswerError().isEmpty()) {
        Error = AnswerError();
        return false;
    }
    return true;
}

static bool DQPlayOneEvent(TDQDesignerForm *Form, const TDQEventLine &E, QString &Error)
{
    TDQWorkSpace *ws = Form->PageView()->WorkSpace();
    Qt::KeyboardModifiers mods;
    if (E.Shift)
        mods |= Qt::ShiftModifier;
    if (E.Ctrl)
        mods |= Qt::ControlModifier;
    if (E.Alt)
        mods |= Qt::AltModifier;
    // Keys go where the focus is in the designer's windows, else to the workspace.
    QWidget *focus = QApplication::focusWidget();
    QWidget *keyTarget = focus && (Form->isAncestorOf(focus) || focus->window() == ws->window()) ? focus : ws;
    // On the script page keys go to the script editor, or to the control
    // that takes the focus in its place (the open completion list).
    if (Form->ScriptPage()->isVisible() && !(focus && Form->ScriptPage()->isAncestorOf(focus))) {
        QWidget *inPlace = Form->ScriptPage()->Editor()->FocusControl();
        keyTarget = inPlace && inPlace->isVisible() ? inPlace : Form->ScriptPage()->Editor();
    }
    switch (E.Kind) {
    case TDQEventLine::None:
        return true;
    case TDQEventLine::Click:
    case TDQEventLine::DoubleClick:
    case TDQEventLine::RightClick: {
        const QPoint at = ToWorkspace(Form, E.X1, E.Y1);
        const Qt::MouseButton b = E.Kind == TDQEventLine::RightClick ? Qt::RightButton : Qt::LeftButton;
        Mouse(ws, QEvent::MouseButtonPress, at, b, b, mods);
        Mouse(ws, QEvent::MouseButtonRelease, at, b, Qt::NoButton, mods);
        if (E.Kind == TDQEventLine::DoubleClick) {
            Mouse(ws, QEvent::MouseButtonDblClick, at, b, b, mods);
            Mouse(ws, QEvent::MouseButtonRelease, at, b, Qt::NoButton, mods);
        }
        break;
    }
    case TDQEventLine::Drag: {
        const QPoint from = ToWorkspace(Form, E.X1, E.Y1), to = ToWorkspace(Form, E.X2, E.Y2);
        Mouse(ws, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
        constexpr int steps = 8;
        for (int i = 1; i <= steps; ++i)
            Mouse(ws, QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, Qt::LeftButton, mods);
        Mouse(ws, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
        break;
    }
    case TDQEventLine::Key:
        Key(keyTarget, E.KeyCode, mods);
        break;
    case TDQEventLine::Type:
        for (QChar ch : E.Text)
            Key(keyTarget, ch.isLetterOrNumber() ? QKeySequence(QString(ch.toUpper()))[0].key() : 0, Qt::NoModifier,
                QString(ch));
        break;
    case TDQEventLine::Tool: {
        TDQToolbarComponent *palette = Form->PageView()->Palette();
        const int tool = palette->ToolOfKind(E.Text);
        if (tool < 0 || !palette->ChooseTool(tool)) {
            Error = QStringLiteral("no palette button %1 on this page").arg(E.Text);
            return false;
        }
        break;
    }
    case TDQEventLine::Wait:
        Pump(E.Ms);
        break;
    case TDQEventLine::Popup: {
        TDQToolbarComponent *palette = Form->PageView()->Palette();
        QToolButton *button = nullptr;
        for (QToolButton *b : palette->Buttons())
            if (b->property("group").toString() == E.Text)
                button = b;
        if (!button) {
            Error = QStringLiteral("no palette group %1 on this page").arg(E.Text);
            return false;
        }
        button->click();
        break;
    }
    case TDQEventLine::Move:
        Mouse(ws, QEvent::MouseMove, ToWorkspace(Form, E.X1, E.Y1), Qt::NoButton, Qt::NoButton, mods);
        break;
    case TDQEventLine::Pick:
        if (!ws->PickField(E.Text)) {
            Error = ws->FieldList()->isHidden() ? QStringLiteral("no field list is open")
                                                : QStringLiteral("the field list has no %1").arg(E.Text);
            return false;
        }
        break;
    case TDQEventLine::DropField: {
        // Dragged in from outside the workspace: it enters, moves to the
        // point and is dropped there; a page that refuses it keeps as it was.
        const QPoint at = ToWorkspace(Form, E.X1, E.Y1);
        QMimeData mime;
        mime.setText(E.Text);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, mods);
        QApplication::sendEvent(ws, &enter);
        if (!enter.isAccepted())
            break;
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, mods);
        QApplication::sendEvent(ws, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, mods);
        QApplication::sendEvent(ws, &drop);
        break;
    }
    case TDQEventLine::FieldWindow:
    case TDQEventLine::DragField:
        if (!DQPlayInsFieldsEvent(Form, E, mods, Error))
            return false;
        break;
    case TDQEventLine::Dock: {
        QWidget *window = nullptr;
        if (E.Text.startsWith(QStringLiteral("fields")))
            window = Form->InsFieldsWindow();
        else
            for (QWidget *w : Form->findChildren<QWidget *>())
                if (dynamic_cast<TDQInspForm *>(w))
                    window = w;
        if (!window) {
            Error = QStringLiteral("the designer has no such window");
            return false;
        }
        TDQDockHost *docks = Form->Docks();
        if (E.Text.endsWith(QStringLiteral("float")))
            docks->Float(window, Form->mapToGlobal(QPoint(Form->width() / 3, Form->height() / 4)));
        else if (!docks->Dock(window, E.Text.endsWith(QStringLiteral("left")) ? docks->LeftSite() : docks->RightSite()))
            Error = QStringLiteral("the dock site refused the window");
        if (!Error.isEmpty())
            return false;
        break;
    }
    case TDQEventLine::Answer:
        AnswerBandQuestionsFromEvents(Form->Session());
        BandAnswers() << E.BandKind;
        break;
    case TDQEventLine::AnswerDialog:
        DialogAnswers() << E.Text;
        break;
    case TDQEventLine::DropDown: {
        auto *box = Form->findChild<QComboBox *>(E.Text);
        if (!box || !box->isVisible()) {
            Error = QStringLiteral("no combo box %1 shown in the designer").arg(E.Text);
            return false;
        }
        if (!box->isEnabled()) {
            Error = QStringLiteral("%1 is disabled").arg(E.Text);
            return false;
        }
        box->showPopup();
        break;
    }
    }
    QCoreApplication::processEvents();
    return true;
}

bool DQPlayDesignerEvent(TDQDesignerForm *Form, const QString &Line, QString &Error)
{
    TDQEventLine e;
    return DQParseEventLine(Line, e, Error) && DQPlayDesignerEvent(Form, e, Error);
}

int DQToolDesigner(const QStringList &Args)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return Fail(QStringLiteral("the designer needs the widget application"));
    // The data sets of --db/--query belong to a module of the program,
    // where the designer's lists and its preview find them.
    QStringList args = Args;
    QString dataError;
    TComponent dataModule;
    dataModule.SetName(QStringLiteral("ToolData"));
    TDQToolData data;
    if (!data.TakeOptions(args, dataError))
        return Fail(dataError);
    QString file, tab, zoom, select, play, save, grab;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        QString *target = a == QStringLiteral("--tab")      ? &tab
                          : a == QStringLiteral("--zoom")   ? &zoom
                          : a == QStringLiteral("--select") ? &select
                          : a == QStringLiteral("--play")   ? &play
                          : a == QStringLiteral("--save")   ? &save
                          : a == QStringLiteral("--grab")   ? &grab
                                                            : nullptr;
        if (target && hasValue)
            *target = args[++i];
        else if (!a.startsWith(QStringLiteral("--")) && file.isEmpty())
            file = a;
        else
            return DesignerUsage();
    }
    if (file.isEmpty())
        return DesignerUsage();
    int tabIndex = -1;
    if (!tab.isEmpty() && tab != QStringLiteral("script")) {
        bool ok = false;
        tabIndex = tab.toInt(&ok);
        if (!ok || tabIndex < 0)
            return DesignerUsage();
    }
    QList<TDQEventLine> events;
    if (!play.isEmpty()) {
        QFile f(play);
        if (!f.open(QIODevice::ReadOnly))
            return Fail(QStringLiteral("cannot read %1").arg(play));
        QString error;
        if (!DQParseEventScript(QString::fromUtf8(f.readAll()), events, error))
            return Fail(QStringLiteral("%1 %2").arg(play, error));
    }

    if (!data.Open(dataError, &dataModule))
        return Fail(dataError);
    // Open, as a program's data module keeps them, so their fields list.
    for (int i = 0; i < dataModule.ComponentCount(); ++i)
        if (auto *ds = dynamic_cast<TDQDBDataset *>(dataModule.Components(i)); ds && ds->Query())
            ds->Query()->Open();
    DQRegisterGlobalComponent(&dataModule);
    TScopeExit unregisterData([&dataModule] { DQUnregisterGlobalComponent(&dataModule); });

    DQInitReportUnit();
    DQRegisterDesigner();
    DQInstallWindowHost(DQProgramWindowHost());
    TDQReport report;
    report.FShowErrorMsg = false;
    if (!QFileInfo::exists(file)) {
        // A report started from nothing under that name: its data page
        // keeps the designer from opening the last file instead, and a
        // save writes the file.
        report.NewReport();
        report.GetDataPage();
        report.FFileName = QFileInfo(file).absoluteFilePath();
    } else if (!report.LoadFromFile(file)) {
        return Fail(report.ErrorMsg.isEmpty() ? QStringLiteral("cannot load %1").arg(file) : report.ErrorMsg);
    }
    // A file that does not load is the tool's failure; from here on the
    // report is the program's, and a build that fails in its preview says
    // why, as the program's does.
    report.FShowErrorMsg = true;

    // As the report opens its designer, with the window shown instead of run.
    std::unique_ptr<TDQDesignSession> session = DQCreateDesignSession();
    auto *form = dynamic_cast<TDQDesignerForm *>(session->Window());
    TScopeExit detach([&report, &session] {
        session.reset();
        report.FDesigner = nullptr;
        report.FDesigning = false;
        DQDesigner = nullptr;
    });
    session->Prepare({.Report = &report});
    report.FDesigning = true;
    report.FDocMode = dqdmDesigning;
    report.FDesigner = session.get();
    DQDesigner = session.get();
    form->Open();
    if (grab.isEmpty() && save.isEmpty()) {
        // A window for a person: where and as large as it was left.
        if (form->OpensMaximized())
            form->setWindowState(form->windowState() | Qt::WindowMaximized);
    } else {
        // Offscreen pictures and plays at one size, whatever was stored.
        form->setWindowState(Qt::WindowNoState);
        form->resize(1000, 760);
    }
    QCoreApplication::processEvents();

    if (tab == QStringLiteral("script"))
        session->SelectTab(0);
    else if (tabIndex >= 0) {
        if (tabIndex >= form->Tabs()->count())
            return Fail(QStringLiteral("no tab %1; the designer has %2").arg(tabIndex).arg(form->Tabs()->count()));
        session->SelectTab(tabIndex);
    }
    if (!zoom.isEmpty() && !session->SetZoomText(zoom))
        return Fail(QStringLiteral("zoom \"%1\" not taken").arg(zoom));
    if (!select.isEmpty())
        session->SelectByNames(select.split(u',', Qt::SkipEmptyParts));
    QCoreApplication::processEvents();
    if (!events.isEmpty())
        AnswerBandQuestionsFromEvents(session.get());
    TakeUnusedAnswers();
    const auto dropLeftOvers = qScopeGuard([] { TakeUnusedAnswers(); });
    int noted = 0;
    for (const TDQEventLine &e : events) {
        QString error;
        if (!DQPlayDesignerEvent(form, e, error))
            return Fail(QStringLiteral("%1: %2").arg(play, error));
        // A dialog no answer closed was cancelled: said, so a script that
        // missed one is seen.
        if (const TDQShownDialog &d = DQLastUnansweredDialog(); d.Shown && d.Serial != noted) {
            noted = d.Serial;
            const QByteArray b = QStringLiteral("dialog \"%1\" cancelled (no answer given)\n").arg(d.Title).toUtf8();
            std::fwrite(b.constData(), 1, b.size(), stdout);
        }
    }
    // So is an answer no dialog asked for.
    for (const QString &answer : TakeUnusedAnswers()) {
        const QByteArray b = QStringLiteral("%1 not used (no dialog asked)\n").arg(answer).toUtf8();
        std::fwrite(b.constData(), 1, b.size(), stdout);
    }
    if (!save.isEmpty()) {
        try {
            report.Script()->Assign(session->GetEditorScript());
            report.SaveToFile(save);
        } catch (const Exception &e) {
            return Fail(e.Message());
        }
    }
    if (!grab.isEmpty()) {
        QCoreApplication::processEvents();
        QPixmap image = form->grab();
        // A dialog page stands in a window of its own above the designer.
        if (TDQDialogForm *host = form->PageView()->DialogHost(); host && host->isVisible()) {
            QPainter p(&image);
            const QPoint at = host->pos() - form->pos();
            p.fillRect(QRect(at - QPoint(1, 1), host->size() + QSize(2, 2)), Qt::darkGray);
            p.drawPixmap(at, host->grab());
        }
        // So do an open pop-up of the palette and the page's pop-up.
        QMenu *menus[] = {form->PageView()->Palette()->GroupMenu(),
                          form->PageMenus() ? form->PageMenus()->PopupMenu() : nullptr};
        for (QMenu *menu : menus)
            if (menu && menu->isVisible()) {
                QPainter p(&image);
                p.drawPixmap(form->mapFromGlobal(menu->pos()), menu->grab());
            }
        // So does an open drop-down list of a combo box.
        for (QComboBox *box : form->findChildren<QComboBox *>())
            if (QWidget *list = box->view()->window(); list != form && list->isVisible()) {
                QPainter p(&image);
                p.drawPixmap(list->mapToGlobal(QPoint(0, 0)) - form->mapToGlobal(QPoint(0, 0)), list->grab());
            }
        // So does a dialog the last event opened and no answer closed.
        if (const TDQShownDialog &d = DQLastUnansweredDialog(); d.Shown) {
            QPainter p(&image);
            const QPoint at = d.At - form->mapToGlobal(QPoint(0, 0));
            p.fillRect(QRect(at - QPoint(1, 1), d.Picture.size() / d.Picture.devicePixelRatio() + QSize(2, 2)),
                       Qt::darkGray);
            p.drawPixmap(at, d.Picture);
        }
        // So does the insert-fields window while it floats (docked, it is
        // part of the window).
        if (QWidget *fields = form->InsFieldsWindow(); fields && fields->isVisible() && fields->isWindow()) {
            QPainter p(&image);
            const QPoint at = fields->mapToGlobal(QPoint(0, 0)) - form->mapToGlobal(QPoint(0, 0));
            p.fillRect(QRect(at - QPoint(1, 1), fields->size() + QSize(2, 2)), Qt::darkGray);
            p.drawPixmap(at, fields->grab());
        }
        // So does an open completion list of the script page.
        if (QWidget *list = form->ScriptPage()->Editor()->Completion()->Form(); list && list->isVisible()) {
            QPainter p(&image);
            const QPoint at = list->mapToGlobal(QPoint(0, 0)) - form->mapToGlobal(QPoint(0, 0));
            p.drawPixmap(at, list->grab());
        }
        if (!image.save(grab, "PNG"))
            return Fail(QStringLiteral("cannot write %1").arg(grab));
    }
    // The title bar is not part of an offscreen grab: the title is printed.
    const QByteArray title = (form->windowTitle() + u'\n').toUtf8();
    std::fwrite(title.constData(), 1, title.size(), stdout);
    if (grab.isEmpty() && save.isEmpty())
        form->Run();
    return 0;
}
