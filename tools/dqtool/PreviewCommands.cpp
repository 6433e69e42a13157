/*
 * Runs the preview window with nobody at the screen: it reads the command line, loads a prepared
 * report or builds a template inside the window, then can edit one page in the designer, save the
 * pages and write a picture of the window. Message boxes, input boxes and modal script windows are
 * replaced for the whole run by classes that answer or throw at once, so that no step waits for a
 * person. Each replacement keeps what it replaced and puts it back when destroyed, so the order of
 * the local variables in DQToolPreview matters. Bad arguments end with 2, and later failures go
 * through Fail.
 */
#include "tools/dqtool/PreviewCommands.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/core/Exception.h"
#include "platform/core/ScopeGuard.h"
#include "report/bindings/FormsClasses.h"
#include "report/designer/DesignSession.h"
#include "report/designer/DesignerComponent.h"
#include "report/designer/EventScript.h"
#include "report/designerui/DesignerForm.h"
#include "report/designerui/DesignerUi.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/WindowHost.h"
#include "report/ui/Preview.h"
#include "report/engine/ReportUnit.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/ReportUi.h"
#include "tools/dqtool/DesignerCommands.h"
#include "tools/dqtool/ToolData.h"
#include "tools/dqtool/ToolOutput.h"

namespace {

// Returns the exit code itself, so that the argument loop can leave with one return statement
// wherever it refuses something.
int PreviewUsage()
{
    std::fputs("usage: dqtool preview FILE.dqp|TEMPLATE [--db FILE.sqlite] [--query NAME='SELECT ...']... [--page N] "
               "[--zoom PERCENT|width|whole] [--rulers px|in|mm|thou] [--border] [--design] [--edit-page N [--play EVENTS] "
               "[--answer yes|no]] [--save OUT.dqp] [--grab OUT.png]\n",
               stderr);
    return 2;
}

// The answer a person would give to the designer's save question.
class TToolAnswerPrompts : public IDQDesignerPrompts
{
public:
    // One answer serves every question the designer asks during the run.
    explicit TToolAnswerPrompts(TDQDesignerAnswer Answer) : FAnswer(Answer) {}
    TDQDesignerAnswer AskYesNoCancel(const QString &, const QString &) override { return FAnswer; }
    // Both file name questions return false and leave the name as it was, so the designer gets no
    // file to write or read from here.
    bool SaveFileName(const QString &, const QString &, QString &, int &) override { return false; }
    bool OpenFileName(const QString &, const QString &, QString &) override { return false; }
    void ShowError(const QString &Text) override { Errors << Text; }
    // Read by EditPageInPreview once the designer has closed, which turns the collected texts into
    // the command's error.
    QStringList Errors;

private:
    TDQDesignerAnswer FAnswer;
};

// No one answers a box in the tool: a question is cancelled, and says so
// on standard error, and an error (a page's script handler that failed or
// ran past the time limit while the page was drawn) is kept for the
// command to end with.
class TToolMessageBoxes : public IDQMessageBoxes
{
public:
    // Installs this object and keeps the boxes that were there before. The destructor puts them
    // back, so two such objects must be destroyed in the reverse order of their creation.
    TToolMessageBoxes() : FOld(DQSetMessageBoxes(this)) {}
    ~TToolMessageBoxes() override { DQSetMessageBoxes(FOld); }
    // A copy would put the old boxes back a second time, and too early, when it was destroyed.
    TToolMessageBoxes(const TToolMessageBoxes &) = delete;
    TToolMessageBoxes &operator=(const TToolMessageBoxes &) = delete;
    TModalResult MessageBox(QWidget *, const QString &Text, const QString &Caption, TMsgDlgType Type, int) override
    {
        // An error is not printed here but only kept: DQToolPreview checks the list after the page
        // is drawn and fails with its texts.
        if (Type == mtError) {
            Errors << Text;
            return mrCancel;
        }
        // Line breaks are flattened so that one question takes one line of standard error:
        // "a\r\nb" comes out as "a b".
        const QString text = QString(Text).replace(u'\n', u' ').remove(u'\r');
        std::fprintf(stderr, "preview: message box \"%s\" (%s) answered Cancel\n", qPrintable(text),
                     qPrintable(Caption));
        return mrCancel;
    }
    QStringList Errors;

private:
    IDQMessageBoxes *FOld;
};

// What waits for a person in a loop of its own (an input box, a modal
// form, a file or print dialog) would never end here: it fails at once,
// as in a build without windows, and the script's error names its line.
const QString NoOneAnswers = QStringLiteral("%1 waits for a person to answer it, and dqtool preview has none");

class TToolInputBoxes : public IDQInputBoxes
{
public:
    TToolInputBoxes() : FOld(DQSetInputBoxes(this)) {}
    ~TToolInputBoxes() override { DQSetInputBoxes(FOld); }
    TToolInputBoxes(const TToolInputBoxes &) = delete;
    TToolInputBoxes &operator=(const TToolInputBoxes &) = delete;
    bool InputQuery(QWidget *, const QString &, const QString &, QString &) override
    {
        // Returning false would look like a person's Cancel and let the script go on; throwing
        // stops it.
        throw EInvalidOperation(NoOneAnswers.arg(QStringLiteral("An input box")));
    }

private:
    IDQInputBoxes *FOld;
};

// The scripts' window layer with its modal loops refused.
class TToolFormsUi final : public DQForms::IDQFormsUi
{
public:
    // Inner is borrowed, not owned, so the installed layer has to outlive this wrapper.
    explicit TToolFormsUi(DQForms::IDQFormsUi *Inner) : FInner(Inner) {}
    std::unique_ptr<DQForms::IDQFormPeer> CreatePeer(DQForms::TCustomForm *Form) override
    {
        // Each peer is wrapped as well, because a form's modal loop is started on the peer and not
        // through this class.
        return std::make_unique<TModelessPeer>(FInner->CreatePeer(Form));
    }
    int32_t MessageDlg(const QString &Text, const QString &Caption, DQForms::TMsgDlgType Type,
                       DQForms::TMsgDlgButtons Buttons, int32_t X, int32_t Y) override
    {
        return FInner->MessageDlg(Text, Caption, Type, Buttons, X, Y);
    }
    bool InputQuery(const QString &Caption, const QString &Prompt, QString &Text) override
    {
        return FInner->InputQuery(Caption, Prompt, Text);
    }
    bool ExecuteDialog(DQForms::TCommonDialog *Dialog) override
    {
        // The class name tells the script's author which dialog was meant; for a TOpenDialog the
        // text begins "The dialog TOpenDialog waits for a person".
        throw EInvalidOperation(NoOneAnswers.arg(QStringLiteral("The dialog %1").arg(Dialog->ClassName())));
    }
    bool PrintImage(const QImage &, const QString &) override
    {
        throw EInvalidOperation(NoOneAnswers.arg(QStringLiteral("The print dialog")));
    }
    void ReleaseLater(DQForms::TCustomForm *Form) override { FInner->ReleaseLater(Form); }
    QSize ScreenSize() const override { return FInner->ScreenSize(); }

private:
    // Owns the real peer and passes everything on to it except ExecModal, which throws. Forms that
    // a script shows without a modal loop therefore work as usual.
    class TModelessPeer final : public DQForms::IDQFormPeer
    {
    public:
        explicit TModelessPeer(std::unique_ptr<DQForms::IDQFormPeer> Inner) : FPeer(std::move(Inner)) {}
        void SetCaption(const QString &Caption) override { FPeer->SetCaption(Caption); }
        QString Caption() const override { return FPeer->Caption(); }
        void SetBounds(const QRect &Bounds) override { FPeer->SetBounds(Bounds); }
        QRect Bounds() const override { return FPeer->Bounds(); }
        void SetColor(TColor Color) override { FPeer->SetColor(Color); }
        void SetVisible(bool Visible) override { FPeer->SetVisible(Visible); }
        bool Visible() const override { return FPeer->Visible(); }
        void ExecModal() override { throw EInvalidOperation(NoOneAnswers.arg(QStringLiteral("A modal form"))); }
        void SetModalResult(int32_t Result) override { FPeer->SetModalResult(Result); }
        QImage Grab() const override { return FPeer->Grab(); }

    private:
        std::unique_ptr<DQForms::IDQFormPeer> FPeer;
    };
    DQForms::IDQFormsUi *FInner;
};

// The preview's edit-page command on page Page (1-based) with the designer
// the preview opens: the events are played into it once it runs, then it
// is closed and the save question answered.
bool EditPageInPreview(TDQVirtualPreview *Viewer, int Page, const QList<TDQEventLine> &Events,
                       TDQDesignerAnswer Answer, QString &Error)
{
    TToolAnswerPrompts prompts(Answer);
    bool played = false;
    // Builds the designer in place of the class the preview would otherwise use. It captures this
    // function's locals by reference, so it must not be called after the function has returned;
    // the host scope below limits it to that time.
    const TDQDesignerClass playing = [&]() -> std::unique_ptr<TDQReportDesigner> {
        std::unique_ptr<TDQDesignSession> session = DQCreateDesignSession();
        session->SetPrompts(&prompts);
        auto *form = dynamic_cast<TDQDesignerForm *>(session->Window());
        // The timer can fire only when an event loop runs, which is after this function has handed
        // over the session. With form as its context it is dropped if the window is destroyed
        // first; played then stays false and the check after EditPage reports it.
        QTimer::singleShot(0, form, [form, &Events, &Error, &played] {
            played = true;
            form->resize(1000, 760);
            // Lets the new size take effect first, so that the events meet the final layout.
            QCoreApplication::processEvents();
            for (const TDQEventLine &e : Events)
                if (!DQPlayDesignerEvent(form, e, Error))
                    break;
            // Reached after a failed event too: the loop only breaks off, and the designer must
            // not stay open with nobody to close it.
            form->CloseWindow(1);
        });
        return session;
    };
    // Puts the playing designer into the window host, with the other entries as they were, until
    // the function returns.
    TDQWindowHostScope scope(DQWindowHostWith([&playing](TDQWindowHost &Host) { Host.DesignerClass = playing; }));
    Viewer->SetPage(Page);
    try {
        // The viewer's SetPage counts from 1 and EditPage from 0, so page 3 is passed here as 2.
        Viewer->EditPage(Page - 1);
    } catch (const Exception &e) {
        Error = e.Message();
    }
    // The first cause wins: an exception or a failed event is kept, then comes a designer that
    // never ran, and last the errors it showed in its own prompts.
    if (Error.isEmpty() && !played)
        Error = QStringLiteral("page %1 was not opened in the designer").arg(Page);
    if (Error.isEmpty() && !prompts.Errors.isEmpty())
        Error = prompts.Errors.join(u' ');
    return Error.isEmpty();
}

} // namespace

int DQToolPreview(const QStringList &Arguments)
{
    // Widgets need a QApplication; with a plain QCoreApplication the cast gives null and the
    // command stops before it creates a window.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return Fail(QStringLiteral("the preview needs the widget application"));
    TDQToolData data;
    QStringList Args = Arguments;
    QString error;
    // Takes --db and --query with their values out of Args, so the loop below never meets them.
    // Arguments stays whole for the comparison of sizes further down.
    if (!data.TakeOptions(Args, error)) {
        std::fprintf(stderr, "preview: %s\n", qPrintable(error));
        return 2;
    }
    QString file, grab, zoom, play, answer = QStringLiteral("yes"), save;
    int page = 1, editPage = 0;
    // The report's preview options: rulers in a unit, the margin outline.
    bool rulers = false, border = false, design = false;
    TDQUnitType rulerUnit = dqutScreenPixels;
    for (int i = 0; i < Args.size(); ++i) {
        const QString &a = Args[i];
        // An option that needs a value but stands last matches none of the branches for options
        // and falls through to the usage message.
        const bool hasValue = i + 1 < Args.size();
        if (a == QStringLiteral("--grab") && hasValue) {
            grab = Args[++i];
        } else if (a == QStringLiteral("--play") && hasValue) {
            play = Args[++i];
        } else if (a == QStringLiteral("--answer") && hasValue) {
            answer = Args[++i];
            if (answer != QStringLiteral("yes") && answer != QStringLiteral("no"))
                return PreviewUsage();
        } else if (a == QStringLiteral("--save") && hasValue) {
            save = Args[++i];
        } else if (a == QStringLiteral("--edit-page") && hasValue) {
            bool ok = false;
            editPage = Args[++i].toInt(&ok);
            // Pages count from 1 here, which leaves 0 free to mean that no page is to be edited.
            if (!ok || editPage < 1)
                return PreviewUsage();
        } else if (a == QStringLiteral("--zoom") && hasValue) {
            zoom = Args[++i];
        } else if (a == QStringLiteral("--rulers") && hasValue) {
            const QString unit = Args[++i];
            // The position in this list is cast to TDQUnitType, so the order has to follow that
            // enum: "mm" is found at 2 and becomes the unit with value 2.
            const QStringList units{QStringLiteral("px"), QStringLiteral("in"), QStringLiteral("mm"), QStringLiteral("thou")};
            if (!units.contains(unit))
                return PreviewUsage();
            rulers = true;
            rulerUnit = TDQUnitType(units.indexOf(unit));
        } else if (a == QStringLiteral("--border")) {
            border = true;
        } else if (a == QStringLiteral("--design")) {
            // The toolbar's design button (the report's preview buttons).
            design = true;
        } else if (a == QStringLiteral("--page") && hasValue) {
            bool ok = false;
            page = Args[++i].toInt(&ok);
            if (!ok)
                return PreviewUsage();
        } else if (!a.startsWith(QStringLiteral("--")) && file.isEmpty()) {
            file = a;
        } else {
            return PreviewUsage();
        }
    }
    // At least one of --grab and --save must be given, or the run would leave no result; --play
    // has nothing to play into without --edit-page.
    if (file.isEmpty() || (grab.isEmpty() && save.isEmpty()) || (!play.isEmpty() && editPage == 0))
        return PreviewUsage();
    QList<TDQEventLine> events;
    if (!play.isEmpty()) {
        // The events are read and parsed before the report is touched, so a mistake in them shows
        // up without waiting for a build.
        QFile f(play);
        if (!f.open(QIODevice::ReadOnly))
            return Fail(QStringLiteral("cannot read %1").arg(play));
        QString error;
        if (!DQParseEventScript(QString::fromUtf8(f.readAll()), events, error))
            return Fail(QStringLiteral("%1 %2").arg(play, error));
    }
    // Only the last suffix counts, in either case: "Sales.DQP" is a prepared report, while
    // "sales.dqp.bak" is taken for a template.
    const bool prepared = QFileInfo(file).suffix().compare(QStringLiteral("dqp"), Qt::CaseInsensitive) == 0;
    // A difference in size means that TakeOptions removed something. For "a.dqp --db x --grab y"
    // five arguments have shrunk to three.
    if (prepared && Args.size() != Arguments.size())
        return Fail(QStringLiteral("--db and --query need a template, not a prepared report"));

    // Both are declared before the report and so destroyed after it; a box raised while the report
    // or its window is being torn down still finds them in place.
    TToolMessageBoxes boxes;
    TToolInputBoxes inputs;
    TDQReport report;
    report.FShowErrorMsg = false;
    report.FShowProgress = false;
    // ShowReport is to come back while the window stays open, since the code after it has to find
    // the window and wait for the build.
    report.FModalPreview = false;
    report.PreviewOptions()->SetRulerVisible(rulers);
    report.PreviewOptions()->SetRulerUnit(rulerUnit);
    report.PreviewOptions()->SetDrawBorder(border);
    // The design button is one bit in a mask, added to the buttons the report already has.
    if (design) {
        // With the designer linked, as the program has it.
        report.FPreviewButtons |= 1u << dqpbDesign;
        DQInitReportUnit();
        DQRegisterDesigner();
        DQInstallWindowHost(DQProgramWindowHost());
    }
    if (editPage > 0) {
        // The preview's edit-page command needs the designer.
        DQInitReportUnit();
        DQRegisterDesigner();
        DQInstallWindowHost(DQProgramWindowHost());
        report.FModifyPrepared = true;
    }
    // Declared before the form: the form's scripts' windows go first.
    std::unique_ptr<TToolFormsUi> formsUi;
    // Filled only when a template is built. It goes before formsUi, so the window host stops
    // pointing at the wrapper before the wrapper is deleted.
    std::optional<TDQWindowHostScope> formsScope;
    std::unique_ptr<TDQPreviewForm> owned;
    TDQPreviewForm *form = nullptr;
    if (prepared) {
        try {
            if (!report.LoadPreparedReport(file))
                return Fail(report.ErrorMsg.isEmpty() ? QStringLiteral("cannot load %1").arg(file) : report.ErrorMsg);
        } catch (const Exception &e) {
            return Fail(e.Message());
        }
        owned = std::make_unique<TDQPreviewForm>();
        form = owned.get();
        // As the engine hands a window the report's preview options.
        form->Viewer()->Options()->Assign(report.PreviewOptions());
        // The options are assigned before this call, so that the window starts with the rulers and
        // border asked for.
        form->Execute(&report);
    } else {
        // As the program shows a report: the window first, the build inside
        // it from the engine's timer.
        if (!data.Open(error))
            return Fail(error);
        DQInitReportUnit();
        DQInstallReportUi();
        TToolFormsUi *forms = nullptr;
        // Read after the installation above, so the wrapper covers the layer then in force. If
        // there is none, forms stays null and the host keeps having none.
        if (DQForms::IDQFormsUi *installed = DQWindowHost().FormsUi) {
            formsUi = std::make_unique<TToolFormsUi>(installed);
            forms = formsUi.get();
        }
        formsScope.emplace(DQWindowHostWith([forms](TDQWindowHost &Host) { Host.FormsUi = forms; }));
        if (!report.LoadFromFile(file))
            return Fail(report.ErrorMsg.isEmpty() ? QStringLiteral("cannot load %1").arg(file) : report.ErrorMsg);
        report.ShowReport();
        // The report knows its preview only through a link; the form is the top-level window
        // around the link's control. If either cast fails, form is null and the command ends.
        auto *link = dynamic_cast<TDQPreviewLink *>(report.CurPreview());
        form = link ? dynamic_cast<TDQPreviewForm *>(link->Control()->window()) : nullptr;
        if (!form)
            return Fail(QStringLiteral("no preview window"));
        owned.reset(form);
        // A pending timer means the build has not begun, and Busy that it is running; both must be
        // over. WaitForMoreEvents sleeps until something happens instead of spinning.
        while (report.TimerPending() || report.Busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Only now can a build error be seen, because ShowReport returned before the build was
        // done.
        if (report.ErrorFlag)
            return Fail(report.ErrorMsg);
    }
    // The form is deleted by owned, so Qt must not delete it as well when it closes.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    // A fixed size, whatever position a preview was last closed at.
    form->setWindowState(Qt::WindowNoState);
    form->resize(1000, 760);
    // The new size has to be in force before the zoom is set, because the page width and whole
    // page zooms are worked out from the window.
    QCoreApplication::processEvents();
    TDQVirtualPreview *viewer = form->Viewer();
    if (zoom == QStringLiteral("width"))
        viewer->PageWidth();
    else if (zoom == QStringLiteral("whole"))
        viewer->OnePage();
    else if (!zoom.isEmpty())
        viewer->SetZoom(DQParseZoomText(zoom));
    if (editPage > 0) {
        // Checked here and not with the arguments, since the number of pages is known only after
        // the load or build.
        if (editPage > viewer->TotalPages())
            return Fail(QStringLiteral("no page %1; the report has %2").arg(editPage).arg(viewer->TotalPages()));
        QString error;
        if (!EditPageInPreview(viewer, editPage, events, answer == QStringLiteral("yes") ? dqanYes : dqanNo, error))
            return Fail(error);
    }
    // Set after the edit, which moves the viewer to the edited page; otherwise the picture could
    // show that page instead of the one asked for.
    viewer->SetPage(page);
    QCoreApplication::processEvents();
    // What a page's drawing told (its handler's failure is told once the
    // paint is over).
    QCoreApplication::processEvents();
    // Stops before anything is written, so a page whose drawing failed leaves neither a saved
    // report nor a picture.
    if (!boxes.Errors.isEmpty())
        return Fail(boxes.Errors.join(u'\n'));
    // Saving follows the edit, so the file is written from the pages as the designer left them.
    if (!save.isEmpty()) {
        try {
            report.SavePreparedReport(save);
        } catch (const Exception &e) {
            return Fail(e.Message());
        }
    }
    if (grab.isEmpty())
        return 0;
    // The picture is taken while the window is still shown, and only then is the window hidden.
    // The format is named in the save below, so OUT needs no .png suffix.
    const QPixmap image = form->grab();
    form->hide();
    if (!image.save(grab, "PNG"))
        return Fail(QStringLiteral("cannot write %1").arg(grab));
    return 0;
}
