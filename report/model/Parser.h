#pragma once
// Report expressions: infix text to reverse-Polish text, and evaluation of
// the reverse-Polish text over variants. Names and function calls are left
// to two events the report supplies; the parser knows only literals and
// operators. Truth values are numbers: OR adds and AND multiplies, and both
// bind like "*" (stored templates rely on it). MOD, and DIV after an
// operand, work on whole numbers; a zero divisor gives 0 for "/", MOD and
// DIV alike. A sign or NOT right after another operator applies to the
// next operand alone ("2 * -3").
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include "platform/core/Exception.h"
#include "report/model/Persistent.h"
#include "report/model/RecentNames.h"

// A malformed expression or one the evaluator cannot finish.
DQ_DECLARE_EXCEPTION(EDQParserError, Exception)

using TDQGetPValueEvent = TEvent<const QString &, Variant &>;
using TDQFunctionEvent = TEvent<const QString &, QList<Variant> &, Variant &, bool &>;

class TDQCustomParser : public TDQPersistent
{
    DQ_CLASS(TDQCustomParser, TDQPersistent)
public:
    TDQCustomParser() = default;

    virtual QString Str2OPZ(const QString &aStr) = 0;
    virtual Variant Calc(const Variant &aStr) = 0;
    virtual QString GetIdentify(const QString &aStr, int &aIndex) = 0;
    virtual void GetParameters(const QString &aStr, int &aIndex, QList<Variant> &aParams) = 0;

    TDQCustomReport *FParentReport = nullptr;
};

class TDQParser : public TDQCustomParser
{
    DQ_CLASS(TDQParser, TDQCustomParser)
public:
    // Operator codes of the reverse-Polish text.
    static constexpr QChar opGE = u'\x01', opLE = u'\x02', opNE = u'\x03', opOr = u'\x04', opAnd = u'\x05',
                           opNeg = u'\x06', opPlus = u'\x07', opNot = u'\x08', opMod = u'\x09',
                           opDiv = u'\x0E';
    // Deepest nesting of evaluations (a bracketed name whose value is an
    // expression, a call's arguments, a value that names itself).
    static constexpr int MaxDepth = 64;
    static constexpr int StackSize = 11;  // value slots
    static constexpr int ParamCount = 11; // argument slots of a call

    TDQParser() = default;

    QString Str2OPZ(const QString &aStr) override;
    Variant CalcOPZ(const QString &aStr);
    Variant CalcOPZ(const QString &aStr, const Variant &aDefaultValueWhenNull);
    Variant Calc(const Variant &aStr) override;
    // Calc of aWritten whose reverse-Polish form aOPZ (Str2OPZ(aWritten))
    // the caller kept: an expression evaluated row after row is converted
    // once.
    Variant CalcConverted(const QString &aWritten, const QString &aOPZ);
    // True, with the name, when the reverse-Polish text aOPZ is one
    // bracketed name and nothing else: what evaluating it gives is that
    // name's value.
    bool IsSingleName(const QString &aOPZ, QString &aName) { return SingleName(aOPZ, aName); }
    // Evaluations under way (brackets, calls, values that name themselves).
    int Depth() const { return FDepth; }
    QString GetIdentify(const QString &aStr, int &aIndex) override;
    QString GetString(const QString &aStr, int &aIndex);
    void GetParameters(const QString &aStr, int &aIndex, QList<Variant> &aParams) override;

    bool FInScript = false;
    // Names and calls; when an event is not assigned, the parent report's
    // hooks are asked instead.
    TDQGetPValueEvent FOnGetValue;
    TDQFunctionEvent FOnFunction;

private:
    void GetValue(const QString &Name, Variant &Value);
    // aWritten: the expression as its author wrote it, for error messages;
    // without it they show the reverse-Polish text with readable operators.
    Variant Evaluate(const QString &aStr, const QString *aWritten);
    int FDepth = 0;
    // Reverse-Polish texts that are one bracketed name and nothing else
    // (a group condition, a summed field), with that name: evaluated
    // row after row, they go straight to the name's value.
    QHash<QString, QString> FSingleNames;
    TDQRecentNames<QString> FRecentSingleNames;
    // Texts looked at that are not such a name.
    QSet<QString> FNotSingleNames;
    bool SingleName(const QString &aOPZ, QString &aName);
    // Str2OPZ's work, without the memo.
    QString Convert(const QString &aStr);
    // Texts converted before and their reverse-Polish forms (errors are
    // not kept: they are raised again); emptied when full.
    static constexpr int MaxConversions = 4096;
    QHash<QString, QString> FConversions;
    TDQRecentNames<QString> FRecentConversions;
    // The last conversion, so that evaluating its result right after can
    // name the written expression too.
    QString FLastWritten, FLastOPZ;
};
