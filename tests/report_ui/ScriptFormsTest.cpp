// The scripts' forms on real windows: the dialog page's window as a
// script's TForm, a script form's title-bar close running the form's close
// events, and a form shown modally by a script while the preview builds,
// which neither re-enters the build nor leaves it waiting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>
#include <ctime>

#include "platform/core/Settings.h"
#include "report/bindings/FormsClasses.h"
#include "report/engine/DQReport.h"
#include "report/engine/ReportUnit.h"
#include "report/ui/DialogPageForm.h"
#include "report/ui/Preview.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/ReportUi.h"
#include "tests/report_ui/DialogFixture.h"
#include "tests/support/TemplateParts.h"

namespace {

class ScriptFormsTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        AddReportUi();
        DQInitReportUnit();
        SetRegistryFileName(Dir.filePath(QStringLiteral("reg.ini")));
    }
    void TearDown() override
    {
        SetRegistryFileName(QString());
        DialogTest::TearDown();
    }
    QTemporaryDir Dir;
};

QWidget *ScriptFormWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("ScriptForm") && w->isVisible())
            return w;
    return nullptr;
}

// Native handlers: the receiver (nothing here), then the event's own
// parameters.
void ScriptFormsKeepOpen(TObject *, TObject *, bool &CanClose) { CanClose = false; }
void ScriptFormsFree(TObject *, TObject *, DQForms::TCloseAction &Action) { Action = DQForms::caFree; }
int ScriptFormsHides = 0;
void ScriptFormsHidden(TObject *, TObject *) { ++ScriptFormsHides; }

// The processor time this process has used, in seconds.
double ScriptFormsCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

template <class F>
TMethod ScriptFormsHandler(F *Code)
{
    return TMethod{reinterpret_cast<void (*)()>(Code), nullptr};
}

TEST_F(ScriptFormsTest, TheDialogPagesWindowIsTheScriptsForm)
{
    TDQDialogPageForm page;
    page.SetProperties(QStringLiteral("查询"), clWhite, 3, 0, 40, 30, 300, 200);
    auto *form = dynamic_cast<DQForms::TForm *>(page.FormObject());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(page.FormObject(), form);
    EXPECT_EQ(form->Caption(), QStringLiteral("查询"));
    EXPECT_EQ(form->Left(), 40);
    EXPECT_EQ(form->Width(), 300);
    // What a script's Form.Caption, Form.Left and Form.Height do.
    SetStrProp(form, QStringLiteral("Caption"), QStringLiteral("运单查询"));
    SetOrdProp(form, QStringLiteral("Left"), 120);
    SetOrdProp(form, QStringLiteral("Height"), 150);
    TDQForm *w = page.Form();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("运单查询"));
    EXPECT_EQ(w->pos(), QPoint(120, 30));
    // A fixed-size page keeps a fixed size, the new one.
    EXPECT_EQ(w->size(), QSize(300, 150));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    // A modal result from the script's form closes the shown window.
    w->show();
    form->SetModalResult(DQForms::mrOk);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(page.ModalResult(), mrOk);
}

int ScriptFormsQueries = 0, ScriptFormsCloses = 0;
// Refuses the first question; the first OnClose keeps the window open.
void ScriptFormsRefuseOnce(TObject *, TObject *, bool &CanClose) { CanClose = ++ScriptFormsQueries > 1; }
void ScriptFormsKeepOnce(TObject *, TObject *, DQForms::TCloseAction &Action)
{
    if (++ScriptFormsCloses == 1)
        Action = DQForms::caNone;
}

// The dialog page's own modal loop asks the script's form before it ends:
// a result from a button and the title bar's close alike.
TEST_F(ScriptFormsTest, TheDialogPagesModalLoopAsksTheFormsCloseEvents)
{
    TDQDialogPageForm page;
    page.SetProperties(QStringLiteral("查询"), clWhite, 3, 0, 40, 30, 300, 200);
    auto *form = dynamic_cast<DQForms::TForm *>(page.FormObject());
    ASSERT_NE(form, nullptr);
    form->FOnCloseQuery = ScriptFormsHandler(&ScriptFormsRefuseOnce);
    form->FOnClose = ScriptFormsHandler(&ScriptFormsKeepOnce);
    ScriptFormsQueries = ScriptFormsCloses = 0;
    QStringList steps;
    QTimer::singleShot(0, [&] {
        form->SetModalResult(DQForms::mrOk); // refused by OnCloseQuery
        steps << QStringLiteral("ok %1 %2").arg(page.Form()->isVisible()).arg(page.ModalResult());
        page.Form()->close(); // kept by OnClose
        steps << QStringLiteral("close %1 %2").arg(page.Form()->isVisible()).arg(page.ModalResult());
        form->SetModalResult(DQForms::mrYes);
    });
    EXPECT_EQ(page.ShowModal(), mrYes);
    EXPECT_EQ(steps, (QStringList{QStringLiteral("ok 1 0"), QStringLiteral("close 1 0")}));
    EXPECT_EQ(ScriptFormsQueries, 3);
    EXPECT_EQ(ScriptFormsCloses, 2);
    EXPECT_FALSE(page.Form()->isVisible());
}

TEST_F(ScriptFormsTest, TitleBarCloseRunsTheFormsCloseEvents)
{
    auto *form = new DQForms::TForm;
    TObjectRef<DQForms::TForm> ref(form);
    form->SetCaption(QStringLiteral("脚本窗体"));
    form->Show();
    QPointer<QWidget> window = ScriptFormWindow();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("脚本窗体"));

    form->FOnCloseQuery = ScriptFormsHandler(&ScriptFormsKeepOpen);
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(form->Visible());

    form->FOnCloseQuery = nullptr;
    window->close();
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(ref);

    // caFree: the form and its window go once the event loop runs.
    form->Show();
    form->FOnClose = ScriptFormsHandler(&ScriptFormsFree);
    window->close();
    EXPECT_TRUE(ref);
    QApplication::processEvents();
    EXPECT_FALSE(ref);
    EXPECT_TRUE(window.isNull());
}

// A modal form hides when its loop ends, closed from the title bar or
// given a modal result, and its OnHide runs each time.
TEST_F(ScriptFormsTest, AModalFormsOnHideRunsWhenItsLoopEnds)
{
    DQForms::TForm form;
    form.FOnHide = ScriptFormsHandler(&ScriptFormsHidden);
    ScriptFormsHides = 0;
    QTimer::singleShot(0, [] {
        if (QWidget *w = ScriptFormWindow())
            w->close();
    });
    EXPECT_EQ(form.ShowModal(), DQForms::mrCancel);
    EXPECT_EQ(ScriptFormsHides, 1);
    EXPECT_FALSE(form.Visible());

    QTimer::singleShot(0, [&form] { form.SetModalResult(DQForms::mrOk); });
    EXPECT_EQ(form.ShowModal(), DQForms::mrOk);
    EXPECT_EQ(ScriptFormsHides, 2);
    form.FOnHide = nullptr;
}

// An idle handler that re-captions a shown form and says it is done runs
// once for the loop's going idle, not again for what its own change set
// off: over two seconds with nothing from outside the process stays near
// no processor time.
TEST_F(ScriptFormsTest, AnIdleHandlerThatChangesAFormLetsTheProgramIdle)
{
    TDQReport r;
    r.FShowErrorMsg = false;
    r.FShowProgress = false;
    templateparts::Band<TDQBandReportTitle>(templateparts::AddPage(r), "T", 0, "运单");
    DQForms::TApplication *app = DQForms::TApplication::Instance();
    app->SetHint(QString());
    r.Script()->SetText(QStringLiteral("var f: TForm; n: Integer;\n"
                                       "procedure Idle(Sender: TObject; var Done: Boolean);\n"
                                       "begin\n"
                                       "  n := n + 1;\n"
                                       "  f.Caption := 'idle ' + IntToStr(n);\n"
                                       "  f.Width := 200 + n mod 2;\n"
                                       "  Application.Hint := IntToStr(n);\n"
                                       "  Done := True;\n"
                                       "end;\n"
                                       "begin\n"
                                       "  f := TForm.Create(nil);\n"
                                       "  f.Show;\n"
                                       "  Application.OnIdle := Idle;\n"
                                       "end."));
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    ASSERT_NE(ScriptFormWindow(), nullptr);
    QEventLoop loop;
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    const double before = ScriptFormsCpuSeconds();
    loop.exec();
    const double used = ScriptFormsCpuSeconds() - before;
    const int calls = app->Hint().toInt();
    app->FOnIdle = nullptr;
    app->SetHint(QString());
    DQForms::TScreen *screen = DQForms::TScreen::Instance();
    for (int32_t i = screen->CustomFormCount() - 1; i >= 0; --i)
        if (screen->CustomForms(i)->Caption().startsWith(u"idle"))
            delete screen->CustomForms(i);
    EXPECT_GE(calls, 1);
    EXPECT_LE(calls, 10);
    EXPECT_LT(used, 0.4) << calls << " idle calls";
}

TEST_F(ScriptFormsTest, AModalScriptFormDuringAPreviewBuildDoesNotReenterTheBuild)
{
    TDQReport r;
    r.FShowErrorMsg = true;
    r.FShowProgress = false;
    r.FModalPreview = true;
    templateparts::Band<TDQBandReportTitle>(templateparts::AddPage(r), "T", 0, "运单");
    // The build puts the template back as it was, so the script keeps its
    // record (each run, then the answer) in the application's hint.
    DQForms::TApplication *app = DQForms::TApplication::Instance();
    app->SetHint(QString());
    r.Script()->SetText(QStringLiteral("var f: TForm;\n"
                                       "begin\n"
                                       "  Application.Hint := Application.Hint + 'run;';\n"
                                       "  f := TForm.Create(nil);\n"
                                       "  f.Caption := '确认';\n"
                                       "  Application.Hint := Application.Hint + IntToStr(f.ShowModal) + ';';\n"
                                       "  f.Free;\n"
                                       "end."));
    // While the script's form is up, the user asks for the build again
    // (from the preview and directly), then confirms the form; once the
    // build has ended the preview is closed.
    bool sawForm = false, reentered = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (ScriptFormWindow() && !sawForm) {
            sawForm = true;
            reentered = r.PrepareReport();
            r.ShowReport();
            DQForms::TScreen::Instance()->ActiveCustomForm()->SetModalResult(DQForms::mrOk);
            return;
        }
        if (sawForm && !r.Busy())
            if (auto *link = dynamic_cast<TDQPreviewLink *>(r.CurPreview()))
                link->Control()->window()->close();
    });
    user.start(10);
    r.ShowReport();
    user.stop();
    EXPECT_TRUE(sawForm);
    EXPECT_FALSE(reentered);
    EXPECT_EQ(app->Hint(), QStringLiteral("run;1;"));
    app->SetHint(QString());
    EXPECT_FALSE(r.FErrorFlag) << r.FErrorMsg.toStdString();
    EXPECT_EQ(r.EndPages()->Count(), 1);
    EXPECT_TRUE(Ui.BoxTexts.isEmpty()) << Ui.BoxTexts.join(u'\n').toStdString();
}

// A template's script sets Application.OnIdle and shows a modal form: the
// program's own loop calls the handler (again while it leaves Done false)
// without the script calling HandleMessage. The form's close handler
// fails when the title bar closes it: the error goes to OnException, no
// message box.
TEST_F(ScriptFormsTest, TheProgramsLoopCallsTheIdleAndExceptionHandlers)
{
    TDQReport r;
    r.FShowErrorMsg = true;
    r.FShowProgress = false;
    templateparts::Band<TDQBandReportTitle>(templateparts::AddPage(r), "T", 0, "运单");
    DQForms::TApplication *app = DQForms::TApplication::Instance();
    app->SetHint(QString());
    r.Script()->SetText(QStringLiteral("var f: TForm; n: Integer;\n"
                                       "procedure Idle(Sender: TObject; var Done: Boolean);\n"
                                       "begin\n  n := n + 1;\n  Done := n >= 3;\n"
                                       "  if n = 3 then Application.Hint := Application.Hint + 'idle;';\nend;\n"
                                       "procedure Closing(Sender: TObject; var Action: TCloseAction);\n"
                                       "begin\n  raise Exception.Create('boom');\nend;\n"
                                       "procedure Failed(Sender: TObject; E: Exception);\n"
                                       "begin\n"
                                       "  Application.Hint := Application.Hint + 'caught ' + E.Message + ';';\n"
                                       "  f.ModalResult := mrCancel;\n"
                                       "end;\n"
                                       "begin\n"
                                       "  f := TForm.Create(nil);\n"
                                       "  f.OnClose := Closing;\n"
                                       "  Application.OnIdle := Idle;\n"
                                       "  Application.OnException := Failed;\n"
                                       "  f.ShowModal;\n"
                                       "  Application.OnIdle := nil;\n"
                                       "  Application.OnException := nil;\n"
                                       "  f.OnClose := nil;\n"
                                       "  f.Free;\n"
                                       "end."));
    // The user closes the form from its title bar once the idle handler
    // has had its turns; a form still up much later is closed so that a
    // failure cannot hang the run.
    int ticks = 0;
    bool closed = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget *w = ScriptFormWindow();
        if (!w)
            return;
        if (!closed && app->Hint().contains(u"idle;")) {
            closed = true;
            w->close();
        } else if (++ticks > 1000)
            DQForms::TScreen::Instance()->ActiveCustomForm()->SetModalResult(DQForms::mrAbort);
    });
    user.start(10);
    EXPECT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    user.stop();
    EXPECT_EQ(app->Hint(), QStringLiteral("idle;caught boom;"));
    app->SetHint(QString());
    EXPECT_FALSE(app->FOnIdle);
    EXPECT_TRUE(Ui.BoxTexts.isEmpty()) << Ui.BoxTexts.join(u'\n').toStdString();
}

} // namespace
