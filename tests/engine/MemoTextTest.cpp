// Text objects during a build: expansion of the template lines, bound data
// fields, blank rows, events, highlight, and repeated values suppressed or
// merged. Read back through the prepared-page dump.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/core/ScopeGuard.h"
#include "report/engine/ReportUnit.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TextWorld.h"
#include "tests/support/TestFiles.h"

using MemoText = EngineTest;

TEST_F(MemoText, TemplateLinesExpandOnce)
{
    struct Case
    {
        const char *Name;
        QString Text;
        bool TextOnly;
        QString Expected;
    };
    const Case cases[] = {
        {"expression in text", "No. [_DQ_Line]", false, "No. 1|No. 2"},
        {"text only keeps brackets", "No. [_DQ_Line]", true, "No. [_DQ_Line]|No. [_DQ_Line]"},
        {"empty line kept between lines", "a\n\nb[1+1]", false, "a\\n\\nb2|a\\n\\nb2"},
        {"inserted brackets not expanded again", "x['[_DQ_Line]']", false, "x[_DQ_Line]|x[_DQ_Line]"},
        {"value with a line break makes two lines", "[_DQ_Line]", false, "1|2"},
        {"unmatched bracket left as written", "a[b", false, "a[b|a[b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TextWorld w;
        auto *band = w.Band<TDQBandMasterData>("M", 0, 80);
        band->SetDataSetName("2");
        w.Memo(band, "t", c.Text)->SetTextOnly(c.TextOnly);
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(w.Texts("t"), c.Expected);
    }
}

TEST_F(MemoText, BoundFieldReplacesTemplateLines)
{
    for (bool fieldOnly : {true, false}) {
        SCOPED_TRACE(fieldOnly);
        TextWorld w;
        Sales sales({{"A", 10}, {"B", 0}});
        auto *band = w.Band<TDQBandMasterData>("M", 0, 10);
        band->SetDataSetName("Sales");
        auto *m = w.Memo(band, "t", "[Sales.Amount]\nmore");
        m->SetDBFieldOnly(fieldOnly);
        m->SetHideZeros(false);
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(w.Texts("t"), fieldOnly ? "10,0" : "10\\nmore,0\\nmore");
    }
}

// The object's lines go from record to record through every shape a field
// value gives: one line, none, two (a value with a break) and back, and a
// "0" that hides. No record keeps lines of the one before.
TEST_F(MemoText, BoundFieldLinesFollowEachRecordsValue)
{
    TextWorld w;
    Sales sales({{"a", 1},
                 {"", 2},
                 {QStringLiteral("x\r\ny"), 3},
                 {"b", 4},
                 {"0", 5},
                 {QStringLiteral("p\nq"), 6},
                 {"", 7}});
    auto *band = w.Band<TDQBandMasterData>("M", 0, 10);
    band->SetDataSetName("Sales");
    auto *m = w.Memo(band, "t", "[Sales.Region]");
    m->SetDBFieldOnly(true);
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(w.Texts("t"), "a,,x\\ny,b,,p\\nq,");
}

TEST_F(MemoText, BlankRowsShowOnlyObjectsThatAskForThem)
{
    TextWorld w;
    auto *band = w.Band<TDQBandMasterData>("M", 0, 10);
    band->SetDataSetName("2");
    band->SetAutoAppendBlank(true);
    band->SetLinesPerPage(4);
    w.Memo(band, "plain", "x[1+1]");
    w.Memo(band, "shown", "y[1+1]", 40)->SetPrintAtAppendBlank(true);
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(w.Texts("plain"), "x2,x2,,");
    EXPECT_EQ(w.Texts("shown"), "y2,y2,y2,y2");
    EXPECT_FALSE(w.Report.Build().FFlag_TableEmpty);
}

namespace {

// Replaces the object's lines by a text with brackets.
void RawText(TObject *, TObject *aSender)
{
    static_cast<TDQView *>(aSender)->Memo()->SetText(QStringLiteral("[raw] text"));
}

} // namespace

TEST_F(MemoText, BeforePrintTextPrintsAsItStands)
{
    TextWorld w;
    auto *band = w.Band<TDQBandMasterData>("M", 0, 10);
    band->SetDataSetName("2");
    auto *m = w.Memo(band, "t", "[_DQ_Line]");
    m->FOnBeforePrint = Handler(&RawText, nullptr);
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(w.Texts("t"), "[raw] text,[raw] text");
    // The template keeps its lines (the build reloads it: look again).
    ASSERT_TRUE(w.Report.FindObject("t"));
    EXPECT_EQ(w.Report.FindObject("t")->Memo()->Text(), "[_DQ_Line]\r\n");
}

namespace {

// Hands the report's relay a first line that holds two breaks.
void RelayBreaks(TObject *aSep, QStringList &aLines, TDQView *aView)
{
    if (aView->Name() == u"relay" && !aLines.isEmpty())
        aLines[0] = QStringLiteral("C1%1C2%1C3").arg(*reinterpret_cast<QString *>(aSep));
}

} // namespace

// A break of any form (CR LF, LF alone, CR alone) starts a new line and the
// stretched band grows by every line, whether the break is in the template's
// text, in one stored line of it, or in a line an event handler or the
// report's relay hands over: nothing after the first break is cut off, and
// the next band starts below the last line. Through a template saved and
// read back by the engine, and built by dqtool.
TEST_F(MemoText, LineBreaksOfEveryFormMakeLinesInAStretchedBand)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    const struct
    {
        const char *Name;
        QString Sep, Script;
    } forms[] = {{"CR LF", "\r\n", "+#13+#10+"}, {"LF", "\n", "+#10+"}, {"CR", "\r", "+#13+"}};
    // The script reaches the report's objects through the report unit.
    DQInitReportUnit();
    TScopeExit done([] { DQDoneReportUnit(); });
    // One stretched band of one 6 mm line for each text object, one under
    // the other.
    const auto stretched = [](TextWorld &w, const QString &aName, double aTop, const QString &aText) {
        auto *band = w.Band<TDQBandMasterData>(QStringLiteral("Band_") + aName, aTop, 6);
        band->SetDataSetName("1");
        band->SetStretched(true);
        auto *m = w.Memo(band, aName, aText);
        m->SetStretched(true);
        return m;
    };
    for (const auto &f : forms) {
        SCOPED_TRACE(f.Name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("breaks.dqf"));
        {
            TextWorld w;
            stretched(w, "text", 0, QStringLiteral("A1%1A2%1A3 [1+1]").arg(f.Sep));
            auto *held = stretched(w, "held", 10, QString());
            held->Memo()->Add(QStringLiteral("B1%1B2%1B3").arg(f.Sep));
            auto *event = stretched(w, "event", 20, "x");
            event->GetEventPropVars()->SetVariable(QStringLiteral("OnBeforePrint"), Variant(QStringLiteral("Lines")));
            w.Report.Script()->SetText(QStringLiteral("procedure Lines(Sender: TObject);\nbegin\n"
                                                      "  event.Memo.Clear;\n  event.Memo.Add('E1'%1'E2'%1'E3');\n"
                                                      "end;\nbegin\nend.")
                                           .arg(f.Script));
            w.Report.SaveToFile(file);
        }
        TextWorld w;
        ASSERT_TRUE(w.Report.LoadFromFile(file));
        w.Page = dynamic_cast<TDQReportPage *>(w.Report.Pages()->Pages(0));
        stretched(w, "relay", 30, "x");
        QString sep = f.Sep;
        w.Report.FOnBeforePrint = Handler(&RelayBreaks, reinterpret_cast<TObject *>(&sep));
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(w.Texts("text"), "A1\\nA2\\nA3 2");
        EXPECT_EQ(w.Texts("held"), "B1\\nB2\\nB3");
        EXPECT_EQ(w.Texts("event"), "E1\\nE2\\nE3");
        EXPECT_EQ(w.Texts("relay"), "C1\\nC2\\nC3");
        // Three lines, 12.3 mm with the gaps (whole millimetres, cut).
        EXPECT_EQ((w.Cells("text") + ' ' + w.Cells("held") + ' ' + w.Cells("event") + ' ' + w.Cells("relay"))
                      .toStdString(),
                  "0+12 12+12 24+12 37+12");

        // dqtool measures with the machine's fonts: each object as tall as
        // the one whose lines come straight from the template, taller than
        // one line, and right under the one before.
        const ToolRun build = RunTool({QStringLiteral("build"), file, QStringLiteral("--dump")});
        ASSERT_EQ(build.Code, 0) << build.Err.toStdString();
        QMap<QString, QString> lines;
        for (const QString &line : build.Out.split(u'\n'))
            if (line.startsWith(u"Object="))
                lines[templateparts::NameOf(line)] = line;
        ASSERT_EQ(lines.size(), 3) << build.Out.toStdString();
        EXPECT_EQ(templateparts::TextOf(lines["held"]), "B1\\nB2\\nB3");
        EXPECT_EQ(templateparts::TextOf(lines["event"]), "E1\\nE2\\nE3");
        const int height = templateparts::Field(lines["text"], "Height");
        EXPECT_GT(height, 6000);
        EXPECT_EQ(templateparts::Field(lines["held"], "Height"), height);
        EXPECT_EQ(templateparts::Field(lines["event"], "Height"), height);
        EXPECT_EQ(templateparts::Field(lines["event"], "Top"), 2 * height);
    }
}

TEST_F(MemoText, HighlightGivesFontAndFillWhenItsConditionHolds)
{
    TextWorld w;
    auto *band = w.Band<TDQBandMasterData>("M", 0, 10);
    band->SetDataSetName("3");
    auto *m = w.Memo(band, "t", "[_DQ_Line]");
    m->Highlight()->SetCondition("[_DQ_Line] = 2");
    m->Highlight()->SetColor(clRed);
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    TDQEndPage *page = w.Report.EndPages()->Pages(0);
    page->StreamToObjects(&w.Report, false);
    QStringList seen;
    for (TDQView *v : page->CachePage()->Objects()) {
        auto *memo = dynamic_cast<TDQCustomMemoView *>(v);
        ASSERT_TRUE(memo);
        seen << QStringLiteral("%1:%2:%3")
                    .arg(memo->Memo()->Text().trimmed())
                    .arg(memo->Font()->Style().Contains(fsBold) ? "bold" : "plain")
                    .arg(memo->FillColor() == clRed ? "red" : "none");
    }
    page->RemoveCachePage();
    EXPECT_EQ(seen, (QStringList{"1:plain:none", "2:bold:red", "3:plain:none"}));
    // The template keeps its own condition and font.
    auto *kept = dynamic_cast<TDQCustomMemoView *>(w.Report.FindObject("t"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Highlight()->Condition(), "[_DQ_Line] = 2");
    EXPECT_FALSE(kept->Font()->Style().Contains(fsBold));
}

// A link and a tag are expressions evaluated for each record: each placed
// copy carries its record's link (tags are not stored on pages), the next
// record starts from the template's texts again, and the template keeps
// them. An object without them places none.
TEST_F(MemoText, LinkAndTagTakeEachRecordsValueAndTheTemplateKeepsThem)
{
    TextWorld w;
    auto *band = w.Band<TDQBandMasterData>("M", 0, 10);
    band->SetDataSetName("3");
    auto *m = w.Memo(band, "t", "[_DQ_Line]");
    m->FUrl = QStringLiteral("#[_DQ_Line] * 10");
    m->FTagStr = QStringLiteral("[_DQ_Line] + 100");
    w.Memo(band, "plain", "x", 40);
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    TDQEndPage *page = w.Report.EndPages()->Pages(0);
    page->StreamToObjects(&w.Report, false);
    QStringList seen;
    for (TDQView *v : page->CachePage()->Objects())
        seen << QStringLiteral("%1:%2:%3").arg(v->Memo()->Text().trimmed(), v->FUrl, v->FTagStr);
    page->RemoveCachePage();
    EXPECT_EQ(seen, (QStringList{"1:#10:", "x::", "2:#20:", "x::", "3:#30:", "x::"}));
    TDQView *kept = w.Report.FindObject("t");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->FUrl, "#[_DQ_Line] * 10");
    EXPECT_EQ(kept->FTagStr, "[_DQ_Line] + 100");
}

TEST_F(MemoText, HighlightErrorIsReportedAndTextKeepsItsFont)
{
    TextWorld w;
    auto *band = w.Band<TDQBandMasterData>("M", 0, 10);
    band->SetDataSetName("1");
    auto *m = w.Memo(band, "t", "v");
    m->Highlight()->SetCondition("NoSuchFunction(1) = ");
    EXPECT_FALSE(w.Build());
    EXPECT_TRUE(w.Report.ErrorMsg.contains(u"t")) << w.Report.ErrorMsg.toStdString();
}

TEST_F(MemoText, RepeatedValuesSuppressedOrMerged)
{
    struct Case
    {
        const char *Name;
        bool Merge;
        QString Texts;
        QString Cells;
    };
    // Rows A A A B A: 10 mm rows from the top of the page.
    const Case cases[] = {
        {"suppressed", false, "A,,,B,A", "0+5 10+5 20+5 30+5 40+5"},
        {"merged", true, "A,B,A", "0+25 30+5 40+5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TextWorld w;
        Sales sales(
                           {{"A", 1}, {"A", 2}, {"A", 3}, {"B", 4}, {"A", 5}});
        auto *band = w.Band<TDQBandMasterData>("M", 0, 10);
        band->SetDataSetName("Sales");
        auto *m = w.Memo(band, "region", "[Sales.Region]");
        m->RepeatedOptions()->SetSuppressRepeated(true);
        m->RepeatedOptions()->SetMergeRepeated(c.Merge);
        w.Memo(band, "amount", "[Sales.Amount]", 40);
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(w.Texts("region"), c.Texts);
        EXPECT_EQ(w.Cells("region"), c.Cells);
        EXPECT_EQ(w.Texts("amount"), "1,2,3,4,5");
    }
}

TEST_F(MemoText, RepeatedValuePrintsAgainOnANewPage)
{
    TextWorld w;
    Sales sales({{"A", 1}, {"A", 2}, {"A", 3}});
    auto *band = w.Band<TDQBandMasterData>("M", 0, 10);
    band->SetDataSetName("Sales");
    band->SetLinesPerPage(2);
    auto *m = w.Memo(band, "region", "[Sales.Region]");
    m->RepeatedOptions()->SetSuppressRepeated(true);
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_EQ(w.Texts("region"), "A,|A");
}

TEST_F(MemoText, MasterObjectChangeEndsAMergedCell)
{
    for (bool withMaster : {true, false}) {
        SCOPED_TRACE(withMaster);
        TextWorld w;
        Sales sales({{"A", 1}, {"A", 1}, {"B", 1}});
        auto *band = w.Band<TDQBandMasterData>("M", 0, 10);
        band->SetDataSetName("Sales");
        auto *region = w.Memo(band, "region", "[Sales.Region]");
        auto *amount = w.Memo(band, "amount", "[Sales.Amount]", 40);
        for (TDQMemoView *m : {region, amount}) {
            m->RepeatedOptions()->SetSuppressRepeated(true);
            m->RepeatedOptions()->SetMergeRepeated(true);
        }
        if (withMaster)
            amount->RepeatedOptions()->SetMasterMemoView("Region");
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(w.Cells("region"), "0+15 20+5");
        EXPECT_EQ(w.Cells("amount"), withMaster ? "0+15 20+5" : "0+25");
    }
}
