#pragma once
// Resolving the data names of expressions: "dataset.field" references to a
// dataset and a real field name, the dataset a band prints by default,
// components by dotted name, and the aggregate calls written in a text.
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Strings.h"
#include "report/model/Bases.h"

class IDQReportData;
class TDQDataset;

// The dataset of the band being printed: a data band's own, the page's
// master dataset for title, summary, page, column and group bands, the
// report's dataset for the rest; null without a band or a report page.
TDQDataset *DQGetDefaultDataSet(IDQReportData *aReport);

// A band's dataset by name. aVirtual: a dataset of that many empty records
// (the name read as a number), owned by the caller. Otherwise the
// dictionary finds the dataset of that name for the report's owner. The
// dataset is initialised; an error of that goes to the report's error list.
void DQCreateDataSet(IDQReportData *aReport, const QString &aName, bool aVirtual, TDQDataset *&aDataset);

// The parts of a reference: split at dots up to the first double quote,
// which starts the last part (quotes kept).
QStringList DQSplitReference(const QString &aReference);
// The field part of a bracketed reference, quotes removed.
QString DQGetFieldName(const QString &aReference);
// Dataset and real field name of a reference with 0 to 3 dots (field;
// dataset.field; form.dataset.field; form.component.dataset.field). A
// dataset part that does not resolve leaves aDataset as passed in.
void DQGetDataSetAndField(IDQReportData *aReport, const QString &aReference, TDQDataset *&aDataset,
                          QString &aFieldName);
// A component by dotted name, searched from aStart (null: from the
// application's forms and data modules). EClassNotFound "Missing " + name
// when the search fails.
TComponent *DQFindGlobalComponent(const QString &aName, TComponent *aStart = nullptr);

// Collects the AVG, COUNT, MAX, MIN and SUM calls written in bracketed
// expressions of a text.
class TAggregateFunctionsSplitter : public TDQFunctionSplitter
{
    DQ_CLASS(TAggregateFunctionsSplitter, TDQFunctionSplitter)
public:
    TAggregateFunctionsSplitter(TStrings *aSplitTo, IDQReportData *aReport);
    ~TAggregateFunctionsSplitter() override;
    void SplitMemo(const QStringList &aLines);

private:
    TAggregateFunctionsSplitter(std::unique_ptr<TStringList> aNames, TStrings *aSplitTo, IDQReportData *aReport);
    std::unique_ptr<TStringList> FNames;
};
