/*
 * Exercises the process-wide registries of add-in controls, page editors, designer buttons and
 * function libraries, then the splitter that pulls aggregate calls out of an expression, and last
 * the preview options. The Registries fixture empties the registries around each of its tests, so
 * counts and indexes start from nothing. A test library counts its living instances, which shows
 * when the registry creates and destroys one.
 */
#include <gtest/gtest.h>

#include "report/model/AddIns.h"

namespace {

int LibrariesAlive = 0;

// Functions are numbered by their place in FList, so Avg is 0 and Twice is 1, and DoFunction
// receives that number. The description belongs to Avg alone.
class TTestLibrary : public TDQCustomFunctionLibrary
{
    DQ_CLASS(TTestLibrary, TDQCustomFunctionLibrary)
public:
    TTestLibrary()
    {
        ++LibrariesAlive;
        FList->Add(QStringLiteral("Avg"));
        FList->Add(QStringLiteral("Twice"));
        AddFunctionDesc(QStringLiteral("Avg"), QStringLiteral("Aggregate"), QStringLiteral("Average"), QStringLiteral("NCNS"));
    }
    ~TTestLibrary() override { --LibrariesAlive; }
    int LastNo = -1;
    // Parameters arrive as unevaluated expressions and the library runs the parser itself: 20+1
    // becomes 21, doubled to 42.
    void DoFunction(TDQParser *aParser, int aFuncNo, QList<Variant> &aParams, Variant &aValue) override
    {
        LastNo = aFuncNo;
        aValue = aParser->Calc(aParams[0]) * Variant(2);
    }
};

class TShapeProbe : public TDQCustomView
{
    DQ_CLASS(TShapeProbe, TDQCustomView)
};

// Clearing before as well as after keeps out entries left by code that ran outside this fixture.
struct Registries : ::testing::Test
{
    void SetUp() override { DQFreeAddInRegistries(); }
    void TearDown() override { DQFreeAddInRegistries(); }
};

} // namespace

DQ_IMPLEMENT_CLASS(TTestLibrary)
DQ_IMPLEMENT_CLASS(TShapeProbe)

TEST_F(Registries, CountsBeforeAnyRegistration)
{
    // -1 marks a registry without entries. Once filled, the value is a plain count: DQAddInsCount
    // gives 3 for indexes 0 to 2 in the next test.
    EXPECT_EQ(DQAddInsCount(), -1);
    EXPECT_EQ(DQAddInReportPageCount(), -1);
    EXPECT_EQ(DQFiltersCount(), -1);
    EXPECT_EQ(DQPageEditorCount(), 0);
    EXPECT_EQ(DQDsgPageButtonCount(), 0);
    EXPECT_EQ(DQAddInFunctionCount(), 0);
    // An index out of range gives null here, while DQAddIns raises.
    EXPECT_EQ(DQAddInFunctions(0), nullptr);
    EXPECT_THROW(DQAddIns(0), EListError);
}

TEST_F(Registries, ControlsPagesAndButtons)
{
    // The first control with a page bitmap also adds an entry for its page, ahead of its own. The
    // second names the same page in another letter case and reuses it, so two calls give three
    // entries: page, control, control.
    DQRegisterControl(QStringLiteral("Shape"), QStringLiteral("PageBmp"), false, true, TShapeProbe::StaticClass(),
                      QStringLiteral("DQ_Shape1"), 45953, 0);
    DQRegisterControl(QStringLiteral("shape"), QStringLiteral("PageBmp"), false, true, TShapeProbe::StaticClass(),
                      QStringLiteral("DQ_Shape2"), 45954, 13);
    ASSERT_EQ(DQAddInsCount(), 3);
    TDQAddInObjectInfo *page = DQAddIns(0);
    EXPECT_TRUE(page->FIsPage);
    EXPECT_EQ(page->FClassRef, nullptr);
    EXPECT_EQ(page->FButtonHint, -1);
    EXPECT_EQ(page->FButtonBmpRes, QStringLiteral("PageBmp"));
    TDQAddInObjectInfo *second = DQAddIns(2);
    EXPECT_FALSE(second->FIsPage);
    EXPECT_EQ(second->FClassRef, TShapeProbe::StaticClass());
    EXPECT_EQ(second->FDefaultValue, 13);
    EXPECT_EQ(second->FPage, QStringLiteral("shape"));
    EXPECT_TRUE(second->FIsDataPageControl);

    // Without a page bitmap no page entry.
    DQRegisterControl(QStringLiteral("Other"), QString(), true, false, TShapeProbe::StaticClass(), QString(), 1, 0);
    EXPECT_EQ(DQAddInsCount(), 4);

    DQRegisterPageEditor(TShapeProbe::StaticClass(), TDQCustomView::StaticClass());
    EXPECT_EQ(DQPageEditorCount(), 1);
    EXPECT_EQ(DQPageEditor(0)->FPageEditorClass, TDQCustomView::StaticClass());
    DQRegisterPageButton(QStringLiteral("45099"), QStringLiteral("13"), true, QStringLiteral("TDQReportPage"));
    ASSERT_EQ(DQDsgPageButtonCount(), 1);
    EXPECT_TRUE(DQDsgPageButton(0)->FIsReportPage);
    EXPECT_EQ(DQDsgPageButton(0)->FPageClassName, QStringLiteral("TDQReportPage"));
    EXPECT_FALSE(DQDsgPageButton(0)->FOnClick);
}

TEST_F(Registries, FunctionLibrariesOnePerClass)
{
    DQRegisterFunctionLibrary(TTestLibrary::StaticClass());
    DQRegisterFunctionLibrary(TTestLibrary::StaticClass());
    EXPECT_EQ(DQAddInFunctionCount(), 1);
    EXPECT_EQ(LibrariesAlive, 1);
    EXPECT_EQ(DQAddInFunctions(-1), nullptr);
    EXPECT_EQ(DQAddInFunctions(1), nullptr);
    EXPECT_THROW(DQRegisterFunctionLibrary(TShapeProbe::StaticClass()), EInvalidCast);

    // The registry owns the instance; lib is valid until DQUnRegisterFunctionLibrary below
    // destroys it.
    auto *lib = static_cast<TTestLibrary *>(DQAddInFunctions(0));
    EXPECT_EQ(lib->FFunctionList[0].FuncPara, QStringLiteral("NCNS"));
    EXPECT_EQ(lib->FFunctionList[0].Description, QStringLiteral("Average"));
    TDQParser parser;
    QList<Variant> params{Variant(QStringLiteral("20+1"))};
    Variant v;
    EXPECT_TRUE(lib->OnFunction(&parser, QStringLiteral("TWICE"), params, v));
    EXPECT_EQ(lib->LastNo, 1);
    EXPECT_EQ(v.AsInteger(), 42);
    EXPECT_FALSE(lib->OnFunction(&parser, QStringLiteral("Nope"), params, v));

    DQUnRegisterFunctionLibrary(TTestLibrary::StaticClass());
    EXPECT_EQ(DQAddInFunctionCount(), 0);
    EXPECT_EQ(LibrariesAlive, 0);
    // Unregistering a class that is no longer registered is accepted silently.
    DQUnRegisterFunctionLibrary(TTestLibrary::StaticClass());
}

TEST(FunctionSplitter, FindsAggregateCallsInnermostFirst)
{
    TStringList match;
    match.Add(QStringLiteral("SUM"));
    match.Add(QStringLiteral("MAX"));
    TStringList out;
    TDQVariables vars;
    // Total hides an aggregate behind a variable. Self names itself, so its expansion has to stop
    // after one pass or it would not end.
    vars.SetVariable(QStringLiteral("Total"), Variant(QStringLiteral("Sum([Qty]) * 2")));
    vars.SetVariable(QStringLiteral("Self"), Variant(QStringLiteral("[Self] + Max(1)")));
    TDQFunctionSplitter splitter(&match, &out, &vars);

    splitter.Split(QStringLiteral("[a] + SUM([b])"));
    EXPECT_EQ(out.CommaText(), QStringLiteral("SUM([b])"));
    out.Clear();
    // The inner Sum is listed before the Max around it; then Total is expanded and yields
    // Sum([Qty]).
    splitter.Split(QStringLiteral("Max(Sum([x]), 1) + [Total]"));
    EXPECT_EQ(out.Count(), 3);
    EXPECT_EQ(out.Strings(0), QStringLiteral("Sum([x])"));
    EXPECT_EQ(out.Strings(1), QStringLiteral("Max(Sum([x]), 1)"));
    EXPECT_EQ(out.Strings(2), QStringLiteral("Sum([Qty])"));
    out.Clear();
    splitter.Split(QStringLiteral("'Sum(1)'"));
    EXPECT_EQ(out.Count(), 0);
    splitter.Split(QStringLiteral("[Self]"));
    EXPECT_EQ(out.Count(), 1) << "a variable naming itself is expanded once";
}

TEST(Bases, PreviewOptions)
{
    TDQPreviewOptions o;
    EXPECT_FALSE(o.DrawBorder());
    EXPECT_FALSE(o.RulerVisible());
    EXPECT_EQ(o.RulerUnit(), dqutScreenPixels);
    EXPECT_EQ(o.BorderPen()->Color(), RGB(128, 128, 128));
    EXPECT_EQ(o.BorderPen()->Style(), psDash);
    TDQPreviewOptions p;
    p.SetDrawBorder(true);
    p.SetRulerUnit(dqutInches);
    // Set on p's pen directly, so the check on o shows that Assign carries the pen's settings
    // along with the plain values.
    p.BorderPen()->SetWidth(3);
    o.Assign(&p);
    EXPECT_TRUE(o.DrawBorder());
    EXPECT_EQ(o.RulerUnit(), dqutInches);
    EXPECT_EQ(o.BorderPen()->Width(), 3);
}
