#pragma once
// An event handler for the tests: a plain function whose first parameter
// takes the handler's data object, as the events of the report objects call
// it.
#include "platform/core/Object.h"

template <class F> TMethod Handler(F *aFn, TObject *aData)
{
    TMethod m;
    m.Code = reinterpret_cast<void (*)()>(aFn);
    m.Data = aData;
    return m;
}
