/*
 * Pins down the text helpers of the report model: line wrapping, bracket and token scanning,
 * number clean-up and the break character sets. The wrapping tests share a fixture whose canvas
 * has fixed character sizes, so each expected line can be worked out by hand from the width passed
 * in. The scanning helpers count characters from 1 and report their progress through reference
 * arguments, so those tests check the positions as well as the returned text.
 */
#include <gtest/gtest.h>

#include "platform/gui/RecordingCanvas.h"
#include "report/model/TextUtils.h"
#include "tests/support/Utf8Text.h"

namespace {

// Fixed metrics at 12 pixels: Latin 6, CJK 12, line height 12.
struct WrapFixture : ::testing::Test
{
    // Declared before the canvas, which receives its address, so that it is destroyed after it.
    TFixedTextMetrics Metrics;
    TRecordingCanvas Canvas;
    WrapFixture()
    {
        Canvas.SetMetrics(&Metrics);
        Canvas.Font()->SetHeight(-12);
    }
    // Runs DQWrapStrings with the plain settings as defaults, so a test names only the switches it
    // changes. The total height of the lines comes back through height when that is not null. With
    // horizontal off, width limits the summed character heights instead.
    QStringList Wrap(const QStringList &src, int width, int *height = nullptr, bool chinese = false,
                     bool charWrap = false, bool tags = false, bool horizontal = true, bool mark = false)
    {
        QStringList out;
        const int h = DQWrapStrings(src, out, &Canvas, width, 0, chinese, charWrap, tags, horizontal, mark);
        if (height)
            *height = h;
        return out;
    }
};

} // namespace

TEST_F(WrapFixture, WordsAndMarks)
{
    int h = 0;
    // "Hello " takes 36 of the 40 pixels and stays with its trailing space; "world" would bring
    // the line to 66.
    EXPECT_EQ(Wrap({QStringLiteral("Hello world")}, 40, &h), (QStringList{QStringLiteral("Hello "), QStringLiteral("world")}));
    EXPECT_EQ(h, 24);
    // With mark on, \x01 goes in front of the first line of the paragraph, and the continuation
    // line gets none.
    EXPECT_EQ(Wrap({QStringLiteral("Hello world")}, 40, nullptr, false, false, false, true, true),
              (QStringList{QStringLiteral("\x01Hello "), QStringLiteral("world")}));
    // A line that already carries the mark keeps one mark only.
    EXPECT_EQ(Wrap({QStringLiteral("\x01Hi")}, 40), QStringList{QStringLiteral("\x01Hi")});
    EXPECT_EQ(Wrap({QStringLiteral("\x01")}, 40), QStringList{QStringLiteral("\x01")});
    // Empty lines and embedded line breaks.
    EXPECT_EQ(Wrap({QString()}, 40, &h), QStringList{QString()});
    // An empty line still takes one line height.
    EXPECT_EQ(h, 12);
    // The pair \r\n counts as one break; two would give an empty line between a and b.
    EXPECT_EQ(Wrap({QStringLiteral("a\r\nb")}, 40, &h), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(h, 24);
    // The hyphen is a break character and stays at the end of its line: "well-" is 30 pixels, the
    // whole word 60.
    EXPECT_EQ(Wrap({QStringLiteral("well-known")}, 40), (QStringList{QStringLiteral("well-"), QStringLiteral("known")}));
}

TEST_F(WrapFixture, LongWordsAndCharWrap)
{
    // Alone on a line a word breaks at character level, at least one
    // character per line.
    EXPECT_EQ(Wrap({QStringLiteral("abcdefghij")}, 20),
              (QStringList{QStringLiteral("abc"), QStringLiteral("def"), QStringLiteral("ghi"), QStringLiteral("j")}));
    EXPECT_EQ(Wrap({QStringLiteral("ab")}, 1), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // With charWrap the long word starts on the current line, and "xx ab" fills the 30 pixels
    // exactly. The remainder is cut into shorter pieces: "cdef" is 24 pixels, although a fifth
    // letter would just reach 30.
    EXPECT_EQ(Wrap({QStringLiteral("xx abcdefgh")}, 30, nullptr, false, true),
              (QStringList{QStringLiteral("xx ab"), QStringLiteral("cdef"), QStringLiteral("gh")}));
    // Without charWrap the long word first moves to a line of its own and is cut there, again
    // after four letters.
    EXPECT_EQ(Wrap({QStringLiteral("xx abcdefgh")}, 30),
              (QStringList{QStringLiteral("xx "), QStringLiteral("abcd"), QStringLiteral("efgh")}));
}

TEST_F(WrapFixture, ChineseTextAndPunctuationRule)
{
    // Four characters of 12 pixels fill 48, so the comma opens the second line.
    EXPECT_EQ(Wrap({U("中文字符，测试")}, 48), (QStringList{U("中文字符"), U("，测试")}));
    // With the Chinese rule a line may not begin with the comma, so the character before it moves
    // down too.
    EXPECT_EQ(Wrap({U("中文字符，测试")}, 48, nullptr, true), (QStringList{U("中文字"), U("符，测试")}));
    EXPECT_EQ(Wrap({U("中文字符，测试")}, 48, nullptr, true, false, false, true, true),
              (QStringList{U("\x01中文字"), U("符，测试")}));
    // ASCII letters directly before a Chinese character form one word.
    EXPECT_EQ(Wrap({U("ab中cd")}, 30), (QStringList{U("ab中"), U("cd")}));
}

TEST_F(WrapFixture, VerticalTextSumsHeights)
{
    // Each letter is 12 high, so two need 24; one pixel less sends the second to a new line.
    EXPECT_EQ(Wrap({QStringLiteral("ab")}, 24, nullptr, false, false, false, false), QStringList{QStringLiteral("ab")});
    EXPECT_EQ(Wrap({QStringLiteral("ab")}, 23, nullptr, false, false, false, false),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(WrapFixture, SurrogatePairsStayWhole)
{
    // Two characters outside the 16-bit range, each stored as two QChars. The width is too small
    // for either, so the cut at one character per line must step over a whole pair.
    const QString wide = QString::fromUcs4(U"\U00020000\U00020001");
    const QStringList out = Wrap({wide}, 5);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0], wide.left(2));
    EXPECT_EQ(out[1], wide.mid(2));
}

TEST_F(WrapFixture, TagsTakeNoWidthAndRaiseTheLine)
{
    int h = 0;
    // Only "abcd ef" is measured, 7 * 6 = 42 pixels; the tags stay in the output.
    EXPECT_EQ(Wrap({QStringLiteral("<b>abcd</b> ef")}, 60, &h, false, false, true),
              QStringList{QStringLiteral("<b>abcd</b> ef")});
    EXPECT_EQ(h, 12);
    // Size 18 is in points: 18 * 96 / 72 = 24 pixels, which becomes the height of the whole line.
    EXPECT_EQ(Wrap({QStringLiteral("<font size=\"18\">AB</font>C")}, 100, &h, false, false, true),
              QStringList{QStringLiteral("<font size=\"18\">AB</font>C")});
    EXPECT_EQ(h, 24);
    EXPECT_EQ(Canvas.Font()->Height(), -12) << "the canvas font is restored";
    // The big font measures wider: 12 + 12 for AB, then C does not fit.
    EXPECT_EQ(Wrap({QStringLiteral("<font size=\"18\">AB</font> C")}, 26, nullptr, false, false, true),
              (QStringList{QStringLiteral("<font size=\"18\">AB</font>"), QStringLiteral(" C")}));
}

TEST_F(WrapFixture, NarrowBoxesAndVeryLongWords)
{
    // A box narrower than nothing: one character per line, and a line of
    // tags alone stays one line.
    EXPECT_EQ(Wrap({QStringLiteral("ab")}, -2), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(Wrap({QStringLiteral("<b></b>")}, -1, nullptr, false, true, true), QStringList{QStringLiteral("<b></b>")});
    // A word cut over a hundred thousand lines.
    const QStringList out = Wrap({QString(100000, u'x')}, 6);
    ASSERT_EQ(out.size(), 100000);
    EXPECT_EQ(out.front(), QStringLiteral("x"));
    EXPECT_EQ(out.back(), QStringLiteral("x"));
    // A long word that fits is measured whole.
    EXPECT_EQ(Wrap({QString(3000, u'x')}, 6 * 3000), QStringList{QString(3000, u'x')});
}

TEST(TextUtils, BracketsAndQuotes)
{
    // i is the position to start from, i2 and j the positions expected afterwards. The start must
    // be on the opening bracket, as there is no search ahead, and j ends on the matching closing
    // one. Brackets inside quotes do not count: in x[a"]"b] the one at 5 is skipped and j is 8.
    // Without a closing bracket the result is empty.
    struct Case { const char *s; int i; const char *result; int i2, j; };
    const Case cases[] = {
        {"[a[b]c]d", 1, "a[b]c", 1, 7},
        {"x[a\"]\"b]", 2, "a\"]\"b", 2, 8},
        {"x['[' ]", 2, "'[' ", 2, 7},
        {"[abc", 1, "", 1, 4},
        {"a[b]", 1, "", 1, 1},
        {"[]", 2, "", 2, 0},
    };
    for (const Case &c : cases) {
        int i = c.i, j = 0;
        EXPECT_EQ(DQGetBrackedVariable(U(c.s), i, j), U(c.result)) << c.s;
        EXPECT_EQ(i, c.i2) << c.s;
        // A zero in the table means that j is not checked for that row.
        if (c.j) {
            EXPECT_EQ(j, c.j) << c.s;
        }
    }
    EXPECT_EQ(DQRemoveQuotes(QStringLiteral("\"ab\"")), QStringLiteral("ab"));
    // A pair of quotes with nothing between them is left as it is, and so is text quoted on one
    // side only.
    EXPECT_EQ(DQRemoveQuotes(QStringLiteral("\"\"")), QStringLiteral("\"\""));
    EXPECT_EQ(DQRemoveQuotes(QStringLiteral("\"ab")), QStringLiteral("\"ab"));
    // Only trailing spaces are removed.
    EXPECT_EQ(DQTrim(QStringLiteral("  a  ")), QStringLiteral("  a"));
}

TEST(TextUtils, TokensAndFields)
{
    int pos = 1;
    EXPECT_EQ(DQStrGetToken(QStringLiteral("a and b"), QStringLiteral("and"), pos), QStringLiteral("a"));
    // The separator covers positions 3 to 5 and the space at 6 is skipped too, so the next token
    // starts at 7.
    EXPECT_EQ(pos, 7);
    EXPECT_EQ(DQStrGetToken(QStringLiteral("a and b"), QStringLiteral("and"), pos), QStringLiteral("b"));
    // -1 reports that the last token has been handed out.
    EXPECT_EQ(pos, -1);
    pos = 1;
    EXPECT_EQ(DQStrGetToken(QStringLiteral("x;y"), QStringLiteral(";"), pos), QStringLiteral("x"));
    EXPECT_EQ(pos, 3);
    // A position below 1 yields nothing and is left unchanged, while one past the end turns into
    // -1.
    pos = 0;
    EXPECT_EQ(DQStrGetToken(QStringLiteral("x"), QStringLiteral(";"), pos), QString());
    EXPECT_EQ(pos, 0);
    pos = 5;
    EXPECT_EQ(DQStrGetToken(QStringLiteral("x"), QStringLiteral(";"), pos), QString());
    EXPECT_EQ(pos, -1);

    // The literal is split because \x01b would be read as a single hex escape. Each field ends
    // with \x01 and fields count from 1, so a third one comes back empty.
    const QString f = QStringLiteral("a\x01" "b\x01");
    EXPECT_EQ(DQExtractField(f, 1), QStringLiteral("a"));
    EXPECT_EQ(DQExtractField(f, 2), QStringLiteral("b"));
    EXPECT_EQ(DQExtractField(f, 3), QString());
}

TEST(TextUtils, Numbers)
{
    EXPECT_EQ(DQDeleteNoNumberChar(U(" ￥1,234.50元 ")), QStringLiteral("1234.50"));
    EXPECT_EQ(DQDeleteNoNumberChar(QStringLiteral("ab-12x")), QStringLiteral("-12"));
    EXPECT_EQ(DQDeleteNoNumberChar(QStringLiteral("abc")), QString());
    EXPECT_TRUE(DQisNumeric(QStringLiteral("1.5")));
    EXPECT_FALSE(DQisNumeric(QStringLiteral("1,5")));
    EXPECT_FALSE(DQisNumeric(QStringLiteral("x")));
    // Without decimals a half goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. With
    // decimals a half goes away from zero: 1.25 gives 1.3, where the even rule would give 1.2.
    EXPECT_EQ(DQRound(2.5, 0), 2);
    EXPECT_EQ(DQRound(3.5, 0), 4);
    EXPECT_DOUBLE_EQ(DQRound(1.25, 1), 1.3);
    EXPECT_DOUBLE_EQ(DQRound(-1.25, 1), -1.3);
    EXPECT_DOUBLE_EQ(DQRound(0.04, 1), 0);
    EXPECT_TRUE(DQVarTypeIsString(Variant(QStringLiteral("x"))));
    EXPECT_TRUE(DQVarTypeIsString(Variant::FromString(QStringLiteral("x"), varString)));
    EXPECT_FALSE(DQVarTypeIsString(Variant(1)));
}

TEST(TextUtils, CharacterSets)
{
    EXPECT_EQ(DQChineseBreakChars().size(), 36);
    EXPECT_EQ(DQChineseBreakChars().first(), QString::fromUtf8("。"));
    EXPECT_EQ(DQChineseBreakChars().last(), QString::fromUtf8("｝"));
    EXPECT_TRUE(DQWideCharIn(u'-', DQBreakChars()));
    EXPECT_TRUE(DQWideCharIn(u'\r', DQBreakChars()));
    EXPECT_FALSE(DQWideCharIn(u'a', DQBreakChars()));
    // The low byte of 0x012D is 0x2D, the hyphen, so cutting the code down to one byte would
    // wrongly find it in the set.
    EXPECT_FALSE(DQWideCharIn(QChar(0x012D), DQBreakChars())) << "codes above 255 are never in a byte set";
}
