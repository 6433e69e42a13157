#pragma once
// A reverse-Polish text that an object of the build evaluates row after row
// (a group's condition, a total's expression), with the data field it names
// when it is one bracketed name the dictionary holds as a field: its value
// is then read from the field without going through the parser and the
// report's name look-up each row. TDQReport::CalcBoundOPZ makes and checks
// it.
#include <QString>
#include <cstdint>

#include "platform/core/Object.h"
#include "report/model/Dataset.h"

struct TDQValueBinding
{
    // The text it was made for.
    QString OPZ;
    // The dictionary's cache stamp it was made under (0: never made).
    uint64_t Stamp = 0;
    // The text names the field below.
    bool IsField = false;
    TObjectRef<TDQDataset> DataSet;
    QString Field;
    // Where the data set reads the field (TDQDataset::FieldSlot) and the
    // data set's slots stamp it was found under (0: not looked for).
    int Slot = -1;
    uint64_t SlotsStamp = 0;
};
