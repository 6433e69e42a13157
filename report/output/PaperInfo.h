#pragma once
// The paper tables of the printer layer: the standard papers the library
// knows (desktop paper codes, portrait sizes in tenths of a millimetre) and
// the five Chinese papers offered on every printer. Code 256 is the
// user-defined paper everywhere; 800 to 804 are the added papers.
#include <QString>

#include <array>
#include <cstdint>

struct TPaperInfo
{
    int32_t Typ = 0;  // paper code
    QString Name;     // filled at start (standard table only)
    int32_t X = 0;    // width, tenths of a mm, portrait
    int32_t Y = 0;    // height
};

constexpr int DQDefaultPaperCount = 67;
constexpr int DQCustomPaperCode = 256;
// Room for eleven added papers; FAddInPaperCount of them are used.
constexpr int DQAddInPaperCapacity = 11;
extern const int FAddInPaperCount;

// The tables; the standard rows are named on first use and again by
// DQNamePaperTables.
const std::array<TPaperInfo, DQDefaultPaperCount> &DQDefaultPaperInfo();
const std::array<TPaperInfo, DQAddInPaperCapacity> &DQAddInPaperInfo();
// Names standard row i from string 47008 + i (after a language change).
void DQNamePaperTables();

// Display name of a code: a standard row 0 to 65, "自定义大小" for 256,
// otherwise "Unknown" (also for the added papers).
QString PaperSizeToName(int Code);
// Portrait size of the standard row carrying the code; (0, 0) for 256 and
// codes no row carries.
struct TPaperDimensions
{
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPaperDimensions &, const TPaperDimensions &) = default;
};
TPaperDimensions PaperSizeToDimensions(int Code);
// "W x H mm" from tenths of a millimetre (integer division by 10).
QString PaperDimensionsToName(int Width, int Height);

// String identifiers of the texts the paper lists use.
namespace DQPaperStr {
constexpr int DefaultPrinter = 47007;   // "默认打印机"
constexpr int FirstPaper = 47008;       // name of standard row 0
constexpr int DefaultBin = 47435;       // "缺省"
constexpr int CustomPaper = 47482;      // "自定义大小"
constexpr int FirstAddInPaper = 47490;  // name of added row 0
constexpr int VirtualPrinter = 47495;   // "虚拟打印机"
} // namespace DQPaperStr
