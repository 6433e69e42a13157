#pragma once
// A memo's lines as a QStringList and back, shared by the memo's drawing
// (MemoView.cpp) and its build-time code (MemoPrepare.cpp).
#include <QStringList>

#include "platform/core/Strings.h"

inline QStringList DQMemoLinesToList(TStrings *S)
{
    QStringList l;
    l.reserve(S->Count());
    for (int i = 0; i < S->Count(); ++i)
        l.append(S->Strings(i));
    return l;
}

inline void DQSetMemoLines(TStrings *S, const QStringList &L)
{
    S->SetLines(L);
}
