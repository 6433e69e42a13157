#pragma once
// Statement interpreter: runs function bodies straight from the source with
// a frame of locals per call, re-reading loops by moving the read position
// and passing over untaken code with a token-level skipper; exception
// statements; var, const and type sections.
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "report/interp/InterpreterEvent.h"
#include "report/interp/InterpreterExpression.h"

struct TFunctionContext
{
    TFunctionContext *PrevFunContext = nullptr;
    TInterpreterVarList LocalVars;
    // Kept between calls: the routine whose parameters and result are the
    // first PrefixCount variables, and the list version they had then.
    const TInterpreterFunctionDesc *Desc = nullptr;
    size_t PrefixCount = 0;
    uint64_t PrefixVersion = 0;
};

// Add routine of the var and const section readers.
using TInterpreterAddVar = std::function<void(const QString &UnitName, const QString &Identifier,
                                              const TDataTypeRef &DataType, const Variant &Value, VarType TypeCode,
                                              const QString &TypeName)>;

constexpr int InterpreterStateStackSize = 200;

class TInterpreterFunction : public TInterpreterExpression
{
    DQ_CLASS(TInterpreterFunction, TInterpreterExpression)
public:
    explicit TInterpreterFunction(TComponent *AOwner = nullptr);
    ~TInterpreterFunction() override;

    void Init() override;
    void Run() override;
    bool GetValue(const QString &Identifier, Variant &Value, TInterpreterArgs &Args) override;
    bool SetValue(const QString &Identifier, const Variant &Value, TInterpreterArgs &Args) override;
    virtual void DoOnStatement() {}
    // DoOnStatement does something.
    virtual bool HasStatementHook() const { return false; }

    void PushState();
    void PopState();
    void RemoveState();

    TMethod NewEvent(const QString &UnitName, const QString &FunctionName, const QString &EventType,
                     TObject *Instance, const QString &PropName);
    TInterpreterEvent *FindEvent(const QString &UnitName, TObject *Instance, const QString &PropName);
    // Removes a bridge this interpreter owns and frees it; false for others.
    bool FreeEvent(TObject *Bridge);
    int EventCount() const { return int(FEventList.size()); }

    void InFunction(TInterpreterFunctionDesc *FunctionDesc);
    void ParseDataType(TDataTypeRef &DataType);
    void InterpretVar(const TInterpreterAddVar &Add);
    void InterpretConst(const TInterpreterAddVar &Add);

    TInterpreterVarList *GetLocalVars() const { return FFunctionContext ? &FFunctionContext->LocalVars : nullptr; }
    TInterpreterVarList *GetDebugPointerToGlobalVars() const { return &FAdapter->SrcVarList(); }
    const std::vector<std::unique_ptr<TFunctionContext>> *GetDebugPointerToFunStack() const { return &FFunctionStack; }
    int GetFunStackCount() const { return int(FFunctionStack.size()); }
    const QString &CurUnitName() const { return FCurUnitName; }

protected:
    // A spare frame, preferably one the routine used last.
    std::unique_ptr<TFunctionContext> TakeFrame(const TInterpreterFunctionDesc *Desc);
    void DropFrame(TFunctionContext *Ctx);
    // Fills a fresh frame with the routine's parameters and result.
    TInterpreterVar *BuildFrame(TFunctionContext *Ctx, const TInterpreterFunctionDesc *Desc, bool &HasVars);
    // Reads "a, b, c" into Names; stops at the first token after the last name.
    void ReadIdentList(QStringList &Names);
    void InterpretStatement();
    void InterpretBlock();
    void InterpretIf();
    void InterpretWhile();
    void InterpretRepeat();
    void InterpretFor();
    void InterpretCase();
    void InterpretIdentifier();
    void InternalSetValue(const QString &Name);
    // Stores Value into the target a designator stopped at (Name, its
    // nested indexes, the block holding its own indexes or owner).
    void StoreTarget(const QString &Name, std::vector<TNestedIndex> &nested, Variant &Value, TInterpreterArgs *target,
                     int32_t namePos, const TInterpreterToken *nameTok);
    void WritePlace(int32_t Beg, int32_t End, const Variant &Value) override;
    bool TryEventBinding(const QString &Name);
    bool AppendInPlace(TInterpreterVar *Target, const TInterpreterToken *NameTok);
    // "variable := integer expression" run as compiled when the statement
    // ran the long way before and its values are all Integers; false,
    // nothing read, otherwise.
    bool AssignInteger();
    // "array[index] := integer expression" into a local one-dimensional
    // Integer array, the same way, once the statement ran the long way.
    bool AssignElement();
    // "variable.field := expression" into the record a plain variable
    // holds; false, nothing read, when it does not apply.
    bool WriteSlotField();
    void InterpretTry();
    void InterpretRaise();
    void FindFinallyExcept();
    void DoFinallyExcept(std::exception *E, std::exception_ptr EP, bool &Reraise);
    void InterpretExcept(std::exception *E, std::exception_ptr EP, bool &Reraise);
    bool InterpretOn(std::exception *E, std::exception_ptr EP);
    void SkipStatement();
    void SkipStatementUncached();
    struct TSkipNesting;
    void SkipToEnd();
    void SkipToUntil();
    void SkipIdentifier();
    void FindToken(int32_t Kind);
    void FindHeaderEnd(int32_t Kind);
    void InterpretExitValue();
    bool IsStatementStart(int32_t Kind) const;
    // Current-frame lookup of a script function for a script function name.
    virtual bool IsScriptFunction(const QString &Name);
    // A script routine that gives no value without arguments (a procedure,
    // or a function with parameters): named alone it can only be an event.
    virtual bool IsScriptRoutineOnly(const QString &Name);

    // The current frame's variable of that name, or nullptr.
    TInterpreterVar *LocalVar(const QString &Identifier);
    // The current frame's variable named by a token (FFunctionContext set).
    TInterpreterVar *TokenLocal(const TInterpreterToken *Tok)
    {
        if (!Tok->NameHashed) {
            Tok->NameHash = ScriptNameHash(Tok->Text);
            Tok->NameHashed = true;
        }
        return FFunctionContext->LocalVars.FindVarCached(Tok->Text, Tok->NameHash, Tok->LocalHint,
                                                         Tok->LocalVersion, Tok->LocalSeen);
    }
    // The unit variable named by a token when no local hides it and the
    // adapter resolves the name to it first (FFastLocals set).
    TInterpreterVar *TokenGlobal(const TInterpreterToken *Tok)
    {
        return FPlainAdapters ? FAdapter->PlainSrcVar(Tok->Text, Tok->GlobalVersion, Tok->GlobalGeneration,
                                                      Tok->GlobalSeen)
                              : nullptr;
    }
    // The variable a plain read or write of the token's name reaches: the
    // current frame's local, else the unit variable (FFastLocals set).
    TInterpreterVar *TokenVar(const TInterpreterToken *Tok, bool *Global = nullptr)
    {
        if (FFunctionContext)
            if (TInterpreterVar *v = TokenLocal(Tok))
                return v;
        if (Global)
            *Global = true;
        return TokenGlobal(Tok);
    }
    const Variant *FrameSlot(const TInterpreterToken *Tok) override
    {
        TInterpreterVar *v = FFunctionContext ? TokenLocal(Tok) : nullptr;
        return v ? &v->Value : nullptr;
    }
    const Variant *LocalSlot(const TInterpreterToken *Tok) override
    {
        TInterpreterVar *v = TokenVar(Tok);
        return v ? &v->Value : nullptr;
    }
    // Stores into a variable as SetValue does, local or unit (the two
    // report a failed conversion at different positions).
    void StoreVar(TInterpreterVar *V, const Variant &Value, bool Global)
    {
        // An Integer over an Integer where no conversion applies: the
        // assignment StoreValue would end in.
        const VarType declared = V->VTyp;
        if (Value.Type() == varInteger && V->Value.Type() == varInteger &&
            (declared == varInteger || declared == 0 || declared == 12)) {
            V->Value = Value;
            return;
        }
        StoreVarConverted(V, Value, Global);
    }
    void StoreVarConverted(TInterpreterVar *V, const Variant &Value, bool Global);

    struct TState
    {
        const TInterpreterToken *Tok;
        int32_t TTyp;
        int32_t PrevTTyp;
        bool Backed;
        int32_t Pos;
        bool AllowAssignment;
    };

    QString FCurUnitName;
    TObject *FCurInstance = nullptr;
    bool FBreak = false;
    bool FContinue = false;
    bool FExit = false;
    std::vector<std::unique_ptr<TFunctionContext>> FFunctionStack;
    std::vector<std::unique_ptr<TFunctionContext>> FFramePool; // spare frames
    TFunctionContext *FFunctionContext = nullptr;
    QStringList FVarNames;
    std::array<TState, InterpreterStateStackSize> FStateStack;
    int16_t FStateStackPtr = -1;
    int FSkipPeak = 0; // deepest nesting reached while skipping
    std::vector<std::unique_ptr<TInterpreterEvent>> FEventList;
    // Bridges unbound while their call ran, freed once it has ended.
    std::vector<std::unique_ptr<TInterpreterEvent>> FRetiredEvents;
    void ReleaseRetiredEvents();
};
