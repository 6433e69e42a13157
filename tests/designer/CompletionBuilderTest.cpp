// The script page's completion: the expression before the caret, the object
// it names in the report, the entries and the text a chosen entry inserts.
#include <gtest/gtest.h>

#include "report/designer/CompletionBuilder.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/engine/ReportUnit.h"
#include "report/engine/Dictionary.h"
#include "report/interp/InterpreterAdapter.h"
#include "report/interp/ScriptValues.h"
#include "report/model/LibrarySettings.h"
#include "report/model/MemoView.h"
#include "report/model/ResourceManager.h"
#include "report/model/Variables.h"
#include "tests/support/TemplateParts.h"

namespace {

class DesignerCompletion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The script bindings, as at start-up.
        DQInitReportUnit();
        Page = templateparts::AddPage(Report);
        Page->SetName(QStringLiteral("Page1"));
        auto *band = templateparts::AddBand<TDQBandMasterData>(Page, QStringLiteral("Band1"), 10);
        Memo = templateparts::AddMemo(Page, band, QStringLiteral("Memo1"), QStringLiteral("x"));
    }
    const TDQCompletionItem *Find(const QList<TDQCompletionItem> &Items, const QString &Start)
    {
        for (const TDQCompletionItem &i : Items)
            if (i.Text.startsWith(Start, Qt::CaseInsensitive))
                return &i;
        return nullptr;
    }
    TDQReport Report;
    TDQReportPage *Page = nullptr;
    TDQMemoView *Memo = nullptr;
};

} // namespace

TEST(DesignerCompletionText, ExpressionBeforeTheCaret)
{
    const struct
    {
        const char *Line;
        int Column;
        const char *Expression;
    } cases[] = {
        {"  Memo1.", 8, "Memo1"},
        {"x := Memo1.Font.", 16, " Memo1.Font"}, // blanks belong to names
        {"Page1.FindObject('a.b').", 24, "Page1.FindObject"},
        {"Page1.FindObject(\"a'b\").", 24, "Page1.FindObject"},
        {"A[1, 2].", 8, "A"},
        {"x := Memo1 .", 12, " Memo1 "},
        {"Memo1.Lines", 6, "Memo1"},         // cut at the caret
        {"文字Memo1.", 8, "Memo1"},           // a Chinese character ends the scan
        {"(Memo1).", 8, ""},                 // the name inside the parentheses drops out
        {"", 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DQCompletionExpression(QString::fromUtf8(c.Line), c.Column), QString::fromUtf8(c.Expression))
            << c.Line;
}

TEST(DesignerCompletionText, InsertedTextAndPrefixes)
{
    const struct
    {
        const char *Entry, *Code;
    } cases[] = {{"Left: Integer", "Left"},
                 {"LoadFromFile(aFileName: String);", "LoadFromFile(aFileName: String)"},
                 {"FindObject(aObjectName: string): TDQView;", "FindObject(aObjectName: string)"},
                 {"Free;", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(DQCompletionRealCode(QString::fromUtf8(c.Entry)), QString::fromUtf8(c.Code)) << c.Entry;
    for (TDQCompletionKind k : {dqckProperty, dqckProcedure, dqckFunction, dqckVariable})
        EXPECT_EQ(DQCompletionPrefix(k).size(), 12);
    EXPECT_EQ(DQCompletionTypeName(varInteger), QStringLiteral("Integer"));
    EXPECT_EQ(DQCompletionTypeName(varUString), QStringLiteral("String"));
    EXPECT_EQ(DQCompletionTypeName(0x7777), QStringLiteral("Variant"));
}

TEST_F(DesignerCompletion, ATextObjectListsItsPropertiesOnceAndItsBoundMembers)
{
    const QList<TDQCompletionItem> items = DQCompletionItems(&Report, DQCompletionExpression("Memo1.", 6));
    ASSERT_FALSE(items.isEmpty());
    // Published properties come as properties with their type names, once.
    const TDQCompletionItem *left = Find(items, QStringLiteral("Left: "));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->Kind, dqckProperty);
    int lefts = 0;
    for (const TDQCompletionItem &i : items)
        lefts += i.Text.startsWith(QStringLiteral("Left:")) || i.Text.startsWith(QStringLiteral("Left;"));
    EXPECT_EQ(lefts, 1);
    // Members only the adapter binds are there too (not properties).
    bool bound = false;
    for (const TDQCompletionItem &i : items)
        bound = bound || i.Kind != dqckProperty;
    EXPECT_TRUE(bound);
    // A property of object type leads on to its own members.
    EXPECT_NE(Find(DQCompletionItems(&Report, QStringLiteral("Memo1.Font")), QStringLiteral("Size: ")), nullptr);
}

TEST_F(DesignerCompletion, DescribedMembersShowTheirSignature)
{
    const QList<TDQCompletionItem> items = DQCompletionItems(&Report, DQCompletionExpression("Page1.", 6));
    const TDQCompletionItem *find = Find(items, QStringLiteral("FindObject("));
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->Text, QStringLiteral("FindObject(aObjectName: string): TDQView;"));
    EXPECT_EQ(find->Kind, dqckFunction);
    EXPECT_EQ(DQCompletionRealCode(find->Text), QStringLiteral("FindObject(aObjectName: string)"));
}

TEST_F(DesignerCompletion, NothingForUnknownNamesCallsAndTwoBlanks)
{
    const char *const nothing[] = {"Nobody", "Page1.FindObject", "Memo1  ", "Memo1.Free", "", " "};
    for (const char *e : nothing)
        EXPECT_TRUE(DQCompletionItems(&Report, QString::fromUtf8(e)).isEmpty()) << e;
    // One blank before the typed character does not stop it.
    EXPECT_FALSE(DQCompletionItems(&Report, DQCompletionExpression("x := Memo1 .", 12)).isEmpty());
    EXPECT_FALSE(DQCompletionItems(&Report, QStringLiteral("Self")).isEmpty());
}

// Names beyond the report's objects resolve as in a running script: the
// adapter's constants, the process-wide variables, the application's
// forms and the components of the report's owner give their members; a
// system or dictionary variable holds no object and hides what comes
// after it in that order; unknown names give nothing.
TEST_F(DesignerCompletion, GlobalsAndVariablesResolveAsInARunningScript)
{
    TComponent form;
    form.SetName(QStringLiteral("OrderForm"));
    auto *grid = new TComponent(&form);
    grid->SetName(QStringLiteral("Grid"));
    TComponent hidden;
    hidden.SetName(QStringLiteral("Customer"));
    TComponent system;
    system.SetName(QStringLiteral("Value"));
    for (TComponent *c : {&form, &hidden, &system})
        DQRegisterGlobalComponent(c);
    TComponent owner;
    auto *orders = new TComponent(&owner);
    orders->SetName(QStringLiteral("Orders"));
    TDQReport owned(&owner);
    Report.Dictionary()->Variables()->Add(QStringLiteral("Customer"), Variant(QStringLiteral("'张三'")));
    TComponent shared;
    DQVariables()->Add(QStringLiteral("SharedThing"), O2V(&shared));
    DQVariables()->Add(QStringLiteral("SharedText"), Variant(QStringLiteral("text")));
    TComponent boss;
    TInterpreterAdapter adapter;
    adapter.AddConst(QString(), QStringLiteral("Boss"), O2V(&boss));
    adapter.AddConst(QString(), QStringLiteral("Limit"), Variant(3));

    struct
    {
        const char *Expression;
        TObject *Object;
        TDQReport *In;
    } cases[] = {
        {"OrderForm.", &form, &Report},
        {"orderform.Grid.", grid, &Report},
        {"OrderForm.NoSuchChild.", nullptr, &Report},
        {"Orders.", orders, &owned},
        {"Orders.", nullptr, &Report},
        {"SharedThing.", &shared, &Report},
        {"SharedText.", nullptr, &Report},
        {"Customer.", nullptr, &Report},  // the dictionary variable, not the form
        {"Customer.", &hidden, &owned},   // a report without that variable
        {"Value.", nullptr, &Report},     // a system variable
        {"Boss.", &boss, &Report},
        {"Limit.", nullptr, &Report},
        {"Nobody.", nullptr, &Report},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Expression);
        const QString e = DQCompletionExpression(QString::fromUtf8(c.Expression), int(strlen(c.Expression)));
        EXPECT_EQ(DQCompletionObject(c.In, e, &adapter), c.Object);
        const QList<TDQCompletionItem> items = DQCompletionItems(c.In, e + u'.', &adapter);
        if (c.Object)
            EXPECT_NE(Find(items, QStringLiteral("Name: ")), nullptr);
        else
            EXPECT_TRUE(items.isEmpty());
    }
    DQVariables()->DeleteByName(QStringLiteral("SharedThing"));
    DQVariables()->DeleteByName(QStringLiteral("SharedText"));
    for (TComponent *c : {&form, &hidden, &system})
        DQUnregisterGlobalComponent(c);
}
