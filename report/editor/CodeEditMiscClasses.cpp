/*
 * Runs notification chains under an error policy and works out the line number column of the
 * gutter. The column's width in digits is shared state: SetDigitCount sets it to the chosen
 * minimum, AutoSizeDigitCount widens it to fit the highest number, and FormatLineNumber and
 * RealGutterWidth read it. After the line count changes, AutoSizeDigitCount therefore has to run
 * before numbers are formatted or the gutter is measured.
 */
#include "report/editor/CodeEditMiscClasses.h"

void TCodeNotifyEventChain::Fire()
{
    for (const auto &slot : FHandlers.Handlers()) {
        if (!slot->Live)
            continue;
        try {
            slot->Call(FSender);
        } catch (const Exception &ex) {
            // Only errors derived from Exception get this far; others leave Fire at once, and the
            // remaining handlers are not called.
            if (!ExceptionHandler)
                throw;
            bool doContinue = true;
            try {
                ExceptionHandler(this, ex, doContinue);
            } catch (...) {
                // An error thrown by ExceptionHandler itself replaces the first one and ends the
                // run.
                throw ECodeMethodChain(QStringLiteral("TCodeNotifyEventChain.DoHandleException : MUST NOT occur any kind "
                                                      "of exception in ExceptionHandler"));
            }
            if (!doContinue)
                return;
        }
    }
}

TCodeGutter::TCodeGutter()
{
    FFont.SetName(QStringLiteral("Courier New"));
    FFont.SetSize(8);
}

void TCodeGutter::SetDigitCount(int v)
{
    // Keeps the count within 2 to 12: 1 becomes 2 and 20 becomes 12.
    v = v < 2 ? 2 : (v > 12 ? 12 : v);
    if (v != FDigitCount) {
        FDigitCount = v;
        FAutoSizeDigitCount = v;
        Changed();
    }
}

void TCodeGutter::SetLineNumberStart(int v)
{
    if (v < 0)
        v = 0;
    if (v != FLineNumberStart) {
        FLineNumberStart = v;
        // Starting at 0 and the zero-start flag mean the same numbering, so they are set together.
        FZeroStart = v == 0;
        Changed();
    }
}

void TCodeGutter::AutoSizeDigitCount(int LinesCount)
{
    if (FVisible && FAutoSize && FShowLineNumbers) {
        // With 1000 lines the highest number is 999 from zero, 1000 from 1, and 10000 (five
        // digits) from 9001. The sum is 64-bit so that a large start cannot overflow it.
        int64_t highest = FZeroStart ? int64_t(LinesCount) - 1
                          : FLineNumberStart > 1 ? int64_t(LinesCount) + FLineNumberStart - 1
                                                 : LinesCount;
        int digits = static_cast<int>(QString::number(highest).size());
        if (digits < FDigitCount)
            digits = FDigitCount;
        if (digits != FAutoSizeDigitCount) {
            FAutoSizeDigitCount = digits;
            Changed();
        }
    } else
        FAutoSizeDigitCount = FDigitCount;
}

QString TCodeGutter::FormatLineNumber(int Line) const
{
    int64_t shown = FZeroStart ? int64_t(Line) - 1 : FLineNumberStart > 1 ? int64_t(Line) + FLineNumberStart - 1 : Line;
    QString s = QString::number(shown).rightJustified(FAutoSizeDigitCount, QChar(' '));
    if (FLeadingZeros) {
        for (int i = 0; i < FAutoSizeDigitCount - 1 && i < s.size(); ++i) {
            if (s[i] != QChar(' '))
                break;
            s[i] = QChar('0');
        }
    }
    return s;
}

int TCodeGutter::RealGutterWidth(int CharWidth) const
{
    if (!FVisible)
        return 0;
    if (FShowLineNumbers) {
        // With offsets 16 and 2, four digits and 8-pixel characters this gives 16 + 2 + 32 + 2 =
        // 52.
        int64_t w = int64_t(FLeftOffset) + FRightOffset + int64_t(CharWidth) * FAutoSizeDigitCount + 2;
        return w > INT32_MAX ? INT32_MAX : static_cast<int>(w);
    }
    return FWidth;
}

void TCodeGutter::Assign(const TCodeGutter &o)
{
    // Fields are copied directly, not through the setters, which would report each change and
    // adjust related fields. OnChange itself is not copied.
    FFont.Assign(const_cast<TFont *>(&o.FFont));
    FUseFontStyle = o.FUseFontStyle;
    FColor = o.FColor;
    FVisible = o.FVisible;
    FWidth = o.FWidth;
    FShowLineNumbers = o.FShowLineNumbers;
    FDigitCount = o.FDigitCount;
    FAutoSizeDigitCount = o.FAutoSizeDigitCount;
    FAutoSize = o.FAutoSize;
    FLeadingZeros = o.FLeadingZeros;
    FZeroStart = o.FZeroStart;
    FLineNumberStart = o.FLineNumberStart;
    FLeftOffset = o.FLeftOffset;
    FRightOffset = o.FRightOffset;
    FBorderStyle = o.FBorderStyle;
    FBorderColor = o.FBorderColor;
    FGradient = o.FGradient;
    FGradientStartColor = o.FGradientStartColor;
    FGradientEndColor = o.FGradientEndColor;
    FGradientSteps = o.FGradientSteps;
    FCursor = o.FCursor;
    Changed();
}
