#pragma once
// How the expression builder composes its text: names in square brackets,
// data fields, system variables, function calls with their arguments, the
// text returned on OK, and the check of a typed expression.
#include <QString>
#include <QStringList>

#include "platform/core/Exception.h"

class TDQParser;
class TDQCustomFunctionLibrary;

// Input the object editors refuse (an argument left out before a filled
// one, a decimal count out of range, an event name that is no identifier).
DQ_DECLARE_EXCEPTION(EDQObjEditor, Exception)

// The name as it stands when every character of its upper-cased form is a
// digit, a letter A-Z, "." or "_"; otherwise "[" + name + "]".
QString DQExprBracketName(const QString &Name);

// The reference of a data field as the report reads it back: "\"Field\"",
// with "DataSet." in front when UseTableName. Empty when the data set or
// the field is empty, or when the reference would not read back as that
// field inside square brackets (a field reference has no escape for a
// double quote: an odd number of them in the name, or a bracket between
// two of them, ends the bracketed text elsewhere).
QString DQReadableFieldReference(const QString &DataSet, const QString &Field, bool UseTableName);

// A data field: its reference (above) in script mode inside GetValue('...')
// with single quotes doubled, otherwise in square brackets. Empty when the
// reference is.
QString DQExprFieldText(const QString &DataSet, const QString &Field, bool UseTableName, bool IsScript);

// A variable chosen from a list: as it stands in script mode, otherwise
// bracketed when needed.
QString DQExprVariableText(const QString &Name, bool IsScript);

// The ten system variables the system folder lists first, in list order,
// as names the parser knows ("_DQ_Page", ...) and as the captions the user
// sees (string table 47110..47119).
const QStringList &DQSystemVariableNames();
QStringList DQSystemVariableCaptions();

// A chosen function: a call (text with "(") as it stands; a bare name
// bracketed when needed in expression mode.
QString DQExprFunctionText(const QString &Text, bool IsScript);

// The caption of an argument of kind Letter ("N" 数字型 ...); empty for an
// unknown letter.
QString DQExprArgumentCaption(QChar Letter);

// What a band drop-down argument contributes: nothing for row 0 ("[无]"),
// else the text before " (" (empty when there is none).
QString DQExprBandArgument(const QString &Text, int Row);

// Name + "(" + the arguments joined by "," + ")". Trailing arguments left
// empty are dropped; an empty argument before a filled one raises
// EDQObjEditor naming its 1-based number, as the call would otherwise take
// its later arguments in the wrong places.
QString DQExprCallText(const QString &Name, const QStringList &Arguments);

// The edit's text as the builder returns it: every line break (CR LF, CR
// or LF) becomes one blank.
QString DQExprOneLine(const QString &Text);

// Wraps a property value that is not one bracketed expression: "A + B"
// gives "[A + B]", "[A] + [B]" gives "[[A] + [B]]", "[A]" and
// "[[A] + [B]]" stay. Empty stays empty.
QString DQExprWrapProperty(const QString &Text);

// The check of the Validate button: the expression converted with the
// report's parser. Ok, or the parser's message and, where it can be told,
// the 1-based column of the unbalanced bracket or quote (0 when not).
struct TDQExprCheck
{
    bool Ok = false;
    QString Message;
    int Column = 0;
};
TDQExprCheck DQExprValidate(TDQParser &Parser, const QString &Text);

// The first unbalanced "[", "(", "]", ")" or quote of an expression,
// 1-based; 0 when all are balanced.
int DQExprUnbalancedColumn(const QString &Text);

// The function categories of the libraries, sorted, without duplicates.
QStringList DQFunctionCategories(const QList<TDQCustomFunctionLibrary *> &Libraries);
// The functions of a category (empty: all), sorted, without duplicates.
QStringList DQFunctionsOf(const QList<TDQCustomFunctionLibrary *> &Libraries, const QString &Category);
