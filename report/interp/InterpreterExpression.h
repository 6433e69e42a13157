#pragma once
// Expression evaluator: reads tokens, evaluates expressions by operator
// priority with a value stack, resolves names and member chains through the
// adapters and decorates errors with unit and line.
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "report/interp/InterpreterAdapter.h"
#include "report/interp/InterpreterArgs.h"
#include "report/interp/InterpreterErrors.h"
#include "report/interp/ScriptMemory.h"
#include "report/interp/InterpreterParser.h"
#include "report/interp/ScriptException.h"
#include "report/interp/ScriptObjects.h"
#include "report/interp/ScriptValues.h"

using TInterpreterOnGetValue =
    std::function<void(TObject *Sender, const QString &Identifier, Variant &Value, TInterpreterArgs &Args, bool &Done)>;
using TInterpreterOnSetValue = std::function<void(TObject *Sender, const QString &Identifier, const Variant &Value,
                                                  TInterpreterArgs &Args, bool &Done)>;

// Integer arithmetic on literals, plain variables, Integer fields of their
// records and elements of local Integer arrays, in evaluation order (operands pushed, each operator applied
// to the two values on top, an element read replacing the index on top).
struct TInterpreterIntExpr
{
    static constexpr int MaxOperands = 8;
    static constexpr int MaxSteps = 3 * MaxOperands;
    struct TStep
    {
        int32_t Op;                    // ttInteger, ttIdentifier, ttLBrack, ttPoint or an operator's kind
        int32_t Literal;               // ttInteger: the value
        const TInterpreterToken *Name; // ttIdentifier, ttPoint: the variable's name; ttLBrack: the array's
        const TInterpreterToken *Field = nullptr; // ttPoint: the record field's name
    };
    std::array<TStep, MaxSteps> Steps;
    int Count = 0;
    int Operands = 0;
    int Brackets = 0; // brackets and indexes, each a nesting level on the general path
    // The token that ends the expression, the kind before it, and the cache
    // index after it.
    const TInterpreterToken *End = nullptr;
    int32_t PrevTyp = 0;
    size_t EndIndex = 0;
};

constexpr int InterpreterExpStackSize = 200;
// Longest text a script may build (256 MB of UTF-16): a string doubled in
// a loop stops with an error instead of exhausting memory.
constexpr qsizetype InterpreterMaxStringLength = qsizetype(128) << 20;
// Error 60 when a text of Length characters would pass that limit.
inline void CheckScriptStringLength(qsizetype Length, int32_t Pos)
{
    if (Length > InterpreterMaxStringLength) [[unlikely]]
        InterpreterErrorN(60, Pos, QString::number(InterpreterMaxStringLength));
    // Large texts count against the run's memory budget.
    if (Length >= 0x10000) [[unlikely]]
        NoteScriptMemory(int64_t(Length) * 2);
}
// SetLength(value, n): a dynamic array gets n elements; a text (or an empty
// value) n characters, filled with blanks; anything else is error 176.
void InterpreterSetLength(Variant &Value, int32_t NewLength);
// Nesting of expressions, statements and calls; deeper scripts get the
// "Stack overflow" error instead of exhausting the process stack.
constexpr int InterpreterMaxNesting = 2000;

class TInterpreterExpression : public TComponent
{
    DQ_CLASS(TInterpreterExpression, TComponent)
public:
    explicit TInterpreterExpression(TComponent *AOwner = nullptr);
    ~TInterpreterExpression() override;

    virtual Variant CallFunction(const QString &FunctionName, TInterpreterArgs *Args, const QList<Variant> &Params);
    virtual Variant CallFunctionEx(TObject *Instance, const QString &UnitName, const QString &FunctionName,
                                   TInterpreterArgs *Args, const QList<Variant> &Params);
    virtual bool GetValue(const QString &Identifier, Variant &Value, TInterpreterArgs &Args);
    virtual bool SetValue(const QString &Identifier, const Variant &Value, TInterpreterArgs &Args);
    virtual bool GetElement(const Variant &Variable, Variant &Value, TInterpreterArgs &Args);
    virtual bool SetElement(Variant &Variable, const Variant &Value, TInterpreterArgs &Args);

    virtual void Init();
    virtual void SourceChanged() {}
    virtual void Run();

    QString Source() const { return FParser->Source(); }
    void SetSource(const QString &Value);
    int32_t CurPos() const { return FParser->GetPos(); }
    void SetCurPos(int32_t Value);
    void NextToken()
    {
        if (FBacked) {
            FBacked = false;
            return;
        }
        FPrevTTyp = FTTyp;
        FTok = &FParser->NextTok();
        FTTyp = FTok->Kind;
        if (!FTok->NumberOk) [[unlikely]]
            BadNumber();
    }
    void Back();
    int32_t PosBeg() const { return CurPos() - int32_t(FTok->Text.size()); }
    int32_t PosEnd() const { return CurPos(); }
    const QString &TokenStr() const { return FTok->Text; }
    [[noreturn]] void ErrorExpected(const QString &What);
    void Expression1(Variant &Value);
    void Expression2(VarType Type, Variant &Value);
    void UpdateExceptionPos(std::exception &E, const QString &UnitName);

    bool DisableExternalFunctions() const { return FDisableExternalFunctions; }
    void SetDisableExternalFunctions(bool Value);

    TInterpreterAdapter *Adapter() const { return FAdapter.get(); }
    const Variant &VResult() const { return FVResult; }
    EInterpreterError *LastError() const { return FLastError.get(); }
    // The objects the running script made; freed when the program is run
    // again or the interpreter goes.
    TScriptObjectOwner &ScriptObjects() { return FScriptObjects; }
    bool Compiled() const { return FCompiled; }

    TInterpreterOnGetValue OnGetValue;
    TInterpreterOnSetValue OnSetValue;

protected:
    friend class TArgsScope;
    virtual std::unique_ptr<TInterpreterAdapter> CreateAdapter();
    // A routine the script itself declares under the plain name, called;
    // looked up after the own adapter and before the shared one.
    virtual bool OwnRoutine(const QString &, Variant &, TInterpreterArgs &) { return false; }

    // A fresh argument block from the pool; released in reverse order.
    TInterpreterArgs *AcquireArgs()
    {
        TInterpreterArgs *a = FArgsDepth < FArgsPool.size() ? FArgsPool[FArgsDepth].get() : NewArgs();
        ++FArgsDepth;
        a->Clear();
        a->HasResult = false;
        a->Assignment = false;
        if (!a->Identifier.isNull())
            a->Identifier.clear();
        return a;
    }
    void ReleaseArgs(TInterpreterArgs *Args)
    {
        Q_ASSERT(FArgsDepth > 0 && FArgsPool[FArgsDepth - 1].get() == Args);
        (void)Args;
        --FArgsDepth;
    }
    TInterpreterArgs *NewArgs();
    void EnterNesting()
    {
        if (++FNesting > InterpreterMaxNesting) [[unlikely]]
            NestingOverflow();
    }
    [[noreturn]] void NestingOverflow();
    void LeaveNesting() { --FNesting; }

    [[noreturn]] void BadNumber();
    // The current integer literal as a 32-bit value (error 2 for a wider one).
    int32_t SmallIntToken();
    Variant TokenValue() const;
    void Push(const Variant &V)
    {
        if (FExpStackPtr + 1 >= InterpreterExpStackSize) [[unlikely]]
            StackOverflow();
        FExpStack[size_t(++FExpStackPtr)] = V;
    }
    void Push(Variant &&V)
    {
        if (FExpStackPtr + 1 >= InterpreterExpStackSize) [[unlikely]]
            StackOverflow();
        FExpStack[size_t(++FExpStackPtr)] = std::move(V);
    }
    [[noreturn]] void StackOverflow();
    Variant Pop();
    void Expression(int32_t Pending, Variant &Result);
    // Expression1 for integer arithmetic on literals and plain variables,
    // worked out once per place; false (nothing read) when it does not apply.
    bool IntExpression(Variant &Value);
    const TInterpreterIntExpr *CompileIntExpression();
    // The value of a compiled integer expression from the variables' present
    // values, nothing read; false where the general path is needed (values of
    // other kinds, an operation it leaves to the variant rules, a limit).
    bool EvalIntExpr(const TInterpreterIntExpr &X, Variant &Value);
    // The read position just after a compiled expression, as reading it left it.
    void ResumeAfter(const TInterpreterIntExpr &X);
    void SetConstructor(Variant &Result);
    void OpenArrayConstructor(Variant &Result);
    void ReadArgs(TInterpreterArgs &Block);
    void InternalGetValue(TObject *Obj, VarType ObjTyp, Variant &Value);
    // InternalGetValue once the token after the name has been read.
    void GetValueAfterName(const TInterpreterToken *nameTok, int32_t nameBeg, TObject *Obj, VarType ObjTyp,
                           Variant &Value);
    // "name(arguments)" as an operand, the current token being '(' after the
    // name: a script routine called straight with its arguments worked out
    // as compiled, leaving the read position after ')' as the general path
    // would; false, nothing read or run, when that does not apply.
    virtual bool DirectCall(const TInterpreterToken *, int32_t, Variant &) { return false; }
    // Error 31 for a record value of a type neither adapter knows.
    void CheckRecordType(Variant &Value, int32_t NameBeg);
    // The value of the current frame's variable named by the token, or
    // nullptr; only used while FFastLocals is set.
    virtual const Variant *LocalSlot(const TInterpreterToken *) { return nullptr; }
    // The same for the current frame's own variables only.
    virtual const Variant *FrameSlot(const TInterpreterToken *) { return nullptr; }
    // The field FieldTok names in the script record Slot holds, and that
    // record's memory, when the own adapter would answer with it (FFastLocals
    // and FPlainAdapters set); nullptr leaves the lookup to the general path.
    const TInterpreterRecField *SlotField(const Variant &Slot, const TInterpreterToken *FieldTok, char *&Rec);
    // "variable.field" read as an operand straight from the record (the
    // current token is the point); false, nothing read, when it does not apply.
    bool ReadSlotField(const TInterpreterToken *NameTok, Variant &Value);
    void UpdateVarParams();
    // Stores Value into the element or field the argument text [Beg, End)
    // designates, its indexes read again; error 66 when the text names no
    // storage.
    virtual void WritePlace(int32_t Beg, int32_t End, const Variant &Value);
    [[noreturn]] void RefusePlace(int32_t Beg, int32_t End);
    // While WritePlace reads a designator: where it ends (-1 otherwise), and
    // whether the designator stopped there as an assignment target.
    int32_t FPlaceEnd = -1;
    bool FPlaceHit = false;
    bool AtPlaceEnd()
    {
        if (FPlaceEnd < 0 || PosBeg() != FPlaceEnd)
            return false;
        FPlaceHit = true;
        return true;
    }
    void Combine(int32_t Op, Variant &Left, const Variant &Right);
    bool DecorateError(EInterpreterError &E, const QString &UnitName);

    std::unique_ptr<TInterpreterParser> FParser;
    Variant FVResult;
    std::array<Variant, InterpreterExpStackSize> FExpStack;
    int16_t FExpStackPtr = -1;
    const TInterpreterToken *FTok = nullptr;
    bool FBacked = false;
    int32_t FTTyp = 0;
    int32_t FPrevTTyp = 0;
    const QString *FNameToken = nullptr; // FToken after a stopped designator: the name
    int32_t FNamePos = -1; // where that name starts
    // The token whose text is the name being looked up (a lookup hint).
    const TInterpreterToken *FLookupTok = nullptr;
    const TInterpreterToken *FNameTok = nullptr;
    // "a[i][j] := v": the values indexed on the way to the element written
    // and the index lists after the first, kept until the statement writes.
    struct TNestedIndex
    {
        Variant Container;
        std::vector<Variant> Index;
    };
    std::vector<TNestedIndex> FNestedTarget;
    // Writes Value through Steps; the outermost copy (a string, a variant
    // array) to store back into the target, or empty when a shared value
    // took the write in place.
    Variant WriteNested(std::vector<TNestedIndex> &Steps, const Variant &Value, int32_t Pos);
    bool FAllowAssignment = true;
    std::unique_ptr<TInterpreterArgs> FArgs;
    TInterpreterArgs *FCurrArgs = nullptr;
    std::unique_ptr<TInterpreterAdapter> FAdapter;
    TInterpreterAdapter *FSharedAdapter = nullptr;
    // GetValue is the interpreter's own (locals first), so LocalSlot may
    // stand in for it.
    bool FFastLocals = false;
    bool FPlainAdapters = false; // adapters of the base class (their misses can be cached)
    bool FCompiled = false;
    std::unique_ptr<EInterpreterError> FLastError;
    TScriptObjectOwner FScriptObjects;
    bool FDisableExternalFunctions = false;
    std::vector<std::unique_ptr<TInterpreterArgs>> FArgsPool;
    size_t FArgsDepth = 0;
    int FNesting = 0;
    TInterpreterToken FEmptyToken;

private:
    // One element of a text, array or object value, read into Value (Write
    // false) or written from it; GetElement and SetElement are its two uses.
    template <bool Write>
    bool Element(std::conditional_t<Write, Variant, const Variant> &Variable,
                 std::conditional_t<Write, const Variant, Variant> &Value, TInterpreterArgs &Args);
};

// Keeps a pooled argument block installed as the current one while alive.
class TArgsScope
{
public:
    TArgsScope(TInterpreterExpression *E, TInterpreterArgs *&Slot, bool Install = true)
        : Block(E->AcquireArgs()), FE(E), FSlot(Slot), FSaved(Slot)
    {
        if (Install)
            FSlot = Block;
    }
    ~TArgsScope()
    {
        FSlot = FSaved;
        FE->ReleaseArgs(Block);
    }
    TInterpreterArgs *Block;

private:
    TInterpreterExpression *FE;
    TInterpreterArgs *&FSlot;
    TInterpreterArgs *FSaved;
};

// The error text of code 5 formatted with unit, line and message.
QString DecoratedMessage(const QString &UnitName, int32_t Line, const QString &Message);
