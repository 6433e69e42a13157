#pragma once
// What the dictionary, the field lookup, the standard functions and the
// saved print settings ask of the report they work for. The report
// component implements it; tests implement it with a small fake. Kept
// apart from the report class so these pieces build and test without it.
#include <QList>
#include <QString>

#include "platform/core/Variant.h"

class TDQCustomReport;
class TDQParser;
class TDQVariables;
class TDQDataset;
class TDQDictionary;
class TDQDataDictionary;

class IDQReportData
{
public:
    virtual ~IDQReportData() = default;

    // The report itself: its owner, error list and null conversion.
    virtual TDQCustomReport *DataReport() = 0;
    virtual TDQParser *ReportParser() = 0;
    virtual TDQDictionary *ReportDictionary() = 0;
    // The lookup of real field names; null when the report has none.
    virtual TDQDataDictionary *ReportDataDictionary() = 0;
    // The report's own variables (not the dictionary's).
    virtual TDQVariables *ReportVariables() = 0;
    // Datasets of other owners are skipped when looking datasets up by alias.
    virtual bool OnlyOwnerDataSet() const = 0;
    // Set while a dictionary variable's expression is evaluated.
    virtual void SetInDictionary(bool Value) = 0;

    // The band being printed: false when there is none or the current page
    // is not a report page. aBandType is the ordinal of the band kind,
    // aDataset the band's own dataset (null when it has none).
    virtual bool CurrentBandData(int &aBandType, TDQDataset *&aDataset) = 0;
    // The dataset of the current page's master data band; null without one.
    virtual TDQDataset *PageMasterDataset() = 0;
    // The report's own dataset (null when it has none).
    virtual TDQDataset *ReportDataset() = 0;
    // The report prints an empty table (blank rows instead of data): the
    // flag DQIIFBlank reads, FFlag_TableEmpty1 of the report component.
    virtual bool TableEmpty() const = 0;
    // An aggregate call (kind 10 AVG, 11 COUNT, 12 MAX, 13 MIN, 14 SUM) with
    // its argument texts: registered while the build prepares, read back
    // while it prints.
    virtual void CalcAggregate(int aKind, TDQParser *aParser, QList<Variant> &aParams, Variant &aValue) = 0;
};

// The data side of the parser's report: null when the parser has no
// report; EInvalidCast when its report does not offer one.
IDQReportData *DQReportData(TDQParser *aParser);
