#pragma once
// Text, number and date conversions with the desktop platform's rules.
// Nothing here reads the process locale: every routine takes a format
// settings object, by default the fixed Chinese desktop settings.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "platform/core/Exception.h"

// Format settings of the Chinese desktop: "." decimal, "," thousands,
// short date "yyyy-m-d". Passed by value or const reference; never global
// mutable state.
struct TFormatSettings
{
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QChar DateSeparator = u'-';
    QChar TimeSeparator = u':';
    QChar ListSeparator = u',';
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QString TimeAMString;
    QString TimePMString;
    QString CurrencyString;
    uint8_t CurrencyFormat = 0;
    uint8_t NegCurrFormat = 0;
    uint8_t CurrencyDecimals = 2;
    QString ShortMonthNames[12];
    QString LongMonthNames[12];
    QString ShortDayNames[7];
    QString LongDayNames[7];
    uint16_t TwoDigitYearCenturyWindow = 50;
};

// The program's one settings object (Chinese desktop defaults).
const TFormatSettings &DQFormatSettings();

// One argument of Format, as the platform's open arrays carry them.
struct TVarRec
{
    enum Kind : uint8_t { vtInteger, vtInt64, vtExtended, vtCurrency, vtString, vtChar, vtBoolean, vtPointer };
    Kind VType = vtInteger;
    int64_t VInt = 0;       // vtInteger, vtInt64, vtCurrency (count of 1/10000), vtBoolean, vtPointer
    double VExtended = 0;   // vtExtended
    QString VString;        // vtString, vtChar

    TVarRec(int v) : VType(vtInteger), VInt(v) {}
    TVarRec(unsigned v) : VType(vtInt64), VInt(v) {}
    TVarRec(long v) : VType(vtInt64), VInt(v) {}
    TVarRec(long long v) : VType(vtInt64), VInt(v) {}
    TVarRec(double v) : VType(vtExtended), VExtended(v) {}
    TVarRec(bool v) : VType(vtBoolean), VInt(v) {}
    TVarRec(const QString &v) : VType(vtString), VString(v) {}
    TVarRec(const char *v) : VType(vtString), VString(QString::fromUtf8(v)) {}
    TVarRec(QChar v) : VType(vtChar), VString(v) {}
    TVarRec(const void *v) : VType(vtPointer), VInt(reinterpret_cast<intptr_t>(v)) {}
    static TVarRec Currency(int64_t scaled) { TVarRec r(0); r.VType = vtCurrency; r.VInt = scaled; return r; }
};
using TVarRecList = QList<TVarRec>;

// Format with the platform's directives: %[index:][-][width][.prec]type,
// types d u e f g n m p s x; "*" takes width or precision from the args.
// Raises EConvertError ("Format '%s' invalid or incompatible with argument").
QString Format(const QString &fmt, const TVarRecList &args, const TFormatSettings &fs = DQFormatSettings());
// The same, stopping once the result passes maxLength characters: the
// result is then longer than maxLength (and cut), which the caller refuses.
QString Format(const QString &fmt, const TVarRecList &args, const TFormatSettings &fs, qsizetype maxLength);

// Number formatting with sections "#0.,;E+-" and quoted literals.
QString FormatFloat(const QString &fmt, double value, const TFormatSettings &fs = DQFormatSettings());
QString FormatCurr(const QString &fmt, int64_t currency, const TFormatSettings &fs = DQFormatSettings());
QString FormatDateTime(const QString &fmt, double dateTime, const TFormatSettings &fs = DQFormatSettings());

// Shortest text of a double, up to 15 significant digits ("0.1", "1E20").
QString FloatToStr(double value, const TFormatSettings &fs = DQFormatSettings());
enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings &fs = DQFormatSettings());
// Currency (count of 1/10000) to text, shortest form ("1.5").
QString CurrToStr(int64_t currency, const TFormatSettings &fs = DQFormatSettings());
QString CurrToStrF(int64_t currency, TFloatFormat format, int digits,
                   const TFormatSettings &fs = DQFormatSettings());
QString IntToStr(int64_t value);
QString IntToHex(int64_t value, int digits);
// 0..15 for the hexadecimal digits 0-9, a-f, A-F; -1 for anything else.
int HexDigitValue(QChar c);

// Text to number. Integers: leading blanks, a sign, decimal digits or "$"/"0x"
// hexadecimal, nothing after; overflow fails. Floats: blanks around, the
// settings' decimal separator, an exponent, no thousands separators. Raise
// EConvertError with the platform's messages ("'%s' is not a valid integer
// value", "... floating point value", "... boolean value").
bool TryStrToInt(const QString &s, int32_t &value);
bool TryStrToInt64(const QString &s, int64_t &value);
int32_t StrToInt(const QString &s);
int64_t StrToInt64(const QString &s);
int32_t StrToIntDef(const QString &s, int32_t def);
bool TryStrToFloat(const QString &s, double &value, const TFormatSettings &fs = DQFormatSettings());
double StrToFloat(const QString &s, const TFormatSettings &fs = DQFormatSettings());
double StrToFloatDef(const QString &s, double def, const TFormatSettings &fs = DQFormatSettings());
bool TryStrToCurr(const QString &s, int64_t &currency, const TFormatSettings &fs = DQFormatSettings());
int64_t StrToCurr(const QString &s, const TFormatSettings &fs = DQFormatSettings());
bool TryStrToBool(const QString &s, bool &value);
bool StrToBool(const QString &s);
QString BoolToStr(bool value, bool useBoolStrs = false);

// Dates are days since 1899-12-30, the fraction the time of day.
bool TryEncodeDate(int year, int month, int day, double &date);
bool TryEncodeTime(int hour, int min, int sec, int msec, double &time);
double EncodeDate(int year, int month, int day);   // EConvertError on bad parts
double EncodeTime(int hour, int min, int sec, int msec);
void DecodeDate(double date, int &year, int &month, int &day);
void DecodeTime(double time, int &hour, int &min, int &sec, int &msec);
int DayOfWeek(double date); // 1 = Sunday
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// Moves by whole months; the day is clipped to the target month, the time kept.
double IncMonth(double date, int numberOfMonths = 1);
double Now();
double Date();
double Time();
QString DateToStr(double date, const TFormatSettings &fs = DQFormatSettings());
QString TimeToStr(double time, const TFormatSettings &fs = DQFormatSettings());
QString DateTimeToStr(double dateTime, const TFormatSettings &fs = DQFormatSettings());
bool TryStrToDate(const QString &s, double &date, const TFormatSettings &fs = DQFormatSettings());
bool TryStrToTime(const QString &s, double &time, const TFormatSettings &fs = DQFormatSettings());
bool TryStrToDateTime(const QString &s, double &dateTime, const TFormatSettings &fs = DQFormatSettings());
double StrToDate(const QString &s, const TFormatSettings &fs = DQFormatSettings());
double StrToTime(const QString &s, const TFormatSettings &fs = DQFormatSettings());
double StrToDateTime(const QString &s, const TFormatSettings &fs = DQFormatSettings());

// Trim removes characters up to U+0020 only (not other Unicode blanks).
QString Trim(const QString &s);
QString TrimLeft(const QString &s);
QString TrimRight(const QString &s);
// Case mapping that keeps the length (one character in, one out).
QString UpperCase(const QString &s);  // ASCII letters only
QString LowerCase(const QString &s);  // ASCII letters only
QString AnsiUpperCase(const QString &s);
QString AnsiLowerCase(const QString &s);
int CompareText(const QString &a, const QString &b); // ASCII case-insensitive
int CompareStr(const QString &a, const QString &b);
int AnsiCompareText(const QString &a, const QString &b);
int AnsiCompareStr(const QString &a, const QString &b);
bool SameText(const QString &a, const QString &b);
QString QuotedStr(const QString &s);
QString AnsiQuotedStr(const QString &s, QChar quote);
QString AnsiDequotedStr(const QString &s, QChar quote);
// Takes the quoted text at the start of src (doubled quotes read as one) and
// leaves in src what follows the closing quote; "" and src unchanged when
// src does not start with the quote.
QString AnsiExtractQuotedStr(QString &src, QChar quote);
// Every CR, LF, CR LF or LF CR becomes CR LF.
QString AdjustLineBreaks(const QString &s);
QString StringReplace(const QString &s, const QString &from, const QString &to, bool all, bool ignoreCase);
