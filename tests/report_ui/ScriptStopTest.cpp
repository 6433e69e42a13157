// A template's script that never ends, in the main block or in an event,
// stopped by the user through the real windows: closing the preview the
// build runs in (modeless and modal; the waybill print goes this way) and
// Cancel in the progress window. The windows get their events while the
// script runs; the build ends with the stop error and no message box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/core/Settings.h"
#include "platform/core/StringTable.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/ReportUnit.h"
#include "report/ui/Preview.h"
#include "platform/widgets/SpeedButton.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/ProgressForm.h"
#include "report/ui/ReportUi.h"
#include "tests/support/TemplateParts.h"
#include "tests/report_ui/DialogFixture.h"

namespace {

class ScriptStop : public DialogTest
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
    // Three rows whose script loops for ever, in the main block or in the
    // band's OnBeforePrint; the variable InLoop turns 1 when the loop begins.
    static std::unique_ptr<TDQReport> Looping(bool Event)
    {
        auto r = std::make_unique<TDQReport>();
        r->FShowErrorMsg = true;
        r->FShowProgress = false;
        TDQReportPage *page = templateparts::AddPage(*r);
        TDQBand *m = templateparts::Band<TDQBandMasterData>(page, "M", 0, "[_DQ_Line]");
        m->SetDataSetName("3");
        r->ReportDictionary()->Variables()->Add(QStringLiteral("InLoop"), Variant(0));
        if (Event) {
            m->GetEventPropVars()->SetVariable(QStringLiteral("OnBeforePrint"), Variant(QStringLiteral("Event")));
            r->Script()->SetText("procedure Event(Sender: TObject);\nbegin\n  InLoop := 1;\n  while True do ;\nend;\nbegin\nend.");
        } else {
            r->Script()->SetText("var i: Integer;\nbegin\n  i := 0;\n  InLoop := 1;\n  while True do i := i + 1;\nend.");
        }
        return r;
    }
    static bool InLoop(TDQReport &r)
    {
        const TDQVariables *vars = r.ReportDictionary()->Variables();
        const auto *item = static_cast<const TDQVariableItem *>(vars->Items(vars->IndexOf(QStringLiteral("InLoop"))));
        return r.Busy() && item->Value().AsInteger() == 1;
    }
    static TDQPreviewForm *FormOf(TDQReport &r)
    {
        auto *link = dynamic_cast<TDQPreviewLink *>(r.CurPreview());
        return link ? dynamic_cast<TDQPreviewForm *>(link->Control()->window()) : nullptr;
    }
    static TDQProgressForm *VisibleProgressForm()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = dynamic_cast<TDQProgressForm *>(w); f && f->isVisible())
                return f;
        return nullptr;
    }
    // The stopped build's outcome.
    void ExpectStopped(TDQReport &r)
    {
        EXPECT_FALSE(r.Busy());
        EXPECT_TRUE(r.FTerminated);
        EXPECT_TRUE(r.ErrorMsg.contains(QStringLiteral("User break"))) << r.ErrorMsg.toStdString();
        EXPECT_TRUE(Ui.BoxTexts.isEmpty()) << Ui.BoxTexts.join(u'\n').toStdString();
    }
    QTemporaryDir Dir;
};

} // namespace

TEST_F(ScriptStop, ClosingThePreviewStopsTheScriptAndThenCloses)
{
    for (const bool modal : {false, true}) {
        for (const bool event : {false, true}) {
            SCOPED_TRACE(std::string(modal ? "modal" : "modeless") + (event ? ", event" : ", main block"));
            Ui.BoxTexts.clear();
            auto r = Looping(event);
            r->FModalPreview = modal;
            // The user closes the window once the script runs: the timer
            // only fires because the running script lets events through.
            bool closedWhileRunning = false;
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, [&] {
                TDQPreviewForm *form = FormOf(*r);
                if (!form || !InLoop(*r) || closedWhileRunning)
                    return;
                closedWhileRunning = true;
                form->close();
                EXPECT_TRUE(form->isVisible());
            });
            closer.start(10);
            r->ShowReport();
            QPointer<TDQPreviewForm> form = FormOf(*r);
            // Modeless: the build starts from the caller's loop (the closer
            // keeps events coming).
            while (r->TimerPending() || r->Busy() || !form.isNull()) {
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            closer.stop();
            EXPECT_TRUE(closedWhileRunning);
            EXPECT_TRUE(form.isNull());
            EXPECT_EQ(r->CurPreview(), nullptr);
            ExpectStopped(*r);
        }
    }
}

TEST_F(ScriptStop, EscapeInThePreviewStopsTheScriptAndTheWindowStays)
{
    auto r = Looping(true);
    r->FModalPreview = false;
    QTimer escaper;
    QObject::connect(&escaper, &QTimer::timeout, [&] {
        if (TDQPreviewForm *form = FormOf(*r); form && InLoop(*r)) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(form, &esc);
        }
    });
    escaper.start(10);
    r->ShowReport();
    QPointer<TDQPreviewForm> form = FormOf(*r);
    while (r->TimerPending())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    escaper.stop();
    ExpectStopped(*r);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->Viewer()->PrepareReportFlag());
    form->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST_F(ScriptStop, CancelInTheProgressWindowStopsTheScript)
{
    for (const bool event : {false, true}) {
        SCOPED_TRACE(event ? "event" : "main block");
        Ui.BoxTexts.clear();
        auto r = Looping(event);
        r->FShowProgress = true;
        // The window shows while the script runs, even before the first
        // page, and its Cancel gets through.
        bool clicked = false;
        QTimer canceller;
        QObject::connect(&canceller, &QTimer::timeout, [&] {
            if (TDQProgressForm *f = VisibleProgressForm(); f && InLoop(*r) && !clicked) {
                clicked = true;
                f->btnCancel->click();
            }
        });
        canceller.start(10);
        EXPECT_FALSE(r->PrepareReport());
        canceller.stop();
        EXPECT_TRUE(clicked);
        ExpectStopped(*r);
        // The window went with the build.
        EXPECT_EQ(r->ProgressForm(), nullptr);
        EXPECT_EQ(VisibleProgressForm(), nullptr);
    }
}

// A script run by a click in the preview, after the build, loops for ever:
// Escape reaches it as it reaches a build's script, the click ends without
// a message box, and the window stays (the first Escape stops the script;
// it does not close the window under it).
TEST_F(ScriptStop, EscapeStopsAClickHandlerThatNeverEnds)
{
    auto r = std::make_unique<TDQReport>();
    r->FShowErrorMsg = true;
    r->FShowProgress = false;
    r->FModalPreview = false;
    TDQReportPage *page = templateparts::AddPage(*r);
    templateparts::Band<TDQBandMasterData>(page, "M", 0, "[_DQ_Line]")->SetDataSetName("1");
    r->ReportDictionary()->Variables()->Add(QStringLiteral("InLoop"), Variant(0));
    r->Script()->SetText("procedure Click(View: TObject; Button: Integer; Shift: TShiftState; var Modified: Boolean);\n"
                         "begin\n  InLoop := 1;\n  while True do ;\nend;\n"
                         "begin\n  CurReport.OnObjectClick := Click;\nend.");
    r->ShowReport();
    QPointer<TDQPreviewForm> form = FormOf(*r);
    ASSERT_TRUE(form);
    while (r->TimerPending() || r->Busy())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_TRUE(r->FOnObjectClick) << r->ErrorMsg.toStdString();
    const TDQVariables *vars = r->ReportDictionary()->Variables();
    const auto *inLoop = static_cast<const TDQVariableItem *>(vars->Items(vars->IndexOf(QStringLiteral("InLoop"))));
    bool escaped = false;
    QTimer escaper;
    QObject::connect(&escaper, &QTimer::timeout, [&] {
        if (form && !escaped && inLoop->Value().AsInteger() == 1) {
            escaped = true;
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(form, &esc);
        }
    });
    escaper.start(10);
    TDQVirtualPreview *v = form->Viewer();
    v->DrawPanel()->repaint();
    TDQEndPage *p = r->EndPages()->Pages(0);
    ASSERT_NE(p->CachePage(), nullptr);
    // The row's text: a click on it runs the handler (which never ends).
    TDQView *text = nullptr;
    for (TDQView *o : p->CachePage()->Objects())
        if (!o->FIsBand)
            text = o;
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(v->ObjectClicked(text, 0, Qt::LeftButton, Qt::NoModifier));
    escaper.stop();
    EXPECT_TRUE(escaped);
    EXPECT_FALSE(r->OutsideScriptRunning());
    EXPECT_TRUE(Ui.BoxTexts.isEmpty()) << Ui.BoxTexts.join(u'\n').toStdString();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    form->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

// A script run while the prepared pages print (OnBeginPrintPage) loops for
// ever: Cancel in the print's progress window stops it as it stops a
// build's script; the print reports failure, with no message box, and
// leaves no file behind.
TEST_F(ScriptStop, CancelStopsAPrintPageHandlerThatNeverEnds)
{
    auto r = std::make_unique<TDQReport>();
    r->FShowErrorMsg = true;
    r->FShowProgress = false;
    TDQReportPage *page = templateparts::AddPage(*r);
    templateparts::Band<TDQBandMasterData>(page, "M", 0, "[_DQ_Line]")->SetDataSetName("1");
    r->ReportDictionary()->Variables()->Add(QStringLiteral("InLoop"), Variant(0));
    r->Script()->SetText("procedure Printing(Canvas: TCanvas; PrintRect: Variant; kx, ky: Double);\n"
                         "begin\n  InLoop := 1;\n  while True do ;\nend;\n"
                         "begin\n  CurReport.OnBeginPrintPage := Printing;\nend.");
    ASSERT_TRUE(r->PrepareReport()) << r->ErrorMsg.toStdString();
    ASSERT_TRUE(r->FOnBeginPrintPage);
    r->FShowProgress = true;
    const TDQVariables *vars = r->ReportDictionary()->Variables();
    const auto *inLoop = static_cast<const TDQVariableItem *>(vars->Items(vars->IndexOf(QStringLiteral("InLoop"))));
    const QString file = Dir.filePath(QStringLiteral("stopped.pdf"));
    r->GetPrinter()->SetFileName(file);
    bool clicked = false;
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        if (TDQProgressForm *f = VisibleProgressForm(); f && inLoop->Value().AsInteger() == 1 && !clicked) {
            clicked = true;
            f->btnCancel->click();
        }
    });
    canceller.start(10);
    EXPECT_FALSE(r->PrintPreparedReport(QString(), 1, dqppAll, false));
    canceller.stop();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(r->FTerminated);
    EXPECT_TRUE(Ui.BoxTexts.isEmpty()) << Ui.BoxTexts.join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(VisibleProgressForm(), nullptr);
}

// The report's OnBeginPrintPage, run while the preview paints its page,
// never ends (or fails): the user's stop reaches it as it reaches a build's
// script (Escape in the window, a click on its exit button, or the stop
// flag the progress window's Cancel sets), the paint finishes with the page's
// objects, the page display says the handler was stopped (a failure gets
// one message box), the handler is not run again on the next paints, and
// the window is usable again: Escape now closes it.
TEST_F(ScriptStop, APrintPageHandlerRunByThePreviewsPaintCanBeStopped)
{
    enum How { EscapeKey, ExitButton, StopFlag, Fails };
    const struct
    {
        const char *Name;
        How Stop;
    } cases[] = {
        {"Escape in the window", EscapeKey},
        {"a click on the exit button", ExitButton},
        {"the stop flag", StopFlag},
        {"a handler that fails", Fails},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Ui.BoxTexts.clear();
        auto r = std::make_unique<TDQReport>();
        r->FShowErrorMsg = true;
        r->FShowProgress = false;
        r->FModalPreview = false;
        TDQReportPage *page = templateparts::AddPage(*r);
        templateparts::Band<TDQBandMasterData>(page, "M", 0, "[_DQ_Line]")->SetDataSetName("3");
        r->ReportDictionary()->Variables()->Add(QStringLiteral("InLoop"), Variant(0));
        r->ReportDictionary()->Variables()->Add(QStringLiteral("Entered"), Variant(0));
        const QString body = c.Stop == Fails ? QStringLiteral("  raise Exception.Create('no ink');\n")
                                             : QStringLiteral("  InLoop := 1;\n  while True do ;\n");
        r->Script()->SetText(QStringLiteral("procedure Printing(Canvas: TCanvas; PrintRect: Variant; kx, ky: Double);\n"
                                            "begin\n  Entered := Entered + 1;\n") +
                             body + QStringLiteral("end;\nbegin\n  CurReport.OnBeginPrintPage := Printing;\nend."));
        const TDQVariables *vars = r->ReportDictionary()->Variables();
        auto value = [vars](const char *Name) {
            return static_cast<const TDQVariableItem *>(vars->Items(vars->IndexOf(QString::fromLatin1(Name))))
                ->Value()
                .AsInteger();
        };
        bool stopped = false;
        QTimer stopper;
        QObject::connect(&stopper, &QTimer::timeout, [&] {
            TDQPreviewForm *form = FormOf(*r);
            if (!form || stopped || value("InLoop") != 1)
                return;
            stopped = true;
            if (c.Stop == EscapeKey) {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(form, &esc);
            } else if (c.Stop == ExitButton) {
                QWidget *button = form->Button(QStringLiteral("BtnExit"));
                ASSERT_NE(button, nullptr);
                const QPointF at(button->width() / 2.0, button->height() / 2.0);
                QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                                  Qt::NoModifier);
                QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton,
                                    Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(button, &press);
                QApplication::sendEvent(button, &release);
            } else {
                r->RequestStop();
            }
        });
        stopper.start(10);
        r->ShowReport();
        QPointer<TDQPreviewForm> form = FormOf(*r);
        ASSERT_TRUE(form);
        while (r->TimerPending() || r->Busy())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ASSERT_TRUE(r->FOnBeginPrintPage) << r->ErrorMsg.toStdString();
        TDQVirtualPreview *v = form->Viewer();
        // The paint runs the handler, unless one before it did already.
        v->DrawPanel()->repaint();
        EXPECT_EQ(stopped, c.Stop != Fails);
        EXPECT_EQ(value("Entered"), 1);
        EXPECT_FALSE(r->OutsideScriptRunning());
        EXPECT_TRUE(v->PageScriptHalted());
        EXPECT_EQ(v->PageScriptStopped(), c.Stop != Fails);
        // The page's objects were drawn all the same.
        EXPECT_NE(r->EndPages()->Pages(0)->CachePage(), nullptr);
        QApplication::processEvents();
        if (c.Stop == Fails) {
            ASSERT_EQ(Ui.BoxTexts.size(), 1);
            EXPECT_TRUE(Ui.BoxTexts[0].contains(QStringLiteral("no ink"))) << Ui.BoxTexts[0].toStdString();
        } else {
            EXPECT_TRUE(Ui.BoxTexts.isEmpty()) << Ui.BoxTexts.join(u'\n').toStdString();
            EXPECT_TRUE(v->StatusText(0).contains(DQLoadStr(47214))) << v->StatusText(0).toStdString();
        }
        // Painted again: the handler stays halted, and says nothing more.
        v->DrawPanel()->repaint();
        v->DrawPanel()->update();
        QApplication::processEvents();
        EXPECT_EQ(value("Entered"), 1);
        EXPECT_EQ(Ui.BoxTexts.size(), c.Stop == Fails ? 1 : 0);
        stopper.stop();
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->isVisible());
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(form, &esc);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(form.isNull());
    }
}

// Find draws the pages as they are painted, the handler too: the same stop
// ends a handler that never ends there, and Find goes on through the page.
TEST_F(ScriptStop, FindStopsAPrintPageHandlerThatNeverEnds)
{
    auto r = std::make_unique<TDQReport>();
    r->FShowErrorMsg = false;
    r->FShowProgress = false;
    TDQReportPage *page = templateparts::AddPage(*r);
    templateparts::Band<TDQBandMasterData>(page, "M", 0, "Row [_DQ_Line]")->SetDataSetName("2");
    r->ReportDictionary()->Variables()->Add(QStringLiteral("InLoop"), Variant(0));
    r->Script()->SetText("procedure Printing(Canvas: TCanvas; PrintRect: Variant; kx, ky: Double);\n"
                         "begin\n  InLoop := 1;\n  while True do ;\nend;\n"
                         "begin\n  CurReport.OnBeginPrintPage := Printing;\nend.");
    ASSERT_TRUE(r->PrepareReport()) << r->ErrorMsg.toStdString();
    const TDQVariables *vars = r->ReportDictionary()->Variables();
    const auto *inLoop = static_cast<const TDQVariableItem *>(vars->Items(vars->IndexOf(QStringLiteral("InLoop"))));
    // Never shown, so never painted: only Find runs the handler.
    TDQVirtualPreview v;
    v.Connect(r.get());
    bool stopped = false;
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (!stopped && inLoop->Value().AsInteger() == 1) {
            stopped = true;
            r->RequestStop();
        }
    });
    stopper.start(10);
    v.FFindStr = QStringLiteral("ROW 2");
    EXPECT_TRUE(v.FindNext());
    stopper.stop();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(v.PageScriptStopped());
    EXPECT_FALSE(r->OutsideScriptRunning());
    EXPECT_TRUE(Ui.BoxTexts.isEmpty()) << Ui.BoxTexts.join(u'\n').toStdString();
}
