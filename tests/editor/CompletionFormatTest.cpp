// Completion item markup: parsing, stripping, painting, measuring and the
// parameter-hint format.
#include <gtest/gtest.h>

#include "platform/gui/RecordingCanvas.h"
#include "report/editor/CodeCompletionProposal.h"

namespace {
// Checks completion markup from parsing to painting. Describe flattens a chunk list into one
// string, so the parse table can compare commands, arguments and order at once. The painting test
// draws on a recording canvas and reads back the position, font and colour of each text output,
// then checks that the canvas font was put back.
QString Describe(const TFormatChunkList &l)
{
    QStringList parts;
    for (int i = 0; i < l.Count(); ++i) {
        const TFormatChunk &c = l.Chunks(i);
        switch (c.Command) {
        case fcNoCommand: parts << "text:" + c.Str; break;
        case fcColor: parts << QString("color:%1").arg(c.Data); break;
        // A style chunk without style data prints as 9?, which no expected string contains, so it
        // shows up as a mismatch instead of a null access.
        case fcStyle: parts << QString("style:%1%2").arg(c.Style ? c.Style->Action : 9).arg(c.Style ? c.Style->Style : QChar('?')); break;
        case fcColumn: parts << "column"; break;
        case fcHSpace: parts << QString("hspace:%1").arg(c.Data); break;
        case fcImage: parts << QString("image:%1").arg(c.Data); break;
        }
    }
    return parts.join(' ');
}
} // namespace

TEST(CompletionFormat, ParseTable)
{
    struct Case
    {
        QString text;
        // Commands in this set are parsed but left out of the list; the text around them stays.
        TFormatCommands strip;
        QString chunks;
        // The expected return value. False does not mean an empty list: the bad command is dropped
        // and parsing goes on behind it.
        bool ok;
    };
    // Numbers may be decimal or hex with a dollar sign, so $10 gives 16 and $00FF00 gives 65280.
    // Style actions +, ~ and - become 1, 0 and -1, and command names ignore case. A command
    // without its closing brace ends the text quietly, while an unknown one with braces counts as
    // an error.
    const Case cases[] = {
        {"a\\\\b", 0, "text:a\\b", true},
        {"\\color{clRed}", 0, "color:255", true},
        {"\\color{$00FF00}x", 0, "color:65280 text:x", true},
        {"\\style{+b}x", 0, "style:1B text:x", true},
        {"\\STYLE{~S}\\style{-U}", 0, "style:0S style:-1U", true},
        {"\\style{*b}x", 0, "text:x", false},
        {"\\style{+bb}x", 0, "text:x", false},
        {"\\column{x}y", 0, "text:y", false},
        {"ab\\color{clRed", 0, "text:ab", true},
        {"ab\\unknown", 0, "text:ab", true},
        {"ab\\unknown{x}cd", 0, "text:ab text:cd", false},
        {"\\hspace{$10}\\image{3}Name", 0, "hspace:16 image:3 text:Name", true},
        {"\\hspace{x}", 0, "", false},
        {"\\color{nocolour}a", 0, "text:a", false},
        {"\\color{clRed}a\\column{}b", FormatCommandBit(fcColor), "text:a column text:b", true},
        {"", 0, "", true},
    };
    for (const Case &c : cases) {
        TFormatChunkList l;
        EXPECT_EQ(ParseFormatChunks(c.text, l, c.strip), c.ok) << c.text.toStdString();
        EXPECT_EQ(Describe(l), c.chunks) << c.text.toStdString();
    }
    EXPECT_EQ(StripFormatCommands("\\image{1}\\hspace{2}Name"), QString("Name"));
    EXPECT_EQ(StripFormatCommands("\\style{+B}var\\style{-B} x: \\color{clBlue}Integer"), QString("var x: Integer"));
}

TEST(CompletionFormat, ParamList)
{
    // The index counts from 0, so 1 marks "b". Commas are dropped, and bold is toggled before and
    // after the current parameter.
    EXPECT_EQ(FormatParamList("a, b, c", 1), QString("a \\style{~B}b\\style{~B} c"));
    EXPECT_EQ(FormatParamList("a, b, c", -1), QString("a b c"));
    // Quotes keep "x y" together as one parameter and are removed from the result.
    EXPECT_EQ(FormatParamList("\"x y\", z", 0), QString("\\style{~B}x y\\style{~B} z"));
}

TEST(CompletionFormat, PaintingStopsAtTheRightEdgeAndRestoresTheFont)
{
    TRecordingCanvas canvas;
    canvas.Font()->SetStyle({});
    const int w = canvas.TextWidth("abc");
    ASSERT_GT(w, 0);
    // The right edge leaves one pixel after "abc": "def" starts inside it and is drawn, although
    // it runs over.
    FormattedTextOut(&canvas, TRect{10, 5, 10 + w + 1, 20}, "abc\\style{+B}def\\style{-B}ghi", false, nullptr, nullptr);
    const QList<TTextOutput> texts = canvas.Texts();
    ASSERT_EQ(texts.size(), 2); // "ghi" lies past the edge
    EXPECT_EQ(texts[0].Text, QString("abc"));
    EXPECT_EQ(texts[0].X, 10);
    EXPECT_FALSE(texts[0].Font.Bold());
    EXPECT_EQ(texts[1].Text, QString("def"));
    EXPECT_TRUE(texts[1].Font.Bold());
    EXPECT_TRUE(canvas.Font()->Style().Empty());
    EXPECT_EQ(canvas.Brush()->Style(), bsSolid);
    // Columns: the second column starts after the first one's widest word.
    TProposalColumns cols(2);
    cols[0].BiggestWord = "procedure";
    cols[1].FontStyle = {fsBold};
    canvas.ClearOps();
    // Three column commands meet only two columns; the text after the last one must still be
    // drawn.
    FormattedTextOut(&canvas, TRect{0, 0, 10000, 20}, "var\\column{}Name\\column{}\\column{}x", false, &cols, nullptr);
    const QList<TTextOutput> t2 = canvas.Texts();
    ASSERT_EQ(t2.size(), 3);
    // The expected offset is the plain width of the widest word and one space, so bold must be off
    // while measuring.
    canvas.Font()->SetStyle({});
    EXPECT_EQ(t2[1].X, canvas.TextWidth("procedure "));
    EXPECT_TRUE(t2[1].Font.Bold());
    EXPECT_EQ(FormattedTextWidth(&canvas, "\\hspace{7}ab", nullptr, nullptr), 7 + canvas.TextWidth("ab"));
    // A selected item keeps the canvas colour; others take their own.
    for (bool selected : {false, true}) {
        canvas.ClearOps();
        canvas.Font()->SetColor(clBlack);
        FormattedTextOut(&canvas, TRect{0, 0, 1000, 20}, "\\color{clRed}x", selected, nullptr, nullptr);
        ASSERT_EQ(canvas.Texts().size(), 1);
        // clRed has its red part in the low byte, hence 0x0000FF.
        EXPECT_EQ(canvas.Texts()[0].Color, selected ? clBlack : TColor(0x0000FF));
        EXPECT_EQ(canvas.Font()->Color(), clBlack);
    }
}
