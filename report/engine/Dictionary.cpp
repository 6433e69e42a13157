/*
 * Resolves the names used in report expressions to dataset fields, to the dictionary's own
 * variables or to shared ones, and reads and writes the dictionary as a versioned stream.
 * IsVariable does the resolving and puts the fields it finds into the field cache; GetValue,
 * CachedValue and FieldIsNull then read from that cache, so a field name has to pass through
 * IsVariable first. A variable marked as an expression is compiled and calculated by Evaluate,
 * which tracks the names in progress to catch cycles. Loading reads a whole stream into temporary
 * lists before it changes the dictionary, and the list methods at the end of the chain turn
 * aliases into the names shown to users.
 */
#include "report/engine/Dictionary.h"

#include <QFileInfo>
#include <atomic>

#include "platform/core/NameCompare.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/StringTable.h"
#include "platform/core/SysUtils.h"
#include "report/engine/EngineUi.h"
#include "report/engine/FieldLookup.h"
#include "report/engine/ReportData.h"
#include "report/model/Dataset.h"
#include "report/model/LibrarySettings.h"
#include "report/model/Parser.h"
#include "report/model/ReportStream.h"
#include "report/model/ResourceManager.h"
#include "report/model/TextUtils.h"

DQ_IMPLEMENT_CLASS(TDQDictionary)

DQ_BEGIN_CLASS(TDQFieldFieldNames)
    b.Str("TableName", &Self::TableName, &Self::SetTableName);
    b.Str("FieldName", &Self::FieldName, &Self::SetFieldName);
    b.Str("FieldAlias", &Self::FieldAlias, &Self::SetFieldAlias);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQDataDictionary)
    b.Obj("FieldFieldNames", TDQFieldFieldNames::StaticClass(), &Self::FieldFieldNames, &Self::SetFieldFieldNames);
DQ_END_CLASS

namespace {

// Longest field part that ExtractFieldName keeps, counted before quotes are taken off.
constexpr int MaxFieldName = 255;
// The one type word written for string values, whichever string kind the variant holds.
constexpr VarType StoredText = 258;


// Null both without report data and without a report behind it, so callers need a single test.
TDQCustomReport *Report(IDQReportData *aData) { return aData ? aData->DataReport() : nullptr; }

// Stamps of value caches, unique in the process: a stamp kept from one
// dictionary never matches another's.
uint64_t NewCacheStamp()
{
    // Shared by all dictionaries, hence atomic. The increment comes first, so the first stamp is 1
    // and 0 is never handed out at the start.
    static std::atomic<uint64_t> last{0};
    return ++last;
}

// Clears the report's in-dictionary flag however the evaluation ends.
struct InDictionaryScope
{
    IDQReportData *Data;
    explicit InDictionaryScope(IDQReportData *d) : Data(d)
    {
        if (Data)
            Data->SetInDictionary(true);
    }
    ~InDictionaryScope()
    {
        if (Data)
            Data->SetInDictionary(false);
    }
};

// ---- the stored layout ------------------------------------------------------

// The message box of a dictionary that cannot be read.
void DQDictionaryMessage(const QString &aText)
{
    DQShowMessage(aText, DQLoadStr(47206), TDQMessageIcon::Error);
}

// Being noreturn, it lets a catch block in a function with a result end with this call and no
// return of its own.
[[noreturn]] void Damaged(int64_t aOffset, const QString &aWhat)
{
    throw EDQDictionaryError(QStringLiteral("damaged file at offset %1: %2").arg(aOffset).arg(aWhat));
}

// A variable list entry as stored.
struct StoredEntry
{
    // Entries wait in this form, outside the dictionary, until the whole stream has been read.
    QString Name;
    Variant Value;
    bool ConstString = false;
};

// Rebuilds a value from its stored type word and text. It does not throw on text that fails to
// convert: the text itself becomes the value.
Variant ValueFromText(VarType aType, const QString &aText)
{
    switch (aType) {
    case varEmpty:
        return Variant();
    case varNull:
        return Variant::Null();
    case varOleStr:
    case varString:
    case varUString:
        return Variant(aText);
    // ValueToText stores a date as its day count with a dot, so "45000.5" is read with a dot
    // first. Text such as "45000,5" gets a second chance under the user's own decimal separator,
    // and text that fits neither stays text.
    case varDate: {
        TFormatSettings fs = DQFormatSettings();
        fs.DecimalSeparator = u'.';
        double days = 0;
        if (TryStrToFloat(aText, days, fs) || TryStrToFloat(aText, days))
            return Variant::FromDate(days);
        return Variant(aText);
    }
    default:
        break;
    }
    // Anything else converts from its text by the platform's rules; a text
    // that does not convert (or a kind this system cannot hold) stays text
    // rather than being lost.
    if (aType > varInt64)
        return Variant(aText);
    // For example, an integer type word with the text "12" gives the number 12, while the same
    // type word with "abc" gives the string "abc".
    try {
        return Variant(aText).CastTo(aType);
    } catch (const Exception &) {
        return Variant(aText);
    }
}

// Only dates need care here: they go out as a day count with a dot, so that noon of day 45000 is
// "45000.5" under every regional setting. ValueFromText relies on this form.
QString ValueToText(const Variant &aValue)
{
    if (aValue.Type() == varDate) {
        TFormatSettings fs = DQFormatSettings();
        fs.DecimalSeparator = u'.';
        return FloatToStr(aValue.AsDouble(), fs);
    }
    return VarToStr(aValue);
}

// Runs one read; a truncated atom is reported at the offset where the item
// it belongs to starts.
template <class F> auto At(TStream *aStream, const QString &aWhat, F aRead)
{
    // Taken before the read, because a failed read may already have moved the position into the
    // middle of the item.
    const int64_t at = aStream->Position();
    try {
        return aRead();
    } catch (const EReadError &e) {
        Damaged(at, aWhat + QStringLiteral(": ") + e.Message());
    }
}

QList<StoredEntry> ReadList(TStream *aStream, uint16_t aVersion)
{
    // Points at the count itself, so a bad count is reported where it stands.
    const int64_t at = aStream->Position();
    // Each entry takes at least its two string lengths (and the type word
    // and flag of newer layouts): a larger count cannot be true.
    const int64_t minEntry = 4 + (aVersion >= 61 ? 2 : 0) + (aVersion >= 67 ? 1 : 0);
    // The 4 subtracted is the count's own size. In a version 69 stream an entry takes at least 4 +
    // 2 + 1 = 7 bytes, so with 74 bytes left the count can be at most (74 - 4) / 7 = 10. With
    // fewer than 4 bytes left the limit is 0 rather than negative.
    const int64_t fits = std::max<int64_t>(aStream->Size() - at - 4, 0) / minEntry;
    int32_t count = 0;
    try {
        // The limit is capped at INT32_MAX before the cast, since a very large stream would
        // otherwise overflow it.
        count = DQReadBoundedInt32(aStream, 0, static_cast<int32_t>(std::min<int64_t>(fits, INT32_MAX)),
                                   "variable count");
    } catch (const EReadError &e) {
        Damaged(at, e.Message());
    }
    QList<StoredEntry> list;
    // The count has been checked against the stream size by now, so a damaged count cannot ask for
    // a huge allocation.
    list.reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        list.append(At(aStream, QStringLiteral("variable %1").arg(i), [&] {
            StoredEntry e;
            e.Name = DQReadString(aStream);
            // Layouts up to 60 have no type word: the value is plain text.
            if (aVersion <= 60) {
                e.Value = Variant(DQReadString(aStream));
            } else {
                const uint16_t type = DQReadWord(aStream);
                e.Value = ValueFromText(type, DQReadString(aStream));
            }
            // Layouts before 67 have no flag, and their entries keep ConstString false.
            if (aVersion >= 67)
                e.ConstString = DQReadBoolean(aStream);
            return e;
        }));
    }
    return list;
}

// Writes the layout ReadList expects from version 67 on: the count, then name, type word, text and
// flag for each entry. A change in this order needs a new version and a matching branch in
// ReadList.
void WriteList(TStream *aStream, TDQVariables *aList)
{
    DQWriteInt32(aStream, aList->Count());
    for (int i = 0; i < aList->Count(); ++i) {
        TDQVariableItem *item = aList->GetItem(i);
        DQWriteString(aStream, item->Name(), QStringLiteral("variable name"));
        const Variant &v = item->Value();
        const VarType type = v.IsString() ? StoredText : v.Type();
        DQWriteWord(aStream, type);
        DQWriteString(aStream, ValueToText(v), QStringLiteral("variable value"));
        DQWriteBoolean(aStream, item->IsConstString());
    }
}

// The file keeps only the constant-text flag: a variable's text that is not
// constant text is the formula the dictionary editor made of it.
void ApplyList(TDQVariables *aTarget, const QList<StoredEntry> &aList, bool aFormulas)
{
    // Works on top of what the target already holds; the caller clears it first when the list
    // should replace the old one.
    for (const StoredEntry &e : aList) {
        const int i = aTarget->Add(e.Name, e.Value);
        // A negative index means the entry was not added, so there is no item to set flags on.
        if (i < 0)
            continue;
        TDQVariableItem *item = aTarget->GetItem(i);
        item->SetIsConstString(e.ConstString);
        // A text value such as "1+2" without the constant flag becomes an expression for Evaluate,
        // whereas a number or a null does not. Aliases are plain names, so for them this mark is
        // left alone.
        if (aFormulas)
            item->SetIsExpression(!e.ConstString && e.Value.IsString());
    }
}

} // namespace

// ReadStream compares this mark for exact equality, so changing one character makes every
// dictionary saved before unreadable.
QString DQDictionaryMagic() { return QStringLiteral("Dovetailquire Dictionary File 30") + QChar(26); }

// ---------------------------------------------------------------------------

TDQDictionary::TDQDictionary(IDQReportData *aParentReport)
    : FParentReport(aParentReport), FVariables(std::make_unique<TDQVariables>()),
      FFieldAliases(std::make_unique<TDQVariables>()), FDisabledDatasets(std::make_unique<TStringList>()),
      FEnabledDatasets(std::make_unique<TStringList>())
{
    FCacheStamp = NewCacheStamp();
}

TDQDictionary::~TDQDictionary() { ClearCache(); }

// The caches are derived from these lists and must go with them, or names would still resolve to
// entries that are gone.
void TDQDictionary::Clear()
{
    FVariables->Clear();
    FFieldAliases->Clear();
    FDisabledDatasets->Clear();
    FEnabledDatasets->Clear();
    ClearCache();
}

// Drops everything derived from names and takes a new stamp, which tells holders of the old stamp
// that their values are out of date. The exact and recent caches are filled from FCache and may
// not outlive its contents.
void TDQDictionary::ClearCache()
{
    FCache.clear();
    FCacheStamp = NewCacheStamp();
    FExactCache.clear();
    FRecentCache.Clear();
    FExprCache.clear();
    FNotFields.clear();
}

// Answers whether a name was already looked up in vain, which spares a repeated dataset search.
// The answer holds only while the names stamp and the numbers of variables and aliases are as they
// were when it was recorded; otherwise all remembered failures are dropped.
bool TDQDictionary::KnownNotField(const QString &aName, const TDQDataset *aDefault)
{
    if (FNotFields.isEmpty())
        return false;
    if (FNotFieldsStamp != DQNamesStamp() || FNotFieldsVariables != FVariables->Count() ||
        FNotFieldsAliases != FFieldAliases->Count()) {
        FNotFields.clear();
        return false;
    }
    const auto it = FNotFields.constFind(aName);
    // The default dataset is part of the answer: a name that is no field of one dataset may well
    // be a field of another. Dotted names are kept with null, as they do not depend on a default.
    return it != FNotFields.constEnd() && *it == aDefault;
}

void TDQDictionary::RememberNotField(const QString &aName, const TDQDataset *aDefault)
{
    // An empty set counts as outdated too, so the first name remembered also records the stamp and
    // counts that KnownNotField compares.
    if (FNotFields.isEmpty() || FNotFieldsStamp != DQNamesStamp() || FNotFieldsVariables != FVariables->Count() ||
        FNotFieldsAliases != FFieldAliases->Count()) {
        FNotFields.clear();
        FNotFieldsStamp = DQNamesStamp();
        FNotFieldsVariables = FVariables->Count();
        FNotFieldsAliases = FFieldAliases->Count();
    }
    // At 4096 names the set stops growing. Further names are simply searched again each time,
    // which costs time but changes no result.
    if (FNotFields.size() < 4096)
        FNotFields.insert(aName, aDefault);
}

// A new entry can change what a name means, so the lookups derived from FCache and the remembered
// failures are dropped and the stamp is renewed. Compiled expressions stay, being keyed by their
// text and not by a name's target.
void TDQDictionary::AddCacheItem(const QString &aName, TDQDataset *aDataSet, const QString &aFieldName)
{
    FCache.insert(TCmpName(aName), TDQCacheItem{aDataSet, aFieldName});
    FCacheStamp = NewCacheStamp();
    FNotFields.clear();
    FExactCache.clear();
    FRecentCache.Clear();
}

void TDQDictionary::AddExprCacheItem(const QString &aExpr, const QString &aOPZ) { FExprCache.insert(aExpr, aOPZ); }

// Keyed by the expression text, so variables with the same text share one compiled form. On a miss
// aOPZ is left untouched.
bool TDQDictionary::OPZExpr(const QString &aText, QString &aOPZ) const
{
    const auto it = FExprCache.constFind(aText);
    if (it == FExprCache.constEnd())
        return false;
    aOPZ = *it;
    return true;
}

// Removes entries whose dataset or field can no longer be found. It runs from the end so that a
// deletion does not shift the entries still to be checked.
void TDQDictionary::Pack1(TDQVariables *aList)
{
    for (int i = aList->Count() - 1; i >= 0; --i) {
        const QString name = aList->GetName(i);
        TDQDataset *ds = nullptr;
        QString field;
        // An entry without a value is tested as a dataset name. The lookup takes a full field
        // reference, so "Orders" is asked for as Orders."aa"; the field part is a filler and only
        // the dataset found counts.
        if (VarToStr(aList->GetItem(i)->Value()).isEmpty()) {
            DQGetDataSetAndField(FParentReport, name + QStringLiteral(".\"aa\""), ds, field);
            if (!ds)
                aList->Delete(i);
        } else if (name.contains(u'.')) {
            // An entry with a value and a dot in its name is tested as a field reference and must
            // yield both dataset and field. Names with a value but no dot are not tested and stay.
            DQGetDataSetAndField(FParentReport, name, ds, field);
            if (!ds || field.isEmpty())
                aList->Delete(i);
        }
    }
}

// ---- lookups ----------------------------------------------------------------

bool TDQDictionary::TryCache(const QString &aName, const QString &aReference, TDQDataset *aDataSet)
{
    // The dataset passed in is the lookup's starting value; dotted references pass null and bring
    // their own. The cache key is the name as the expression wrote it, not the resolved reference,
    // so later reads find it directly. A failed lookup caches nothing.
    TDQDataset *ds = aDataSet;
    QString field;
    DQGetDataSetAndField(FParentReport, aReference, ds, field);
    if (!ds || field.isEmpty())
        return false;
    AddCacheItem(aName, ds, field);
    return true;
}

// Translates a display name back to the field's real name. With an entry named Orders."CustNo" and
// valued Customer, asking for dataset Orders and field Customer sets the field to CustNo and
// returns the entry's index, which IsVariable needs to delete a stale alias. Without a match it
// returns -1 and leaves the field name alone.
int TDQDictionary::AliasField(const QString &aDataSetName, QString &aFieldName) const
{
    if (FFieldAliases->Count() == 0)
        return -1;
    const QString prefix = aDataSetName.toUpper();
    for (int i = 0; i < FFieldAliases->Count(); ++i) {
        TDQVariableItem *item = FFieldAliases->GetItem(i);
        if (!DQCmp(VarToStr(item->Value()), aFieldName) || !item->Name().toUpper().startsWith(prefix))
            continue;
        QString ds, field;
        ExtractFieldName(item->Name(), ds, field);
        // An entry that names a dataset has no field part; the field name then stays as given,
        // though the index is still returned.
        if (!field.isEmpty())
            aFieldName = field;
        return i;
    }
    return -1;
}

// Tells whether a name can be resolved, and caches the field it stands for as a side effect. The
// order is the field cache, the dictionary's own variables, a dotted name as a field reference,
// and last a plain name as a field of the default dataset.
bool TDQDictionary::IsVariable(const QString &aVariableName)
{
    if (FCache.contains(TCmpName(aVariableName)))
        return true;

    const int index = FVariables->IndexOfName(aVariableName);
    if (index >= 0) {
        const Variant &v = FVariables->GetItem(index)->Value();
        // A variable whose text looks like a field reference, such as Orders."Total", is cached as
        // that field, and GetValue then reads the field without evaluating the text. If no such
        // field exists the name still counts as a variable.
        if (!v.IsNull() && VarToStr(v).contains(QStringLiteral(".\"")))
            TryCache(aVariableName, VarToStr(v), nullptr);
        return true;
    }

    if (aVariableName.contains(u'.')) {
        if (KnownNotField(aVariableName, nullptr))
            return false;
        // The first pass uses the alias if there is one. A second pass follows only when that
        // alias led nowhere and was deleted.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QString dsName, field;
            ExtractFieldName(aVariableName, dsName, field);
            const QString realDs = GetRealDataSetName(dsName);
            const int alias = AliasField(realDs, field);
            if (TryCache(aVariableName, realDs + QStringLiteral(".\"") + field + u'"', nullptr))
                return true;
            if (alias < 0)
                break;
            // A stale alias pointed nowhere: drop it and try the name itself.
            FFieldAliases->Delete(alias);
        }
        // Remembered after any alias was deleted, so the alias count recorded with it is the
        // current one.
        RememberNotField(aVariableName, nullptr);
        return false;
    }

    TDQDataset *ds = DQGetDefaultDataSet(FParentReport);
    if (!ds)
        return false;
    // Asked with the default dataset, so a change of default leads to a fresh search.
    if (KnownNotField(aVariableName, ds))
        return false;
    QString field = DQRemoveQuotes(aVariableName);
    // Only the translated field name matters here, so the returned index is ignored. Without an
    // alias the name goes on as it is.
    AliasField(ds->AliasName().isEmpty() ? ds->Name() : ds->AliasName(), field);
    if (TryCache(aVariableName, field, ds))
        return true;
    RememberNotField(aVariableName, ds);
    return false;
}

// Looks in the cache alone and answers false for a name not yet resolved, so false does not prove
// that there is a value.
bool TDQDictionary::FieldIsNull(const QString &aName)
{
    const auto it = FCache.constFind(TCmpName(aName));
    if (it == FCache.constEnd() || !it->DataSet)
        return false;
    return it->DataSet->FieldIsNull(it->DataFieldName);
}

// Compiles the variable's text, or takes the compiled form from the cache, and calculates it.
// Without a parser, or when the expression fails, the stored value comes back unchanged; a cycle
// is the one dictionary error that reaches the caller.
Variant TDQDictionary::Evaluate(const QString &aName, const Variant &aValue)
{
    TDQParser *parser = FParentReport ? FParentReport->ReportParser() : nullptr;
    if (!parser)
        return aValue;
    // Calculating an expression may ask for other variables and so come back here. If A uses B and
    // B uses a, the list holds A and B when a arrives, and the error shows "A -> B -> a".
    if (FEvaluating.contains(aName, Qt::CaseInsensitive)) {
        const QString chain = FEvaluating.join(QStringLiteral(" -> ")) + QStringLiteral(" -> ") + aName;
        throw EDQDictionaryCycle(
            QStringLiteral("Dictionary variable \"%1\" refers to itself (%2)").arg(aName, chain));
    }
    FEvaluating.append(aName);
    // Set up right after the append, so the name leaves the list on a normal return and on an
    // exception alike. A name left behind would look like a cycle at its next use.
    TScopeExit pop([this] { FEvaluating.removeLast(); });
    InDictionaryScope scope(FParentReport);

    const QString text = VarToStr(aValue);
    Variant result = aValue;
    try {
        QString opz;
        if (OPZExpr(text, opz))
            return parser->CalcOPZ(opz);
        opz = parser->Str2OPZ(text);
        const QString plain = text + u' ';
        // A single quoted literal compiles to itself plus a space, so 'abc' gives abc without a
        // calculation. Outer quotes alone do not suffice, since 'a' + 'b' has them as well; the
        // compiled form must match too.
        if (text.size() >= 2 && text.front() == u'\'' && text.back() == u'\'' && opz == plain)
            return Variant(text.mid(1, text.size() - 2));
        // Text that compiling left as it was, apart from the trailing space, is not worth a cache
        // entry.
        if (opz != text && opz != plain)
            AddExprCacheItem(text, opz);
        result = parser->CalcOPZ(opz);
    } catch (const EDQDictionaryCycle &) {
        // Has to stand before the general handler, which would otherwise swallow the cycle and
        // return the stored text.
        throw;
    } catch (const Exception &) {
        // An expression that fails leaves the stored text as the value.
    }
    return result;
}

// Leaves both results untouched when the name is not cached.
bool TDQDictionary::CachedField(const QString &aName, TDQDataset *&aDataSet, QString &aFieldName) const
{
    const auto it = FCache.constFind(TCmpName(aName));
    if (it == FCache.constEnd())
        return false;
    aDataSet = it->DataSet;
    aFieldName = it->DataFieldName;
    return true;
}

// Reads a field under the report's null rule, not the dataset's. A closed dataset is opened as a
// side effect and stays open.
Variant TDQDictionary::CachedItemValue(TDQDataset *ds, const QString &aFieldName)
{
    if (!ds)
        return Variant::Null();
    if (!ds->Active())
        ds->Open();
    // The data set's own null rule comes back however the read ends.
    const bool savedNulls = ds->ConvertNulls();
    TScopeExit restore([ds, savedNulls] { ds->SetConvertNulls(savedNulls); });
    TDQCustomReport *report = Report(FParentReport);
    ds->SetConvertNulls(report ? report->ConvertNulls() : savedNulls);
    return ds->GetFieldValue(aFieldName);
}

// Searches from the cheapest cache to the dearest: recent names, then names in the exact spelling,
// then FCache, which needs a TCmpName built from the text. The pointer returned is good only until
// a cache changes, so callers copy what they need at once.
const TDQCacheItem *TDQDictionary::FindCached(const QString &aName)
{
    if (const TDQCacheItem *recent = FRecentCache.Find(aName))
        return recent;
    const auto exact = FExactCache.constFind(aName);
    if (exact != FExactCache.constEnd()) {
        FRecentCache.Remember(aName, *exact);
        return &*exact;
    }
    const auto it = FCache.constFind(TCmpName(aName));
    if (it == FCache.constEnd())
        return nullptr;
    // Clearing the whole spelling cache at 4096 entries bounds its size; the entries are copied
    // again from FCache when next asked for.
    if (FExactCache.size() >= 4096)
        FExactCache.clear();
    return &*FExactCache.insert(aName, *it);
}

// False means that the name is no cached field. A field that holds null gives true with a null
// value.
bool TDQDictionary::CachedValue(const QString &aVariableName, Variant &aValue)
{
    const TDQCacheItem *item = FindCached(aVariableName);
    if (!item)
        return false;
    // Copies: reading the field may run code that changes the caches.
    TDQDataset *ds = item->DataSet;
    const QString field = item->DataFieldName;
    aValue = CachedItemValue(ds, field);
    return true;
}

// A cached field wins over the dictionary's own variable, that over a shared variable, and that
// over one of the report's own. A name found in none of them gives null.
Variant TDQDictionary::GetValue(const QString &aVariableName)
{
    const auto it = FCache.constFind(TCmpName(aVariableName));
    if (it != FCache.constEnd()) {
        // Copied before the read, which may open the dataset and run code that changes the cache.
        const QString field = it->DataFieldName;
        return CachedItemValue(it->DataSet, field);
    }

    const int index = FVariables->IndexOfName(aVariableName);
    if (index < 0) {
        const int global = DQVariables()->IndexOfName(aVariableName);
        if (global >= 0)
            return DQVariables()->GetItem(global)->Value();
        TDQVariables *own = FParentReport ? FParentReport->ReportVariables() : nullptr;
        const int local = own ? own->IndexOfName(aVariableName) : -1;
        return local >= 0 ? own->GetItem(local)->Value() : Variant::Null();
    }

    TDQVariableItem *item = FVariables->GetItem(index);
    const Variant value = item->Value();
    // Constant text, non-expressions, non-text values and empty text are returned as stored; only
    // the rest goes to the parser.
    if (item->IsConstString() || !item->IsExpression() || !value.IsString() || value.AsString().isEmpty())
        return value;
    return Evaluate(item->Name(), value);
}

bool TDQDictionary::DatasetEnabled(const QString &aName) const
{
    const QString upper = aName.toUpper();
    for (int i = 0; i < FDisabledDatasets->Count(); ++i) {
        const QString entry = FDisabledDatasets->Strings(i);
        // An entry ending in a star disables by prefix without regard to case: "tmp*" covers
        // TmpOrders, and "*" alone covers every dataset.
        if (entry.endsWith(u'*') && upper.startsWith(entry.chopped(1).toUpper()))
            return false;
        if (DQCmp(entry, aName))
            return false;
    }
    return true;
}

// Splits at the last dot outside quotes, so Mod.Orders."Unit.Price" gives Mod.Orders and
// Unit.Price. Without such a dot both results keep what they held, so callers pass in empty
// strings to recognise that case.
void TDQDictionary::ExtractFieldName(const QString &aText, QString &aDataSetName, QString &aFieldName)
{
    bool quoted = false;
    for (qsizetype i = aText.size() - 1; i >= 0; --i) {
        const QChar c = aText[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == u'.' && !quoted) {
            aDataSetName = aText.left(i);
            aFieldName = DQRemoveQuotes(aText.mid(i + 1).left(MaxFieldName));
            return;
        }
    }
}

// Turns a shown dataset name back into the real one. A trailing part in brackets is cut off, so
// "Orders (Main)" gives Orders when no alias matches; the alias comparison itself uses the full
// name as given. The first matching alias wins.
QString TDQDictionary::GetRealDataSetName(const QString &aDataSetName) const
{
    const qsizetype cut = aDataSetName.indexOf(QStringLiteral(" ("));
    const QString result = cut < 0 ? aDataSetName : aDataSetName.left(cut);
    if (result.isEmpty())
        return result;
    for (int i = 0; i < FFieldAliases->Count(); ++i)
        if (DQCmp(VarToStr(FFieldAliases->GetItem(i)->Value()), aDataSetName))
            return FFieldAliases->GetName(i);
    return result;
}

QString TDQDictionary::GetRealFieldName(TDQDataset *aDataSet, const QString &aFieldName) const
{
    QString r = GetRealDataSetName(aFieldName);
    const qsizetype dot = r.lastIndexOf(u'.');
    if (dot >= 0) {
        r = r.mid(dot + 1);
        // Takes off the opening quote and the last character: the eight characters of "CustNo"
        // with its quotes become the six between them.
        if (r.startsWith(u'"'))
            r = r.mid(1, r.size() - 2);
        return r;
    }
    return aDataSet ? aDataSet->GetRealFieldName(r) : r;
}

// ---- lists --------------------------------------------------------------------

void TDQDictionary::GetCategoryList(TStrings *aList)
{
    // Variables and category headers share one list; a name that starts with a space is a header,
    // and the space is not shown.
    aList->Clear();
    auto addHeaders = [aList](TDQVariables *vars) {
        for (int i = 0; i < vars->Count(); ++i) {
            const QString name = vars->GetName(i);
            if (name.startsWith(u' '))
                aList->Add(name.mid(1));
        }
    };
    addHeaders(DQVariables());
    if (FVariables->Count() > 0) {
        bool hasHeader = false;
        for (int i = 0; i < FVariables->Count() && !hasHeader; ++i)
            hasHeader = FVariables->GetName(i).startsWith(u' ');
        // This changes the dictionary and not just the list returned. Variables without a header
        // above them could not be reached through GetVariablesList.
        if (!hasHeader)
            FVariables->Insert(0, QStringLiteral(" Category1"), Variant(QString()));
    }
    addHeaders(FVariables.get());
}

void TDQDictionary::GetVariablesList(const QString &aCategory, TStrings *aList)
{
    aList->Clear();
    for (TDQVariables *vars : {DQVariables(), FVariables.get()}) {
        int i = 0;
        // If the category is missing, i ends at the count and the next loop does not run.
        while (i < vars->Count() && !DQCmp(vars->GetName(i), u' ' + aCategory))
            ++i;
        // Starts after the header and ends at the next header or an empty name. In the list "
        // Sales", "a", "b", " Other", "c" the category Sales gives a and b.
        for (++i; i < vars->Count(); ++i) {
            const QString name = vars->GetName(i);
            if (name.isEmpty() || name.startsWith(u' '))
                break;
            aList->Add(name);
        }
    }
}

// Gives the shared variables that stand before the first category header. It appends to aList and
// does not clear it.
void TDQDictionary::GetDQVariablsList(TStrings *aList)
{
    TDQVariables *vars = DQVariables();
    for (int i = 0; i < vars->Count(); ++i) {
        const QString name = vars->GetName(i);
        if (name.startsWith(u' '))
            break;
        aList->Add(name);
    }
}

// Collects the dataset names to offer, filters them and returns them sorted. With aAllDataSet the
// alias-named datasets are not gathered and the enabled list is not applied, but disabled datasets
// are left out in both cases.
void TDQDictionary::GetDataSets(TStrings *aList, TDQVariables *aAliases, bool aAllDataSet)
{
    TDQCustomReport *report = Report(FParentReport);
    TStringList names;
    DQGetComponents(report ? report->Owner() : nullptr, TDQDataset::StaticClass(), &names, nullptr);
    if (!aAllDataSet && report) {
        for (TObject *o : DQDataSetList()) {
            auto *ds = dynamic_cast<TDQDataset *>(o);
            if (!ds || ds->AliasName().isEmpty())
                continue;
            // A dataset of this report: owned, directly or further up, by it.
            for (TComponent *c = ds->Owner(); c; c = c->Owner()) {
                if (c == report) {
                    names.Add(ds->AliasName());
                    break;
                }
            }
        }
    }
    // Runs from the end because entries are deleted on the way.
    for (int i = names.Count() - 1; i >= 0; --i) {
        const QString name = names.Strings(i);
        if (!DatasetEnabled(name)) {
            names.Delete(i);
            continue;
        }
        QString shown = name;
        if (aAliases && aAliases->Count() > 0) {
            // When aliases are given, they also choose: a dataset without an entry is left out,
            // one with an empty alias keeps its name, and one with an alias is shown under it.
            const int a = aAliases->IndexOfName(name);
            if (a < 0) {
                names.Delete(i);
                continue;
            }
            const QString alias = VarToStr(aAliases->GetItem(a)->Value());
            if (!alias.isEmpty()) {
                shown = alias;
                names.SetStrings(i, alias);
            }
        }
        // Compares the shown name, so the enabled list has to hold aliases where there are any. An
        // empty enabled list sets no limit.
        if (!aAllDataSet && FEnabledDatasets->Count() > 0 && FEnabledDatasets->IndexOf(shown) < 0)
            names.Delete(i);
    }
    names.Sort();
    aList->Assign(&names);
}

// Lists the fields under their shown names. The data dictionary renames first, then the dictionary
// aliases and the dataset's own alias list apply, each of which can also hide fields. An unknown
// dataset leaves the list empty.
void TDQDictionary::GetDataSetFields(const QString &aDataSetName, TStrings *aList, TDQVariables *aAliases)
{
    aList->Clear();
    TDQCustomReport *report = Report(FParentReport);
    QString realName;
    TDQDataset *ds = FindDataSet(aDataSetName, report ? report->Owner() : nullptr, realName);
    if (!ds)
        return;
    TStringList fields;
    ds->GetFieldsList(&fields);
    TDQDataDictionary *dd = FParentReport ? FParentReport->ReportDataDictionary() : nullptr;
    if (!ds->DictionaryKey().isEmpty() && dd)
        dd->GetVirtualFieldsName(ds->DictionaryKey(), &fields);

    // Per field: its name, and the display name an alias entry gives it
    // (which wins over the dataset's own alias list).
    struct Field
    {
        QString Name;
        QString Display;
    };
    QList<Field> list;
    for (int i = 0; i < fields.Count(); ++i)
        list.append(Field{fields.Strings(i), QString()});
    if (aAliases && aAliases->Count() > 0) {
        for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
            // The key has the same form that AddField writes. A field without an entry stays as it
            // is, while an entry with an empty value hides the field.
            const int a = aAliases->IndexOfName(realName + QStringLiteral(".\"") + list[i].Name + u'"');
            if (a < 0)
                continue;
            const QString alias = VarToStr(aAliases->GetItem(a)->Value());
            if (alias.isEmpty())
                list.removeAt(i);
            else
                list[i].Display = alias;
        }
    }
    TStrings *own = ds->FieldAlias();
    if (own && own->Count() > 0) {
        for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
            // Looks up Name and not Display, which is why the two are kept apart. Once the dataset
            // has a list of its own, a field missing from it is hidden, and so is one whose alias
            // is empty or starts with a minus.
            const int k = own->IndexOfName(list[i].Name);
            if (k < 0) {
                list.removeAt(i);
                continue;
            }
            const QString alias = Trim(own->ValueFromIndex(k));
            if (alias.isEmpty() || alias.startsWith(u'-'))
                list.removeAt(i);
            else
                list[i].Name = alias;
        }
    }
    TStringList sorted;
    for (const Field &f : list)
        sorted.Add(f.Display.isEmpty() ? f.Name : f.Display);
    sorted.Sort();
    aList->Assign(&sorted);
}

// Tries the component name as given, then the resolved one, then alias names in the same order.
// aRealDataSetName gets the alias name of the dataset found, or its component name if it has none;
// when nothing is found it keeps the name asked for.
TDQDataset *TDQDictionary::FindDataSet(const QString &aDataSetName, TComponent *aOwner, QString &aRealDataSetName)
{
    aRealDataSetName = aDataSetName;
    auto lookup = [aOwner](const QString &name) -> TDQDataset * {
        // A class that cannot be found counts as no match, so the search goes on to the alias
        // names.
        try {
            return dynamic_cast<TDQDataset *>(DQFindComponent(aOwner, name));
        } catch (const EClassNotFound &) {
            return nullptr;
        }
    };
    TDQDataset *ds = lookup(aDataSetName);
    const QString real = ds ? QString() : GetRealDataSetName(aDataSetName);
    if (!ds)
        ds = lookup(real);
    // By alias name: the name as given, then the name a dictionary alias
    // resolves it to (a data set with an alias name of its own is listed
    // under a dictionary alias of that alias name).
    QStringList aliasNames{aDataSetName};
    if (!ds && !DQCmp(real, aDataSetName))
        aliasNames << real;
    const bool onlyOwner = FParentReport && FParentReport->OnlyOwnerDataSet();
    for (const QString &name : aliasNames) {
        if (ds || name.isEmpty())
            break;
        for (TObject *o : DQDataSetList()) {
            auto *candidate = dynamic_cast<TDQDataset *>(o);
            if (!candidate || !candidate->Visible() || !DQCmp(candidate->AliasName(), name))
                continue;
            // With this setting a dataset must belong directly to aOwner; one owned further down
            // does not count.
            if (onlyOwner && candidate->Owner() != aOwner)
                continue;
            ds = candidate;
            break;
        }
    }
    if (ds)
        aRealDataSetName = ds->AliasName().isEmpty() ? ds->Name() : ds->AliasName();
    return ds;
}

// Keeps the dataset's alias in the same list as the field aliases: the real name is the key and
// the shown name the value, which GetRealDataSetName searches in reverse.
void TDQDictionary::AddDataSet(const QString &aDataSetName, const QString &aDisplayName)
{
    FFieldAliases->SetVariable(aDataSetName, Variant(aDisplayName));
}

// The quoted form Orders."CustNo" is what AliasField splits and GetDataSetFields looks up, so it
// must stay the same in all three.
void TDQDictionary::AddField(const QString &aDataSetName, const QString &aFieldName, const QString &aDisplayName)
{
    FFieldAliases->SetVariable(aDataSetName + QStringLiteral(".\"") + aFieldName + u'"', Variant(aDisplayName));
}

// ---- files ----------------------------------------------------------------------

void TDQDictionary::SaveToStream(TStream *aStream)
{
    // ReadStream takes the parts in this same order. The disabled datasets are not stored.
    DQWriteWord(aStream, DQDictionaryVersion);
    DQWriteString(aStream, DQDictionaryMagic());
    WriteList(aStream, FVariables.get());
    WriteList(aStream, FFieldAliases.get());
    DQWriteUnicodeMemo(aStream, FEnabledDatasets.get());
}

void TDQDictionary::ReadStream(TStream *aStream, bool aMerge)
{
    const uint16_t version = At(aStream, QStringLiteral("version"), [&] { return DQReadWord(aStream); });
    // A file mark that cannot even be read is as foreign as a wrong one.
    QString magic;
    try {
        magic = DQReadString(aStream);
    } catch (const EReadError &) {
    }
    if (magic != DQDictionaryMagic())
        throw EDQDictionaryError(QString::fromUtf8("不是Dovetailquire数据字典文件!"));
    if (version > DQDictionaryVersion)
        throw EDQDictionaryError(QStringLiteral("Dictionary version %1 is newer than this program reads (%2)")
                                     .arg(version)
                                     .arg(DQDictionaryVersion));
    // Everything is read before anything changes: a damaged stream leaves
    // the dictionary as it was.
    const QList<StoredEntry> variables = ReadList(aStream, version);
    const QList<StoredEntry> aliases = ReadList(aStream, version);
    QStringList enabled;
    const bool hasEnabled = version >= 69;
    if (hasEnabled)
        At(aStream, QStringLiteral("enabled datasets"), [&] { DQReadUnicodeMemo(aStream, enabled); });
    // A merge keeps the present entries and adds to them. The caches are cleared in both cases,
    // since the new entries can change what a cached name refers to.
    if (!aMerge)
        Clear();
    ClearCache();
    FStoredVersion = version;
    ApplyList(FVariables.get(), variables, true);
    ApplyList(FFieldAliases.get(), aliases, false);
    // The enabled list is replaced even in a merge. Streams before version 69 hold none, and
    // merging one leaves the present list alone.
    if (hasEnabled) {
        FEnabledDatasets->Clear();
        for (const QString &s : enabled)
            FEnabledDatasets->Add(s);
    }
}

// Turns a failed read into a false result, keeps its message in FLastError, and reports it to the
// report and in a message box. A failed load also empties the dictionary, although ReadStream left
// it alone; a failed merge keeps it.
bool TDQDictionary::ReadChecked(TStream *aStream, bool aMerge)
{
    FLastError.clear();
    try {
        ReadStream(aStream, aMerge);
        return true;
    } catch (const Exception &e) {
        FLastError = e.Message();
    }
    if (!aMerge)
        Clear();
    if (TDQCustomReport *report = Report(FParentReport))
        report->DoError(FLastError);
    DQDictionaryMessage(FLastError);
    return false;
}

bool TDQDictionary::LoadFromStream(TStream *aStream) { return ReadChecked(aStream, false); }
bool TDQDictionary::MergeFromStream(TStream *aStream) { return ReadChecked(aStream, true); }

QByteArray TDQDictionary::SaveToBlobField()
{
    TMemoryStream stream;
    SaveToStream(&stream);
    return stream.Bytes();
}

bool TDQDictionary::LoadFromBlobField(const QByteArray &aBytes)
{
    TMemoryStream stream;
    stream.WriteBuffer(aBytes.constData(), aBytes.size());
    // Writing left the position at the end, and reading has to start from the beginning.
    stream.SetPosition(0);
    return LoadFromStream(&stream);
}

namespace {

// Only a name without a suffix is extended: "sales" becomes "sales.dqd", while "sales.dat" stays.
QString WithExtension(const QString &aFileName)
{
    return QFileInfo(aFileName).suffix().isEmpty() ? aFileName + QStringLiteral(".dqd") : aFileName;
}

} // namespace

// An empty name or a missing file gives false without a message; a file with unreadable contents
// also gives false, but after the message box of ReadChecked.
bool TDQDictionary::LoadFromFile(const QString &aFileName)
{
    if (aFileName.isEmpty())
        return false;
    const QString name = WithExtension(aFileName);
    if (!QFileInfo::exists(name))
        return false;
    TMemoryStream stream;
    stream.LoadFromFile(name);
    return LoadFromStream(&stream);
}

void TDQDictionary::SaveToFile(const QString &aFileName)
{
    // The contents are built in memory first, so an error while writing them out leaves an
    // existing file untouched.
    TMemoryStream stream;
    SaveToStream(&stream);
    stream.SaveToFile(WithExtension(aFileName));
}

bool TDQDictionary::MergeFromFile(const QString &aFileName)
{
    if (aFileName.isEmpty())
        return false;
    QString name = aFileName;
    // Unlike LoadFromFile, a file with exactly the given name wins, and the extension is tried
    // only when there is none.
    if (!QFileInfo::exists(name) && QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".dqd");
    if (!QFileInfo::exists(name))
        return false;
    TMemoryStream stream;
    stream.LoadFromFile(name);
    return MergeFromStream(&stream);
}

// ---------------------------------------------------------------------------

void TDQFieldFieldNames::Assign(TPersistent *Source)
{
    if (auto *src = dynamic_cast<TDQFieldFieldNames *>(Source)) {
        FTableName = src->FTableName;
        FFieldName = src->FFieldName;
        FFieldAlias = src->FFieldAlias;
        // Both objects then refer to the same dataset; the dataset itself is not copied. A source
        // of another class goes to the base method.
        FDataSet = src->FDataSet.Get();
        return;
    }
    TPersistent::Assign(Source);
}

TDQDataDictionary::TDQDataDictionary(TComponent *AOwner)
    : TComponent(AOwner), FFieldFieldNames(std::make_unique<TDQFieldFieldNames>())
{
}

TDQDataDictionary::~TDQDataDictionary() = default;

// Searches the mapping table row by row for the key and the alias, ignoring case, and stops at the
// first match. The table's current row moves and is not put back, and RealName stays untouched
// when nothing matches.
bool TDQDataDictionary::GetRealFieldName(const QString &aKey, const QString &aFieldName, QString &RealName)
{
    TDQDataset *table = FFieldFieldNames->DataSet();
    if (!table)
        return false;
    const TDQFieldFieldNames &cols = *FFieldFieldNames;
    for (table->First(); !table->Eof(); table->Next()) {
        if (VarToStr(table->GetFieldValue(cols.TableName())).compare(aKey, Qt::CaseInsensitive) == 0 &&
            VarToStr(table->GetFieldValue(cols.FieldAlias())).compare(aFieldName, Qt::CaseInsensitive) == 0) {
            RealName = VarToStr(table->GetFieldValue(cols.FieldName()));
            return true;
        }
    }
    return false;
}

// Replaces each field name in the list by its alias from the mapping table and leaves names
// without a row as they are. The table is read from the start for every name, so the cost grows
// with names times rows. Unlike GetRealFieldName, the comparison respects case.
void TDQDataDictionary::GetVirtualFieldsName(const QString &aKey, TStrings *aList)
{
    TDQDataset *table = FFieldFieldNames->DataSet();
    if (!table)
        return;
    if (!table->Active())
        table->Open();
    const TDQFieldFieldNames &cols = *FFieldFieldNames;
    for (int i = 0; i < aList->Count(); ++i) {
        for (table->First(); !table->Eof(); table->Next()) {
            if (VarToStr(table->GetFieldValue(cols.TableName())) == aKey &&
                VarToStr(table->GetFieldValue(cols.FieldName())) == aList->Strings(i)) {
                aList->SetStrings(i, VarToStr(table->GetFieldValue(cols.FieldAlias())));
                // Without this the loop would go on with the alias just stored and could match it
                // against a later row.
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------

void DQCompressStream(TStream *aSource, TStream *aDest, TZCompressionLevel aLevel)
{
    // The whole source is packed, wherever its position was; the count of 0 below asks for all of
    // it.
    aSource->SetPosition(0);
    TZCompressionStream z(aDest, aLevel);
    z.CopyFrom(aSource, 0);
}

// Unpacks in pieces, because the unpacked size is not known beforehand. The data goes to the
// current position of aDest, which is neither cleared before nor rewound after, so a caller that
// reads it next has to set the position.
void DQDeCompressStream(TStream *aSource, TMemoryStream *aDest)
{
    aSource->SetPosition(0);
    TZDecompressionStream z(aSource);
    char buffer[16384];
    for (;;) {
        const int64_t n = z.Read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        aDest->Write(buffer, n);
    }
}
