// The resident fonts a printer description names: its "*Font NAME: ..."
// lines, each name once; other keywords, damaged lines and a description
// without fonts give nothing.
#include <gtest/gtest.h>

#include "platform/print/PrintBackend.h"

TEST(PpdFontNames, FontLinesOnly)
{
    struct
    {
        const char *Name;
        QByteArray Ppd;
        QStringList Fonts;
    } cases[] = {
        {"two fonts, CRLF line ends, the default named apart",
         "*PPD-Adobe: \"4.3\"\r\n*DefaultFont: Courier\r\n*Font Courier: Standard \"(002.004S)\" Standard ROM\r\n"
         "*Font Helvetica-Bold: Standard \"(001.007S)\" Standard ROM\r\n",
         {QStringLiteral("Courier"), QStringLiteral("Helvetica-Bold")}},
        {"a name given twice is listed once",
         "*Font Times-Roman: Standard \"(001.007S)\" Standard ROM\n*Font Times-Roman: Standard \"x\" Standard Disk\n",
         {QStringLiteral("Times-Roman")}},
        {"lines that only look like fonts",
         "*FontFamily: x\n*Font NoColon\n  *Font Indented: y\n*Font : empty name\n*OpenUI *Font: Pick\n", {}},
        {"no description", "", {}},
        {"bytes outside ASCII, after a line of binary", QByteArray("\0\xff\n*Font \xff\xfe: x\n", 15),
         {QStringLiteral("\u00ff\u00fe")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DQPpdFontNames(c.Ppd), c.Fonts) << c.Name;
}

// 80,000 fonts, each named twice, once took seconds: each is listed once,
// in the order given.
TEST(PpdFontNames, ManyFontsEachOnce)
{
    const int count = 80000;
    QByteArray ppd;
    QStringList expected;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < count; ++i) {
            ppd += "*Font F" + QByteArray::number(i) + ": Standard \"(001.000)\" Standard ROM\n";
            if (pass == 0)
                expected << QStringLiteral("F%1").arg(i);
        }
    EXPECT_EQ(DQPpdFontNames(ppd), expected);
}
