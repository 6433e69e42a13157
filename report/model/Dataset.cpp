/*
 * Steps through records under an optional count limit, turns the names used in expressions into
 * field names, and passes values and blobs on to their readers. A user data set gets its data from
 * events: Init opens a period of use, the first lookup in it asks for the field names, and later
 * lookups reuse the answers until Exit or the next Init drops them. Value and text reads go
 * through that lookup first, then call the event with the name found. Blob values pass through a
 * memory stream, where a leading header is skipped before loading.
 */
#include "report/model/Dataset.h"

#include <QtEndian>
#include <typeinfo>

#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Picture.h"

namespace {

// The names stand in the order of the enum, so the default of 0 published below means dqrbFirst.
const TTypeInfo *RangeBeginType()
{
    return EnumTypeInfo(QStringLiteral("TDQRangeBegin"),
                        {QStringLiteral("dqrbFirst"), QStringLiteral("dqrbCurrent"), QStringLiteral("dqrbDefault")});
}

const TTypeInfo *RangeEndType()
{
    return EnumTypeInfo(QStringLiteral("TDQRangeEnd"), {QStringLiteral("dqreLast"), QStringLiteral("dqreCurrent"),
                                                        QStringLiteral("dqreCount"), QStringLiteral("dqreDefault")});
}

} // namespace

// The list mirrors the C++ event: pfVar marks the parameter through which a handler gives back its
// answer, pfConst the one it just reads.
const TTypeInfo *DQGetFieldValueEventType()
{
    return MethodTypeInfo(QStringLiteral("TDQUserDatasetOnGetFieldValue"),
                          {{QStringLiteral("Sender"), 0, QStringLiteral("TDQDataset")},
                           {QStringLiteral("FieldName"), pfConst, QStringLiteral("String")},
                           {QStringLiteral("Value"), pfVar, QStringLiteral("Variant")}});
}

namespace {

const TTypeInfo *GetFieldDisplayTextType()
{
    return MethodTypeInfo(QStringLiteral("TDQUserDatasetOnGetFieldDisplayText"),
                          {{QStringLiteral("Sender"), 0, QStringLiteral("TDQDataset")},
                           {QStringLiteral("FieldName"), pfConst, QStringLiteral("String")},
                           {QStringLiteral("Text"), pfVar, QStringLiteral("WideString")}});
}

const TTypeInfo *GetFieldsListType()
{
    return MethodTypeInfo(QStringLiteral("TDQUserDatasetOnGetFieldsList"),
                          {{QStringLiteral("Sender"), 0, QStringLiteral("TDQDataset")},
                           {QStringLiteral("FieldNames"), 0, QStringLiteral("TStrings")}});
}

} // namespace

const TTypeInfo *DQCheckEOFEventType()
{
    return MethodTypeInfo(QStringLiteral("TDQCheckEOFEvent"), {{QStringLiteral("Sender"), 0, QStringLiteral("TObject")},
                                                              {QStringLiteral("Eof"), pfVar, QStringLiteral("Boolean")}});
}

// An event field declared by the base class, published here.
#define DQ_INHERITED_EVENT(Name, Type, Field)                                                  \
    b.Method(                                                                                  \
        Name, Type, [](Self &o) { return o.Field.Method(); },                                  \
        [](Self &o, const TMethod &m) { o.Field = m; })

// These defaults must agree with the initial values of the fields in the class, where 0 is also
// the first member of both range enums.
DQ_BEGIN_CLASS(TDQDataset)
    b.Bool("Visible", &Self::Visible, &Self::SetVisible, true);
    b.Str("AliasName", &Self::AliasName, &Self::SetAliasName);
    b.Obj("FieldAlias", TStrings::StaticClass(), &Self::FieldAlias, &Self::SetFieldAlias);
    b.Str("DictionaryKey", &Self::DictionaryKey, &Self::SetDictionaryKey);
    b.Ord("RangeBegin", RangeBeginType(), &Self::RangeBegin, &Self::SetRangeBegin, 0);
    b.Ord("RangeEnd", RangeEndType(), &Self::RangeEnd, &Self::SetRangeEnd, 0);
    b.Int("RangeEndCount", &Self::RangeEndCount, &Self::SetRangeEndCount, 0);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQUserDataset)
    DQ_INHERITED_EVENT("OnCheckEOF", DQCheckEOFEventType(), FOnCheckEOF);
    DQ_INHERITED_EVENT("OnInit", TypeInfoNotifyEvent(), FOnInit);
    DQ_INHERITED_EVENT("OnFirst", TypeInfoNotifyEvent(), FOnFirst);
    DQ_INHERITED_EVENT("OnNext", TypeInfoNotifyEvent(), FOnNext);
    DQ_INHERITED_EVENT("OnPrior", TypeInfoNotifyEvent(), FOnPrior);
    DQ_INHERITED_EVENT("OnGetFieldDisplayText", GetFieldDisplayTextType(), FOnGetFieldDisplayText);
    DQ_INHERITED_EVENT("OnGetFieldValue", DQGetFieldValueEventType(), FOnGetFieldValue);
    DQ_INHERITED_EVENT("OnGetFieldsList", GetFieldsListType(), FOnGetFieldsList);
DQ_END_CLASS

TDQDataset::TDQDataset(TComponent *AOwner) : TDQComponent(AOwner), FFieldAlias(std::make_unique<TStringList>())
{
    DQDataSetList().append(this);
}

// Without this the global list would keep a pointer to a destroyed data set.
TDQDataset::~TDQDataset() { DQDataSetList().removeAll(this); }

void TDQDataset::First()
{
    // Reset before the event, so a handler that reads RecordNo already sees 0.
    FRecordNo = 0;
    FOnFirst(this);
}

// The number goes up even when the event is held back, because Eof tests it. With a count of 3,
// the calls that reach 1 and 2 raise OnNext; the one that reaches 3 does not, and Eof is then
// true. Records 0, 1 and 2 have been read.
void TDQDataset::Next()
{
    ++FRecordNo;
    if (!(FRangeEnd == dqreCount && FRecordNo >= FRangeEndCount))
        FOnNext(this);
}

void TDQDataset::Prior()
{
    // Stepping back also gives room under the count limit again: from 3 of 3 this returns to 2,
    // and the count no longer ends the range.
    --FRecordNo;
    FOnPrior(this);
}

bool TDQDataset::Eof()
{
    // The count gives the first answer and the handler receives it by reference, so it can turn it
    // either way. A count of 0 with dqreCount ends the range before the first record.
    bool eof = FRangeEnd == dqreCount && FRecordNo >= FRangeEndCount;
    FOnCheckEOF(this, eof);
    return eof;
}

// The first matching line wins, in any letter case. With "CUST_NO=Customer", the name "customer"
// gives "CUST_NO". The alias is trimmed but the field part is returned exactly as written, and
// aField is left alone when nothing matches.
bool TDQDataset::AliasedField(const QString &aName, QString &aField) const
{
    for (int i = 0; i < FFieldAlias->Count(); ++i) {
        const QString line = FFieldAlias->Strings(i);
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        if (AnsiCompareText(Trim(line.mid(eq + 1)), aName) == 0) {
            aField = line.left(eq);
            return true;
        }
    }
    return false;
}

// Aliases are tried before the field list, so an alias can hide a real field of the same name. A
// match in the list returns the caller's own spelling, not the listed one; an empty result means
// the name is unknown.
QString TDQDataset::FindField(const QString &aName)
{
    if (aName.isEmpty())
        return QString();
    QString field;
    if (AliasedField(aName, field))
        return field;
    TStringList fields;
    GetFieldsList(&fields);
    for (int i = 0; i < fields.Count(); ++i)
        if (AnsiCompareText(fields.Strings(i), aName) == 0)
            return aName;
    return QString();
}

void TDQDataset::SetScriptFilter(const QString &)
{
    throw Exception(QStringLiteral("The data set \"%1\" takes no filter").arg(Name()));
}

bool TDQDataset::FieldIsNull(const QString &aName)
{
    // Stays false unless the handler sets it. The handler gets the resolved name, not the alias.
    bool result = false;
    const QString real = GetRealFieldName(aName);
    FOnGetFieldIsNull(real, result);
    return result;
}

bool TDQDataset::IsBlobField(const QString &aName)
{
    bool result = false;
    const QString real = GetRealFieldName(aName);
    FOnGetIsBlobField(real, result);
    return result;
}

// ---------------------------------------------------------------------------

TDQUserDataset::TDQUserDataset(TComponent *AOwner) : TDQDataset(AOwner), FFieldList(std::make_unique<TStringList>()) {}
TDQUserDataset::~TDQUserDataset() = default;

// The old answers are dropped before the base class raises OnInit, so a handler that looks up a
// field there starts a fresh list.
void TDQUserDataset::Init()
{
    FInUse = true;
    FUsedFieldsKnown = false;
    ForgetFoundFields();
    TDQDataset::Init();
}

void TDQUserDataset::Exit()
{
    FInUse = false;
    FUsedFieldsKnown = false;
    FUsedFields.Clear();
    ForgetFoundFields();
    TDQDataset::Exit();
}

void TDQUserDataset::ForgetFoundFields()
{
    FFoundFields.clear();
    FRecentFields.Clear();
}

QString TDQUserDataset::FindField(const QString &aName)
{
    if (aName.isEmpty())
        return QString();
    // While in use without alias lines or a fixed list, the answer rests
    // on the names handed out at the start alone.
    const bool memo = FInUse && FFieldAlias->Count() == 0 && FFieldList->Count() == 0;
    // Unknown names are kept as well, as an empty answer, so asking for them again costs no scan.
    // Both stores are keyed by the name as the caller spells it.
    if (memo && FUsedFieldsKnown) {
        if (const TFoundField *recent = FRecentFields.Find(aName))
            return recent->Field;
        const auto it = FFoundFields.constFind(aName);
        if (it != FFoundFields.constEnd()) {
            // Puts the name back among the recent ones, where AnswersAsAsked looks. This leaves
            // FFoundFields untouched, so the iterator stays valid for the return.
            RememberFound(aName, *it);
            return *it;
        }
    }
    QString field;
    if (AliasedField(aName, field))
        return field;
    const TStringList *fields = FFieldList.get();
    if (fields->Count() == 0) {
        // Outside a period of use nothing may be kept, so the base class asks for the list afresh.
        if (!FInUse)
            return TDQDataset::FindField(aName);
        if (!FUsedFieldsKnown) {
            FUsedFields.Clear();
            ForgetFoundFields();
            FOnGetFieldsList(this, &FUsedFields);
            // Set after the event, so a handler that throws leaves the list unknown and it is
            // asked again next time.
            FUsedFieldsKnown = true;
        }
        fields = &FUsedFields;
    }
    const QString found = ListedField(fields, aName);
    // The limit bounds the memory used when expressions produce ever new names; beyond 1024 a new
    // name is still found, by scanning each time.
    if (memo && FFoundFields.size() < 1024) {
        FFoundFields.insert(aName, found);
        RememberFound(aName, found);
    }
    return found;
}

void TDQUserDataset::RememberFound(const QString &aName, const QString &aField)
{
    // An unknown name has an empty answer, which differs from the name, so it is never marked as
    // asked.
    FRecentFields.Remember(aName, TFoundField{aField, aField == aName});
}

// Both passes return aName itself, so a name listed in another letter case still counts as
// answered as asked.
QString TDQUserDataset::ListedField(const TStringList *aFields, const QString &aName) const
{
    // The name as listed is the usual case and needs no case folding.
    for (int i = 0; i < aFields->Count(); ++i)
        if (aFields->Strings(i) == aName)
            return aName;
    for (int i = 0; i < aFields->Count(); ++i)
        if (AnsiCompareText(aFields->Strings(i), aName) == 0)
            return aName;
    return QString();
}

// The exact type is required because a subclass may resolve names differently. The other tests
// repeat the conditions under which FindField keeps answers, so alias lines added during use
// switch this off at once. False only sends the caller to the full lookup.
bool TDQUserDataset::AnswersAsAsked(const QString &aName) const
{
    if (typeid(*this) != typeid(TDQUserDataset) || !FInUse || !FUsedFieldsKnown || FFieldAlias->Count() != 0 ||
        FFieldList->Count() != 0)
        return false;
    const TFoundField *known = FRecentFields.Find(aName);
    return known && known->AsAsked;
}

Variant TDQUserDataset::GetFieldValue(const QString &aName)
{
    Variant value;
    if (AnswersAsAsked(aName)) {
        FOnGetFieldValue(this, aName, value);
        return value;
    }
    // The first read of a name comes this way and stores the answer, so later rows can take the
    // short path above. An unknown name reaches the event as an empty string.
    const QString real = GetRealFieldName(aName);
    FOnGetFieldValue(this, real, value);
    return value;
}

QString TDQUserDataset::GetFieldDisplayText(const QString &aName)
{
    QString text;
    const bool asAsked = AnswersAsAsked(aName);
    const QString real = asAsked ? QString() : GetRealFieldName(aName);
    // A reference avoids copying the name for each row; both strings it may refer to outlive the
    // calls below.
    const QString &field = asAsked ? aName : real;
    // A data set that only hands out values shows them as text. This class
    // itself asks its event with the name found above; a subclass may
    // answer values its own way.
    if (!FOnGetFieldDisplayText) {
        // The original name is passed on, since GetFieldValue does its own lookup.
        if (typeid(*this) != typeid(TDQUserDataset))
            return VarToStr(GetFieldValue(aName));
        Variant value;
        FOnGetFieldValue(this, field, value);
        return VarToStr(value);
    }
    FOnGetFieldDisplayText(this, field, text);
    return text;
}

void TDQUserDataset::GetFieldsList(TStrings *aList)
{
    // A fixed list takes precedence and the event is then not raised.
    if (FFieldList->Count() > 0) {
        aList->Assign(FFieldList.get());
        return;
    }
    FOnGetFieldsList(this, aList);
}

void TDQUserDataset::AssignBlobFieldTo(const QString &aName, TObject *aDest)
{
    if (!FOnGetFieldValue)
        return;
    Variant value;
    FOnGetFieldValue(this, GetRealFieldName(aName), value);
    TMemoryStream ms;
    DQVariantToStream(value, &ms);
    // Leaves the stream just past the header, or at 0 when there is none; loading starts from
    // there.
    const bool skipped = DQSkipBlobHeader(&ms);
    if (ms.Size() > 0)
        DQLoadBlobInto(&ms, aDest, skipped);
}

// ---------------------------------------------------------------------------

void DQVariantToStream(const Variant &aValue, TMemoryStream *aStream)
{
    if (VarIsArray(aValue) && VarArrayDimCount(aValue) == 1) {
        const int32_t lo = VarArrayLowBound(aValue, 1);
        const int32_t hi = VarArrayHighBound(aValue, 1);
        QByteArray bytes;
        bytes.reserve(std::max(0, hi + 1));
        // High bound + 1 bytes, as the array is counted from 0.
        for (int32_t i = std::max(lo, 0); i <= hi; ++i)
            bytes.append(static_cast<char>(VarArrayGet(aValue, {i}).AsInteger()));
        aStream->WriteBuffer(bytes.constData(), bytes.size());
    } else if (aValue.IsString()) {
        // One byte per character, for blobs that arrive as strings. A value that is neither a
        // string nor a one-dimensional array writes nothing.
        const QByteArray bytes = aValue.AsString().toLatin1();
        aStream->WriteBuffer(bytes.constData(), bytes.size());
    }
    aStream->SetPosition(0);
}

bool DQSkipBlobHeader(TMemoryStream *Stream)
{
    Stream->SetPosition(0);
    if (Stream->Size() <= 7)
        return false;
    // Read straight from memory, low byte first, so the position stays 0 when the test fails. A
    // 108-byte stream has a header if it begins 01 00 00 01 64 00 00 00: 1, 256, and 100 bytes to
    // follow.
    const auto *p = reinterpret_cast<const uchar *>(Stream->Memory());
    if (qFromLittleEndian<uint16_t>(p) == 1 && qFromLittleEndian<uint16_t>(p + 2) == 256 &&
        qFromLittleEndian<int32_t>(p + 4) == Stream->Size() - 8) {
        Stream->SetPosition(8);
        return true;
    }
    return false;
}

void DQLoadBlobInto(TMemoryStream *Stream, TObject *Dest, bool HeaderSkipped)
{
    // The picture must already hold a graphic of the right kind, since that graphic does the
    // reading; without one nothing is loaded.
    if (auto *picture = dynamic_cast<TPicture *>(Dest)) {
        if (picture->Graphic())
            picture->Graphic()->LoadFromStream(Stream);
    } else if (auto *stream = dynamic_cast<TStream *>(Dest)) {
        // Copying by chunks begins at the current position, which keeps the skipped header out of
        // the destination.
        if (HeaderSkipped) {
            char chunk[65534];
            for (;;) {
                const int64_t got = Stream->Read(chunk, sizeof chunk);
                if (got <= 0)
                    break;
                stream->WriteBuffer(chunk, got);
            }
        } else {
            Stream->SaveToStream(stream);
        }
        stream->SetPosition(0);
    }
}
