/*
 * Checks the small HTML dialect used in report text. DQHtmlAnalyseElement cuts a string into a
 * list of text runs and tags, and DQHtmlSetFont applies one tag element at a time to a TFont. A
 * stack holds the fonts to return to, and an optional string list records the tags. Order matters,
 * because font and stack carry over from call to call.
 */
#include <gtest/gtest.h>

#include "report/model/HtmlMarkup.h"

TEST(HtmlMarkup, SplitsRunsAndTags)
{
    TDQHtmlList list;
    DQHtmlAnalyseElement(QStringLiteral("a <b>bold</B> <FONT FACE=\"Arial\" Color=\"Red\" size='9'>x"), list);
    // Element 4 is the single space between two tags, so whitespace counts as a run. Tag and
    // attribute names are lowered while values keep their case. The single-quoted size is missing
    // from the attributes, though H_TagStr still holds it.
    ASSERT_EQ(list.size(), 7);
    EXPECT_EQ(list[0].H_str, QStringLiteral("a "));
    EXPECT_EQ(list[1].H_tag, QStringLiteral("b"));
    EXPECT_EQ(list[2].H_str, QStringLiteral("bold"));
    EXPECT_EQ(list[3].H_tag, QStringLiteral("/b"));
    EXPECT_EQ(list[5].H_tag, QStringLiteral("font"));
    EXPECT_EQ(list[5].H_paras, (QStringList{QStringLiteral("face"), QStringLiteral("color")}));
    EXPECT_EQ(list[5].H_values, (QStringList{QStringLiteral("Arial"), QStringLiteral("Red")}));
    EXPECT_EQ(list[5].H_TagStr, QStringLiteral("FONT FACE=\"Arial\" Color=\"Red\" size='9'"));
    EXPECT_EQ(list[6].H_str, QStringLiteral("x"));

    DQHtmlAnalyseElement(QStringLiteral("<unclosed"), list);
    // The list is refilled, not appended to: the seven old elements are gone, and the unclosed
    // bracket leaves one empty element.
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(list[0].H_tag.isEmpty() && list[0].H_str.isEmpty());
}

TEST(HtmlMarkup, FontTagsAndStack)
{
    TFont f;
    f.SetName(QStringLiteral("Base"));
    f.SetSize(9);
    f.SetColor(clBlack);
    TDQHtmlFontStack stack;
    QStringList tags;
    TDQHtmlList list;
    DQHtmlAnalyseElement(QStringLiteral("<font face=\"Arial\" size=\"12\" color=\"#FF0000\" charset=\"0\">"), list);
    DQHtmlSetFont(&f, list[0], &stack, dqdmPreviewing, 1, &tags);
    EXPECT_EQ(f.Name(), QStringLiteral("Arial"));
    // 12 points at 96 dpi are 12 * 96 / 72 = 16 pixels, held as a negative height.
    EXPECT_EQ(f.Height(), -16);
    EXPECT_EQ(f.Color(), clRed);
    EXPECT_EQ(f.Charset(), 0);
    EXPECT_EQ(tags, QStringList{QStringLiteral("<font face=\"Arial\" size=\"12\" charset=\"0\" color=\"Red\">")});

    DQHtmlAnalyseElement(QStringLiteral("<b></font>"), list);
    DQHtmlSetFont(&f, list[0], &stack, dqdmPreviewing, 1, &tags);
    EXPECT_TRUE(f.Bold());
    // Closing the font tag brings back the whole font saved when it opened, so the bold set in
    // between goes too.
    DQHtmlSetFont(&f, list[1], &stack, dqdmPreviewing, 1, &tags);
    EXPECT_EQ(f.Name(), QStringLiteral("Base")) << "the exact previous font";
    EXPECT_EQ(f.Size(), 9);
    EXPECT_EQ(f.Color(), clBlack);
    EXPECT_FALSE(f.Bold());
    EXPECT_EQ(tags.size(), 3) << "</font> does not close <b>";

    // Popping an empty stack changes nothing and records the close.
    QStringList t2;
    DQHtmlSetFont(&f, list[1], &stack, dqdmPreviewing, 1, &t2);
    EXPECT_EQ(t2, QStringList{QStringLiteral("</font>")});
    EXPECT_EQ(f.Name(), QStringLiteral("Base"));

    // Styles open and close; a closing tag removes its opening record.
    QStringList t3;
    DQHtmlAnalyseElement(QStringLiteral("<i><u></u>"), list);
    for (const auto &e : list)
        DQHtmlSetFont(&f, e, &stack, dqdmPrinting, 1, &t3);
    EXPECT_EQ(t3, QStringList{QStringLiteral("<i>")});
    EXPECT_EQ(f.Style(), TFontStyles{fsItalic});
}

TEST(HtmlMarkup, SizesColoursAndBadValues)
{
    TFont f;
    DQHtmlGetFontSize(&f, QStringLiteral("'12'"), dqdmPreviewing, 1);
    EXPECT_EQ(f.Height(), -16);
    // In preview the zoom scales the height: 10 * 96 / 72 * 1.5 = 20. When printing, the zoom of 2
    // below does not affect the size in points.
    DQHtmlGetFontSize(&f, QStringLiteral("10"), dqdmPreviewing, 1.5);
    EXPECT_EQ(f.Height(), -20);
    DQHtmlGetFontSize(&f, QStringLiteral("12"), dqdmPrinting, 2);
    EXPECT_EQ(f.Size(), 12);
    DQHtmlGetFontSize(&f, QStringLiteral("big"), dqdmPreviewing, 1);
    EXPECT_EQ(f.Size(), 12) << "ignored";

    TColor c = 0;
    EXPECT_TRUE(DQHtmlGetFontColor(QStringLiteral("blue"), c));
    EXPECT_EQ(c, clBlue);
    EXPECT_TRUE(DQHtmlGetFontColor(QStringLiteral("clRed"), c));
    EXPECT_EQ(c, clRed);
    EXPECT_TRUE(DQHtmlGetFontColor(QStringLiteral("#0000ff"), c));
    EXPECT_EQ(c, clBlue);
    EXPECT_FALSE(DQHtmlGetFontColor(QStringLiteral("nosuch"), c));
    EXPECT_FALSE(DQHtmlGetFontColor(QStringLiteral("#12"), c));

    TDQHtmlFontStack stack;
    TDQHtmlList list;
    f.SetColor(clGreen);
    DQHtmlAnalyseElement(QStringLiteral("<font color=\"nosuch\" size=\"x\"><sup>"), list);
    // Bad attribute values leave the font alone, yet the tag still pushes an entry, hence the
    // final count of 2. A null tag list means nothing is recorded.
    DQHtmlSetFont(&f, list[0], &stack, dqdmPrinting, 1, nullptr);
    EXPECT_EQ(f.Color(), clGreen);
    EXPECT_EQ(f.Size(), 12);
    DQHtmlSetFont(&f, list[1], &stack, dqdmPrinting, 1, nullptr);
    EXPECT_EQ(f.Size(), 8);
    EXPECT_EQ(stack.Count(), 2);
}
