#pragma once
// What the script page's completion list offers: the object the text before
// the caret names, and its members as the script adapter binds them for its
// class and ancestors plus its published properties. Nothing here runs
// script or native code of the report: names are looked up, not evaluated.
#include <QList>
#include <QString>

class TDQReport;
class TInterpreterAdapter;
class TObject;

// Entry kinds, in the order of their display prefixes.
enum TDQCompletionKind { dqckProperty, dqckProcedure, dqckFunction, dqckVariable };

struct TDQCompletionItem
{
    TDQCompletionKind Kind = dqckProperty;
    QString Text;
};

// A hand-written member description: FuncType 0 function, 1 procedure,
// 2 property or variable.
struct TDQFuncDesc
{
    QString ClassName, FuncName, FuncDesc;
    int FuncType = 0;
};
// The descriptions, in registration order.
const QList<TDQFuncDesc> &DQFuncDescList();

// The member-access expression before the caret: Line cut after
// CaretColumn (1-based) characters, scanned back from its second-to-last
// character; argument lists in parentheses or brackets and quoted texts
// drop out, any other character ends the scan.
QString DQCompletionExpression(const QString &Line, int CaretColumn);

// The object a dotted name stands for, its first name resolved as a
// running script of the report resolves it (the adapter's constants; the
// report's objects, pages and the report itself; system and dictionary
// variables, which hold no objects; the process-wide variables; the global
// components and those of the report's owner), then published object
// properties and components' children along the dots; or null. Adapter
// null: the process-wide adapter.
TObject *DQCompletionObject(TDQReport *Report, const QString &Expression, TInterpreterAdapter *Adapter = nullptr);

// The entries for an expression (ending in the typed character); empty
// when it names no object. Adapter null: the process-wide adapter.
QList<TDQCompletionItem> DQCompletionItems(TDQReport *Report, const QString &Expression,
                                           TInterpreterAdapter *Adapter = nullptr);

// The 12-character prefix of a kind in the display list.
QString DQCompletionPrefix(TDQCompletionKind Kind);
// The text an entry inserts: up to its last ")" (kept) or ":" (dropped).
QString DQCompletionRealCode(const QString &Entry);
// The type name of a script value type code.
QString DQCompletionTypeName(int VarTypeCode);
