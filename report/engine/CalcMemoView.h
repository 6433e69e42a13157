#pragma once
// The calculated text object: a running sum, count, average, maximum,
// minimum or user-defined accumulation over the records of a named band,
// optionally filtered and reset by printing or by a group. In a two-pass
// build it records the finished values of the first pass, so a total can
// print before the records it sums.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "report/model/MemoView.h"

class TDQBand;
class TDQReport;
class TDQReportPage;

enum TDQDBCalcType { dqdcSum, dqdcCount, dqdcAvg, dqdcMax, dqdcMin, dqdcUser };
const TTypeInfo *TypeInfoDQDBCalcType();

constexpr uint16_t DQCalcMemoViewVersion = 2;
// Flag bits of the calculated text (FFlags).
constexpr uint32_t DQFlagTotalCalc = 0x200;
constexpr uint32_t DQFlagCalcNoVisible = 0x400;
constexpr uint32_t DQFlagOutBigNum = 0x2000;

class TDQCalcMemoView;

// The running total of a calculated text: what a kept part that moves to
// the next page or column gives back to the one it leaves.
struct TDQCalcTotal
{
    bool ResAssigned = false;
    double Value = 0, Sum = 0;
    int64_t CurrencyValue = 0, CurrencySum = 0;
    int32_t SumCount = 0;
};

class TDQCalcOptions : public TDQPersistent
{
    DQ_CLASS(TDQCalcOptions, TDQPersistent)
public:
    explicit TDQCalcOptions(TDQCalcMemoView *aParent = nullptr) : FParentView(aParent) {}
    void Assign(TPersistent *Source) override;

    TDQDBCalcType CalcType() const { return FCalcType; }
    void SetCalcType(TDQDBCalcType V) { FCalcType = V; }
    QString AggrBandName() const { return FAggrBandName; }
    void SetAggrBandName(const QString &V) { FAggrBandName = V; }
    bool ResetAfterPrint() const { return FResetAfterPrint; }
    void SetResetAfterPrint(bool V) { FResetAfterPrint = V; }
    QString Filter() const { return FFilter; }
    void SetFilter(const QString &V) { FFilter = V; }
    QString IntalizeValue() const { return FIntalizeValue; }
    void SetIntalizeValue(const QString &V) { FIntalizeValue = V; }
    QString AggregateValue() const { return FAggregateValue; }
    void SetAggregateValue(const QString &V) { FAggregateValue = V; }
    QString ResetGroupName() const { return FResetGroupName; }
    void SetResetGroupName(const QString &V) { FResetGroupName = V; }
    bool TotalCalc() const;
    void SetTotalCalc(bool V);
    bool CalcNoVisible() const;
    void SetCalcNoVisible(bool V);
    TStringList *Memo() const;
    void SetMemo(TStringList *V);

    TDQCalcMemoView *FParentView = nullptr;
    TDQDBCalcType FCalcType = dqdcSum;
    QString FAggrBandName;
    bool FResetAfterPrint = true;
    QString FFilter;
    QString FIntalizeValue;
    QString FAggregateValue;
    QString FResetGroupName;
};

class TDQCalcMemoView : public TDQCustomMemoView
{
    DQ_CLASS(TDQCalcMemoView, TDQCustomMemoView)
public:
    TDQCalcMemoView();
    ~TDQCalcMemoView() override;

    void LoadFromStream(TStream *Stream) override;
    void SaveToStream(TStream *Stream) override;
    void DumpFields(QStringList &Lines) override;
    void Prepare() override;
    void PlaceOnEndPage(TStream *Stream) override;
    void ExpandMemoVariables() override;
    bool GetPropValue(TObject *aObject, const QString &aPropName, Variant &aValue,
                      const QList<Variant> &aArgs = {}) override;
    bool DrawAsPicture() override { return false; }

    // The next aggregation starts from the start value.
    void Reset() { FResAssigned = false; }
    // The values of the first pass are forgotten.
    void ResetValues();
    // The value shown now: a recorded first-pass value, else the running one.
    double GetValue() const;
    void GetValueInCalcHeight();
    // Adds the current record of the report's aggregate band.
    void DoAggregate();
    // In a column or page footer: it totals the rows its page or column
    // shows, so the rows of a kept part that moves on go with the part.
    bool IsPageTotal() const;
    TDQCalcTotal Total() const;
    void SetTotal(const TDQCalcTotal &aTotal);
    // Adds again a row DoAggregate took (a value and its currency units;
    // for the user-defined kind the change the row made).
    void AddRow(double aValue, int64_t aUnits);
    // Two-pass bookkeeping after a placement (or a first-pass print).
    void AfterPrint(bool aRecordValue);
    // Before each pass: expressions compiled, reset group found.
    void PrepareAggr(TDQReportPage *aPage);

    TDQCalcOptions *CalcOptions() const { return FCalcOptions.get(); }
    void SetCalcOptions(TDQCalcOptions *V) { FCalcOptions->Assign(V); }
    QString ResultExpression() const { return FResultExpression; }
    void SetResultExpression(const QString &V);
    bool GetOutBigNum() const { return GetFlag(DQFlagOutBigNum); }
    void SetOutBigNum(bool V) { SetFlag(DQFlagOutBigNum, V); }

    int32_t FValueIndex = 0;
    int32_t FOldValueIndex = 0;
    std::unique_ptr<TStringList> FValues;
    QString FOPZFilter;
    bool FResAssigned = false;
    double FValue = 0;
    int64_t FCurrencyValue = 0;
    double FSum = 0;
    // The average's sum in units of 1/10000 (IsCurrency).
    int64_t FCurrencySum = 0;
    int32_t FSumCount = 0;
    QString FExpression;
    std::unique_ptr<TDQCalcOptions> FCalcOptions;
    QString FResultExpression;
    TDQBand *FResetGroupBand = nullptr;
    Variant FLastMasterValue;
    double FLastCalcValue = 0;
    // Compiled start and step expressions of the user-defined kind.
    QString FOPZIntalize;
    QString FOPZAggregate;
    QString FOPZResult;
    int FCalcVersion = DQCalcMemoViewVersion;

protected:
    void RefreshValue() override { GetValueInCalcHeight(); }

private:
    TDQReport *Report() const;
    // An expression in reverse-Polish form as a number, with this object
    // as the report's current view; null gives 0.
    double CalcNumber(const QString &aOPZ);
    Variant CalcVariant(const QString &aOPZ);
    // The start value, unless a row was taken since the last reset.
    void Start();
    // One row's value into the total (every kind but the user-defined).
    void Accumulate(double x, int64_t aUnits);
    // The recorded first-pass value at aIndex, else the running one: a
    // currency value with IsCurrency, so no digit goes through a double.
    Variant ShownValue(int32_t aIndex) const;
    QString ValueText(const QString &aExpression, const Variant &aValue);
    // The object's band prints again what it printed before.
    bool Reprinted() const;
    // The current value as a recorded first-pass value.
    QString ValueRecord() const;
};

// The page's calculated texts before a pass (the second pass of two only
// rewinds their recorded values).
void DQPrepareAggrObjects(TDQReportPage *aPage);
// Every calculated text of the page takes the record of the report's
// current aggregate band.
void DQAggregateCalcMemos(TDQReportPage *aPage);
// The calculated texts reset by the end of this group.
void DQResetCalcMemos(TDQReportPage *aPage, TDQBand *aGroupHeader);
