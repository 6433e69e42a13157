// The texts the expression builder, the display-format editor and the memo
// editor compose.
#include <gtest/gtest.h>

#include "report/engine/DQReport.h"
#include "report/engine/FieldLookup.h"
#include "report/model/HtmlMarkup.h"
#include "report/model/Parser.h"
#include "report/objedit/ExprCompose.h"
#include "report/objedit/FormatCompose.h"
#include "report/objedit/MemoCompose.h"

namespace {

// One row of the FieldTexts table. An empty Expected means that no text is offered for that field.
struct TFieldCase
{
    const char *DataSet, *Field;
    // UseTableName puts the data set and a full stop in front of the quoted field. Script wraps
    // the reference in GetValue('...') where it is otherwise put in square brackets.
    bool UseTableName, Script;
    const char *Expected;
};

// Takes the name a parsed expression asks the value of.
struct TComposeFieldGetter : TObject
{
    QString Name;
    // Answers any name with 1, so that a reference followed by " + 1" must come to 2. The name is
    // kept for the test to take apart after the calculation.
    void GetValue(const QString &name, Variant &value)
    {
        Name = name;
        value = Variant(1);
    }
};

} // namespace

TEST(ExprCompose, FieldTexts)
{
    // With UseTableName set, an empty data set gives no text at all; it does not fall back to the
    // field alone. An empty field is refused in the same way, in script mode too.
    const TFieldCase cases[] = {
        {"Customers", "Name", true, false, "[Customers.\"Name\"]"},
        {"Customers", "Name", false, false, "[\"Name\"]"},
        {"Customers", "Name", true, true, "GetValue('Customers.\"Name\"')"},
        {"Customers", "Name", false, true, "GetValue('\"Name\"')"},
        {"客户", "名称", true, false, "[客户.\"名称\"]"},
        {"", "Name", true, false, ""},
        {"Customers", "", true, true, ""},
        // Quotes: an even number reads back as written, an odd number or a
        // bracket between two of them cannot be written at all.
        {"Customers", "a\"\"b", true, false, "[Customers.\"a\"\"b\"]"},
        {"Customers", "a\"b", true, false, ""},
        {"Customers", "a\"b", false, true, ""},
        {"Customers", "x\"]\"y", true, false, ""},
        {"Customers", "[Qty]", true, false, "[Customers.\"[Qty]\"]"},
        // A single quote is doubled inside the script's string.
        {"Customers", "It's", true, true, "GetValue('Customers.\"It''s\"')"},
        {"Customers", "It's", true, false, "[Customers.\"It's\"]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DQExprFieldText(QString::fromUtf8(c.DataSet), QString::fromUtf8(c.Field), c.UseTableName, c.Script),
                  QString::fromUtf8(c.Expected))
            << c.DataSet << "." << c.Field << " script " << c.Script;
}

TEST(ExprCompose, FieldReferencesReadBackThroughTheParser)
{
    // Whatever is offered reads back as the same data set and field when a
    // report expression takes it; what cannot is not offered.
    const struct
    {
        const char *Field;
        // True when a text must be offered and must read back as Field. The same answer has to
        // hold with and without the data set in front.
        bool Readable;
    } cases[] = {
        {"Name", true},      {"Ship To", true},   {"It's", true},        {"a\"\"b", true},
        {"q\"x\"", true},    {"[Qty]", true},     {"a]b", true},         {"单价", true},
        {"a\"b", false},     {"\"", false},      {"x\"]\"y", false},    {"x\"[\"y", false},
    };
    for (const auto &c : cases) {
        const QString field = QString::fromUtf8(c.Field);
        for (bool useTableName : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1 table %2").arg(field).arg(useTableName).toStdString());
            // The data set name itself holds a full stop, so the check below fails if the reader
            // takes just the first part of the reference as the data set.
            const QString text = DQExprFieldText(QStringLiteral("Db.Orders"), field, useTableName, false);
            // Has to stop the test on a mismatch, because the rest of the loop body works on a
            // text that is expected to be readable.
            ASSERT_EQ(!text.isEmpty(), c.Readable);
            if (text.isEmpty())
                continue;
            // Parser and getter are made anew for each text, so a name left over from the previous
            // case cannot pass for the one now read.
            TDQParser parser;
            TComposeFieldGetter getter;
            parser.FOnGetValue = MakeMethod<&TComposeFieldGetter::GetValue>(&getter);
            // The getter answers 1, so the sum is 2 when the whole text was taken as a single
            // value.
            EXPECT_EQ(parser.Calc(Variant(text + QStringLiteral(" + 1"))).AsInteger(), 2);
            // The brackets are put round the name again before the field is taken out of it, and
            // the result must match the field as first written, quotes and brackets included.
            EXPECT_EQ(DQGetFieldName(u'[' + getter.Name + u']'), field);
            QStringList parts = DQSplitReference(getter.Name);
            // The last part is the field, the parts before it are the data set. Db.Orders."Name"
            // leaves Db and Orders, which join to Db.Orders; "Name" alone leaves an empty list,
            // which joins to an empty string.
            parts.removeLast();
            EXPECT_EQ(parts.join(u'.'), useTableName ? QStringLiteral("Db.Orders") : QString());
        }
    }
}

// Latin letters, digits, underscores and full stops may stand bare. A blank, a minus sign or a
// Chinese character calls for brackets: a-b without them would look like a subtraction.
TEST(ExprCompose, NamesAreBracketedOnlyWhenTheyNeedIt)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Total_1", "Total_1"},       {"ds.Field", "ds.Field"}, {"lower", "lower"},
        {"单价", "[单价]"},           {"Unit Price", "[Unit Price]"}, {"a-b", "[a-b]"},
        {"_DQ_Page", "_DQ_Page"},
    };
    for (const auto &[in, out] : cases) {
        EXPECT_EQ(DQExprVariableText(QString::fromUtf8(in), false), QString::fromUtf8(out)) << in;
        // In script mode the name comes back unchanged, even one such as "Unit Price" that an
        // expression would bracket.
        EXPECT_EQ(DQExprVariableText(QString::fromUtf8(in), true), QString::fromUtf8(in)) << in;
    }
    EXPECT_EQ(DQExprFunctionText(QStringLiteral("DATE"), false), QStringLiteral("DATE"));
    EXPECT_EQ(DQExprFunctionText(QStringLiteral("求和"), false), QStringLiteral("[求和]"));
    // A text that already carries its argument list is left alone, although the same name without
    // parentheses is bracketed in the line above.
    EXPECT_EQ(DQExprFunctionText(QStringLiteral("求和(1)"), false), QStringLiteral("求和(1)"));
    EXPECT_EQ(DQExprFunctionText(QStringLiteral("求和"), true), QStringLiteral("求和"));
}

// The two lists belong together by index, so an entry added to or moved in one must be matched in
// the other. The sizes are asserted first because first() and last() need a list that is not
// empty.
TEST(ExprCompose, SystemVariablesLineUpWithTheirCaptions)
{
    ASSERT_EQ(DQSystemVariableNames().size(), 10);
    ASSERT_EQ(DQSystemVariableCaptions().size(), 10);
    EXPECT_EQ(DQSystemVariableNames().first(), QStringLiteral("_DQ_Page"));
    EXPECT_EQ(DQSystemVariableCaptions().first(), QStringLiteral("页#"));
    EXPECT_EQ(DQSystemVariableNames().last(), QStringLiteral("_DQ_TotalPages"));
    EXPECT_EQ(DQExprVariableText(DQSystemVariableNames().first(), false), QStringLiteral("_DQ_Page"));
}

// Empty arguments at the end are dropped, but an empty one with a filled one after it is refused,
// since leaving it out would move the later argument forward. So "1", "" gives F(1), while "1",
// "", "3" throws and does not become F(1,3).
TEST(ExprCompose, FunctionCallsKeepArgumentsInPlace)
{
    struct TCallCase
    {
        QStringList Args;
        const char *Expected; // null: refused
    };
    const TCallCase cases[] = {
        {{"1", "2"}, "F(1,2)"},
        {{"", "2"}, nullptr},
        {{"1", ""}, "F(1)"},
        {{"1", "", "3"}, nullptr},
        {{}, "F()"},
        {{"", ""}, "F()"},
        {{"[a] + 1", "F(2,3)"}, "F([a] + 1,F(2,3))"},
    };
    for (const auto &c : cases) {
        // A null Expected selects the check for the exception; the other rows compare the text.
        if (c.Expected) {
            EXPECT_EQ(DQExprCallText(QStringLiteral("F"), c.Args), QString::fromUtf8(c.Expected)) << c.Args.join('|').toStdString();
        } else {
            EXPECT_THROW(DQExprCallText(QStringLiteral("F"), c.Args), EDQObjEditor) << c.Args.join('|').toStdString();
        }
    }
    // A band drop-down gives the band name, nothing for "[无]".
    EXPECT_EQ(DQExprBandArgument(QStringLiteral("MasterData1 (Master Data)"), 1), QStringLiteral("MasterData1"));
    EXPECT_EQ(DQExprBandArgument(QStringLiteral("[无]"), 0), QString());
    // Text without a parenthesised part after a name gives an empty argument too.
    EXPECT_EQ(DQExprBandArgument(QStringLiteral("typed"), 2), QString());
    EXPECT_EQ(DQExprArgumentCaption(u'N'), QStringLiteral("数字型"));
    // The letters S and C share one caption, and a letter that is not known, here Q, gives an
    // empty one.
    EXPECT_EQ(DQExprArgumentCaption(u'S'), DQExprArgumentCaption(u'C'));
    EXPECT_TRUE(DQExprArgumentCaption(u'Q').isEmpty());
}

// A carriage return followed by a line feed counts as one break, and either of them alone counts
// as one as well. Neighbouring breaks are not merged: two line feeds leave two blanks.
TEST(ExprCompose, LineBreaksBecomeOneBlank)
{
    EXPECT_EQ(DQExprOneLine(QStringLiteral("[a] +\r\n[b]")), QStringLiteral("[a] + [b]"));
    EXPECT_EQ(DQExprOneLine(QStringLiteral("[a]\n+\r[b]")), QStringLiteral("[a] + [b]"));
    EXPECT_EQ(DQExprOneLine(QStringLiteral("x\n\ny")), QStringLiteral("x  y"));
}

// A leading "[" and a closing "]" are not enough to count as wrapped; the first bracket must be
// closed by the last one. In "[A] + [B]" it closes after A, so an outer pair is added, while "[[A]
// + [B]]" already has one and stays as it is. An empty value stays empty.
TEST(ExprCompose, PropertyValuesAreOneBracketedExpression)
{
    const std::pair<const char *, const char *> cases[] = {
        {"A + B", "[A + B]"},
        {"[A]", "[A]"},
        {"[A] + [B]", "[[A] + [B]]"},
        {"[[A] + [B]]", "[[A] + [B]]"},
        {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(DQExprWrapProperty(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(ExprCompose, ValidateUsesTheReportParserAndSaysWhere)
{
    TDQReport report;
    // The parser is reached through the report, so the report has to outlive this reference.
    TDQParser &parser = *report.Parser();
    EXPECT_TRUE(DQExprValidate(parser, QStringLiteral("1 + 2 * 3")).Ok);
    EXPECT_TRUE(DQExprValidate(parser, QStringLiteral("[a] +\n[b]")).Ok);
    const TDQExprCheck missing = DQExprValidate(parser, QStringLiteral("(1 + 2"));
    EXPECT_FALSE(missing.Ok);
    EXPECT_FALSE(missing.Message.isEmpty());
    // Columns count from 1 and point at the opening character that lacks its partner: the
    // parenthesis in column 1 here, the quote in column 5 of the next text.
    EXPECT_EQ(missing.Column, 1);
    const TDQExprCheck quote = DQExprValidate(parser, QStringLiteral("1 + 'abc"));
    EXPECT_FALSE(quote.Ok);
    EXPECT_EQ(quote.Column, 5);
    // An expression of nothing but blanks does not pass.
    EXPECT_FALSE(DQExprValidate(parser, QStringLiteral("  ")).Ok);
    // A closing character without an opening one is reported at its own place: the parenthesis is
    // the eighth character.
    EXPECT_EQ(DQExprUnbalancedColumn(QStringLiteral("[a] + b)")), 8);
}

TEST(FormatCompose, FormatStrings)
{
    struct TFormatCase
    {
        // Kind selects the leading letter: 1 gives N, 2 gives D, 3 gives T, 4 gives B, and 0 gives
        // an empty format. Variant selects the pattern within the kind.
        int Kind, Variant, Digits;
        char16_t Sep;
        // Custom is the text taken over behind the kind's letter in the last variant of a kind,
        // such as 1/4 or 2/7.
        const char *Custom, *Expected;
    };
    // For 1/0 with two digits the text is N, then ##0, the separator and one # for each digit.
    // With no digits the separator still stays, as in "N#,##0.", while 1/1 writes the digits as a
    // number: NF3.
    const TFormatCase cases[] = {
        {0, 0, 0, u'.', "", ""},
        {1, 0, 2, u'.', "", "N##0.##"},
        {1, 1, 3, u'.', "", "NF3"},
        {1, 2, 2, u'.', "", "N#,##0.##"},
        {1, 2, 0, u'.', "", "N#,##0."},
        {1, 3, 2, u'.', "", "NN2"},
        {1, 4, 2, u'.', "0.000", "N0.000"},
        {1, 0, 1, u'/', "", "N##0/#"},
        {2, 0, 0, u'.', "", "Dyy.mm.dd"},
        {2, 7, 0, u'.', "yyyy", "Dyyyy"},
        {3, 0, 0, u'.', "", "Thh:nn:ss"},
        {3, 4, 0, u'.', "hh", "Thh"},
        {4, 0, 0, u'.', "", "B0;1"},
        {4, 3, 0, u'.', "", "BFalse;True"},
        {4, 4, 0, u'.', "否;是", "B否;是"},
    };
    for (const auto &c : cases) {
        TDQFormat f;
        f.FormatIndex1 = uint8_t(c.Kind);
        f.FormatIndex2 = uint8_t(c.Variant);
        f.FormatPercent = uint8_t(c.Digits);
        f.FormatdelimiterChar = c.Sep;
        EXPECT_EQ(DQComposeDisplayFormat(f, QString::fromUtf8(c.Custom)), QString::fromUtf8(c.Expected))
            << c.Kind << "/" << c.Variant;
    }
    EXPECT_EQ(DQFormatKindNames(), (QStringList{"文本", "数字", "日期", "时间", "布尔"}));
    EXPECT_EQ(DQFormatVariantNames(0), QStringList{"[无]"});
    // Eight date variants carry the indexes 0 to 7, and index 7 is the custom one checked below.
    EXPECT_EQ(DQFormatVariantNames(2).size(), 8);
    EXPECT_TRUE(DQFormatIsCustom(0, 0));
    EXPECT_TRUE(DQFormatIsCustom(2, 7));
    EXPECT_FALSE(DQFormatIsCustom(1, 3));
}

// Digits may run up to 18 and blanks round them are ignored; an empty box means 0 digits, an empty
// separator means a full stop. A digit, # and a comma are refused as separators. 258 matters
// because it would turn into 2 if it were cut down to a byte before the range check.
TEST(FormatCompose, DecimalsAndSeparatorAreChecked)
{
    struct TInputCase
    {
        const char *Digits, *Sep;
        int ExpectedDigits; // -1: refused
        char16_t ExpectedSep;
    };
    const TInputCase cases[] = {
        {"2", ".", 2, u'.'},   {"0", ",x", -1, 0},   {"18", "·", 18, u'·'}, {"19", ".", -1, 0},
        {"-1", ".", -1, 0},    {"258", ".", -1, 0},  {"abc", ".", -1, 0},   {"", "", 0, u'.'},
        {"2", "", 2, u'.'},    {"2", "5", -1, 0},    {"2", "#", -1, 0},     {"2", ",", -1, 0},
        {" 3 ", "/", 3, u'/'},
    };
    for (const auto &c : cases) {
        TDQFormat f;
        // A starting value that none of the accepted rows expects, so it shows both that a refusal
        // leaves the field alone and that an accepted input really writes it.
        f.FormatPercent = 7;
        if (c.ExpectedDigits < 0) {
            EXPECT_THROW(DQFormatReadNumberInput(QString::fromUtf8(c.Digits), QString::fromUtf8(c.Sep), f),
                         EDQObjEditor)
                << c.Digits << " " << c.Sep;
            EXPECT_EQ(f.FormatPercent, 7) << "a refused input changes nothing";
        } else {
            DQFormatReadNumberInput(QString::fromUtf8(c.Digits), QString::fromUtf8(c.Sep), f);
            EXPECT_EQ(f.FormatPercent, c.ExpectedDigits) << c.Digits;
            const char16_t sep = f.FormatdelimiterChar; // a packed field: compared by value
            EXPECT_EQ(sep, c.ExpectedSep) << c.Sep;
        }
    }
}

// With nothing selected the result is the bare pair of tags.
TEST(MemoCompose, TagsWrapTheSelection)
{
    EXPECT_EQ(DQWrapMarkupTag(dqmtBold, QString()), QStringLiteral("<b></b>"));
    EXPECT_EQ(DQWrapMarkupTag(dqmtItalic, QStringLiteral("x")), QStringLiteral("<i>x</i>"));
    EXPECT_EQ(DQWrapMarkupTag(dqmtUnderline, QStringLiteral("x")), QStringLiteral("<u>x</u>"));
    EXPECT_EQ(DQWrapMarkupTag(dqmtStrike, QStringLiteral("x")), QStringLiteral("<strike>x</strike>"));
    EXPECT_EQ(DQWrapMarkupTag(dqmtSup, QStringLiteral("2")), QStringLiteral("<sup>2</sup>"));
    EXPECT_EQ(DQWrapMarkupTag(dqmtSub, QStringLiteral("2")), QStringLiteral("<sub>2</sub>"));
}

TEST(MemoCompose, FontColoursAreReadBackByTheMarkupReader)
{
    const TColor colours[] = {clRed, clBlack, RGB(0x12, 0x34, 0x56), RGB(0xFE, 0x01, 0x80), clNavy};
    for (TColor c : colours) {
        const QString text = DQMarkupColorText(c);
        // Neither a "cl" name nor a "$" number may come out; the text has to be a plain colour
        // name or a # value.
        EXPECT_FALSE(text.startsWith(QStringLiteral("cl"))) << text.toStdString();
        EXPECT_FALSE(text.startsWith(u'$')) << text.toStdString();
        // Starts at a value that is not among the tested colours, so a reader that reports success
        // without setting it is noticed.
        TColor back = clNone;
        ASSERT_TRUE(DQHtmlGetFontColor(text, back)) << text.toStdString();
        EXPECT_EQ(back, c) << text.toStdString();
    }
    EXPECT_EQ(DQMarkupColorText(clRed), QStringLiteral("Red"));
    // The digits run red, green, blue. Three different bytes are used so that a swapped order
    // would show.
    EXPECT_EQ(DQMarkupColorText(RGB(0x12, 0x34, 0x56)), QStringLiteral("#123456"));
    EXPECT_EQ(DQFontMarkup(QStringLiteral("宋体"), 9, 134, clRed, QStringLiteral("x")),
              QStringLiteral("<font face=\"宋体\" size=\"9\" charset=\"134\" color=\"Red\">x</font>"));
}

// The format goes inside when the character just before the insertion point is a closing bracket;
// otherwise " #" and the format are put at that point. In "[Price]" position 7 is behind the
// bracket, so the text lands at 6, and the caret ends at 6 + 2 + 7 = 15, still before the bracket.
TEST(MemoCompose, FormatGoesInsideTheClosingBracket)
{
    struct TInsertCase
    {
        const char *Text;
        // Length is the selection that the format replaces. In "[a] xx" the two x are removed, and
        // since a blank stands before them the format stays outside the bracket.
        int Start, Length;
        const char *Format, *Expected;
        int Caret;
    };
    const TInsertCase cases[] = {
        {"[Price]", 7, 0, "N##0.##", "[Price #N##0.##]", 15},
        {"Total: [a]!", 10, 0, "NF2", "Total: [a #NF2]!", 14},
        {"abc", 3, 0, "NF2", "abc #NF2", 8},
        {"[a] xx", 4, 2, "NF2", "[a]  #NF2", 9},
        {"[a]", 3, 0, "", "[a]", 3},
    };
    for (const auto &c : cases) {
        int caret = -1;
        EXPECT_EQ(DQInsertFormatText(QString::fromUtf8(c.Text), c.Start, c.Length, QString::fromUtf8(c.Format), caret),
                  QString::fromUtf8(c.Expected))
            << c.Text;
        EXPECT_EQ(caret, c.Caret) << c.Text;
    }
}

// Character 1 at the start of a line is the mark. With true the marks are taken off and a last
// line holding just the mark is dropped, but a memo made of that line alone still yields one empty
// line. With false the lines come back untouched.
TEST(MemoCompose, WrappingMarksAndCaretPosition)
{
    const QString one(QChar(1));
    EXPECT_EQ(DQMemoLinesForEdit({one + "ab", "cd", one}, true), (QStringList{"ab", "cd"}));
    EXPECT_EQ(DQMemoLinesForEdit({one}, true), QStringList{""});
    EXPECT_EQ(DQMemoLinesForEdit({one + "ab", one}, false), (QStringList{one + "ab", one}));
    const TDQCaretPos start = DQCaretPosOf(QString(), 0);
    EXPECT_EQ(DQCaretStatusText(start), QStringLiteral("行:1列:1"));
    // The offset counts from 0, line and column from 1. The second line starts at offset 3, so
    // offset 5 is two characters into it, which is column 3.
    const TDQCaretPos p = DQCaretPosOf(QStringLiteral("ab\ncde"), 5);
    EXPECT_EQ(p.Line, 2);
    EXPECT_EQ(p.Column, 3);
}
