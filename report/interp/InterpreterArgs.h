#pragma once
// The argument block of one call between a script and native code.
#include <QString>
#include <memory>
#include <vector>

#include "platform/core/SysUtils.h"
#include "report/interp/ScriptValues.h"

// One open-array entry: kind 0 integer, 1 boolean, 12 currency, 13 value.
struct TOpenArrayEntry
{
    uint8_t Kind = 13;
    int32_t Int = 0;
    int64_t Currency = 0;
    const Variant *Value = nullptr;
};
using TOpenArray = std::array<TOpenArrayEntry, MaxInterpreterArgs>;

class TInterpreterArgs : public TObject
{
    static std::array<int32_t, MaxInterpreterArgs> NoArgText()
    {
        std::array<int32_t, MaxInterpreterArgs> a;
        a.fill(-1);
        return a;
    }

public:
    TInterpreterArgs() = default;
    ~TInterpreterArgs() override = default;

    void Clear()
    {
        Count = 0;
        Obj = nullptr;
        ObjTyp = 0;
        FHasVars = false;
        Indexed = false;
        ReturnIndexed = false;
        if (!ObjRefHolder.IsEmpty())
            ObjRefHolder.Clear();
    }
    void Delete(int Index);
    void OpenArray(int Index);
    // The open array of argument Index as the platform's formatting
    // routines take it (doubles stay doubles).
    TVarRecList VarRecs(int Index) const;

    // Argument i written back after the call: to the variable FVarNames[i]
    // names, else (FArgBeg[i] >= 0) to the element or field its text
    // [FArgBeg, FArgEnd) designates; -1: it has no text (a host's call).
    bool WritesBack(int i) const { return !FVarNames[size_t(i)].isEmpty() || FArgBeg[size_t(i)] >= 0; }
    void SetArgText(int i, int32_t Beg, int32_t End)
    {
        FArgBeg[size_t(i)] = Beg;
        FArgEnd[size_t(i)] = End;
    }
    TNameArray FVarNames;
    std::array<int32_t, MaxInterpreterArgs> FArgBeg = NoArgText();
    std::array<int32_t, MaxInterpreterArgs> FArgEnd = NoArgText();
    bool FHasVars = false;
    std::unique_ptr<TValueArray> FOAV;
    QString Identifier;
    int32_t Count = 0;
    TTypeArray Types{};
    TValueArray Values;
    TNameArray Names;
    bool HasResult = false;
    bool Assignment = false;
    TObject *Obj = nullptr;
    VarType ObjTyp = 0;
    Variant ObjRefHolder;
    bool Indexed = false;
    bool ReturnIndexed = false;
    std::unique_ptr<TOpenArray> OA;
    int32_t OAS = 0;
};

// Fills an open array from a script array or a platform array of values.
void V2OA(const Variant &V, TOpenArray &OA, TValueArray &OAValues, int32_t &Size);
