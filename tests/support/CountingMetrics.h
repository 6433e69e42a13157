#pragma once
// Fixed text metrics that count how often a string is measured: tests that
// a text is measured once, not again on every pass.
#include "platform/gui/TextMetrics.h"

class TCountingTextMetrics : public TFixedTextMetrics
{
public:
    QList<int> CharAdvances(const TFontSpec &font, const QString &text, int charExtra) override
    {
        ++Measured;
        return TFixedTextMetrics::CharAdvances(font, text, charExtra);
    }
    int Measured = 0;
};
