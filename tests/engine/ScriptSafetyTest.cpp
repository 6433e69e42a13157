// A template's script cannot break the report it runs in: freeing what the
// script did not make is a script error that leaves the template whole,
// the objects a script makes outlive the build (the events of the pages
// drawn and clicked afterwards still reach them) and go with the next build
// or the report, and a script that never ends stops when the user stops the
// build.
#include <gtest/gtest.h>

#include <QTimer>

#include "platform/core/Stream.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/ReportUnit.h"
#include "report/interp/InterpreterUnit.h"
#include "report/interp/ScriptValues.h"
#include "report/model/Variables.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

namespace {

using templateparts::AddPage;

QByteArray SafetyTemplateBytes(TDQReport &r)
{
    TMemoryStream s;
    r.SaveToStream(&s);
    return QByteArray(static_cast<const char *>(s.Memory()), int(s.Size()));
}

// "Orders": page "Page1" with the master band "M" over three rows, its
// text object "Memo1" showing the row number; Script is the report's
// script, and with Event set, procedure "Event" is the band's OnBeforePrint.
void MakeReport(TDQReport &r, const QString &Script, bool Event)
{
    r.SetName(QStringLiteral("Orders"));
    TDQReportPage *page = AddPage(r);
    page->SetName(QStringLiteral("Page1"));
    TDQBand *m = templateparts::AddBand<TDQBandMasterData>(page, QStringLiteral("M"), 0);
    templateparts::AddMemo(page, m, QStringLiteral("Memo1"), QStringLiteral("[_DQ_Line]"));
    m->SetDataSetName(QStringLiteral("3"));
    if (Event)
        m->GetEventPropVars()->SetVariable(QStringLiteral("OnBeforePrint"), Variant(QStringLiteral("Event")));
    r.Script()->SetText(Script);
}

// The script as the band's event, or as the main block.
QString ScriptWith(const QString &Statements, bool Event)
{
    if (Event)
        return QStringLiteral("procedure Event(Sender: TObject);\nbegin\n  %1\nend;\nbegin\nend.").arg(Statements);
    return QStringLiteral("begin\n  %1\nend.").arg(Statements);
}

// The object a script variable of the report's program refers to.
TObject *ScriptObject(TDQReport &r, const QString &Name)
{
    TInterpreterVar *v = r.ScriptEngine()->Adapter()->SrcVarList().FindVar(QString(), Name);
    return v ? V2O(v->Value) : nullptr;
}

} // namespace

class ScriptSafety : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        DQInitReportUnit();
    }
};

TEST_F(ScriptSafety, FreeingWhatTheScriptDidNotMakeIsAScriptError)
{
    struct Case
    {
        const char *Statement;
        const char *Class;
    } cases[] = {
        {"Memo1.Free;", "TDQMemoView"},
        {"M.Free;", "TDQBandMasterData"},
        {"Page1.Free;", "TDQReportPage"},
        {"CurReport.Free;", "TDQReport"},
        {"Self.Free;", "TDQReport"},
        // Through a variable, after the script made an object of its own.
        {"o := DQCreateObject(0, ''); o := Memo1; o.Free;", "TDQMemoView"},
    };
    for (const bool event : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.Statement) + (event ? " in an event" : " in the main block"));
            TDQReport r;
            r.FShowErrorMsg = false;
            MakeReport(r, QStringLiteral("var o: TObject;\n") + ScriptWith(c.Statement, event), event);
            const QByteArray before = SafetyTemplateBytes(r);
            EXPECT_FALSE(r.PrepareReport());
            EXPECT_TRUE(r.ErrorMsg.contains(QStringLiteral("Cannot free '%1'").arg(c.Class)))
                << r.ErrorMsg.toStdString();
            EXPECT_EQ(SafetyTemplateBytes(r), before);
            ASSERT_NE(r.FindObject("Memo1"), nullptr);
            ASSERT_NE(r.FindObject("M"), nullptr);
            // The template still builds.
            r.Script()->Clear();
            ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
            EXPECT_EQ(templateparts::DumpTexts(r, "Memo1").toStdString(), "1,2,3");
        }
    }

    // The event's sender is the band.
    TDQReport r;
    r.FShowErrorMsg = false;
    MakeReport(r, ScriptWith("Sender.Free;", true), true);
    EXPECT_FALSE(r.PrepareReport());
    EXPECT_TRUE(r.ErrorMsg.contains(QStringLiteral("Cannot free 'TDQBandMasterData'"))) << r.ErrorMsg.toStdString();
    EXPECT_NE(r.FindObject("M"), nullptr);
}

TEST_F(ScriptSafety, ObjectsTheScriptMakesLiveUntilTheNextBuildOrTheReportGoes)
{
    // Made in the main block and used by every event; made in every event;
    // made, placed on the page and then refused to Free; made and freed.
    const QString script = QStringLiteral("var Kept, Last, Placed: TObject;\n"
                                          "procedure Event(Sender: TObject);\n"
                                          "var o: TObject;\n"
                                          "begin\n"
                                          "  M.Visible := Kept <> nil;\n"
                                          "  Last := DQCreateObject(0, '');\n"
                                          "  o := DQCreateBand(3);\n"
                                          "  o.Free;\n"
                                          "end;\n"
                                          "begin\n"
                                          "  Kept := DQCreateObject(0, '');\n"
                                          "  Placed := DQCreateObject(0, '');\n"
                                          "  Placed.ParentPage := Page1;\n"
                                          "end.");
    TObjectRef<TObject> kept, last;
    {
        TDQReport r;
        r.FShowErrorMsg = false;
        MakeReport(r, script, true);
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        EXPECT_EQ(templateparts::DumpTexts(r, "Memo1").toStdString(), "1,2,3");
        // The loose ones are still there for the events that fire after
        // the build; the placed one went with the template it was placed in.
        kept = ScriptObject(r, "Kept");
        last = ScriptObject(r, "Last");
        EXPECT_TRUE(kept);
        EXPECT_TRUE(last);
        EXPECT_EQ(ScriptObject(r, "Placed"), nullptr);
        // One from the main block and one from each of the three events.
        EXPECT_EQ(r.ScriptEngine()->ScriptObjects().Count(), 4);
        EXPECT_EQ(r.Pages()->Pages(0)->Objects().size(), 2);

        // The next build starts without them, and makes its own.
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        EXPECT_FALSE(kept);
        EXPECT_FALSE(last);
        kept = ScriptObject(r, "Kept");
        EXPECT_TRUE(kept);
        EXPECT_EQ(r.Pages()->Pages(0)->Objects().size(), 2);
    }
    // They go with the report.
    EXPECT_FALSE(kept);

    TDQReport r;
    r.FShowErrorMsg = false;
    MakeReport(r, script, true);
    // A placed object is the page's: the script may not free it.
    r.Script()->SetText("var o: TObject;\nbegin\n  o := DQCreateObject(0, '');\n  o.ParentPage := Page1;\n"
                        "  o.Free;\nend.");
    EXPECT_FALSE(r.PrepareReport());
    EXPECT_TRUE(r.ErrorMsg.contains(QStringLiteral("Cannot free 'TDQMemoView'"))) << r.ErrorMsg.toStdString();
    EXPECT_EQ(r.Pages()->Pages(0)->Objects().size(), 2);
}

// The user's stop reaches a script that never ends: the hook lets the
// pending events run, the stop request among them, and the script ends
// with "User break". The build fails without a message box, and the
// template is as it was.
TEST_F(ScriptSafety, AScriptThatNeverEndsStopsWhenTheUserStops)
{
    const char *loops[] = {
        "while True do ;",
        "repeat until False;",
        "while True do begin end;",
        // An except part cannot swallow the stop.
        "while True do try while True do ; except end;",
        "try while True do ; finally while True do ; end;",
    };
    for (const bool event : {false, true}) {
        for (const char *loop : loops) {
            SCOPED_TRACE(std::string(loop) + (event ? " in an event" : " in the main block"));
            TDQReport r;
            r.FShowErrorMsg = true;
            // The variable InLoop turns 1 as the loop begins.
            r.ReportDictionary()->Variables()->Add(QStringLiteral("InLoop"), Variant(0));
            MakeReport(r, ScriptWith(QStringLiteral("InLoop := 1;\n  ") + QLatin1String(loop), event), event);
            const QByteArray before = SafetyTemplateBytes(r);
            // The user stops once the script runs its loop: a stop that
            // came sooner (a busy machine reaching the band's event late)
            // would end the build before the script.
            QTimer stopper;
            QObject::connect(&stopper, &QTimer::timeout, [&r, &stopper] {
                const TDQVariables *vars = r.ReportDictionary()->Variables();
                const auto *inLoop = static_cast<const TDQVariableItem *>(vars->Items(vars->IndexOf(QStringLiteral("InLoop"))));
                if (inLoop->Value().AsInteger() == 1) {
                    stopper.stop();
                    r.RequestStop();
                }
            });
            stopper.start(10);
            EXPECT_FALSE(r.PrepareReport());
            stopper.stop();
            EXPECT_TRUE(r.FTerminated);
            EXPECT_TRUE(r.ErrorMsg.contains(QStringLiteral("User break"))) << r.ErrorMsg.toStdString();
            EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Messages.join("\n").toStdString();
            EXPECT_EQ(SafetyTemplateBytes(r), before);
            // The next build starts afresh.
            r.Script()->SetText(ScriptWith("M.Visible := True;", event));
            ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
            EXPECT_EQ(templateparts::DumpTexts(r, "Memo1").toStdString(), "1,2,3");
        }
    }
}

// The report's own stop (STOPREPORT) and a stop between builds leave a
// running script alone.
TEST_F(ScriptSafety, OnlyTheUsersStopBreaksAScript)
{
    TDQReport r;
    r.FShowErrorMsg = false;
    MakeReport(r,
               "var n: Integer;\n"
               "procedure Event(Sender: TObject);\n"
               "begin\n"
               "  STOPREPORT;\n"
               "  n := n + 1;\n"
               "end;\n"
               "begin\n"
               "  n := 0;\n"
               "end.",
               true);
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    TInterpreterVar *n = r.ScriptEngine()->Adapter()->SrcVarList().FindVar(QString(), "n");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Value.AsInteger(), 1);

    // Outside a build a stop request is not the script's business.
    r.RequestStop();
    TStringList source;
    source.SetText("program Report;\nvar i: Integer;\nbegin\n  for i := 1 to 1000 do ;\nend.");
    r.ScriptEngine()->SetPas(&source);
    EXPECT_NO_THROW(r.ScriptEngine()->Run());
}
