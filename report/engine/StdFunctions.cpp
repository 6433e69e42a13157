/*
 * Implements the built-in functions of report expressions and loads the localised texts they are
 * listed under. One table, StdRows, holds each function's listing, description and operation, and
 * compile-time checks keep it consistent. The library's constructor copies the call names into
 * FList in the order of StdRowOfNumber, so a name's place there is its function number. A call
 * goes from OnFunction through IndexOfFunction to DoFunction, which runs the row's operation; the
 * operation evaluates its own arguments through StdCall. DQLocalizeGlobals reloads the texts and
 * rebuilds the registered libraries so that their descriptions follow.
 */
#include "report/engine/StdFunctions.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "platform/core/GuiOnDemand.h"
#include "platform/core/Rounding.h"
#include "platform/core/StringTable.h"
#include "platform/core/SysUtils.h"
#include "report/engine/Bands.h"
#include "report/engine/FieldLookup.h"
#include "report/engine/ReportData.h"
#include "report/engine/WindowHost.h"
#include "report/model/AddIns.h"
#include "report/model/Dataset.h"
#include "report/model/DisplayFormat.h"
#include "report/model/LibrarySettings.h"
#include "report/model/NumberWords.h"
#include "report/model/TextUtils.h"

DQ_IMPLEMENT_CLASS(TDQStdFunctionLibrary)

int DQCharset = 134;
// Empty until LoadTexts runs. StdRows keeps the addresses of these strings, not their contents, so
// the table can be a compile-time constant and still show reloaded texts.
QString dqfrAggregate, dqftDateTime, dqftString, dqftOther, dqftMath, dqftBoolean, dqftInterpreter;
// Indexed by band kind, with one extra entry at dqbtNone.
QString DQBandNames[DQBandNameCount];

namespace {

// Longest text STRINGOFCHAR builds: a count from an expression must not
// become a huge allocation.
constexpr int MaxRepeat = 1 << 20;

// The registered dialogs; none means no window layer runs (a headless
// build), where the function fails rather than waits for an answer.
IDQFunctionDialogs *Dialogs(const char *aFunction)
{
    // Looked up at each call, so dialogs registered after the library was built are found.
    IDQFunctionDialogs *dialogs = DQWindowHost().FunctionDialogs;
    if (!dialogs)
        throw Exception(QStringLiteral("%1 cannot show a dialog: this program runs without windows")
                            .arg(QLatin1String(aFunction)));
    return dialogs;
}

bool IsEmptyText(const Variant &V) { return V.IsString() && V.AsString().isEmpty(); }

// The nearest integer when X lies within 1e-10 of it (so 2.9999999999999
// counts as 3); false otherwise or when X is outside the 64-bit range.
bool NearInteger(double X, int64_t &N)
{
    // 9.2e18 lies just below the 64-bit limit of about 9.223e18, so the conversion further down
    // cannot overflow. Infinity and NaN are turned away here too.
    if (!std::isfinite(X) || std::fabs(X) >= 9.2e18)
        return false;
    const double r = std::nearbyint(X);
    // For 2.9999999999999 r is 3 and the distance about 1e-13, so N becomes 3; for 2.9999 the
    // distance is 1e-4 and the answer is false.
    if (std::fabs(X - r) >= 1e-10)
        return false;
    N = static_cast<int64_t>(r);
    return true;
}

// A date-time argument: only 0001-01-01 to 9999-12-31 are dates; outside
// them the calendar would print year 0 or five-digit years.
double DateArg(const Variant &V, const char *Function)
{
    // Both limits are worked out once, at the first call, and then kept.
    static const double first = [] {
        double d = 0;
        TryEncodeDate(1, 1, 1, d);
        return d;
    }();
    static const double last = [] {
        double d = 0;
        TryEncodeDate(9999, 12, 31, d);
        return d;
    }();
    const double d = V.AsDate();
    // The upper limit is a day past the last date because a time of day is a fraction: 18:00 on
    // 9999-12-31 is last + 0.75 and must pass. The test is written as a negation so that NaN, for
    // which every comparison is false, is refused as well.
    if (!(d > first - 1 && d < last + 1))
        throw ERangeError(QStringLiteral("%1: %2 is not a date between 0001-01-01 and 9999-12-31")
                              .arg(QLatin1String(Function), FloatToStr(d)));
    return d;
}

// The position is the digit's value, with ○ for 0 at index 0.
const char16_t ChineseDigits[] = u"○一二三四五六七八九";

// Converts digit by digit, as years are written: 2024 gives 二○二四. N must not be negative, since a
// minus sign would index outside the table.
QString ChineseDigitText(int N)
{
    QString s;
    for (const QChar c : QString::number(N))
        s += QChar(ChineseDigits[c.unicode() - u'0']);
    return s;
}

// 1-9 as their numeral, 10-12 as 十, 十一, 十二; a two-digit day as tens
// (left out when 一), 十 and units (left out when ○).
QString ChineseSmall(int N)
{
    if (N < 10)
        return QChar(ChineseDigits[N]);
    // N may be at most 99, as the tens are looked up as a single digit. 25 gives 二, 十, 五; 20 gives
    // 二十 and 12 gives 十二.
    QString s;
    if (N / 10 != 1)
        s += QChar(ChineseDigits[N / 10]);
    s += u'十';
    if (N % 10 != 0)
        s += QChar(ChineseDigits[N % 10]);
    return s;
}

// Overwrites all the texts at once, so it can be run again after the string table changes. The
// library's constructor takes an empty dqftMath as the sign that this has not run yet.
void LoadTexts()
{
    // A string that is not a number falls back to 134, the value DQCharset starts with.
    DQCharset = StrToIntDef(DQLoadStr(47337), 134);
    dqfrAggregate = DQLoadStr(47358);
    dqftDateTime = DQLoadStr(47350);
    dqftString = DQLoadStr(47351);
    dqftOther = DQLoadStr(47352);
    dqftMath = DQLoadStr(47353);
    dqftBoolean = DQLoadStr(47354);
    dqftInterpreter = DQLoadStr(47355);
}

// The string of each band kind's name; the cross-tab kinds share the
// names of their plain counterparts.
constexpr struct
{
    TDQBandType Kind;
    int Id;
} BandNameIds[] = {
    {dqbtReportTitle, 47077},      {dqbtReportSummary, 47078},  {dqbtPageHeader, 47079},
    {dqbtPageFooter, 47080},       {dqbtHeader, 47081},         {dqbtFooter, 47082},
    {dqbtMasterData, 47083},       {dqbtDetailData, 47084},     {dqbtOverlay, 47085},
    {dqbtColumnHeader, 47086},     {dqbtColumnFooter, 47087},   {dqbtGroupHeader, 47088},
    {dqbtGroupFooter, 47089},      {dqbtCrossHeader, 47081},    {dqbtCrossFooter, 47082},
    {dqbtCrossMasterData, 47083},  {dqbtCrossDetailData, 47084}, {dqbtCrossGroupHeader, 47088},
    {dqbtCrossGroupFooter, 47089}, {dqbtCrossChild, 47093},     {dqbtChild, 47093},
};

constexpr bool EveryBandKindNamedOnce()
{
    // With as many rows as kinds, and each kind found once below, there is no room for a stray
    // row. The names array needs one place more, for dqbtNone.
    if (std::size(BandNameIds) != dqbtNone || DQBandNameCount != dqbtNone + 1)
        return false;
    for (int kind = 0; kind < dqbtNone; ++kind) {
        int found = 0;
        for (const auto &row : BandNameIds)
            found += row.Kind == kind ? 1 : 0;
        if (found != 1)
            return false;
    }
    return true;
}
static_assert(EveryBandKindNamedOnce(), "BandNameIds must name every band kind once");

void LoadBandNames()
{
    // The kind is the index, so the rows of BandNameIds may stand in any order.
    for (const auto &row : BandNameIds)
        DQBandNames[row.Kind] = DQLoadStr(row.Id);
    // The last entry stands for no kind.
    DQBandNames[dqbtNone].clear();
}

} // namespace

// May be null; unlike Dialogs, it leaves that check to the caller.
IDQFunctionDialogs *DQFunctionDialogs() { return DQWindowHost().FunctionDialogs; }

// Only the date part is used: 2024-10-25 at any time of day gives 二○二四年十月二十五日. The range is not
// checked here; CHINADATE passes its argument through DateArg first.
QString DQChinaDate(double aDate)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(aDate, y, m, d);
    return ChineseDigitText(y) + u'年' + ChineseSmall(m) + u'月' + ChineseSmall(d) + u'日';
}

// Reads the mask in two passes: the first splits off the fields after ";", the second lays the
// value out. Mask "000-0000;0; " with value "1234567" gives "123-4567". A value too short is
// padded with the fill character, and what is left of a long one is dropped. Characters are not
// checked against their places, so a letter passes where the mask has 0.
QString DQFormatMaskText(const QString &aEditMask, const QString &aValue)
{
    // The mask runs up to the first unescaped ";"; the field after it says
    // whether the value holds the literals, the one after that is the fill.
    QString mask;
    bool saveLiterals = false;
    QChar blank = u' ';
    int i = 0;
    const int n = static_cast<int>(aEditMask.size());
    for (; i < n; ++i) {
        const QChar c = aEditMask[i];
        // The backslash is kept with the character it escapes, because the second pass must still
        // see that character as a literal. It also keeps "\;" from ending the mask.
        if (c == u'\\' && i + 1 < n) {
            mask += c;
            mask += aEditMask[++i];
            continue;
        }
        if (c == u';')
            break;
        mask += c;
    }
    if (i < n) {
        // For "000;1;_" rest is "1;_", so save is "1" and the fill is "_".
        const QString rest = aEditMask.mid(i + 1);
        const qsizetype semi = rest.indexOf(u';');
        const QString save = semi < 0 ? rest : rest.left(semi);
        // Only the first character counts: a leading 0 or an empty field means that the value
        // comes without the literals, and anything else that it has them.
        saveLiterals = !save.isEmpty() && save[0] != u'0';
        // When nothing follows the second ";", the fill stays a space.
        if (semi >= 0 && semi + 1 < rest.size())
            blank = rest[semi + 1];
    }

    const TFormatSettings &fs = DQFormatSettings();
    QString out;
    int v = 0;
    enum { None, Upper, Lower } caseMode = None;
    // Past the end of the value this returns the fill without moving v and without changing its
    // case.
    auto take = [&]() -> QChar {
        if (v >= aValue.size())
            return blank;
        QChar c = aValue[v++];
        if (caseMode == Upper)
            c = c.toUpper();
        else if (caseMode == Lower)
            c = c.toLower();
        return c;
    };
    // The mask's character is written, whatever the value has there. With literals saved,
    // "123-4567" under "000-0000" skips its own "-" at this point, so the 4 lands on the next
    // place.
    auto literal = [&](QChar c) {
        out += c;
        // A value that holds the literals carries one here too.
        if (saveLiterals && v < aValue.size())
            ++v;
    };
    const int m = static_cast<int>(mask.size());
    for (int k = 0; k < m; ++k) {
        const QChar c = mask[k];
        switch (c.unicode()) {
        case u'!':
            break;
        case u'>':
            caseMode = Upper;
            break;
        case u'<':
            // "<>" switches case conversion off. Both characters are consumed together, or the ">"
            // would be read next as a switch to upper case.
            if (k + 1 < m && mask[k + 1] == u'>') {
                caseMode = None;
                ++k;
            } else {
                caseMode = Lower;
            }
            break;
        case u'\\':
            if (k + 1 < m)
                literal(mask[++k]);
            break;
        // All placeholders are treated alike: each takes one character, whether the mask calls for
        // a letter or a digit, required or optional.
        case u'L': case u'l': case u'A': case u'a': case u'C': case u'c': case u'0': case u'9': case u'#':
            out += take();
            break;
        // An unescaped ":" or "/" prints the current separator: with "-" as date separator,
        // "00/00" turns "1231" into "12-31". Escaped with a backslash, the character itself is
        // printed.
        case u':':
            literal(fs.TimeSeparator);
            break;
        case u'/':
            literal(fs.DateSeparator);
            break;
        default:
            literal(c);
        }
    }
    return out;
}

namespace {

// One call's arguments: the texts of the expressions as written, each
// evaluated only when the function asks for it.
struct StdCall
{
    TDQParser *Parser;
    // Refers to the caller's list, so a StdCall must not outlive the call it was made for.
    QList<Variant> &Params;

    // An argument that was left out reads as null instead of indexing past the list, so operations
    // may ask for optional arguments freely.
    Variant Text(int i) const { return i < Params.size() ? Params[i] : Variant::Null(); }
    // Evaluates anew each time, so an operation that needs a value twice keeps it in a variable.
    Variant Arg(int i) const { return Parser->Calc(Text(i)); }
    // The value with null read as 0.
    Variant Num(int i) const
    {
        Variant v = Arg(i);
        return v.IsNull() ? Variant(0) : v;
    }
    // The value with null read as an empty text.
    Variant Txt(int i) const
    {
        Variant v = Arg(i);
        return v.IsNull() ? Variant(QString()) : v;
    }
    QString Str(int i) const { return VarToStr(Arg(i)); }
    // A text a dialog shows: an argument left out (an empty expression
    // would evaluate to 0) gives an empty text, so INPUT without a default
    // starts with an empty edit box and MESSAGEBOX without a title has none.
    QString DialogText(int i) const
    {
        // Tests the expression as written, before any evaluation; an expression whose result is
        // empty goes on to Txt.
        if (VarToStr(Text(i)).trimmed().isEmpty())
            return QString();
        return VarToStr(Txt(i));
    }
};

// Sets aValue, which comes in as the text "0" (what a function that
// gives nothing, such as SHOWMESSAGE, leaves).
using StdOperation = void (*)(StdCall &aCall, Variant &aValue);

// A description: a text of the string table, the library's own text, or none.
struct StdHelp
{
    int Id = 0;
    // Takes precedence over Id when both are set.
    const char *Own = nullptr;
    constexpr StdHelp() = default;
    // Left implicit, like the one below, so that a row can give its description as a bare number,
    // a literal or {}.
    constexpr StdHelp(int aId) : Id(aId) {}
    constexpr StdHelp(const char *aOwn) : Own(aOwn) {}
    // The string is fetched at the time of the call, so a library rebuilt after a language change
    // gets the new text.
    QString Text() const { return Own ? QString::fromUtf8(Own) : Id ? DQLoadStr(Id) : QString(); }
};

// One function of the library. The expression editor lists the rows with
// a Name in the order of the table; expressions call the rows with an
// operation by their Call name, in any letter case.
struct StdFunctionRow
{
    const char *Name;         // as listed; null: not listed
    const char *Call;         // as expressions call it; null: the parser or the script provides it
    const QString *Category;  // one of the localised category names
    StdHelp Description;      // "Syntax|Explanation"
    const char *Signature;    // the parameter letters the editor asks for
    StdOperation Run;         // null exactly when Call is
};

// aPart is 0 for the day, 1 for the month and anything else for the year. DateArg limits the year
// to 9999, so the result fits in 16 bits.
void DatePart(StdCall &c, const char *aFunction, int aPart, Variant &v)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(DateArg(c.Num(0), aFunction), y, m, d);
    v = Variant::FromSmallint(static_cast<int16_t>(aPart == 0 ? d : aPart == 1 ? m : y));
}

// The argument texts are handed on unevaluated. A parser without report data gives an empty value,
// not the text "0" that DoFunction sets beforehand.
void Aggregate(StdCall &c, TDQAggregateKind aKind, Variant &v)
{
    if (IDQReportData *data = DQReportData(c.Parser))
        data->CalcAggregate(aKind, c.Parser, c.Params, v);
    else
        v = Variant();
}

// Evaluates only the branch it takes, so a division guarded by the condition does not run when the
// condition fails. A null condition counts as false.
void IfThenElse(StdCall &c, Variant &v)
{
    const Variant cond = c.Arg(0);
    v = !cond.IsNull() && cond.AsBoolean() ? c.Arg(1) : c.Arg(2);
}

// Adding a function is one row here, with its operation.
constexpr StdFunctionRow StdRows[] = {
    {"Avg", "AVG", &dqfrAggregate, 47422, "NCNS", [](StdCall &c, Variant &v) { Aggregate(c, dqakAvg, v); }},
    {"Count", "COUNT", &dqfrAggregate, 47421, "CNS", [](StdCall &c, Variant &v) { Aggregate(c, dqakCount, v); }},
    {"Max", "MAX", &dqfrAggregate, 47423, "NCNS", [](StdCall &c, Variant &v) { Aggregate(c, dqakMax, v); }},
    {"Min", "MIN", &dqfrAggregate, 47424, "NCNS", [](StdCall &c, Variant &v) { Aggregate(c, dqakMin, v); }},
    {"Sum", "SUM", &dqfrAggregate, 47425, "NCNS", [](StdCall &c, Variant &v) { Aggregate(c, dqakSum, v); }},

    {"Copy", "COPY", &dqftString, 47379, "SNN",
     [](StdCall &c, Variant &v) {
         const QString s = VarToStr(c.Txt(0));
         // A start below 1 becomes 1 and the count is not shortened for it. COPY of 'Report' from
         // 3 for 2 characters takes mid(2, 2), "po".
         const int64_t from = std::max<int64_t>(c.Num(1).AsInt64(), 1);
         const int64_t count = c.Num(2).AsInt64();
         // A start past the end or a count of 0 or less gives an empty text. The count is capped
         // at the text's length while still 64 bits wide, so a huge one cannot wrap round.
         v = Variant(from > s.size() || count <= 0 ? QString() : s.mid(from - 1, std::min<int64_t>(count, s.size())));
     }},
    {"FormatDateTime", "FORMATDATETIME", &dqftString, 47363, "SE",
     [](StdCall &c, Variant &v) {
         const Variant fmt = c.Arg(0);
         const Variant d = c.Arg(1);
         // When either argument is null, v keeps the text "0" that DoFunction put there.
         if (!fmt.IsNull() && !d.IsNull())
             v = Variant(FormatDateTime(VarToStr(fmt), DateArg(d, "FORMATDATETIME")));
     }},
    {"FormatFloat", "FORMATFLOAT", &dqftString, 47364, "SV",
     [](StdCall &c, Variant &v) {
         const QString fmt = VarToStr(c.Txt(0));
         v = Variant(FormatFloat(fmt, c.Num(1).AsDouble()));
     }},
    {"FormatText", "FORMATTEXT", &dqftString, 47416, "SS",
     [](StdCall &c, Variant &v) {
         const QString mask = VarToStr(c.Txt(0));
         // The added fields say that the value has no literals and the fill is a space. A mask
         // that brings both its own fields keeps them, because the first ones found are used.
         v = Variant(DQFormatMaskText(mask + QStringLiteral(";0; "), VarToStr(c.Num(1))));
     }},
    {"Length", "LENGTH", &dqftString, 47366, "S",
     [](StdCall &c, Variant &v) { v = Variant(static_cast<int32_t>(VarToStr(c.Txt(0)).size())); }},
    {"LowerCase", "LOWERCASE", &dqftString, 47367, "S",
     [](StdCall &c, Variant &v) { v = Variant(AnsiLowerCase(VarToStr(c.Txt(0)))); }},
    {"NameCase", "NAMECASE", &dqftString, 47371, "S",
     [](StdCall &c, Variant &v) {
         QString s = VarToStr(c.Txt(0));
         // Only the first character changes: 'red WINE' gives 'Red WINE'. An empty text has no
         // first character and is returned as it is.
         if (!s.isEmpty())
             s = AnsiUpperCase(s.left(1)) + s.mid(1);
         v = Variant(s);
     }},
    {"Pos", "POS", &dqftString, 47414, "SS",
     [](StdCall &c, Variant &v) {
         const QString sub = VarToStr(c.Txt(0));
         const QString s = VarToStr(c.Txt(1));
         // Positions count from 1, so indexOf's -1 for "not found" becomes 0. An empty search text
         // is set to 0 separately, since indexOf would find it at the start and give 1.
         v = Variant(static_cast<int32_t>(sub.isEmpty() ? 0 : s.indexOf(sub) + 1));
     }},
    {"Str", "STR", &dqftString, 47381, "N", [](StdCall &c, Variant &v) { v = Variant(VarToStr(c.Txt(0))); }},
    {"Trim", "TRIM", &dqftString, 47375, "S", [](StdCall &c, Variant &v) { v = Variant(Trim(VarToStr(c.Txt(0)))); }},
    {"UpperCase", "UPPERCASE", &dqftString, 47376, "S",
     [](StdCall &c, Variant &v) { v = Variant(AnsiUpperCase(VarToStr(c.Txt(0)))); }},
    {"CNumber", "CNUMBER", &dqftString, 47417, "N",
     [](StdCall &c, Variant &v) { v = Variant(DQChineseNumber(VarToStr(c.Txt(0)))); }},

    {"Dec", nullptr, &dqftMath, 47411, "N", nullptr},
    {"Div", "DIV", &dqftMath, 47419, "NN",
     [](StdCall &c, Variant &v) {
         // Looks at the argument as written, so this catches a second argument that was left out,
         // not one that evaluates to null.
         if (c.Text(1).IsNull())
             throw EConvertError(QStringLiteral("DIV takes two arguments: DIV(<Value1>, <Value2>)"));
         const Variant a = c.Num(0);
         const Variant b = c.Arg(1);
         try {
             v = VarIntDiv(a, b);
         } catch (const EDivByZero &) {
             // Raised again with both operands in the message, so that the report's author can see
             // which values were divided.
             throw EDivByZero(QStringLiteral("DIV(%1, %2): division by zero").arg(VarToStr(a), VarToStr(b)));
         }
     }},
    {"Frac", "FRAC", &dqftMath, 47386, "N",
     [](StdCall &c, Variant &v) {
         const double x = c.Num(0).AsDouble();
         int64_t n = 0;
         // Uses the same test as INT, so the two parts agree: for 2.9999999999999 FRAC gives 0 and
         // INT gives 3, rather than 0.9999999999999 beside 3.
         v = Variant(NearInteger(x, n) ? 0.0 : Frac(x));
     }},
    {"Inc", nullptr, &dqftMath, 47410, "N", nullptr},
    {"Int", "INT", &dqftMath, 47387, "N",
     [](StdCall &c, Variant &v) {
         const double x = c.Num(0).AsDouble();
         int64_t n = 0;
         // A near-integer comes back as a 64-bit integer, everything else as a floating-point
         // number cut toward zero: -2.7 gives -2.
         v = NearInteger(x, n) ? Variant(n) : Variant(std::trunc(x));
     }},
    {"MaxNum", "MAXNUM", &dqftMath, 47412, "NN",
     [](StdCall &c, Variant &v) {
         const Variant a = c.Arg(0);
         const Variant b = c.Arg(1);
         // The chosen argument is returned as it is, with its own type; on a tie it is the first.
         v = b > a ? b : a;
     }},
    {"MinNum", "MINNUM", &dqftMath, 47413, "NN",
     [](StdCall &c, Variant &v) {
         const Variant a = c.Arg(0);
         const Variant b = c.Arg(1);
         v = b < a ? b : a;
     }},
    {"Mod", nullptr, &dqftMath, 47380, "", nullptr},
    {"Round", "ROUND", &dqftMath, 47385, "",
     [](StdCall &c, Variant &v) {
         // The result is a 32-bit integer; say so rather than fail inside
         // the rounding or the conversion.
         const double x = c.Num(0).AsDouble();
         // The limits lie half a unit outside the integer range because 2147483647.4 still rounds
         // to the largest integer. The negated form refuses NaN too.
         if (!(x >= -2147483648.5 && x < 2147483647.5))
             throw ERangeError(QStringLiteral("ROUND: %1 is outside the integer range -2147483648 to 2147483647")
                                   .arg(FloatToStr(x)));
         v = Variant(Round(x)).CastTo(varInteger);
     }},

    {"Date", "DATE", &dqftDateTime, 47391, "", [](StdCall &, Variant &v) { v = Variant::FromDate(Date()); }},
    {"Day", "DAY", &dqftDateTime, 47362, "D", [](StdCall &c, Variant &v) { DatePart(c, "DAY", 0, v); }},
    {"Month", "MONTH", &dqftDateTime, 47370, "D", [](StdCall &c, Variant &v) { DatePart(c, "MONTH", 1, v); }},
    {"StrtoDate", "STRTODATE", &dqftDateTime, 47372, "S",
     [](StdCall &c, Variant &v) { v = Variant::FromDate(StrToDate(VarToStr(c.Txt(0)))); }},
    {"StrtoTime", "STRTOTIME", &dqftDateTime, 47373, "S",
     [](StdCall &c, Variant &v) { v = Variant::FromDate(StrToTime(VarToStr(c.Txt(0)))); }},
    {"Time", "TIME", &dqftDateTime, 47392, "", [](StdCall &, Variant &v) { v = Variant::FromDate(Time()); }},
    {"Year", "YEAR", &dqftDateTime, 47377, "D", [](StdCall &c, Variant &v) { DatePart(c, "YEAR", 2, v); }},

    {"IF", "IF", &dqftBoolean, 47378, "BVV", IfThenElse},
    {"IIF", "IIF", &dqftBoolean, 47378, "BVV", IfThenElse},
    {"TRUE", nullptr, &dqftBoolean, 47388, "", nullptr},
    {"FALSE", nullptr, &dqftBoolean, 47389, "", nullptr},
    {"AND", nullptr, &dqftBoolean, 47383, "", nullptr},
    {"NOT", nullptr, &dqftBoolean, 47382, "", nullptr},
    {"OR", nullptr, &dqftBoolean, 47384, "", nullptr},

    {"Input", "INPUT", &dqftOther, 47365, "SS",
     [](StdCall &c, Variant &v) {
         const QString prompt = c.DialogText(0);
         const QString def = c.DialogText(1);
         v = Variant(Dialogs("INPUT")->InputBox(QString(), prompt, def));
     }},
    {"MessageBox", "MESSAGEBOX", &dqftOther, 47415, "SSS",
     [](StdCall &c, Variant &v) {
         const QString msg = c.DialogText(0);
         const QString title = c.DialogText(1);
         const int flags = c.Num(2).AsInteger();
         v = Variant(static_cast<int32_t>(Dialogs("MESSAGEBOX")->MessageBox(msg, title, flags)));
     }},
    {nullptr, "SHOWMESSAGE", nullptr, {}, "",
     [](StdCall &c, Variant &) { Dialogs("SHOWMESSAGE")->ShowMessage(c.DialogText(0)); }},
    {"_DQ_Column", nullptr, &dqftOther, 47395, "", nullptr},
    {"_DQ_Line", nullptr, &dqftOther, 47393, "", nullptr},
    {"_DQ_LineThough", nullptr, &dqftOther, 47394, "", nullptr},
    {"_DQ_Page", nullptr, &dqftOther, 47390, "", nullptr},
    {"_DQ_TotalPages", nullptr, &dqftOther, 47396, "", nullptr},

    {"CurY", nullptr, &dqftInterpreter, 47399, "", nullptr},
    {"FinalPass", nullptr, &dqftInterpreter, 47401, "", nullptr},
    {"FreeSpace", nullptr, &dqftInterpreter, 47400, "", nullptr},
    {"ModalResult", nullptr, &dqftInterpreter, 47405, "", nullptr},
    {"mrCancel", nullptr, &dqftInterpreter, 47398, "", nullptr},
    {"mrOK", nullptr, &dqftInterpreter, 47397, "", nullptr},
    {"NewColumn", nullptr, &dqftInterpreter, 47408, "", nullptr},
    {"NewPage", nullptr, &dqftInterpreter, 47407, "", nullptr},
    {"PageHeight", nullptr, &dqftInterpreter, 47402, "", nullptr},
    {"PageWidth", nullptr, &dqftInterpreter, 47403, "", nullptr},
    {"Progress", nullptr, &dqftInterpreter, 47404, "", nullptr},
    {"ShowBand", nullptr, &dqftInterpreter, 47409, "", nullptr},
    {"StopReport", nullptr, &dqftInterpreter, 47406, "", nullptr},

    {"StrToFloat", "STRTOFLOAT", &dqftMath, {}, "S",
     [](StdCall &c, Variant &v) {
         const Variant x = c.Arg(0);
         // An empty text, such as a blank field, counts as 0 instead of reaching the conversion.
         v = IsEmptyText(x) ? Variant(0) : Variant(StrToFloat(VarToStr(x)));
     }},
    {"ParamStr", "PARAMSTR", &dqftString, "ParamStr|The runtime library routine ParamStr: a command-line parameter.",
     "S",
     [](StdCall &c, Variant &v) {
         const int n = c.Arg(0).AsInteger();
         // The command line is the application's.
         DQNeedGuiApplication();
         // Qt needs an application object before it can return the arguments, hence the call
         // above.
         const QStringList args = QCoreApplication::arguments();
         // Index 0 is the program itself; an index outside the list gives an empty text.
         v = Variant(n >= 0 && n < args.size() ? args[n] : QString());
     }},
    {"ExtractFilePath", "EXTRACTFILEPATH", &dqftString,
     "ExtractFilePath|The runtime library routine ExtractFilePath: the folder part of a file name.", "S",
     [](StdCall &c, Variant &v) {
         const QString s = c.Str(0);
         // Accepts either kind of slash and keeps the last one: 'C:\data\a.txt' gives 'C:\data\'.
         // Without a slash k is -1 and the result is empty.
         const qsizetype k = std::max(s.lastIndexOf(u'/'), s.lastIndexOf(u'\\'));
         v = Variant(s.left(k + 1));
     }},
    {"StringOfChar", "STRINGOFCHAR", &dqftString,
     "StringOfChar|The runtime library routine StringOfChar: a character repeated.", "SN",
     [](StdCall &c, Variant &v) {
         const QString s = c.Str(0);
         const int n = c.Arg(1).AsInteger();
         // Checked before the text is built; exactly 1048576 characters are still allowed.
         if (n > MaxRepeat)
             throw EConvertError(QStringLiteral("StringOfChar: %1 characters are too many").arg(n));
         // Only the first character of the text is repeated; an empty text or a count of 0 or less
         // gives an empty result.
         v = Variant(s.isEmpty() || n <= 0 ? QString() : QString(n, s[0]));
     }},
    {"MonthtoEnglishShort", "MONTHTOENGLISHSHORT", &dqftDateTime, "MonthtoEnglishShort|Return English Short Month Name",
     "N", [](StdCall &c, Variant &v) { v = Variant(DQMonth_EnglishShort(c.Num(0).AsInteger())); }},
    {"MonthtoEnglishLong", "MONTHTOENGLISHLONG", &dqftDateTime, "MonthtoEnglishLong|Return English Long Month Name",
     "N", [](StdCall &c, Variant &v) { v = Variant(DQMonth_EnglishLong(c.Num(0).AsInteger())); }},
    // Listed as it has always been listed, called as it has always been called.
    {"SinglNumToBig", "SINGNUMTOBIG", &dqftString, "SinglNumToBig|", "NN",
     [](StdCall &c, Variant &v) {
         const double x = c.Num(0).AsDouble();
         v = Variant(DQSinglNumToBig(x, c.Arg(1).AsInteger()));
     }},
    {"SmallToBig", "SMALLTOBIG", &dqftString, "SmallToBig|", "N",
     [](StdCall &c, Variant &v) { v = Variant(DQSmallToBig(VarToStr(c.Txt(0)))); }},
    {"CurrToBigNum", "CURRTOBIGNUM", &dqftString, 47418, "N",
     [](StdCall &c, Variant &v) {
         const Variant x = c.Arg(0);
         // Null and an empty text both count as an amount of 0.
         const int64_t amount = x.IsNull() || IsEmptyText(x) ? 0 : x.AsCurrency();
         v = Variant(DQCurrToBIGNum(amount));
     }},
    {"DQRound", "DQROUND", &dqftMath, 47420, "NN",
     [](StdCall &c, Variant &v) {
         const double x = c.Num(0).AsDouble();
         v = Variant(DQRound(x, c.Arg(1).AsInteger()));
     }},
    {"StrToInt", "STRTOINT", &dqftMath, "StrToInt|The runtime library routine StrToInt: a text as an integer.", "S",
     [](StdCall &c, Variant &v) {
         const Variant x = c.Arg(0);
         v = IsEmptyText(x) ? Variant(0) : Variant(StrToInt(VarToStr(x)));
     }},
    {"Abs", "ABS", &dqftMath, "Abs|The runtime library routine Abs: the absolute value.", "N",
     [](StdCall &c, Variant &v) { v = Variant(std::fabs(c.Num(0).AsDouble())); }},
    {"GetControlPropValue", "GETCONTROLPROPVALUE", &dqftOther, "GetControlPropValue|", "SS",
     [](StdCall &c, Variant &v) {
         const QString prop = c.Str(1);
         const QString object = c.Str(0);
         v = DQGetPropValue(c.Parser->FParentReport, object, prop);
     }},
    {"FieldIsNull", "FIELDISNULL", &dqftBoolean, "Indicates whether the field has a value assigned to it.|", "S",
     [](StdCall &c, Variant &v) {
         TDQDataset *dataset = nullptr;
         QString field;
         DQGetDataSetAndField(DQReportData(c.Parser), c.Str(0), dataset, field);
         // When the lookup yields no dataset or no field name, the answer is false rather than an
         // error.
         v = Variant(dataset && !field.isEmpty() && dataset->FieldIsNull(field));
     }},
    {"ChinaDate", "CHINADATE", &dqftString, "Change Date To China Format Date.|", "D",
     [](StdCall &c, Variant &v) { v = Variant(DQChinaDate(DateArg(c.Num(0), "CHINADATE"))); }},
    {"DQFormat", "DQFORMAT", &dqftString, "Format value.|", "SS",
     [](StdCall &c, Variant &v) {
         const Variant x = c.Arg(0);
         QString fmt = VarToStr(c.Txt(1));
         TDQFormat format;
         DQGetFormatStr_1(fmt, format);
         v = Variant(DQFormatValue(x, format, fmt));
     }},
    {"NumToLetters", "NUMTOLETTERS", &dqftString, "NumToLetters.|", "N",
     [](StdCall &c, Variant &v) { v = Variant(DQNumToLetters(c.Txt(0).AsDouble())); }},
    {"DQIIFBlank", "DQIIFBlank", &dqftString, "DQIIFBlank.|", "SS",
     [](StdCall &c, Variant &v) {
         IDQReportData *data = DQReportData(c.Parser);
         if (data && data->TableEmpty())
             v = Variant(VarToStr(c.Text(1)));
         else
             v = c.Txt(0);
     }},
};

// The numbers DoFunction takes (the functions' places in FList) for the
// functions it has always had; a function added later takes the next
// number, in the order of its row.
constexpr const char *StdFixedNumbers[] = {
    "STRTOFLOAT", "PARAMSTR", "EXTRACTFILEPATH", "STRINGOFCHAR", "MONTHTOENGLISHSHORT", "MONTHTOENGLISHLONG",
    "SINGNUMTOBIG", "SMALLTOBIG", "CURRTOBIGNUM", "DQROUND", "STRTOINT", "ABS", "GETCONTROLPROPVALUE",
    "FORMATDATETIME", "FORMATFLOAT", "FORMATTEXT", "LENGTH", "LOWERCASE", "NAMECASE", "POS", "TRIM", "UPPERCASE",
    "DIV", "MAXNUM", "MINNUM", "DAY", "MONTH", "YEAR", "INPUT", "MESSAGEBOX", "SHOWMESSAGE", "DATE", "TIME",
    "FIELDISNULL", "CHINADATE", "IIF", "DQFORMAT", "STRTODATE", "STRTOTIME", "CNUMBER", "COPY", "IF", "AVG",
    "COUNT", "MAX", "MIN", "SUM", "NUMTOLETTERS", "DQIIFBlank", "INT", "FRAC", "ROUND", "STR"};

// Written out by hand because it has to run at compile time, for the checks below.
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// Equal in any letter case (the names are ASCII).
constexpr bool SameName(const char *a, const char *b)
{
    // A null name equals nothing, not even another null, so the rows that are only listed do not
    // count as repeated calls.
    if (!a || !b)
        return false;
    for (; *a && AsciiUpper(*a) == AsciiUpper(*b); ++a, ++b) {
    }
    // The loop stops at the first difference or at the end of a. "DIV" against "DIVX" stops with
    // the terminator facing X, so a mere prefix does not match.
    return AsciiUpper(*a) == AsciiUpper(*b);
}

constexpr int StdRowCount = static_cast<int>(std::size(StdRows));

// Sizes StdRowOfNumber and sets FunctionCount, so a new row with an operation is counted without
// further edits.
constexpr int StdCallableCount = [] {
    int n = 0;
    for (const StdFunctionRow &r : StdRows)
        n += r.Call ? 1 : 0;
    return n;
}();

// Every row is listed or called, a called row has its operation and a
// listed row its category, and no two rows answer to the same call.
constexpr bool StdRowsWellFormed()
{
    for (int i = 0; i < StdRowCount; ++i) {
        const StdFunctionRow &r = StdRows[i];
        if ((!r.Name && !r.Call) || (!r.Call) != (!r.Run) || (r.Name && !r.Category) || !r.Signature)
            return false;
        for (int j = i + 1; j < StdRowCount; ++j)
            if (SameName(r.Call, StdRows[j].Call))
                return false;
    }
    return true;
}
static_assert(StdRowsWellFormed(), "a row of StdRows lacks its name, operation or category, or repeats a call");

// Every fixed number names exactly one called row, by its exact spelling.
constexpr bool StdFixedNumbersKnown()
{
    for (const char *name : StdFixedNumbers) {
        int found = 0;
        for (const StdFunctionRow &r : StdRows)
            if (r.Call && SameName(r.Call, name)) {
                // A second comparison, this time with letter case: a fixed name that differs from
                // its row only in case, say "DQIIFBLANK" for "DQIIFBlank", stops the build.
                for (const char *p = r.Call, *q = name; *p || *q; ++p, ++q)
                    if (*p != *q)
                        return false;
                ++found;
            }
        if (found != 1)
            return false;
    }
    return true;
}
static_assert(StdFixedNumbersKnown(), "StdFixedNumbers names a function no row of StdRows calls");

// The row of each function number.
constexpr auto StdRowOfNumber = [] {
    // Holds indexes into StdRows: number 0 is the row of STRTOFLOAT, although AVG comes first in
    // the table. The two passes fill the array exactly. A name repeated in StdFixedNumbers would
    // write past its end, which is an error in a constant expression.
    std::array<int, StdCallableCount> rows{};
    int n = 0;
    for (const char *name : StdFixedNumbers)
        for (int i = 0; i < StdRowCount; ++i)
            if (SameName(StdRows[i].Call, name))
                rows[n++] = i;
    // The remaining callable rows come after the fixed ones, so adding a row leaves the fixed
    // numbers unchanged.
    for (int i = 0; i < StdRowCount; ++i) {
        bool fixed = false;
        for (const char *name : StdFixedNumbers)
            fixed = fixed || SameName(StdRows[i].Call, name);
        if (StdRows[i].Call && !fixed)
            rows[n++] = i;
    }
    return rows;
}();

} // namespace

const int TDQStdFunctionLibrary::FunctionCount = StdCallableCount;

TDQStdFunctionLibrary::TDQStdFunctionLibrary()
{
    // A library may be built before DQLocalizeGlobals has run, and the descriptions added below
    // already need the category names.
    if (dqftMath.isEmpty())
        LoadTexts();
    // The order matters: a name's position in FList is the number that DoFunction turns back into
    // a row.
    for (const int row : StdRowOfNumber)
        FList->Add(QString::fromLatin1(StdRows[row].Call));
    for (int i = 0; i < FList->Count(); ++i) {
        const QString upper = FList->Strings(i).toUpper();
        // A name outside ASCII empties the quick list. Its size then no longer matches FList,
        // which sends every lookup to FList instead.
        if (std::any_of(upper.begin(), upper.end(), [](QChar c) { return c.unicode() >= 0x80; })) {
            FUpperNames.clear();
            break;
        }
        FUpperNames.push_back(upper);
    }

    // Listing and calling are separate: "Dec" is described here but has no number, while
    // SHOWMESSAGE has a number and no description.
    for (const StdFunctionRow &f : StdRows)
        if (f.Name)
            AddFunctionDesc(QString::fromUtf8(f.Name), *f.Category, f.Description.Text(),
                            QString::fromLatin1(f.Signature));
}

// Finds the function number in any letter case, or -1. An ASCII name of up to 64 characters is
// raised to upper case in a buffer on the stack, so the usual lookup allocates nothing: "Length"
// is compared as "LENGTH".
int TDQStdFunctionLibrary::IndexOfFunction(const QString &aName) const
{
    constexpr qsizetype MaxName = 64;
    // The sizes are equal only while FUpperNames mirrors FList entry by entry, so an index found
    // in one is valid in the other.
    if (FList->Count() == static_cast<int>(FUpperNames.size()) && aName.size() <= MaxName) {
        char16_t upper[MaxName];
        bool ascii = true;
        for (qsizetype i = 0; ascii && i < aName.size(); ++i) {
            const char16_t c = aName[i].unicode();
            ascii = c < 0x80;
            upper[i] = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
        }
        if (ascii) {
            const QStringView key(upper, aName.size());
            for (size_t i = 0; i < FUpperNames.size(); ++i)
                if (FUpperNames[i] == key)
                    return static_cast<int>(i);
            // The mirror is complete, so an ASCII name missing from it needs no second search in
            // FList.
            return -1;
        }
    }
    return FList->IndexOf(aName);
}

// Returns false, with aValue untouched, when the name is not one of this library's.
bool TDQStdFunctionLibrary::OnFunction(TDQParser *aParser, const QString &aFunctionName, QList<Variant> &aParams,
                                       Variant &aValue)
{
    const int i = IndexOfFunction(aFunctionName);
    if (i < 0)
        return false;
    DoFunction(aParser, i, aParams, aValue);
    return true;
}

void TDQStdFunctionLibrary::DoFunction(TDQParser *aParser, int aFuncNo, QList<Variant> &aParams, Variant &aValue)
{
    // Set before the range check, so a number out of range also yields the text "0".
    aValue = Variant(QStringLiteral("0"));
    if (aFuncNo < 0 || aFuncNo >= StdCallableCount)
        return;
    StdCall call{aParser, aParams};
    // Run cannot be null here: StdRowOfNumber takes only rows with a call name, and
    // StdRowsWellFormed ties every call name to an operation.
    StdRows[StdRowOfNumber[static_cast<size_t>(aFuncNo)]].Run(call, aValue);
}

// The texts must be loaded before the libraries are rebuilt, as their constructors copy them.
// Every registered library object is replaced, so pointers to the old ones must not be kept across
// this call.
void DQLocalizeGlobals()
{
    LoadTexts();

    // Each library is freed and registered again (it goes to the end), so
    // its descriptions are built anew with the texts just loaded.
    const int count = DQAddInFunctionCount();
    for (int i = 0; i < count; ++i) {
        // Always the first entry: each library moves to the end when registered again, which
        // brings the next one to the front. A, B, C becomes B, C, A, then C, A, B, and after the
        // third round is back in its old order.
        TDQCustomFunctionLibrary *lib = DQAddInFunctions(0);
        if (!lib)
            break;
        // Taken before unregistering, which frees lib.
        const TClass cls = lib->ClassType();
        DQUnRegisterFunctionLibrary(cls);
        DQRegisterFunctionLibrary(cls);
    }

    LoadBandNames();
}
