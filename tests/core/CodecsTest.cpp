#include <gtest/gtest.h>

#include "platform/core/Codecs.h"

namespace {

QByteArray Bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

} // namespace

TEST(Codecs, GbkRoundTripsChineseWithKnownBytes)
{
    const QString text = QString::fromUtf8("中文");
    const QByteArray gbk = Bytes({0xD6, 0xD0, 0xCE, 0xC4});
    EXPECT_EQ(UnicodeToGbk(text), gbk);
    EXPECT_EQ(GbkToUnicode(gbk), text);

    const QString mixed = QString::fromUtf8("打印 A4 针打，快递");
    EXPECT_EQ(GbkToUnicode(UnicodeToGbk(mixed)), mixed);
    EXPECT_EQ(UnicodeToGbk(QStringLiteral("abc")), QByteArray("abc"));
    // The euro sign is the code page's single byte 0x80, both ways.
    EXPECT_EQ(UnicodeToGbk(QString(QChar(0x20AC))), Bytes({0x80}));
    EXPECT_EQ(GbkToUnicode(Bytes({'1', 0x80})), QStringLiteral("1") + QChar(0x20AC));
    EXPECT_TRUE(UnicodeToGbk(QString()).isEmpty());
    EXPECT_TRUE(GbkToUnicode(QByteArray()).isEmpty());
}

TEST(Codecs, GbkDecodingReplacesBadBytesAndKeepsTheRest)
{
    const QChar fffd(0xFFFD);
    struct Case { QByteArray in; QString out; };
    const Case cases[] = {
        // 0xFF can start no character.
        {Bytes({'a', 0xFF, 'b'}), QStringLiteral("a") + fffd + u'b'},
        // A lead byte cut off at the end.
        {Bytes({0xD6, 0xD0, 0xCE}), QString::fromUtf8("中") + fffd},
        // Four-byte GB18030 sequence: 81 30 81 30 is U+0080.
        {Bytes({0x81, 0x30, 0x81, 0x30}), QString(QChar(0x80))},
        // Supplementary character in four bytes: 90 30 81 30 is U+10000.
        {Bytes({0x90, 0x30, 0x81, 0x30}), QString::fromUcs4(U"\U00010000", 1)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GbkToUnicode(c.in), c.out) << c.in.toHex().constData();
}

TEST(Codecs, GbkEncodingWritesQuestionMarkPerUnmappableCharacter)
{
    // Thai, an emoji (one surrogate pair) and a lone surrogate have no GBK form.
    QString text = QString::fromUtf8("中ก😀") + QChar(0xD800) + u'x';
    EXPECT_EQ(UnicodeToGbk(text), Bytes({0xD6, 0xD0}) + QByteArray("???x"));
}

TEST(Codecs, IsValidUtf8RejectsMalformedSequences)
{
    struct Case { QByteArray in; bool valid; };
    const Case cases[] = {
        {QByteArray(), true},
        {QByteArray("plain ascii"), true},
        {QString::fromUtf8("中文😀").toUtf8(), true},
        {Bytes({0xC0, 0x80}), false},             // overlong NUL
        {Bytes({0xE0, 0x80, 0x80}), false},       // overlong
        {Bytes({0xED, 0xA0, 0x80}), false},       // surrogate
        {Bytes({0xF4, 0x90, 0x80, 0x80}), false}, // above U+10FFFF
        {Bytes({0xE4, 0xB8}), false},             // cut short
        {Bytes({0x80}), false},                   // stray continuation
        {Bytes({0xD6, 0xD0, 0xCE, 0xC4}), false}, // GBK "中文"
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsValidUtf8(c.in), c.valid) << c.in.toHex().constData();
}

TEST(Codecs, DecodeTextChoosesUtf8OrGbk)
{
    const QString zh = QString::fromUtf8("[打印]\r\n针打=A");
    struct Case { QByteArray in; QString out; };
    const Case cases[] = {
        {zh.toUtf8(), zh},
        {QByteArray("\xEF\xBB\xBF") + zh.toUtf8(), zh},
        {UnicodeToGbk(zh), zh},
        {QByteArray("ascii"), QStringLiteral("ascii")},
        {QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(zh.utf16()), zh.size() * 2), zh},
        {QByteArray("\xFF\xFE" "a\0b", 5), QStringLiteral("a") + QChar(0xFFFD)},
        {QByteArray(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeText(c.in), c.out) << c.in.toHex().constData();
}
