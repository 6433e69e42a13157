// The report's answers to expressions: system variables, the order in which
// names are looked up, dotted object paths, plain unknown names, the value
// relay of text objects (hide zeros, display formats) and the error record.
#include <gtest/gtest.h>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/engine/ReportUnit.h"
#include "report/model/MemoView.h"
#include "report/model/ResourceManager.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TextWorld.h"

namespace {

Variant Value(TDQReport &r, const QString &Name)
{
    Variant v;
    EXPECT_TRUE(r.GetValue(Name, v)) << Name.toStdString();
    return v;
}

TDQMemoView *HooksMemo(TDQReport &r, const QString &Name)
{
    TDQReportPage *page = static_cast<TDQReportPage *>(r.Pages()->Pages(0));
    auto *m = new TDQMemoView();
    m->SetParentPage(page);
    m->SetName(Name);
    m->FmmLeft = 12000;
    return m;
}

} // namespace

using ReportHooks = EngineTest;

TEST_F(ReportHooks, SystemVariables)
{
    TDQReport master, r;
    r.Build().FMasterReport = &master;
    master.Build().FPageNo = 6;
    master.Build().FStartPageNo = 2;
    master.Build().FTotalPages = 9;
    master.Build().FPrepareDateTime = 41998.75; // 2014-12-25 18:00
    TDQBandMasterData band;
    band.Run().FPositions[0] = 7;
    band.Run().FPositions[1] = 31;
    r.Build().FCurrentBand = &band;
    r.Build().FCurrentValue = Variant(QStringLiteral("shown"));
    struct Case
    {
        const char *Name;
        Variant Expected;
    } cases[] = {
        {"_DQ_Page", Variant(5)},        {"_dq_page", Variant(5)},          {"_DQ_TotalPages", Variant(9)},
        {"_DQ_Line", Variant(7)},        {"_DQ_Column", Variant(7)},        {"_DQ_LineThough", Variant(31)},
        {"_DQ_Date", Variant::FromDate(41998)}, {"_DQ_Time", Variant::FromDate(0.75)},
        {"_DQ_DateTime", Variant::FromDate(41998.75)}, {"Value", Variant(QStringLiteral("shown"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Variant v;
        ASSERT_TRUE(r.IsGetSystemVariables(QLatin1String(c.Name), v));
        EXPECT_EQ(v.Type(), c.Expected.Type());
        EXPECT_EQ(VarToStr(v), VarToStr(c.Expected));
    }
    Variant v;
    EXPECT_FALSE(r.IsGetSystemVariables(QStringLiteral("_DQ_Nothing"), v));
    EXPECT_FALSE(r.IsGetSystemVariables(QStringLiteral("Page"), v));
    // Without a band the line counters read 0.
    r.Build().FCurrentBand = nullptr;
    ASSERT_TRUE(r.IsGetSystemVariables(QStringLiteral("_DQ_Line"), v));
    EXPECT_EQ(VarToStr(v), QStringLiteral("0"));
}

TEST_F(ReportHooks, NamesInTheirOrder)
{
    TDQReport r;
    r.Pages()->AddReportPage();
    HooksMemo(r, QStringLiteral("Memo1"));
    r.Dictionary()->Variables()->SetVariable(QStringLiteral("Shared"), Variant(QStringLiteral("dictionary")));
    r.Dictionary()->Variables()->SetVariable(QStringLiteral("Sum"), Variant(QStringLiteral("[Count] + 1")));
    r.Dictionary()->Variables()->GetItem(r.Dictionary()->Variables()->IndexOfName(QStringLiteral("Sum")))
        ->SetIsExpression(true);
    r.Dictionary()->Variables()->SetVariable(QStringLiteral("Count"), Variant(41));
    DQVariables()->SetVariable(QStringLiteral("Shared"), Variant(QStringLiteral("process")));
    DQVariables()->SetVariable(QStringLiteral("Both"), Variant(QStringLiteral("process")));
    r.Variables()->SetVariable(QStringLiteral("Both"), Variant(QStringLiteral("report")));
    r.Variables()->SetVariable(QStringLiteral("Own"), Variant(QStringLiteral("report")));

    EXPECT_EQ(VarToStr(Value(r, QStringLiteral("Shared"))), QStringLiteral("dictionary"));
    EXPECT_EQ(VarToStr(Value(r, QStringLiteral("Sum"))), QStringLiteral("42"));
    EXPECT_EQ(VarToStr(Value(r, QStringLiteral("Both"))), QStringLiteral("process"));
    EXPECT_EQ(VarToStr(Value(r, QStringLiteral("own"))), QStringLiteral("report"));
    // A dotted path reads an object's property; a name without "." is no path.
    Variant left;
    ASSERT_TRUE(r.GetIntrpValue(QStringLiteral("Memo1.Left"), left));
    EXPECT_FALSE(left.IsEmpty());
    EXPECT_EQ(VarToStr(Value(r, QStringLiteral("memo1.left"))), VarToStr(left));
    EXPECT_FALSE(r.GetIntrpValue(QStringLiteral("Memo1"), left));
    EXPECT_FALSE(r.GetIntrpValue(QStringLiteral("Nobody.Left"), left));
    // An expression as a name is evaluated.
    EXPECT_EQ(VarToStr(Value(r, QStringLiteral("Count * 2"))), QStringLiteral("82"));
    // An unknown plain name: a function without arguments, else null, or
    // its bracketed text while broken variables are kept; the name is
    // parsed once, never in a loop.
    EXPECT_EQ(VarToStr(Value(r, QStringLiteral("PAGE#"))), VarToStr(Value(r, QStringLiteral("PAGE#"))));
    EXPECT_TRUE(Value(r, QStringLiteral("NoSuchThing")).IsNull());
    r.Build().FNeedAddBreakedVariable = true;
    EXPECT_EQ(VarToStr(Value(r, QStringLiteral("NoSuchThing"))), QStringLiteral("[NOSUCHTHING]"));
    EXPECT_TRUE(r.Build().SubValue.isEmpty());
    EXPECT_FALSE(r.ErrorFlag);

    DQVariables()->DeleteByName(QStringLiteral("Shared"));
    DQVariables()->DeleteByName(QStringLiteral("Both"));
}

TEST_F(ReportHooks, NamesBeyondAsciiKeepTheirCase)
{
    // Only a to z fold: 'ä' and 'Ä' are two variables, and a name with a
    // letter of another alphabet is found as written.
    TDQReport r;
    r.Pages()->AddReportPage();
    TDQVariables *vars = r.Dictionary()->Variables();
    const struct
    {
        const char *Name;
        int Value;
        const char *Expression;
    } cases[] = {
        {"\u00C4", 1, "\u00C4 + 0"},
        {"\u00E4", 2, "\u00E4 + 0"},
        {"\u03B4", 3, "\u03B4 * 1"},
        {"gr\u00F6\u00DFe", 4, "GR\u00F6\u00DFE + 0"},
        {"\u00E9t\u00E9", 5, "\u00E9T\u00E9 - 0"},
    };
    for (const auto &c : cases)
        vars->SetVariable(QString::fromUtf8(c.Name), Variant(c.Value));
    for (const auto &c : cases)
        EXPECT_EQ(VarToStr(Value(r, QString::fromUtf8(c.Expression))), QString::number(c.Value)) << c.Expression;
    EXPECT_FALSE(r.ErrorFlag);
}

TEST_F(ReportHooks, DeeplyNestedBracketsEndWithAnError)
{
    // The report takes a bracketed name it does not know for an expression
    // and evaluates it: each level of brackets nests once more.
    TDQReport r;
    r.Pages()->AddReportPage();
    auto nested = [](int n) { return QString(n, u'[') + u'1' + QString(n, u']'); };
    EXPECT_EQ(VarToStr(r.Parser()->Calc(Variant(nested(20)))), QStringLiteral("1"));
    try {
        r.Parser()->Calc(Variant(nested(5000)));
        ADD_FAILURE() << "no error";
    } catch (const EDQParserError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Expression nested too deeply"))) << e.Message().toStdString();
    }
    EXPECT_TRUE(r.Build().SubValue.isEmpty());
}

TEST_F(ReportHooks, TextValueRelay)
{
    TDQReport r;
    r.Pages()->AddReportPage();
    TDQMemoView *m = HooksMemo(r, QStringLiteral("Memo1"));
    r.Variables()->SetVariable(QStringLiteral("Zero"), Variant(0));
    r.Variables()->SetVariable(QStringLiteral("ZeroText"), Variant(QStringLiteral("0")));
    r.Variables()->SetVariable(QStringLiteral("Amount"), Variant(1234.5));
    struct Case
    {
        const char *Expression;
        bool HideZeros;
        const char *Text;
        bool StringValue;
    } cases[] = {
        {"Zero", false, "0", true},
        {"Zero", true, "", false},       // a numeric 0 hides and no longer counts as text
        {"ZeroText", true, "", true},    // the text "0" hides and stays text
        {"Amount", true, "1234.5", true},
        {"Amount #N#,##0.00", false, "1,234.50", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Expression);
        m->SetHideZeros(c.HideZeros);
        EXPECT_EQ(r.InternalOnGetValue(m, QLatin1String(c.Expression)), QString::fromUtf8(c.Text));
        EXPECT_EQ(m->FIsStringValue, c.StringValue);
    }
    // While the band has no records nothing is evaluated.
    r.Build().FFlag_TableEmpty = true;
    EXPECT_EQ(r.InternalOnGetValue(m, QStringLiteral("Amount")), QString());
    EXPECT_TRUE(r.Build().FCurrentValue.IsEmpty());
}

TEST_F(ReportHooks, ErrorRecordNamesReportAndObject)
{
    TDQReport master, r;
    r.Build().FMasterReport = &master;
    r.SetName(QStringLiteral("Report1"));
    r.Pages()->AddReportPage();
    TDQMemoView *m = HooksMemo(r, QStringLiteral("Memo7"));
    m->Memo()->Add(QStringLiteral("[1/0]"));
    r.Build().FCurrentView = m;
    r.DoError(QStringLiteral("division by zero"));
    EXPECT_TRUE(r.ErrorFlag);
    EXPECT_EQ(r.ErrorMsg, QString::fromUtf8("计算时发生错误\r[1/0]\r\r报表: Report1\r对象: Memo7\r\rdivision by zero"));
    EXPECT_TRUE(master.FTerminated);
}

// Texts in a built report that read the report itself and call script
// functions: the report answers its own names, then its published
// properties; script functions, then the script units' native ones, are
// called when the arguments fit; a call that fits no function leaves the
// text empty and the build goes on.
TEST_F(ReportHooks, TextsReadTheReportAndCallOnlyFunctionsThatFit)
{
    DQInitReportUnit();
    TextWorld w;
    w.Report.FModalPreview = false;
    w.Report.FDefaultCopies = 3;
    w.Report.Script()->SetText(QStringLiteral("function Twice(A, B: Integer): Integer; begin Result := A * B; end;\n"
                                              "begin end."));
    auto *title = w.Band<TDQBandReportTitle>(QStringLiteral("T"), 0, 10);
    const struct
    {
        const char *Text;
        const char *Printed;
    } cases[] = {
        // A published Boolean reads as its ordinal, as every enumeration.
        {"[CurReport.ModalPreview]", "0"},
        {"[CURREPORT.MODALPREVIEW]", "0"},
        {"[DQCurReport.DefaultCopies]", "3"},
        {"[Self.AppendBlanking]", "False"},
        {"[Twice(3, 4)]", "12"},
        {"<[Twice(3)]>", "<>"},
        {"<[NoSuchFunction(1)]>", "<>"},
        // A native function of the script units, when the count fits.
        {"[IntToStr(5) + 'x']", "5x"},
        {"<[IntToStr(5, 6)]>", "<>"},
    };
    int n = 0;
    for (const auto &c : cases)
        w.Memo(title, QStringLiteral("m%1").arg(n++), QString::fromUtf8(c.Text))->SetHideZeros(false);
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    EXPECT_FALSE(w.Report.ErrorFlag);
    n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(w.Texts(QStringLiteral("m%1").arg(n++)).toStdString(), c.Printed);
    }
}
