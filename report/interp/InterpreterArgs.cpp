/*
 * Removes arguments from a call's argument block and turns an array argument into open-array
 * entries. OpenArray and VarRecs both go through V2OA, which has PutEntry classify each element of
 * a script or platform array. The entries point into a parallel array of copied values, so both
 * arrays must live as long as the entries are read. OpenArray keeps them in the block, while
 * VarRecs uses temporaries and returns a finished list.
 */
#include "report/interp/InterpreterArgs.h"

void TInterpreterArgs::Delete(int Index)
{
    if (Index < 0 || Index >= Count)
        return;
    // Later arguments move down one place and keep their order: with Count 3 and Index 0, entries
    // 1 and 2 land in 0 and 1.
    for (int i = Index; i < Count - 1; ++i) {
        Types[size_t(i)] = Types[size_t(i + 1)];
        Values[size_t(i)] = Values[size_t(i + 1)];
        Names[size_t(i)] = Names[size_t(i + 1)];
    }
    --Count;
}

void TInterpreterArgs::OpenArray(int Index)
{
    if (!OA)
        OA = std::make_unique<TOpenArray>();
    if (!FOAV)
        FOAV = std::make_unique<TValueArray>();
    if (Index < 0 || Index >= MaxInterpreterArgs)
        InterpreterError(171, -1);
    V2OA(Values[size_t(Index)], *OA, *FOAV, OAS);
}

namespace {

void PutEntry(const Variant &e, TOpenArrayEntry &entry, Variant &holder)
{
    VarType t = e.Type();
    holder = e;
    entry = TOpenArrayEntry();
    // Every integer kind that fits 32 bits (Ord of a character is a Word).
    if (t == varSmallint || t == varInteger || t == varByte || t == varShortInt || t == varWord) {
        entry.Kind = 0;
        entry.Int = e.AsInteger();
    } else if (t == varCurrency) {
        entry.Kind = 12;
        entry.Currency = e.AsCurrency();
    } else if (t == varBoolean) {
        entry.Kind = 1;
        entry.Int = e.AsBoolean();
    } else {
        // Doubles keep their full precision as values.
        entry.Kind = 13;
    }
    // Points at the copy rather than at e, which may be a temporary, so the entry holds only while
    // holder keeps this value.
    entry.Value = &holder;
}

} // namespace

void V2OA(const Variant &V, TOpenArray &OA, TValueArray &OAValues, int32_t &Size)
{
    Size = 0;
    if (TInterpreterArrayRec *arr = V2Array(V)) {
        if (arr->Dimension != 1)
            throw EScriptLibError(QStringLiteral("Sorry, for one-dimensional arrays only"));
        int32_t n = std::min<int32_t>(arr->Size, MaxInterpreterArgs);
        for (int32_t k = 0; k < n; ++k)
            PutEntry(arr->Item(size_t(k)), OA[size_t(k)], OAValues[size_t(k)]);
        Size = n;
        return;
    }
    if (V.IsArray()) {
        int32_t lo = VarArrayLowBound(V, 1), hi = VarArrayHighBound(V, 1);
        // The bounds need not start at 0: 1..3 gives n = 3 and fills entries 0 to 2.
        int32_t n = std::min<int32_t>(hi - lo + 1, MaxInterpreterArgs);
        for (int32_t k = 0; k < n; ++k)
            PutEntry(VarArrayGet(V, {lo + k}), OA[size_t(k)], OAValues[size_t(k)]);
        Size = n;
        return;
    }
    InterpreterError(176, -1);
}

TVarRecList TInterpreterArgs::VarRecs(int Index) const
{
    TOpenArray oa;
    TValueArray holders;
    int32_t size = 0;
    V2OA(Values[size_t(Index)], oa, holders, size);
    TVarRecList list;
    for (int32_t k = 0; k < size; ++k) {
        const TOpenArrayEntry &e = oa[size_t(k)];
        switch (e.Kind) {
        case 0: list << TVarRec(int(e.Int)); break;
        case 1: list << TVarRec(e.Int != 0); break;
        case 12: list << TVarRec::Currency(e.Currency); break;
        default: {
            const Variant &v = holders[size_t(k)];
            // Kind 13 also carries integers too wide for kind 0: a varLongWord of 4000000000 does
            // not fit int32_t, so it goes out as a long long.
            if (v.Type() == varDouble || v.Type() == varSingle || v.Type() == varDate)
                list << TVarRec(v.AsDouble());
            else if (v.Type() == varInt64 || v.Type() == varLongWord)
                list << TVarRec((long long)v.AsInt64());
            else
                list << TVarRec(VarToStr(v));
        }
        }
    }
    return list;
}
