// Unit "Classes": the pointer list, persistent objects, collections, the
// text lists, streams and components, the alignment, shift state,
// duplicate and component state constants, and the notify and help event
// types.
#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "platform/core/Component.h"
#include "platform/core/Lists.h"
#include "platform/core/Stream.h"
#include "platform/core/Strings.h"
#include "report/bindings/Units.h"
#include "report/interp/InterpreterErrors.h"
#include "report/interp/InterpreterExpression.h"
#include "report/interp/ScriptMemory.h"
#include "report/interp/ScriptObjects.h"

namespace DQBind {

// Holds the script bindings of the basic object classes. Small free functions take the native
// object first and turn script values into native calls; BuildClassesUnit lists them in a TUnit,
// and the kit's generated wrappers check the object, convert the arguments and call them. Stream
// transfers share a few byte helpers and one size limit, while component reading and writing goes
// through GuiPart(), which therefore has to be set before a script calls those methods. Objects
// made for a script pass through DQScriptCreated, and moving a component between owners is refused
// unless the script owns it. ClassesSource describes the unit and ClassesUnit keeps one finished
// table.
template <>
struct TEnumRange<TDuplicates>
{
    // The enum conversion tests a script's number against Low..High before the cast, so a write to
    // Duplicates outside these two ends is a range error and never reaches SetDuplicates.
    static constexpr int64_t Low = dupIgnore;
    static constexpr int64_t High = dupError;
};

// Bridges of the unit's two event types.
class TInterpreterClassesEvent : public TInterpreterEvent
{
public:
    using TInterpreterEvent::TInterpreterEvent;
    // Passed to both Handler calls at the end of BuildClassesUnit. The bridge it returns is what
    // the static event functions below receive as Self, which is why they may cast Self to this
    // class without a test.
    static TInterpreterEvent *Create(TInterpreterExpression *AOwner, TObject *AInstance, const QString &AUnitName,
                                     const QString &AFunctionName, const QString &APropName)
    {
        return new TInterpreterClassesEvent(AOwner, AInstance, AUnitName, AFunctionName, APropName);
    }
    // Self is the bridge, not the object that fired the event; that one is Sender. The script
    // function's result is dropped, since the native event gives none back.
    static void NotifyEvent(TObject *Self, TObject *Sender)
    {
        static_cast<TInterpreterClassesEvent *>(Self)->CallFunction(nullptr, {O2V(Sender)});
    }
    // The script function's result is the native result; CallHelp takes
    // back what a var third parameter was left holding.
    static bool HelpEvent(TObject *Self, uint16_t Command, int32_t Data, bool &CallHelp)
    {
        auto *bridge = static_cast<TInterpreterClassesEvent *>(Self);
        // Command travels as a Word value, not as a plain integer. CallHelp goes in with its
        // current value, so a handler that never assigns it leaves the caller's setting as it was.
        const Variant r = bridge->CallFunction(nullptr, {Variant::FromWord(Command), Variant(Data), Variant(CallHelp)});
        const bool result = r.AsBoolean();
        TInterpreterArgs *args = bridge->GetArgs();
        // A script function declared with fewer than three parameters has no third entry to read;
        // CallHelp then keeps the value it came with.
        if (args->Count > 2)
            CallHelp = args->Values[2].AsBoolean();
        return result;
    }
};

namespace {

// Largest byte buffer one stream call moves, and the largest size a
// script may give a stream: beyond them the call is a script error instead
// of an attempt to allocate the memory.
constexpr int64_t MaxScriptStreamBytes = int64_t(256) << 20;

// Only the upper end is tested: 268435456 bytes (256 shifted left by 20) pass, one more raises the
// error. Zero and negative counts go through, so callers deal with those themselves.
void CheckStreamBytes(int64_t Count)
{
    if (Count > MaxScriptStreamBytes)
        throw EStreamError(QStringLiteral("Stream size too large: %1 bytes (at most %2)")
                               .arg(Count)
                               .arg(MaxScriptStreamBytes));
}

// --- Buffers ------------------------------------------------------------------
// What a script value hands a stream as the bytes to write: a number with a
// count up to 8 gives its own bytes lowest first; a byte array its
// elements; a text its UTF-8 bytes. Never more than Count.
QByteArray BufferBytes(const Variant &Buffer, int64_t Count)
{
    QByteArray data;
    // A zero or negative count gives an empty array, whatever the buffer holds; the loops and the
    // left() call below can rely on a positive Count.
    if (Count <= 0)
        return data;
    // Tested before any byte is collected, so an oversized count fails without building the array
    // first.
    CheckStreamBytes(Count);
    if (VarIsArray(Buffer)) {
        // A script array may start at any index, so its own bounds drive the loop. Each element
        // gives its low byte only: 258 goes out as 2. The loop ends at Count even when the array
        // is longer.
        const int32_t lo = VarArrayLowBound(Buffer, 1);
        const int32_t hi = VarArrayHighBound(Buffer, 1);
        for (int32_t i = lo; i <= hi && data.size() < Count; ++i)
            data.append(char(ToInt64(VarArrayGet(Buffer, {i})) & 0xFF));
    } else if (VarIsStr(Buffer)) {
        // The cut counts bytes and not characters, so it may fall inside a character: a text of
        // one two-byte character with Count 1 gives just the first of its bytes.
        data = VarToStr(Buffer).toUtf8().left(qsizetype(Count));
    } else if (Count <= 8) {
        uint64_t v = 0;
        // A floating-point value hands over the bit pattern of its double, not a rounded whole
        // number. Other values go through ToInt64, which raises an error for what it cannot
        // convert.
        if (Buffer.Type() == varDouble || Buffer.Type() == varSingle)
            v = std::bit_cast<uint64_t>(Buffer.AsDouble());
        else
            v = uint64_t(ToInt64(Buffer));
        // The lowest byte comes first: 258 with Count 4 gives the bytes 2, 1, 0, 0.
        for (int64_t i = 0; i < Count; ++i)
            data.append(char((v >> (8 * i)) & 0xFF));
    } else {
        // A number does not have more than 8 bytes to give.
        const uint64_t v = uint64_t(ToInt64(Buffer));
        // The result stays at 8 bytes although Count asked for more. TStream_Write passes on the
        // shorter data, while TStream_WriteBuffer compares the sizes and raises its write error.
        for (int i = 0; i < 8; ++i)
            data.append(char((v >> (8 * i)) & 0xFF));
    }
    return data;
}

// Stores read bytes into a buffer value: with a count up to 8 into the
// number the value holds (the bytes not read keep their value), otherwise
// as a byte array of the bytes read.
void StoreBuffer(Variant &Buffer, const QByteArray &Data, int64_t Count)
{
    // Data must not be longer than Count here: a ninth byte would shift by 64 bits, which C++
    // leaves undefined. ReadAtMost keeps to that. A buffer that holds no ordinal value starts from
    // 0.
    if (Count <= 8) {
        uint64_t v = 0;
        if (VarIsOrdinal(Buffer))
            v = uint64_t(Buffer.AsInt64());
        // Each byte's place is cleared before the new one goes in, so the rest survives. With the
        // buffer at 0x11223344 and the bytes 0xAA, 0xBB read, the result is 0x1122BBAA.
        for (qsizetype i = 0; i < Data.size(); ++i) {
            v &= ~(uint64_t(0xFF) << (8 * i));
            v |= uint64_t(uint8_t(Data[i])) << (8 * i);
        }
        // The stored value is a 64-bit integer, whatever ordinal type the buffer had before.
        Buffer = Variant(int64_t(v));
        return;
    }
    Buffer = TConv<QByteArray>::To(Data);
}

// At most Count bytes from the stream's position, never more than it holds.
QByteArray ReadAtMost(TStream *S, int64_t Count)
{
    if (Count <= 0)
        return {};
    // A position behind the end would make the difference negative; it counts as nothing left.
    const int64_t left = std::max<int64_t>(0, S->Size() - S->Position());
    const int64_t want = std::min(Count, left);
    // The limit applies to the bytes that will really be read, not to the count asked for. Asking
    // for 1000000000 bytes of a stream with 100 left reads 100 and is no error.
    CheckStreamBytes(want);
    QByteArray data(qsizetype(want), '\0');
    const int64_t got = S->Read(data.data(), want);
    // Read may deliver less than asked, or a negative result; the array is cut to what arrived, so
    // no filler zeros are taken for data.
    data.truncate(qsizetype(std::max<int64_t>(0, got)));
    return data;
}

// --- TList ------------------------------------------------------------------------
// Object values go in guarded (and remembered, so that a class cast can
// turn the pointer read back into the object again); anything else as the
// pointer it converts to.
TObject *TList_ObjectItem(const Variant &Item)
{
    TObject *obj = V2O(Item);
    // Called for its effect, not its result: this is the step that remembers the object. Without
    // it a pointer read back from the list could not be cast to its class again.
    O2P(obj);
    return obj;
}
int32_t TList_Add(TList *L, const Variant &Item)
{
    // Add, Insert and the Items setter all make this split, so that an object goes in as TObject *
    // and other values as a bare pointer. A new way of storing items has to do the same.
    if (Item.Type() == varObject())
        return L->Add(TList_ObjectItem(Item));
    return L->Add(V2P(Item));
}
void TList_Clear(TList *L) { L->Clear(); }
void TList_Delete(TList *L, int32_t Index) { L->Delete(Index); }
void TList_Exchange(TList *L, int32_t Index1, int32_t Index2) { L->Exchange(Index1, Index2); }
TList *TList_Expand(TList *L) { return L->Expand(); }
Variant TList_First(TList *L) { return P2V(L->First()); }
// The search compares pointers, so an object value is converted with V2P here and does not need
// the remembering step that storing it does.
int32_t TList_IndexOf(TList *L, const Variant &Item) { return L->IndexOf(V2P(Item)); }
void TList_Insert(TList *L, int32_t Index, const Variant &Item)
{
    if (Item.Type() == varObject())
        L->Insert(Index, TList_ObjectItem(Item));
    else
        L->Insert(Index, V2P(Item));
}
Variant TList_Last(TList *L) { return P2V(L->Last()); }
void TList_Move(TList *L, int32_t CurIndex, int32_t NewIndex) { L->Move(CurIndex, NewIndex); }
int32_t TList_Remove(TList *L, const Variant &Item) { return L->Remove(V2P(Item)); }
void TList_Pack(TList *L) { L->Pack(); }
int32_t TList_Read_Capacity(TList *L) { return L->Capacity(); }
void TList_Write_Capacity(TList *L, int32_t V) { L->SetCapacity(V); }
int32_t TList_Read_Count(TList *L) { return L->Count(); }
void TList_Write_Count(TList *L, int32_t V) { L->SetCount(V); }
Variant TList_Read_Items(TList *L, int32_t Index) { return P2V(L->Items(Index)); }
void TList_Write_Items(TList *L, int32_t Index, const Variant &Item)
{
    if (Item.Type() == varObject())
        L->SetItems(Index, TList_ObjectItem(Item));
    else
        L->SetItems(Index, V2P(Item));
}
Variant TList_Read_List(TList *L) { return P2V(const_cast<void *>(L->List())); }

// --- TPersistent ----------------------------------------------------------------------
void TPersistent_Assign(TPersistent *P, TPersistent *Source) { P->Assign(Source); }
QString TPersistent_GetNamePath(TPersistent *P) { return P->GetNamePath(); }

// --- TCollectionItem ------------------------------------------------------------------
// An item of the collection's own item class, added to it; without a
// collection a plain item that the script owns.
void TCollectionItem_Create(Variant &Value, TInterpreterArgs &Args)
{
    // A nil argument passes the check and gives a null pointer, which selects the loose item
    // below; an object of another class is a typecast error.
    auto *coll = static_cast<TCollection *>(CheckedObject(Args.Values[0], TCollection::StaticClass()));
    // Only the loose item is handed to the script's ownership. One made by Add already belongs to
    // its collection and must not get a second owner.
    Value = coll ? O2V(coll->Add()) : O2V(DQScriptCreated(new TCollectionItem()));
}
TCollection *TCollectionItem_Read_Collection(TCollectionItem *I) { return I->Collection(); }
void TCollectionItem_Write_Collection(TCollectionItem *I, TCollection *V) { I->SetCollection(V); }
int32_t TCollectionItem_Read_ID(TCollectionItem *I) { return I->ID(); }
int32_t TCollectionItem_Read_Index(TCollectionItem *I) { return I->Index(); }
void TCollectionItem_Write_Index(TCollectionItem *I, int32_t V) { I->SetIndex(V); }
QString TCollectionItem_Read_DisplayName(TCollectionItem *I) { return I->DisplayName(); }
void TCollectionItem_Write_DisplayName(TCollectionItem *I, const QString &V) { I->SetDisplayName(V); }

// --- TCollection --------------------------------------------------------------------
// ItemClass: a class value (or an object, standing for its class) of
// TCollectionItem or a descendant; nil means TCollectionItem.
void TCollection_Create(Variant &Value, TInterpreterArgs &Args)
{
    const Variant &arg = Args.Values[0];
    const VarType t = arg.Type();
    // Numbers, texts and other kinds are refused before V2C sees them. The empty, null and pointer
    // kinds are let through because nil may arrive in any of these forms.
    if (t != varClass() && t != varObject() && t != varEmpty && t != varNull && t != varPointer())
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    TClass cls = V2C(arg);
    Value = O2V(DQScriptCreated(new TCollection(cls)));
}
TCollectionItem *TCollection_Add(TCollection *C) { return C->Add(); }
void TCollection_Assign(TCollection *C, TPersistent *Source) { C->Assign(Source); }
void TCollection_BeginUpdate(TCollection *C) { C->BeginUpdate(); }
void TCollection_Clear(TCollection *C) { C->Clear(); }
void TCollection_EndUpdate(TCollection *C) { C->EndUpdate(); }
TCollectionItem *TCollection_FindItemID(TCollection *C, int32_t ID) { return C->FindItemID(ID); }
int32_t TCollection_Read_Count(TCollection *C) { return C->Count(); }
// A class value: handed back to TCollection.Create it serves again.
TClass TCollection_Read_ItemClass(TCollection *C) { return C->ItemClass(); }
TCollectionItem *TCollection_Read_Items(TCollection *C, int32_t Index) { return C->Items(Index); }
void TCollection_Write_Items(TCollection *C, int32_t Index, TCollectionItem *V) { C->SetItems(Index, V); }

// --- TStrings -----------------------------------------------------------------------
using TS = TStrings;
int32_t TStrings_Add(TS *S, const QString &Line) { return S->Add(Line); }
int32_t TStrings_AddObject(TS *S, const QString &Line, const Variant &Obj) { return S->AddObject(Line, V2O(Obj)); }
void TStrings_Append(TS *S, const QString &Line) { S->Append(Line); }
// Lines copied from another list share their texts: what grows is a
// line's entry (its text's reference and object) in the list.
constexpr int64_t ScriptLineEntryBytes = 48;
// Charges the whole copy before it happens: 1000 lines count as 48000 bytes. The product is made
// in 64 bits, and a null list charges nothing.
void ReserveLines(const TStrings *Lines)
{
    if (Lines)
        ReserveScriptMemory(int64_t(Lines->Count()) * ScriptLineEntryBytes);
}
void TStrings_AddStrings(TS *S, TStrings *Strings)
{
    // A list added to itself doubles at each call.
    ReserveLines(Strings);
    // The sum is made in 64 bits because two valid counts may exceed a 32-bit one: a list of
    // 1500000000 lines added to itself would need 3000000000, which is refused before the native
    // call.
    if (Strings && int64_t(S->Count()) + Strings->Count() > std::numeric_limits<int32_t>::max())
        throw EStringListError(QStringLiteral("List capacity out of bounds (%1)").arg(int64_t(S->Count()) + Strings->Count()));
    S->AddStrings(Strings);
}
void TStrings_Assign(TS *S, TPersistent *Source)
{
    // Assign accepts any persistent object. For a source that is no text list the cast gives null,
    // nothing is reserved, and the native Assign decides what to do with it.
    ReserveLines(dynamic_cast<TStrings *>(Source));
    S->Assign(Source);
}
void TStrings_BeginUpdate(TS *S) { S->BeginUpdate(); }
void TStrings_Clear(TS *S) { S->Clear(); }
void TStrings_Delete(TS *S, int32_t Index) { S->Delete(Index); }
void TStrings_EndUpdate(TS *S) { S->EndUpdate(); }
// A nil list compares as unequal without reaching the native Equals.
bool TStrings_Equals(TS *S, TStrings *Strings) { return Strings && S->Equals(Strings); }
void TStrings_Exchange(TS *S, int32_t Index1, int32_t Index2) { S->Exchange(Index1, Index2); }
int32_t TStrings_IndexOf(TS *S, const QString &Line) { return S->IndexOf(Line); }
int32_t TStrings_IndexOfName(TS *S, const QString &Name) { return S->IndexOfName(Name); }
int32_t TStrings_IndexOfObject(TS *S, const Variant &Obj) { return S->IndexOfObject(V2O(Obj)); }
void TStrings_Insert(TS *S, int32_t Index, const QString &Line) { S->Insert(Index, Line); }
void TStrings_InsertObject(TS *S, int32_t Index, const QString &Line, const Variant &Obj)
{
    S->InsertObject(Index, Line, V2O(Obj));
}
void TStrings_LoadFromFile(TS *S, const QString &FileName)
{
    S->LoadFromFile(FileName);
    // The size is known only after loading, so the memory is noted afterwards, at two bytes for
    // each UTF-16 unit: a text of 1000 units counts as 2000 bytes.
    NoteScriptMemory(int64_t(S->Text().size()) * 2);
}
void TStrings_LoadFromStream(TS *S, TStream *Stream)
{
    S->LoadFromStream(Stream);
    NoteScriptMemory(int64_t(S->Text().size()) * 2);
}
void TStrings_Move(TS *S, int32_t CurIndex, int32_t NewIndex) { S->Move(CurIndex, NewIndex); }
void TStrings_SaveToFile(TS *S, const QString &FileName) { S->SaveToFile(FileName); }
void TStrings_SaveToStream(TS *S, TStream *Stream) { S->SaveToStream(Stream); }
int32_t TStrings_Read_Capacity(TS *S) { return S->Capacity(); }
void TStrings_Write_Capacity(TS *S, int32_t V) { S->SetCapacity(V); }
QString TStrings_Read_CommaText(TS *S) { return S->CommaText(); }
void TStrings_Write_CommaText(TS *S, const QString &V) { S->SetCommaText(V); }
int32_t TStrings_Read_Count(TS *S) { return S->Count(); }
QString TStrings_Read_Names(TS *S, int32_t Index) { return S->Names(Index); }
QString TStrings_Read_Values(TS *S, const QString &Name) { return S->Values(Name); }
void TStrings_Write_Values(TS *S, const QString &Name, const QString &V) { S->SetValues(Name, V); }
TObject *TStrings_Read_Objects(TS *S, int32_t Index) { return S->Objects(Index); }
// The object is taken as a Variant and converted by V2O, whereas the getter returns a TObject *
// that the kit converts. AddObject, InsertObject and IndexOfObject take theirs the same way as
// this setter.
void TStrings_Write_Objects(TS *S, int32_t Index, const Variant &V) { S->SetObjects(Index, V2O(V)); }
QString TStrings_Read_Strings(TS *S, int32_t Index) { return S->Strings(Index); }
void TStrings_Write_Strings(TS *S, int32_t Index, const QString &V) { S->SetStrings(Index, V); }
QString TStrings_Read_Text(TS *S) { return S->Text(); }
void TStrings_Write_Text(TS *S, const QString &V) { S->SetText(V); }
// No interface objects exist here: the adapter reads as unassigned.
Variant TStrings_Read_StringsAdapter(TS *) { return Variant(); }
// Has the raw setter shape and is registered with Set directly, so no generated wrapper converts
// the value or checks the object before the error is reported.
void TStrings_Write_StringsAdapter(const Variant &, TInterpreterArgs &)
{
    NotImplemented(QStringLiteral("TStrings.StringsAdapter "));
}

// --- TStringList ----------------------------------------------------------------------
using SL = TStringList;
// The functions of this group repeat some TStrings members with TStringList as the object type, so
// that they can be registered for that class with its own pointer type.
int32_t TStringList_Add(SL *S, const QString &Line) { return S->Add(Line); }
void TStringList_Clear(SL *S) { S->Clear(); }
void TStringList_Delete(SL *S, int32_t Index) { S->Delete(Index); }
void TStringList_Exchange(SL *S, int32_t Index1, int32_t Index2) { S->Exchange(Index1, Index2); }
bool TStringList_Find(SL *S, const QString &Line, int32_t &Index)
{
    // Index is a non-const reference and so a var parameter: the kit writes it back to the script
    // after the call. The local starts with the caller's value, so whatever Find leaves in it is
    // what the script gets.
    int i = Index;
    const bool found = S->Find(Line, i);
    Index = i;
    return found;
}
int32_t TStringList_IndexOf(SL *S, const QString &Line) { return S->IndexOf(Line); }
void TStringList_Insert(SL *S, int32_t Index, const QString &Line) { S->Insert(Index, Line); }
void TStringList_Sort(SL *S) { S->Sort(); }
// Returned as a Byte, so the script sees a byte value; returning the enumeration itself would give
// a 32-bit integer. The setter takes the enumeration to get its range check.
Byte TStringList_Read_Duplicates(SL *S) { return Byte(uint8_t(S->Duplicates())); }
void TStringList_Write_Duplicates(SL *S, TDuplicates V) { S->SetDuplicates(V); }
bool TStringList_Read_Sorted(SL *S) { return S->Sorted(); }
void TStringList_Write_Sorted(SL *S, bool V) { S->SetSorted(V); }

// --- TStream -------------------------------------------------------------------------
TSeekOrigin SeekOrigin(int32_t Origin)
{
    // Tested before the cast, so a number outside the origins never becomes a TSeekOrigin. Both
    // Seek bindings come through here.
    if (Origin < soFromBeginning || Origin > soFromEnd)
        RangeError(Origin, soFromBeginning, soFromEnd);
    return TSeekOrigin(Origin);
}

int32_t TStream_Read(TStream *S, Variant &Buffer, int32_t Count)
{
    // Reading past the end is no error here: with Count 4 and two bytes left the function returns
    // 2, and a number in Buffer keeps its upper bytes.
    const QByteArray data = ReadAtMost(S, Count);
    // With a zero or negative count Buffer stays as the script passed it. It is a var parameter,
    // so the kit still writes it back, unchanged.
    if (Count > 0)
        StoreBuffer(Buffer, data, Count);
    return int32_t(data.size());
}
// A memory stream may not be made to grow past the size limit.
void CheckGrowth(TStream *S, int64_t Count)
{
    // Streams that are not memory streams grow somewhere other than in the script's memory, so
    // they are neither limited nor counted here.
    if (!dynamic_cast<TMemoryStream *>(S) || Count <= 0)
        return;
    int64_t end = 0;
    // A sum that does not fit becomes the largest value, which the check refuses; a wrapped,
    // negative sum would pass it. In the normal case, position 268435450 plus 10 bytes ends at
    // 268435460, over the limit of 268435456.
    if (__builtin_add_overflow(S->Position(), Count, &end))
        end = std::numeric_limits<int64_t>::max();
    CheckStreamBytes(end);
    NoteScriptMemory(Count);
}

int32_t TStream_Write(TStream *S, const Variant &Buffer, int32_t Count)
{
    const QByteArray data = BufferBytes(Buffer, Count);
    // Growth is measured by the bytes really collected, not by Count: a number written with Count
    // 100 adds 8 bytes. This has to come before the write, or the stream would already have grown.
    CheckGrowth(S, data.size());
    return int32_t(S->Write(data.constData(), data.size()));
}
int64_t TStream_Seek(TStream *S, int64_t Offset, int32_t Origin) { return S->Seek(Offset, SeekOrigin(Origin)); }
// A text of Count characters whose first bytes (two to a character, the
// first byte lowest) are the Count bytes read; the rest are zero
// characters. Fewer bytes than Count left is the stream's read error.
void TStream_ReadBuffer(TStream *S, QString &Buffer, int32_t Count)
{
    // The result is an empty text, and the stream is not touched.
    if (Count <= 0) {
        Buffer = QString(qsizetype(std::max(Count, 0)), QChar(0));
        return;
    }
    const int64_t left = std::max<int64_t>(0, S->Size() - S->Position());
    // Tested before anything is allocated or read, so a failing call leaves the position where it
    // was. The exception also skips the kit's write-back, and the script's variable keeps its old
    // text.
    if (Count > left)
        throw EReadError(QStringLiteral("Stream read error"));
    CheckScriptStringLength(Count, -1);
    QByteArray bytes(qsizetype(Count), '\0');
    S->ReadBuffer(bytes.data(), Count);
    QString text(qsizetype(Count), QChar(0));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char16_t old = text[i / 2].unicode();
        const char16_t b = char16_t(uint8_t(bytes[i]));
        // Even bytes fill the low half of a character, odd ones the high half. With Count 3 and
        // the bytes 0x41, 0x00, 0x42 the text becomes the characters 0x0041, 0x0042 and 0: three
        // long, the last one untouched.
        text[i / 2] = QChar(char16_t(i % 2 == 0 ? (old & 0xFF00) | b : (old & 0x00FF) | (b << 8)));
    }
    Buffer = text;
}
// Exactly Count bytes of Buffer, or the stream's write error when Buffer
// has fewer to give.
void TStream_WriteBuffer(TStream *S, const Variant &Buffer, int32_t Count)
{
    const QByteArray data = BufferBytes(Buffer, Count);
    // The error comes before the first byte goes out, so nothing is written in part: the text
    // "abc" with Count 5 has three bytes to give and fails. Zero and negative counts write nothing
    // and are no error.
    if (Count > 0 && data.size() < Count)
        throw EWriteError(QStringLiteral("Stream write error"));
    CheckGrowth(S, data.size());
    S->WriteBuffer(data.constData(), data.size());
}
int64_t TStream_CopyFrom(TStream *S, TStream *Source, int64_t Count)
{
    // Has to come first, because the next step asks Source for its size.
    if (!Source)
        throw EStreamError(QStringLiteral("No stream to copy from"));
    // A count of 0 is measured as the whole source. The check runs before the copy, so a memory
    // stream is not filled first and refused later.
    CheckGrowth(S, Count == 0 ? Source->Size() : Count);
    return S->CopyFrom(Source, Count);
}

// Resource blocks around a stored component: a marker byte, the resource
// kind, the upper-case name ended by a zero byte, flags and the size of
// the data that follows.
constexpr uint8_t ResMarker = 0xFF;
constexpr uint16_t ResKindData = 10;
constexpr uint16_t ResFlags = 0x1030;
// The writer cuts names to this length and the reader accepts no longer ones. Changing it for one
// side only would make blocks the other refuses.
constexpr int MaxResNameLength = 255;

[[noreturn]] void ResFormatError() { throw EReadError(QStringLiteral("Invalid stream format")); }

// Leaves the stream on the first data byte, where TStream_ReadComponent expects to start. A format
// error leaves it somewhere inside the header, because the position is not put back.
void TStream_ReadResHeader(TStream *S)
{
    uint8_t marker = 0;
    uint8_t kind[2];
    S->ReadBuffer(&marker, 1);
    S->ReadBuffer(kind, 2);
    if (marker != ResMarker || (kind[0] | (kind[1] << 8)) != ResKindData)
        ResFormatError();
    int n = 0;
    // The zero byte that ends the name is counted too. Up to 256 bytes are read, 255 of the name
    // and the zero; if the 256th is not zero, the next round raises the error. This stops a
    // damaged stream from being read to its end. Starting c at 1 only lets the loop begin.
    for (uint8_t c = 1; c != 0; ++n) {
        if (n > MaxResNameLength)
            ResFormatError();
        S->ReadBuffer(&c, 1);
    }
    uint8_t rest[6];
    S->ReadBuffer(rest, 6);
    // The first two bytes are the flags, which are read over without a test. The size follows
    // lowest byte first: 0, 1, 0, 0 means 256. Widening each byte to 64 bits keeps a high top byte
    // from turning the size negative.
    const int64_t size = int64_t(rest[2]) | int64_t(rest[3]) << 8 | int64_t(rest[4]) << 16 | int64_t(rest[5]) << 24;
    // The size serves for this test only; it is not returned, and the component reader gets no
    // limit from it.
    if (size > S->Size() - S->Position())
        ResFormatError();
}

// The class and the name a stored component has, read ahead without
// moving the stream.
TClass StoredComponentClass(TStream *S, QString &StoredName)
{
    // Kept so that the peek can be undone: ReadObjFromStream needs to start at the signature
    // again.
    const int64_t start = S->Position();
    char head[5];
    QByteArray name;
    // Four bytes of signature and the length of the class name. That length is read as unsigned,
    // so names of 128 to 255 bytes work although char may be signed.
    if (S->Read(head, 5) == 5 && std::memcmp(head, "TPF0", 4) == 0) {
        name.resize(uint8_t(head[4]));
        if (S->Read(name.data(), name.size()) != name.size())
            name.clear();
        // The component's own name follows the class name in the same form, length and then bytes.
        // If it is cut short, StoredName is left alone and no error is raised here; only a missing
        // class name is one.
        uint8_t len = 0;
        QByteArray own;
        if (!name.isEmpty() && S->Read(&len, 1) == 1) {
            own.resize(len);
            if (S->Read(own.data(), own.size()) == own.size())
                StoredName = QString::fromUtf8(own);
        }
    }
    // Put back before the test below can throw, so the stream is also where it was when the format
    // is refused.
    S->SetPosition(start);
    if (name.isEmpty())
        throw EReadError(QStringLiteral("Invalid stream format"));
    TClass cls = FindClass(QString::fromUtf8(name));
    // Both conditions protect the caller, which creates an object of this class and casts it to
    // TComponent without a further check.
    if (!cls->InheritsFrom(TComponent::StaticClass()) || !cls->CanCreate())
        throw EReadError(QStringLiteral("Invalid stream format"));
    return cls;
}

// Fills Instance from the stream; without one, a component of the stored
// class is made for the script.
TComponent *TStream_ReadComponent(TStream *S, TComponent *Instance)
{
    // A given instance is filled as it is: the stored class is not looked up, nothing is created,
    // and ownership does not change.
    if (Instance) {
        GuiPart().ReadObjFromStream(S, Instance);
        return Instance;
    }
    QString name;
    TClass cls = StoredComponentClass(S, name);
    // Held by the unique_ptr until reading has succeeded; if the reader throws, the half-filled
    // component is freed and the script never gets to own it.
    std::unique_ptr<TComponent> made(static_cast<TComponent *>(cls->Create(nullptr)));
    GuiPart().ReadObjFromStream(S, made.get());
    // The name found by the peek is only a fallback. It is set when the reader left the name
    // empty, and only if it is a valid identifier.
    if (made->Name().isEmpty() && IsValidIdent(name))
        made->SetName(name);
    return DQScriptCreated(made.release());
}
TComponent *TStream_ReadComponentRes(TStream *S, TComponent *Instance)
{
    // The header has to be consumed first, since the component reader looks for its signature at
    // the current position.
    TStream_ReadResHeader(S);
    return TStream_ReadComponent(S, Instance);
}
void TStream_WriteComponent(TStream *S, TComponent *Instance)
{
    if (!Instance)
        throw EWriteError(QStringLiteral("No component to write"));
    GuiPart().WriteObjToStream(S, Instance);
}
// The descendant form stores what differs from the ancestor (all without
// one): read it back into a copy of the ancestor.
void TStream_WriteDescendent(TStream *S, TComponent *Instance, TComponent *Ancestor)
{
    if (!Instance)
        throw EWriteError(QStringLiteral("No component to write"));
    GuiPart().WriteDescendentToStream(S, Instance, Ancestor);
}
void TStream_WriteDescendentRes(TStream *S, const QString &ResName, TComponent *Instance, TComponent *Ancestor)
{
    if (!Instance)
        throw EWriteError(QStringLiteral("No component to write"));
    // A zero byte inside the name would end it early for TStream_ReadResHeader, so it becomes an
    // underscore. The cut to 255 comes after the conversion to one byte a character, so it counts
    // stored bytes.
    const QByteArray name = ResName.toUpper().toLatin1().left(MaxResNameLength).replace('\0', '_');
    QByteArray head;
    head.append(char(ResMarker));
    head.append(char(ResKindData & 0xFF)).append(char(ResKindData >> 8));
    head.append(name).append('\0');
    head.append(char(ResFlags & 0xFF)).append(char(ResFlags >> 8));
    // The header and its size field must fit below the largest position.
    int64_t sizeAt = 0;
    // Adds the 4 size bytes that head does not hold yet. At position 100 with the name FORM1, head
    // has 1+2+5+1+2 = 11 bytes, so the sum is 115, where the data will start. An overflow is
    // reported before anything is written.
    if (__builtin_add_overflow(S->Position(), int64_t(head.size()) + 4, &sizeAt))
        throw EWriteError(QStringLiteral("Stream write error at position %1: no room for a resource").arg(S->Position()));
    // Back to the start of the size field itself, 111 in that example.
    sizeAt -= 4;
    // Zeros hold the place of the size, which is known only once the component has been written.
    head.append(QByteArray(4, '\0'));
    S->WriteBuffer(head.constData(), head.size());
    const int64_t start = S->Position();
    GuiPart().WriteDescendentToStream(S, Instance, Ancestor);
    const int64_t end = S->Position();
    const uint32_t size = uint32_t(end - start);
    const uint8_t bytes[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
    // Goes back to fill in the size, so the stream must allow its position to be set. The low byte
    // goes first, as the reader expects.
    S->SetPosition(sizeAt);
    S->WriteBuffer(bytes, 4);
    // Without this the next write would land just behind the size field and overwrite the
    // component's data.
    S->SetPosition(end);
}
void TStream_WriteComponentRes(TStream *S, const QString &ResName, TComponent *Instance)
{
    TStream_WriteDescendentRes(S, ResName, Instance, nullptr);
}
int64_t TStream_Read_Position(TStream *S) { return S->Position(); }
void TStream_Write_Position(TStream *S, int64_t V) { S->SetPosition(V); }
int64_t TStream_Read_Size(TStream *S) { return S->Size(); }
void TStream_Write_Size(TStream *S, int64_t V)
{
    // This limit holds for every stream class, files included; only the memory note below is kept
    // to memory streams.
    CheckStreamBytes(V);
    const int64_t was = S->Size();
    S->SetSize(V);
    // The difference is noted, not the new size: going from 1000 to 400 bytes notes -600. The old
    // size therefore has to be read before SetSize.
    if (dynamic_cast<TMemoryStream *>(S))
        NoteScriptMemory(V - was);
}

// --- TFileStream, TMemoryStream, TStringStream ------------------------------------------
void TFileStream_Create(Variant &Value, TInterpreterArgs &Args)
{
    const QString name = VarToStr(Args.Values[0]);
    const int32_t mode = ToInt32(Args.Values[1]);
    // The native constructor takes 16 bits. Without the test 65536 would be cut to 0 and open the
    // file in a mode the script did not ask for.
    if (mode < 0 || mode > 0xFFFF)
        RangeError(mode, 0, 0xFFFF);
    Value = O2V(DQScriptCreated(new TFileStream(name, uint16_t(mode))));
}
using SS = TStringStream;
int32_t TStringStream_Read(SS *S, Variant &Buffer, int32_t Count) { return TStream_Read(S, Buffer, Count); }
QString TStringStream_ReadString(SS *S, int32_t Count)
{
    // ReadString gets the count as it is, without the cut to the remaining bytes that ReadAtMost
    // makes, so the count itself is held to the limit.
    CheckStreamBytes(Count);
    return S->ReadString(Count);
}
int64_t TStringStream_Seek(SS *S, int64_t Offset, int32_t Origin) { return S->Seek(Offset, SeekOrigin(Origin)); }
int32_t TStringStream_Write(SS *S, const Variant &Buffer, int32_t Count) { return TStream_Write(S, Buffer, Count); }
void TStringStream_WriteString(SS *S, const QString &Text)
{
    // Growth is counted at two bytes for each UTF-16 unit, before the text is written.
    CheckGrowth(S, Text.size() * 2);
    S->WriteString(Text);
}
QString TStringStream_Read_DataString(SS *S) { return S->DataString(); }

// --- TComponent -------------------------------------------------------------------------
using C = TComponent;

// What a script may store in a component beyond its own fields (the
// designer's packed position and the automation pointer), kept beside it
// for as long as the component lives.
struct TComponentExtras
{
    // Shared with the component and outliving it, so its flag can still be read after the
    // component is gone. The pointer used as the map's key must not be followed for that.
    std::shared_ptr<TObjectControlBlock> Alive;
    int32_t DesignInfo = 0;
    void *ComObject = nullptr;
};
// Finds the extras by the component's address. Each call first sweeps out the entries of dead
// components, so a returned reference is meant for immediate use and not for keeping. Reading a
// component without an entry adds none; only a write does.
TComponentExtras &ComponentExtras(const TComponent *O, bool ForWriting)
{
    static std::unordered_map<const TComponent *, TComponentExtras> extras;
    static TComponentExtras none;
    // Entries of components that went are dropped (their address may
    // come back with a new component).
    for (auto it = extras.begin(); it != extras.end();)
        it = it->second.Alive->Alive.load() ? std::next(it) : extras.erase(it);
    auto it = extras.find(O);
    if (it != extras.end())
        return it->second;
    if (!ForWriting) {
        // The shared default is reset each time, so a reader sees 0 and null even if something was
        // stored through an earlier reference.
        none = TComponentExtras{};
        return none;
    }
    TComponentExtras &e = extras[O];
    // Must be set as soon as an entry is made: the sweep follows this pointer without testing it.
    e.Alive = O->ControlBlock();
    return e;
}
void TComponent_DestroyComponents(C *O) { O->DestroyComponents(); }
void TComponent_Destroying(C *O) { O->Destroying(); }
TComponent *TComponent_FindComponent(C *O, const QString &Name) { return O->FindComponent(Name); }
void TComponent_FreeNotification(C *O, TComponent *Other)
{
    if (Other)
        O->FreeNotification(Other);
}
// Nothing is reference-counted here: there is nothing to release.
void TComponent_FreeOnRelease(C *) {}
// Components of this layer have no parent of their own.
TComponent *TComponent_GetParentComponent(C *) { return nullptr; }
bool TComponent_HasParent(C *) { return false; }
// A script moves only the components it made, as it frees only those: the
// report, the application, the screen and the host's other components stay
// with the owners that free them.
void CheckScriptMovesOwn(TComponent *Other)
{
    // With no current owner at all the move is refused as well. Other must not be null, as its
    // class name goes into the error; both callers test that first.
    TScriptObjectOwner *owner = TScriptObjectOwner::Current();
    if (!owner || !owner->Owns(Other))
        InterpreterErrorN(61, -1, Other->ClassName());
}
void TComponent_InsertComponent(C *O, TComponent *Other)
{
    // A component that is already here counts as done. This comes before the ownership check, so
    // asking for it again is no error even for a component the script did not make.
    if (!Other || Other->Owner() == O)
        return;
    CheckScriptMovesOwn(Other);
    O->InsertComponent(Other);
}
void TComponent_RemoveComponent(C *O, TComponent *Other)
{
    // Asking to remove what this component does not own does nothing and raises no ownership
    // error.
    if (!Other || Other->Owner() != O)
        return;
    CheckScriptMovesOwn(Other);
    O->RemoveComponent(Other);
}
// Errors of safe calls are reported as the unexpected-failure code.
int32_t TComponent_SafeCallException(C *, const Variant &ExceptObject, const Variant &ExceptAddr)
{
    // The results are dropped; the conversions run only so that arguments they refuse still raise
    // their errors.
    V2O(ExceptObject);
    V2P(ExceptAddr);
    // As a signed 32-bit number the script sees -2147418113.
    return int32_t(0x8000FFFFu);
}
// Reads as unassigned whatever was stored: the pointer a script can keep is a separate property,
// VCLComObject.
Variant TComponent_Read_ComObject(C *) { return Variant(); }
TComponent *TComponent_Read_Components(C *O, int32_t Index) { return O->Components(Index); }
int32_t TComponent_Read_ComponentCount(C *O) { return O->ComponentCount(); }
int32_t TComponent_Read_ComponentIndex(C *O) { return O->ComponentIndex(); }
// Moves the component within its owner's list.
void TComponent_Write_ComponentIndex(C *O, int32_t V)
{
    TComponent *owner = O->Owner();
    if (!owner)
        return;
    const int32_t count = owner->ComponentCount();
    // Places outside the list move to its nearest end: 99 among three components becomes 2. The
    // upper bound is never negative, because the owner holds at least this component.
    V = std::clamp(V, 0, count - 1);
    // Take out the ones after the new place and put them back in order.
    std::vector<TComponent *> order;
    // The new order is worked out before anything is removed, since removing changes the owner's
    // indices. Moving A to place 1 in A, B, C leaves B, C, and A goes in between: B, A, C.
    for (int32_t i = 0; i < count; ++i)
        if (owner->Components(i) != O)
            order.push_back(owner->Components(i));
    order.insert(order.begin() + V, O);
    // Every component of the owner is taken out and put back, not just the one that moves. The
    // native calls are used directly, so the script's ownership check does not apply to this
    // reordering.
    for (TComponent *c : order)
        owner->RemoveComponent(c);
    for (TComponent *c : order)
        owner->InsertComponent(c);
}
TComponent *TComponent_Read_Owner(C *O) { return O->Owner(); }
Variant TComponent_Read_DesignInfo(C *O) { return Variant(ComponentExtras(O, false).DesignInfo); }
// Asks for an entry of its own; with false the value would go into the shared default and be lost
// at the next read.
void TComponent_Write_DesignInfo(C *O, int32_t V) { ComponentExtras(O, true).DesignInfo = V; }
Variant TComponent_Read_VCLComObject(C *O) { return P2V(ComponentExtras(O, false).ComObject); }
void TComponent_Write_VCLComObject(C *O, const Variant &V) { ComponentExtras(O, true).ComObject = V2P(V); }
QString TComponent_Read_Name(C *O) { return O->Name(); }
void TComponent_Write_Name(C *O, const QString &V) { O->SetName(V); }
int32_t TComponent_Read_Tag(C *O) { return int32_t(O->Tag()); }
void TComponent_Write_Tag(C *O, int32_t V) { O->SetTag(V); }

} // namespace

// Adds the entries in the order they are replayed into the adapter. Argument counts and var marks
// come from the C++ signatures, so changing a bound function's parameters changes what scripts
// have to pass. Entries added with Get and Set directly state their count by hand, and it must
// match what the function reads from Args.Values.
static void BuildClassesUnit(TUnit &u)
{
    u.ExtUnit(QStringLiteral("Classes"));
    // The ss values are ordinals, and in a set they are bit numbers: ssShift and ssCtrl together
    // make the mask 1 + 4 = 5.
    AddConsts(u, {{u"taLeftJustify", 0}, {u"taRightJustify", 1}, {u"taCenter", 2},
                  {u"ssShift", 0}, {u"ssAlt", 1}, {u"ssCtrl", 2}, {u"ssLeft", 3}, {u"ssRight", 4}, {u"ssMiddle", 5},
                  {u"ssDouble", 6}});

    // Sort is known to scripts by name, but calling it is an error because it has no
    // implementation. DefaultIndexed adds four entries, a getter and a setter under the name Items
    // and the same two again without a name.
    u.Class(TList::StaticClass())
        .Constructor<TList>()
        .Method<TList, &TList_Add>(QStringLiteral("Add"))
        .Method<TList, &TList_Clear>(QStringLiteral("Clear"))
        .Method<TList, &TList_Delete>(QStringLiteral("Delete"))
        .Method<TList, &TList_Exchange>(QStringLiteral("Exchange"))
        .Method<TList, &TList_Expand>(QStringLiteral("Expand"))
        .Method<TList, &TList_First>(QStringLiteral("First"))
        .Method<TList, &TList_IndexOf>(QStringLiteral("IndexOf"))
        .Method<TList, &TList_Insert>(QStringLiteral("Insert"))
        .Method<TList, &TList_Last>(QStringLiteral("Last"))
        .Method<TList, &TList_Move>(QStringLiteral("Move"))
        .Method<TList, &TList_Remove>(QStringLiteral("Remove"))
        .Method<TList, &TList_Pack>(QStringLiteral("Pack"))
        .NotImplementedGet(TList::StaticClass(), QStringLiteral("Sort"), 1)
        .Read<TList, &TList_Read_Capacity>(QStringLiteral("Capacity"))
        .Write<TList, &TList_Write_Capacity>(QStringLiteral("Capacity"))
        .Read<TList, &TList_Read_Count>(QStringLiteral("Count"))
        .Write<TList, &TList_Write_Count>(QStringLiteral("Count"))
        .DefaultIndexed<TList, &TList_Read_Items, &TList_Write_Items>(QStringLiteral("Items"))
        .Read<TList, &TList_Read_List>(QStringLiteral("List"));

    u.Class(TPersistent::StaticClass())
        .Method<TPersistent, &TPersistent_Assign>(QStringLiteral("Assign"))
        .Method<TPersistent, &TPersistent_GetNamePath>(QStringLiteral("GetNamePath"));

    using CI = TCollectionItem;
    // Create reads Args.Values[0], hence the count of 1. The empty type words allow any value, and
    // the function checks it itself. ID has no Write entry and so is read-only.
    u.Class(CI::StaticClass())
        .Get(CI::StaticClass(), QStringLiteral("Create"), &TCollectionItem_Create, 1, {}, varObject())
        .Read<CI, &TCollectionItem_Read_Collection>(QStringLiteral("Collection"))
        .Write<CI, &TCollectionItem_Write_Collection>(QStringLiteral("Collection"))
        .Read<CI, &TCollectionItem_Read_ID>(QStringLiteral("ID"))
        .Read<CI, &TCollectionItem_Read_Index>(QStringLiteral("Index"))
        .Write<CI, &TCollectionItem_Write_Index>(QStringLiteral("Index"))
        .Read<CI, &TCollectionItem_Read_DisplayName>(QStringLiteral("DisplayName"))
        .Write<CI, &TCollectionItem_Write_DisplayName>(QStringLiteral("DisplayName"));

    using CO = TCollection;
    u.Class(CO::StaticClass())
        .Get(CO::StaticClass(), QStringLiteral("Create"), &TCollection_Create, 1, {}, varObject())
        .Method<CO, &TCollection_Add>(QStringLiteral("Add"))
        .Method<CO, &TCollection_Assign>(QStringLiteral("Assign"))
        .Method<CO, &TCollection_BeginUpdate>(QStringLiteral("BeginUpdate"))
        .Method<CO, &TCollection_Clear>(QStringLiteral("Clear"))
        .Method<CO, &TCollection_EndUpdate>(QStringLiteral("EndUpdate"))
        .Method<CO, &TCollection_FindItemID>(QStringLiteral("FindItemID"))
        .Read<CO, &TCollection_Read_Count>(QStringLiteral("Count"))
        .Read<CO, &TCollection_Read_ItemClass>(QStringLiteral("ItemClass"))
        .DefaultIndexed<CO, &TCollection_Read_Items, &TCollection_Write_Items>(QStringLiteral("Items"));

    // No constructor is registered for this class, only for TStringList. In the indexed setters
    // the last parameter is the value and not an index, so Values is written with one index, the
    // name.
    u.Class(TS::StaticClass())
        .Method<TS, &TStrings_Add>(QStringLiteral("Add"))
        .Method<TS, &TStrings_AddObject>(QStringLiteral("AddObject"))
        .Method<TS, &TStrings_Append>(QStringLiteral("Append"))
        .Method<TS, &TStrings_AddStrings>(QStringLiteral("AddStrings"))
        .Method<TS, &TStrings_Assign>(QStringLiteral("Assign"))
        .Method<TS, &TStrings_BeginUpdate>(QStringLiteral("BeginUpdate"))
        .Method<TS, &TStrings_Clear>(QStringLiteral("Clear"))
        .Method<TS, &TStrings_Delete>(QStringLiteral("Delete"))
        .Method<TS, &TStrings_EndUpdate>(QStringLiteral("EndUpdate"))
        .Method<TS, &TStrings_Equals>(QStringLiteral("Equals"))
        .Method<TS, &TStrings_Exchange>(QStringLiteral("Exchange"))
        .Method<TS, &TStrings_IndexOf>(QStringLiteral("IndexOf"))
        .Method<TS, &TStrings_IndexOfName>(QStringLiteral("IndexOfName"))
        .Method<TS, &TStrings_IndexOfObject>(QStringLiteral("IndexOfObject"))
        .Method<TS, &TStrings_Insert>(QStringLiteral("Insert"))
        .Method<TS, &TStrings_InsertObject>(QStringLiteral("InsertObject"))
        .Method<TS, &TStrings_LoadFromFile>(QStringLiteral("LoadFromFile"))
        .Method<TS, &TStrings_LoadFromStream>(QStringLiteral("LoadFromStream"))
        .Method<TS, &TStrings_Move>(QStringLiteral("Move"))
        .Method<TS, &TStrings_SaveToFile>(QStringLiteral("SaveToFile"))
        .Method<TS, &TStrings_SaveToStream>(QStringLiteral("SaveToStream"))
        .Read<TS, &TStrings_Read_Capacity>(QStringLiteral("Capacity"))
        .Write<TS, &TStrings_Write_Capacity>(QStringLiteral("Capacity"))
        .Read<TS, &TStrings_Read_CommaText>(QStringLiteral("CommaText"))
        .Write<TS, &TStrings_Write_CommaText>(QStringLiteral("CommaText"))
        .Read<TS, &TStrings_Read_Count>(QStringLiteral("Count"))
        .IndexedRead<TS, &TStrings_Read_Names>(QStringLiteral("Names"))
        .IndexedRead<TS, &TStrings_Read_Values>(QStringLiteral("Values"))
        .IndexedWrite<TS, &TStrings_Write_Values>(QStringLiteral("Values"))
        .IndexedRead<TS, &TStrings_Read_Objects>(QStringLiteral("Objects"))
        .IndexedWrite<TS, &TStrings_Write_Objects>(QStringLiteral("Objects"))
        .DefaultIndexed<TS, &TStrings_Read_Strings, &TStrings_Write_Strings>(QStringLiteral("Strings"))
        .Read<TS, &TStrings_Read_Text>(QStringLiteral("Text"))
        .Write<TS, &TStrings_Write_Text>(QStringLiteral("Text"))
        .Read<TS, &TStrings_Read_StringsAdapter>(QStringLiteral("StringsAdapter"))
        .Set(TS::StaticClass(), QStringLiteral("StringsAdapter"), &TStrings_Write_StringsAdapter, 0);

    // Taken from the native enumeration, so the script's constants cannot drift away from the
    // range that a write to Duplicates is checked against.
    AddConsts(u, {{u"dupIgnore", dupIgnore}, {u"dupAccept", dupAccept}, {u"dupError", dupError}});

    // Only the members that have a TStringList function are registered again for this class;
    // AddObject, Text and the others are entered for TStrings alone.
    u.Class(SL::StaticClass())
        .Constructor<SL>()
        .Method<SL, &TStringList_Add>(QStringLiteral("Add"))
        .Method<SL, &TStringList_Clear>(QStringLiteral("Clear"))
        .Method<SL, &TStringList_Delete>(QStringLiteral("Delete"))
        .Method<SL, &TStringList_Exchange>(QStringLiteral("Exchange"))
        .Method<SL, &TStringList_Find>(QStringLiteral("Find"))
        .Method<SL, &TStringList_IndexOf>(QStringLiteral("IndexOf"))
        .Method<SL, &TStringList_Insert>(QStringLiteral("Insert"))
        .Method<SL, &TStringList_Sort>(QStringLiteral("Sort"))
        .Read<SL, &TStringList_Read_Duplicates>(QStringLiteral("Duplicates"))
        .Write<SL, &TStringList_Write_Duplicates>(QStringLiteral("Duplicates"))
        .Read<SL, &TStringList_Read_Sorted>(QStringLiteral("Sorted"))
        .Write<SL, &TStringList_Write_Sorted>(QStringLiteral("Sorted"));

    // Buffer is a var parameter in Read and ReadBuffer but a const one in the writing methods, and
    // the kit marks that difference from the signatures.
    u.Class(TStream::StaticClass())
        .Method<TStream, &TStream_Read>(QStringLiteral("Read"))
        .Method<TStream, &TStream_Write>(QStringLiteral("Write"))
        .Method<TStream, &TStream_Seek>(QStringLiteral("Seek"))
        .Method<TStream, &TStream_ReadBuffer>(QStringLiteral("ReadBuffer"))
        .Method<TStream, &TStream_WriteBuffer>(QStringLiteral("WriteBuffer"))
        .Method<TStream, &TStream_CopyFrom>(QStringLiteral("CopyFrom"))
        .Method<TStream, &TStream_ReadComponent>(QStringLiteral("ReadComponent"))
        .Method<TStream, &TStream_ReadComponentRes>(QStringLiteral("ReadComponentRes"))
        .Method<TStream, &TStream_WriteComponent>(QStringLiteral("WriteComponent"))
        .Method<TStream, &TStream_WriteComponentRes>(QStringLiteral("WriteComponentRes"))
        .Method<TStream, &TStream_WriteDescendent>(QStringLiteral("WriteDescendent"))
        .Method<TStream, &TStream_WriteDescendentRes>(QStringLiteral("WriteDescendentRes"))
        .Method<TStream, &TStream_ReadResHeader>(QStringLiteral("ReadResHeader"))
        .Read<TStream, &TStream_Read_Position>(QStringLiteral("Position"))
        .Write<TStream, &TStream_Write_Position>(QStringLiteral("Position"))
        .Read<TStream, &TStream_Read_Size>(QStringLiteral("Size"))
        .Write<TStream, &TStream_Write_Size>(QStringLiteral("Size"));
    u.Class(TFileStream::StaticClass())
        .Get(TFileStream::StaticClass(), QStringLiteral("Create"), &TFileStream_Create, 2, {}, varObject());
    u.Class(TMemoryStream::StaticClass()).Constructor<TMemoryStream>();
    // The constructor takes one text. Read, Seek and Write are entered for this class too and lead
    // to the same helpers as those of TStream.
    u.Class(SS::StaticClass())
        .Constructor<SS, QString>()
        .Method<SS, &TStringStream_Read>(QStringLiteral("Read"))
        .Method<SS, &TStringStream_ReadString>(QStringLiteral("ReadString"))
        .Method<SS, &TStringStream_Seek>(QStringLiteral("Seek"))
        .Method<SS, &TStringStream_Write>(QStringLiteral("Write"))
        .Method<SS, &TStringStream_WriteString>(QStringLiteral("WriteString"))
        .Read<SS, &TStringStream_Read_DataString>(QStringLiteral("DataString"));

    // The last two constants start again from 0, apart from the native state values before them,
    // so a number alone does not tell which group it belongs to.
    AddConsts(u, {{u"csLoading", csLoading}, {u"csReading", csReading}, {u"csWriting", csWriting},
                  {u"csDestroying", csDestroying}, {u"csDesigning", csDesigning}, {u"csAncestor", csAncestor},
                  {u"csUpdating", csUpdating}, {u"csFixups", csFixups}, {u"csInheritable", 0},
                  {u"csCheckPropAvail", 1}});

    // The constructor takes the owner component, and nil is accepted. ComponentState and
    // ComponentStyle are registered without an implementation, so reading them is an error
    // although the cs constants exist.
    u.Class(C::StaticClass())
        .Constructor<C, TComponent *>()
        .Method<C, &TComponent_DestroyComponents>(QStringLiteral("DestroyComponents"))
        .Method<C, &TComponent_Destroying>(QStringLiteral("Destroying"))
        .Method<C, &TComponent_FindComponent>(QStringLiteral("FindComponent"))
        .Method<C, &TComponent_FreeNotification>(QStringLiteral("FreeNotification"))
        .Method<C, &TComponent_FreeOnRelease>(QStringLiteral("FreeOnRelease"))
        .Method<C, &TComponent_GetParentComponent>(QStringLiteral("GetParentComponent"))
        .Method<C, &TComponent_HasParent>(QStringLiteral("HasParent"))
        .Method<C, &TComponent_InsertComponent>(QStringLiteral("InsertComponent"))
        .Method<C, &TComponent_RemoveComponent>(QStringLiteral("RemoveComponent"))
        .Method<C, &TComponent_SafeCallException>(QStringLiteral("SafeCallException"))
        .Read<C, &TComponent_Read_ComObject>(QStringLiteral("ComObject"))
        .IndexedRead<C, &TComponent_Read_Components>(QStringLiteral("Components"))
        .Read<C, &TComponent_Read_ComponentCount>(QStringLiteral("ComponentCount"))
        .Read<C, &TComponent_Read_ComponentIndex>(QStringLiteral("ComponentIndex"))
        .Write<C, &TComponent_Write_ComponentIndex>(QStringLiteral("ComponentIndex"))
        .NotImplementedGet(C::StaticClass(), QStringLiteral("ComponentState"), 0)
        .NotImplementedGet(C::StaticClass(), QStringLiteral("ComponentStyle"), 0)
        .Read<C, &TComponent_Read_DesignInfo>(QStringLiteral("DesignInfo"))
        .Write<C, &TComponent_Write_DesignInfo>(QStringLiteral("DesignInfo"))
        .Read<C, &TComponent_Read_Owner>(QStringLiteral("Owner"))
        .Read<C, &TComponent_Read_VCLComObject>(QStringLiteral("VCLComObject"))
        .Write<C, &TComponent_Write_VCLComObject>(QStringLiteral("VCLComObject"))
        .Read<C, &TComponent_Read_Name>(QStringLiteral("Name"))
        .Write<C, &TComponent_Write_Name>(QStringLiteral("Name"))
        .Read<C, &TComponent_Read_Tag>(QStringLiteral("Tag"))
        .Write<C, &TComponent_Write_Tag>(QStringLiteral("Tag"));

    // The pair ties a factory to the function that the native event calls. EventCode drops the
    // function's type, so the compiler no longer checks it: the signature must match the native
    // event exactly.
    u.Handler(QStringLiteral("TNotifyEvent"), &TInterpreterClassesEvent::Create,
              EventCode(&TInterpreterClassesEvent::NotifyEvent));
    // Written by hand because this event returns a value, while the kit's generated bridge returns
    // nothing.
    u.Handler(QStringLiteral("THelpEvent"), &TInterpreterClassesEvent::Create,
              EventCode(&TInterpreterClassesEvent::HelpEvent));

    // Components read from a stream may name these classes.
    RegisterClasses({TPersistent::StaticClass(), TCollection::StaticClass(), TCollectionItem::StaticClass(),
                     TStrings::StaticClass(), TStringList::StaticClass(), TComponent::StaticClass()});
}

// Lets the same builder either fill a whole table, as ClassesUnit does, or register each entry
// straight into an adapter without keeping the list.
const TUnitSource ClassesSource{u"Classes", &BuildClassesUnit};

const TUnit &ClassesUnit()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. C++ runs this initialisation once, even when several threads arrive together.
    static const TUnit unit(ClassesSource);
    return unit;
}

} // namespace DQBind
