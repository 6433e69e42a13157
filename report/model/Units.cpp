#include "report/model/Units.h"

#include <cmath>
#include <limits>
#include <memory>

#include "platform/core/Rounding.h"

// One value for the process because its readers have no designer at hand:
// the property getters and setters of views, pages and styles in design
// mode (the inspector reaches them through their published properties) and
// the preview's rulers. While a designer is open it is the design
// session's: the session sets it from its grid options when they are
// loaded or chosen, and the page editor for the page shown (screen pixels
// on a data or dialog page); TDQReport::DesignReport puts back the value
// from before once the designer closes. Otherwise the library's start-up
// and the application object's UnitType set it.
TDQUnitType DQUnits = dqutScreenPixels;

namespace {

// The stored factors were computed in extended precision; keep doing so, so
// that values sitting on a half round the same way.
using Ext = long double;

constexpr Ext InchPerMM = static_cast<Ext>(DQInchPerMM);

// Nearest integer, halves to even, in extended precision.
int64_t RoundExt(Ext value)
{
    // Fails for NaN and the infinities too.
    if (!(value < 9.2233720368547758e18L && value > -9.2233720368547758e18L))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    // The default rounding mode (to nearest, ties to even) is what we want;
    // rint rounds as nearbyint does without saving the floating-point
    // environment around it.
    return static_cast<int64_t>(std::rint(value));
}

int32_t ToInt32(int64_t value)
{
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    return static_cast<int32_t>(value);
}

double ScreenPixels(int32_t Value)
{
    const Ext v = Value;
    return static_cast<double>(static_cast<Ext>(RoundExt(v / 1000 * InchPerMM * DQScreenPixelsPerInch * 100)) / 100);
}

// Owns the thread's table of kept answers; once it is gone (the thread
// ending) answers are worked out every time.
struct TPixelMemoOwner
{
    std::unique_ptr<dq_detail::TDQPixelSlot[]> Slots;
    ~TPixelMemoOwner();
};
thread_local bool PixelMemoGone = false;
thread_local TPixelMemoOwner PixelMemoOwner;

TPixelMemoOwner::~TPixelMemoOwner()
{
    dq_detail::DQPixelMemo = nullptr;
    PixelMemoGone = true;
}

} // namespace

double dq_detail::DQScreenPixelsKept(int32_t Value)
{
    const double value = ScreenPixels(Value);
    if (!DQPixelMemo) {
        if (PixelMemoGone)
            return value;
        PixelMemoOwner.Slots = std::make_unique<TDQPixelSlot[]>(DQPixelSlots);
        DQPixelMemo = PixelMemoOwner.Slots.get();
    }
    TDQPixelSlot &slot = DQPixelMemo[DQPixelSlotIndex(Value)];
    slot.Key = Value;
    slot.Value = value;
    return value;
}

double dq_detail::DQFromMMThousandthsIn(int32_t Value, TDQUnitType Unit)
{
    // No length is no length in every unit (frame lines are mostly 0 wide).
    if (Value == 0)
        return 0;
    const Ext v = Value;
    switch (Unit) {
    case dqutScreenPixels:
        return DQFromMMThousandths(Value, Unit);
    case dqutInches:
        return static_cast<double>(static_cast<Ext>(RoundExt(v / 1000 * InchPerMM * 10000)) / 10000);
    case dqutMillimeters:
        return static_cast<double>(v / 10000);
    case dqutMMThousandths:
        return Value;
    }
    return 0;
}

int32_t DQToMMThousandths(double Value, TDQUnitType Unit)
{
    const Ext x = Value;
    switch (Unit) {
    case dqutScreenPixels:
        return ToInt32(RoundExt(x / DQScreenPixelsPerInch / InchPerMM * 1000));
    case dqutInches:
        return ToInt32(RoundExt(x / InchPerMM * 1000));
    case dqutMillimeters:
        return ToInt32(RoundExt(x * 10000));
    case dqutMMThousandths:
        return ToInt32(RoundExt(x));
    }
    return 0;
}

int32_t DQToScreenPixels(double Value, TDQUnitType Unit)
{
    return ToInt32(RoundExt(DQFromMMThousandths(DQToMMThousandths(Value, Unit), dqutScreenPixels)));
}

double DQFromScreenPixels(double Value, TDQUnitType Unit)
{
    return DQFromMMThousandths(DQToMMThousandths(Value, dqutScreenPixels), Unit);
}
