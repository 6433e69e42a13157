#include <gtest/gtest.h>

#include "report/model/Parser.h"
#include "tests/support/FakeReport.h"

namespace {

// Names and calls the expressions below use, with a log of what was asked.
struct Hooks : TObject
{
    TDQParser *Parser = nullptr;
    QStringList Asked;
    int Row = 0;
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
        else if (name == u"Row") // a field whose value moves on each time it is read
            value = Variant(++Row);
        else if (name == u"loop")
            value = Parser->Calc(Variant(QStringLiteral("[loop]")));
        else if (name.startsWith(u'[')) // an expression of its own, as the report takes it
            value = Parser->CalcOPZ(Parser->Str2OPZ(name));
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

TEST_F(ParserFixture, PrefixOperatorsAfterOperatorsSignedExponentsAndZeroDivisors)
{
    struct Case { const char *expr; const char *rpn; const char *value; };
    const Case cases[] = {
        // A sign or NOT right after an operator applies to the next operand.
        {"2 * -3", "2 3 #6*", "-6"},
        {"1 - -1", "1 1 #6-", "2"},
        {"5 mod -2", "5 2 #6#9", "1"},
        {"6 div -2", "6 2 #6#14", "-3"},
        {"2 * +3", "2 3 #7*", "6"},
        {"2 * -3 + 1", "2 3 #6*1 +", "-5"},
        {"2 * -3 mod 4", "2 3 #6*4 #9", "-2"},
        {"-[a] * -2", "[a] 2 #6*#6", "20"},
        {"- -3", "3 #6#6", "3"},
        {"2 * -(1 + 2)", "2 1 2 +#6*", "-6"},
        {"1 and not 0", "1 0 #8#5", "1"},
        {"1 * not 1", "1 1 #8*", "0"},
        // Where a sign already worked (after a comparison or "("), it still
        // binds as before.
        {"-[a] = -10", "[a] #610 #6=", "1"},
        {"1 + not 0", "1 0 #8+", "2"},
        // DIV after an operand divides whole numbers; elsewhere it is a call.
        {"7 div 2", "7 2 #14", "3"},
        {"-7 DIV 2", "7 2 #14#6", "-3"},
        {"Sum(1) div 2", "Sum(1)2 #14", "21"},
        // Exponents with a sign.
        {"1e-3", "1e-3 ", "0.001"},
        {"2E+2", "2E+2 ", "200"},
        {"1,5e-1", "1,5e-1 ", "0.15"},
        {"1e-3-1", "1e-3 1 -", "-0.999"},
        {"1.5e3", "1.5e3 ", "1500"},
        // A zero divisor gives 0 for every division.
        {"1 / 0", "1 0 /", "0"},
        {"1 mod 0", "1 0 #9", "0"},
        {"1 div 0", "1 0 #14", "0"},
        {"1 mod 0.4", "1 0.4 #9", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expr);
        const QString rpn = P.Str2OPZ(QString::fromUtf8(c.expr));
        EXPECT_EQ(Codes(rpn), QString::fromUtf8(c.rpn));
        EXPECT_EQ(VarToStr(P.CalcOPZ(rpn)), QString::fromUtf8(c.value));
    }
    // A call the handler does not take stays unresolved: its slot keeps
    // what the handler left there.
    EXPECT_TRUE(VarToStr(P.Calc(Variant(QStringLiteral("Div(7, 2)")))).isEmpty());
    EXPECT_EQ(H.LastFunction, QStringLiteral("DIV")) << "at the start DIV is the library's function";
}

TEST_F(ParserFixture, ErrorsShowTheExpressionAsWritten)
{
    struct Case { const char *expr; const char *message; };
    const Case cases[] = {
        {"+", "Missing operand in expression: +"},
        {"-", "Missing operand in expression: -"},
        {"2 *", "Missing operand in expression: 2 *"},
        {"5 mod", "Missing operand in expression: 5 mod"},
        {"not", "Missing operand in expression: not"},
        {")", "')' without '(' in expression: )"},
        {"(1 + 2))", "')' without '(' in expression: (1 + 2))"},
        {",", "',' is not a valid number in expression: ,"},
        {"1e- 3", "'1e' is not a valid number in expression: 1e- 3"},
        {"1 + [a", "Missing ']' in expression: 1 + [a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expr);
        const QString expr = QString::fromUtf8(c.expr);
        const QString want = QString::fromUtf8(c.message);
        for (int viaCalc = 0; viaCalc < 2; ++viaCalc) {
            try {
                if (viaCalc)
                    P.Calc(Variant(expr));
                else
                    P.CalcOPZ(P.Str2OPZ(expr));
                ADD_FAILURE() << "no error";
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message(), want);
            }
        }
    }
    // A reverse-Polish text evaluated later (as a band keeps its condition)
    // shows its operators spelled out, never their codes.
    const QString kept = P.Str2OPZ(QStringLiteral("5 mod"));
    P.Str2OPZ(QStringLiteral("1"));
    try {
        P.CalcOPZ(kept);
        ADD_FAILURE() << "no error";
    } catch (const EDQParserError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Missing operand in expression: 5  mod "));
    }
    // Converted again (the parser remembers conversions), it is the last
    // conversion once more and its errors name it as written.
    const QString again = P.Str2OPZ(QStringLiteral("5 mod"));
    EXPECT_EQ(again, kept);
    try {
        P.CalcOPZ(again);
        ADD_FAILURE() << "no error";
    } catch (const EDQParserError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Missing operand in expression: 5 mod"));
    }
}

TEST_F(ParserFixture, NestingIsBounded)
{
    auto nested = [](const char *open, const char *inner, const char *close, int n) {
        return QString::fromLatin1(open).repeated(n) + QString::fromLatin1(inner) + QString::fromLatin1(close).repeated(n);
    };
    // Bracketed names whose values are expressions of their own recurse.
    EXPECT_EQ(P.Calc(Variant(nested("[", "a", "]", 30))).AsInteger(), 10);
    try {
        P.Calc(Variant(nested("[", "a", "]", 5000)));
        ADD_FAILURE() << "no error";
    } catch (const EDQParserError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Expression nested too deeply"))) << e.Message().toStdString();
    }
    // The failed evaluation left no depth behind; parentheses need no
    // recursion at all.
    EXPECT_EQ(P.Calc(Variant(nested("[", "a", "]", 60))).AsInteger(), 10);
    EXPECT_EQ(P.Calc(Variant(nested("(", "-2", ")", 5000))).AsInteger(), -2);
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

TEST_F(ParserFixture, ABracketedNameAloneIsAskedAtEveryEvaluation)
{
    // Texts evaluated row after row; the parser may keep what a text is,
    // never its value.
    const struct
    {
        const char *Name;
        QString OPZ;
        QList<int> Values; // three evaluations in a row
    } cases[] = {
        {"the name alone", QStringLiteral("[Row]"), {1, 2, 3}},
        {"with trailing blanks", QStringLiteral("[Row]  "), {1, 2, 3}},
        {"a name and more", QStringLiteral("[Row] [Row]+"), {3, 7, 11}},
        {"nested name", QStringLiteral("[[Row]]"), {1, 2, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        H.Row = 0;
        H.Asked.clear();
        for (int expected : c.Values)
            EXPECT_EQ(P.CalcOPZ(c.OPZ).AsInteger(), expected);
        EXPECT_GE(H.Asked.count(QStringLiteral("Row")), 3);
    }
    // An unclosed bracket fails every time, not only the first.
    for (int i = 0; i < 2; ++i)
        EXPECT_THROW(P.CalcOPZ(QStringLiteral("[Row")), Exception);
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

    // A call the report does not take stays unresolved (no stale value from
    // another slot) and is no error; an unknown plain name is.
    TFakeReport report;
    p.FParentReport = &report;
    EXPECT_TRUE(VarToStr(p.Calc(Variant(QStringLiteral("Foo(1)")))).isEmpty());
    EXPECT_EQ(VarToStr(p.Calc(Variant(QStringLiteral("'a' + Foo(1)")))), QStringLiteral("a"));
    EXPECT_FALSE(report.FErrorFlag);
    EXPECT_TRUE(p.Calc(Variant(QStringLiteral("bar"))).IsNull());
    EXPECT_TRUE(report.FErrorMsg.contains(QStringLiteral("BAR")));
}
