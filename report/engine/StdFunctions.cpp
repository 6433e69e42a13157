#include "report/engine/StdFunctions.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "platform/core/GuiOnDemand.h"
#include "platform/core/Rounding.h"
#include "platform/core/StringTable.h"
#include "platform/core/SysUtils.h"
#include "report/engine/FieldLookup.h"
#include "report/engine/ReportData.h"
#include "report/model/AddIns.h"
#include "report/model/Dataset.h"
#include "report/model/DisplayFormat.h"
#include "report/model/LibrarySettings.h"
#include "report/model/NumberWords.h"
#include "report/model/TextUtils.h"

DQ_IMPLEMENT_CLASS(TDQStdFunctionLibrary)

int DQCharset = 134;
QString dqfrAggregate, dqftDateTime, dqftString, dqftOther, dqftMath, dqftBoolean, dqftInterpreter;
QString DQBandNames[DQBandNameCount];

namespace {

IDQFunctionDialogs *gDialogs = nullptr;

// Longest text STRINGOFCHAR builds: a count from an expression must not
// become a huge allocation.
constexpr int MaxRepeat = 1 << 20;

enum Fn {
    fnStrToFloat, fnParamStr, fnExtractFilePath, fnStringOfChar, fnMonthShort, fnMonthLong, fnSinglNumToBig,
    fnSmallToBig, fnCurrToBigNum, fnDQRound, fnStrToInt, fnAbs, fnGetControlPropValue, fnFormatDateTime,
    fnFormatFloat, fnFormatText, fnLength, fnLowerCase, fnNameCase, fnPos, fnTrim, fnUpperCase, fnDiv, fnMaxNum,
    fnMinNum, fnDay, fnMonth, fnYear, fnInput, fnMessageBox, fnShowMessage, fnDate, fnTime, fnFieldIsNull,
    fnChinaDate, fnIIF, fnDQFormat, fnStrToDate, fnStrToTime, fnCNumber, fnCopy, fnIF, fnAvg, fnCount, fnMax,
    fnMin, fnSum, fnNumToLetters, fnDQIIFBlank, fnInt, fnFrac, fnRound, fnStr
};

const char *const FunctionNames[TDQStdFunctionLibrary::FunctionCount] = {
    "STRTOFLOAT", "PARAMSTR", "EXTRACTFILEPATH", "STRINGOFCHAR", "MONTHTOENGLISHSHORT", "MONTHTOENGLISHLONG",
    "SINGNUMTOBIG", "SMALLTOBIG", "CURRTOBIGNUM", "DQROUND", "STRTOINT", "ABS", "GETCONTROLPROPVALUE",
    "FORMATDATETIME", "FORMATFLOAT", "FORMATTEXT", "LENGTH", "LOWERCASE", "NAMECASE", "POS", "TRIM", "UPPERCASE",
    "DIV", "MAXNUM", "MINNUM", "DAY", "MONTH", "YEAR", "INPUT", "MESSAGEBOX", "SHOWMESSAGE", "DATE", "TIME",
    "FIELDISNULL", "CHINADATE", "IIF", "DQFORMAT", "STRTODATE", "STRTOTIME", "CNUMBER", "COPY", "IF", "AVG",
    "COUNT", "MAX", "MIN", "SUM", "NUMTOLETTERS", "DQIIFBlank", "INT", "FRAC", "ROUND", "STR"};

// The registered dialogs; none means no window layer runs (a headless
// build), where the function fails rather than waits for an answer.
IDQFunctionDialogs *Dialogs(const char *aFunction)
{
    if (!gDialogs)
        throw Exception(QStringLiteral("%1 cannot show a dialog: this program runs without windows")
                            .arg(QLatin1String(aFunction)));
    return gDialogs;
}

bool IsEmptyText(const Variant &V) { return V.IsString() && V.AsString().isEmpty(); }

// The nearest integer when X lies within 1e-10 of it (so 2.9999999999999
// counts as 3); false otherwise or when X is outside the 64-bit range.
bool NearInteger(double X, int64_t &N)
{
    if (!std::isfinite(X) || std::fabs(X) >= 9.2e18)
        return false;
    const double r = std::nearbyint(X);
    if (std::fabs(X - r) >= 1e-10)
        return false;
    N = static_cast<int64_t>(r);
    return true;
}

// A date-time argument: only 0001-01-01 to 9999-12-31 are dates; outside
// them the calendar would print year 0 or five-digit years.
double DateArg(const Variant &V, const char *Function)
{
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
    if (!(d > first - 1 && d < last + 1))
        throw ERangeError(QStringLiteral("%1: %2 is not a date between 0001-01-01 and 9999-12-31")
                              .arg(QLatin1String(Function), FloatToStr(d)));
    return d;
}

const char16_t ChineseDigits[] = u"○一二三四五六七八九";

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
    QString s;
    if (N / 10 != 1)
        s += QChar(ChineseDigits[N / 10]);
    s += u'十';
    if (N % 10 != 0)
        s += QChar(ChineseDigits[N % 10]);
    return s;
}

void LoadTexts()
{
    DQCharset = StrToIntDef(DQLoadStr(47337), 134);
    dqfrAggregate = DQLoadStr(47358);
    dqftDateTime = DQLoadStr(47350);
    dqftString = DQLoadStr(47351);
    dqftOther = DQLoadStr(47352);
    dqftMath = DQLoadStr(47353);
    dqftBoolean = DQLoadStr(47354);
    dqftInterpreter = DQLoadStr(47355);
}

void LoadBandNames()
{
    // Band kinds in their declared order; the cross-tab kinds share the
    // names of their plain counterparts.
    static const int ids[DQBandNameCount - 1] = {47077, 47078, 47079, 47080, 47081, 47082, 47083,
                                                 47084, 47085, 47086, 47087, 47088, 47089, 47081,
                                                 47082, 47083, 47084, 47088, 47089, 47093, 47093};
    for (int i = 0; i < DQBandNameCount - 1; ++i)
        DQBandNames[i] = DQLoadStr(ids[i]);
    DQBandNames[DQBandNameCount - 1].clear();
}

} // namespace

void DQSetFunctionDialogs(IDQFunctionDialogs *aDialogs) { gDialogs = aDialogs; }
IDQFunctionDialogs *DQFunctionDialogs() { return gDialogs; }

QString DQChinaDate(double aDate)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(aDate, y, m, d);
    return ChineseDigitText(y) + u'年' + ChineseSmall(m) + u'月' + ChineseSmall(d) + u'日';
}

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
        const QString rest = aEditMask.mid(i + 1);
        const qsizetype semi = rest.indexOf(u';');
        const QString save = semi < 0 ? rest : rest.left(semi);
        saveLiterals = !save.isEmpty() && save[0] != u'0';
        if (semi >= 0 && semi + 1 < rest.size())
            blank = rest[semi + 1];
    }

    const TFormatSettings &fs = DQFormatSettings();
    QString out;
    int v = 0;
    enum { None, Upper, Lower } caseMode = None;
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
        case u'L': case u'l': case u'A': case u'a': case u'C': case u'c': case u'0': case u'9': case u'#':
            out += take();
            break;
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

TDQStdFunctionLibrary::TDQStdFunctionLibrary()
{
    if (dqftMath.isEmpty())
        LoadTexts();
    for (const char *name : FunctionNames)
        FList->Add(QString::fromLatin1(name));
    for (const char *name : FunctionNames) {
        const QString upper = QString::fromLatin1(name).toUpper();
        if (std::any_of(upper.begin(), upper.end(), [](QChar c) { return c.unicode() >= 0x80; })) {
            FUpperNames.clear();
            break;
        }
        FUpperNames.push_back(upper);
    }

    auto add = [this](const char *name, const QString &category, const QString &description, const char *letters) {
        AddFunctionDesc(QString::fromUtf8(name), category, description, QString::fromLatin1(letters));
    };
    auto text = [](int id) { return DQLoadStr(id); };
    auto own = [](const char *s) { return QString::fromUtf8(s); };

    add("Avg", dqfrAggregate, text(47422), "NCNS");
    add("Count", dqfrAggregate, text(47421), "CNS");
    add("Max", dqfrAggregate, text(47423), "NCNS");
    add("Min", dqfrAggregate, text(47424), "NCNS");
    add("Sum", dqfrAggregate, text(47425), "NCNS");

    add("Copy", dqftString, text(47379), "SNN");
    add("FormatDateTime", dqftString, text(47363), "SE");
    add("FormatFloat", dqftString, text(47364), "SV");
    add("FormatText", dqftString, text(47416), "SS");
    add("Length", dqftString, text(47366), "S");
    add("LowerCase", dqftString, text(47367), "S");
    add("NameCase", dqftString, text(47371), "S");
    add("Pos", dqftString, text(47414), "SS");
    add("Str", dqftString, text(47381), "N");
    add("Trim", dqftString, text(47375), "S");
    add("UpperCase", dqftString, text(47376), "S");
    add("CNumber", dqftString, text(47417), "N");

    add("Dec", dqftMath, text(47411), "N");
    add("Div", dqftMath, text(47419), "NN");
    add("Frac", dqftMath, text(47386), "N");
    add("Inc", dqftMath, text(47410), "N");
    add("Int", dqftMath, text(47387), "N");
    add("MaxNum", dqftMath, text(47412), "NN");
    add("MinNum", dqftMath, text(47413), "NN");
    add("Mod", dqftMath, text(47380), "");
    add("Round", dqftMath, text(47385), "");

    add("Date", dqftDateTime, text(47391), "");
    add("Day", dqftDateTime, text(47362), "D");
    add("Month", dqftDateTime, text(47370), "D");
    add("StrtoDate", dqftDateTime, text(47372), "S");
    add("StrtoTime", dqftDateTime, text(47373), "S");
    add("Time", dqftDateTime, text(47392), "");
    add("Year", dqftDateTime, text(47377), "D");

    add("IF", dqftBoolean, text(47378), "BVV");
    add("IIF", dqftBoolean, text(47378), "BVV");
    add("TRUE", dqftBoolean, text(47388), "");
    add("FALSE", dqftBoolean, text(47389), "");
    add("AND", dqftBoolean, text(47383), "");
    add("NOT", dqftBoolean, text(47382), "");
    add("OR", dqftBoolean, text(47384), "");

    add("Input", dqftOther, text(47365), "SS");
    add("MessageBox", dqftOther, text(47415), "SSS");
    add("_DQ_Column", dqftOther, text(47395), "");
    add("_DQ_Line", dqftOther, text(47393), "");
    add("_DQ_LineThough", dqftOther, text(47394), "");
    add("_DQ_Page", dqftOther, text(47390), "");
    add("_DQ_TotalPages", dqftOther, text(47396), "");

    add("CurY", dqftInterpreter, text(47399), "");
    add("FinalPass", dqftInterpreter, text(47401), "");
    add("FreeSpace", dqftInterpreter, text(47400), "");
    add("ModalResult", dqftInterpreter, text(47405), "");
    add("mrCancel", dqftInterpreter, text(47398), "");
    add("mrOK", dqftInterpreter, text(47397), "");
    add("NewColumn", dqftInterpreter, text(47408), "");
    add("NewPage", dqftInterpreter, text(47407), "");
    add("PageHeight", dqftInterpreter, text(47402), "");
    add("PageWidth", dqftInterpreter, text(47403), "");
    add("Progress", dqftInterpreter, text(47404), "");
    add("ShowBand", dqftInterpreter, text(47409), "");
    add("StopReport", dqftInterpreter, text(47406), "");

    add("StrToFloat", dqftMath, QString(), "S");
    add("ParamStr", dqftString, own("ParamStr|The runtime library routine ParamStr: a command-line parameter."), "S");
    add("ExtractFilePath", dqftString,
        own("ExtractFilePath|The runtime library routine ExtractFilePath: the folder part of a file name."), "S");
    add("StringOfChar", dqftString,
        own("StringOfChar|The runtime library routine StringOfChar: a character repeated."), "SN");
    add("MonthtoEnglishShort", dqftDateTime, own("MonthtoEnglishShort|Return English Short Month Name"), "N");
    add("MonthtoEnglishLong", dqftDateTime, own("MonthtoEnglishLong|Return English Long Month Name"), "N");
    add("SinglNumToBig", dqftString, own("SinglNumToBig|"), "NN");
    add("SmallToBig", dqftString, own("SmallToBig|"), "N");
    add("CurrToBigNum", dqftString, text(47418), "N");
    add("DQRound", dqftMath, text(47420), "NN");
    add("StrToInt", dqftMath, own("StrToInt|The runtime library routine StrToInt: a text as an integer."), "S");
    add("Abs", dqftMath, own("Abs|The runtime library routine Abs: the absolute value."), "N");
    add("GetControlPropValue", dqftOther, own("GetControlPropValue|"), "SS");
    add("FieldIsNull", dqftBoolean, own("Indicates whether the field has a value assigned to it.|"), "S");
    add("ChinaDate", dqftString, own("Change Date To China Format Date.|"), "D");
    add("DQFormat", dqftString, own("Format value.|"), "SS");
    add("NumToLetters", dqftString, own("NumToLetters.|"), "N");
    add("DQIIFBlank", dqftString, own("DQIIFBlank.|"), "SS");
}

int TDQStdFunctionLibrary::IndexOfFunction(const QString &aName) const
{
    constexpr qsizetype MaxName = 64;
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
            return -1;
        }
    }
    return FList->IndexOf(aName);
}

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
    aValue = Variant(QStringLiteral("0"));
    auto text = [&](int i) { return i < aParams.size() ? aParams[i] : Variant::Null(); };
    auto arg = [&](int i) { return aParser->Calc(text(i)); };
    auto argNum = [&](int i) {
        Variant v = arg(i);
        return v.IsNull() ? Variant(0) : v;
    };
    auto argText = [&](int i) {
        Variant v = arg(i);
        return v.IsNull() ? Variant(QString()) : v;
    };
    auto str = [&](int i) { return VarToStr(arg(i)); };
    // A text a dialog shows: an argument left out (an empty expression
    // would evaluate to 0) gives an empty text, so INPUT without a default
    // starts with an empty edit box and MESSAGEBOX without a title has none.
    auto dialogText = [&](int i) {
        if (VarToStr(text(i)).trimmed().isEmpty())
            return QString();
        return VarToStr(argText(i));
    };

    switch (aFuncNo) {
    case fnStrToFloat: {
        const Variant v = arg(0);
        aValue = IsEmptyText(v) ? Variant(0) : Variant(StrToFloat(VarToStr(v)));
        break;
    }
    case fnStrToInt: {
        const Variant v = arg(0);
        aValue = IsEmptyText(v) ? Variant(0) : Variant(StrToInt(VarToStr(v)));
        break;
    }
    case fnParamStr: {
        const int n = arg(0).AsInteger();
        // The command line is the application's.
        DQNeedGuiApplication();
        const QStringList args = QCoreApplication::arguments();
        aValue = Variant(n >= 0 && n < args.size() ? args[n] : QString());
        break;
    }
    case fnExtractFilePath: {
        const QString s = str(0);
        const qsizetype k = std::max(s.lastIndexOf(u'/'), s.lastIndexOf(u'\\'));
        aValue = Variant(s.left(k + 1));
        break;
    }
    case fnStringOfChar: {
        const QString s = str(0);
        const int n = arg(1).AsInteger();
        if (n > MaxRepeat)
            throw EConvertError(QStringLiteral("StringOfChar: %1 characters are too many").arg(n));
        aValue = Variant(s.isEmpty() || n <= 0 ? QString() : QString(n, s[0]));
        break;
    }
    case fnMonthShort:
        aValue = Variant(DQMonth_EnglishShort(argNum(0).AsInteger()));
        break;
    case fnMonthLong:
        aValue = Variant(DQMonth_EnglishLong(argNum(0).AsInteger()));
        break;
    case fnSinglNumToBig: {
        const double x = argNum(0).AsDouble();
        aValue = Variant(DQSinglNumToBig(x, arg(1).AsInteger()));
        break;
    }
    case fnSmallToBig:
        aValue = Variant(DQSmallToBig(VarToStr(argText(0))));
        break;
    case fnCurrToBigNum: {
        const Variant v = arg(0);
        const int64_t amount = v.IsNull() || IsEmptyText(v) ? 0 : v.AsCurrency();
        aValue = Variant(DQCurrToBIGNum(amount));
        break;
    }
    case fnDQRound: {
        const double x = argNum(0).AsDouble();
        aValue = Variant(DQRound(x, arg(1).AsInteger()));
        break;
    }
    case fnAbs:
        aValue = Variant(std::fabs(argNum(0).AsDouble()));
        break;
    case fnGetControlPropValue: {
        const QString prop = str(1);
        const QString object = str(0);
        aValue = DQGetPropValue(aParser->FParentReport, object, prop);
        break;
    }
    case fnFormatDateTime: {
        const Variant fmt = arg(0);
        const Variant d = arg(1);
        if (!fmt.IsNull() && !d.IsNull())
            aValue = Variant(FormatDateTime(VarToStr(fmt), DateArg(d, "FORMATDATETIME")));
        break;
    }
    case fnFormatFloat: {
        const QString fmt = VarToStr(argText(0));
        aValue = Variant(FormatFloat(fmt, argNum(1).AsDouble()));
        break;
    }
    case fnFormatText: {
        const QString mask = VarToStr(argText(0));
        aValue = Variant(DQFormatMaskText(mask + QStringLiteral(";0; "), VarToStr(argNum(1))));
        break;
    }
    case fnDQFormat: {
        const Variant v = arg(0);
        QString fmt = VarToStr(argText(1));
        TDQFormat format;
        DQGetFormatStr_1(fmt, format);
        aValue = Variant(DQFormatValue(v, format, fmt));
        break;
    }
    case fnStr:
        aValue = Variant(VarToStr(argText(0)));
        break;
    case fnLength:
        aValue = Variant(static_cast<int32_t>(VarToStr(argText(0)).size()));
        break;
    case fnLowerCase:
        aValue = Variant(AnsiLowerCase(VarToStr(argText(0))));
        break;
    case fnUpperCase:
        aValue = Variant(AnsiUpperCase(VarToStr(argText(0))));
        break;
    case fnNameCase: {
        QString s = VarToStr(argText(0));
        if (!s.isEmpty())
            s = AnsiUpperCase(s.left(1)) + s.mid(1);
        aValue = Variant(s);
        break;
    }
    case fnPos: {
        const QString sub = VarToStr(argText(0));
        const QString s = VarToStr(argText(1));
        aValue = Variant(static_cast<int32_t>(sub.isEmpty() ? 0 : s.indexOf(sub) + 1));
        break;
    }
    case fnTrim:
        aValue = Variant(Trim(VarToStr(argText(0))));
        break;
    case fnCopy: {
        const QString s = VarToStr(argText(0));
        const int64_t from = std::max<int64_t>(argNum(1).AsInt64(), 1);
        const int64_t count = argNum(2).AsInt64();
        aValue = Variant(from > s.size() || count <= 0 ? QString() : s.mid(from - 1, std::min<int64_t>(count, s.size())));
        break;
    }
    case fnCNumber:
        aValue = Variant(DQChineseNumber(VarToStr(argText(0))));
        break;
    case fnNumToLetters:
        aValue = Variant(DQNumToLetters(argText(0).AsDouble()));
        break;
    case fnChinaDate:
        aValue = Variant(DQChinaDate(DateArg(argNum(0), "CHINADATE")));
        break;
    case fnDQIIFBlank: {
        IDQReportData *data = DQReportData(aParser);
        if (data && data->TableEmpty())
            aValue = Variant(VarToStr(text(1)));
        else
            aValue = argText(0);
        break;
    }
    case fnDiv: {
        if (text(1).IsNull())
            throw EConvertError(QStringLiteral("DIV takes two arguments: DIV(<Value1>, <Value2>)"));
        const Variant a = argNum(0);
        const Variant b = arg(1);
        try {
            aValue = VarIntDiv(a, b);
        } catch (const EDivByZero &) {
            throw EDivByZero(QStringLiteral("DIV(%1, %2): division by zero").arg(VarToStr(a), VarToStr(b)));
        }
        break;
    }
    case fnMaxNum: {
        const Variant a = arg(0);
        const Variant b = arg(1);
        aValue = b > a ? b : a;
        break;
    }
    case fnMinNum: {
        const Variant a = arg(0);
        const Variant b = arg(1);
        aValue = b < a ? b : a;
        break;
    }
    case fnInt: {
        const double x = argNum(0).AsDouble();
        int64_t n = 0;
        aValue = NearInteger(x, n) ? Variant(n) : Variant(std::trunc(x));
        break;
    }
    case fnFrac: {
        const double x = argNum(0).AsDouble();
        int64_t n = 0;
        aValue = Variant(NearInteger(x, n) ? 0.0 : Frac(x));
        break;
    }
    case fnRound: {
        // The result is a 32-bit integer; say so rather than fail inside
        // the rounding or the conversion.
        const double x = argNum(0).AsDouble();
        if (!(x >= -2147483648.5 && x < 2147483647.5))
            throw ERangeError(QStringLiteral("ROUND: %1 is outside the integer range -2147483648 to 2147483647")
                                  .arg(FloatToStr(x)));
        aValue = Variant(Round(x)).CastTo(varInteger);
        break;
    }
    case fnDate:
        aValue = Variant::FromDate(Date());
        break;
    case fnTime:
        aValue = Variant::FromDate(Time());
        break;
    case fnDay:
    case fnMonth:
    case fnYear: {
        int y = 0, m = 0, d = 0;
        DecodeDate(DateArg(argNum(0), FunctionNames[aFuncNo]), y, m, d);
        aValue = Variant::FromSmallint(static_cast<int16_t>(aFuncNo == fnDay ? d : aFuncNo == fnMonth ? m : y));
        break;
    }
    case fnStrToDate:
        aValue = Variant::FromDate(StrToDate(VarToStr(argText(0))));
        break;
    case fnStrToTime:
        aValue = Variant::FromDate(StrToTime(VarToStr(argText(0))));
        break;
    case fnIF:
    case fnIIF: {
        const Variant c = arg(0);
        aValue = !c.IsNull() && c.AsBoolean() ? arg(1) : arg(2);
        break;
    }
    case fnFieldIsNull: {
        TDQDataset *dataset = nullptr;
        QString field;
        DQGetDataSetAndField(DQReportData(aParser), str(0), dataset, field);
        aValue = Variant(dataset && !field.isEmpty() && dataset->FieldIsNull(field));
        break;
    }
    case fnInput: {
        const QString prompt = dialogText(0);
        const QString def = dialogText(1);
        aValue = Variant(Dialogs("INPUT")->InputBox(QString(), prompt, def));
        break;
    }
    case fnMessageBox: {
        const QString msg = dialogText(0);
        const QString title = dialogText(1);
        const int flags = argNum(2).AsInteger();
        aValue = Variant(static_cast<int32_t>(Dialogs("MESSAGEBOX")->MessageBox(msg, title, flags)));
        break;
    }
    case fnShowMessage:
        Dialogs("SHOWMESSAGE")->ShowMessage(dialogText(0));
        break;
    case fnAvg:
    case fnCount:
    case fnMax:
    case fnMin:
    case fnSum:
        if (IDQReportData *data = DQReportData(aParser))
            data->CalcAggregate(aFuncNo - 32, aParser, aParams, aValue);
        else
            aValue = Variant();
        break;
    default:
        break;
    }
}

void DQLocalizeGlobals()
{
    LoadTexts();

    // Each library is freed and registered again (it goes to the end), so
    // its descriptions are built anew with the texts just loaded.
    const int count = DQAddInFunctionCount();
    for (int i = 0; i < count; ++i) {
        TDQCustomFunctionLibrary *lib = DQAddInFunctions(0);
        if (!lib)
            break;
        const TClass cls = lib->ClassType();
        DQUnRegisterFunctionLibrary(cls);
        DQRegisterFunctionLibrary(cls);
    }

    LoadBandNames();
}
