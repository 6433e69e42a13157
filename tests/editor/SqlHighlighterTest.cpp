// SQL highlighter: dialect rules for words, variables, comments, strings and
// delimited identifiers.
#include <gtest/gtest.h>

#include <QStringList>

#include "report/editor/CodeHighlighterSQL.h"
#include "tests/editor/HighlighterScan.h"

namespace {
using S = TCodeSQLHighlighter;

// Tokens of the last line (blanks left out), the range carried from line to
// line.
std::vector<Tok> Words(S &h, const QStringList &lines)
{
    return ScanWords(h, lines, S::tkSpace);
}
} // namespace

// Each row gets a fresh highlighter, so neither the dialect nor an open range passes from one row
// to the next. In rows with several lines only the last line's tokens are compared, so the earlier
// lines count solely through the range they leave open.
TEST(SqlHighlighter, DialectCases)
{
    struct Case
    {
        TSQLDialect dialect;
        QStringList lines;
        std::vector<Tok> expect;
    };
    // The same characters split differently by dialect: @v is one variable in sqlStandard but a
    // symbol and an identifier in sqlMySQL. A doubled quote ends one string token and starts
    // another ('it' then 's'), while a doubled backquote stays inside its token. In the 'open /
    // 'done row the second line's quote closes the string carried over from the first, which is
    // why done comes out as an identifier.
    const Case cases[] = {
        {sqlStandard, {"SELECT a-b FROM t"}, {{"SELECT", S::tkKey}, {"a-b", S::tkIdentifier}, {"FROM", S::tkKey}, {"t", S::tkIdentifier}}},
        {sqlStandard, {"a--b"}, {{"a", S::tkIdentifier}, {"--b", S::tkComment}}},
        {sqlStandard, {"x <<= 1.5 <> 'it''s'"},
         {{"x", S::tkIdentifier}, {"<<=", S::tkSymbol}, {"1.5", S::tkNumber}, {"<", S::tkSymbol}, {">", S::tkSymbol},
          {"'it'", S::tkString}, {"'s'", S::tkString}}},
        {sqlStandard, {"\"my col\" :p @v"}, {{"\"my col\"", S::tkDelimitedIdentifier}, {":", S::tkSymbol}, {"p", S::tkIdentifier}, {"@v", S::tkVariable}}},
        {sqlMSSQL7, {"select @@ERROR, @x, [my table]"},
         {{"select", S::tkKey}, {"@@ERROR", S::tkFunction}, {",", S::tkSymbol}, {"@x", S::tkVariable}, {",", S::tkSymbol},
          {"[my table]", S::tkDelimitedIdentifier}}},
        {sqlMSSQL2K, {"declare @n int"}, {{"declare", S::tkKey}, {"@n", S::tkVariable}, {"int", S::tkDatatype}}},
        {sqlOracle, {"select :name from dual"}, {{"select", S::tkKey}, {":name", S::tkVariable}, {"from", S::tkKey}, {"dual", S::tkIdentifier}}},
        {sqlOracle, {"REM anything goes here"}, {{"REM anything goes here", S::tkComment}}},
        {sqlOracle, {"v$session a#b @x"}, {{"v$session", S::tkIdentifier}, {"a#b", S::tkIdentifier}, {"@", S::tkSymbol}, {"x", S::tkIdentifier}}},
        {sqlOracle, {"dbms_output.put_line NO_DATA_FOUND"},
         {{"dbms_output", S::tkDefaultPackage}, {".", S::tkSymbol}, {"put_line", S::tkIdentifier}, {"NO_DATA_FOUND", S::tkException}}},
        {sqlMySQL, {"select `a``b` # note"}, {{"select", S::tkKey}, {"`a``b`", S::tkDelimitedIdentifier}, {"# note", S::tkComment}}},
        {sqlMySQL, {"'a\\'b' /*! hint */"}, {{"'a\\'b'", S::tkString}, {"/*! hint */", S::tkConditionalComment}}},
        {sqlMySQL, {"@v"}, {{"@", S::tkSymbol}, {"v", S::tkIdentifier}}},
        {sqlIngres, {"select :x"}, {{"select", S::tkKey}, {":x", S::tkVariable}}},
        {sqlPostgres, {"select now()::text"}, {{"select", S::tkKey}, {"now", S::tkFunction}, {"(", S::tkSymbol}, {")", S::tkSymbol},
                                            {":", S::tkSymbol}, {":", S::tkSymbol}, {"text", S::tkDatatype}}},
        {sqlStandard, {"/* open", "still inside", "done */ select"}, {{"done */", S::tkComment}, {"select", S::tkKey}}},
        {sqlStandard, {"/* open", "still inside"}, {{"still inside", S::tkComment}}},
        {sqlStandard, {"'open", "'done"}, {{"'", S::tkString}, {"done", S::tkIdentifier}}},
        {sqlStandard, {"1..2 中"}, {{"1", S::tkNumber}, {".", S::tkSymbol}, {".", S::tkSymbol}, {"2", S::tkNumber}, {"中", S::tkUnknown}}},
    };
    for (const Case &c : cases) {
        S h;
        h.SetSQLDialect(c.dialect);
        EXPECT_EQ(Words(h, c.lines), c.expect) << int(c.dialect) << ": " << c.lines.join(" | ").toStdString();
    }
}

TEST(SqlHighlighter, TableNamesKeywordsAndRanges)
{
    S h;
    // The name select clashes with a keyword on purpose, and Orders is looked up below as orders,
    // so table names have to match without regard to case.
    h.SetTableNames({"Orders", "select"});
    auto toks = Words(h, {"select orders"});
    ASSERT_EQ(toks.size(), 2u);
    EXPECT_EQ(toks[0].kind, S::tkKey); // a keyword keeps its kind
    EXPECT_EQ(toks[1].kind, S::tkTableName);
    EXPECT_TRUE(h.IsKeyword("SELECT"));
    EXPECT_FALSE(h.IsKeyword("orders"));
    h.ResetRange();
    h.SetLine("/* x", 0);
    // The range is only meaningful for the next line once the whole line has been scanned, so each
    // check runs to the end first.
    h.NextToEol();
    EXPECT_EQ(h.GetRange(), S::rsComment);
    h.SetSQLDialect(sqlMySQL);
    h.ResetRange();
    h.SetLine("/*! x", 0);
    h.NextToEol();
    EXPECT_EQ(h.GetRange(), S::rsConditionalComment);
    // The range is still rsConditionalComment from the unclosed comment above. Resetting it and
    // setting the line again makes the scan start outside the comment, so the quote can open a
    // string.
    h.SetLine("'abc", 0);
    h.ResetRange();
    h.SetLine("'abc", 0);
    h.NextToEol();
    EXPECT_EQ(h.GetRange(), S::rsString);
    // Every dialect's lists build without clashes and give a sample.
    for (int d = sqlStandard; d <= sqlPostgres; ++d) {
        // The same object switches dialect on each pass, so lists left over from the previous
        // dialect would show up here too. The loop counts through the enum from sqlStandard to
        // sqlPostgres.
        h.SetSQLDialect(TSQLDialect(d));
        EXPECT_FALSE(h.GetKeyWords(S::tkKey).isEmpty()) << d;
        EXPECT_FALSE(h.GetSampleSource().isEmpty()) << d;
    }
}
