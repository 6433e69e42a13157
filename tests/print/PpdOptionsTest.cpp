// The settings a printer description offers its user: the "*OpenUI" blocks
// with their choices, texts (Chinese where the description translates
// them), groups and defaults; the paper size is the report's and is left
// out; damaged or empty blocks give nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/print/PrintBackend.h"

namespace {

const QByteArray Description =
    "*PPD-Adobe: \"4.3\"\r\n"
    "*% a comment *OpenUI *Fake/Fake: PickOne\r\n"
    "*OpenGroup: General/General Settings\r\n"
    "*OpenUI *PageSize/Media Size: PickOne\r\n"
    "*DefaultPageSize: A4\r\n"
    "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\r\n"
    "*CloseUI: *PageSize\r\n"
    "*OpenUI *InputSlot/Media Source: PickOne\r\n"
    "*OrderDependency: 10 AnySetup *InputSlot\r\n"
    "*DefaultInputSlot: Auto\r\n"
    "*InputSlot Auto/Automatic: \"\"\r\n"
    "*InputSlot Tray2/Tray 2: \"<</MediaPosition 2\r\n"
    "  /ManualFeed false>>setpagedevice\"\r\n"
    "*InputSlot Manual/Manual Feed: \"<</ManualFeed true>>setpagedevice\"\r\n"
    "*CloseUI: *InputSlot\r\n"
    "*OpenUI *Duplex/2-Sided Printing: PickOne\r\n"
    "*DefaultDuplex: Bogus\r\n"
    "*Duplex None/Off: \"\"\r\n"
    "*Duplex DuplexNoTumble/Long-Edge: \"\"\r\n"
    "*CloseUI: *Duplex\r\n"
    "*CloseGroup: General\r\n"
    "*OpenGroup: Quality\r\n"
    "*OpenUI *Resolution: PickOne\r\n"
    "*DefaultResolution: 600dpi\r\n"
    "*Resolution 300dpi/Draft: \"\"\r\n"
    "*Resolution 600dpi/Normal: \"\"\r\n"
    "*CloseUI: *Resolution\r\n"
    "*OpenUI *Empty/Nothing to choose: PickOne\r\n"
    "*CloseUI: *Empty\r\n"
    "*JCLOpenUI *JCLToner/Toner Save: Boolean\r\n"
    "*DefaultJCLToner: False\r\n"
    "*JCLToner True/On: \"@PJL SET ECONOMODE=ON\"\r\n"
    "*JCLToner False/Off: \"\"\r\n"
    "*JCLCloseUI: *JCLToner\r\n"
    "*CloseGroup: Quality\r\n"
    "*zh.Translation InputSlot/来源: \"\"\r\n"
    "*zh_CN.Translation InputSlot/<E7BAB8E5BCA0E69DA5E6BA90>: \"\"\r\n"
    "*zh_CN.InputSlot Tray2/纸盒 2: \"\"\r\n"
    "*zh_TW.InputSlot Manual/手動: \"\"\r\n";

QStringList Keys(const PrinterOption &o)
{
    QStringList keys;
    for (const PrinterOptionChoice &c : o.Choices)
        keys << c.Key;
    return keys;
}

QStringList Texts(const PrinterOption &o)
{
    QStringList texts;
    for (const PrinterOptionChoice &c : o.Choices)
        texts << c.Text;
    return texts;
}

} // namespace

TEST(PpdOptions, SettingsWithChoicesGroupsTextsAndDefaults)
{
    const QList<PrinterOption> options = DQPpdOptions(Description);
    ASSERT_EQ(options.size(), 4);
    struct Case
    {
        const char *Keyword, *Text, *Group, *Default;
        QStringList Keys, Texts;
    } cases[] = {
        // Simplified Chinese wins over plain Chinese; a continued value does
        // not end the block; another language's text is not taken.
        {"InputSlot", "纸张来源", "General Settings", "Auto", {"Auto", "Tray2", "Manual"},
         {"Automatic", "纸盒 2", "Manual Feed"}},
        // A default the setting does not offer is none.
        {"Duplex", "2-Sided Printing", "General Settings", "", {"None", "DuplexNoTumble"}, {"Off", "Long-Edge"}},
        // Without a text the keyword is the text.
        {"Resolution", "Resolution", "Quality", "600dpi", {"300dpi", "600dpi"}, {"Draft", "Normal"}},
        {"JCLToner", "Toner Save", "Quality", "False", {"True", "False"}, {"On", "Off"}},
    };
    for (int i = 0; i < 4; ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.Keyword);
        const PrinterOption &o = options[i];
        EXPECT_EQ(o.Keyword, QString::fromUtf8(c.Keyword));
        EXPECT_EQ(o.Text, QString::fromUtf8(c.Text));
        EXPECT_EQ(o.Group, QString::fromUtf8(c.Group));
        EXPECT_EQ(o.Default, QString::fromUtf8(c.Default));
        EXPECT_EQ(Keys(o), c.Keys);
        EXPECT_EQ(Texts(o), c.Texts);
    }
}

TEST(PpdOptions, NothingToOffer)
{
    const struct
    {
        const char *Name;
        QByteArray Ppd;
    } cases[] = {
        {"empty", ""},
        {"not a description", "hello\nworld\n<E7BA>"},
        {"only the paper size", "*OpenUI *PageSize: PickOne\n*PageSize A4/A4: \"\"\n*CloseUI: *PageSize\n"},
        {"a block without choices", "*OpenUI *Foo/Foo: PickOne\n*DefaultFoo: Bar\n*CloseUI: *Foo\n"},
        {"an unterminated quoted value swallows the rest",
         "*OpenUI *Foo/Foo: PickOne\n*Bar X/Y: \"open\n*Foo A/A: \"\"\n"},
        {"an open block without a keyword", "*OpenUI : PickOne\n* A/A: \"\"\n"},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(DQPpdOptions(c.Ppd).isEmpty()) << c.Name;
}

// A hostile queue's description must not hang the dialog that reads it:
// these shapes once took from seconds to minutes, so a slow reader shows
// here as a hang.
TEST(PpdOptions, HostileShapesReadWhole)
{
    // A 4 MB text of '<' that never closes, ending in one real hex run.
    const qsizetype n = 4 << 20;
    const QByteArray lts(n, '<');
    const QList<PrinterOption> text = DQPpdOptions("*OpenUI *Foo/" + lts + "<4 1>: PickOne\n*Foo A/" + lts
                                                   + ": \"\"\n*Foo B/<4><zz><>: \"\"\n");
    ASSERT_EQ(text.size(), 1);
    EXPECT_EQ(text[0].Text, QString(n, u'<') + u'A');
    EXPECT_EQ(Keys(text[0]), QStringList({"A", "B"}));
    EXPECT_EQ(Texts(text[0]), QStringList({QString(n, u'<'), QStringLiteral("<4><zz><>")}));

    // 160,000 choices, each given twice: the first of each is kept.
    const int count = 160000;
    QByteArray many = "*OpenUI *Many/Many: PickOne\n*DefaultMany: C159999\n";
    many.reserve(count * 40);
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < count; ++i)
            many += "*Many C" + QByteArray::number(i) + (pass == 0 ? "/First: \"\"\n" : "/Again: \"\"\n");
    const QList<PrinterOption> choices = DQPpdOptions(many);
    ASSERT_EQ(choices.size(), 1);
    ASSERT_EQ(choices[0].Choices.size(), count);
    EXPECT_EQ(choices[0].Choices.first().Key, QStringLiteral("C0"));
    EXPECT_EQ(choices[0].Choices.last().Key, QStringLiteral("C159999"));
    EXPECT_TRUE(std::all_of(choices[0].Choices.cbegin(), choices[0].Choices.cend(),
                            [](const PrinterOptionChoice &c) { return c.Text == QStringLiteral("First"); }));
    EXPECT_EQ(choices[0].Default, QStringLiteral("C159999"));
}

TEST(PpdPapers, KeywordsTextsAndDimensions)
{
    const QByteArray ppd = "*PPD-Adobe: \"4.3\"\r\n"
                           "*OpenUI *PageSize/Media Size: PickOne\r\n"
                           "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\r\n"
                           "*PageSize A5/A5: \"<</PageSize[421 595]>>setpagedevice\"\r\n"
                           "*PageSize Env10/Envelope #10: \"<</PageSize[297 684]>>setpagedevice\"\r\n"
                           "*PageSize A4/A4 again: \"\"\r\n"
                           "*CloseUI: *PageSize\r\n"
                           "*PageRegion Letter/Letter: \"\"\r\n"
                           "*PaperDimension A4/A4: \"595 842\"\r\n"
                           "*PaperDimension A5/A5: \"421 595\"\r\n"
                           "*PaperDimension Env10/Envelope #10: \"-297 684\"\r\n";
    const QList<PpdPaper> papers = DQPpdPapers(ppd);
    ASSERT_EQ(papers.size(), 3);
    EXPECT_EQ(papers[0].Key, QStringLiteral("A4"));
    EXPECT_EQ(papers[0].Width, 595);
    EXPECT_EQ(papers[0].Height, 842);
    EXPECT_EQ(papers[1].Key, QStringLiteral("A5"));
    EXPECT_EQ(papers[1].Text, QStringLiteral("A5"));
    EXPECT_EQ(papers[1].Width, 421);
    // A size that is no size gives none.
    EXPECT_EQ(papers[2].Text, QStringLiteral("Envelope #10"));
    EXPECT_EQ(papers[2].Width, 0);
    EXPECT_EQ(papers[2].Height, 0);
    EXPECT_TRUE(DQPpdPapers(QByteArray()).isEmpty());
}
