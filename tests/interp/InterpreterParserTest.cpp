#include <gtest/gtest.h>

#include <QStringList>

#include "report/interp/InterpreterErrors.h"
#include "report/interp/InterpreterParser.h"

namespace {

QStringList Tokens(const QString &src, QList<int> *kinds = nullptr)
{
    TInterpreterParser p;
    p.SetSource(src);
    QStringList out;
    for (int guard = 0; guard < 100; ++guard) {
        QString t;
        p.Token(t);
        if (t.isEmpty())
            break;
        out << t;
        if (kinds)
            *kinds << TokenTyp(t);
    }
    return out;
}

int RemarkErrorPos(const QString &src)
{
    try {
        Tokens(src);
    } catch (const EInterpreterError &e) {
        EXPECT_EQ(e.FErrCode, 101);
        return e.FErrPos;
    }
    return -100;
}

} // namespace

TEST(InterpreterParser, TokenKindsByTable)
{
    struct Case { const char16_t *text; int kind; };
    const Case cases[] = {
        {u"", 0}, {u"x", 10}, {u"_a1", 10}, {u"123", 11}, {u"$1F", 11}, {u"1.5", 12},
        {u"1.", 12}, {u"1.5.3", -1}, {u"'a'", 13}, {u"''", 13}, {u"'", -1}, {u"'abc", -1},
        {u"(", 40}, {u")", 41}, {u"*", 22}, {u"+", 27}, {u",", 42}, {u"-", 28}, {u".", 43},
        {u"/", 23}, {u":", 44}, {u";", 45}, {u"<", 32}, {u"=", 30}, {u">", 31}, {u"[", 46},
        {u"]", 47}, {u"..", 48}, {u"\"", 49}, {u"<=", 35}, {u"<>", 33}, {u">=", 34},
        {u"$", -1}, {u"$G", -1}, {u"@", -1}, {u"BEGIN", 66}, {u"Begin", 66}, {u"begin", 66},
        {u"xor", 38}, {u"Implementation", 99}, {u"with", 10}, {u"nil", 10}, {u"is", 10},
        {u"名", 10}, {u"a名", 10}, {u"a-b", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TokenTyp(QString::fromUtf16(c.text)), c.kind) << QString::fromUtf16(c.text).toStdString();
}

TEST(InterpreterParser, EveryKeywordIsFoundInAnyCase)
{
    ASSERT_EQ(KeywordCount(), 52);
    for (int i = 0; i < KeywordCount(); ++i) {
        int32_t kind = 0;
        QString word = KeywordText(i, &kind);
        EXPECT_EQ(TokenTyp(word), kind) << word.toStdString();
        EXPECT_EQ(TokenTyp(word.toUpper()), kind) << word.toStdString();
        EXPECT_EQ(TokenTyp(word + "x"), 10) << word.toStdString();
    }
}

TEST(InterpreterParser, Priorities)
{
    const int expected[][2] = {{21, 8}, {22, 6}, {23, 6}, {24, 6}, {25, 6}, {36, 6}, {37, 6},
                               {26, 5}, {27, 4}, {28, 4}, {29, 4}, {30, 3}, {33, 3}, {32, 3},
                               {31, 3}, {38, 3}, {35, 2}, {34, 2}, {40, 0}, {10, 0}, {-1, 0}};
    for (auto &e : expected)
        EXPECT_EQ(Prior(e[0]), e[1]) << e[0];
}

TEST(InterpreterParser, TokenSequences)
{
    struct Case { const char16_t *src; QStringList tokens; };
    const Case cases[] = {
        {u"x:=1..5", {"x", ":", "=", "1", "..", "5"}},
        {u"'It''s' + ''", {"'It's'", "+", "''"}},
        {u"#65#13#10", {"'A'", "'\r'", "'\n'"}},
        {u"#23435#128512", {QString::fromUtf8("'宋'"), QString::fromUtf8("'😀'")}},
        {u"a<=b<>c>=d", {"a", "<=", "b", "<>", "c", ">=", "d"}},
        {u"{c} (* d *) x // tail\ny", {"x", "y"}},
        {u"a.名字 名字", {"a", ".", "名字", "名", "字"}},
        {u"'open\nx", {"'open\n", "x"}},
        {u"1.5.3", {"1.5.3"}},
        {u"$1F $G", {"$1F", "$", "G"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Tokens(QString::fromUtf16(c.src)), c.tokens) << QString::fromUtf16(c.src).toStdString();
}

TEST(InterpreterParser, RemarkErrorsAtTheirOffset)
{
    EXPECT_EQ(RemarkErrorPos("x { never closed"), 2);
    EXPECT_EQ(RemarkErrorPos("x } y"), 2);
    EXPECT_EQ(RemarkErrorPos("ab (* open"), 3);
    EXPECT_EQ(RemarkErrorPos("ab *) c"), 3);
}

TEST(InterpreterParser, EndOfTextRepeatsAndPositionsRoundTrip)
{
    TInterpreterParser p;
    p.SetSource("a // last line");
    QString t;
    p.Token(t);
    EXPECT_EQ(t, "a");
    EXPECT_EQ(p.GetPos(), 1);
    p.Token(t);
    EXPECT_TRUE(t.isEmpty());
    int end = p.GetPos();
    EXPECT_EQ(end, 14);
    p.Token(t);
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(p.GetPos(), end);

    // An unterminated literal at the end must not move past the text.
    p.SetSource("x 'abc");
    p.Token(t);
    p.Token(t);
    EXPECT_EQ(t, "'abc");
    EXPECT_EQ(TokenTyp(t), -1);
    EXPECT_EQ(p.GetPos(), 6);
    p.Token(t);
    EXPECT_TRUE(t.isEmpty());

    // Re-reading from a saved position gives the same tokens.
    p.SetSource("if a then b else c");
    p.Token(t);
    p.Token(t);
    int saved = p.GetPos();
    p.Token(t);
    p.Token(t);
    p.SetPos(saved);
    p.Token(t);
    EXPECT_EQ(t, "then");
    // A position inside a token scans from there.
    p.SetPos(10);
    p.Token(t);
    EXPECT_EQ(t, "b");
}

// A long text's tokens are cached in blocks that grow as it is read: every
// token keeps its address through the growth (the evaluator keeps pointers
// to tokens), a second parser of the same text shares them, reading again
// from a saved position gives the same ones, and tokens of one spelling
// share their text.
TEST(InterpreterParser, LongTextTokensKeepTheirAddressesAcrossBlocks)
{
    QString src;
    for (int i = 0; i < 6000; ++i)
        src += QStringLiteral("v%1 + 'x%2' * %3;\n").arg(i % 50).arg(i).arg(i);
    TInterpreterParser p;
    p.SetSource(src);
    std::vector<const TInterpreterToken *> first;
    std::vector<int32_t> starts;
    for (;;) {
        starts.push_back(p.GetPos());
        const TInterpreterToken &t = p.NextTok();
        if (t.Kind == ttEmpty)
            break;
        first.push_back(&t);
    }
    ASSERT_EQ(first.size(), size_t(6000 * 6));
    // Well past the first blocks.
    ASSERT_GT(first.size() * sizeof(TInterpreterToken), size_t(4) << 20);
    for (size_t i : {size_t(0), size_t(6 * 1234 + 2), first.size() - 1}) {
        SCOPED_TRACE(i);
        const QString expected = i == 0 ? QStringLiteral("v0") : i == first.size() - 1 ? QStringLiteral(";")
                                                                                       : QStringLiteral("'x1234'");
        EXPECT_EQ(first[i]->Text, expected);
    }
    TInterpreterParser again;
    again.SetSource(src);
    size_t sharedTokens = 0;
    for (const TInterpreterToken *t : first)
        sharedTokens += &again.NextTok() == t ? 1 : 0;
    EXPECT_EQ(sharedTokens, first.size());
    for (size_t i : {size_t(5), size_t(6 * 3000), first.size() - 2}) {
        p.SetPos(starts[i]);
        EXPECT_EQ(&p.NextTok(), first[i]) << i;
    }
    // "v7" of line 7 and of line 57, "+" of the first and the last line.
    EXPECT_TRUE(first[7 * 6]->Text.isSharedWith(first[57 * 6]->Text));
    EXPECT_TRUE(first[1]->Text.isSharedWith(first[first.size() - 5]->Text));
}

// A string that reaches the end of the text or a line break without its
// closing quote is no string, even when its text ends in a quote (the
// first of a doubled pair).
TEST(InterpreterParser, AStringCutOffIsNoString)
{
    struct Case { const char16_t *src; int kind; };
    const Case cases[] = {
        {u"'a''", -1}, {u"'a", -1}, {u"'a''\nx", -1}, {u"''''", 13}, {u"'a'''", 13}, {u"'a' '", 13},
    };
    for (const Case &c : cases) {
        TInterpreterParser p;
        p.SetSource(QString::fromUtf16(c.src));
        EXPECT_EQ(p.NextTok().Kind, c.kind) << QString::fromUtf16(c.src).toStdString();
    }
}
