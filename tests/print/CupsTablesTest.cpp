/*
 * Checks the lookups that turn paper and tray names into numeric codes, and tray codes back into
 * names, without a printer or scheduler. Each test walks a table of inputs and expected results,
 * and a failure prints the name it was looking up. Papers are found either by a full key with its
 * size or by a description's keyword with an approximate size. In the paper and tray code lookups,
 * 0 means that no code fits.
 */
#include <gtest/gtest.h>

#include "platform/print/CupsPrintBackend.h"

TEST(CupsTables, PaperCodesFromNamesAndSizes)
{
    struct Case
    {
        const char *Key;
        // Sizes are tenths of a millimetre: 8.5 inches is 215.9 mm, so 2159, and 4.125 inches is
        // 104.775 mm, rounded to 1048.
        int Width, Height, Code;
    };
    const Case cases[] = {
        {"iso_a4_210x297mm", 2100, 2970, 9},
        {"na_letter_8.5x11in", 2159, 2794, 1},
        {"iso_b4_250x353mm", 2500, 3530, 42},  // by size it would be the B4 envelope
        {"iso_a5_148x210mm", 1480, 2100, 11},
        {"na_number-10_4.125x9.5in", 1048, 2413, 20},
        {"om_small-photo_100x150mm", 1000, 1500, 0},
        {"oe_odd_1x1in", 254, 254, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CupsPrintBackend::PaperCodeFor(QString::fromLatin1(c.Key), c.Width, c.Height), c.Code) << c.Key;
}

TEST(CupsTables, TraysRoundTrip)
{
    struct Case
    {
        const char *Key;
        int Code;
    };
    // Numbered trays are 280 plus the number, so tray-1 is 281 and tray-20 is 300; roll-3 is 273,
    // or 270 plus 3.
    const Case cases[] = {{"auto", 7},     {"manual", 4},       {"top", 1},        {"bottom", 2},
                          {"main", 15},    {"by-pass-tray", 258}, {"tray-1", 281}, {"tray-20", 300},
                          {"roll-3", 273}, {"large-capacity", 11}};
    for (const Case &c : cases) {
        EXPECT_EQ(CupsPrintBackend::BinCodeFor(QString::fromLatin1(c.Key)), c.Code) << c.Key;
        EXPECT_EQ(CupsPrintBackend::BinKeyFor(c.Code), QString::fromLatin1(c.Key));
    }
    // Numbers just outside the ranges must be refused: roll-11 counted on from 270 would give 281,
    // the code of tray-1.
    for (const char *unknown : {"tray-0", "tray-21", "roll-11", "shelf", ""})
        EXPECT_EQ(CupsPrintBackend::BinCodeFor(QString::fromLatin1(unknown)), 0) << unknown;
    EXPECT_TRUE(CupsPrintBackend::BinKeyFor(65535).isEmpty());
}

TEST(CupsTables, DescriptionPapersByKeywordWithinAMillimetre)
{
    struct Case
    {
        const char *Keyword;
        int Width, Height;  // as the description gives them, tenths of a mm
        int Code, TableWidth, TableHeight;
    };
    // Keyword and size must both agree. A5 at 1485 is half a millimetre off and becomes 1480,
    // while Custom at exactly the A5 size gets 0 and keeps its size.
    const Case cases[] = {
        {"A5", 1485, 2099, 11, 1480, 2100},   // 421 x 595 points
        {"A4", 2099, 2970, 9, 2100, 2970},
        {"Letter", 2159, 2794, 1, 2159, 2794},
        {"EnvDL", 1101, 2199, 27, 1100, 2200},
        {"A5", 1500, 2100, 0, 1500, 2100},    // two millimetres off: not A5
        {"Postcard", 1000, 1480, 43, 1000, 1480},
        {"Custom", 1480, 2100, 0, 1480, 2100},
        {"a5", 1480, 2100, 0, 1480, 2100},    // keywords are case-sensitive
    };
    for (const Case &c : cases) {
        // Copies, because the lookup writes the table's size back through them on a match.
        int w = c.Width, h = c.Height;
        EXPECT_EQ(CupsPrintBackend::PaperCodeForPpd(QString::fromLatin1(c.Keyword), w, h), c.Code) << c.Keyword;
        EXPECT_EQ(w, c.TableWidth) << c.Keyword;
        EXPECT_EQ(h, c.TableHeight) << c.Keyword;
    }
}

TEST(CupsTables, DescriptionTraysAsThePrinterSystemNamesThem)
{
    // Several choices may share one source, as Lower and LowerTray do, so the mapping cannot be
    // reversed. A name already in the target form, like tray-3, comes through unchanged.
    const struct
    {
        const char *Choice, *Source;
    } cases[] = {
        {"Upper", "top"},         {"Lower", "bottom"},      {"LowerTray", "bottom"}, {"Manual", "manual"},
        {"ManualFeed", "manual-feed"}, {"Auto", "auto"},    {"AutoSelect", "auto"},  {"Default", "auto"},
        {"Tray1", "tray-1"},      {"Tray12", "tray-12"},    {"MPTray", "by-pass-tray"}, {"Cassette", "main"},
        {"LargeCapacity", "large-capacity"}, {"Envelope", "envelope"}, {"Roll", "main-roll"}, {"Side", "side"},
        {"tray-3", "tray-3"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DQPpdSourceKeyword(QString::fromLatin1(c.Choice)), QString::fromLatin1(c.Source)) << c.Choice;
}
