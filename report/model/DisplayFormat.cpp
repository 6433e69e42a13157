/*
 * Turns a value into text in two steps: settle which format applies, then print by it.
 * DQGetFormatStr starts from the view's format, cuts a suffix off the expression and lets
 * DQGetFormatStr_1 turn its first letter into a kind; the resulting TDQFormat and string then go
 * to DQFormatValue. There the variant index picks a built-in pattern or, one past the last of
 * them, the string itself. Helpers report bad input by throwing, and DQFormatValue catches that,
 * so a value that cannot be formatted still prints.
 */
#include "report/model/DisplayFormat.h"

#include "platform/core/StringTable.h"

namespace {

// The result has as many entries as Defaults. An id without a text falls back to the default at
// the same position, so a partly filled string table still works. Ids must run on without gaps
// from FirstId.
QStringList LoadTable(int FirstId, const QStringList &Defaults)
{
    QStringList list;
    for (int i = 0; i < Defaults.size(); ++i) {
        const QString s = DQLoadStr(FirstId + i);
        list.append(s.isEmpty() ? Defaults[i] : s);
    }
    return list;
}

QString Hashes(int n) { return QString(n, u'#'); }

// Variants 0 and 2 drop trailing zeros, 1 and 3 keep them, and 2 and 3 also group thousands. With
// two decimals 1234.5 gives "1234.5", "1234.50", "1,234.5" and "1,234.50" for variants 0 to 3, if
// the settings use a comma and a point.
QString FormatNumber(const Variant &Value, const TDQFormat &Format, const QString &FormatStr,
                     const TFormatSettings &fs)
{
    if (!VarIsNumeric(Value))
        return VarToStr(Value);
    const int dec = Format.FormatPercent;
    // A currency value keeps every digit it has; a double holds 15 of them.
    if (Value.Type() == varCurrency) {
        const int64_t c = Value.AsCurrency();
        switch (Format.FormatIndex2) {
        case 0: return FormatCurr(QStringLiteral("##0.") + Hashes(dec), c, fs);
        case 1: return CurrToStrF(c, TFloatFormat::ffFixed, dec, fs);
        case 2: return FormatCurr(QStringLiteral("#,##0.") + Hashes(dec), c, fs);
        case 3: return CurrToStrF(c, TFloatFormat::ffNumber, dec, fs);
        // A higher variant takes the format string. "F2" is fixed with two decimals, "N0" grouped
        // with none, and other strings are patterns such as "0.00". An F or N without a number
        // after it makes StrToInt throw, and DQFormatValue then prints the plain text.
        default:
            if (FormatStr.startsWith(u'F'))
                return CurrToStrF(c, TFloatFormat::ffFixed, StrToInt(FormatStr.mid(1)), fs);
            if (FormatStr.startsWith(u'N'))
                return CurrToStrF(c, TFloatFormat::ffNumber, StrToInt(FormatStr.mid(1)), fs);
            return FormatCurr(FormatStr, c, fs);
        }
    }
    const double v = Value.AsDouble();
    switch (Format.FormatIndex2) {
    case 0: return FormatFloat(QStringLiteral("##0.") + Hashes(dec), v, fs);
    case 1: return FloatToStrF(v, TFloatFormat::ffFixed, 15, dec, fs);
    case 2: return FormatFloat(QStringLiteral("#,##0.") + Hashes(dec), v, fs);
    case 3: return FloatToStrF(v, TFloatFormat::ffNumber, 15, dec, fs);
    default:
        if (FormatStr.startsWith(u'F'))
            return FloatToStrF(v, TFloatFormat::ffFixed, 15, StrToInt(FormatStr.mid(1)), fs);
        if (FormatStr.startsWith(u'N'))
            return FloatToStrF(v, TFloatFormat::ffNumber, 15, StrToInt(FormatStr.mid(1)), fs);
        return FormatFloat(FormatStr, v, fs);
    }
}

QString FormatDateTimeWith(const QString &Pattern, double Value, TFormatSettings fs)
{
    // A day number beyond the calendar is no date: the value prints as it
    // stands (the caller's fallback for a value that cannot be formatted).
    static const auto day = [](int Year, int Month, int Day) {
        double d = 0;
        TryEncodeDate(Year, Month, Day, d);
        return d;
    };
    // The upper bound is the start of the day after 31 December 9999 and is itself excluded, so a
    // time during that last day still passes.
    static const double first = day(1, 1, 1), last = day(9999, 12, 31) + 1;
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // too.
    if (!(Value >= first && Value < last))
        throw EConvertError(QStringLiteral("%1 is no date").arg(FloatToStr(Value)));
    // A "/" in the pattern prints as itself.
    if (Pattern.contains(u'/'))
        fs.DateSeparator = u'/';
    return FormatDateTime(Pattern, Value, fs);
}

} // namespace

const QStringList &DQDateFormats()
{
    // The seven ids run from 47174 to 47180, directly below the time patterns at 47181, so an
    // eighth entry would read the text of the first time pattern. The count also stands as 7 in
    // DQGetFormatStr_1 and DQFormatValue and must change with the table.
    static const QStringList table = LoadTable(
        47174, {QStringLiteral("yy.mm.dd"), QStringLiteral("yyyy.mm.dd"), QString::fromUtf8("yyyy'年'mm'月'dd'日'"),
                QStringLiteral("yyyy MM dd"), QStringLiteral("yyyy/mm/dd"), QStringLiteral("dddd yyyy MM dd"),
                QString::fromUtf8("dddd yyyy'年'M'月'd'日'")});
    return table;
}

const QStringList &DQTimeFormats()
{
    static const QStringList table = LoadTable(
        47181, {QStringLiteral("hh:nn:ss"), QStringLiteral("h:nn:ss"), QStringLiteral("hh:nn"), QStringLiteral("h:nn")});
    return table;
}

const QStringList &DQFormatBoolStr()
{
    static const QStringList table = LoadTable(
        47169, {QStringLiteral("0;1"), QStringLiteral("No;Yes"), QStringLiteral("_;x"), QStringLiteral("False;True")});
    return table;
}

// A first character that names no kind leaves both arguments unchanged. The view's format then
// stays in force with the suffix as its string: a view of kind 2 and variant 7 with the suffix
// "yyyy" prints the year.
void DQGetFormatStr_1(QString &FormatStr, TDQFormat &Format, const TFormatSettings &Settings)
{
    if (FormatStr.isEmpty()) {
        // An empty suffix, as in "Total #", switches the view's own format off.
        Format.FormatIndex1 = 0;
        Format.FormatIndex2 = 0;
        Format.FormatdelimiterChar = Settings.DecimalSeparator.unicode();
        return;
    }
    const char16_t c = FormatStr[0].unicode();
    if (c > 255)
        return;
    if ((c >= u'0' && c <= u'9') || c == u'N' || c == u'n') {
        Format.FormatIndex1 = 1;
        // One past the built-in variants 0 to 3, which makes FormatNumber use the string. The 7 of
        // the date kind does the same for its seven patterns.
        Format.FormatIndex2 = 4;
        Format.FormatdelimiterChar = u'.';
    } else if (c == u'D' || c == u'd') {
        Format.FormatIndex1 = 2;
        Format.FormatIndex2 = 7;
    } else if (c == u'T' || c == u't') {
        Format.FormatIndex1 = 3;
        Format.FormatIndex2 = 4;
    } else if (c == u'B' || c == u'b') {
        Format.FormatIndex1 = 4;
        Format.FormatIndex2 = 4;
    } else {
        return;
    }
    // Only the pattern may remain. If "N0.00" kept its letter, FormatNumber would take it for the
    // grouped form and fail to read "0.00" as a whole number.
    FormatStr.remove(0, 1);
}

void DQGetFormatStr(const TDQViewFormat *View, QString &Expression, QString &FormatStr, TDQFormat &Format,
                    const TFormatSettings &Settings)
{
    if (View) {
        Format = View->FormatFlag;
        FormatStr = View->FDisplayFormat;
    } else {
        // FormatPercent and the separator are not reset here and keep what the caller passed in.
        Format.FormatIndex1 = 0;
        Format.FormatIndex2 = 0;
        FormatStr.clear();
    }
    // The first " #" wins, and " :" is looked for only when there is none. "Total #N0.00" leaves
    // "Total" in Expression and gives kind 1 with the pattern "0.00".
    qsizetype p = Expression.indexOf(QStringLiteral(" #"));
    if (p < 0)
        p = Expression.indexOf(QStringLiteral(" :"));
    if (p < 0)
        return;
    // Both markers are two characters long. The suffix has to be copied before truncate removes
    // it.
    FormatStr = Expression.mid(p + 2);
    Expression.truncate(p);
    DQGetFormatStr_1(FormatStr, Format, Settings);
}

QString DQFormatValue(const Variant &Value, const TDQFormat &Format, const QString &FormatStr,
                      const TFormatSettings &Settings)
{
    if (Value.IsEmpty() || Value.IsNull())
        return QString();
    // Blank text is returned with its spaces before the kind is looked at, so a blank date does
    // not go through the parser.
    if (Value.Type() == varString && Trim(Value.AsString()).isEmpty())
        return Value.AsString();
    try {
        switch (Format.FormatIndex1) {
        case 0:
            return VarToStr(Value);
        case 1: {
            // The settings are copied only when the format's own decimal
            // separator differs (every value of a report passes here).
            const QChar separator(Format.FormatdelimiterChar);
            if (Settings.DecimalSeparator == separator)
                return FormatNumber(Value, Format, FormatStr, Settings);
            TFormatSettings own = Settings;
            own.DecimalSeparator = separator;
            return FormatNumber(Value, Format, FormatStr, own);
        }
        case 2: {
            const QString pattern = Format.FormatIndex2 < 7 ? DQDateFormats().value(Format.FormatIndex2) : FormatStr;
            const double dt = Value.IsString() ? StrToDateTime(Value.AsString(), Settings) : Value.AsDouble();
            return FormatDateTimeWith(pattern, dt, Settings);
        }
        case 3: {
            const QString pattern = Format.FormatIndex2 < 4 ? DQTimeFormats().value(Format.FormatIndex2) : FormatStr;
            return FormatDateTimeWith(pattern, Value.AsDouble(), Settings);
        }
        case 4: {
            const QString pattern = Format.FormatIndex2 < 4 ? DQFormatBoolStr().value(Format.FormatIndex2) : FormatStr;
            // With "No;Yes" a non-zero value gives "Yes" and zero gives "No". Without a semicolon
            // the pattern itself stands for non-zero, and zero prints nothing.
            const qsizetype semi = pattern.indexOf(u';');
            if (Value.AsInteger() != 0)
                return semi < 0 ? pattern.left(255) : pattern.mid(semi + 1, 255);
            return semi < 0 ? QString() : pattern.left(semi);
        }
        default:
            return QString();
        }
    } catch (const Exception &) {
        return VarToStr(Value);
    }
}
