// The script functions of unit "System" that work on arrays, and the
// exception classes scripts create, raise and catch.
#include "report/interp/InterpreterAdapter.h"
#include "report/interp/InterpreterEvent.h"
#include "report/interp/InterpreterExpression.h"
#include "report/interp/ScriptException.h"

namespace {

// The argument is tested in three steps: a script array gives its own length, a variant array the
// span of its first dimension (bounds 0 and 4 give 4 - 0 + 1 = 5), and other values the length of
// their text, so the number 123 gives 3.
void FnLength(Variant &Value, TInterpreterArgs &Args)
{
    const Variant &a = Args.Values[0];
    if (V2Array(a))
        Value = Variant(InterpreterArrayLength(a));
    else if (a.IsArray())
        Value = Variant(VarArrayHighBound(a, 1) - VarArrayLowBound(a, 1) + 1);
    else
        Value = Variant(int32_t(VarToStr(a).size()));
}

// Writes through Args.Values[0]; the parameter is registered with varVarFlag, so the script passes
// a variable here and not a plain value.
void FnSetLength(Variant &, TInterpreterArgs &Args) { InterpreterSetLength(Args.Values[0], Args.Values[1].AsInteger()); }

void FnLow(Variant &Value, TInterpreterArgs &Args)
{
    const Variant &a = Args.Values[0];
    Value = Variant(a.IsArray() ? VarArrayLowBound(a, 1) : InterpreterArrayLow(a));
}

void FnHigh(Variant &Value, TInterpreterArgs &Args)
{
    const Variant &a = Args.Values[0];
    Value = Variant(a.IsArray() ? VarArrayHighBound(a, 1) : InterpreterArrayHigh(a));
}

void FnDeleteFromArray(Variant &, TInterpreterArgs &Args)
{
    InterpreterArrayElementDelete(Args.Values[0], Args.Values[1].AsInteger());
}

void FnInsertIntoArray(Variant &, TInterpreterArgs &Args)
{
    InterpreterArrayElementInsert(Args.Values[0], Args.Values[1].AsInteger(), Args.Values[2]);
}

// Create is called on a class, so Args.Obj carries a class reference in place of an instance and
// has to be cast back before use.
void ExceptionCreate(Variant &Value, TInterpreterArgs &Args)
{
    TClass cls = reinterpret_cast<TClass>(Args.Obj);
    Value = O2V(NewScriptException(cls, VarToStr(Args.Values[0])));
}

// ObjTyp tells whether Obj is a class reference or an instance. The cast belongs to the varClass
// case alone, because the two pointers lead to different kinds of data.
void ObjectClassName(Variant &Value, TInterpreterArgs &Args)
{
    Value = Variant(Args.ObjTyp == varClass() ? reinterpret_cast<TClass>(Args.Obj)->ClassName()
                                              : Args.Obj->ClassName());
}

} // namespace

void RegisterInterpreterSystem(TInterpreterAdapter *Adapter)
{
    const QString sys = QStringLiteral("System");
    Adapter->AddExtUnit(sys);
    Adapter->AddFunction(sys, QStringLiteral("Length"), FnLength, 1, TypeArray({0}), varInteger);
    Adapter->AddFunction(sys, QStringLiteral("SetLength"), FnSetLength, 2, TypeArray({varVarFlag, varInteger}), 0);
    Adapter->AddFunction(sys, QStringLiteral("Low"), FnLow, 1, TypeArray({0}), varInteger);
    Adapter->AddFunction(sys, QStringLiteral("High"), FnHigh, 1, TypeArray({0}), varInteger);
    Adapter->AddFunction(sys, QStringLiteral("DeleteFromArray"), FnDeleteFromArray, 2, TypeArray({0, varInteger}), 0);
    Adapter->AddFunction(sys, QStringLiteral("InsertIntoArray"), FnInsertIntoArray, 3,
                         TypeArray({0, varInteger, 0}), 0);

    const QString sysUtils = QStringLiteral("SysUtils");
    Adapter->AddExtUnit(sysUtils);
    // Script exception classes share one handler: ExceptionCreate learns which class to make from
    // the reference the call arrives with. The single varString parameter is the message it reads
    // from Values[0].
    for (TClass cls : ScriptExceptionClasses()) {
        Adapter->AddClass(sysUtils, cls, cls->ClassName());
        Adapter->AddGet(cls, QStringLiteral("Create"), ExceptionCreate, 1, TypeArray({varString}), varObject());
    }
    Adapter->AddGet(TObject::StaticClass(), QStringLiteral("ClassName"), ObjectClassName, 0, TypeArray({}),
                    varString);
    // Notify is stored under a generic function pointer type, so it must be cast back to its real
    // signature before it is called.
    Adapter->AddHandler(QStringLiteral("Classes"), QStringLiteral("TNotifyEvent"), TInterpreterNotifyEvent::Create,
                        reinterpret_cast<void (*)()>(&TInterpreterNotifyEvent::Notify));
}

// Arrays are resized in place, while a string is rebuilt and assigned back. An empty variant
// counts as an empty string, and any other type raises error 176.
void InterpreterSetLength(Variant &Value, int32_t NewLength)
{
    if (V2Array(Value)) {
        InterpreterArraySetLength(Value, NewLength);
    } else if (Value.IsString() || Value.IsEmpty()) {
        // Checked before the resize, so that a length the check rejects raises its error before
        // memory is requested for it.
        CheckScriptStringLength(NewLength, -1);
        QString s = VarToStr(Value);
        // A negative length becomes 0, and growth is filled with spaces: "ab" set to 4 becomes
        // "ab" and two spaces. The string type is kept below, except that an empty variant turns
        // into varUString.
        s.resize(std::max(0, NewLength), QChar(u' '));
        Value = Variant::FromString(s, Value.IsEmpty() ? varUString : Value.Type());
    } else {
        InterpreterError(176, -1);
    }
}
