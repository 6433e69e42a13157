/*
 * Keeps and prints the running aggregate of a text object: a sum, count, average, maximum, minimum
 * or user-defined total over the rows of one data band. Prepare enters the object in its page's
 * FAggrList, PrepareAggr then translates its expressions, and DoAggregate takes in one row at a
 * time. Each total is held both as a double and as currency in units of 1/10000, and IsCurrency
 * picks the one shown. PlaceOnEndPage prints the total and may restart it. In a two-pass report
 * the first pass records totals as text in FValues and the last pass reads them back by position,
 * so a header can show a total of rows that follow it.
 */
#include "report/engine/CalcMemoView.h"

#include <algorithm>
#include <utility>
#include <cmath>

#include "platform/core/NameCompare.h"
#include "platform/core/SysUtils.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/PageGenerator.h"
#include "report/engine/PagePreparation.h"
#include "report/engine/Pages.h"
#include "report/model/DisplayFormat.h"
#include "report/model/KindCast.h"
#include "report/model/NumberWords.h"
#include "report/model/ObjectTypes.h"
#include "report/model/Parser.h"
#include "report/model/ReportStream.h"
#include "report/model/TextUtils.h"

const TTypeInfo *TypeInfoDQDBCalcType()
{
    // Made on the first call; later calls return the same pointer.
    static const TTypeInfo *t =
        EnumTypeInfo(QStringLiteral("TDQDBCalcType"),
                     {QStringLiteral("dqdcSum"), QStringLiteral("dqdcCount"), QStringLiteral("dqdcAvg"),
                      QStringLiteral("dqdcMax"), QStringLiteral("dqdcMin"), QStringLiteral("dqdcUser")});
    return t;
}

DQ_BEGIN_CLASS(TDQCalcOptions)
    b.Ord("CalcType", TypeInfoDQDBCalcType(), &Self::CalcType, &Self::SetCalcType, 0);
    b.Str("AggrBandName", &Self::AggrBandName, &Self::SetAggrBandName);
    b.Bool("ResetAfterPrint", &Self::ResetAfterPrint, &Self::SetResetAfterPrint, true);
    b.Str("Filter", &Self::Filter, &Self::SetFilter);
    b.Str("IntalizeValue", &Self::IntalizeValue, &Self::SetIntalizeValue);
    b.Str("AggregateValue", &Self::AggregateValue, &Self::SetAggregateValue);
    b.Str("ResetGroupName", &Self::ResetGroupName, &Self::SetResetGroupName);
    b.Bool("TotalCalc", &Self::TotalCalc, &Self::SetTotalCalc, false);
    b.Bool("CalcNoVisible", &Self::CalcNoVisible, &Self::SetCalcNoVisible, false);
    b.Obj("Memo", TStringList::StaticClass(), &Self::Memo, &Self::SetMemo);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQCalcMemoView)
    b.Obj("CalcOptions", TDQCalcOptions::StaticClass(), &Self::CalcOptions, &Self::SetCalcOptions);
    b.Bool("IsCurrency", &Self::GetIsCurrency, &Self::SetIsCurrency, false);
    b.Bool("OutBigNum", &Self::GetOutBigNum, &Self::SetOutBigNum, false);
    b.Str("ResultExpression", &Self::ResultExpression, &Self::SetResultExpression);
    b.Obj("Memo", TStringList::StaticClass(), &Self::MemoProp, &Self::SetMemoProp);
    b.Obj("Font", TFont::StaticClass(), &Self::Font, &Self::SetFont);
    b.Str("DisplayFormat", &Self::DisplayFormat, &Self::SetDisplayFormat);
    b.Bool("HideZeros", &Self::GetHideZeros, &Self::SetHideZeros, true);
    b.Obj("RepeatedOptions", TDQRepeatedOptions::StaticClass(), &Self::RepeatedOptions, &Self::SetRepeatedOptions);
DQ_END_CLASS

namespace {

// One above the smallest 64-bit value, so the range is symmetric and negating either end cannot
// overflow.
constexpr int64_t CurrencyMin = -9223372036854775807LL;
constexpr int64_t CurrencyMax = 9223372036854775807LL;

// A value in units of 1/10000, kept inside the 64-bit range.
int64_t ToCurrency(double aValue)
{
    // Rounds to a whole number of units: 1.23456 gives 12345.6 and so 12346.
    const double units = std::nearbyint(aValue * 10000.0);
    // The bounds lie just inside the 64-bit range, so the cast below is always defined. Because
    // the test is negated, a NaN fails it too and ends up as CurrencyMin.
    if (!(units > -9.2e18))
        return CurrencyMin;
    if (!(units < 9.2e18))
        return CurrencyMax;
    return static_cast<int64_t>(units);
}

// A currency value kept at the range's ends instead of wrapping.
int64_t AddCurrency(int64_t a, int64_t b)
{
    int64_t sum = 0;
    // An addition overflows only when both operands have the same sign, so the sign of b alone
    // tells which end was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? CurrencyMax : CurrencyMin;
    // Lifts the one sum that fits 64 bits but lies below CurrencyMin.
    return std::clamp(sum, CurrencyMin, CurrencyMax);
}

bool IsZeroValue(const Variant &V)
{
    // Text counts as zero only when it is exactly "0"; "0.00" does not. Null, empty and
    // unconvertible values are not zero either, so HideZeros does not blank them through this
    // test.
    if (V.IsString())
        return V.AsString() == u"0";
    try {
        return !V.IsNull() && !V.IsEmpty() && V.AsDouble() == 0;
    } catch (const Exception &) {
        return false;
    }
}

double NumberOf(const Variant &V)
{
    // Null, empty, blank and unconvertible values all become 0, so one bad field adds nothing to a
    // sum instead of stopping the build.
    if (V.IsNull() || V.IsEmpty())
        return 0;
    if (V.IsString() && V.AsString().trimmed().isEmpty())
        return 0;
    try {
        return V.AsDouble();
    } catch (const Exception &) {
        return 0;
    }
}

// A value as currency, exactly from its text, integer or currency form and
// from the shortest decimal text of a double; aNumber (its NumberOf) when
// it is no number currency can hold.
int64_t CurrencyOf(const Variant &V, double aNumber)
{
    if (V.IsNull() || V.IsEmpty() || (V.IsString() && V.AsString().trimmed().isEmpty()))
        return 0;
    try {
        return std::clamp(V.AsCurrency(), CurrencyMin, CurrencyMax);
    } catch (const Exception &) {
        // The fallback goes through the rounded double, which ToCurrency holds at the ends of the
        // range.
        return ToCurrency(aNumber);
    }
}

// Band kinds whose calculated texts record a value per print in the first
// pass: title, page header, header, master and detail data, column header,
// group header.
bool RecordsPerPrint(const TDQBand *B)
{
    // For the other kinds AfterPrint records nothing unless TotalCalc is set, so ShownValue falls
    // back to their running total.
    switch (B->FBandType) {
    case dqbtReportTitle: case dqbtPageHeader: case dqbtHeader: case dqbtMasterData:
    case dqbtDetailData: case dqbtColumnHeader: case dqbtGroupHeader:
        return true;
    default:
        return false;
    }
}

} // namespace

void TDQCalcOptions::Assign(TPersistent *Source)
{
    // Copies the fields directly. TotalCalc and CalcNoVisible are flags of the owning views, so
    // they are copied only when both sides have one; the memo text is not copied here.
    if (auto *src = dynamic_cast<TDQCalcOptions *>(Source)) {
        FCalcType = src->FCalcType;
        FAggrBandName = src->FAggrBandName;
        FResetAfterPrint = src->FResetAfterPrint;
        FFilter = src->FFilter;
        FIntalizeValue = src->FIntalizeValue;
        FAggregateValue = src->FAggregateValue;
        FResetGroupName = src->FResetGroupName;
        if (FParentView && src->FParentView) {
            SetTotalCalc(src->TotalCalc());
            SetCalcNoVisible(src->CalcNoVisible());
        }
        return;
    }
    TDQPersistent::Assign(Source);
}

// Stored as a flag of the owning view, not in the options. Without a view it reads false and
// setting it does nothing; CalcNoVisible works the same way.
bool TDQCalcOptions::TotalCalc() const { return FParentView && FParentView->GetFlag(DQFlagTotalCalc); }
void TDQCalcOptions::SetTotalCalc(bool V)
{
    if (FParentView)
        FParentView->SetFlag(DQFlagTotalCalc, V);
}
bool TDQCalcOptions::CalcNoVisible() const { return FParentView && FParentView->GetFlag(DQFlagCalcNoVisible); }
void TDQCalcOptions::SetCalcNoVisible(bool V)
{
    if (FParentView)
        FParentView->SetFlag(DQFlagCalcNoVisible, V);
}
// The list belongs to the view, so this is the same text as the view's own Memo property, and null
// when the options have no view.
TStringList *TDQCalcOptions::Memo() const { return FParentView ? FParentView->MemoProp() : nullptr; }
void TDQCalcOptions::SetMemo(TStringList *V)
{
    if (FParentView)
        FParentView->SetMemo(V);
}

// ---------------------------------------------------------------------------

TDQCalcMemoView::TDQCalcMemoView()
    : FValues(std::make_unique<TStringList>()), FCalcOptions(std::make_unique<TDQCalcOptions>(this))
{
    Typ = dqtcCalcMemo;
    BaseName = QStringLiteral("CalcMemo");
    SetStretched(false);
    SetWordWrap(false);
    FCalcOptions->SetCalcNoVisible(false);
}

TDQCalcMemoView::~TDQCalcMemoView() = default;

TDQReport *TDQCalcMemoView::Report() const { return DQ_KIND_CAST(TDQReport, FParentReport); }

void TDQCalcMemoView::SetResultExpression(const QString &V) { FResultExpression = V; }

void TDQCalcMemoView::ResetValues()
{
    // The positions count entries of this list, so they must go back to 0 whenever it is emptied.
    FValues->Clear();
    FValueIndex = 0;
    FOldValueIndex = 0;
}

Variant TDQCalcMemoView::ShownValue(int32_t aIndex) const
{
    // A position past the end means nothing was recorded for that print, and the running total is
    // used. With three recorded values, positions 0 to 2 read the list and 3 reads the total.
    // Recorded text that does not parse gives 0.
    if (aIndex < FValues->Count()) {
        const QString text = FValues->Strings(aIndex);
        int64_t units = 0;
        if (GetIsCurrency())
            return Variant::FromCurrency(TryStrToCurr(text, units) ? units : 0);
        return Variant(StrToFloatDef(text, 0));
    }
    return GetIsCurrency() ? Variant::FromCurrency(FCurrencyValue) : Variant(FValue);
}

double TDQCalcMemoView::GetValue() const
{
    // A header printed again shows the value of its first print.
    return NumberOf(ShownValue(Reprinted() ? FOldValueIndex : FValueIndex));
}

// Overwrites the running total with the value to be shown, so the code that builds the text needs
// only FValue or FCurrencyValue. When nothing is recorded for this print, the total keeps its
// value. The value also goes to FCurrentValue in the build state.
void TDQCalcMemoView::GetValueInCalcHeight()
{
    TDQReport *report = Report();
    if (GetIsCurrency()) {
        const Variant shown = ShownValue(Reprinted() ? FOldValueIndex : FValueIndex);
        FCurrencyValue = shown.AsCurrency();
        if (report)
            report->Build().FCurrentValue = shown;
    } else {
        FValue = GetValue();
        if (report)
            report->Build().FCurrentValue = Variant(FValue);
    }
}

double TDQCalcMemoView::CalcNumber(const QString &aOPZ) { return NumberOf(CalcVariant(aOPZ)); }

Variant TDQCalcMemoView::CalcVariant(const QString &aOPZ)
{
    TDQReport *report = Report();
    if (!report || aOPZ.isEmpty())
        return Variant();
    // The expression is evaluated with this object as the current view. The previous view is put
    // back on both ways out, since an exception would otherwise leave the build pointing at this
    // object.
    TDQView *saved = report->Build().FCurrentView;
    report->Build().FCurrentView = this;
    Variant v;
    try {
        v = report->Parser()->CalcOPZ(aOPZ);
    } catch (...) {
        report->Build().FCurrentView = saved;
        throw;
    }
    report->Build().FCurrentView = saved;
    return v;
}

void TDQCalcMemoView::Start()
{
    // Acts only when no total has begun; once FResAssigned is set, further calls leave the total
    // alone, so DoAggregate and AddRow can call it for each row.
    if (FResAssigned)
        return;
    switch (FCalcOptions->FCalcType) {
    case dqdcSum: case dqdcCount:
        FValue = 0;
        FCurrencyValue = 0;
        break;
    case dqdcAvg:
        FSum = 0;
        FSumCount = 0;
        FValue = 0;
        FCurrencyValue = 0;
        FCurrencySum = 0;
        break;
    case dqdcMax:
        // Starts below ordinary values so that the first row replaces it: a first row of 5 makes
        // the maximum 5. The minimum starts from the opposite end for the same reason.
        FValue = -1e300;
        FCurrencyValue = CurrencyMin;
        break;
    case dqdcMin:
        FValue = 1e300;
        FCurrencyValue = CurrencyMax;
        break;
    case dqdcUser: {
        const Variant start = CalcVariant(FOPZIntalize);
        FValue = NumberOf(start);
        FCurrencyValue = CurrencyOf(start, FValue);
        break;
    }
    }
    FResAssigned = true;
}

void TDQCalcMemoView::Accumulate(double x, int64_t units)
{
    switch (FCalcOptions->FCalcType) {
    case dqdcSum:
        FValue += x;
        FCurrencyValue = AddCurrency(FCurrencyValue, units);
        break;
    case dqdcCount:
        FValue += 1;
        // One, in units of 1/10000.
        FCurrencyValue += 10000;
        break;
    case dqdcAvg:
        FSum += x;
        ++FSumCount;
        FValue = FSum / FSumCount;
        FCurrencySum = AddCurrency(FCurrencySum, units);
        // Halves away from zero, as a currency value rounds.
        FCurrencyValue = FCurrencySum / FSumCount;
        // Division truncates toward zero and the remainder keeps the sign of the sum. Units 10000
        // and 10001 sum to 20001; halved that is 10000 with remainder 1, and since 2 * 1 >= 2 the
        // average becomes 10001. A sum of -20001 gives -10001.
        if (const int64_t rest = FCurrencySum % FSumCount; 2 * std::abs(rest) >= FSumCount)
            FCurrencyValue += rest > 0 ? 1 : -1;
        break;
    case dqdcMax:
        if (x > FValue)
            FValue = x;
        if (units > FCurrencyValue)
            FCurrencyValue = units;
        break;
    case dqdcMin:
        if (!(x >= FValue))
            FValue = x;
        if (units < FCurrencyValue)
            FCurrencyValue = units;
        break;
    case dqdcUser:
        break;
    }
}

void TDQCalcMemoView::DoAggregate()
{
    TDQReport *report = Report();
    if (!report)
        return;
    // The band being accumulated is set in the build state by the caller; an object takes the row
    // only if its AggrBandName names that band.
    TDQBand *band = report->Build().FDQAggrBand;
    if (!band || !DQCmp(band->Name(), FCalcOptions->FAggrBandName))
        return;
    if (report->Build().FFlag_TableEmpty) {
        // With no rows the total becomes a plain 0, so a maximum or minimum does not show its
        // extreme start value. A total that has already begun is kept.
        if (!FResAssigned) {
            FValue = 0;
            FCurrencyValue = 0;
            FResAssigned = true;
        }
        return;
    }
    const TDQDBCalcType type = FCalcOptions->FCalcType;
    // Comes before the checks below, so the start values are set even when this row is then left
    // out.
    Start();
    if (!band->Visible() && !FCalcOptions->CalcNoVisible())
        return;
    TDQParser *parser = report->Parser();
    // A filter result of 0, null, blank or text that is no number leaves the row out.
    if (!FOPZFilter.isEmpty() && NumberOf(parser->CalcOPZ(FOPZFilter)) == 0)
        return;
    const bool suppress = FRepeatedOptions->FSuppressRepeated;
    double x = 0;
    int64_t units = 0;
    // A plain count needs no value, so its expression is not evaluated. With repeats suppressed it
    // is, because the value is compared with the last one.
    if (!(type == dqdcCount && !suppress)) {
        const Variant value = parser->Calc(Variant(FExpression));
        x = NumberOf(value);
        units = CurrencyOf(value, x);
    }
    Variant m;
    const bool haveMaster = FMasterView && !FMasterView->Memo()->Text().trimmed().isEmpty();
    if (haveMaster)
        m = parser->Calc(Variant(FMasterView->Memo()->Text().trimmed()));
    if (suppress) {
        // Nulls are matched first: two nulls are the same, a null and a value are not, and only
        // two real values are compared. An empty last value means no row has been taken yet.
        const bool masterSame = haveMaster && !FLastMasterValue.IsEmpty() && m.IsNull() == FLastMasterValue.IsNull() &&
                                (m.IsNull() || m == FLastMasterValue);
        // Without a master text, a row counts when its value differs from the last one taken: 5,
        // 5, 7 after some other value adds 12. With a master text only the master decides: masters
        // A, A, B with the value 5 on each row add 10.
        if (!((haveMaster || x != FLastCalcValue) && (!haveMaster || !masterSame)))
            return;
    }
    // Reached only by rows that count, so a filtered or hidden row between two equal ones does not
    // make the second count again.
    FLastCalcValue = x;
    FLastMasterValue = m;
    // The user expression yields the whole new total, not an increment. The difference is worked
    // out for the kept-part call below: a total going from 10 to 15 passes on 5.
    if (type == dqdcUser) {
        const double before = FValue;
        const int64_t beforeUnits = FCurrencyValue;
        const Variant value = CalcVariant(FOPZAggregate);
        FValue = NumberOf(value);
        FCurrencyValue = CurrencyOf(value, FValue);
        x = FValue - before;
        units = FCurrencyValue - beforeUnits;
    } else {
        Accumulate(x, units);
    }
    FResAssigned = true;
    // A row of a kept part counts for the page the part prints on.
    if (!IsPageTotal())
        return;
    if (auto *page = dynamic_cast<TDQReportPage *>(FParentPage ? FParentPage->PageObject() : nullptr))
        if (TDQPageGenerator *gen = page->Generator(); gen && gen->FKeepPage_Count > 0)
            gen->KeepPageCalcRow(this, x, units);
}

bool TDQCalcMemoView::IsPageTotal() const
{
    // The totals of column and page footers are those tied to one page. An object without a parent
    // band gives false.
    const auto *band = dynamic_cast<const TDQBand *>(ParentBand);
    return band && (band->FBandType == dqbtColumnFooter || band->FBandType == dqbtPageFooter);
}

TDQCalcTotal TDQCalcMemoView::Total() const
{
    // A snapshot with all that Accumulate needs to go on, including the sum and row count behind
    // an average. The order must match the fields of TDQCalcTotal. The recorded values, their
    // positions and the last values used for suppressing repeats are not part of it.
    return {FResAssigned, FValue, FSum, FCurrencyValue, FCurrencySum, FSumCount};
}

void TDQCalcMemoView::SetTotal(const TDQCalcTotal &aTotal)
{
    FResAssigned = aTotal.ResAssigned;
    FValue = aTotal.Value;
    FSum = aTotal.Sum;
    FCurrencyValue = aTotal.CurrencyValue;
    FCurrencySum = aTotal.CurrencySum;
    FSumCount = aTotal.SumCount;
}

void TDQCalcMemoView::AddRow(double aValue, int64_t aUnits)
{
    Start();
    // Takes a row in the form DoAggregate passes to KeepPageCalcRow. For a user total that is a
    // change of the total, so it is added and the expression is not evaluated again.
    if (FCalcOptions->FCalcType == dqdcUser) {
        FValue += aValue;
        FCurrencyValue = AddCurrency(FCurrencyValue, aUnits);
    } else {
        Accumulate(aValue, aUnits);
    }
}

QString TDQCalcMemoView::ValueRecord() const
{
    // ShownValue parses this text back, so both must agree on the currency choice. Currency text
    // is exact to the unit, while a double keeps 15 significant digits.
    return GetIsCurrency() ? CurrToStr(FCurrencyValue) : FloatToStrF(FValue, TFloatFormat::ffGeneral, 15, 0);
}

void TDQCalcMemoView::AfterPrint(bool aRecordValue)
{
    TDQReport *report = Report();
    auto *band = dynamic_cast<TDQBand *>(ParentBand);
    // Recording serves only two-pass reports, and a hidden band moves no position. Both passes
    // must skip the same prints, or the last pass would read the wrong entries.
    if (!report || !band || !report->MasterReport()->FDoublePass || !band->Visible())
        return;
    const bool firstPass = !report->MasterReport()->Build().FFinalPass;
    const QString text = ValueRecord();
    if (FCalcOptions->TotalCalc()) {
        if (!firstPass)
            return;
        // A grand total uses a single entry. The first print adds it and later prints overwrite
        // it: totals of 10 and then 25 leave just "25". The last pass returns above without moving
        // FValueIndex, so each of its prints reads entry 0.
        if (FValueIndex == 0) {
            FValues->Add(text);
            FOldValueIndex = FValueIndex;
            ++FValueIndex;
        } else if (FValues->Count() > 0) {
            FValues->SetStrings(0, text);
        }
        return;
    }
    if (!RecordsPerPrint(band))
        return;
    // Only a first-pass call with aRecordValue adds an entry, but the position below advances in
    // both passes. With "10" and "25" recorded, the last pass reads 10 at its first print and 25
    // at its second.
    if (aRecordValue && firstPass)
        FValues->Add(text);
    // Remembers the entry just printed, which a reprinted header and GetPropValue read after
    // FValueIndex has moved on.
    FOldValueIndex = FValueIndex;
    ++FValueIndex;
}

void TDQCalcMemoView::Prepare()
{
    TDQCustomMemoView::Prepare();
    Reset();
    // Entered at most once: a second entry would make DQAggregateCalcMemos add each row twice.
    if (auto *page = dynamic_cast<TDQReportPage *>(FParentPage ? FParentPage->PageObject() : nullptr))
        if (TDQPagePreparation *prep = page->Preparation(); prep && !prep->FAggrList.contains(this))
            prep->FAggrList.append(this);
}

void TDQCalcMemoView::PrepareAggr(TDQReportPage *aPage)
{
    TDQReport *report = Report();
    if (!report)
        return;
    TDQReport *master = report->MasterReport();
    // The last pass keeps the records and translated expressions of the first and only goes back
    // to the first entry. The grand total is taken here, before rows of this pass change it.
    if (master->FDoublePass && master->Build().FFinalPass) {
        // A grand total shows what the whole first pass summed.
        if (FCalcOptions->TotalCalc() && FValues->Count() > 0)
            FValues->SetStrings(0, ValueRecord());
        FValueIndex = 0;
        FOldValueIndex = 0;
        return;
    }
    report->Build().FCurrentPage = aPage;
    FExpression.clear();
    FResetGroupBand = nullptr;
    if (!FCalcOptions->FResetGroupName.isEmpty())
        for (TDQView *v : aPage->Objects())
            if (DQCmp(v->Name(), FCalcOptions->FResetGroupName)) {
                if (auto *group = dynamic_cast<TDQBand *>(v)) {
                    FResetGroupBand = group;
                    // The total must now run on across prints until DQResetCalcMemos meets this
                    // group header, so restarting after each print is switched off. Only the first
                    // object with the name is looked at, and it must be a band.
                    FCalcOptions->FResetAfterPrint = false;
                }
                break;
            }
    ResetValues();
    const QString filter = FCalcOptions->FFilter.trimmed();
    // Translated once here so that a row only has to evaluate it. An empty string stands for no
    // filter, and for the result expression it means the total itself is shown.
    FOPZFilter = filter.isEmpty() ? QString() : report->Str2OPZ(filter);
    FOPZResult = FResultExpression.trimmed().isEmpty() ? QString() : report->Str2OPZ(FResultExpression);
    FOPZIntalize.clear();
    FOPZAggregate.clear();
    if (FCalcOptions->FCalcType == dqdcUser) {
        FOPZIntalize = report->Str2OPZ(FCalcOptions->FIntalizeValue);
        FOPZAggregate = report->Str2OPZ(FCalcOptions->FAggregateValue);
    }
    const QString text = FMemo->Text();
    // Only the first bracketed part is aggregated. Positions are 1-based here, so "not found"
    // becomes 0: in "Total: [Sales]" the bracket is at 8 and FExpression becomes "[Sales]". Text
    // without a bracket leaves it empty.
    int i = int(text.indexOf(u'[')) + 1;
    if (i > 0) {
        int j = 0;
        QString expression = DQGetBrackedVariable(text, i, j);
        QString formatStr;
        TDQFormat format{};
        DQGetFormatStr(nullptr, expression, formatStr, format);
        FExpression = u'[' + expression + u']';
    }
}

QString TDQCalcMemoView::ValueText(const QString &aExpression, const Variant &aValue)
{
    QString expression = aExpression, formatStr;
    TDQFormat format{};
    TDQViewFormat view{FormatFlag, FDisplayFormat};
    DQGetFormatStr(&view, expression, formatStr, format);
    // Tested before any formatting, so a hidden zero is neither formatted nor spelled out in
    // words.
    if (GetHideZeros() && IsZeroValue(aValue))
        return QString();
    QString text;
    // An explicit format wins. Otherwise text stays as it is, currency keeps its exact form, and
    // other numbers show up to 12 decimals without trailing zeros.
    if (format.FormatIndex1 != 0 || !formatStr.isEmpty())
        text = DQFormatValue(aValue, format, formatStr);
    else if (aValue.IsString())
        text = aValue.AsString();
    else if (aValue.Type() == varCurrency)
        text = CurrToStr(aValue.AsCurrency());
    else
        text = FormatFloat(QStringLiteral("0.############"), NumberOf(aValue));
    if (GetOutBigNum() && !text.isEmpty()) {
        double d = 0;
        // The words are made from the value, not from its formatted text, so rounding in the
        // format does not change them. Only a string value is parsed from the text, with 0 if that
        // fails. The amount is passed in units of 1/10000: 12.5 goes as 125000.
        if (!aValue.IsString())
            d = NumberOf(aValue);
        else if (!TryStrToFloat(text, d))
            d = 0;
        text = DQCurrToBIGNum(aValue.Type() == varCurrency ? aValue.AsCurrency() : ToCurrency(d));
    }
    return text;
}

void TDQCalcMemoView::ExpandMemoVariables()
{
    FMemo1->Clear();
    TDQReport *report = Report();
    // Measured before it is placed (its band stretches or splits), it
    // shows the value it prints with: in the last of two passes, the one
    // the first recorded for this print. (Placed, it has taken it.)
    if (!FFlagPlaceOnEndPage && report && report->MasterReport()->FDoublePass &&
        report->MasterReport()->Build().FFinalPass)
        GetValueInCalcHeight();
    Variant v;
    // A result expression replaces the total as the value shown; a null result becomes empty text.
    if (!FOPZResult.isEmpty() && report) {
        v = report->Parser()->CalcOPZ(FOPZResult);
        if (v.IsNull())
            v = Variant(QString());
    } else {
        v = GetIsCurrency() ? Variant::FromCurrency(FCurrencyValue) : Variant(FValue);
    }
    // Only the first line of the memo is used; the object prints one line.
    QString line = FMemo->Count() > 0 ? FMemo->Strings(0) : QString();
    bool bracket = false;
    // The scan goes on after each inserted value, so a value holding "["
    // is never taken for another part.
    int from = 0;
    for (;;) {
        const int k = int(line.indexOf(u'[', from));
        if (k < 0)
            break;
        bracket = true;
        int i = k + 1, j = 0;
        const QString expression = DQGetBrackedVariable(line, i, j);
        const bool last = k == line.size() - 1;
        // Cuts the bracketed part out: in "Sum [A]" k is 4 and j is 7, so three characters go. At
        // least the bracket itself is removed, so the loop cannot find it again. A bracket that
        // ends the line is dropped and nothing is inserted.
        line.remove(k, std::max(1, j - k));
        if (last)
            break;
        const QString text = ValueText(expression, v);
        line.insert(k, text);
        from = k + int(text.size());
    }
    const TDQDBCalcType type = FCalcOptions->FCalcType;
    // A count or user total needs no brackets, as its value is put after the text: "Rows: " with 3
    // becomes "Rows: 3" if no format is set. A hidden zero clears the whole line, caption
    // included. Other types leave such text unchanged.
    if (!bracket && (type == dqdcCount || type == dqdcUser)) {
        if (!IsZeroValue(v) || !GetHideZeros())
            line += ValueText(QString(), v);
        else
            line.clear();
    }
    FMemo1->Add(line);
}

bool TDQCalcMemoView::Reprinted() const
{
    auto *band = dynamic_cast<TDQBand *>(ParentBand);
    return band && band->Reprinting();
}

void TDQCalcMemoView::PlaceOnEndPage(TStream *Stream)
{
    // Must come before AfterPrint, which moves FValueIndex to the next print's entry.
    GetValueInCalcHeight();
    if (Reprinted()) {
        // Its group goes on: no next recorded value, no restart.
        TDQCustomMemoView::PlaceOnEndPage(Stream);
        return;
    }
    AfterPrint(false);
    TDQCustomMemoView::PlaceOnEndPage(Stream);
    // Last, because the total has to stay in place until the text is written.
    if (FCalcOptions->FResetAfterPrint)
        Reset();
}

bool TDQCalcMemoView::GetPropValue(TObject *aObject, const QString &aPropName, Variant &aValue,
                                   const QList<Variant> &aArgs)
{
    // The three names give the same value, that of the last print counted by AfterPrint, or the
    // running total if none was recorded. They match only in upper case.
    if (aPropName == u"VALUE" || aPropName == u"CALCVALUE" || aPropName == u"ASFLOAT") {
        aValue = ShownValue(FOldValueIndex);
        return true;
    }
    return TDQCustomMemoView::GetPropValue(aObject, aPropName, aValue, aArgs);
}

// ---------------------------------------------------------------------------
// Stream

void TDQCalcMemoView::SaveToStream(TStream *Stream)
{
    TDQCustomMemoView::SaveToStream(Stream);
    // The version is written in every mode, the options only for a design stream. LoadFromStream
    // reads the fields in exactly this order, so a change here needs the same change there.
    DQWriteWord(Stream, DQCalcMemoViewVersion);
    if (StreamMode != dqsmDesigning)
        return;
    DQWriteBoolean(Stream, FCalcOptions->FResetAfterPrint);
    DQWriteByte(Stream, static_cast<uint8_t>(FCalcOptions->FCalcType));
    DQWriteString(Stream, FCalcOptions->FAggrBandName, QStringLiteral("AggrBandName"));
    DQWriteString(Stream, FCalcOptions->FFilter.trimmed(), QStringLiteral("Filter"));
    DQWriteString(Stream, FCalcOptions->FIntalizeValue, QStringLiteral("IntalizeValue"));
    DQWriteString(Stream, FCalcOptions->FAggregateValue, QStringLiteral("AggregateValue"));
    DQWriteString(Stream, FResultExpression, QStringLiteral("ResultExpression"));
    DQWriteString(Stream, FCalcOptions->FResetGroupName, QStringLiteral("ResetGroupName"));
}

void TDQCalcMemoView::LoadFromStream(TStream *Stream)
{
    TDQCustomMemoView::LoadFromStream(Stream);
    const int version = DQReadWord(Stream);
    FCalcVersion = version;
    if (StreamMode != dqsmDesigning)
        return;
    FCalcOptions->FResetAfterPrint = DQReadBoolean(Stream);
    FCalcOptions->FCalcType = DQReadEnum(Stream, dqdcUser, "CalcType value");
    FCalcOptions->FAggrBandName = DQReadString(Stream);
    FCalcOptions->FFilter = DQReadString(Stream);
    FCalcOptions->FIntalizeValue = DQReadString(Stream);
    FCalcOptions->FAggregateValue = DQReadString(Stream);
    // Fields that came with later versions are read only if the stream has them: version 1 holds a
    // result expression but no reset group name, which then stays empty. Reading a missing field
    // would shift all that follows.
    FResultExpression = version >= 1 ? DQReadString(Stream) : QString();
    FCalcOptions->FResetGroupName = version >= 2 ? DQReadString(Stream) : QString();
}

void TDQCalcMemoView::DumpFields(QStringList &L)
{
    TDQCustomMemoView::DumpFields(L);
    // The version found by the last load; SaveToStream writes DQCalcMemoViewVersion regardless of
    // it.
    L << QStringLiteral("CalcVersion=%1").arg(FCalcVersion);
    if (StreamMode != dqsmDesigning)
        return;
    L << QStringLiteral("ResetAfterPrint=%1").arg(FCalcOptions->FResetAfterPrint ? 1 : 0)
      << QStringLiteral("CalcType=%1").arg(int(FCalcOptions->FCalcType))
      << QStringLiteral("AggrBandName=") + FCalcOptions->FAggrBandName
      << QStringLiteral("Filter=") + FCalcOptions->FFilter
      << QStringLiteral("IntalizeValue=") + FCalcOptions->FIntalizeValue
      << QStringLiteral("AggregateValue=") + FCalcOptions->FAggregateValue
      << QStringLiteral("ResultExpression=") + FResultExpression
      << QStringLiteral("ResetGroupName=") + FCalcOptions->FResetGroupName;
}

// ---------------------------------------------------------------------------
// The page's list of calculated texts

void DQPrepareAggrObjects(TDQReportPage *aPage)
{
    TDQPagePreparation *prep = aPage->Preparation();
    if (!prep)
        return;
    // Needed at the start of the last pass too, since PrepareAggr is what takes the recorded
    // values back to their first entry.
    for (TDQView *v : std::as_const(prep->FAggrList))
        if (auto *calc = dynamic_cast<TDQCalcMemoView *>(v))
            calc->PrepareAggr(aPage);
}

void DQAggregateCalcMemos(TDQReportPage *aPage)
{
    TDQPagePreparation *prep = aPage->Preparation();
    if (!prep)
        return;
    // Offers the current row to each calculated text of the page. FDQAggrBand must be set
    // beforehand, as DoAggregate does nothing without it.
    for (TDQView *v : std::as_const(prep->FAggrList))
        if (auto *calc = dynamic_cast<TDQCalcMemoView *>(v))
            calc->DoAggregate();
}

void DQResetCalcMemos(TDQReportPage *aPage, TDQBand *aGroupHeader)
{
    TDQPagePreparation *prep = aPage->Preparation();
    if (!prep)
        return;
    // Objects without a reset group hold null in FResetGroupBand, so aGroupHeader must be a real
    // band: null would match and reset all of them.
    for (TDQView *v : std::as_const(prep->FAggrList))
        if (auto *calc = dynamic_cast<TDQCalcMemoView *>(v); calc && calc->FResetGroupBand == aGroupHeader)
            calc->Reset();
}
