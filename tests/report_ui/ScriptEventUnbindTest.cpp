// A script handler that clears its own event (the "run once" pattern) or
// binds it to another routine runs to its end on what it started with:
// its locals and var parameters outlive the binding it replaced, and the
// next firing reaches the new routine, or nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "report/bindings/FormsClasses.h"
#include "report/engine/Bands.h"
#include "report/engine/ReportUnit.h"
#include "report/interp/InterpreterUnit.h"
#include "report/interp/InterpreterVars.h"
#include "report/ui/Preview.h"
#include "report/ui/ReportUi.h"
#include "tests/report_ui/DialogFixture.h"
#include "tests/support/TemplateParts.h"

namespace {

class ScriptEventUnbind : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        AddReportUi();
        DQInitReportUnit();
    }
};

enum class TFire { Build, Idle, Click };

struct TUnbindCase
{
    const char *Name;
    const char *Params;  // the handler's parameter list
    const char *Bind;    // the event the main block binds
    const char *Event;   // the same event as the handler reaches it
    const char *VarLast; // what the handler leaves in its var parameter
    const char *Main;    // the main block after the binding
    TFire Fire;
};

// Each event fires twice: the first call clears or rebinds it while it
// runs, the second reaches what took its place.
const TUnbindCase UnbindCases[] = {
    {"band", "Sender: TObject", "Rows.OnBeforePrint", "Rows.OnBeforePrint", "", "", TFire::Build},
    {"memo", "Sender: TObject", "m1.OnBeforePrint", "m1.OnBeforePrint", "", "", TFire::Build},
    {"idle", "Sender: TObject; var Done: Boolean", "Application.OnIdle", "Application.OnIdle", "Done := True;", "",
     TFire::Idle},
    {"string list", "Sender: TObject", "L.OnChange", "L.OnChange", "",
     "L.Add('a');\n  L.Add('b');\n  L.OnChange := nil;\n  L.Free;", TFire::Build},
    // The clicked object is the prepared page's, bound as the template's.
    {"preview click", "View: TDQReportView; Button: Integer; Shift: TShiftState; var Modified: Boolean",
     "m1.OnPreviewClick", "View.OnPreviewClick", "Modified := False;", "", TFire::Click},
    {"form close", "Sender: TObject; var Action: TCloseAction", "F.OnClose", "F.OnClose", "Action := caHide;",
     "F.Close;\n  F.Close;\n  F.OnClose := nil;\n  F.Free;", TFire::Build},
};

QString UnbindScript(const TUnbindCase &C, const char *Replacement)
{
    return QStringLiteral("var Log: String; L: TStringList; F: TForm;\n"
                          "procedure Other(%1);\n"
                          "begin\n  Log := Log + 'other;';\nend;\n"
                          "procedure Handler(%1);\n"
                          "var k: Integer; s: String;\n"
                          "begin\n"
                          "  k := 1;\n  s := 'ran';\n"
                          "  %2 := %3;\n"
                          "  k := k + 1;\n  %4\n"
                          "  Log := Log + s + ' ' + IntToStr(k) + ';';\n"
                          "end;\n"
                          "begin\n"
                          "  Log := '';\n"
                          "  L := TStringList.Create;\n"
                          "  F := TForm.Create(nil);\n"
                          "  %5 := Handler;\n"
                          "  %6\n"
                          "end.")
        .arg(QLatin1String(C.Params), QLatin1String(C.Event), QLatin1String(Replacement), QLatin1String(C.VarLast),
             QLatin1String(C.Bind), QLatin1String(C.Main));
}

QString ScriptLog(TDQReport &R)
{
    TInterpreterVar *v = R.ScriptEngine()->Adapter()->SrcVarList().FindVar(QString(), QStringLiteral("Log"));
    return v ? v->Value.AsString() : QStringLiteral("<none>");
}

void ClickFirstMemo(TDQReport &R)
{
    TDQVirtualPreview p;
    p.resize(500, 500);
    p.show();
    p.Connect(&R);
    QApplication::processEvents();
    p.SetZoom(100);
    // The page (378 pixels) is 10 pixels down, centred across; the band
    // starts at the 10 mm (38 pixel) margins, the text 1 mm in.
    const QPointF at((p.DrawPanel()->width() - 378) / 2 + 38 + 24, 10 + 38 + 8);
    p.DrawPanel()->repaint();
    for (int i = 0; i < 2; ++i) {
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(p.DrawPanel(), &move);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(p.DrawPanel(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(p.DrawPanel(), &release);
    }
}

} // namespace

TEST_F(ScriptEventUnbind, AHandlerThatClearsOrRebindsItsEventRunsToItsEnd)
{
    DQForms::TApplication *app = DQForms::TApplication::Instance();
    for (const TUnbindCase &c : UnbindCases)
        for (const char *replacement : {"nil", "Other"}) {
            SCOPED_TRACE(std::string(c.Name) + " := " + replacement);
            TDQReport r;
            r.FShowErrorMsg = false;
            TDQReportPage *page = templateparts::AddPage(r);
            auto *rows = templateparts::AddBand<TDQBandMasterData>(page, QStringLiteral("Rows"), 0);
            rows->SetDataSetName(QStringLiteral("2"));
            templateparts::AddMemo(page, rows, QStringLiteral("m1"), QStringLiteral("Row [_DQ_Line]"));
            r.Script()->SetText(UnbindScript(c, replacement));
            ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
            // Both rows printed, whatever the handler did to its event.
            EXPECT_EQ(templateparts::Texts(r).toStdString(), "Row 1,Row 2");
            if (c.Fire == TFire::Idle) {
                for (int i = 0; i < 2; ++i) {
                    app->ArmIdle();
                    app->LoopIdle();
                }
                app->FOnIdle = {};
            } else if (c.Fire == TFire::Click) {
                ClickFirstMemo(r);
            }
            const std::string expected = std::string("ran 2;") + (replacement[0] == 'O' ? "other;" : "");
            EXPECT_EQ(ScriptLog(r).toStdString(), expected);
        }
}
