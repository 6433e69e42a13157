#pragma once
// Display formats: the record naming a value's kind and variant, format
// strings written after " #" or " :" in an expression, and turning a value
// into text. Formatting takes its settings by value and changes nothing
// process-wide.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "platform/core/SysUtils.h"
#include "platform/core/Variant.h"

#pragma pack(push, 1)
struct TDQFormat
{
    uint8_t FormatIndex1 = 0; // 0 text, 1 number, 2 date, 3 time, 4 boolean
    uint8_t FormatIndex2 = 0; // variant within the kind
    uint8_t FormatPercent = 0; // decimals of the number kind
    char16_t FormatdelimiterChar = u'.';

    friend bool operator==(const TDQFormat &, const TDQFormat &) = default;
};
#pragma pack(pop)
static_assert(sizeof(TDQFormat) == 5);

// The localised pattern tables (from the string table, read once).
const QStringList &DQDateFormats();   // 7 entries
const QStringList &DQTimeFormats();   // 4 entries
const QStringList &DQFormatBoolStr(); // 4 entries, "false;true"

// What a printable object contributes to its expressions' formats.
struct TDQViewFormat
{
    TDQFormat FormatFlag;
    QString FDisplayFormat;
};

// Reads the kind letter at the start of FormatStr (N or a digit, D, T, B).
void DQGetFormatStr_1(QString &FormatStr, TDQFormat &Format,
                      const TFormatSettings &Settings = DQFormatSettings());
// The view's format (or none), overridden by a " #..." or " :..." suffix of
// Expression, which is cut off.
void DQGetFormatStr(const TDQViewFormat *View, QString &Expression, QString &FormatStr, TDQFormat &Format,
                    const TFormatSettings &Settings = DQFormatSettings());
// The value as text by the format; a value the format cannot take gives
// its plain text.
QString DQFormatValue(const Variant &Value, const TDQFormat &Format, const QString &FormatStr,
                      const TFormatSettings &Settings = DQFormatSettings());
