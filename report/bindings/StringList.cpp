// Unit "DQ_Common": the report library's string list class,
// TDQUnicodeStringList, whose objects are the platform's string lists.
#include "platform/core/Stream.h"
#include "platform/core/Strings.h"
#include "report/bindings/Units.h"
#include "report/interp/ScriptMemory.h"

namespace DQBind {

namespace {

using L = TStringList;

// Like most functions here this only forwards to the list; AddStrings and Find do more. Append
// returns nothing, while Add hands back the list's result.
void TDQUnicodeStringList_Append(L *S, const QString &Line) { S->Append(Line); }
void TDQUnicodeStringList_AddStrings(L *S, TStringList *List)
{
    // A list added to itself doubles at each call: its entries count
    // against the run's budget before they are made.
    if (List)
        ReserveScriptMemory(int64_t(List->Count()) * 48);
    // This must stay behind the reservation, so that a reservation that throws leaves the list
    // unchanged. A null List reserves nothing but is still passed on.
    S->AddStrings(List);
}
void TDQUnicodeStringList_Assign(L *S, TPersistent *Source) { S->Assign(Source); }
int32_t TDQUnicodeStringList_IndexOfName(L *S, const QString &Name) { return S->IndexOfName(Name); }
void TDQUnicodeStringList_Move(L *S, int32_t CurIndex, int32_t NewIndex) { S->Move(CurIndex, NewIndex); }
QString TDQUnicodeStringList_Read_CommaText(L *S) { return S->CommaText(); }
void TDQUnicodeStringList_Write_CommaText(L *S, const QString &V) { S->SetCommaText(V); }
int32_t TDQUnicodeStringList_Read_Count(L *S) { return S->Count(); }
QString TDQUnicodeStringList_Read_Names(L *S, int32_t Index) { return S->Names(Index); }
// Values is indexed by a name, whereas Names, Objects and Strings take a position. The writer
// below must keep the same index type as this reader.
QString TDQUnicodeStringList_Read_Values(L *S, const QString &Name) { return S->Values(Name); }
void TDQUnicodeStringList_Write_Values(L *S, const QString &Name, const QString &V) { S->SetValues(Name, V); }
TObject *TDQUnicodeStringList_Read_Objects(L *S, int32_t Index) { return S->Objects(Index); }
void TDQUnicodeStringList_Write_Objects(L *S, int32_t Index, TObject *V) { S->SetObjects(Index, V); }
QString TDQUnicodeStringList_Read_Strings(L *S, int32_t Index) { return S->Strings(Index); }
void TDQUnicodeStringList_Write_Strings(L *S, int32_t Index, const QString &V) { S->SetStrings(Index, V); }
QString TDQUnicodeStringList_Read_Text(L *S) { return S->Text(); }
void TDQUnicodeStringList_Write_Text(L *S, const QString &V) { S->SetText(V); }
int32_t TDQUnicodeStringList_Add(L *S, const QString &Line) { return S->Add(Line); }
void TDQUnicodeStringList_Clear(L *S) { S->Clear(); }
void TDQUnicodeStringList_Delete(L *S, int32_t Index) { S->Delete(Index); }
void TDQUnicodeStringList_Exchange(L *S, int32_t Index1, int32_t Index2) { S->Exchange(Index1, Index2); }
// Index is both input and output: the search starts with the caller's value in the local copy, and
// whatever the list leaves there is written back, whether the line was found or not.
bool TDQUnicodeStringList_Find(L *S, const QString &Line, int32_t &Index)
{
    // The copy keeps the caller's variable untouched until the search has returned, so it is
    // unchanged if Find throws.
    int i = Index;
    const bool found = S->Find(Line, i);
    Index = i;
    return found;
}
int32_t TDQUnicodeStringList_IndexOf(L *S, const QString &Line) { return S->IndexOf(Line); }
void TDQUnicodeStringList_Insert(L *S, int32_t Index, const QString &Line) { S->Insert(Index, Line); }
void TDQUnicodeStringList_Sort(L *S) { S->Sort(); }
// The begin and end calls are forwarded one for one. Nothing here closes an update that a script
// leaves open, so the script has to pair them itself.
void TDQUnicodeStringList_BeginUpdate(L *S) { S->BeginUpdate(); }
void TDQUnicodeStringList_EndUpdate(L *S) { S->EndUpdate(); }
int32_t TDQUnicodeStringList_Read_Capacity(L *S) { return S->Capacity(); }
void TDQUnicodeStringList_Write_Capacity(L *S, int32_t V) { S->SetCapacity(V); }
void TDQUnicodeStringList_SaveToStream(L *S, TStream *Stream) { S->SaveToStream(Stream); }
void TDQUnicodeStringList_LoadFromStream(L *S, TStream *Stream) { S->LoadFromStream(Stream); }
int32_t TDQUnicodeStringList_IndexOfObject(L *S, TObject *Obj) { return S->IndexOfObject(Obj); }
void TDQUnicodeStringList_InsertObject(L *S, int32_t Index, const QString &Line, TObject *Obj)
{
    S->InsertObject(Index, Line, Obj);
}
bool TDQUnicodeStringList_Equals(L *S, TStringList *List) { return S->Equals(List); }

} // namespace

static void BuildDQ_CommonUnit(TUnit &u)
{
    // The class is the platform's TStringList, and the second argument gives it the name scripts
    // use. A property that can be written needs a Read and a Write under the same name, as with
    // Text, CommaText and Capacity; Count has only the reader. Strings is registered with both
    // accessors in one call as the default indexed property, so a script can index the list
    // itself.
    u.Class(L::StaticClass(), QStringLiteral("TDQUnicodeStringList"))
        .Method<L, &TDQUnicodeStringList_Append>(QStringLiteral("Append"))
        .Method<L, &TDQUnicodeStringList_AddStrings>(QStringLiteral("AddStrings"))
        .Method<L, &TDQUnicodeStringList_Assign>(QStringLiteral("Assign"))
        .Method<L, &TDQUnicodeStringList_IndexOfName>(QStringLiteral("IndexOfName"))
        .Method<L, &TDQUnicodeStringList_Move>(QStringLiteral("Move"))
        .Read<L, &TDQUnicodeStringList_Read_CommaText>(QStringLiteral("CommaText"))
        .Write<L, &TDQUnicodeStringList_Write_CommaText>(QStringLiteral("CommaText"))
        .Read<L, &TDQUnicodeStringList_Read_Count>(QStringLiteral("Count"))
        .IndexedRead<L, &TDQUnicodeStringList_Read_Names>(QStringLiteral("Names"))
        .IndexedRead<L, &TDQUnicodeStringList_Read_Values>(QStringLiteral("Values"))
        .IndexedWrite<L, &TDQUnicodeStringList_Write_Values>(QStringLiteral("Values"))
        .IndexedRead<L, &TDQUnicodeStringList_Read_Objects>(QStringLiteral("Objects"))
        .IndexedWrite<L, &TDQUnicodeStringList_Write_Objects>(QStringLiteral("Objects"))
        .DefaultIndexed<L, &TDQUnicodeStringList_Read_Strings, &TDQUnicodeStringList_Write_Strings>(
            QStringLiteral("Strings"))
        .Read<L, &TDQUnicodeStringList_Read_Text>(QStringLiteral("Text"))
        .Write<L, &TDQUnicodeStringList_Write_Text>(QStringLiteral("Text"))
        .Method<L, &TDQUnicodeStringList_Add>(QStringLiteral("Add"))
        .Method<L, &TDQUnicodeStringList_Clear>(QStringLiteral("Clear"))
        .Method<L, &TDQUnicodeStringList_Delete>(QStringLiteral("Delete"))
        .Method<L, &TDQUnicodeStringList_Exchange>(QStringLiteral("Exchange"))
        .Method<L, &TDQUnicodeStringList_Find>(QStringLiteral("Find"))
        .Method<L, &TDQUnicodeStringList_IndexOf>(QStringLiteral("IndexOf"))
        .Method<L, &TDQUnicodeStringList_Insert>(QStringLiteral("Insert"))
        .Method<L, &TDQUnicodeStringList_Sort>(QStringLiteral("Sort"))
        .Method<L, &TDQUnicodeStringList_BeginUpdate>(QStringLiteral("BeginUpdate"))
        .Method<L, &TDQUnicodeStringList_EndUpdate>(QStringLiteral("EndUpdate"))
        .Read<L, &TDQUnicodeStringList_Read_Capacity>(QStringLiteral("Capacity"))
        .Write<L, &TDQUnicodeStringList_Write_Capacity>(QStringLiteral("Capacity"))
        .Method<L, &TDQUnicodeStringList_SaveToStream>(QStringLiteral("SaveToStream"))
        .Method<L, &TDQUnicodeStringList_LoadFromStream>(QStringLiteral("LoadFromStream"))
        .Method<L, &TDQUnicodeStringList_IndexOfObject>(QStringLiteral("IndexOfObject"))
        .Method<L, &TDQUnicodeStringList_InsertObject>(QStringLiteral("InsertObject"))
        .Method<L, &TDQUnicodeStringList_Equals>(QStringLiteral("Equals"));
}

const TUnitSource DQ_CommonSource{u"cDovetailquire", &BuildDQ_CommonUnit};

const TUnit &DQ_CommonUnit()
{
    // Created on the first call and then shared, so every caller gets a reference to the same
    // unit.
    static const TUnit unit(DQ_CommonSource);
    return unit;
}

} // namespace DQBind
