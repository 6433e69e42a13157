#pragma once
// Small text and property helpers shared by the interpreter and its
// neighbours. Positions are 1-based character positions.
#include <QString>
#include <QStringList>

#include "platform/core/Object.h"
#include "platform/core/SysUtils.h" // AnsiDequotedStr

class TStrings;

int PosIdx(const QString &SubStr, const QString &S, int Index = 1);
QString SubStrBySeparator(const QString &S, int Index, const QString &Separator, int StartIndex = 1);
int GetLineByPos(const QString &S, int Pos);
TTypeKind GetPropTypeKind(const TPropInfo *PropInfo);
// Raises Exception "Property "%s" does not exist" / "... has invalid type".
TMethod GetPropMethod(TObject *Instance, const QString &PropName);
QString DequotedStr(const QString &S, QChar Quote = u'\'');
QString ExtractQuotedString(const QString &S, QChar Quote);
void DeleteOfLines(TStrings *Lines, const QStringList &Names);
void DeleteEmptyLines(TStrings *Lines);
// Leading and trailing blanks and control characters removed.
QString TrimBlanks(const QString &S);
