#include <gtest/gtest.h>

#include "report/model/Parser.h"
#include "tests/support/FakeReport.h"

namespace {

// Names and calls the expressions below use, with a log of what was asked.
struct Hooks : TObject
{
    TDQParser *Parser = nullptr;
    QStringList Asked;
    QString LastFunction;
    QList<Variant> LastParams;

    void GetValue(const QString &name, Variant &value)
    {
        Asked.append(name);
        if (name == u"A")
            value = Variant(5);
        else if (name == u"B")
            value = Variant(3);
        else if (name == u"a" || name == u"Price")
            value = Variant(10);
        else if (name == u"S")
            value = Variant(QStringLiteral("x"));
        else if (name == u"n")
            value = Variant::Null();
        else if (name == u"loop")
            value = Parser->Calc(Variant(QStringLiteral("[loop]")));
    }
    void Function(const QString &name, QList<Variant> &params, Variant &value, bool &found)
    {
        LastFunction = name;
        LastParams = params;
        found = name == u"SUM";
        if (found)
            value = Variant(42);
    }
};

QString Codes(const QString &s)
{
    QString out;
    for (QChar c : s)
        out += c.unicode() < 32 ? QStringLiteral("#%1").arg(c.unicode()) : QString(c);
    return out;
}

struct ParserFixture : ::testing::Test
{
    TDQParser P;
    Hooks H;
    ParserFixture()
    {
        H.Parser = &P;
        P.FOnGetValue = MakeMethod<&Hooks::GetValue>(&H);
        P.FOnFunction = MakeMethod<&Hooks::Function>(&H);
    }
};

} // namespace

TEST_F(ParserFixture, ReversePolishAndValues)
{
    struct Case { const char *expr; const char *rpn; Variant value; };
    const Case cases[] = {
        {"1+2*3", "1 2 3 *+", Variant(7.0)},
        {"(1+2)*3", "1 2 +3 *", Variant(9.0)},
        {"2*(-3)", "2 3 #6*", Variant(-6.0)},
        {"-[a]", "[a] #6", Variant(-10)},
        {"[a] >= 2", "[a] 2 #1", Variant::FromSmallint(1)},
        {"[a]<=2", "[a] 2 #2", Variant::FromSmallint(0)},
        {"[a] <> 2", "[a] 2 #3", Variant::FromSmallint(1)},
        {"a or b", "a b #4", Variant(8)},
        {"a AND b", "a b #5", Variant(15)},
        {"([a] = 10) or ([b] = 2)", "[a] 10 =[b] 2 =#4", Variant(1)},
        {"7 mod 3", "7 3 #9", Variant(1)},
        {"not 0", "0 #8", Variant(1)},
        {"+2", "2 #7", Variant(2.0)},
        {"1 = 1", "1 1 =", Variant::FromSmallint(1)},
        {"'x' = 'y'", "'x' 'y' =", Variant::FromSmallint(0)},
        {"'it''s'", "'it''s' ", Variant(QStringLiteral("it's"))},
        {"s + 'y'", "s 'y' +", Variant(QStringLiteral("xy"))},
        {"1,5 + 1", "1,5 1 +", Variant(2.5)},
        {"5 / 0", "5 0 /", Variant(0)},
        {"5 mod 0", "5 0 #9", Variant(0)},
        {"true + FALSE", "true FALSE +", Variant(1)},
        {"Sum([Price], 1) * 2", "Sum([Price], 1)2 *", Variant(84.0)},
        {"x; y", "x ", Variant()},
        {"\"quoted; (\"", "\"quoted; (\"", Variant(QStringLiteral("\"quoted; (\""))},
        {"", "", Variant(0)},
        {"1 - 2 - 3", "1 2 -3 -", Variant(-4.0)},
        {"1 + 2 or 3", "1 2 3 #4+", Variant(6.0)}, // OR binds like "*"
        {"2 * 3 and 0 + 1", "2 3 *0 #51 +", Variant(1.0)},
    };
    for (const Case &c : cases) {
        const QString rpn = P.Str2OPZ(QString::fromUtf8(c.expr));
        EXPECT_EQ(Codes(rpn), QString::fromUtf8(c.rpn)) << c.expr;
        const Variant v = P.CalcOPZ(rpn);
        if (c.value.Type() == varSmallint || c.value.IsString() || c.value.IsEmpty()) {
            EXPECT_EQ(v.Type(), c.value.Type()) << c.expr;
        }
        EXPECT_TRUE(v.IsEmpty() ? c.value.IsEmpty() : v == c.value) << c.expr << " = " << VarToStr(v).toStdString();
    }
}

TEST_F(ParserFixture, NamesAndCallsReachTheHooks)
{
    P.Calc(Variant(QStringLiteral("a or b")));
    EXPECT_EQ(H.Asked, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    H.Asked.clear();
    P.Calc(Variant(QStringLiteral("[Price] >= 2")));
    EXPECT_EQ(H.Asked, QStringList{QStringLiteral("Price")}) << "bracketed names keep their case";

    EXPECT_EQ(P.Calc(Variant(QStringLiteral("Sum([Price], 1)"))).AsInteger(), 42);
    EXPECT_EQ(H.LastFunction, QStringLiteral("SUM"));
    ASSERT_EQ(H.LastParams.size(), 11);
    EXPECT_EQ(H.LastParams[0].AsString(), QStringLiteral("[Price]"));
    EXPECT_EQ(H.LastParams[1].AsString(), QStringLiteral(" 1"));
    for (int i = 2; i < 11; ++i)
        EXPECT_TRUE(H.LastParams[i].IsNull()) << i;

    int i = 4;
    QList<Variant> params;
    P.GetParameters(QStringLiteral("Max(f('a,b', (1,2)), )x"), i, params);
    EXPECT_EQ(params[0].AsString(), QStringLiteral("f('a,b', (1,2))"));
    EXPECT_TRUE(params[1].IsNull() || params[1].AsString() == QStringLiteral(" "));
    EXPECT_EQ(i, 23);

    P.FInScript = true;
    EXPECT_EQ(P.Calc(Variant(QStringLiteral("1+1"))).AsString(), QStringLiteral("1+1"));
}

TEST_F(ParserFixture, IdentifiersAndStrings)
{
    int i = 1;
    EXPECT_EQ(P.GetIdentify(QStringLiteral("  abc+1"), i), QStringLiteral("abc"));
    EXPECT_EQ(i, 6);
    i = 1;
    EXPECT_EQ(P.GetIdentify(QStringLiteral("\"a b\"+1"), i), QStringLiteral("\"a b\""));
    EXPECT_EQ(i, 6);
    i = 1;
    EXPECT_EQ(P.GetString(QStringLiteral("'a''b'+"), i), QStringLiteral("'a''b'"));
    EXPECT_EQ(i, 7);
}

TEST_F(ParserFixture, NullRule)
{
    TFakeReport report;
    P.FParentReport = &report;
    report.FConvertNulls = false;
    EXPECT_EQ(P.Calc(Variant(QStringLiteral("[n] + 'y'"))).AsString(), QStringLiteral("y"));
    EXPECT_EQ(P.Calc(Variant(QStringLiteral("1 + [n]"))).AsInteger(), 1);
    EXPECT_EQ(P.Calc(Variant(QStringLiteral("-[n]"))).AsInteger(), 0);
    EXPECT_EQ(P.Calc(Variant(QStringLiteral("not [n]"))).AsInteger(), 1);
    report.FConvertNulls = true;
    EXPECT_TRUE(P.Calc(Variant(QStringLiteral("1 + [n]"))).IsNull());
    EXPECT_EQ(P.CalcOPZ(P.Str2OPZ(QStringLiteral("1 + [n]")), Variant(7)).AsInteger(), 7);
    P.FParentReport = nullptr;
    EXPECT_TRUE(P.Calc(Variant(QStringLiteral("[n] + 'y'"))).IsNull()) << "no report: no null rule";
}

TEST_F(ParserFixture, MalformedExpressionsRaiseWithAMessage)
{
    const char *bad[] = {
        "(1+2",           // missing ")"
        "Sum(1, 2",       // missing ")" in a call
        "1 +",            // missing operand
        "* 2",            // leading two-operand operator
        "'open",          // unterminated string
        "[a",             // missing "]"
        "1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+1)))))))))))", // value stack overflow
        "f(1,2,3,4,5,6,7,8,9,10,11,12)",                   // too many arguments
        "1 2 3",          // fine operands, nothing joins them: result is the first
    };
    for (const char *expr : bad) {
        if (QByteArray(expr) == "1 2 3") {
            EXPECT_EQ(P.Calc(Variant(QString::fromUtf8(expr))).AsInteger(), 1);
            continue;
        }
        try {
            P.Calc(Variant(QString::fromUtf8(expr)));
            ADD_FAILURE() << expr;
        } catch (const EDQParserError &e) {
            EXPECT_FALSE(e.Message().isEmpty()) << expr;
        }
    }
    // A value that names itself ends with an error, not a crashed stack.
    EXPECT_THROW(P.Calc(Variant(QStringLiteral("[loop]"))), EDQParserError);
    EXPECT_THROW(P.Calc(Variant(QStringLiteral("1.2.3"))), EConvertError);
}

TEST(Parser, UnresolvedNamesGoToTheReportsErrorPath)
{
    TDQParser p;
    EXPECT_THROW(p.Calc(Variant(QStringLiteral("Foo(1)"))), EDQParserError);
    EXPECT_THROW(p.Calc(Variant(QStringLiteral("bar"))), EDQParserError);

    TFakeReport report;
    p.FParentReport = &report;
    const Variant v = p.Calc(Variant(QStringLiteral("5 + Foo(1)")));
    EXPECT_TRUE(v.IsNull()) << "no stale value from another slot";
    EXPECT_TRUE(report.FErrorFlag);
    EXPECT_TRUE(report.FErrorMsg.contains(QStringLiteral("FOO")));
    EXPECT_TRUE(p.Calc(Variant(QStringLiteral("bar"))).IsNull());
    EXPECT_TRUE(report.FErrorMsg.contains(QStringLiteral("BAR")));
}
