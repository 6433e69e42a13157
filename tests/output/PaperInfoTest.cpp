/*
 * Pins the paper tables and the lookups built on them to values written out by hand. Two constant
 * lists hold the expected standard and added papers; the tests walk them beside the tables, then
 * query by code, turn sizes into text and swap the language strings. The tables and the strings
 * are shared by the whole process, so the test that loads another language restores the built-in
 * strings and names the tables again before it ends.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/core/StringTable.h"
#include "report/output/PaperInfo.h"

namespace {

// One expected paper. Width and Height are in tenths of a millimetre, so 210 mm is 2100 and 8 1/2
// inches is 8.5 x 254 = 2159.
struct Row
{
    int Code;
    const char *Name;
    int Width;
    int Height;
};

// The standard papers as the stored reports know them.
const Row Standard[] = {
    {1, "Letter, 8 1/2 x 11\"", 2159, 2794},
    {2, "Letter small, 8 1/2 x 11\"", 2159, 2794},
    {3, "Tabloid, 11 x 17\"", 2794, 4318},
    {4, "Ledger, 17 x 11\"", 4318, 2794},
    {5, "Legal, 8 1/2 x 14\"", 2159, 3556},
    {6, "Statement, 5 1/2 x 8 1/2\"", 1397, 2159},
    {7, "Executive, 7 1/4 x 10 1/2\"", 1842, 2667},
    {8, "A3 297 x 420 mm", 2970, 4200},
    {9, "A4 210 x 297 mm", 2100, 2970},
    {10, "A4 small sheet, 210 x 297 mm", 2100, 2970},
    {11, "A5 148 x 210 mm", 1480, 2100},
    {12, "B4 250 x 354 mm", 2500, 3540},
    {13, "B5 182 x 257 mm", 1820, 2570},
    {14, "Folio, 8 1/2 x 13\"", 2159, 3302},
    {15, "Quarto Sheet, 215 x 275 mm", 2150, 2750},
    {16, "10 x 14\"", 2540, 3556},
    {17, "11 x 17\"", 2794, 4318},
    {18, "Note, 8 1/2 x 11\"", 2159, 2794},
    {19, "9 Envelope, 3 7/8 x 8 7/8\"", 984, 2254},
    {20, "#10 Envelope, 4 1/8  x 9 1/2\"", 1048, 2413},
    {21, "#11 Envelope, 4 1/2 x 10 3/8\"", 1143, 2635},
    {22, "#12 Envelope, 4 3/4 x 11\"", 1207, 2794},
    {23, "#14 Envelope, 5 x 11 1/2\"", 1270, 2921},
    {24, "C Sheet, 17 x 22\"", 4318, 5588},
    {25, "D Sheet, 22 x 34\"", 5588, 8636},
    {26, "E Sheet, 34 x 44\"", 8636, 11176},
    {27, "DL Envelope, 110 x 220 mm", 1100, 2200},
    {28, "C5 Envelope, 162 x 229 mm", 1620, 2290},
    {29, "C3 Envelope,  324 x 458 mm", 3240, 4580},
    {30, "C4 Envelope,  229 x 324 mm", 2290, 3240},
    {31, "C6 Envelope,  114 x 162 mm", 1140, 1620},
    {32, "C65 Envelope, 114 x 229 mm", 1140, 2290},
    {33, "B4 Envelope,  250 x 353 mm", 2500, 3530},
    {34, "B5 Envelope,  176 x 250 mm", 1760, 2500},
    {35, "B6 Envelope,  176 x 125 mm", 1760, 1250},
    {36, "Italy Envelope, 110 x 230 mm", 1100, 2300},
    {37, "Monarch Envelope, 3 7/8 x 7 1/2\"", 984, 1905},
    {38, "6 3/4 Envelope, 3 5/8 x 6 1/2\"", 920, 1651},
    {39, "US Std Fanfold, 14 7/8 x 11\"", 3778, 2794},
    {40, "German Std Fanfold, 8 1/2 x 12\"", 2159, 3048},
    {41, "German Legal Fanfold, 8 1/2 x 13\"", 2159, 3302},
    {42, "B4 (ISO) 250 x 353 mm", 2500, 3530},
    {43, "Japanese Postcard 100 x 148 mm", 1000, 1480},
    {44, "9 x 11\"", 2286, 2794},
    {45, "10 x 11\"", 2540, 2794},
    {46, "15 x 11\"", 3810, 2794},
    {47, "Envelope Invite 220 x 220 mm", 2200, 2200},
    {50, "Letter Extra 9/275 x 12\"", 2355, 3048},
    {51, "Legal Extra 9/275 x 15\"", 2355, 3810},
    {52, "Tabloid Extra 11.69 x 18\"", 2969, 4572},
    {53, "A4 Extra 9.27 x 12.69\"", 2354, 3223},
    {54, "Letter Transverse 8/275 x 11\"", 2101, 2794},
    {55, "A4 Transverse 210 x 297 mm", 2100, 2970},
    {56, "Letter Extra Transverse 9/275 x 12\"", 2355, 3048},
    {57, "SuperASuperAA4 227 x 356 mm", 2270, 3560},
    {58, "SuperBSuperBA3 305 x 487 mm", 3050, 4870},
    {59, "Letter Plus 8.5 x 12.69\"", 2159, 3223},
    {60, "A4 Plus 210 x 330 mm", 2100, 3300},
    {61, "A5 Transverse 148 x 210 mm", 1480, 2100},
    {62, "B5 (JIS) Transverse 182 x 257 mm", 1820, 2570},
    {63, "A3 Extra 322 x 445 mm", 3220, 4450},
    {64, "A5 Extra 174 x 235 mm", 1740, 2350},
    {65, "B5 (ISO) Extra 201 x 276 mm", 2010, 2760},
    {66, "A2 420 x 594 mm", 4200, 5940},
    {67, "A3 Transverse 297 x 420 mm", 2970, 4200},
    {68, "A3 Extra Transverse 322 x 445 mm", 3220, 4450},
    {256, "自定义", 0, 0},
};

// Row order matters: entry i is checked against table row i and against the string FirstAddInPaper
// + i, so moving a row breaks its name as well as its size.
const Row AddIn[] = {
    {800, "16开(18.4 x 26 厘米)", 1840, 2600},
    {801, "32开(13 x 18.4 厘米)", 1300, 1840},
    {802, "大32开(14 x 20.3 厘米)", 1400, 2030},
    {803, "宽行连续纸", 3778, 2794},
    {804, "窄行连续纸", 2159, 2794},
};

} // namespace

// Compares by position, so a row inserted, dropped or moved in the table fails here even when its
// contents are right.
TEST(PaperInfo, StandardTableRowByRow)
{
    const auto &table = DQDefaultPaperInfo();
    // Has to stop the test on a mismatch: the loop runs to table.size() and would read past the
    // end of Standard if the table were longer.
    ASSERT_EQ(std::size(Standard), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].Typ, Standard[i].Code);
        EXPECT_EQ(table[i].Name, QString::fromUtf8(Standard[i].Name));
        EXPECT_EQ(table[i].X, Standard[i].Width);
        EXPECT_EQ(table[i].Y, Standard[i].Height);
    }
}

// The added papers carry a code and a size in the table but an empty name, so the expected text is
// fetched from the string table instead.
TEST(PaperInfo, AddedPapers)
{
    const auto &table = DQAddInPaperInfo();
    // The loop bound is the program's own count, so this check keeps i within the five rows of
    // AddIn.
    ASSERT_EQ(FAddInPaperCount, 5);
    for (int i = 0; i < FAddInPaperCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].Typ, AddIn[i].Code);
        EXPECT_TRUE(table[i].Name.isEmpty());  // named when a list is built
        EXPECT_EQ(DQLoadStr(DQPaperStr::FirstAddInPaper + i), QString::fromUtf8(AddIn[i].Name));
        EXPECT_EQ(table[i].X, AddIn[i].Width);
        EXPECT_EQ(table[i].Y, AddIn[i].Height);
    }
}

// Codes and row numbers part after 47, because 48 and 49 have no row. A code without a paper must
// give "Unknown" and 0 x 0, and that includes zero and negative codes.
TEST(PaperInfo, LookupsByCodeNotByRow)
{
    struct Case
    {
        int Code;
        const char *Name;
        int Width, Height;
    };
    const Case cases[] = {
        {9, "A4 210 x 297 mm", 2100, 2970},
        {50, "Letter Extra 9/275 x 12\"", 2355, 3048},  // row 47, not row 50
        {8, "A3 297 x 420 mm", 2970, 4200},
        {38, "6 3/4 Envelope, 3 5/8 x 6 1/2\"", 920, 1651},
        {48, "Unknown", 0, 0},
        {49, "Unknown", 0, 0},
        {800, "Unknown", 0, 0},  // added papers are named in the lists only
        {256, "自定义大小", 0, 0}, // not the table row's "自定义"
        {0, "Unknown", 0, 0},
        {-1, "Unknown", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(PaperSizeToName(c.Code), QString::fromUtf8(c.Name));
        EXPECT_EQ(PaperSizeToDimensions(c.Code), (TPaperDimensions{c.Width, c.Height}));
    }
}

// Tenths are cut off, not rounded: 1299 / 10 gives 129 and 5 / 10 gives 0. The text is built from
// the numbers even where a standard paper has that size.
TEST(PaperInfo, DimensionsToName)
{
    EXPECT_EQ(PaperDimensionsToName(2159, 2794), QStringLiteral("215 x 279 mm"));
    EXPECT_EQ(PaperDimensionsToName(2100, 2970), QStringLiteral("210 x 297 mm"));
    EXPECT_EQ(PaperDimensionsToName(1299, 5), QStringLiteral("129 x 0 mm"));
}

// String numbers follow the table rows from 47008 on: row 8 (code 9) is 47016, and row 66 (code
// 256, the last) is 47074.
TEST(PaperInfo, RenamedAfterLanguageLoad)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lang.tsv"));
    {
        // The inner block ends the life of f, which flushes and closes the file before
        // LoadFromFile reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("47016\tA4 (other language)\t\n47074\tUser\t\n");
    }
    ASSERT_TRUE(DQStringTable::LoadFromFile(file));
    // The rows hold their names as stored text, so they are filled again after the strings change.
    DQNamePaperTables();
    EXPECT_EQ(DQDefaultPaperInfo()[8].Name, QStringLiteral("A4 (other language)"));
    EXPECT_EQ(DQDefaultPaperInfo()[66].Name, QStringLiteral("User"));
    EXPECT_EQ(PaperSizeToName(9), QStringLiteral("A4 (other language)"));
    EXPECT_TRUE(DQDefaultPaperInfo()[0].Name.isEmpty());  // the new table has no 47008

    // Reset comes before the naming call, which takes its text from the strings loaded at that
    // moment.
    DQStringTable::Reset();
    DQNamePaperTables();
    EXPECT_EQ(PaperSizeToName(9), QStringLiteral("A4 210 x 297 mm"));
}
