/*
 * Keeps two fixed paper tables and answers lookups by paper code. Both tables are filled together,
 * once, by whichever table accessor is called first; the lookups by code go through the standard
 * accessor and so trigger the filling themselves. Standard names come from the string table and
 * can be loaded again later, while codes and sizes stay as filled.
 */
#include "report/output/PaperInfo.h"

#include <mutex>

#include "platform/core/StringTable.h"

const int FAddInPaperCount = 5;

namespace {

struct Row
{
    int32_t Code, X, Y;
};

// Sizes as the table has always had them, also where they differ from the
// nominal size in the name (codes 38, 50, 51, 54, 56).
constexpr Row StandardRows[DQDefaultPaperCount] = {
    {1, 2159, 2794},  {2, 2159, 2794},  {3, 2794, 4318},  {4, 4318, 2794},  {5, 2159, 3556},   {6, 1397, 2159},
    {7, 1842, 2667},  {8, 2970, 4200},  {9, 2100, 2970},  {10, 2100, 2970}, {11, 1480, 2100},  {12, 2500, 3540},
    {13, 1820, 2570}, {14, 2159, 3302}, {15, 2150, 2750}, {16, 2540, 3556}, {17, 2794, 4318},  {18, 2159, 2794},
    {19, 984, 2254},  {20, 1048, 2413}, {21, 1143, 2635}, {22, 1207, 2794}, {23, 1270, 2921},  {24, 4318, 5588},
    {25, 5588, 8636}, {26, 8636, 11176}, {27, 1100, 2200}, {28, 1620, 2290}, {29, 3240, 4580}, {30, 2290, 3240},
    {31, 1140, 1620}, {32, 1140, 2290}, {33, 2500, 3530}, {34, 1760, 2500}, {35, 1760, 1250},  {36, 1100, 2300},
    {37, 984, 1905},  {38, 920, 1651},  {39, 3778, 2794}, {40, 2159, 3048}, {41, 2159, 3302},  {42, 2500, 3530},
    {43, 1000, 1480}, {44, 2286, 2794}, {45, 2540, 2794}, {46, 3810, 2794}, {47, 2200, 2200},  {50, 2355, 3048},
    {51, 2355, 3810}, {52, 2969, 4572}, {53, 2354, 3223}, {54, 2101, 2794}, {55, 2100, 2970},  {56, 2355, 3048},
    {57, 2270, 3560}, {58, 3050, 4870}, {59, 2159, 3223}, {60, 2100, 3300}, {61, 1480, 2100},  {62, 1820, 2570},
    {63, 3220, 4450}, {64, 1740, 2350}, {65, 2010, 2760}, {66, 4200, 5940}, {67, 2970, 4200},  {68, 3220, 4450},
    {256, 0, 0},
};

// Fill copies FAddInPaperCount rows from here, so that count must not exceed the rows given.
constexpr Row AddInRows[5] = {
    {800, 1840, 2600}, {801, 1300, 1840}, {802, 1400, 2030}, {803, 3778, 2794}, {804, 2159, 2794},
};

std::recursive_mutex TableLock;
std::array<TPaperInfo, DQDefaultPaperCount> Standard;
std::array<TPaperInfo, DQAddInPaperCapacity> AddIn;
std::once_flag Started;

void Fill()
{
    for (int i = 0; i < DQDefaultPaperCount; ++i)
        Standard[i] = TPaperInfo{StandardRows[i].Code, QString(), StandardRows[i].X, StandardRows[i].Y};
    // The names stay empty, which makes the printer lists load the text by row number; slots past
    // FAddInPaperCount keep code 0.
    for (int i = 0; i < FAddInPaperCount; ++i)
        AddIn[i] = TPaperInfo{AddInRows[i].Code, QString(), AddInRows[i].X, AddInRows[i].Y};
    DQNamePaperTables();
}

void EnsureStarted()
{
    std::call_once(Started, Fill);
}

} // namespace

const std::array<TPaperInfo, DQDefaultPaperCount> &DQDefaultPaperInfo()
{
    EnsureStarted();
    return Standard;
}

const std::array<TPaperInfo, DQAddInPaperCapacity> &DQAddInPaperInfo()
{
    EnsureStarted();
    return AddIn;
}

void DQNamePaperTables()
{
    // EnsureStarted must not be called here: Fill runs this inside call_once, and entering the
    // same flag again would deadlock.
    std::lock_guard<std::recursive_mutex> guard(TableLock);
    // Strings follow the row, not the code: code 50 sits in row 47, as 48 and 49 are absent, and
    // gets string 47055.
    for (int i = 0; i < DQDefaultPaperCount; ++i)
        Standard[i].Name = DQLoadStr(DQPaperStr::FirstPaper + i);
}

QString PaperSizeToName(int Code)
{
    const auto &rows = DQDefaultPaperInfo();
    // Stops before the last row, code 256, which is named by its own string below.
    for (int i = 0; i < DQDefaultPaperCount - 1; ++i)
        if (rows[i].Typ == Code)
            return rows[i].Name;
    if (Code == DQCustomPaperCode)
        return DQLoadStr(DQPaperStr::CustomPaper);
    return QStringLiteral("Unknown");
}

TPaperDimensions PaperSizeToDimensions(int Code)
{
    for (const TPaperInfo &row : DQDefaultPaperInfo())
        if (row.Typ == Code)
            return TPaperDimensions{row.X, row.Y};
    return TPaperDimensions{};
}

QString PaperDimensionsToName(int Width, int Height)
{
    // Cut, not rounded: 2159 by 2794 gives "215 x 279 mm".
    return QStringLiteral("%1 x %2 mm").arg(Width / 10).arg(Height / 10);
}
