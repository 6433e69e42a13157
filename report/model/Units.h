#pragma once
// Units of measure of the report library. Geometry is stored in thousandths
// of a millimetre; the screen is always 96 pixels per inch, and the inch
// factor is the single-precision 0.03937 the stored files were made with.
// Also the page geometry record that pages and the printer layer share.
#include <cstddef>
#include <cstdint>

enum TDQUnitType : int { dqutScreenPixels, dqutInches, dqutMillimeters, dqutMMThousandths };

// The designer's unit; views use it while a report is being designed (see Units.cpp).
extern TDQUnitType DQUnits;

// Inches per millimetre, deliberately not 1/25.4: used as the float it is.
inline constexpr float DQInchPerMM = 0.03937f;
inline constexpr int DQScreenPixelsPerInch = 96;

namespace dq_detail {
// Building and drawing a report converts the same few positions and sizes
// to screen pixels over and over, and the conversion is done in extended
// precision: recent answers are kept per thread (no locking), by a hash of
// the stored length, and looked at inline. The table is made on a thread's
// first conversion (null until then), so that a thread that converts
// nothing does without it and the thread that starts it does not clear it.
struct TDQPixelSlot
{
    int32_t Key = 0; // 0: empty (a length of 0 is never kept)
    double Value = 0;
};
inline constexpr size_t DQPixelSlots = 1024;
inline thread_local TDQPixelSlot *DQPixelMemo = nullptr;
inline size_t DQPixelSlotIndex(int32_t Value)
{
    return (static_cast<uint32_t>(Value) * 2654435761u) >> 22;
}
// Works a length out in pixels and keeps the answer.
double DQScreenPixelsKept(int32_t Value);
// The conversion in any unit, without the kept answers.
double DQFromMMThousandthsIn(int32_t Value, TDQUnitType Unit);
} // namespace dq_detail

// A stored length (thousandths of a millimetre) in `Unit`. Pixels keep two
// decimals, inches four; dqutMillimeters counts ten thousand stored units
// (it is really centimetres) and is not rounded. Other units give 0.
inline double DQFromMMThousandths(int32_t Value, TDQUnitType Unit)
{
    if (Unit != dqutScreenPixels)
        return dq_detail::DQFromMMThousandthsIn(Value, Unit);
    // No length is no length (frame lines are mostly 0 wide).
    if (Value == 0)
        return 0;
    if (const dq_detail::TDQPixelSlot *memo = dq_detail::DQPixelMemo) {
        const dq_detail::TDQPixelSlot &slot = memo[dq_detail::DQPixelSlotIndex(Value)];
        if (slot.Key == Value)
            return slot.Value;
    }
    return dq_detail::DQScreenPixelsKept(Value);
}
// A length in `Unit` as stored units, rounded half to even. EInvalidOp when
// the result does not fit 32 bits (or Value is not finite).
int32_t DQToMMThousandths(double Value, TDQUnitType Unit);
// A length in `Unit` as whole screen pixels, through the stored unit.
int32_t DQToScreenPixels(double Value, TDQUnitType Unit);
// Screen pixels as a length in `Unit`, through the stored unit.
double DQFromScreenPixels(double Value, TDQUnitType Unit);

enum TDQPrinterOrientation { dqpoPortrait, dqpoLandscape };

// Page geometry in pixels, kept with every report page and prepared page.
struct TDQPageInfo
{
    int32_t PrinterPageWidth = 0;  // the paper in device pixels of the printer
    int32_t PrinterPageHeight = 0;
    int32_t ScreenPageWidth = 0;   // the paper at 96 pixels per inch
    int32_t ScreenPageHeight = 0;
    int32_t PrinterOffsetX = 0;    // unprintable left and top margins, device pixels
    int32_t PrinterOffsetY = 0;

    friend bool operator==(const TDQPageInfo &, const TDQPageInfo &) = default;
};
