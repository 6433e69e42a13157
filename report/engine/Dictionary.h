#pragma once
// The report dictionary: named variables in categories (constants or
// expressions), display aliases of datasets and fields, the disabled and
// enabled dataset lists and the two caches that make name lookups during a
// build fast. Stored in the dictionary file (.dqd) and, with the same
// layout, as the dictionary block of a template. TDQDataDictionary maps
// field names to display names through a lookup table.
#include <QHash>
#include <QMap>
#include <QString>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/NameCompare.h"
#include "platform/core/Stream.h"
#include "platform/core/Strings.h"
#include "report/model/Dataset.h"
#include "report/model/RecentNames.h"
#include "report/model/Variables.h"
#include "report/model/ZStreams.h"

class IDQReportData;


// A damaged, foreign or newer dictionary.
DQ_DECLARE_EXCEPTION(EDQDictionaryError, Exception)
// A dictionary variable whose expression needs its own value.
DQ_DECLARE_EXCEPTION(EDQDictionaryCycle, EDQDictionaryError)

// Newest dictionary layout; newer files are refused.
constexpr uint16_t DQDictionaryVersion = 69;
// "Dovetailquire Dictionary File 30" and the character 26.
QString DQDictionaryMagic();

struct TDQCacheItem
{
    TObjectRef<TDQDataset> DataSet;
    QString DataFieldName;
};

class TDQDictionary : public TObject
{
    DQ_CLASS(TDQDictionary, TObject)
public:
    explicit TDQDictionary(IDQReportData *aParentReport = nullptr);
    ~TDQDictionary() override;

    void Clear();
    void ClearCache();
    void AddCacheItem(const QString &aName, TDQDataset *aDataSet, const QString &aFieldName);
    void AddExprCacheItem(const QString &aExpr, const QString &aOPZ);
    // Forgets the names found to be no field or variable (a build starts).
    void ForgetNotFields() { FNotFields.clear(); }
    // Drops aliases whose dataset or field no longer exists.
    void Pack1(TDQVariables *aList);
    void Pack() { Pack1(FFieldAliases.get()); }

    // --- lookups during a build -------------------------------------------
    bool IsVariable(const QString &aVariableName);
    // The data set and field a variable was cached with; false when the
    // value cache does not hold the name.
    bool CachedField(const QString &aName, TDQDataset *&aDataSet, QString &aFieldName) const;
    bool IsExpr(const QString &aText) const { return FExprCache.contains(aText); }
    bool OPZExpr(const QString &aText, QString &aOPZ) const;
    bool FieldIsNull(const QString &aName);
    // A dictionary variable's value (its expression evaluated), a cached
    // field's value, or a process-wide or report variable's value. A
    // variable whose expression needs its own value raises
    // EDQDictionaryCycle naming it.
    Variant GetValue(const QString &aVariableName);
    // IsVariable and GetValue in one look-up for a name the value cache
    // holds (the case of every row after the first); false otherwise, and
    // aValue is left alone.
    bool CachedValue(const QString &aVariableName, Variant &aValue);
    // The value cache entry of aName (null without one), valid while
    // CacheStamp stays as it was.
    const TDQCacheItem *CachedItem(const QString &aName) { return FindCached(aName); }
    // Changes whenever the value cache does (an entry added, the cache
    // emptied); never 0, and never the same for two dictionaries.
    uint64_t CacheStamp() const { return FCacheStamp; }
    // What CachedValue gives for an entry of the value cache: the field
    // read with the report's null rule (null without a data set).
    Variant CachedFieldValue(TDQDataset *aDataSet, const QString &aFieldName)
    {
        return CachedItemValue(aDataSet, aFieldName);
    }
    Variant Value(const QString &aVariableName) { return GetValue(aVariableName); }
    bool DatasetEnabled(const QString &aName) const;
    // Splits at the last "." outside double quotes; outputs unchanged when
    // there is none.
    static void ExtractFieldName(const QString &aText, QString &aDataSetName, QString &aFieldName);
    QString GetRealDataSetName(const QString &aDataSetName) const;
    QString RealDataSetName(const QString &aDataSetName) const { return GetRealDataSetName(aDataSetName); }
    QString GetRealFieldName(TDQDataset *aDataSet, const QString &aFieldName) const;
    QString RealFieldName(TDQDataset *aDataSet, const QString &aFieldName) const
    {
        return GetRealFieldName(aDataSet, aFieldName);
    }

    // --- lists for the designer -------------------------------------------
    void GetCategoryList(TStrings *aList);
    void GetVariablesList(const QString &aCategory, TStrings *aList);
    void GetDQVariablsList(TStrings *aList);
    void GetDataSets(TStrings *aList, bool aAllDataSet = false) { GetDataSets(aList, FFieldAliases.get(), aAllDataSet); }
    void GetDataSets(TStrings *aList, TDQVariables *aAliases, bool aAllDataSet);
    void GetDataSetFields(const QString &aDataSet, TStrings *aList)
    {
        GetDataSetFields(aDataSet, aList, FFieldAliases.get());
    }
    void GetDataSetFields(const QString &aDataSetName, TStrings *aList, TDQVariables *aAliases);
    TDQDataset *FindDataSet(const QString &aDataSetName, TComponent *aOwner, QString &aRealDataSetName);
    // Alias entries: a dataset by its name, a field as dataset."field".
    void AddDataSet(const QString &aDataSetName, const QString &aDisplayName);
    void AddField(const QString &aDataSetName, const QString &aFieldName, const QString &aDisplayName);

    // --- files --------------------------------------------------------------
    void SaveToStream(TStream *aStream);
    // Reads the layout at the stream's position, raising EDQDictionaryError
    // ("damaged file at offset N", a foreign magic or a newer version) with
    // the dictionary left as it was. aMerge keeps entries the stream does not
    // hold.
    void ReadStream(TStream *aStream, bool aMerge);
    // Clear, then read. False (the dictionary then empty, the error in
    // LastError, the report's error list and a message box) when the stream
    // cannot be read.
    bool LoadFromStream(TStream *aStream);
    // Reads without clearing; false leaves the dictionary as it was.
    bool MergeFromStream(TStream *aStream);
    bool LoadFromFile(const QString &aFileName);
    // Replaces the file atomically; errors pass to the caller.
    void SaveToFile(const QString &aFileName);
    bool MergeFromFile(const QString &aFileName);
    // The same layout as the bytes of a blob field.
    QByteArray SaveToBlobField();
    bool LoadFromBlobField(const QByteArray &aBytes);
    QString LastError() const { return FLastError; }
    // The version of the layout read last (0 before any read).
    uint16_t StoredVersion() const { return FStoredVersion; }

    TDQVariables *Variables() const { return FVariables.get(); }
    TDQVariables *FieldAliases() const { return FFieldAliases.get(); }
    TStringList *DisabledDatasets() const { return FDisabledDatasets.get(); }
    TStringList *EnabledDatasets() const { return FEnabledDatasets.get(); }
    IDQReportData *ParentReport() const { return FParentReport; }

private:
    bool TryCache(const QString &aName, const QString &aReference, TDQDataset *aDataSet);
    // The value of a cached field (null without a data set).
    Variant CachedItemValue(TDQDataset *aDataSet, const QString &aFieldName);
    // Alias resolution of a field name; the index of the alias entry used or -1.
    int AliasField(const QString &aDataSetName, QString &aFieldName) const;
    Variant Evaluate(const QString &aName, const Variant &aValue);
    bool ReadChecked(TStream *aStream, bool aMerge);

    // Names are looked up without regard to case, expressions exactly.
    // Hashed on the folded name without building it: every field value an
    // expression reads is looked up here.
    QHash<TCmpName, TDQCacheItem> FCache;
    uint64_t FCacheStamp = 0;
    // FCache's entries by the exact spelling they were last asked by: a
    // build asks the same names row after row, and an exact hash needs no
    // case folding. Emptied whenever FCache changes.
    QHash<QString, TDQCacheItem> FExactCache;
    // The latest of those, looked at first; emptied with them.
    TDQRecentNames<TDQCacheItem> FRecentCache;
    // The FCache entry for aName (through FExactCache), null without one.
    const TDQCacheItem *FindCached(const QString &aName);
    // Names IsVariable found to be no field or variable, each with the data
    // set a plain name was looked for in (null for a dotted one). Footer
    // values such as page numbers and totals ask this once per page or
    // group. Kept while the names stamp and the counts of variables and
    // aliases stay as they were when it was filled.
    bool KnownNotField(const QString &aName, const TDQDataset *aDefault);
    void RememberNotField(const QString &aName, const TDQDataset *aDefault);
    QHash<QString, const TDQDataset *> FNotFields;
    uint64_t FNotFieldsStamp = 0;
    int FNotFieldsVariables = -1;
    int FNotFieldsAliases = -1;
    QMap<QString, QString> FExprCache;
    IDQReportData *FParentReport;
    std::unique_ptr<TDQVariables> FVariables;
    std::unique_ptr<TDQVariables> FFieldAliases;
    std::unique_ptr<TStringList> FDisabledDatasets;
    std::unique_ptr<TStringList> FEnabledDatasets;
    // Variables whose expressions are being evaluated (a cycle check).
    QStringList FEvaluating;
    QString FLastError;
    uint16_t FStoredVersion = 0;
};

// Column names of the lookup table of a data dictionary.
class TDQFieldFieldNames : public TPersistent
{
    DQ_CLASS(TDQFieldFieldNames, TPersistent)
public:
    TDQFieldFieldNames() = default;
    void Assign(TPersistent *Source) override;

    QString TableName() const { return FTableName; }
    void SetTableName(const QString &Value) { FTableName = Value; }
    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString &Value) { FFieldName = Value; }
    QString FieldAlias() const { return FFieldAlias; }
    void SetFieldAlias(const QString &Value) { FFieldAlias = Value; }
    TDQDataset *DataSet() const { return FDataSet.Get(); }
    void SetDataSet(TDQDataset *Value) { FDataSet = Value; }

private:
    QString FTableName = QStringLiteral("TableName");
    QString FFieldName = QStringLiteral("FieldName");
    QString FFieldAlias = QStringLiteral("FieldAlias");
    TObjectRef<TDQDataset> FDataSet;
};

// Real field names to display names through a lookup table with the
// columns TableName (a dataset's dictionary key), FieldName and FieldAlias.
class TDQDataDictionary : public TComponent
{
    DQ_CLASS(TDQDataDictionary, TComponent)
public:
    explicit TDQDataDictionary(TComponent *AOwner = nullptr);
    ~TDQDataDictionary() override;

    TDQFieldFieldNames *FieldFieldNames() const { return FFieldFieldNames.get(); }
    void SetFieldFieldNames(TDQFieldFieldNames *Value) { FFieldFieldNames->Assign(Value); }

    // The FieldName of the row with TableName aKey and FieldAlias
    // aFieldName (both without regard to case).
    bool GetRealFieldName(const QString &aKey, const QString &aFieldName, QString &RealName);
    // Every line (a field name) becomes the FieldAlias of its row.
    void GetVirtualFieldsName(const QString &aKey, TStrings *aList);

private:
    std::unique_ptr<TDQFieldFieldNames> FFieldFieldNames;
};

// The whole source through a zlib stream at aLevel into aDest.
void DQCompressStream(TStream *aSource, TStream *aDest, TZCompressionLevel aLevel);
// Everything a zlib stream over the whole source yields, into aDest.
void DQDeCompressStream(TStream *aSource, TMemoryStream *aDest);
