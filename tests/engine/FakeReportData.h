/*
 * Stands in for a running report, so that lookup and function code can be tested on values a test
 * sets by hand. Eval gives an expression to the parser, which comes back through FParentReport to
 * GetValue for names and CallFunction for calls; these ask the dictionary and the standard
 * library. Band and dataset questions are answered straight from public fields, while asked names,
 * aggregate calls and dialogs are logged as strings. TableDataset serves rows held in memory, and
 * DialogsScope puts FakeDialogs into the window host.
 */
#pragma once
// A report as the dictionary, field lookup and function library see it:
// a parser hooked to the dictionary and the standard functions, settable
// band data, and recorded aggregate calls and dialogs.
#include <QStringList>
#include <memory>

#include "report/engine/Dictionary.h"
#include "report/engine/ReportData.h"
#include "report/engine/StdFunctions.h"
#include "report/model/Dataset.h"
#include "report/model/Parser.h"
#include "report/model/Persistent.h"
#include "tests/support/FakeReport.h"
#include "tests/support/FakeWindowHost.h"

class FakeReportData : public TFakeReport, public IDQReportData
{
public:
    explicit FakeReportData(TComponent *AOwner = nullptr) : TFakeReport(AOwner)
    {
        Parser.FParentReport = this;
    }

    // --- IDQReportData ---
    TDQCustomReport *DataReport() override { return this; }
    TDQParser *ReportParser() override { return &Parser; }
    TDQDictionary *ReportDictionary() override { return &Dictionary; }
    TDQDataDictionary *ReportDataDictionary() override { return DataDictionary; }
    TDQVariables *ReportVariables() override { return &Variables; }
    bool OnlyOwnerDataSet() const override { return OnlyOwner; }
    void SetInDictionary(bool Value) override
    {
        // The flag follows both switches but the counter only those to true, so a test still sees
        // that the mode was entered after it has been left.
        InDictionary = Value;
        if (Value)
            ++InDictionaryCount;
    }
    bool CurrentBandData(int &aBandType, TDQDataset *&aDataset) override
    {
        // A negative type, the initial state, means no current band: the caller gets false and
        // both output arguments stay as they were.
        if (BandType < 0)
            return false;
        aBandType = BandType;
        aDataset = BandDataset;
        return true;
    }
    TDQDataset *PageMasterDataset() override { return MasterDataset; }
    TDQDataset *ReportDataset() override { return OwnDataset; }
    bool TableEmpty() const override { return Empty; }
    void CalcAggregate(int aKind, TDQParser *, QList<Variant> &aParams, Variant &aValue) override
    {
        // Logs the kind and the first parameter, an empty Variant if there is none. Kind 2 called
        // with 7 logs "2:7" and answers 102, so the result shows which kind was asked.
        Aggregates.append(QString::number(aKind) + u':' + VarToStr(aParams.value(0)));
        aValue = Variant(100 + aKind);
    }

    // --- parser hooks: names from the dictionary, calls to the library ---
    bool GetValue(const QString &Name, Variant &Value) override
    {
        // Logged before the check, so names the dictionary doesn't know appear in Asked too.
        Asked.append(Name);
        if (!Dictionary.IsVariable(Name))
            return false;
        Value = Dictionary.GetValue(Name);
        return true;
    }
    bool CallFunction(const QString &Name, QList<Variant> &Params, Variant &Value) override
    {
        return Library.OnFunction(&Parser, Name, Params, Value);
    }

    Variant Eval(const QString &Expr) { return Parser.Calc(Variant(Expr)); }

    TDQParser Parser;
    TDQDictionary Dictionary{this};
    TDQVariables Variables;
    TDQStdFunctionLibrary Library;
    TDQDataDictionary *DataDictionary = nullptr;
    bool OnlyOwner = false;
    bool InDictionary = false;
    int InDictionaryCount = 0;
    int BandType = -1;
    TDQDataset *BandDataset = nullptr;
    TDQDataset *MasterDataset = nullptr;
    TDQDataset *OwnDataset = nullptr;
    bool Empty = false;
    QStringList Aggregates;
    QStringList Asked;
};

// Dialogs that answer from fields and record what they were shown.
struct FakeDialogs : IDQFunctionDialogs
{
    QString InputBox(const QString &aCaption, const QString &aPrompt, const QString &aDefault) override
    {
        Shown.append(QStringLiteral("input:%1|%2|%3").arg(aCaption, aPrompt, aDefault));
        // Only a null Answer means the default; an empty but non-null one is returned as the
        // user's empty input.
        return Answer.isNull() ? aDefault : Answer;
    }
    int MessageBox(const QString &aText, const QString &aCaption, int aFlags) override
    {
        Shown.append(QStringLiteral("box:%1|%2|%3").arg(aText, aCaption).arg(aFlags));
        return Button;
    }
    void ShowMessage(const QString &aText) override { Shown.append(QStringLiteral("show:") + aText); }

    QString Answer;
    int Button = 1;
    QStringList Shown;
};

// Installs the fake dialogs for one test.
struct DialogsScope
{
    FakeDialogs Dialogs;
    // Must stay below Dialogs: the host holds its address, and members are destroyed in reverse
    // order, so the host goes first.
    TFakeWindowHost Host{DQWindowHostWith([this](TDQWindowHost &H) { H.FunctionDialogs = &Dialogs; })};
};

// A dataset with fixed rows: field names and one value list per row.
class TableDataset : public TDQUserDataset
{
public:
    TableDataset(TComponent *AOwner, const QString &aName, const QStringList &aFields, QList<QList<Variant>> aRows)
        : TDQUserDataset(AOwner), Fields(aFields), Rows(std::move(aRows))
    {
        SetName(aName);
        for (const QString &f : aFields)
            FieldList()->Add(f);
        SetRangeEnd(dqreCount);
        // Counts the member, as aRows has already been moved from.
        SetRangeEndCount(static_cast<int>(Rows.size()));
    }
    Variant GetFieldValue(const QString &aName) override
    {
        const int f = static_cast<int>(Fields.indexOf(aName));
        const int r = RecordNo();
        // An unknown field or a record outside the rows reads as null. Field names are matched
        // with case here, and each row needs a value for every field, since the row's own length
        // isn't checked.
        if (f < 0 || r < 0 || r >= Rows.size())
            return Variant::Null();
        return Rows[r][f];
    }
    bool FieldIsNull(const QString &aName) override { return GetFieldValue(aName).IsNull(); }

    QStringList Fields;
    QList<QList<Variant>> Rows;
};
