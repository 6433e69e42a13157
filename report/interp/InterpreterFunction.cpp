/*
 * Runs script statements straight from the token stream, with no syntax tree: a statement either
 * executes, moving the cursor as it goes, or is passed over by the skipping methods, and a loop
 * runs again by setting the cursor back. InFunction builds a frame of parameters, Result and
 * locals, runs the body and hands the result on in FVResult. Break, continue and exit are flags
 * that blocks and loops test after a statement, while script errors travel as C++ exceptions to
 * InterpretTry. Assignments try short routes over cached tokens first and fall back to the general
 * path with the cursor unmoved or restored. The rest ties script routines to event properties
 * through bridge objects owned here.
 */
#include "report/interp/InterpreterFunction.h"

#include "platform/core/ScopeGuard.h"
#include "report/interp/InterpreterUnit.h"
#include "report/interp/ScriptException.h"

#include <algorithm>
#include <typeinfo>

DQ_IMPLEMENT_CLASS(TInterpreterFunction)

namespace {

// Counts one nesting level for as long as it lives, on the counter passed by reference, so an
// exception on the way out lowers it too. The limit itself is still allowed: with a limit of 2000,
// level 2000 passes and level 2001 is error 52.
struct TNestingGuard
{
    TNestingGuard(int &n, int limit) : FN(n)
    {
        if (++FN > limit) {
            // The destructor does not run for an object whose constructor throws, so the count is
            // taken back here.
            --FN;
            InterpreterError(52, -1);
        }
    }
    ~TNestingGuard() { --FN; }
    int &FN;
};

// The words that may follow a finished statement. The short assignment routes also use it to make
// sure that an expression ends the statement, and SkipIdentifier to know where to stop.
bool IsStopWord(int32_t k)
{
    return k == ttSemicolon || k == ttEnd || k == ttElse || k == ttUntil || k == ttFinally || k == ttExcept;
}

} // namespace

// Nesting of the skipper, which also notes the deepest level reached.
struct TInterpreterFunction::TSkipNesting
{
    // Shares FNesting with TNestingGuard, so running and skipping count against the same limit.
    explicit TSkipNesting(TInterpreterFunction *F) : FF(F)
    {
        if (++FF->FNesting > InterpreterMaxNesting) {
            // Taken back by hand for the same reason as in TNestingGuard: no destructor follows a
            // throwing constructor.
            --FF->FNesting;
            InterpreterError(52, -1);
        }
        // SkipStatement reads this peak to store how deep a skipped statement goes.
        FF->FSkipPeak = std::max(FF->FSkipPeak, FF->FNesting);
    }
    ~TSkipNesting() { --FF->FNesting; }
    TInterpreterFunction *FF;
};

TInterpreterFunction::TInterpreterFunction(TComponent *AOwner) : TInterpreterExpression(AOwner)
{
}

TInterpreterFunction::~TInterpreterFunction()
{
    // Bridges first: they may clear event properties of live objects.
    FEventList.clear();
    FRetiredEvents.clear();
}

// Puts the run state back to its start; Run calls it before the first token is read. The frame
// pool is left alone, so frames of an earlier run can be used again.
void TInterpreterFunction::Init()
{
    TInterpreterExpression::Init();
    // Only where GetValue looks at the locals first, as ours do.
    const std::type_info &type = typeid(*this);
    // The exact type is compared, not the ancestry: a further descendant could override GetValue,
    // and the slot shortcuts would then go round its override.
    FFastLocals = type == typeid(TInterpreterFunction) || type == typeid(TInterpreterUnit) ||
                  type == typeid(TInterpreterProgram);
    FBreak = false;
    FContinue = false;
    FExit = false;
    // The stack owns the frames and FFunctionContext merely points into it, so both are reset
    // together.
    FFunctionStack.clear();
    FFunctionContext = nullptr;
    FStateStackPtr = -1;
    FCurUnitName.clear();
    FCurInstance = nullptr;
}

// InFunction expects the first token to be read already. The null descriptor makes it run the
// source as a main block: no parameters and no write-back.
void TInterpreterFunction::Run()
{
    Init();
    NextToken();
    InFunction(nullptr);
}

// The empty statement is not covered: blocks, repeat and try treat ';' and their closing words
// themselves.
bool TInterpreterFunction::IsStatementStart(int32_t k) const
{
    switch (k) {
    case ttIdentifier: case ttBegin: case ttIf: case ttWhile: case ttRepeat: case ttFor:
    case ttBreak: case ttContinue: case ttTry: case ttRaise: case ttExit: case ttCase:
        return true;
    default:
        return false;
    }
}

// With this answer TryEventBinding accepts no name but nil on the right-hand side; a class that
// knows script routines has to answer for them.
bool TInterpreterFunction::IsScriptFunction(const QString &)
{
    return false;
}

bool TInterpreterFunction::IsScriptRoutineOnly(const QString &)
{
    return false;
}

// ---------------------------------------------------------------------------
// Cursor state.

void TInterpreterFunction::PushState()
{
    // Tested before the pointer moves, so a refused push leaves the stack as it was. The highest
    // index used is InterpreterStateStackSize - 1.
    if (FStateStackPtr + 1 >= InterpreterStateStackSize)
        InterpreterErrorN(2, -1, QStringLiteral("calls and loops nested deeper than %1").arg(InterpreterStateStackSize));
    // The position alone would not do: the current token, its kind, the kind before it and the
    // pushed-back flag together tell what the next NextToken delivers.
    TState &s = FStateStack[size_t(++FStateStackPtr)];
    s.Tok = FTok;
    s.TTyp = FTTyp;
    s.PrevTTyp = FPrevTTyp;
    s.Backed = FBacked;
    s.Pos = CurPos();
    s.AllowAssignment = FAllowAssignment;
}

void TInterpreterFunction::PopState()
{
    if (FStateStackPtr < 0)
        InterpreterError(2, -1);
    // The entry is released before the cursor moves; the reference stays good because the array
    // slot is not overwritten until the next push.
    const TState &s = FStateStack[size_t(FStateStackPtr--)];
    // The position goes first and the token fields after it, so that they end up with the saved
    // values whatever SetCurPos does to them.
    SetCurPos(s.Pos);
    FTok = s.Tok;
    FTTyp = s.TTyp;
    FPrevTTyp = s.PrevTTyp;
    FBacked = s.Backed;
    FAllowAssignment = s.AllowAssignment;
}

// Drops the saved state without moving the cursor, for a look ahead that turned out to be right.
// Each PushState needs either this or PopState, or the stack slowly fills.
void TInterpreterFunction::RemoveState()
{
    if (FStateStackPtr < 0)
        InterpreterError(2, -1);
    --FStateStackPtr;
}

// ---------------------------------------------------------------------------
// Frames and declarations.

TInterpreterVar *TInterpreterFunction::LocalVar(const QString &Identifier)
{
    // Callers have checked that there is a frame. The lookup hint counts only when Identifier is
    // the token's own text, compared by address; an equal name from elsewhere takes the search by
    // name.
    TInterpreterVarList &locals = FFunctionContext->LocalVars;
    if (FLookupTok && &FLookupTok->Text == &Identifier)
        return TokenLocal(FLookupTok);
    return locals.FindVar(QString(), Identifier);
}

// Stores as StoreValue does and differs in how a failure is reported: for a local the position is
// worked out here, for a global an interpreter error gets just the present token's start, and then
// only if its position is not settled yet. Other exceptions from a global pass unchanged.
void TInterpreterFunction::StoreVarConverted(TInterpreterVar *V, const Variant &Value, bool Global)
{
    try {
        TInterpreterVarList::StoreValue(V, Value);
    } catch (EInterpreterError &e) {
        // As TInterpreterExpression::SetValue reports a unit variable's.
        if (Global) {
            if (!e.FExceptionPos)
                e.FErrPos = PosBeg();
        } else {
            UpdateExceptionPos(e, QString());
        }
        throw;
    } catch (std::exception &e) {
        if (!Global)
            UpdateExceptionPos(e, QString());
        throw;
    }
}

bool TInterpreterFunction::GetValue(const QString &Identifier, Variant &Value, TInterpreterArgs &Args)
{
    // With Args.Obj set the name is a member of that object, so a local of the same name must not
    // answer.
    if (FFunctionContext && !Args.Obj) {
        if (TInterpreterVar *v = LocalVar(Identifier)) {
            Value = v->Value;
            return true;
        }
    }
    return TInterpreterExpression::GetValue(Identifier, Value, Args);
}

bool TInterpreterFunction::SetValue(const QString &Identifier, const Variant &Value, TInterpreterArgs &Args)
{
    // The same order as in GetValue, so that a name reads and writes the same variable.
    if (FFunctionContext && !Args.Obj) {
        if (TInterpreterVar *v = LocalVar(Identifier)) {
            try {
                TInterpreterVarList::StoreValue(v, Value);
            } catch (std::exception &e) {
                UpdateExceptionPos(e, QString());
                throw;
            }
            return true;
        }
    }
    return TInterpreterExpression::SetValue(Identifier, Value, Args);
}

// Reads a type starting at the current token and leaves the cursor on the type's last token, not
// after it; InterpretVar relies on that when it reads on to the ';'. Calls itself for element
// types, hence the nesting guard.
void TInterpreterFunction::ParseDataType(TDataTypeRef &DataType)
{
    TNestingGuard nesting(FNesting, InterpreterMaxNesting);
    if (FTTyp == ttIdentifier) {
        const QString name = FTok->Text;
        // Record names are looked up before simple types, first in the own adapter and then in the
        // shared one, so an own record hides a shared one of the same name.
        std::shared_ptr<TInterpreterRecord> rec = FAdapter->GetRec(name);
        if (!rec && FSharedAdapter != FAdapter.get())
            rec = FSharedAdapter->GetRec(name);
        if (rec)
            DataType = std::make_shared<TInterpreterRecordDataType>(rec);
        else
            DataType = std::make_shared<TInterpreterSimpleDataType>(TypeName2VarTyp(name));
        return;
    }
    if (FTTyp != ttArray)
        ErrorExpected(LoadStr2(302));
    auto arr = std::make_shared<TInterpreterArrayDataType>();
    NextToken();
    if (FTTyp == ttOf) {
        // "array of T" starts with the bounds 0..-1, which is no elements at all.
        arr->FDimension = 1;
        arr->FArrayBegin[0] = 0;
        arr->FArrayEnd[0] = -1;
        arr->FDynamic = true;
    } else if (FTTyp == ttLBrack) {
        // Reads one bound, an integer literal with an optional minus. Names and expressions are
        // refused.
        auto bound = [this]() -> int32_t {
            NextToken();
            bool neg = false;
            if (FTTyp == ttMinus) {
                neg = true;
                NextToken();
            }
            if (FTTyp != ttInteger)
                ErrorExpected(LoadStr2(307));
            const int32_t v = SmallIntToken();
            // Negated in 64 bits because the smallest 32-bit value has no positive counterpart;
            // the cast brings the result back to 32 bits.
            return neg ? int32_t(-int64_t(v)) : v;
        };
        // One pass per dimension. "[1..3, -2..2]" gives FDimension 2 with begins 1 and -2 and ends
        // 3 and 2.
        for (;;) {
            int32_t lo = bound();
            NextToken();
            if (FTTyp != ttDotDot)
                ErrorExpected(QStringLiteral("'..'"));
            int32_t hi = bound();
            // Equal bounds are fine and give one element; just a falling range is error 175.
            if (hi < lo)
                InterpreterError(175, CurPos());
            // Ten dimensions at most, slots 0 to 9. The test has to come before the writes below,
            // which use FDimension as the index.
            if (arr->FDimension >= 10)
                InterpreterError(174, CurPos());
            arr->FArrayBegin[size_t(arr->FDimension)] = lo;
            arr->FArrayEnd[size_t(arr->FDimension)] = hi;
            ++arr->FDimension;
            NextToken();
            if (FTTyp == ttComma)
                continue;
            if (FTTyp != ttRBrack)
                ErrorExpected(QStringLiteral("']'"));
            break;
        }
        NextToken();
        if (FTTyp != ttOf)
            ErrorExpected(QStringLiteral("'of'"));
    } else {
        ErrorExpected(QStringLiteral("'[' or 'of'"));
    }
    NextToken();
    // Read from the element's first token before ParseDataType moves on from it.
    arr->FArrayType = TypeName2VarTyp(FTok->Text);
    if (FTTyp == ttIdentifier)
        arr->FElementTypeName = FTok->Text;
    ParseDataType(arr->FElementType);
    // For an array of arrays the name looked up above was the word that opens the inner type, not
    // an element type, so the code is reset to 0; FElementType carries the real one.
    if (arr->FElementType && arr->FElementType->GetTyp() == varArray())
        arr->FArrayType = 0;
    DataType = std::move(arr);
}

// Reads "a, b, c" and leaves the cursor on the token after the last name. At least one name is
// needed, and a comma must be followed by another. Repeated names are not looked for here.
void TInterpreterFunction::ReadIdentList(QStringList &Names)
{
    Names.clear();
    for (;;) {
        if (FTTyp != ttIdentifier)
            ErrorExpected(LoadStr2(302));
        Names << FTok->Text;
        NextToken();
        if (FTTyp != ttComma)
            break;
        NextToken();
    }
}

// Reads a section of "names : type ;" lines and passes each variable to Add, which decides where
// it lives. The section ends at the first token after a ';' that is not a name.
void TInterpreterFunction::InterpretVar(const TInterpreterAddVar &Add)
{
    // The current token is the first name of the section.
    do {
        ReadIdentList(FVarNames);
        if (FTTyp != ttColon)
            ErrorExpected(QStringLiteral("':'"));
        NextToken();
        // Taken before ParseDataType moves the cursor; for an array type this is the text of its
        // opening word.
        const QString typeName = FTok->Text;
        TDataTypeRef dt;
        ParseDataType(dt);
        NextToken();
        // A separate list, so the loop does not depend on FVarNames staying as it is while Add
        // runs.
        const QStringList names = FVarNames;
        for (const QString &name : names) {
            // Initialised anew for each name, so "a, b: T" gives two values and not one value
            // passed twice.
            Variant v;
            dt->Init(v);
            Add(FCurUnitName, name, dt, v, dt->GetTyp(), typeName);
        }
        if (FTTyp != ttSemicolon)
            ErrorExpected(QStringLiteral("';'"));
        NextToken();
    } while (FTTyp == ttIdentifier);
}

// Reads "name = expression ;" lines. The expression is worked out here, once, and Add is called
// before the next line is read, so with InFunction's callback a later constant can use an earlier
// one.
void TInterpreterFunction::InterpretConst(const TInterpreterAddVar &Add)
{
    do {
        if (FTTyp != ttIdentifier)
            ErrorExpected(LoadStr2(302));
        const QString name = FTok->Text;
        NextToken();
        if (FTTyp != ttEqual)
            ErrorExpected(QStringLiteral("="));
        NextToken();
        Variant v;
        Expression1(v);
        auto dt = std::make_shared<TInterpreterSimpleDataType>(v.Type());
        // Passed with type code 0 and no type name, so the kind comes from the value itself; the
        // data type object holds the value's own code.
        Add(FCurUnitName, name, dt, v, 0, QString());
        if (FTTyp != ttSemicolon)
            ErrorExpected(QStringLiteral("';'"));
        NextToken();
    } while (FTTyp == ttIdentifier);
}

namespace {

// Compares the buffers' address and length, not the characters. True means the same text; false
// may also come from equal texts in two buffers, which merely makes BuildFrame set the frame up
// again.
inline bool SameData(const QString &a, const QString &b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

// Does nothing when dest already shares source's data, which saves the reference counting of an
// assignment on each call of a routine.
inline void SetText(QString &dest, const QString &source)
{
    if (!SameData(dest, source) || !dest.isSharedWith(source))
        dest = source;
}

} // namespace

// Hands out a pooled frame, or a new one when the pool is empty. A frame may still hold the
// variables of an earlier routine: BuildFrame checks and clears it, but for the main block it has
// to come out empty.
std::unique_ptr<TFunctionContext> TInterpreterFunction::TakeFrame(const TInterpreterFunctionDesc *Desc)
{
    if (FFramePool.empty())
        return std::make_unique<TFunctionContext>();
    // Of the few frames on top, one the routine used last has its
    // variables in place.
    const size_t n = FFramePool.size();
    // Looks at four frames at most, newest first: with ten in the pool, indexes 9, 8, 7 and 6. A
    // null Desc skips the search.
    for (size_t i = n; Desc && i-- > 0 && n - i <= 4;)
        if (FFramePool[i]->Desc == Desc) {
            // Swapped to the end, so that it can be taken off there without moving the others.
            if (i != n - 1)
                std::swap(FFramePool[i], FFramePool.back());
            break;
        }
    std::unique_ptr<TFunctionContext> frame = std::move(FFramePool.back());
    FFramePool.pop_back();
    // InFunction adds the main block's Result directly, without BuildFrame, so leftovers have to
    // go here.
    if (!Desc && (frame->Desc || frame->LocalVars.Count())) {
        frame->LocalVars.Clear();
        frame->Desc = nullptr;
    }
    return frame;
}

// Takes the top frame off the stack; Ctx has to be that frame. The context is set back first,
// while Ctx is still owned by the stack.
void TInterpreterFunction::DropFrame(TFunctionContext *Ctx)
{
    FFunctionContext = Ctx->PrevFunContext;
    std::unique_ptr<TFunctionContext> done = std::move(FFunctionStack.back());
    FFunctionStack.pop_back();
    // The parameters and the result stay for the next call, without their
    // values; locals and anything else go.
    if (done->Desc && !done->LocalVars.HasUnitNames() && size_t(done->LocalVars.Count()) >= done->PrefixCount) {
        done->LocalVars.KeepFirst(done->PrefixCount);
    } else {
        // A frame with unit names, or with fewer variables than its prefix, cannot be matched by
        // position again, so it is emptied and belongs to no routine.
        done->LocalVars.Clear();
        done->Desc = nullptr;
    }
    // Beyond 64 pooled frames, this one is freed as done goes out of scope.
    if (FFramePool.size() < 64)
        FFramePool.push_back(std::move(done));
}

// Fills the frame with the parameters in order and then Result, and returns the Result variable,
// or nullptr for a routine without one. HasVars is set when a parameter is passed by reference.
// The arguments are taken from FCurrArgs, which must still be the caller's block.
TInterpreterVar *TInterpreterFunction::BuildFrame(TFunctionContext *Ctx, const TInterpreterFunctionDesc *Desc,
                                                  bool &HasVars)
{
    const TInterpreterArgs *caller = FCurrArgs;
    TInterpreterVarList &vars = Ctx->LocalVars;
    const size_t count = size_t(caller->Count);
    const bool hasResult = Desc->FResTyp != 0;
    // The frame of the routine's last call serves when its variables still
    // have the parameters' and the result's names in their places.
    bool reuse = Ctx->Desc == Desc && !vars.HasUnitNames() && Ctx->PrefixCount == count + (hasResult ? 1 : 0) &&
                 size_t(vars.Count()) == Ctx->PrefixCount;
    // The number of variables matching is not enough: their names have to be the descriptor's own,
    // place by place, because values are put in by index below.
    for (size_t i = 0; reuse && i < count; ++i)
        reuse = SameData(vars.At(i)->Identifier, Desc->FParamNames[i]);
    if (reuse && hasResult)
        reuse = SameData(vars.At(count)->Identifier, ScriptResultName());
    if (!reuse && (vars.Count() || Ctx->Desc)) {
        vars.Clear();
        Ctx->Desc = nullptr;
    }
    for (size_t i = 0; i < count; ++i) {
        const VarType t = Desc->FParamTypes[i];
        const VarType base = VarType(t & ~(varVarFlag | varConstFlag));
        const Variant &arg = caller->Values[i];
        // An argument is converted only to a declared kind that differs from its own. With the
        // code 0 or 12, or for an empty argument, it goes in unchanged; a parameter of code 3
        // converts an argument of code 5 but copies one of code 3.
        const bool convert = base != 0 && base != 12 && !arg.IsEmpty() && arg.Type() != base;
        if (reuse) {
            TInterpreterVar *v = vars.At(i);
            // In a reused frame the names alone are trusted; kind, type name and value are set
            // again on each call.
            v->VTyp = t;
            SetText(v->Typ, Desc->FParamTypeNames[i]);
            if (convert)
                v->Value = InterpreterDeclaredValue(arg, base, Desc->FParamTypeNames[i]);
            else
                InterpreterVarCopy(v->Value, arg);
        } else if (convert) {
            vars.AddVar(QString(), Desc->FParamNames[i], Desc->FParamTypeNames[i], t,
                        InterpreterDeclaredValue(arg, base, Desc->FParamTypeNames[i]));
        } else {
            vars.AddVar(QString(), Desc->FParamNames[i], Desc->FParamTypeNames[i], t, arg);
        }
        if (t & varVarFlag)
            HasVars = true;
    }
    TInterpreterVar *result = nullptr;
    if (hasResult) {
        Variant r;
        // Result starts with its type's initial value, so a routine that does not assign it still
        // returns something of the declared type.
        if (Desc->FResDataType)
            Desc->FResDataType->Init(r);
        else
            TInterpreterSimpleDataType(Desc->FResTyp).Init(r);
        // A result declared with code 12 is kept under 0, as a variable whose kind follows its
        // value.
        const VarType vt = Desc->FResTyp == 12 ? 0 : Desc->FResTyp;
        if (reuse) {
            result = vars.At(count);
            result->VTyp = vt;
            SetText(result->Typ, Desc->FResTypName);
            result->Value = std::move(r);
        } else {
            result = vars.AddVar(QString(), ScriptResultName(), Desc->FResTypName, vt, std::move(r));
        }
    }
    if (reuse) {
        // The list again has the names and places it had when PrefixVersion was noted, so it gets
        // that version back instead of counting as changed.
        vars.RestoreVersion(Ctx->PrefixVersion);
    } else {
        // Notes what the next call needs to recognise this frame: the routine, the number of
        // parameters plus Result, and the list's version before locals are added.
        Ctx->Desc = Desc;
        Ctx->PrefixCount = size_t(vars.Count());
        Ctx->PrefixVersion = vars.Version();
    }
    return result;
}

// Runs one routine, or the main block when FunctionDesc is null. On entry FCurrArgs holds the
// caller's arguments and the current token is the first of the declarations or the begin. The
// result is left in FVResult and var parameters are written back into the caller's block.
void TInterpreterFunction::InFunction(TInterpreterFunctionDesc *FunctionDesc)
{
    TInterpreterArgs *caller = FCurrArgs;
    // Refused before a frame is taken or a counter moved, so there is nothing to undo.
    for (int32_t i = 0; i < caller->Count && FunctionDesc; ++i) {
        const Variant &arg = caller->Values[size_t(i)];
        if (arg.IsCustom() && (arg.Type() == varArray() || arg.Type() == varRecord()))
            NotImplemented(QStringLiteral("Array and Record types are not allowed as procedure/function parameter"));
    }
    TNestingGuard nesting(FNesting, InterpreterMaxNesting);

    std::unique_ptr<TFunctionContext> frame = TakeFrame(FunctionDesc);
    frame->PrevFunContext = FFunctionContext;
    // The raw pointer stays valid after the next line: moving the owner onto the stack does not
    // move the frame.
    FFunctionContext = frame.get();
    FFunctionStack.push_back(std::move(frame));
    TFunctionContext *ctx = FFunctionContext;
    auto dropFrame = [this, ctx]() { DropFrame(ctx); };

    try {
        FVResult.Clear();
        bool hasVars = false;
        // Names in a frame are unique, so this stays the frame's Result.
        TInterpreterVar *resultVar = nullptr;
        if (FunctionDesc) {
            // Set again after BuildFrame has looked at the parameters, so the flag does not keep a
            // value from an earlier use of the block.
            caller->FHasVars = false;
            caller->Types = FunctionDesc->FParamTypes;
            resultVar = BuildFrame(ctx, FunctionDesc, hasVars);
        } else {
            resultVar = ctx->LocalVars.AddVar(QString(), ScriptResultName(), QString(), 12, Variant::Null());
        }
        caller->FHasVars = hasVars;

        {
            // The body works on its own argument block; the caller's keeps its values until the
            // write-back below. The scope closes before that.
            TArgsScope body(this, FCurrArgs);
            FExit = false;
            auto add = [ctx](const QString &, const QString &Identifier, const TDataTypeRef &, const Variant &Value,
                             VarType TypeCode, const QString &TypeName) {
                // Declarations of the body become variables of this frame; unit name and data type
                // object are not needed for a local.
                ctx->LocalVars.AddVar(QString(), Identifier, TypeName, TypeCode, Value);
            };
            while (FTTyp != ttBegin) {
                if (FTTyp == ttVar) {
                    NextToken();
                    InterpretVar(add);
                } else if (FTTyp == ttConst) {
                    NextToken();
                    InterpretConst(add);
                } else {
                    ErrorExpected(QStringLiteral("'begin'"));
                }
            }
            InterpretBlock();
            // A script that is one block may end it as a program does,
            // with "end.".
            const bool mainEnd = !FunctionDesc && !ctx->PrevFunContext && FTTyp == ttPoint;
            // After an exit the cursor stands wherever the exit was, so the closing ';' can be
            // asked for only when the body ran to its end.
            if (!FExit && FTTyp != ttSemicolon && !mainEnd)
                ErrorExpected(QStringLiteral("';'"));
        }
        // Leaving with write-back of var parameters and the result.
        if (FunctionDesc)
            for (int32_t i = 0; i < caller->Count; ++i)
                if (!FunctionDesc->FParamNames[size_t(i)].isEmpty() &&
                    (FunctionDesc->FParamTypes[size_t(i)] & varVarFlag))
                    if (TInterpreterVar *v = ctx->LocalVars.FindVar(QString(), FunctionDesc->FParamNames[size_t(i)]))
                        caller->Values[size_t(i)] = v->Value;
        // Moved out before the frame is dropped, which would discard the value.
        if (resultVar)
            FVResult = std::move(resultVar->Value);
        dropFrame();
        // Exit leaves this routine only; left set, the flag would end the calling block as well.
        FExit = false;
    } catch (std::exception &e) {
        // The position is worked out while the frame and the cursor are still those of the
        // failure; the frame is dropped after that.
        UpdateExceptionPos(e, FunctionDesc ? FunctionDesc->FUnitName : QString());
        dropFrame();
        FExit = false;
        throw;
    }
}

// ---------------------------------------------------------------------------
// Statements.

void TInterpreterFunction::InterpretStatement()
{
    // The host's hook runs before the statement does, so a host that throws from it stops the
    // script with this statement not begun.
    DoOnStatement();
    TNestingGuard nesting(FNesting, InterpreterMaxNesting);
    switch (FTTyp) {
    case ttIdentifier:
        // AssignExpr was noted by an earlier pass through InterpretIdentifier. With a token pushed
        // back the read position does not match FTok, so the short routes are left out then.
        if (FTok->AssignExpr && FFastLocals && FAllowAssignment && !FBacked && AssignInteger())
            break;
        // ElemState 0 means not worked out yet, 1 ready, 2 not suitable for good.
        if (FTok->ElemState < 2 && FFastLocals && FAllowAssignment && !FBacked && AssignElement())
            break;
        InterpretIdentifier();
        if (!IsStopWord(FTTyp))
            ErrorExpected(QStringLiteral("';'"));
        break;
    // An empty statement: the word stays unread for the statement around it.
    case ttSemicolon:
    case ttEnd:
    case ttElse:
        break;
    case ttBegin: InterpretBlock(); break;
    case ttIf: InterpretIf(); break;
    case ttWhile: InterpretWhile(); break;
    case ttRepeat: InterpretRepeat(); break;
    case ttFor: InterpretFor(); break;
    case ttCase: InterpretCase(); break;
    case ttTry: InterpretTry(); break;
    case ttRaise: InterpretRaise(); break;
    // Only the flag is set and the cursor stays on the word; the enclosing blocks return on it
    // until a loop finds its own way out.
    case ttBreak: FBreak = true; break;
    case ttContinue: FContinue = true; break;
    case ttExit:
        // Only "exit(" carries a value. The next token is peeked at, so a plain exit leaves the
        // cursor on its keyword.
        if (!FBacked && FParser->PeekTok().Kind == ttLBracket)
            InterpretExitValue();
        FExit = true;
        break;
    default: ErrorExpected(QStringLiteral("';'"));
    }
}

void TInterpreterFunction::InterpretExitValue()
{
    // Exit(Value): Result := Value, then exit. The cursor stays on the
    // closing bracket, the statement's last token, as it stays on a plain
    // exit's keyword.
    NextToken();
    const int32_t pos = PosBeg();
    TInterpreterVar *result =
        FFunctionContext ? FFunctionContext->LocalVars.FindVar(QString(), ScriptResultName()) : nullptr;
    if (!result)
        InterpreterError(181, pos); // a procedure or a program's main block has no result
    NextToken();
    Variant v;
    {
        // The expression may make calls of its own, which must not disturb the argument block in
        // use here.
        TArgsScope scope(this, FCurrArgs);
        Expression1(v);
    }
    if (FTTyp != ttRBracket)
        ErrorExpected(QStringLiteral("')'"));
    try {
        // InFunction hands this variable on when the body has ended, so a finally part still to
        // run can change the result after the exit.
        TInterpreterVarList::StoreValue(result, v);
    } catch (std::exception &e) {
        UpdateExceptionPos(e, QString());
        throw;
    }
}

// Entered on the word that opens the block (begin, finally or except) and left on the token after
// its end. When break, continue or exit is set it returns from the middle instead, and whoever
// handles the flag has to move the cursor.
void TInterpreterFunction::InterpretBlock()
{
    NextToken();
    for (;;) {
        if (IsStatementStart(FTTyp)) {
            InterpretStatement();
        } else if (FTTyp == ttSemicolon) {
            DoOnStatement();
            NextToken();
        } else if (FTTyp == ttEnd) {
            NextToken();
            return;
        } else if (FTTyp == ttElse || FTTyp == ttDo) {
            ErrorExpected(LoadStr2(309));
        } else {
            ErrorExpected(QStringLiteral("'end'"));
        }
        // Tested after each turn, so nothing more of the block runs once a flag is up.
        if (FBreak || FContinue || FExit)
            return;
    }
}

void TInterpreterFunction::InterpretIf()
{
    NextToken();
    Variant cond;
    Expression2(varBoolean, cond);
    if (FTTyp != ttThen)
        ErrorExpected(QStringLiteral("'then'"));
    NextToken();
    // One branch runs and the other is skipped, so both ways leave the cursor behind the whole
    // statement.
    if (cond.AsBoolean()) {
        InterpretStatement();
        // After a break, continue or exit the current token is not the else; the cursor is then
        // left to the enclosing loop or routine.
        if (FTTyp == ttElse) {
            NextToken();
            SkipStatement();
        }
    } else {
        SkipStatement();
        if (FTTyp == ttElse) {
            NextToken();
            InterpretStatement();
        }
    }
}

// The state is saved on the word while and the condition is read again from loopPos on each round.
// However the loop ends, the cursor returns to that word and the statement is skipped whole, so it
// does not matter where in the body the break stood.
void TInterpreterFunction::InterpretWhile()
{
    PushState();
    const int32_t loopPos = CurPos();
    try {
        for (;;) {
            NextToken();
            Variant cond;
            Expression1(cond);
            // No conversion here: a condition such as 1 is error 105, reported at the start of the
            // condition.
            if (cond.Type() != varBoolean)
                InterpreterError(105, loopPos);
            if (FTTyp != ttDo)
                ErrorExpected(QStringLiteral("'do'"));
            NextToken();
            if (!cond.AsBoolean())
                break;
            FContinue = false;
            FBreak = false;
            InterpretStatement();
            if (FBreak || FExit)
                break;
            SetCurPos(loopPos);
        }
    } catch (...) {
        // Keeps the state stack balanced when the error is caught by a try further out.
        PopState();
        throw;
    }
    PopState();
    SkipStatement();
    // Break and continue are used up by this loop; FExit stays, so that the blocks outside stop
    // too.
    FContinue = false;
    FBreak = false;
}

void TInterpreterFunction::InterpretRepeat()
{
    const int32_t loopPos = CurPos();
    bool left = false;
    // False when the current token has still to be looked at, so the next turn does not read past
    // it.
    bool read = true;
    bool ran = false; // this pass ran a statement or separator
    for (;;) {
        if (read)
            NextToken();
        read = true;
        if (IsStatementStart(FTTyp)) {
            FContinue = false;
            FBreak = false;
            ran = true;
            InterpretStatement();
            if (FBreak || FExit) {
                left = true;
                break;
            }
            if (FContinue) {
                // Straight to the condition: the rest of the body is passed
                // over from its start, wherever the continue stood in it.
                FContinue = false;
                SetCurPos(loopPos);
                SkipToUntil();
                if (FTTyp != ttUntil)
                    ErrorExpected(QStringLiteral("'until'"));
                read = false;
                continue;
            }
            // A missing ';' before until is accepted.
            if (FTTyp == ttUntil)
                read = false;
        } else if (FTTyp == ttSemicolon) {
            ran = true;
            DoOnStatement();
        } else if (FTTyp == ttElse || FTTyp == ttDo) {
            ErrorExpected(LoadStr2(309));
        } else if (FTTyp == ttUntil) {
            // The condition stands at the end, so the body has run once before it is first worked
            // out. False sets the cursor back to the first word of the body.
            NextToken();
            Variant cond;
            Expression1(cond);
            if (cond.Type() != varBoolean)
                InterpreterError(105, CurPos());
            if (cond.AsBoolean())
                break;
            // An empty body still passes the hook once per round, so that
            // a host can stop "repeat until False".
            if (!ran)
                DoOnStatement();
            ran = false;
            SetCurPos(loopPos);
        } else {
            ErrorExpected(QStringLiteral("'until'"));
        }
    }
    if (left) {
        // From the body's start, as for continue: the skipper then sees
        // every block the break or exit stood in.
        SetCurPos(loopPos);
        SkipToUntil();
        if (FTTyp != ttUntil)
            ErrorExpected(QStringLiteral("'until'"));
        NextToken();
        // Passes over the condition without working it out.
        SkipIdentifier();
    }
    FContinue = false;
    FBreak = false;
}

// The bounds are worked out once, before the first round, and the number of rounds is fixed from
// them. The body runs from the same place, just after do, each time.
void TInterpreterFunction::InterpretFor()
{
    NextToken();
    if (FTTyp != ttIdentifier)
        ErrorExpected(LoadStr2(302));
    // The token is kept, not just its text, because the variable lookup uses it as a hint.
    const TInterpreterToken *nameTok = FTok;
    const QString &name = nameTok->Text;
    const int32_t nameBeg = PosBeg();
    NextToken();
    if (FTTyp != ttColon)
        ErrorExpected(QStringLiteral("':'"));
    NextToken();
    if (FTTyp != ttEqual)
        ErrorExpected(QStringLiteral("'='"));
    NextToken();
    Variant first, last;
    Expression2(varInteger, first);
    const bool down = FTTyp == ttDownto;
    if (FTTyp != ttTo && !down)
        ErrorExpected(QStringLiteral("'to' or 'downto'"));
    NextToken();
    Expression2(varInteger, last);
    if (FTTyp != ttDo)
        ErrorExpected(QStringLiteral("'do'"));
    const int32_t afterDo = CurPos();
    NextToken();
    // 64 bits, because the count can exceed the Integer range: from -2147483648 to 2147483647
    // there are 4294967296 rounds.
    const int64_t a = first.AsInteger(), b = last.AsInteger();
    // 3 to 5 gives 3 rounds and 5 downto 3 also 3; 5 to 3 gives -1, so the body does not run and
    // the counter is not touched.
    const int64_t count = down ? a - b + 1 : b - a + 1;
    for (int64_t n = 0; n < count; ++n) {
        // Derived from the round number, so a body that assigns the counter changes neither the
        // number of rounds nor the next value. After a full loop the counter keeps the last value,
        // 5 for 3 to 5, unless the body changed it.
        const int32_t value = int32_t(down ? a - n : a + n);
        FCurrArgs->Clear();
        // Set on each round because lookups in the body may replace the hint.
        FLookupTok = nameTok;
        bool global = false;
        if (TInterpreterVar *v = FFastLocals ? TokenVar(nameTok, &global) : nullptr) {
            // A plain counter: stored as SetValue would store it.
            StoreVar(v, Variant(value), global);
        } else if (!SetValue(name, Variant(value), *FCurrArgs)) {
            InterpreterErrorN(104, nameBeg, name);
        }
        FContinue = false;
        FBreak = false;
        InterpretStatement();
        // Done before the test for break, so that the cursor is on the body's first token in
        // either case; SkipStatement below then passes over the whole body.
        SetCurPos(afterDo);
        NextToken();
        if (FBreak || FExit)
            break;
    }
    SkipStatement();
    FContinue = false;
    FBreak = false;
}

// Tries the label lists in order and runs the first statement that fits, then passes over the rest
// up to the end. Without a match the else part runs, or nothing at all.
void TInterpreterFunction::InterpretCase()
{
    NextToken();
    Variant selector;
    Expression2(varInteger, selector);
    if (FTTyp != ttOf)
        ErrorExpected(QStringLiteral("'of'"));
    const int32_t sel = selector.AsInteger();
    for (;;) {
        NextToken();
        // A label list begins with a name or an integer; what follows the last one has to be else
        // or end.
        if (FTTyp != ttIdentifier && FTTyp != ttInteger)
            break;
        bool match = false;
        for (;;) {
            Variant lo;
            Expression2(varInteger, lo);
            if (FTTyp == ttDotDot) {
                NextToken();
                Variant hi;
                Expression2(varInteger, hi);
                // Both ends belong to the range. The list is read to its colon even after a match,
                // since the statement starts there: for the selector 4 and "1, 3..5" the first
                // label fails and the range matches.
                match = match || (sel >= lo.AsInteger() && sel <= hi.AsInteger());
            } else {
                match = match || sel == lo.AsInteger();
            }
            if (FTTyp != ttComma)
                break;
            NextToken();
        }
        if (FTTyp != ttColon)
            ErrorExpected(QStringLiteral("':'"));
        NextToken();
        if (match) {
            InterpretStatement();
            if (FTTyp == ttEnd) {
                NextToken();
                return;
            }
            SkipToEnd();
            return;
        }
        SkipStatement();
        // The loop starts with NextToken, which would pass over the end or else the skipped
        // statement stopped on; Back has it delivered once more.
        if (FTTyp == ttEnd || FTTyp == ttElse)
            Back();
    }
    if (FTTyp == ttEnd) {
        NextToken();
    } else if (FTTyp == ttElse) {
        NextToken();
        InterpretStatement();
        if (FTTyp == ttEnd) {
            NextToken();
            return;
        }
        SkipToEnd();
    } else {
        ErrorExpected(QStringLiteral("'end'"));
    }
}

// Runs a statement that begins with a name: an assignment or a call. Record fields and plain
// variables are tried by direct access, then InternalGetValue reads the name in full; if a colon
// follows, that was the target of an assignment, otherwise the statement is already done.
void TInterpreterFunction::InterpretIdentifier()
{
    if (FFastLocals && FPlainAdapters && FAllowAssignment && !FBacked && FParser->PeekTok().Kind == ttPoint &&
        WriteSlotField())
        return;
    if (FFastLocals && FAllowAssignment && !FBacked) {
        // "Variable := expression": straight to the variable's slot.
        const TInterpreterToken *nameTok = FTok;
        // The assignment sign arrives as two tokens, ':' and '=', here and in the other assignment
        // routes.
        if (FParser->PeekTok().Kind == ttColon) {
            bool global = false;
            if (TInterpreterVar *v = TokenVar(nameTok, &global)) {
                FCurrArgs->Clear();
                FCurrArgs->Assignment = false;
                NextToken(); // ':'
                NextToken();
                if (FTTyp != ttEqual)
                    ErrorExpected(QStringLiteral("'='"));
                NextToken();
                // Remembered for AssignInteger on later rounds, and only when both tokens are
                // cached and the read position agrees with them; otherwise the pointer might not
                // describe what would be read.
                if (nameTok->Cached && FTok->Cached && !FBacked && FParser->Synced() && CurPos() == FTok->End)
                    nameTok->AssignExpr = FTok;
                if (v->Value.IsString() && AppendInPlace(v, nameTok))
                    return;
                {
                    // Expression1 starts FVResult afresh.
                    TArgsScope rhs(this, FCurrArgs);
                    rhs.Block->Assignment = true;
                    Expression1(FVResult);
                }
                StoreVar(v, FVResult, global);
                return;
            }
        }
    }
    FCurrArgs->Clear();
    FCurrArgs->Assignment = false;
    InternalGetValue(nullptr, 0, FVResult);
    NextToken();
    // No colon: the name was a call or a plain value, and reading it has already run it.
    if (FTTyp != ttColon)
        return;
    NextToken();
    if (FTTyp != ttEqual)
        ErrorExpected(QStringLiteral("'='"));
    // Calls on the right-hand side overwrite the remembered target name.
    const QString *target = FNameToken;
    NextToken();
    InternalSetValue(*target);
}

bool TInterpreterFunction::AssignInteger()
{
    // The statement's tokens are those of "name := expression" (they were
    // read so once); what may have changed is what the name finds and the
    // kinds of the values, both checked here before anything is read.
    const TInterpreterToken *nameTok = FTok;
    const TInterpreterToken *exprTok = nameTok->AssignExpr;
    // IntExprState 1 means that the expression has been compiled. The position has to be just
    // behind the name, or the remembered tokens are not the ones coming next.
    if (exprTok->IntExprState != 1 || CurPos() != nameTok->End || !FParser->Synced())
        return false;
    const TInterpreterIntExpr &x = *exprTok->IntExpr;
    // An expression that stops before the statement does has more to it than the compiled part.
    if (!IsStopWord(x.End->Kind))
        return false;
    bool global = false;
    TInterpreterVar *v = TokenVar(nameTok, &global);
    // A text target may grow in place on the long path.
    if (!v || v->Value.IsString() || !EvalIntExpr(x, FVResult))
        return false;
    // Up to here the cursor has not moved, so each false above lets the general path start over at
    // the same name. From here on the statement counts as done.
    FCurrArgs->Clear();
    FCurrArgs->Assignment = false;
    ResumeAfter(x);
    StoreVar(v, FVResult, global);
    return true;
}

// Does "name[index] := value" for a local one-dimensional Integer array without reading tokens.
// What is known about the statement is kept at the name's token; the variable and the values are
// checked again each time. False leaves the cursor where it was.
bool TInterpreterFunction::AssignElement()
{
    const TInterpreterToken *nameTok = FTok;
    if (!FFunctionContext || !nameTok->Cached || CurPos() != nameTok->End || !FParser->Synced())
        return false;
    if (nameTok->ElemState == 0) {
        // The statement's tokens: "name [ index ] : = value end", the two
        // expressions compiled by a run of the long way.
        const size_t at = FParser->Index();
        const TInterpreterToken *open = FParser->TokenAt(at);
        const TInterpreterToken *index = FParser->TokenAt(at + 1);
        if (!open || open->Kind != ttLBrack) {
            nameTok->ElemState = 2;
            return false;
        }
        // Not compiled yet, which a run of the general path may still do, so the state stays 0 and
        // the next round looks again.
        if (!index || index->IntExprState == 0)
            return false;
        if (index->IntExprState != 1 || index->IntExpr->End->Kind != ttRBrack) {
            nameTok->ElemState = 2;
            return false;
        }
        // The place of the token behind the ']', where the colon, the equals sign and the value's
        // first token are expected.
        const size_t after = index->IntExpr->EndIndex;
        const TInterpreterToken *colon = FParser->TokenAt(after);
        const TInterpreterToken *equal = FParser->TokenAt(after + 1);
        const TInterpreterToken *value = FParser->TokenAt(after + 2);
        if (!colon || !equal || !value)
            return false;
        if (colon->Kind != ttColon || equal->Kind != ttEqual) {
            nameTok->ElemState = 2;
            return false;
        }
        if (value->IntExprState == 0)
            return false;
        // State 2 ends the attempts for this statement, as its tokens will not change.
        if (value->IntExprState != 1 || !IsStopWord(value->IntExpr->End->Kind)) {
            nameTok->ElemState = 2;
            return false;
        }
        nameTok->ElemIndex = index;
        nameTok->ElemValue = value;
        nameTok->ElemState = 1;
    }
    const TInterpreterToken *index = nameTok->ElemIndex;
    const TInterpreterToken *value = nameTok->ElemValue;
    if (index->IntExprState != 1 || value->IntExprState != 1)
        return false;
    TInterpreterVar *v = TokenLocal(nameTok);
    TInterpreterArrayRec *arr = v ? V2Array(v->Value) : nullptr;
    // The array behind the name can differ from one run to the next, so its shape is not part of
    // the remembered state.
    if (!arr || arr->Dimension != 1 || !arr->IntItems())
        return false;
    // Index, then value, as the long way reads them; anything but Integers
    // and an index out of bounds are the long way's.
    Variant i;
    if (!EvalIntExpr(*index->IntExpr, i) || i.Type() != varInteger)
        return false;
    // The offset from the lower bound: for [5..9], index 7 is item 2. Worked out in 64 bits so
    // that the difference cannot overflow.
    const int64_t at = int64_t(i.AsInteger()) - arr->BeginPos[0];
    if (i.AsInteger() > arr->EndPos[0] || at < 0 || size_t(at) >= arr->Ints.size())
        return false;
    Variant result;
    // Nothing is stored until both values are there, so a refusal here leaves the array untouched
    // for the general path.
    if (!EvalIntExpr(*value->IntExpr, result) || result.Type() != varInteger)
        return false;
    FCurrArgs->Clear();
    FCurrArgs->Assignment = false;
    arr->Ints[size_t(at)] = result.AsInteger();
    // FVResult ends up with the assigned value, as after the general path.
    FVResult = std::move(result);
    ResumeAfter(*value->IntExpr);
    return true;
}

// Does "name.field := expression" by writing into the record's memory. InterpretIdentifier has
// already seen the point as the next token. False means nothing was read.
bool TInterpreterFunction::WriteSlotField()
{
    const TInterpreterToken *nameTok = FTok;
    // Counted from the current name: 1 is the point, 2 the field, 3 the colon.
    const TInterpreterToken &field = FParser->PeekAhead(2);
    if (field.Kind != ttIdentifier || FParser->PeekAhead(3).Kind != ttColon)
        return false;
    TInterpreterVar *v = TokenVar(nameTok);
    char *rec = nullptr;
    const TInterpreterRecField *f = v ? SlotField(v->Value, &field, rec) : nullptr;
    if (!f)
        return false;
    // The record the field was found in stays alive while the right-hand
    // side runs, whatever that does to the variable.
    const Variant keep = v->Value;
    FCurrArgs->Clear();
    FCurrArgs->Assignment = false;
    NextToken(); // '.'
    NextToken(); // the field
    NextToken(); // ':'
    NextToken();
    if (FTTyp != ttEqual)
        ErrorExpected(QStringLiteral("'='"));
    NextToken();
    FVResult.Clear();
    {
        TArgsScope rhs(this, FCurrArgs);
        rhs.Block->Assignment = true;
        Expression1(FVResult);
    }
    try {
        InterpreterWriteField(rec, *f, FVResult);
    } catch (EInterpreterError &e) {
        // An error that already knows its position keeps it; otherwise the token after the
        // expression marks the place.
        if (!e.FExceptionPos)
            e.FErrPos = PosBeg();
        throw;
    }
    return true;
}

// Returns true with the cursor on the word that ends the statement and both Target and FVResult
// set. On false the cursor is back on the token it started from, so the caller can read the
// expression in full.
bool TInterpreterFunction::AppendInPlace(TInterpreterVar *Target, const TInterpreterToken *NameTok)
{
    // "S := S + T" with S a local string and T a string literal or another
    // local string, ending the statement: the text grows in place instead
    // of being copied whole on every round. The current token is the first
    // one after ":=". Anything else is left to the general path, as are the
    // limits that path could reach.
    if (FTTyp != ttIdentifier || !Target->Value.IsString() || !SameName(FTok->Text, NameTok->Text) ||
        FStateStackPtr + 1 >= InterpreterStateStackSize || FExpStackPtr + 1 >= InterpreterExpStackSize ||
        FNesting + 2 > InterpreterMaxNesting)
        return false;
    const QString *text = Target->Value.StringPtr();
    const VarType have = Target->Value.Type();
    const VarType declared = Target->VTyp;
    // A variable declared with some other kind would need its new value converted, which growing
    // the text does not do.
    if (!(declared == 0 || declared == 12 || declared == varString || declared == varUString ||
          declared == varOleStr))
        return false;
    PushState();
    Variant literal;
    const Variant *tail = nullptr;
    NextToken();
    if (FTTyp == ttPlus) {
        NextToken();
        if (FTTyp == ttString) {
            literal = TokenValue();
            tail = &literal;
        } else if (FTTyp == ttIdentifier) {
            TInterpreterVar *other = TokenVar(FTok);
            // "S := S + S" goes to the general path: the text would be appended to itself while it
            // grows.
            if (other && other != Target)
                tail = &other->Value;
        }
        if (tail && tail->IsString()) {
            NextToken();
            if (!IsStopWord(FTTyp))
                tail = nullptr;
        } else {
            tail = nullptr;
        }
    }
    // The joined text's code, then the code the variable keeps it in.
    VarType joined = 0;
    if (tail) {
        const VarType b = tail->Type();
        // The mixed kind: varUString wins over varString, and that over varOleStr.
        joined = (have == varUString || b == varUString) ? varUString
                 : (have == varString || b == varString) ? varString
                                                         : varOleStr;
    }
    // The text may grow only if the variable keeps its present kind. An undeclared S holding
    // varString plus a varUString text would become varUString, so that case is handed back.
    if (!tail || ((declared == 0 || declared == 12) ? joined : declared) != have) {
        PopState();
        return false;
    }
    RemoveState();
    // Checked before the text grows, so a refused append leaves the variable as it was.
    CheckScriptStringLength(text->size() + tail->StringPtr()->size(), CurPos());
    // The previous statement's value may share the text; let it go first.
    FVResult.Clear();
    // Written through the pointer into the variable's own value, which updates the variable
    // without a store.
    QString &grown = const_cast<QString &>(*text);
    grown.append(*tail->StringPtr());
    // The result has the kind of the expression, which can differ from the variable's: a variable
    // declared and held as varString plus a varUString text gives varUString here.
    FVResult = joined == have ? Target->Value : Variant::FromString(grown, joined);
    return true;
}

// Handles "Object.Property := Routine" and "Object.Property := nil" for event properties. The
// current token is the first of the right-hand side. True means the binding is done; false
// restores the cursor, and the caller treats the statement as an ordinary assignment.
bool TInterpreterFunction::TryEventBinding(const QString &Name)
{
    TInterpreterArgs *target = FCurrArgs;
    if (!target->Obj || target->ObjTyp != varObject() || FTTyp != ttIdentifier)
        return false;
    const QString rhs = FTok->Text;
    const bool isNil = SameName(rhs, u"nil");
    if (!isNil && !IsScriptFunction(rhs))
        return false;
    PushState();
    NextToken();
    // After the name, a token of kind 10 to 44 or 46 to 59 gives the statement back to the
    // ordinary assignment.
    if ((FTTyp >= 10 && FTTyp <= 44) || (FTTyp >= 46 && FTTyp <= 59)) {
        PopState();
        return false;
    }
    TObject *owner = target->Obj;
    const TPropInfo *prop = GetPropInfo(owner, Name);
    if (prop && prop->Kind() == tkMethod && prop->GetMethod && prop->SetMethod) {
        if (isNil) {
            // Read before the property is cleared, since it is the way to the old bridge.
            // FreeEvent goes by its own list, so a handler that is not one of its bridges is left
            // alone.
            TMethod m = prop->GetMethod(owner);
            prop->SetMethod(owner, TMethod());
            if (m.Data)
                FreeEvent(m.Data);
        } else {
            if (TInterpreterEvent *old = FindEvent(FCurUnitName, owner, prop->Name)) {
                // The property is cleared before the bridge goes, so that it does not point to a
                // freed object, even if NewEvent fails below.
                prop->SetMethod(owner, TMethod());
                FreeEvent(old);
            }
            TMethod m = NewEvent(FCurUnitName, rhs, prop->PropType ? prop->PropType->Name : QString(), owner,
                                 prop->Name);
            prop->SetMethod(owner, m);
        }
    } else if (FAdapter->IsEvent(owner, Name) || FSharedAdapter->IsEvent(owner, Name)) {
        // An event that only an adapter knows takes the routine's name as a text; the adapter side
        // does the binding.
        if (!SetValue(Name, Variant(rhs), *target))
            InterpreterErrorN(104, PosBeg(), Name);
    } else if (!isNil && !prop && IsScriptRoutineOnly(rhs)) {
        // No property of that name, and called the routine would only fail
        // for want of arguments: say what the author meant and why it
        // cannot be.
        PopState();
        InterpreterErrorN2(65, FNamePos, owner->ClassName(), Name);
    } else {
        PopState();
        return false;
    }
    RemoveState();
    return true;
}

// Does the right-hand side and the store for a target already read. FCurrArgs, the name's position
// and its token are saved first because calls in the expression overwrite them.
void TInterpreterFunction::InternalSetValue(const QString &Name)
{
    TInterpreterArgs *target = FCurrArgs;
    const int32_t namePos = FNamePos;
    const TInterpreterToken *nameTok = FNameTok;
    // The right-hand side may run statements that index elements again.
    std::vector<TNestedIndex> nested = std::move(FNestedTarget);
    // A moved-from vector has no promised content; the calls below need it empty.
    FNestedTarget.clear();
    if (nested.empty() && TryEventBinding(Name))
        return;
    FVResult.Clear();
    {
        TArgsScope rhs(this, FCurrArgs);
        rhs.Block->Assignment = true;
        Expression1(FVResult);
    }
    StoreTarget(Name, nested, FVResult, target, namePos, nameTok);
}

// Stores a value into a target in up to three ways: through nested indexes, into an element of a
// named value, or into the plain name. Value may be replaced on the way.
void TInterpreterFunction::StoreTarget(const QString &Name, std::vector<TNestedIndex> &nested, Variant &Value,
                                       TInterpreterArgs *target, int32_t namePos, const TInterpreterToken *nameTok)
{
    if (!nested.empty()) {
        Variant outer = WriteNested(nested, Value, namePos);
        // Empty means that the write went into a shared value in place. Otherwise the outermost
        // copy, changed, now takes the value's part and is stored like any other.
        if (outer.IsEmpty())
            return;
        Value = std::move(outer);
    }
    if (target->Indexed) {
        // Not installed as the current block: it only serves to read and write the whole value by
        // name, without the indexes in target.
        TArgsScope fresh(this, FCurrArgs, false);
        fresh.Block->Obj = target->Obj;
        fresh.Block->ObjTyp = target->ObjTyp;
        Variant v;
        if (GetValue(Name, v, *fresh.Block)) {
            if (!SetElement(v, Value, *target))
                InterpreterError(176, PosBeg());
            // Texts and variant arrays were changed in the local copy v, so that copy has to be
            // stored back. For other kinds SetElement's work is taken as done.
            if (v.IsString() || v.IsArray()) {
                // The read may have left arguments in the block; the store has to name the whole
                // value.
                fresh.Block->Count = 0;
                fresh.Block->Obj = target->Obj;
                fresh.Block->ObjTyp = target->ObjTyp;
                if (!SetValue(Name, v, *fresh.Block))
                    InterpreterErrorN(104, namePos, Name);
            }
        } else if (!SetValue(Name, Value, *target)) {
            InterpreterErrorN(104, namePos, Name);
        }
        return;
    }
    // The hint holds only for the token's own text; any other name must clear it, or LocalVar
    // could follow a stale token.
    FLookupTok = nameTok && &Name == &nameTok->Text ? nameTok : nullptr;
    if (!SetValue(Name, Value, *target))
        InterpreterErrorN(104, namePos, Name);
}

void TInterpreterFunction::WritePlace(int32_t Beg, int32_t End, const Variant &Value)
{
    // The designator is read again as the target of an assignment, up to
    // the argument's end; the cursor goes back to where the call left it.
    PushState();
    // Saved and put back because place writing can be nested: the indexes read below may call
    // routines with var parameters of their own.
    const int32_t savedEnd = std::exchange(FPlaceEnd, End);
    const bool savedHit = std::exchange(FPlaceHit, false);
    TScopeExit restore([this, savedEnd, savedHit] {
        FPlaceEnd = savedEnd;
        FPlaceHit = savedHit;
        PopState();
    });
    SetCurPos(Beg);
    NextToken();
    if (FTTyp != ttIdentifier)
        RefusePlace(Beg, End);
    // PopState puts the former setting back.
    FAllowAssignment = true;
    TArgsScope scope(this, FCurrArgs);
    TInterpreterArgs *target = scope.Block;
    target->Assignment = false;
    Variant read;
    InternalGetValue(nullptr, 0, read);
    // Switched off before the store, so that nothing read there stops at this position by
    // accident.
    FPlaceEnd = -1;
    // A call's result ("f(x)") is no storage either.
    if (!FPlaceHit || !FNameToken || (target->Count > 0 && !target->Indexed))
        RefusePlace(Beg, End);
    std::vector<TNestedIndex> nested = std::move(FNestedTarget);
    FNestedTarget.clear();
    // StoreTarget may replace the value it is given, while the caller's has to stay.
    Variant v = Value;
    StoreTarget(*FNameToken, nested, v, target, FNamePos, FNameTok);
}

// ---------------------------------------------------------------------------
// Skipping.

void TInterpreterFunction::SkipStatement()
{
    // Skipping depends on the tokens only: the end of a skipped statement is
    // remembered at its first token.
    const TInterpreterToken *start = FTok;
    // The remembered end is good only if the cursor stands exactly behind this cached token.
    if (FBacked || !start->Cached || FTTyp != start->Kind || CurPos() != start->End) {
        SkipStatementUncached();
        return;
    }
    if (const TInterpreterToken *end = start->SkipEnd) {
        // The remembered skip must still respect the nesting limit: at level 1995 with a depth of
        // 6 the sum is 2001, so the statement is skipped token by token and the error arises
        // there.
        if (FNesting + start->SkipDepth <= InterpreterMaxNesting) {
            FSkipPeak = std::max(FSkipPeak, FNesting + start->SkipDepth);
            // Sets the cursor as the full skip left it, including the kind of the token before.
            SetCurPos(end->End);
            FTok = end;
            FTTyp = end->Kind;
            FPrevTTyp = start->SkipPrevTyp;
            return;
        }
    }
    const int base = FNesting;
    const int outerPeak = FSkipPeak;
    // Started afresh at the present level, to measure this statement alone.
    FSkipPeak = base;
    SkipStatementUncached();
    if (!FBacked && FTok->Cached && CurPos() == FTok->End) {
        start->SkipEnd = FTok;
        start->SkipPrevTyp = FPrevTTyp;
        start->SkipDepth = FSkipPeak - base;
    }
    // An enclosing skip needs the deepest level of its parts as well, so the larger peak is passed
    // on.
    FSkipPeak = std::max(outerPeak, FSkipPeak);
}

void TInterpreterFunction::SkipStatementUncached()
{
    TSkipNesting nesting(this);
    switch (FTTyp) {
    case ttEmpty: ErrorExpected(QStringLiteral("'end'"));
    case ttIdentifier: SkipIdentifier(); break;
    case ttSemicolon:
    case ttEnd:
        // An empty statement: it takes no token, as when it runs. The ';'
        // or 'end' after it belongs to the statement around it.
        break;
    case ttBreak:
    case ttContinue: NextToken(); break;
    case ttExit:
        NextToken();
        // ttLBracket is the round bracket and ttLBrack the square one; "exit(value)" has its value
        // passed over as an expression.
        if (FTTyp == ttLBracket)
            SkipIdentifier();
        break;
    case ttBegin:
    case ttTry:
    case ttCase: SkipToEnd(); break;
    case ttIf:
        // Leaves the cursor on the first token of the statement behind the header.
        FindHeaderEnd(ttThen);
        SkipStatement();
        if (FTTyp == ttElse) {
            NextToken();
            SkipStatement();
        }
        break;
    case ttWhile:
    case ttFor:
        FindHeaderEnd(ttDo);
        SkipStatement();
        break;
    case ttRepeat:
        SkipToUntil();
        if (FTTyp == ttUntil)
            NextToken();
        SkipIdentifier();
        break;
    case ttRaise:
        NextToken();
        SkipIdentifier();
        break;
    case ttProcedure:
    case ttFunction: ErrorExpected(QStringLiteral("'end'"));
    default: break;
    }
}

// Passes over everything up to and including the end that closes the present block, and leaves the
// cursor on the token after it. The current token counts as already dealt with: the first step
// reads the next one.
void TInterpreterFunction::SkipToEnd()
{
    TSkipNesting nesting(this);
    for (;;) {
        NextToken();
        if (FTTyp == ttEnd) {
            NextToken();
            return;
        }
        // These words bring an end of their own, which the inner call uses up.
        if (FTTyp == ttBegin || FTTyp == ttTry || FTTyp == ttCase)
            SkipToEnd();
        else if (FTTyp == ttEmpty)
            ErrorExpected(QStringLiteral("'end'"));
        else if (FTTyp == ttDoubleQuote)
            NextToken();
        else
            SkipStatement();
        // A skipped statement without a ';' stops on this block's end; the next turn's NextToken
        // would lose it.
        if (FTTyp == ttEnd) {
            NextToken();
            return;
        }
    }
}

void TInterpreterFunction::SkipToUntil()
{
    // Stops on the until. A closing word of the enclosing statement stops
    // it too, unread: the repeat then lacks its until, which the loop
    // reports where it runs.
    for (;;) {
        NextToken();
        if (FTTyp == ttUntil || FTTyp == ttEnd || FTTyp == ttFinally || FTTyp == ttExcept)
            return;
        if (FTTyp == ttEmpty)
            ErrorExpected(QStringLiteral("'until'"));
        SkipStatement();
        // The last statement may lack its ';' and stop on the until directly. An inner repeat has
        // its own until passed by SkipStatement.
        if (FTTyp == ttUntil)
            return;
    }
}

// Passes over a call, an assignment or an expression by token kind alone, without checking its
// grammar, and stops unread on a word that ends a statement or a header.
void TInterpreterFunction::SkipIdentifier()
{
    for (;;) {
        const int32_t k = FTTyp;
        if (k == ttIdentifier || k == ttInteger || k == ttFloat || k == ttString || k == ttTrue || k == ttFalse ||
            (k >= ttNot && k <= ttXor) || k == ttLBracket || k == ttRBracket || k == ttComma || k == ttPoint ||
            k == ttLBrack || k == ttRBrack || k == ttDoubleQuote || k == ttDotDot) {
            NextToken();
            continue;
        }
        // A colon, with the '=' of an assignment if there is one.
        if (k == ttColon) {
            NextToken();
            if (FTTyp == ttEqual)
                NextToken();
            continue;
        }
        if (IsStopWord(k) || k == ttDo || k == ttOf)
            return;
        if (k == ttEmpty)
            ErrorExpected(QStringLiteral("'end'"));
        ErrorExpected(LoadStr2(301));
    }
}

void TInterpreterFunction::FindHeaderEnd(int32_t Kind)
{
    // From the header's first word to past its then or do. A word that
    // cannot stand in a header ends the search unread, so that a missing
    // then or do is reported where the statement runs, not by the skipper.
    for (;;) {
        NextToken();
        switch (FTTyp) {
        case ttEmpty: ErrorExpected(QStringLiteral("'end'"));
        case ttBegin: case ttEnd: case ttSemicolon: case ttIf: case ttWhile: case ttRepeat: case ttFor:
        case ttCase: case ttTry: case ttRaise: case ttUntil: case ttFinally: case ttExcept: case ttElse:
        case ttBreak: case ttContinue: case ttExit:
            return;
        default:
            if (FTTyp == Kind) {
                NextToken();
                return;
            }
        }
    }
}

// Moves forward to the next token of the given kind and stays put if it is already there; the end
// of the text is an error.
void TInterpreterFunction::FindToken(int32_t Kind)
{
    while (FTTyp != Kind) {
        if (FTTyp == ttEmpty)
            ErrorExpected(QStringLiteral("'end'"));
        NextToken();
    }
}

// ---------------------------------------------------------------------------
// Exceptions.

void TInterpreterFunction::InterpretTry()
{
    NextToken();
    for (;;) {
        if (IsStatementStart(FTTyp)) {
            // Keeps the exception alive after the catch block has ended; caught points to it and
            // is used while ep holds it.
            std::exception_ptr ep;
            std::exception *caught = nullptr;
            // A failure may leave the cursor anywhere inside the statement
            // (in a bracketed operand, a for bound): the handler is found
            // by passing over the statement whole from its start.
            const TInterpreterToken *startTok = FTok;
            const int32_t startPos = CurPos();
            const int32_t startPrev = FPrevTTyp;
            // The handler is not run inside the catch block: the statement is left first, so its
            // guards and scopes have already been undone.
            try {
                InterpretStatement();
            } catch (std::exception &e) {
                ep = std::current_exception();
                caught = &e;
            }
            if (ep) {
                SetCurPos(startPos);
                FTok = startTok;
                FTTyp = startTok->Kind;
                FPrevTTyp = startPrev;
                FindFinallyExcept();
                bool reraise = false;
                DoFinallyExcept(caught, ep, reraise);
                // The original exception goes on, with its own type, once the handler part has
                // run.
                if (reraise)
                    std::rethrow_exception(ep);
                return;
            }
            // A finally part has to run on the way out as well. The flags stay set for the loop or
            // routine outside; an except part is passed over.
            if (FBreak || FContinue || FExit) {
                FindFinallyExcept();
                bool reraise = false;
                DoFinallyExcept(nullptr, nullptr, reraise);
                return;
            }
        } else if (FTTyp == ttSemicolon) {
            DoOnStatement();
            NextToken();
        } else if (FTTyp == ttFinally || FTTyp == ttExcept) {
            bool reraise = false;
            DoFinallyExcept(nullptr, nullptr, reraise);
            return;
        } else {
            ErrorExpected(QStringLiteral("'finally'"));
        }
    }
}

// Moves from the present statement to the finally or except of this try.
void TInterpreterFunction::FindFinallyExcept()
{
    for (;;) {
        if (FTTyp == ttEmpty)
            ErrorExpected(QStringLiteral("'end'"));
        if (FTTyp == ttFinally || FTTyp == ttExcept)
            return;
        if (FTTyp == ttSemicolon) {
            NextToken();
            continue;
        }
        // An inner try is passed over with its handlers, so that they are not mistaken for those
        // of this one.
        if (FTTyp == ttTry)
            SkipToEnd();
        else
            SkipStatement();
        if (FTTyp == ttFinally || FTTyp == ttExcept)
            return;
        NextToken();
    }
}

// Runs or passes over the handler part the cursor stands on. E is null when no error led here.
// Reraise is set when the caller has to throw the exception again: after a finally part, after a
// bare raise, and when no clause fits.
void TInterpreterFunction::DoFinallyExcept(std::exception *E, std::exception_ptr EP, bool &Reraise)
{
    const bool savedExit = FExit;
    // InterpretBlock stops at a set FExit, so it is put aside while the part runs. It returns
    // afterwards, also when the part throws.
    FExit = false;
    TScopeExit restore([this, savedExit] { FExit = FExit || savedExit; });

    if (FTTyp == ttFinally) {
        // The whole finally part runs, also when break or continue led here.
        const bool savedBreak = FBreak, savedContinue = FContinue;
        FBreak = false;
        FContinue = false;
        InterpretBlock();
        FBreak = FBreak || savedBreak;
        FContinue = FContinue || savedContinue;
        if (E)
            Reraise = true;
        return;
    }
    if (!E) {
        SkipToEnd();
        return;
    }
    try {
        // The exception is the one being handled until the except part ends.
        THandledException handled(E, EP);
        InterpretExcept(E, EP, Reraise);
        FLastError->Clear();
    } catch (EInterpreterError &ie) {
        // Error 4 is what InterpretRaise throws for a raise without an operand; inside an except
        // part it stands for passing on the exception being handled.
        if (ie.FErrCode != 4)
            throw;
        Reraise = true;
    }
}

// Runs the except part for an exception: a plain list of statements, or "on" clauses tried in
// order with an optional else. With clauses but no match and no else, Reraise is set.
void TInterpreterFunction::InterpretExcept(std::exception *E, std::exception_ptr EP, bool &Reraise)
{
    NextToken();
    if (FTTyp != ttOn) {
        // InterpretBlock starts by reading a token, so the first word of the part is given back to
        // it.
        Back();
        InterpretBlock();
        return;
    }
    if (InterpretOn(E, EP))
        return;
    // A clause passed over may end at the part's end, the else or the
    // next clause: the loop reads that token again.
    if (FTTyp == ttEnd || FTTyp == ttElse || FTTyp == ttOn)
        Back();
    for (;;) {
        NextToken();
        if (FTTyp == ttEmpty)
            ErrorExpected(QStringLiteral("'end'"));
        if (FTTyp == ttEnd) {
            Reraise = true;
            return;
        }
        if (FTTyp == ttElse) {
            NextToken();
            InterpretStatement();
            // Up to two separators are accepted before the end.
            if (FTTyp == ttSemicolon)
                NextToken();
            if (FTTyp == ttSemicolon)
                NextToken();
            if (FTTyp != ttEnd)
                ErrorExpected(QStringLiteral("'end'"));
            NextToken();
            return;
        }
        if (FTTyp == ttOn) {
            if (InterpretOn(E, EP))
                return;
            if (FTTyp == ttEnd || FTTyp == ttElse || FTTyp == ttOn)
                Back();
            continue;
        }
        ErrorExpected(QStringLiteral("'end'"));
    }
}

// Handles "on Name: Class do" or "on Class do". True means that the clause ran and the cursor is
// past the whole except part; false means that the clause was skipped and the next one can be
// tried.
bool TInterpreterFunction::InterpretOn(std::exception *E, std::exception_ptr EP)
{
    NextToken();
    if (FTTyp != ttIdentifier)
        ErrorExpected(LoadStr2(302));
    QString varName;
    QString className = FTok->Text;
    NextToken();
    if (FTTyp == ttColon) {
        // With a colon the first name was the variable's and the class comes after it.
        varName = className;
        NextToken();
        if (FTTyp != ttIdentifier)
            ErrorExpected(LoadStr2(302));
        className = FTok->Text;
        NextToken();
    }
    const int32_t classPos = PosBeg();
    FCurrArgs->Clear();
    Variant cls;
    if (!GetValue(className, cls, *FCurrArgs))
        InterpreterErrorN(104, classPos, className);
    if (cls.Type() != varClass())
        InterpreterError(106, classPos);
    if (FTTyp != ttDo)
        ErrorExpected(QStringLiteral("'do'"));
    TClass target = V2C(cls);
    TClass actual = ExceptionClassOf(*E);
    // A clause also catches descendants of its class. An exception or a clause without a class
    // does not match.
    const bool matches = actual && target && actual->InheritsFrom(target);
    NextToken();
    if (!matches) {
        SkipStatement();
        return false;
    }
    // The caught exception is visible under its name while the clause runs;
    // the name hides any variable of that name (an outer handler's
    // included) until the clause ends.
    std::unique_ptr<TFunctionContext> tempFrame;
    // Without a frame there is nowhere to keep the name, so one is lent for the clause.
    if (!FFunctionContext && !varName.isEmpty()) {
        tempFrame = std::make_unique<TFunctionContext>();
        FFunctionContext = tempFrame.get();
    }
    TFunctionContext *ctx = FFunctionContext;
    const QString caughtMessage = ExceptionMessage(*E);
    auto *wrapper = new TScriptExceptionObject(actual, caughtMessage);
    // The link to the original lets InterpretRaise throw that very exception again when the script
    // raises this object.
    wrapper->FCaught = EP;
    if (auto *raised = dynamic_cast<const EScriptRaised *>(E))
        wrapper->FHelpContext = raised->FHelpContext;
    // The script may free the object itself (E.Free): then it is gone.
    FScriptObjects.Adopt(wrapper);
    // Held beyond the object's life, so the cleanup can ask whether the script has already freed
    // it.
    const std::shared_ptr<TObjectControlBlock> alive = wrapper->ControlBlock();
    if (THandledException *handled = THandledException::Innermost())
        handled->SetObject(wrapper);
    TInterpreterVar *hidden = nullptr;
    QString hiddenTyp;
    VarType hiddenVTyp = 0;
    Variant hiddenValue;
    // Runs both after the clause and when it throws: puts the hidden variable back or removes the
    // added one, gives back the lent frame and frees the object unless the script did.
    auto cleanup = [&]() {
        if (!varName.isEmpty()) {
            if (hidden) {
                hidden->Typ = hiddenTyp;
                hidden->VTyp = hiddenVTyp;
                hidden->Value = std::move(hiddenValue);
            } else {
                ctx->LocalVars.DeleteVar(QString(), varName);
            }
        }
        if (tempFrame)
            FFunctionContext = nullptr;
        if (alive->Alive.load()) {
            // A re-raise after the clause carries the clause's changes.
            ApplyScriptExceptionMessage(EP, wrapper->FMessage);
            FScriptObjects.Forget(wrapper);
            delete wrapper;
        }
    };
    try {
        if (!varName.isEmpty()) {
            hidden = ctx->LocalVars.FindVar(QString(), varName);
            // Names in a frame are unique, so an existing variable lends its place instead of a
            // second one being added.
            if (hidden) {
                hiddenTyp = hidden->Typ;
                hiddenVTyp = hidden->VTyp;
                hiddenValue = std::move(hidden->Value);
                hidden->Typ = className;
                hidden->VTyp = varObject();
                hidden->Value = O2V(wrapper);
            } else {
                ctx->LocalVars.AddVar(QString(), varName, className, varObject(), O2V(wrapper));
            }
        }
        InterpretStatement();
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
    // The remaining clauses and the else are passed over up to the end of the except part.
    if (FTTyp == ttEnd)
        NextToken();
    else
        SkipToEnd();
    return true;
}

// Throws a script's exception object as a C++ exception. An object that stands for a caught
// exception throws the original again; one made by the script is turned into EScriptRaised.
void TInterpreterFunction::InterpretRaise()
{
    NextToken();
    const int32_t k = FTTyp;
    // No operand: DoFinallyExcept turns error 4 into a re-raise, and outside an except part it is
    // an error like others.
    if (k == ttEmpty || k == ttSemicolon || k == ttBegin || k == ttEnd || k == ttElse || k == ttFinally ||
        k == ttExcept)
        InterpreterError(4, PosBeg());
    if (k != ttIdentifier)
        InterpreterError(106, PosBeg());
    const int32_t pos = PosBeg();
    FCurrArgs->Clear();
    Variant v;
    InternalGetValue(nullptr, 0, v);
    NextToken();
    if (v.Type() != varObject())
        InterpreterError(106, pos);
    auto *ex = dynamic_cast<TScriptExceptionObject *>(V2O(v));
    // Also met for an object that is not an exception, and for nil, where the cast gives null.
    if (!ex)
        InterpreterError(106, pos);
    if (ex->FCaught) {
        // Changes the script made to the message are carried over before the original is thrown.
        ApplyScriptExceptionMessage(ex->FCaught, ex->FMessage);
        try {
            std::rethrow_exception(ex->FCaught);
        } catch (std::exception &e) {
            UpdateExceptionPos(e, QString());
            throw;
        }
    }
    EScriptRaised raised(ex->FClass, ex->FMessage);
    raised.FHelpContext = ex->FHelpContext;
    // The raised object is consumed: the exception carries its class, text
    // and help context.
    FScriptObjects.Forget(ex);
    delete ex;
    UpdateExceptionPos(raised, QString());
    throw raised;
}

// ---------------------------------------------------------------------------
// Event bridges.

TMethod TInterpreterFunction::NewEvent(const QString &UnitName, const QString &FunctionName, const QString &EventType,
                                       TObject *Instance, const QString &PropName)
{
    ReleaseRetiredEvents();
    // The own adapter is asked first and the shared one only if it made no bridge; error 57 if
    // neither knows the event type.
    TMethod m = FAdapter->NewEvent(UnitName, FunctionName, EventType, this, Instance, PropName);
    if (!m.Data && FSharedAdapter != FAdapter.get())
        m = FSharedAdapter->NewEvent(UnitName, FunctionName, EventType, this, Instance, PropName);
    if (!m.Data)
        InterpreterErrorN(57, -1, EventType);
    // From here the list owns the bridge, while the method handed back holds a bare pointer to it.
    // The property has to be cleared before the bridge is freed.
    FEventList.emplace_back(static_cast<TInterpreterEvent *>(m.Data));
    return m;
}

// Finds the bridge bound to a property: first the one the property holds now, then one recorded
// under the same unit, object and property name. nullptr when there is none.
TInterpreterEvent *TInterpreterFunction::FindEvent(const QString &UnitName, TObject *Instance, const QString &PropName)
{
    TMethod current;
    if (Instance)
        if (const TPropInfo *p = GetPropInfo(Instance, PropName))
            if (p->Kind() == tkMethod && p->GetMethod)
                current = p->GetMethod(Instance);
    for (auto &ev : FEventList)
        if (current.Data && ev.get() == current.Data)
            return ev.get();
    for (auto &ev : FEventList)
        if (ev->FInstance.Get() == Instance && SameName(ev->FUnitName, UnitName) && SameName(ev->FPropName, PropName))
            return ev.get();
    return nullptr;
}

// Takes a bridge out of the list and frees it, or retires it while it is running. False when the
// pointer is not in the list. Callers clear the event property beforehand.
bool TInterpreterFunction::FreeEvent(TObject *Bridge)
{
    ReleaseRetiredEvents();
    for (auto it = FEventList.begin(); it != FEventList.end(); ++it)
        if (it->get() == Bridge) {
            // Moved out before the erase, which would otherwise destroy a bridge that may still be
            // running.
            std::unique_ptr<TInterpreterEvent> ev = std::move(*it);
            FEventList.erase(it);
            // A handler that clears or rebinds its own event: the call
            // still runs on the bridge's argument block, and the native
            // side reads its var parameters back from it afterwards.
            if (ev->Running() > 0)
                FRetiredEvents.push_back(std::move(ev));
            return true;
        }
    return false;
}

// Called at the start of NewEvent and FreeEvent, so a retired bridge waits for the next binding or
// release after its call has ended.
void TInterpreterFunction::ReleaseRetiredEvents()
{
    // Only script code and the native code that binds events get here, so
    // a bridge no longer running is past its var parameters' read-back.
    std::erase_if(FRetiredEvents, [](const std::unique_ptr<TInterpreterEvent> &Ev) { return Ev->Running() == 0; });
}
