// A click's script handler that lets events through (Application.
// ProcessMessages in a loop) while the user works the preview's toolbar:
// nothing rebuilds, reloads or prints the pages under the running handler
// (a rebuild recompiles the very script the handler runs in); the handler
// ends as written, and the toolbar works again once it has.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTimer>

#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/ReportUnit.h"
#include "report/interp/InterpreterUnit.h"
#include "report/interp/InterpreterVars.h"
#include "report/ui/PageSetup.h"
#include "report/ui/Preview.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/ReportUi.h"
#include "tests/report_ui/DialogFixture.h"
#include "tests/support/TemplateParts.h"

namespace {

class PreviewClickRebuild : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        AddReportUi();
        DQInitReportUnit();
    }
    static QString ScriptVar(TDQReport &r, const char *Name)
    {
        TInterpreterVar *v = r.ScriptEngine()->Adapter()->SrcVarList().FindVar(QString(), QLatin1String(Name));
        return v ? v->Value.AsString() : QStringLiteral("<none>");
    }
    static TDQPreviewForm *FormOf(TDQReport &r)
    {
        auto *link = dynamic_cast<TDQPreviewLink *>(r.CurPreview());
        return link ? dynamic_cast<TDQPreviewForm *>(link->Control()->window()) : nullptr;
    }
};

} // namespace

TEST_F(PreviewClickRebuild, TheToolbarWaitsForAClickHandlerThatPumpsEvents)
{
    auto r = std::make_unique<TDQReport>();
    r->FShowErrorMsg = true;
    r->FShowProgress = false;
    r->FModalPreview = false;
    TDQReportPage *page = templateparts::AddPage(*r);
    auto *band = templateparts::AddBand<TDQBandMasterData>(page, QStringLiteral("M"), 0);
    band->SetDataSetName(QStringLiteral("1"));
    templateparts::AddMemo(page, band, QStringLiteral("Row"), QStringLiteral("Row [_DQ_Line]"), 1);
    r->Script()->SetText("var Log: String;\n"
                         "procedure PC(View: TDQReportView; Button: Integer; Shift: TShiftState; var Modified: Boolean);\n"
                         "var i: Integer;\n"
                         "begin\n"
                         "  Log := Log + 'in;';\n"
                         "  for i := 1 to 20 do\n"
                         "    Application.ProcessMessages;\n"
                         "  Log := Log + View.Name + ';';\n"
                         "end;\n"
                         "begin\n"
                         "  Log := '';\n"
                         "  Row.OnPreviewClick := PC;\n"
                         "end.");
    r->ShowReport();
    QPointer<TDQPreviewForm> form = FormOf(*r);
    ASSERT_TRUE(form);
    while (r->TimerPending() || r->Busy())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_FALSE(r->ErrorFlag) << r->ErrorMsg.toStdString();
    TDQVirtualPreview *v = form->Viewer();
    int setups = 0;
    v->OnRunPageSetup = [&](TDQPageSetupForm &f) {
        ++setups;
        f.PageSetting()->SetValue(0, 25.0);
        return true;
    };
    Ui.FileAnswer = true;
    Ui.FileName = QStringLiteral("/nonexistent/x.dqp");
    v->DrawPanel()->repaint();
    TDQView *row = nullptr;
    for (TDQView *o : r->EndPages()->Pages(0)->CachePage()->Objects())
        if (!o->FIsBand)
            row = o;
    ASSERT_NE(row, nullptr);

    // While the handler runs: page setup (confirmed), save, open, print
    // and design from the toolbar, and a refresh.
    bool tried = false;
    QTimer::singleShot(0, form, [&] {
        tried = true;
        EXPECT_TRUE(r->OutsideScriptRunning());
        for (const char *name : {"btnPageSetup", "btnSave", "btnOpen", "btnPrint", "btnDesign"}) {
            QAction *a = form->findChild<QAction *>(QString::fromLatin1(name));
            ASSERT_NE(a, nullptr) << name;
            a->trigger();
        }
        EXPECT_FALSE(v->DlgPageSetup());
        v->RefreshReport();
        v->ToggleDrillDown(row);
    });
    EXPECT_TRUE(v->ObjectClicked(row, 0, Qt::LeftButton, Qt::NoModifier));
    EXPECT_TRUE(tried);
    EXPECT_EQ(ScriptVar(*r, "Log").toStdString(), "in;Row;");
    EXPECT_EQ(setups, 0);
    EXPECT_TRUE(Ui.FileStarts.isEmpty()) << Ui.FileStarts.join(u'|').toStdString();
    EXPECT_EQ(r->EndPages()->Pages(0)->FmmMarginLeft, 10000);
    EXPECT_TRUE(Ui.BoxTexts.isEmpty()) << Ui.BoxTexts.join(u'\n').toStdString();

    // The handler has ended: page setup rebuilds with the new margin (the
    // main block ran again).
    form->findChild<QAction *>(QStringLiteral("btnPageSetup"))->trigger();
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(r->EndPages()->Pages(0)->FmmMarginLeft, 25000);
    EXPECT_EQ(ScriptVar(*r, "Log").toStdString(), "");
    form->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}
