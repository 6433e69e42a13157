// The standard functions as a report expression gives them: each case is
// evaluated by the report's parser with the library hooked in.
#include <gtest/gtest.h>

#include "FakeReportData.h"
#include "platform/core/SysUtils.h"
#include "report/model/AddIns.h"

namespace {

// Runs report expressions through a fake report that has the standard function library hooked in,
// and compares the results with expected values, types, error texts or recorded calls. SetUp fills
// the dictionary variables that the expressions name in brackets. gtest builds a new fixture for
// each TEST_F, so a switch flipped or a list filled in one test does not reach the next. Some
// tests go round the parser and call the library, its lists or its helper functions directly. The
// last test uses no fixture, because it works on the program-wide library registry and the
// localized globals.
struct StdFunctionsFixture : ::testing::Test
{
    FakeReportData R;
    DialogsScope D;

    void SetUp() override
    {
        TDQVariables *v = R.Dictionary.Variables();
        v->SetVariable(QStringLiteral("XMAS"), Variant::FromDate(EncodeDate(2014, 12, 25)));
        // Month and day are both ten, which must come out as a bare 十 (十月十日), while the zero in
        // the year is written ○.
        v->SetVariable(QStringLiteral("TENTEN"), Variant::FromDate(EncodeDate(2010, 10, 10)));
        // A variable that exists but holds Null. The tables use it to pin the null rules: LENGTH
        // gives 0, a COPY count gives an empty string, and a condition counts as false.
        v->SetVariable(QStringLiteral("NOTHING"), Variant::Null());
        v->SetVariable(QStringLiteral("AMOUNT"), Variant(1234.5));
    }
};

// One row of a table. The value is compared as text, so the type column is what tells the number 3
// from the string "3".
struct Case
{
    const char *expr;
    Variant value;
    VarType type; // 0: not checked
};

TEST_F(StdFunctionsFixture, FunctionTable)
{
    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4. INT drops the fraction and
    // stays a double (2.5 gives 2.0), but a value a hair below a whole number counts as that
    // number: 2.9999999999999 gives the int64 3, and FRAC of such a value gives 0. COPY counts
    // from 1, treats a start of 0 as 1 and cuts a count that runs past the end. FORMATTEXT fills
    // its mask from the left and pads with blanks, so '12' in '(000)' becomes "(12 )".
    const Case cases[] = {
        // Rounding and number parts.
        {"ROUND(2.5)", Variant(2), varInteger},
        {"ROUND(3.5)", Variant(4), varInteger},
        {"ROUND(-2.5)", Variant(-2), varInteger},
        {"ROUND(2.6)", Variant(3), varInteger},
        {"INT(2.9999999999999)", Variant(int64_t(3)), varInt64},
        {"INT(2.5)", Variant(2.0), varDouble},
        {"INT(-2.5)", Variant(-2.0), varDouble},
        {"FRAC(2.25)", Variant(0.25), varDouble},
        {"FRAC(-1.25)", Variant(-0.25), varDouble},
        {"FRAC(2.99999999999999)", Variant(0.0), varDouble},
        {"DQROUND(2.345, 2)", Variant(2.35), varDouble},
        {"ABS(-2.5)", Variant(2.5), varDouble},
        {"DIV(7, 2)", Variant(3), 0},
        {"MAXNUM(3, 5)", Variant(5), 0},
        {"MINNUM(3, 5)", Variant(3), 0},
        {"STRTOINT('42')", Variant(42), varInteger},
        {"STRTOINT('')", Variant(0), 0},
        {"STRTOFLOAT('1.5')", Variant(1.5), varDouble},
        {"STRTOFLOAT('')", Variant(0), 0},
        // Text.
        {"COPY('abcdef', 2, 3)", Variant("bcd"), varUString},
        {"COPY('abc', 0, 2)", Variant("ab"), varUString},
        {"COPY('abc', 5, 1)", Variant(""), varUString},
        {"COPY('abc', 2, 99)", Variant("bc"), varUString},
        {"COPY('abc', 1, [NOTHING])", Variant(""), varUString},
        {"LENGTH('abc')", Variant(3), varInteger},
        {"LENGTH([NOTHING])", Variant(0), varInteger},
        {"LOWERCASE('AbC')", Variant("abc"), varUString},
        {"UPPERCASE('AbC')", Variant("ABC"), varUString},
        {"NAMECASE('abc dEF')", Variant("Abc dEF"), varUString},
        {"POS('c', 'abc')", Variant(3), varInteger},
        {"POS('z', 'abc')", Variant(0), varInteger},
        {"TRIM('  a b  ')", Variant("a b"), varUString},
        {"STRINGOFCHAR('xy', 3)", Variant("xxx"), varUString},
        {"STRINGOFCHAR('', 3)", Variant(""), varUString},
        {"EXTRACTFILEPATH('/a/b/c.txt')", Variant("/a/b/"), varUString},
        {"EXTRACTFILEPATH('c.txt')", Variant(""), varUString},
        {"STR(12)", Variant("12"), varUString},
        {"FORMATFLOAT('0.00', 3.14159)", Variant("3.14"), varUString},
        {"FORMATDATETIME('yyyy-mm-dd', [XMAS])", Variant("2014-12-25"), varUString},
        {"FORMATDATETIME('yyyy', [NOTHING])", Variant("0"), varUString},
        {"FORMATTEXT('000-0000', '1234567')", Variant("123-4567"), varUString},
        {"FORMATTEXT('(000)', '12')", Variant("(12 )"), varUString},
        {"MONTHTOENGLISHSHORT(3)", Variant("Mar"), varUString},
        {"MONTHTOENGLISHLONG(3)", Variant("March"), varUString},
        {"SMALLTOBIG('120')", Variant("壹贰零"), varUString},
        {"CNUMBER('105')", Variant("一百零五"), varUString},
        {"CURRTOBIGNUM(12.5)", Variant("壹拾贰元伍角整"), varUString},
        // Dates.
        {"CHINADATE([XMAS])", Variant("二○一四年十二月二十五日"), varUString},
        {"CHINADATE([TENTEN])", Variant("二○一○年十月十日"), varUString},
        {"DAY([XMAS])", Variant(25), varSmallint},
        {"MONTH([XMAS])", Variant(12), varSmallint},
        {"YEAR([XMAS])", Variant(2014), varSmallint},
        // Logic: only the branch taken is evaluated.
        {"IIF(1 > 0, 'a', 'b')", Variant("a"), varUString},
        {"IIF(1 < 0, 'a', 'b')", Variant("b"), varUString},
        {"IF([NOTHING], 'a', 'b')", Variant("b"), varUString},
    };
    for (const Case &c : cases) {
        // The expectations below do not stop the loop, so a failure needs the expression beside it
        // to tell which row it came from.
        SCOPED_TRACE(c.expr);
        const Variant v = R.Eval(QString::fromUtf8(c.expr));
        EXPECT_EQ(VarToStr(v), VarToStr(c.value));
        if (c.type) {
            EXPECT_EQ(v.Type(), c.type);
        }
    }
    // A matching value would not reveal an error that was only noted in the flag, so the flag is
    // checked as well.
    EXPECT_FALSE(R.FErrorFlag) << R.FErrorMsg.toStdString();
}

// Calls the date helper directly, without the parser. Years are spelled digit by digit, months and
// days as numbers: 11 is 十一 with no leading 一, 20 is 二十 with nothing after it, and 31 is 三十一.
TEST_F(StdFunctionsFixture, ChinaDateDigitsAndDays)
{
    const struct
    {
        int y, m, d;
        const char *text;
    } cases[] = {
        {2015, 2, 3, "二○一五年二月三日"},  {2000, 11, 15, "二○○○年十一月十五日"},
        {1999, 1, 20, "一九九九年一月二十日"}, {2021, 7, 31, "二○二一年七月三十一日"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DQChinaDate(EncodeDate(c.y, c.m, c.d)), QString::fromUtf8(c.text));
}

TEST_F(StdFunctionsFixture, UnusedBranchIsNeverEvaluated)
{
    R.Asked.clear();
    EXPECT_EQ(VarToStr(R.Eval(QStringLiteral("IIF([NOTHING], [NEVERASKED], 'c')"))), QStringLiteral("c"));
    // Shows that look-ups are recorded at all; without it the missing NEVERASKED below would prove
    // nothing.
    EXPECT_TRUE(R.Asked.contains(QStringLiteral("NOTHING")));
    EXPECT_FALSE(R.Asked.contains(QStringLiteral("NEVERASKED")));

    // Starts a fresh record for the opposite case: the condition 1 is true, so now the third
    // argument must stay untouched.
    R.Asked.clear();
    EXPECT_EQ(VarToStr(R.Eval(QStringLiteral("IIF(1, 'a', [NEVERASKED])"))), QStringLiteral("a"));
    EXPECT_FALSE(R.Asked.contains(QStringLiteral("NEVERASKED")));
}

// With data present the first argument's value is returned. With the fake switched to empty, the
// second argument comes back as raw source text, not evaluated: the blank after the comma and the
// quotes are both kept, giving " 'none'".
TEST_F(StdFunctionsFixture, BlankTableGivesTheSecondArgumentAsWritten)
{
    EXPECT_EQ(VarToStr(R.Eval(QStringLiteral("DQIIFBLANK([AMOUNT], 'none')"))), QStringLiteral("1234.5"));
    R.Empty = true;
    R.Asked.clear();
    EXPECT_EQ(VarToStr(R.Eval(QStringLiteral("DQIIFBLANK([AMOUNT], 'none')"))), QStringLiteral(" 'none'"));
    // The record was cleared just before the call, so this proves that the first argument is not
    // looked up when the table is blank.
    EXPECT_FALSE(R.Asked.contains(QStringLiteral("AMOUNT")));
}

TEST_F(StdFunctionsFixture, DialogsGetTheirArguments)
{
    // The fake's reply has to be set before the call, since MESSAGEBOX returns it as its result.
    D.Dialogs.Button = 6;
    EXPECT_EQ(R.Eval(QStringLiteral("MESSAGEBOX('text', 'title')")).AsInteger(), 6);
    D.Dialogs.Answer = QStringLiteral("typed");
    EXPECT_EQ(VarToStr(R.Eval(QStringLiteral("INPUT('prompt', 'def')"))), QStringLiteral("typed"));
    EXPECT_EQ(VarToStr(R.Eval(QStringLiteral("SHOWMESSAGE('hi')"))), QStringLiteral("0"));
    // Checks the order of the calls as well as their arguments. MESSAGEBOX was given two arguments
    // and the third part is recorded as 0; the first part of the input entry is empty.
    EXPECT_EQ(D.Dialogs.Shown, QStringList({QStringLiteral("box:text|title|0"), QStringLiteral("input:|prompt|def"),
                                            QStringLiteral("show:hi")}));

    // Comes after the recorded calls because this host offers no function dialogs; a dialog
    // function must then raise instead of returning a value.
    TFakeWindowHost none(DQWindowHostWith([](TDQWindowHost &H) { H.FunctionDialogs = nullptr; }));
    EXPECT_THROW(R.Eval(QStringLiteral("MESSAGEBOX('text', 'title')")), Exception);
}

// The fake answers with 100 plus the kind number, so AVG, kind 10, gives 110. This shows that the
// kind reached the report and that its answer came back as the function's result.
TEST_F(StdFunctionsFixture, AggregatesGoToTheReportWithTheirKind)
{
    const struct
    {
        const char *expr;
        int value;
    } cases[] = {{"AVG([AMOUNT])", 110}, {"COUNT(MasterData1)", 111}, {"MAX(1)", 112}, {"MIN(1)", 113}, {"SUM(2)", 114}};
    for (const auto &c : cases)
        EXPECT_EQ(R.Eval(QString::fromLatin1(c.expr)).AsInteger(), c.value) << c.expr;
    // Arguments arrive as source text: [AMOUNT] is passed with its brackets, not as 1234.5, which
    // leaves the evaluation to the report.
    EXPECT_EQ(R.Aggregates, QStringList({QStringLiteral("10:[AMOUNT]"), QStringLiteral("11:MasterData1"),
                                         QStringLiteral("12:1"), QStringLiteral("13:1"), QStringLiteral("14:2")}));
}

TEST_F(StdFunctionsFixture, FieldIsNullResolvesTheReference)
{
    // Declared before the report that is given a pointer to it, so it is destroyed after that
    // report.
    TDQComponent owner;
    auto *ds = new TableDataset(&owner, QStringLiteral("Orders"), {QStringLiteral("Amount"), QStringLiteral("Note")},
                                {{Variant(5), Variant::Null()}});
    FakeReportData report(&owner);
    // Moves to the single row, where Amount is 5 and Note is Null, before any field is read.
    ds->First();
    EXPECT_EQ(report.Eval(QStringLiteral("FIELDISNULL('Orders.Note')")).AsBoolean(), true);
    EXPECT_EQ(report.Eval(QStringLiteral("FIELDISNULL('Orders.Amount')")).AsBoolean(), false);
    // A reference that cannot be resolved, by field here or by dataset below, counts as not null
    // and raises nothing.
    EXPECT_EQ(report.Eval(QStringLiteral("FIELDISNULL('Orders.Missing')")).AsBoolean(), false);
    EXPECT_EQ(report.Eval(QStringLiteral("FIELDISNULL('NoSuchSet.Note')")).AsBoolean(), false);
}

// Input that cannot be converted must leave Eval as an exception. An empty string is no such case:
// STRTOINT('') and STRTOFLOAT('') give 0 in the first table.
TEST_F(StdFunctionsFixture, ConversionErrorsReachTheCaller)
{
    for (const char *expr : {"STRTOINT('x')", "STRTOFLOAT('1,2,3')", "STRTODATE('no date')", "DIV(1, 0)",
                             "NUMTOLETTERS([NOTHING])", "STRINGOFCHAR('a', 100000000)"}) {
        SCOPED_TRACE(expr);
        EXPECT_THROW(R.Eval(QString::fromLatin1(expr)), Exception);
    }
}

TEST_F(StdFunctionsFixture, SignsPointsLargeValuesAndDivisors)
{
    // Dates are day numbers: 2958465.5 is midday on 9999-12-31 and still belongs to that day, and
    // -693593 is the first day of year 1. ROUND checks its range after rounding: -2147483648.5
    // goes to the even -2147483648 and fits, while 2147483647.5, among the errors below, would
    // become 2147483648 and is refused.
    const Case cases[] = {
        {"CNUMBER(1e15)", Variant("一千万亿"), varUString},
        {"CNUMBER(-123456789012.5)", Variant("负一千二百三十四亿五千六百七十八万九千零一十二点五"), varUString},
        {"FORMATDATETIME('yyyy-mm-dd', 2958465.5)", Variant("9999-12-31"), varUString},
        {"YEAR(-693593)", Variant(1), varSmallint},
        {"ROUND(2147483647.4)", Variant(2147483647), varInteger},
        {"ROUND(-2147483648.5)", Variant(-2147483647 - 1), varInteger},
        // Division by zero inside an expression gives 0, whichever operator.
        {"1 / 0", Variant(0), 0},
        {"1 mod 0", Variant(0), 0},
        {"1 div 0", Variant(0), 0},
        {"6 div -2", Variant(-3), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expr);
        const Variant v = R.Eval(QString::fromUtf8(c.expr));
        EXPECT_EQ(VarToStr(v), VarToStr(c.value));
        if (c.type) {
            EXPECT_EQ(v.Type(), c.type);
        }
    }

    // Values no answer fits are errors that say what is wrong.
    const struct
    {
        const char *expr;
        // Compared in full, so a change to the wording of a message in the library has to be made
        // here too.
        const char *message;
    } errors[] = {
        {"CNUMBER(1e300)", "1E300 is too large for Chinese numerals (they stop below 10^16)"},
        {"SMALLTOBIG('1-2')", "'-' in '1-2' is not a digit"},
        {"SMALLTOBIG(-5)", "'-' in '-5' is not a digit"},
        {"SMALLTOBIG(1.5)", "'.' in '1.5' is not a digit"},
        {"FORMATDATETIME('yyyy-mm-dd', 1e10)", "FORMATDATETIME: 10000000000 is not a date between 0001-01-01 and 9999-12-31"},
        {"YEAR(3000000)", "YEAR: 3000000 is not a date between 0001-01-01 and 9999-12-31"},
        {"DAY(-693594)", "DAY: -693594 is not a date between 0001-01-01 and 9999-12-31"},
        {"CHINADATE(1e10)", "CHINADATE: 10000000000 is not a date between 0001-01-01 and 9999-12-31"},
        {"ROUND(1e300)", "ROUND: 1E300 is outside the integer range -2147483648 to 2147483647"},
        {"ROUND(2147483647.5)", "ROUND: 2147483647.5 is outside the integer range -2147483648 to 2147483647"},
        // The library's DIV function keeps raising on a zero divisor.
        {"DIV(1, 0)", "DIV(1, 0): division by zero"},
        {"DIV(1)", "DIV takes two arguments: DIV(<Value1>, <Value2>)"},
    };
    for (const auto &e : errors) {
        SCOPED_TRACE(e.expr);
        // Written out instead of EXPECT_THROW because the message of the caught exception is
        // needed.
        try {
            R.Eval(QString::fromUtf8(e.expr));
            // Reached only when Eval returned normally; it records the failure and the loop goes
            // on with the next row.
            ADD_FAILURE() << "no error";
        } catch (const Exception &x) {
            EXPECT_EQ(x.Message(), QString::fromUtf8(e.message));
        }
    }
    // The errors above arrived as exceptions; none of them may have left the report's own error
    // flag set.
    EXPECT_FALSE(R.FErrorFlag) << R.FErrorMsg.toStdString();
}

// A name's position in FList is its function number, so inserting or moving a name renumbers those
// after it. The checks at 0, 48 and 52 catch such a shift.
TEST_F(StdFunctionsFixture, NamesAndNumbers)
{
    // Stops the test here if the count is wrong, since the lines below read fixed positions.
    ASSERT_EQ(R.Library.FList->Count(), TDQStdFunctionLibrary::FunctionCount);
    EXPECT_EQ(R.Library.FList->Strings(0), QStringLiteral("STRTOFLOAT"));
    EXPECT_EQ(R.Library.FList->Strings(48), QStringLiteral("DQIIFBlank"));
    EXPECT_EQ(R.Library.FList->Strings(52), QStringLiteral("STR"));

    // Calls arrive in upper case; the mixed-case name is still found.
    QList<Variant> params{Variant(QStringLiteral("1")), Variant(QStringLiteral("'b'"))};
    Variant v;
    EXPECT_TRUE(R.Library.OnFunction(&R.Parser, QStringLiteral("DQIIFBLANK"), params, v));
    EXPECT_FALSE(R.Library.OnFunction(&R.Parser, QStringLiteral("NOSUCH"), params, v));
    // Any letter case, names that are no function, and letters outside
    // ASCII that fold onto a name's (the Kelvin sign onto "k"): found
    // exactly when the list's own case-blind look-up finds them.
    for (const QString &name :
         {QStringLiteral("STR"), QStringLiteral("Str"), QStringLiteral("maxnum"), QStringLiteral("NOSUCH"),
          QStringLiteral("DQIIFBlank"), QStringLiteral("DQIIFBLAN\u212A"), QStringLiteral("STR\u00C9"),
          QStringLiteral("ST"), QStringLiteral("STRR"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        QList<Variant> args{Variant(QStringLiteral("3")), Variant(QStringLiteral("5"))};
        // The expected answer is taken from IndexOf, so the two look-ups must agree on each name,
        // whichever way it folds.
        EXPECT_EQ(R.Library.OnFunction(&R.Parser, name, args, v), R.Library.FList->IndexOf(name) >= 0);
    }
    QList<Variant> five{Variant(QStringLiteral("3")), Variant(QStringLiteral("5"))};
    // Fatal on failure, because v holds the result of this call only if the function was found.
    // The arguments are the texts "3" and "5", compared as numbers.
    ASSERT_TRUE(R.Library.OnFunction(&R.Parser, QStringLiteral("MAXNUM"), five, v));
    EXPECT_EQ(v.AsInteger(), 5);
    // A name the list gains later is found from then on.
    R.Library.FList->Add(QStringLiteral("NOSUCH"));
    EXPECT_TRUE(R.Library.OnFunction(&R.Parser, QStringLiteral("NOSUCH"), params, v));
    // Takes the added name off the end again, so that the list is back to its original length for
    // the check below.
    R.Library.FList->Delete(R.Library.FList->Count() - 1);

    // A number past the list leaves the start value.
    R.Library.DoFunction(&R.Parser, 53, params, v);
    // The start value is the string "0", not a number, so the type is checked along with the text.
    EXPECT_EQ(v.Type(), varUString);
    EXPECT_EQ(VarToStr(v), QStringLiteral("0"));
}

// The editor's list has its own order and length: DQIIFBlank is entry 77 here but function 48 in
// FList, so an index into one must not be used on the other.
TEST_F(StdFunctionsFixture, DescriptionsForTheExpressionEditor)
{
    const auto &list = R.Library.FFunctionList;
    // Fatal on failure, because the lines below index up to entry 77.
    ASSERT_EQ(list.size(), 78u);
    EXPECT_EQ(list[0].FuncName, QStringLiteral("Avg"));
    EXPECT_EQ(list[0].Category, QString::fromUtf8("统计"));
    EXPECT_EQ(list[0].FuncPara, QStringLiteral("NCNS"));
    EXPECT_EQ(list[77].FuncName, QStringLiteral("DQIIFBlank"));
    EXPECT_EQ(list[77].Category, QString::fromUtf8("字符串"));

    // The option [1] leaves rows of an invisible band out (option bit 0);
    // the help texts say so.
    for (int i : {0, 2, 3, 4}) {
        SCOPED_TRACE(list[i].FuncName.toStdString());
        EXPECT_TRUE(list[i].Description.contains(QString::fromUtf8("不包括非可见行"))) << list[i].Description.toStdString();
    }
    int withSyntax = 0;
    for (const TDQFunctionDesc &d : list)
        withSyntax += d.Description.contains(u'|') ? 1 : 0;
    EXPECT_EQ(withSyntax, 77); // StrToFloat alone has no description
}

TEST(LocalizedGlobals, BandNamesAndLibraryRebuild)
{
    // The report unit's start-up may have registered the library already;
    // then it stays for the tests after this one.
    bool registered = false;
    for (int i = 0; i < DQAddInFunctionCount(); ++i)
        registered = registered || DQAddInFunctions(i)->ClassName() == QStringLiteral("TDQStdFunctionLibrary");
    if (!registered)
        DQRegisterFunctionLibrary(TDQStdFunctionLibrary::StaticClass());
    // Taken after the library is surely registered; localizing must leave the number of libraries
    // as it was.
    const int count = DQAddInFunctionCount();
    TDQCustomFunctionLibrary *before = DQAddInFunctions(count - 1);
    DQLocalizeGlobals();
    EXPECT_EQ(DQAddInFunctionCount(), count);
    EXPECT_NE(DQAddInFunctions(count - 1), nullptr);
    (void)before;

    EXPECT_EQ(DQCharset, 134);
    EXPECT_EQ(dqftMath, QString::fromUtf8("数学"));
    const struct
    {
        int ordinal;
        const char *name;
    } names[] = {{0, "标题"},  {6, "主项数据"},  {11, "分组标头"}, {13, "数据标头"},
                 {15, "主项数据"}, {19, "子栏"}, {20, "子栏"}};
    // Different ordinals may share a name, as 6 and 15 do, and 19 and 20, so a name does not lead
    // back to a single ordinal.
    for (const auto &n : names)
        EXPECT_EQ(DQBandNames[n.ordinal], QString::fromUtf8(n.name)) << n.ordinal;
    EXPECT_TRUE(DQBandNames[DQBandNameCount - 1].isEmpty());
    // Removes the library only if this test registered it.
    if (!registered)
        DQUnRegisterFunctionLibrary(TDQStdFunctionLibrary::StaticClass());
}

} // namespace
