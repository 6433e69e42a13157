#include <QHash>
#include <gtest/gtest.h>
#include <unordered_map>

#include "platform/core/NameCompare.h"

namespace {

struct CmpCase
{
    const char *a;
    const char *b;
    bool equal;
};

const CmpCase kCmpCases[] = {
    {"abc", "ABC", true},
    {"abc", "abc", true},
    {"", "", true},
    {"abc", "abcd", false},
    {"abc", "abd", false},
    {"Report", "REPORT", true},
    {"a_1", "A_1", true},
    {"memo1", "memo 1", false},
    // Chinese has no case: equal only when identical.
    {"打印", "打印", true},
    {"打印", "针打", false},
    // Greek and Cyrillic fold like Latin; final sigma folds to sigma.
    {"ΑΒΓ", "αβγ", true},
    {"ΣΟΦΟΣ", "σοφος", true},
    {"σοφος", "σοφοσ", true},
    {"ПРИВЕТ", "привет", true},
    {"Ёж", "ёЖ", true},
    {"ПРИВЕТ", "привед", false},
    // Full-width Latin folds; it is not the same as ASCII.
    {"ＡＢ", "ａｂ", true},
    {"ＡＢ", "AB", false},
    // Full folding would make these equal (ß -> ss), but lengths differ.
    {"straße", "STRASSE", false},
    // Supplementary plane (Deseret) folds as one character.
    {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true},
};

} // namespace

TEST(NameCompare, CmpAndDQCmpFollowTheCaseTable)
{
    for (const CmpCase &c : kCmpCases) {
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        EXPECT_EQ(Cmp(a, b), c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(Cmp(b, a), c.equal) << c.b << " vs " << c.a;
        EXPECT_EQ(DQCmp(a, b), c.equal) << c.a << " vs " << c.b;
        if (c.equal) {
            EXPECT_EQ(CmpHash(a), CmpHash(b)) << c.a << " vs " << c.b;
            EXPECT_EQ(CaseFoldName(a), CaseFoldName(b)) << c.a;
        }
    }
}

TEST(NameCompare, LoneSurrogatesCompareByIdentityWithoutOverrun)
{
    const QString high(QChar(0xD801));
    const QString pair = QString::fromUtf8("\xF0\x90\x90\x80");
    EXPECT_TRUE(Cmp(high, high));
    EXPECT_FALSE(Cmp(high + u'a', pair));
    EXPECT_FALSE(Cmp(pair, QString(QChar(0xD801)) + QChar(0xDC29))); // another Deseret letter
    EXPECT_EQ(CaseFoldName(high + u'A'), high + u'a');
}

TEST(NameCompare, HashedContainersFindNamesInAnyCase)
{
    std::unordered_map<QString, int, TCmpHasher, TCmpEqual> map;
    map[QStringLiteral("TStringList")] = 1;
    map[QStringLiteral("Привет")] = 2;
    EXPECT_EQ(map.count(QStringLiteral("tstringlist")), 1u);
    EXPECT_EQ(map.at(QStringLiteral("ПРИВЕТ")), 2);
    map[QStringLiteral("TSTRINGLIST")] = 3;
    EXPECT_EQ(map.size(), 2u);

    QHash<TCmpName, int> qmap;
    qmap.insert(QStringLiteral("Memo1"), 7);
    EXPECT_EQ(qmap.value(QStringLiteral("MEMO1"), -1), 7);
    EXPECT_EQ(qmap.value(QStringLiteral("Memo2"), -1), -1);
}
