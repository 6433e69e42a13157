/*
 * Resolves the names written in report expressions to datasets, real field names and components,
 * and picks aggregate calls out of text. DQGetDataSetAndField splits a reference with
 * DQSplitReference, and the number of parts decides where the dataset is sought; the field part is
 * then translated by the data dictionary or, failing that, by the dataset itself. A dataset passed
 * in, which can come from DQGetDefaultDataSet, stays in force when the reference names none.
 * TAggregateFunctionsSplitter works apart from these: it cuts bracketed expressions out of lines
 * and hands them to the inherited Split.
 */
#include "report/engine/FieldLookup.h"

#include <utility>

#include "platform/core/NameCompare.h"
#include "platform/core/SysUtils.h"
#include "report/engine/Bands.h"
#include "report/engine/Dictionary.h"
#include "report/engine/ReportData.h"
#include "report/model/Dataset.h"
#include "report/model/LibrarySettings.h"
#include "report/model/Parser.h"
#include "report/model/TextUtils.h"

DQ_IMPLEMENT_CLASS(TAggregateFunctionsSplitter)

namespace {

constexpr int MaxFieldName = 255;

TComponent *ReportOwner(IDQReportData *aReport)
{
    return aReport && aReport->DataReport() ? aReport->DataReport()->Owner() : nullptr;
}

// Looks at the top level only; SearchFromApplication also goes down into what each global
// component owns.
TComponent *GlobalByName(const QString &aName)
{
    for (TComponent *c : DQGlobalComponents())
        if (DQCmp(c->Name(), aName))
            return c;
    return nullptr;
}

TDQDataset *OwnedDataset(TComponent *aOwner, const QString &aName)
{
    if (!aOwner)
        return nullptr;
    for (int i = 0; i < aOwner->ComponentCount(); ++i) {
        TComponent *c = aOwner->Components(i);
        // The first component of that name decides: if it is no dataset the result is null, and
        // later ones are not tried.
        if (DQCmp(c->Name(), aName))
            return dynamic_cast<TDQDataset *>(c);
    }
    return nullptr;
}

TComponent *OwnedComponent(TComponent *aOwner, const QString &aName)
{
    if (!aOwner)
        return nullptr;
    for (int i = 0; i < aOwner->ComponentCount(); ++i)
        if (DQCmp(aOwner->Components(i)->Name(), aName))
            return aOwner->Components(i);
    return nullptr;
}

// Part 1 of a one-dot reference: a dataset component of the report's owner,
// else a visible dataset of that alias from the process-wide list.
TDQDataset *DatasetByName(IDQReportData *aReport, const QString &aName)
{
    TComponent *owner = ReportOwner(aReport);
    if (auto *ds = dynamic_cast<TDQDataset *>(DQFindComponent(owner, aName)))
        return ds;
    const bool onlyOwner = aReport && aReport->OnlyOwnerDataSet();
    TDQDataset *found = nullptr;
    for (TObject *o : DQDataSetList()) {
        auto *ds = dynamic_cast<TDQDataset *>(o);
        if (!ds || !ds->Visible() || ds->AliasName().compare(aName, Qt::CaseInsensitive) != 0)
            continue;
        found = ds;
        // Without onlyOwner the first visible match wins. With it the scan goes on until a match
        // belongs to the report's owner; if none does, the last match met is returned.
        if (!onlyOwner || ds->Owner() == owner)
            break;
    }
    return found;
}

// Searches depth first and never tests aStart itself. Everything below one child is visited before
// the next child, so a match deep under the first child wins over a second child of the same name.
TComponent *SearchOwned(TComponent *aStart, const QString &aName)
{
    if (!aStart)
        return nullptr;
    for (int i = 0; i < aStart->ComponentCount(); ++i) {
        TComponent *c = aStart->Components(i);
        if (DQCmp(c->Name(), aName))
            return c;
        if (TComponent *r = SearchOwned(c, aName))
            return r;
    }
    return nullptr;
}

// The application object stands for the list of forms and data modules.
TComponent *SearchFromApplication(const QString &aName)
{
    const QList<TComponent *> globals = DQGlobalComponents();
    for (TComponent *c : globals) {
        if (DQCmp(c->Name(), aName))
            return c;
        if (TComponent *r = SearchOwned(c, aName))
            return r;
    }
    return nullptr;
}

TComponent *FindGlobal(const QString &aName, TComponent *aStart)
{
    if (aStart && DQCmp(aStart->Name(), aName))
        return aStart;
    const qsizetype dot = aName.indexOf(u'.');
    if (dot >= 0) {
        TComponent *first = SearchFromApplication(aName.left(dot));
        return FindGlobal(aName.mid(dot + 1), first);
    }
    return aStart ? SearchOwned(aStart, aName) : SearchFromApplication(aName);
}

} // namespace

TDQDataset *DQGetDefaultDataSet(IDQReportData *aReport)
{
    if (!aReport)
        return nullptr;
    int type = -1;
    TDQDataset *own = nullptr;
    if (!aReport->CurrentBandData(type, own))
        return nullptr;
    switch (type) {
    case dqbtMasterData:
    case dqbtDetailData:
        return own;
    case dqbtReportTitle: case dqbtReportSummary: case dqbtPageHeader: case dqbtPageFooter:
    case dqbtColumnHeader: case dqbtColumnFooter: case dqbtGroupHeader: case dqbtGroupFooter:
        return aReport->PageMasterDataset();
    default:
        return aReport->ReportDataset();
    }
}

void DQCreateDataSet(IDQReportData *aReport, const QString &aName, bool aVirtual, TDQDataset *&aDataset)
{
    if (aName.isEmpty())
        return;
    if (aVirtual) {
        // The unique_ptr holds the dataset until the name has been read as a number, so an
        // exception from StrToInt leaks nothing and leaves aDataset as it was. The name "12" gives
        // 12 records.
        auto ds = std::make_unique<TDQUserDataset>();
        ds->SetRangeEnd(dqreCount);
        ds->SetRangeEndCount(StrToInt(aName));
        aDataset = ds.release();
    } else {
        QString real;
        TDQDictionary *dict = aReport ? aReport->ReportDictionary() : nullptr;
        aDataset = dict ? dict->FindDataSet(aName, ReportOwner(aReport), real) : nullptr;
    }
    if (!aDataset)
        return;
    // A failed Init leaves aDataset set, so the caller still has to free a virtual one.
    try {
        aDataset->Init();
    } catch (const Exception &e) {
        if (aReport && aReport->DataReport())
            aReport->DataReport()->DoError(e.Message());
    }
}

QStringList DQSplitReference(const QString &aReference)
{
    // Parts are cut out whole rather than built a character at a time: every
    // name an expression asks about passes here.
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < aReference.size(); ++i) {
        const QChar c = aReference[i];
        if (c == u'.') {
            parts.append(aReference.mid(start, i - start));
            start = i + 1;
        } else if (c == u'"') {
            // Cut from the quote, not from start: in Orders. "Unit.Price" the space after the dot
            // is dropped, and the dot inside the quotes does not split. The parts are Orders and
            // "Unit.Price".
            parts.append(aReference.mid(i, MaxFieldName));
            return parts;
        }
    }
    // Runs for an empty reference too, so the result holds at least one part and callers may take
    // last() unchecked.
    parts.append(aReference.mid(start, MaxFieldName));
    return parts;
}

QString DQGetFieldName(const QString &aReference)
{
    // The outer two characters are cut off without a look at what they are, so the text must
    // arrive with its brackets: [Orders.Amount] gives Amount, and [] gives an empty name.
    if (aReference.size() <= 1)
        return QString();
    return DQRemoveQuotes(DQSplitReference(aReference.mid(1, aReference.size() - 2)).last());
}

void DQGetDataSetAndField(IDQReportData *aReport, const QString &aReference, TDQDataset *&aDataset,
                          QString &aFieldName)
{
    // Cleared before aReference is read, so the two must not be the same string. The early returns
    // below therefore leave an empty field name.
    aFieldName.clear();
    const QStringList parts = DQSplitReference(aReference);
    QString field;
    switch (parts.size()) {
    case 1:
        // Takes the whole reference instead of parts[0], which would lose text before a quote and
        // anything past MaxFieldName.
        field = DQRemoveQuotes(aReference);
        break;
    case 2:
        if (TDQDataset *ds = DatasetByName(aReport, parts[0]))
            aDataset = ds;
        field = parts[1];
        break;
    case 3: {
        TComponent *form = GlobalByName(parts[0]);
        // An unknown form ends the lookup, whereas an unknown dataset inside a known form falls
        // back to the dataset passed in.
        if (!form)
            return;
        if (TDQDataset *ds = OwnedDataset(form, parts[1]))
            aDataset = ds;
        field = parts[2];
        break;
    }
    case 4: {
        TComponent *form = GlobalByName(parts[0]);
        if (!form)
            return;
        // OwnedDataset accepts a null owner, so a missing component also falls back to the dataset
        // passed in.
        if (TDQDataset *ds = OwnedDataset(OwnedComponent(form, parts[1]), parts[2]))
            aDataset = ds;
        field = parts[3];
        break;
    }
    default:
        return;
    }
    // A quoted field part ("Amount") names the field inside the quotes.
    field = DQRemoveQuotes(Trim(field));
    if (!aDataset)
        return;
    TDQDataDictionary *dd = aReport ? aReport->ReportDataDictionary() : nullptr;
    QString real;
    // The dictionary is asked only for a dataset that has a key. A field it does not know is
    // looked up in the dataset under the name as written.
    if (!aDataset->DictionaryKey().isEmpty() && dd && dd->GetRealFieldName(aDataset->DictionaryKey(), field, real))
        aFieldName = real;
    else
        aFieldName = aDataset->FindField(field);
}

TComponent *DQFindGlobalComponent(const QString &aName, TComponent *aStart)
{
    // A name that is simply not found comes back as null; EClassNotFound replaces an exception
    // thrown during the search.
    try {
        return FindGlobal(aName, aStart);
    } catch (...) {
        throw EClassNotFound(QStringLiteral("Missing ") + aName);
    }
}

// ---------------------------------------------------------------------------

namespace {

std::unique_ptr<TStringList> AggregateNames()
{
    auto names = std::make_unique<TStringList>();
    for (const char *n : {"AVG", "COUNT", "MAX", "MIN", "SUM"})
        names->Add(QString::fromLatin1(n));
    return names;
}

TDQVariables *DictionaryVariables(IDQReportData *aReport)
{
    TDQDictionary *dict = aReport ? aReport->ReportDictionary() : nullptr;
    return dict ? dict->Variables() : nullptr;
}

} // namespace

TAggregateFunctionsSplitter::TAggregateFunctionsSplitter(TStrings *aSplitTo, IDQReportData *aReport)
    : TAggregateFunctionsSplitter(AggregateNames(), aSplitTo, aReport)
{
}

// The base is built before FNames, so it takes the raw pointer while aNames still owns the list.
// Moving the unique_ptr afterwards leaves the list at the same address.
TAggregateFunctionsSplitter::TAggregateFunctionsSplitter(std::unique_ptr<TStringList> aNames, TStrings *aSplitTo,
                                                         IDQReportData *aReport)
    : TDQFunctionSplitter(aNames.get(), aSplitTo, DictionaryVariables(aReport)), FNames(std::move(aNames))
{
}

TAggregateFunctionsSplitter::~TAggregateFunctionsSplitter() = default;

// Lines are scanned one by one, so an expression cannot run over a line end. Positions i and j
// count from 1, hence the "- 1" in each index.
void TAggregateFunctionsSplitter::SplitMemo(const QStringList &aLines)
{
    for (const QString &line : aLines) {
        const int len = static_cast<int>(line.size());
        int i = 1;
        for (;;) {
            // Only a "[" before the last character can open an expression.
            while (i < len && line[i - 1] != u'[')
                ++i;
            if (i >= len)
                break;
            int j = 0;
            const QString inner = DQGetBrackedVariable(line, i, j);
            // An empty inner text can mean "[]" or a bracket that never closes. In "a[]b", i is 2
            // and j is 3, where the "]" stands, so the scan goes on at 4; without a closing
            // bracket the rest of the line is given up.
            const bool closed = !inner.isEmpty() || (j == i + 1 && line[j - 1] == u']');
            Split(u'[' + inner + u']');
            if (!closed)
                break;
            i = j + 1;
        }
    }
}
