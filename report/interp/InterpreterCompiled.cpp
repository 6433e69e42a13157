#include "report/interp/InterpreterCompiled.h"

#include "report/interp/InterpreterUnit.h"
#include "report/interp/ScriptException.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

int GCompiledMode = -1; // -1: from the environment

bool IsStop(int32_t k)
{
    return k == ttSemicolon || k == ttEnd || k == ttElse || k == ttUntil;
}

bool IsBinary(int32_t k)
{
    return k >= ttMul && k <= ttXor;
}

} // namespace

bool InterpreterCompiledPathEnabled()
{
    if (GCompiledMode >= 0)
        return GCompiledMode == 1;
    static const int fromEnv = [] {
        const char *v = std::getenv("DQ_SCRIPT_PATH");
        if (v && std::strcmp(v, "token") == 0)
            return 0;
        if (v && std::strcmp(v, "compiled") == 0)
            return 1;
        return 1; // default path
    }();
    return fromEnv == 1;
}

void SetInterpreterCompiledPath(int Mode)
{
    GCompiledMode = Mode;
}

// A read position of the token interpreter: the current token and the cache
// index after it. Operations that may fail put the cursor there first, so
// that errors carry the positions the token interpreter gives them.
struct TCPos
{
    const TInterpreterToken *Tok = nullptr;
    size_t Index = 0;
};

struct TCExpr;
struct TCompiledRunner;

// What working an expression out on Integers gave: nothing (the general
// rules take it), an Integer or a Boolean.
enum TFast : uint8_t { fkNone, fkInteger, fkBoolean };
// An expression worked out on Integers, chosen for its shape when it is
// compiled.
using TFastFn = TFast (*)(TCompiledRunner &, TCExpr &, int64_t &);
static TFast FastNothing(TCompiledRunner &, TCExpr &, int64_t &)
{
    return fkNone;
}

// An expression's general handler, chosen on its first run.
using TEvalFn = void (*)(TCompiledRunner &, TCExpr &, Variant &);
static void EvalFirst(TCompiledRunner &Runner, TCExpr &E, Variant &Out);

struct TCExpr
{
    enum TKind : uint8_t { Const, Local, Global, Binary, Neg, Not, Call, Late, Index, Field };
    TKind Kind = Const;
    int32_t Op = 0;
    int32_t Slot = -1;
    Variant Value;
    std::unique_ptr<TCExpr> A, B;
    std::vector<std::unique_ptr<TCExpr>> Args;
    TCPos At;
    const TInterpreterToken *Name = nullptr;
    int32_t NameBeg = 0;
    // Global: the unit variable found last, for the list version and name
    // generation seen then.
    uint64_t GVersion = 0, GGeneration = 0;
    TInterpreterVar *GSeen = nullptr;
    // GSeen is declared to take an Integer as it is (a unit variable's
    // declared type stays what it was declared).
    bool GInt = false;
    // GSeen found afresh as a loop that cannot change what names reach
    // began, and good till it ends (TTrustGlobals): no check on the way.
    bool Trusted = false;
    // Call: the routine, and the name generation its name was checked at.
    TInterpreterFunctionDesc *Desc = nullptr;
    uint64_t Generation = 0;
    int32_t Depth = 0; // the nesting a call made here starts from
    // In brackets or after a sign: not a plain variable an argument of a
    // var parameter could be written back to.
    bool Wrapped = false;
    // Built only of literals, variables, fields, elements and the operators
    // EvalFast works out: tried on Integers first, without side effects.
    bool IntOk = false;
    // Binary, IntOk: the operands' shape when both are on hand without
    // working out (a local's slot in Slot, B's slot in Slot2 or its value
    // in Imm), so that EvalFast reads them on the spot.
    enum TShape : uint8_t { shOther, shLocalConst, shLocalLocal, shGlobalConst };
    TShape Shape = shOther;
    TFastFn Fast = &FastNothing; // set by MarkInt
    TEvalFn EvalFn = &EvalFirst;
    int32_t Slot2 = -1;
    int64_t Imm = 0;
    // Call: the compiled callee found last, for the routine list version
    // it was found at.
    TCompiledRoutine *Callee = nullptr;
    uint64_t CalleeVersion = 0;
    // Late: "name[...]", the arguments indexes (a unit variable's
    // element, say, read as the token interpreter reads it).
    bool Indexed = false;
    // Late "name.member...": the members after the first, in order, each
    // with its name, arguments and places as the first has them here.
    std::vector<std::unique_ptr<TCExpr>> Chain;
    // Call: the callee and the routine the call is made in both have a
    // result (RunFast need not keep the run's value in FVResult).
    bool Quiet = false;
    // Field: the field's name, where it begins, and the read position at it.
    const TInterpreterToken *FieldTok = nullptr;
    int32_t FieldBeg = 0;
    TCPos FieldAt, FieldEnd;
    // Field: the record found last and where the field sits in it.
    const TInterpreterRecHolder *SeenHolder = nullptr;
    const TInterpreterRecord *SeenType = nullptr;
    int32_t SeenOffset = 0;
    VarType SeenTyp = 0;
    bool SeenVariant = false; // the field is kept as a Variant (SeenTyp 0 or 12)
};

struct TCStmt;
// A statement's handler, chosen on its first run.
using TExecFn = void (*)(TCompiledRunner &, TCStmt &);
static void ExecFirst(TCompiledRunner &Runner, TCStmt &S);

struct TCStmt
{
    enum TKind : uint8_t { Block, Assign, AssignElement, AssignField, If, While, Repeat, For, Case, Call, Exit, ExitValue, Break, Continue, Empty, Try, Raise, AssignNamedElement, AssignMember };
    TKind Kind = Empty;
    TExecFn Exec = &ExecFirst;
    std::vector<std::unique_ptr<TCStmt>> Body;
    std::unique_ptr<TCExpr> E1, E2;
    std::unique_ptr<TCStmt> S1, S2;
    std::vector<std::unique_ptr<TCExpr>> Index; // AssignElement: the indexes
    std::unique_ptr<TCExpr> Field;              // AssignField: the record and field
    bool Calls = false;                         // AssignField: the value calls something
    // Case: the branches in order (the else branch in S2).
    struct TCaseLabel
    {
        std::unique_ptr<TCExpr> Lo, Hi; // Hi for "lo..hi"
        int32_t LoPos = 0, HiPos = 0;
    };
    struct TCaseBranch
    {
        std::vector<TCaseLabel> Labels;
        std::unique_ptr<TCStmt> Body;
    };
    std::vector<TCaseBranch> Branches;
    // Assign / For: the target, a frame slot or a unit variable (Target).
    int32_t Slot = -1;
    std::unique_ptr<TCExpr> Target;
    bool Down = false;
    TCPos At;             // the token after the statement's expression
    // The statement's first token, where the token interpreter stands when
    // it runs the statement hook (none for a routine's own block).
    TCPos Start;
    // Block / Repeat: the ';' separators, each with the index of the body
    // statement it comes before; the token interpreter runs the hook on
    // each of them.
    struct TCSeparator
    {
        size_t Before = 0;
        TCPos At;
    };
    std::vector<TCSeparator> Seps;
    int32_t Pos1 = 0, Pos2 = 0;
    int32_t NameBeg = 0;
    // AssignNamedElement: the name written ("name[...] := value" of a name
    // no local has).
    const TInterpreterToken *NameTok = nullptr;
    bool Append = false; // "s := s + t": may grow the text in place
    // Assign / For: the target a local declared to take an Integer as it
    // is (Integer or of no type).
    bool IntTarget = false;
    // The routine has no result: each assignment's value is the run's value.
    bool SetsResult = false;
    // Try: the guarded statements in Body (their separators in Seps), the
    // finally or except part in S2, a block of its own; Down for finally.
    // An except part of on-clauses has them in Ons (S2 then holds the
    // else part, if any).
    struct TOnClause
    {
        int32_t Slot = -1; // the caught exception's name, if it has one
        const TInterpreterToken *Class = nullptr;
        int32_t ClassPos = 0;
        TCPos At; // the 'do', where the class is looked up
        std::unique_ptr<TCStmt> Body;
    };
    std::vector<TOnClause> Ons;
    TCPos OnEnd; // the except part's 'end', where no match leaves the cursor
    // While / Repeat / For: nothing in the loop calls anything, reads members or raises, so what a unit
    // variable's name reaches stays as it was when the loop began; the
    // unit variables it names.
    bool Pure = false;
    std::vector<TCExpr *> Globals;
};

struct TCompiledRoutine
{
    bool Ok = false;
    TInterpreterFunctionDesc *Desc = nullptr;
    int32_t ParamCount = 0;
    bool HasVars = false; // var parameters, written back to the caller
    bool HasConsts = false;
    int32_t ResultSlot = -1;
    int32_t SlotCount = 0;
    struct TLocal
    {
        QString Name;
        QString TypeName;
        VarType TypeCode = 0;
        TDataTypeRef DataType;
        // A constant: its value worked out each time the routine starts,
        // in the order of the declarations, as the token interpreter makes
        // it (a variable of no declared type then).
        std::unique_ptr<TCExpr> Const;
        // The exception an on-clause names, while the clause runs.
        bool Caught = false;
    };
    std::vector<TLocal> Locals; // after the parameters and the result
    std::unique_ptr<TCStmt> Body;
    TCPos Entry; // the routine's first token, where its frame is built
    TCPos End;   // a main block's closing '.'
    // The values the result and each local start with where their type
    // gives the same plain value every time (else the type makes it).
    Variant ResultInit;
    bool ResultInitOk = false;
    std::vector<Variant> LocalInit;
    std::vector<bool> LocalInitOk;
    // Nothing in the body uses the interpreter's current argument block
    // (only literals, locals, operators, calls of compiled routines and
    // plain statements): a call runs it without a block of its own.
    bool Lean = false;
    // Each slot's declared type, and the values of the result and locals
    // when all of them start plain (PlainFrame): a call sets them in one go.
    std::vector<VarType> SlotTypes;
    std::vector<VarType> ParamBase; // the parameters' types without var or const
    // Each parameter takes an Integer as it is (Integer or of no type).
    std::vector<uint8_t> ParamTakesInt;
    // The statement a call runs without the statement hook: the body's
    // only statement when the body is a block of one (the block adds
    // nothing then), else the body.
    TCStmt *Top = nullptr;
    std::vector<Variant> SlotInit;
    bool PlainFrame = false;
    bool ScalarFrame = false; // PlainFrame, and no starting value a text
};

// The slots of the frames of running routines: one stack per unit, grown in
// chunks so that a frame never moves while its routine runs. A frame's slots
// are handed out empty and left empty when it ends.
struct TCompiledFrames
{
    struct TChunk
    {
        std::unique_ptr<TInterpreterVar[]> Slots;
        size_t Size = 0;
    };
    struct TMark
    {
        size_t Cur = 0, Top = 0;
    };
    std::vector<TChunk> Chunks;
    size_t Cur = 0, Top = 0;
    // The current chunk's slots and size (none before the first push).
    TInterpreterVar *Base = nullptr;
    size_t Size = 0;

    [[gnu::always_inline]] TInterpreterVar *Push(size_t N, TMark &Mark)
    {
        Mark = {Cur, Top};
        if (Top + N <= Size) [[likely]] {
            TInterpreterVar *v = Base + Top;
            Top += N;
            return v;
        }
        return PushChunk(N);
    }

    // The frame in the next chunk (made, or made larger, when it does not
    // fit); chunks above the current one are unused.
    [[gnu::noinline]] TInterpreterVar *PushChunk(size_t N)
    {
        const size_t next = Chunks.empty() ? 0 : Cur + 1;
        // A small first chunk: most runs never go deeper, and each slot is
        // made (and its memory touched) as the chunk is.
        const size_t size = std::max<size_t>(N, next == 0 ? 64 : 1024);
        if (next == Chunks.size())
            Chunks.push_back({std::make_unique<TInterpreterVar[]>(size), size});
        else if (Chunks[next].Size < N)
            Chunks[next] = {std::make_unique<TInterpreterVar[]>(size), size};
        Cur = next;
        Top = N;
        Base = Chunks[Cur].Slots.get();
        Size = Chunks[Cur].Size;
        return Base;
    }

    [[gnu::always_inline]] void Pop(TInterpreterVar *Vars, size_t N, const TMark &Mark)
    {
        for (TInterpreterVar *v = Vars, *end = Vars + N; v != end; ++v)
            v->Value.Clear();
        if (Mark.Cur != Cur) [[unlikely]] {
            Base = Chunks[Mark.Cur].Slots.get();
            Size = Chunks[Mark.Cur].Size;
        }
        Cur = Mark.Cur;
        Top = Mark.Top;
    }
};

// A frame of a routine while alive.
struct TCompiledFrame
{
    TCompiledFrame(TCompiledFrames &Stack, const TCompiledRoutine &Routine)
        : FStack(Stack), N(size_t(Routine.SlotCount)), Vars(Stack.Push(N, FMark))
    {
    }
    [[gnu::always_inline]] ~TCompiledFrame() { FStack.Pop(Vars, N, FMark); }
    TCompiledFrame(const TCompiledFrame &) = delete;
    TCompiledFrame &operator=(const TCompiledFrame &) = delete;

private:
    TCompiledFrames &FStack;
    TCompiledFrames::TMark FMark;

public:
    const size_t N;
    TInterpreterVar *const Vars;
};

// Compiles and runs with the interpreter's own state (cursor, flags,
// argument blocks, adapters).
struct TCompiledRunner
{
    // Makes Args the unit's current argument block until the scope ends.
    struct TCurrArgsSwap
    {
        TInterpreterUnit *U;
        TInterpreterArgs *Saved;
        TCurrArgsSwap(TInterpreterUnit *Unit, TInterpreterArgs *Args) : U(Unit), Saved(Unit->FCurrArgs)
        {
            Unit->FCurrArgs = Args;
        }
        ~TCurrArgsSwap() { U->FCurrArgs = Saved; }
        TCurrArgsSwap(const TCurrArgsSwap &) = delete;
        TCurrArgsSwap &operator=(const TCurrArgsSwap &) = delete;
    };

    explicit TCompiledRunner(TInterpreterUnit *Owner)
        : U(Owner), Vars(&Owner->FAdapter->SrcVarList()), Frames(*Owner->FCompiledCode->FFrames)
    {
    }
    TInterpreterUnit *U;
    // The unit variables: a variable found once stays valid while their
    // list's version and the name generation stay as they were then.
    const TInterpreterVarList *Vars;
    TCompiledFrames &Frames;
    const VarType RecordCode = varRecord();

    // ---- compiling -------------------------------------------------------
    struct TFail
    {
    };
    TCompiledRoutine *R = nullptr;
    std::vector<QString> SlotNames;
    // Nesting of statements and expressions the token interpreter counts
    // towards its limit: deep routines stay with it, so that the limit
    // ends them where it always did.
    static constexpr int MaxDepth = 9;
    int Depth = 0;
    int Loops = 0; // loops around the statement being compiled
    struct TDeeper
    {
        explicit TDeeper(TCompiledRunner *Runner) : Owner(Runner)
        {
            if (++Owner->Depth > MaxDepth)
                Fail();
        }
        ~TDeeper() { --Owner->Depth; }
        TCompiledRunner *Owner;
    };

    [[noreturn]] static void Fail() { throw TFail(); }
    void Next()
    {
        U->NextToken();
        if (!U->FParser->Synced() || !U->FTok->Cached || U->FBacked)
            Fail();
    }
    TCPos Here() const { return {U->FTok, U->FParser->Index()}; }
    int32_t Kind() const { return U->FTTyp; }
    void Expect(int32_t k)
    {
        if (Kind() != k)
            Fail();
        Next();
    }
    int32_t FindSlot(const QString &Name) const
    {
        for (size_t i = SlotNames.size(); i-- > 0;)
            if (TScriptNameEqual()(SlotNames[i], Name))
                return int32_t(i);
        return -1;
    }
    // A unit variable the name reaches when no local hides it.
    std::unique_ptr<TCExpr> GlobalRef(const TInterpreterToken *Name)
    {
        auto e = std::make_unique<TCExpr>();
        e->Kind = TCExpr::Global;
        e->Name = Name;
        e->At = Here();
        TInterpreterVar *v = U->FAdapter->PlainSrcVar(Name->Text, e->GVersion, e->GGeneration, e->GSeen);
        e->GInt = IntVar(v);
        if (!v || (v->Value.IsCustom() && (v->Value.Type() == varRecord() || v->Value.Type() == varArray())))
            Fail();
        return e;
    }

    void Compile(TCompiledRoutine &Routine)
    {
        R = &Routine;
        TInterpreterFunctionDesc *d = Routine.Desc;
        if (!TScriptNameEqual()(d->FUnitName, U->FCurUnitName))
            Fail();
        for (int32_t i = 0; i < d->FParamCount; ++i) {
            if (d->FParamTypes[size_t(i)] & varVarFlag)
                Routine.HasVars = true;
            if (d->FParamNames[size_t(i)].isEmpty() || FindSlot(d->FParamNames[size_t(i)]) >= 0)
                Fail();
            SlotNames.push_back(d->FParamNames[size_t(i)]);
        }
        Routine.ParamCount = d->FParamCount;
        if (d->FResTyp != 0) {
            if (FindSlot(ScriptResultName()) >= 0)
                Fail();
            Routine.ResultSlot = int32_t(SlotNames.size());
            SlotNames.push_back(ScriptResultName());
        }
        U->SetCurPos(d->FPosBeg);
        Next();
        Routine.Entry = Here();
        while (Kind() != ttBegin) {
            if (Kind() == ttConst) {
                Next();
                ConstSection(Routine);
                continue;
            }
            if (Kind() != ttVar)
                Fail();
            Next();
            U->InterpretVar([&](const QString &, const QString &Identifier, const TDataTypeRef &DataType,
                                const Variant &, VarType TypeCode, const QString &TypeName) {
                if (FindSlot(Identifier) >= 0)
                    Fail();
                SlotNames.push_back(Identifier);
                TCompiledRoutine::TLocal local;
                local.Name = Identifier;
                local.TypeName = TypeName;
                local.TypeCode = TypeCode;
                local.DataType = DataType;
                Routine.Locals.push_back(std::move(local));
            });
            if (!U->FParser->Synced() || !U->FTok->Cached)
                Fail();
        }
        Routine.Body = Statement();
        if (Kind() != ttSemicolon)
            Fail();
        // The routine's own block is entered without the statement hook.
        Routine.Body->Start = TCPos();
        Routine.SlotCount = int32_t(SlotNames.size());
        // Simple types start each run with the same plain value.
        auto plainInit = [](const IInterpreterDataType *Type, VarType Code, Variant &Out) {
            if (Type && !dynamic_cast<const TInterpreterSimpleDataType *>(Type))
                return false;
            if (Type)
                Type->Init(Out);
            else
                TInterpreterSimpleDataType(Code).Init(Out);
            return !Out.IsCustom() && !Out.IsArray();
        };
        if (Routine.ResultSlot >= 0)
            Routine.ResultInitOk = plainInit(d->FResDataType.get(), d->FResTyp, Routine.ResultInit);
        Routine.LocalInit.resize(Routine.Locals.size());
        Routine.LocalInitOk.resize(Routine.Locals.size());
        for (size_t i = 0; i < Routine.Locals.size(); ++i)
            Routine.LocalInitOk[i] = Routine.Locals[i].DataType &&
                                     plainInit(Routine.Locals[i].DataType.get(), 0, Routine.LocalInit[i]);
        Routine.SlotTypes.assign(size_t(Routine.SlotCount), 0);
        Routine.SlotInit.assign(size_t(Routine.SlotCount), Variant());
        Routine.PlainFrame = Routine.ResultSlot < 0 || Routine.ResultInitOk;
        for (int32_t i = 0; i < Routine.ParamCount; ++i) {
            Routine.SlotTypes[size_t(i)] = d->FParamTypes[size_t(i)];
            Routine.ParamBase.push_back(VarType(d->FParamTypes[size_t(i)] & ~(varVarFlag | varConstFlag)));
            const VarType base = Routine.ParamBase.back();
            Routine.ParamTakesInt.push_back(base == 0 || base == 12 || base == varInteger);
        }
        Routine.Top = Routine.Body.get();
        if (Routine.Body->Kind == TCStmt::Block && Routine.Body->Body.size() == 1)
            Routine.Top = Routine.Body->Body[0].get();
        if (Routine.ResultSlot >= 0) {
            Routine.SlotTypes[size_t(Routine.ResultSlot)] = d->FResTyp == 12 ? 0 : d->FResTyp;
            Routine.SlotInit[size_t(Routine.ResultSlot)] = Routine.ResultInit;
        }
        const size_t firstLocal = size_t(Routine.ParamCount + (Routine.ResultSlot >= 0 ? 1 : 0));
        for (size_t i = 0; i < Routine.Locals.size(); ++i) {
            const TCompiledRoutine::TLocal &l = Routine.Locals[i];
            Routine.SlotTypes[firstLocal + i] = l.Caught ? varObject() : l.TypeCode;
            Routine.SlotInit[firstLocal + i] = Routine.LocalInit[i];
            Routine.PlainFrame = Routine.PlainFrame && Routine.LocalInitOk[i] && !l.Const && !l.Caught;
        }
        Routine.ScalarFrame = Routine.PlainFrame;
        for (size_t i = size_t(Routine.ParamCount); i < Routine.SlotInit.size(); ++i)
            Routine.ScalarFrame = Routine.ScalarFrame && !Routine.SlotInit[i].IsString() &&
                                  !Routine.SlotInit[i].IsCustom() && !Routine.SlotInit[i].IsArray() &&
                                  Routine.SlotInit[i].Type() != varOleStr;
        Routine.Lean = LeanStmt(*Routine.Body);
        for (const TCompiledRoutine::TLocal &l : Routine.Locals)
            Routine.Lean = Routine.Lean && (!l.Const || LeanExpr(*l.Const)) && !l.Caught;
        Routine.Ok = true;
    }

    // Whether working out E never touches the current argument block.
    static bool LeanExpr(const TCExpr &E)
    {
        switch (E.Kind) {
        case TCExpr::Const:
        case TCExpr::Local: return true;
        case TCExpr::Binary: return LeanExpr(*E.A) && LeanExpr(*E.B);
        case TCExpr::Neg:
        case TCExpr::Not: return LeanExpr(*E.A);
        case TCExpr::Call:
            for (const auto &a : E.Args)
                if (!LeanExpr(*a))
                    return false;
            return true;
        default: return false;
        }
    }

    // Whether running S never touches the current argument block.
    static bool LeanStmt(const TCStmt &S)
    {
        for (const auto &s : S.Body)
            if (!LeanStmt(*s))
                return false;
        if ((S.S1 && !LeanStmt(*S.S1)) || (S.S2 && !LeanStmt(*S.S2)))
            return false;
        if ((S.E1 && !LeanExpr(*S.E1)) || (S.E2 && !LeanExpr(*S.E2)))
            return false;
        for (const TCStmt::TCaseBranch &b : S.Branches) {
            for (const TCStmt::TCaseLabel &l : b.Labels)
                if (!LeanExpr(*l.Lo) || (l.Hi && !LeanExpr(*l.Hi)))
                    return false;
            if (b.Body && !LeanStmt(*b.Body))
                return false;
        }
        switch (S.Kind) {
        case TCStmt::Block:
        case TCStmt::If:
        case TCStmt::While:
        case TCStmt::Repeat:
        case TCStmt::Case:
        case TCStmt::Exit:
        case TCStmt::ExitValue:
        case TCStmt::Break:
        case TCStmt::Continue:
        case TCStmt::Empty:
        case TCStmt::Call: return true;
        case TCStmt::Assign:
        case TCStmt::For: return S.Slot >= 0;
        default: return false;
        }
    }

    // Compiles a routine or main block reading the unit's tokens from where the
    // unit stands, and leaves the read position as it was. A shape the compiler
    // does not take leaves the routine not Ok, for the token interpreter.
    static void CompileKeepingPlace(TInterpreterUnit *u, TCompiledRoutine &r, void (TCompiledRunner::*compile)(TCompiledRoutine &))
    {
        u->PushState();
        const int nesting = u->FNesting;
        try {
            TCompiledRunner runner(u);
            (runner.*compile)(r);
        } catch (...) {
            r.Ok = false;
            r.Body.reset();
            r.Locals.clear();
        }
        u->FNesting = nesting;
        u->PopState();
    }

    // A program's main block, the current token its 'begin': run with no
    // frame, its names those of the unit, as the token interpreter runs it.
    void CompileMain(TCompiledRoutine &Routine)
    {
        R = &Routine;
        Routine.Entry = Here();
        // The main block's statements are one level less deep than a
        // routine's, which its call adds.
        Depth = -1;
        Routine.Body = Statement();
        Depth = 0;
        if (Kind() != ttPoint)
            Fail();
        Routine.End = Here();
        Routine.Body->Start = TCPos();
        Routine.Ok = true;
    }

    // "name = expression; ..." after const. The expressions taken are
    // those without calls, elements or fields: their values are plain.
    void ConstSection(TCompiledRoutine &Routine)
    {
        do {
            if (Kind() != ttIdentifier)
                Fail();
            const QString name = U->FTok->Text;
            Next();
            Expect(ttEqual);
            std::unique_ptr<TCExpr> value = Expr(0);
            if (!PlainConst(*value))
                Fail();
            // The name is declared once its value is made.
            if (FindSlot(name) >= 0)
                Fail();
            SlotNames.push_back(name);
            TCompiledRoutine::TLocal local;
            local.Name = name;
            local.Const = std::move(value);
            Routine.HasConsts = true;
            Routine.Locals.push_back(std::move(local));
            if (Kind() != ttSemicolon)
                Fail();
            Next();
        } while (Kind() == ttIdentifier);
    }

    static bool PlainConst(const TCExpr &E)
    {
        switch (E.Kind) {
        case TCExpr::Const:
        case TCExpr::Local:
        case TCExpr::Global: return true;
        case TCExpr::Binary: return PlainConst(*E.A) && PlainConst(*E.B);
        case TCExpr::Neg:
        case TCExpr::Not: return PlainConst(*E.A);
        default: return false;
        }
    }

    // Whether the slot is a local (or parameter, or Result) whose declared
    // type takes an Integer as it is, as InitLocals and RunFast type them.
    bool IntSlot(int32_t Slot) const
    {
        if (Slot < 0 || !R->Desc)
            return false;
        const int32_t first = R->ParamCount + (R->ResultSlot >= 0 ? 1 : 0);
        VarType t;
        if (Slot < R->ParamCount)
            t = R->Desc->FParamTypes[size_t(Slot)];
        else if (Slot == R->ResultSlot)
            t = R->Desc->FResTyp == 12 ? 0 : R->Desc->FResTyp;
        else if (R->Locals[size_t(Slot - first)].Caught)
            return false;
        else
            t = R->Locals[size_t(Slot - first)].TypeCode;
        return t == varInteger || t == 0 || t == 12;
    }

    bool RecordSlot(int32_t Slot) const
    {
        const int32_t first = R->ParamCount + (R->ResultSlot >= 0 ? 1 : 0);
        if (Slot == R->ResultSlot && R->Desc->FResDataType)
            return R->Desc->FResDataType->GetTyp() == varRecord() || R->Desc->FResDataType->GetTyp() == varArray();
        if (Slot < first)
            return false;
        if (R->Locals[size_t(Slot - first)].Const || R->Locals[size_t(Slot - first)].Caught)
            return false;
        const TDataTypeRef &dt = R->Locals[size_t(Slot - first)].DataType;
        return !dt || dt->GetTyp() == varRecord() || dt->GetTyp() == varArray();
    }

    // A local declared as an array whose elements are plain values (not
    // records or arrays): its elements are read and written in place.
    bool ArraySlot(int32_t Slot) const
    {
        const int32_t first = R->ParamCount + (R->ResultSlot >= 0 ? 1 : 0);
        if (Slot < first)
            return false;
        const auto *at = dynamic_cast<const TInterpreterArrayDataType *>(R->Locals[size_t(Slot - first)].DataType.get());
        if (!at || at->FDimension < 1)
            return false;
        return !at->FElementType || dynamic_cast<const TInterpreterSimpleDataType *>(at->FElementType.get());
    }

    // The slot of an exception an on-clause names: its members are looked
    // up on the exception object.
    bool CaughtSlot(int32_t Slot) const
    {
        const int32_t first = R->ParamCount + (R->ResultSlot >= 0 ? 1 : 0);
        return Slot >= first && R->Locals[size_t(Slot - first)].Caught;
    }

    // A local declared as a record that has the field Name, of a kind whose
    // value sits in the record's memory.
    bool RecordFieldSlot(int32_t Slot, const QString &Name) const
    {
        const int32_t first = R->ParamCount + (R->ResultSlot >= 0 ? 1 : 0);
        if (Slot < first)
            return false;
        const auto *rt = dynamic_cast<const TInterpreterRecordDataType *>(R->Locals[size_t(Slot - first)].DataType.get());
        if (!rt || !rt->FRecordDesc)
            return false;
        const int32_t fi = rt->FRecordDesc->FieldIndex(Name);
        if (fi < 0 || fi >= rt->FRecordDesc->FieldCount)
            return false;
        switch (rt->FRecordDesc->Fields[size_t(fi)].Typ) {
        case 0: case 12: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 11: case 256: return true;
        default: return false;
        }
    }

    // "name.field" of a local record, the current token the '.'; leaves
    // the token after the field.
    std::unique_ptr<TCExpr> FieldRef(const TInterpreterToken *Name, int32_t NameBeg, int32_t Slot)
    {
        auto e = std::make_unique<TCExpr>();
        e->Kind = TCExpr::Field;
        e->Slot = Slot;
        e->Name = Name;
        e->NameBeg = NameBeg;
        e->At = Here(); // the '.'
        Next();
        if (Kind() != ttIdentifier || !(RecordFieldSlot(Slot, U->FTok->Text) || CaughtSlot(Slot)))
            Fail();
        e->FieldTok = U->FTok;
        e->FieldBeg = U->PosBeg();
        e->FieldAt = Here();
        Next();
        e->FieldEnd = Here();
        if (Kind() == ttLBracket || Kind() == ttLBrack || Kind() == ttPoint)
            Fail();
        return e;
    }

    // The indexes of "name[...]", the current token the '['; leaves the
    // token after the ']'.
    void IndexList(std::vector<std::unique_ptr<TCExpr>> &Out)
    {
        Next();
        for (;;) {
            Out.push_back(Expr(0));
            if (Kind() == ttRBrack) {
                Next();
                break;
            }
            Expect(ttComma);
        }
        if (Out.size() > size_t(MaxInterpreterArgs))
            Fail();
    }

    // Sets IntOk where EvalFast may work E out.
    static bool MarkInt(TCExpr &E)
    {
        bool ok = false;
        switch (E.Kind) {
        case TCExpr::Const: ok = E.Value.Type() == varInteger; break;
        case TCExpr::Local:
        case TCExpr::Global:
        case TCExpr::Field: ok = true; break;
        case TCExpr::Index: ok = E.Args.size() == 1 && MarkInt(*E.Args[0]); break;
        case TCExpr::Neg: ok = MarkInt(*E.A); break;
        case TCExpr::Binary: {
            const bool a = MarkInt(*E.A), b = MarkInt(*E.B);
            ok = a && b && E.Op != ttSlash;
            if (ok && E.A->Kind == TCExpr::Local && E.B->Kind == TCExpr::Const) {
                E.Shape = TCExpr::shLocalConst;
                E.Slot = E.A->Slot;
                E.Imm = E.B->Value.AsInteger();
            } else if (ok && E.A->Kind == TCExpr::Local && E.B->Kind == TCExpr::Local) {
                E.Shape = TCExpr::shLocalLocal;
                E.Slot = E.A->Slot;
                E.Slot2 = E.B->Slot;
            } else if (ok && E.A->Kind == TCExpr::Global && E.B->Kind == TCExpr::Const) {
                E.Shape = TCExpr::shGlobalConst;
                E.Imm = E.B->Value.AsInteger();
            }
            break;
        }

        default:
            for (auto &a : E.Args)
                MarkInt(*a);
            break;
        }
        E.IntOk = ok;
        switch (E.Kind) {
        case TCExpr::Const: E.Fast = ok ? &TCompiledRunner::FastConst : &FastNothing; break;
        case TCExpr::Local: E.Fast = &TCompiledRunner::FastLocal; break;
        case TCExpr::Field: E.Fast = &TCompiledRunner::FastField; break;
        case TCExpr::Binary: E.Fast = ok ? BinaryFast(E) : &FastNothing; break;
        default: E.Fast = ok ? &TCompiledRunner::FastOther : &FastNothing; break;
        }
        return ok;
    }

    // The Integer form of a binary expression for its operator and shape.
    template <int32_t Op>
    static TFastFn BinaryFastOp(const TCExpr &E)
    {
        switch (E.Shape) {
        case TCExpr::shLocalConst: return &TCompiledRunner::FastLocalConst<Op>;
        case TCExpr::shLocalLocal: return &TCompiledRunner::FastLocalLocal<Op>;
        case TCExpr::shGlobalConst: return &TCompiledRunner::FastGlobalConst<Op>;
        default: return &TCompiledRunner::FastBinary<Op>;
        }
    }
    static TFastFn BinaryFast(const TCExpr &E)
    {
        switch (E.Op) {
        case ttPlus: return BinaryFastOp<ttPlus>(E);
        case ttMinus: return BinaryFastOp<ttMinus>(E);
        case ttMul: return BinaryFastOp<ttMul>(E);
        case ttAnd: return BinaryFastOp<ttAnd>(E);
        case ttOr: return BinaryFastOp<ttOr>(E);
        case ttXor: return BinaryFastOp<ttXor>(E);
        case ttShl: return BinaryFastOp<ttShl>(E);
        case ttShr: return BinaryFastOp<ttShr>(E);
        case ttDiv: return BinaryFastOp<ttDiv>(E);
        case ttMod: return BinaryFastOp<ttMod>(E);
        case ttEqual: return BinaryFastOp<ttEqual>(E);
        case ttNotEqual: return BinaryFastOp<ttNotEqual>(E);
        case ttLess: return BinaryFastOp<ttLess>(E);
        case ttGreater: return BinaryFastOp<ttGreater>(E);
        case ttLessEqual: return BinaryFastOp<ttLessEqual>(E);
        case ttGreaterEqual: return BinaryFastOp<ttGreaterEqual>(E);
        default: return &FastNothing;
        }
    }

    // Whether working out E calls anything (which could give a variable
    // another value through a var parameter).
    static bool HasCalls(const TCExpr &E)
    {
        if (E.Kind == TCExpr::Call || E.Kind == TCExpr::Late)
            return true;
        for (const auto &a : E.Args)
            if (HasCalls(*a))
                return true;
        return (E.A && HasCalls(*E.A)) || (E.B && HasCalls(*E.B));
    }

    // Calls on an assignment's right-hand side, outside argument lists, are
    // asked for a result whatever follows them.
    static void MarkAssignment(TCExpr &E)
    {
        if (E.Kind == TCExpr::Late)
            E.Op = 1;
        if (E.A)
            MarkAssignment(*E.A);
        if (E.B)
            MarkAssignment(*E.B);
    }

    // "name := name + t" with t a text literal or another plain variable.
    bool IsAppend(const TCStmt &S, const TInterpreterToken *Name) const
    {
        const TCExpr &e = *S.E1;
        if (e.Kind != TCExpr::Binary || e.Op != ttPlus)
            return false;
        const TCExpr &a = *e.A, &b = *e.B;
        const bool same = S.Slot >= 0 ? a.Kind == TCExpr::Local && a.Slot == S.Slot
                                      : a.Kind == TCExpr::Global && TScriptNameEqual()(a.Name->Text, Name->Text);
        if (!same)
            return false;
        if (b.Kind == TCExpr::Const)
            return b.Value.IsString();
        if (b.Kind == TCExpr::Local)
            return b.Slot != S.Slot;
        return b.Kind == TCExpr::Global && !TScriptNameEqual()(b.Name->Text, Name->Text);
    }

    // "on [name:] class do statement" clauses, separated by ';', then an
    // optional else statement and the 'end'; the current token the first
    // 'on'. Leaves the token after the 'end'.
    void OnClauses(TCStmt &S)
    {
        while (Kind() == ttOn) {
            TCStmt::TOnClause clause;
            Next();
            if (Kind() != ttIdentifier)
                Fail();
            const TInterpreterToken *name = nullptr;
            clause.Class = U->FTok;
            Next();
            if (Kind() == ttColon) {
                name = clause.Class;
                Next();
                if (Kind() != ttIdentifier)
                    Fail();
                clause.Class = U->FTok;
                Next();
            }
            clause.ClassPos = U->PosBeg();
            clause.At = Here();
            if (Kind() != ttDo)
                Fail();
            Next();
            if (name) {
                // A slot of its own, found by the name only in the clause
                // (a main block has no frame for it).
                if (!R->Desc)
                    Fail();
                clause.Slot = int32_t(SlotNames.size());
                SlotNames.push_back(name->Text);
                TCompiledRoutine::TLocal local;
                local.Name = name->Text;
                local.TypeName = clause.Class->Text;
                local.Caught = true;
                R->Locals.push_back(std::move(local));
            }
            clause.Body = OptStatement();
            if (name)
                SlotNames[size_t(clause.Slot)].clear();
            S.Ons.push_back(std::move(clause));
            if (Kind() == ttSemicolon)
                Next();
            else if (Kind() != ttEnd && Kind() != ttElse)
                Fail();
        }
        if (Kind() == ttElse) {
            Next();
            S.S2 = OptStatement();
            if (Kind() == ttSemicolon)
                Next();
            if (Kind() == ttSemicolon)
                Next();
        }
        S.OnEnd = Here();
        Expect(ttEnd);
        S.At = Here();
    }

    // Whether working out E runs nothing but operators on literals,
    // variables and elements of local arrays; collects its unit variables.
    static bool PureExpr(TCExpr &E, std::vector<TCExpr *> &Globals)
    {
        switch (E.Kind) {
        case TCExpr::Const:
        case TCExpr::Local: return true;
        case TCExpr::Global: Globals.push_back(&E); return true;
        case TCExpr::Binary: return PureExpr(*E.A, Globals) && PureExpr(*E.B, Globals);
        case TCExpr::Neg:
        case TCExpr::Not: return PureExpr(*E.A, Globals);
        case TCExpr::Index:
            for (auto &a : E.Args)
                if (!PureExpr(*a, Globals))
                    return false;
            return true;
        default: return false;
        }
    }

    // Whether running S runs nothing but assignments to variables and
    // elements, conditions and loops over such expressions.
    static bool PureStmt(TCStmt &S, std::vector<TCExpr *> &Globals)
    {
        switch (S.Kind) {
        case TCStmt::Block:
        case TCStmt::Assign:
        case TCStmt::AssignElement:
        case TCStmt::If:
        case TCStmt::While:
        case TCStmt::Repeat:
        case TCStmt::For:
        case TCStmt::Case:
        case TCStmt::Break:
        case TCStmt::Continue:
        case TCStmt::Empty: break;
        default: return false;
        }
        if (S.Target)
            Globals.push_back(S.Target.get());
        for (auto &s : S.Body)
            if (!PureStmt(*s, Globals))
                return false;
        if ((S.S1 && !PureStmt(*S.S1, Globals)) || (S.S2 && !PureStmt(*S.S2, Globals)))
            return false;
        if ((S.E1 && !PureExpr(*S.E1, Globals)) || (S.E2 && !PureExpr(*S.E2, Globals)))
            return false;
        for (auto &i : S.Index)
            if (!PureExpr(*i, Globals))
                return false;
        for (TCStmt::TCaseBranch &b : S.Branches) {
            for (TCStmt::TCaseLabel &l : b.Labels)
                if (!PureExpr(*l.Lo, Globals) || (l.Hi && !PureExpr(*l.Hi, Globals)))
                    return false;
            if (b.Body && !PureStmt(*b.Body, Globals))
                return false;
        }
        return true;
    }

    // Marks a loop that PureStmt takes.
    static void MarkPureLoop(TCStmt &S)
    {
        std::vector<TCExpr *> globals;
        if (PureStmt(S, globals) && !globals.empty()) {
            S.Pure = true;
            S.Globals = std::move(globals);
        }
    }

    // Whether the tokens from the current '.' are ". identifier :=".
    bool AssignsMember() const
    {
        const TInterpreterToken &member = U->FParser->PeekTok();
        return member.Kind == ttIdentifier && U->FParser->PeekAhead(2).Kind == ttColon;
    }

    // The body of a while or for loop.
    std::unique_ptr<TCStmt> LoopBody()
    {
        ++Loops;
        std::unique_ptr<TCStmt> body = OptStatement();
        --Loops;
        return body;
    }

    // A statement that may be empty (the token after then, else or do).
    std::unique_ptr<TCStmt> OptStatement()
    {
        if (IsStop(Kind())) {
            auto s = std::make_unique<TCStmt>();
            s->Start = Here();
            return s;
        }
        return Statement();
    }

    // The statements of a block up to and past its 'end', with the places
    // of the separators between them.
    void BlockBody(TCStmt &Block)
    {
        for (;;) {
            if (Kind() == ttEnd) {
                Next();
                break;
            }
            if (Kind() == ttSemicolon) {
                Block.Seps.push_back({Block.Body.size(), Here()});
                Next();
                continue;
            }
            Block.Body.push_back(Statement());
            if (Kind() != ttSemicolon && Kind() != ttEnd)
                Fail();
        }
    }

    std::unique_ptr<TCStmt> Statement()
    {
        TDeeper deeper(this);
        auto s = std::make_unique<TCStmt>();
        s->Start = Here();
        switch (Kind()) {
        case ttBegin:
            s->Kind = TCStmt::Block;
            Next();
            BlockBody(*s);
            return s;
        case ttIdentifier: {
            const TInterpreterToken *name = U->FTok;
            const int32_t nameBeg = U->PosBeg();
            Next();
            if (Kind() == ttPoint) {
                s->Slot = FindSlot(name->Text);
                if (s->Slot < 0 && AssignsMember()) {
                    // "name.member := value" of a name no local has.
                    s->Kind = TCStmt::AssignMember;
                    s->Field = std::make_unique<TCExpr>();
                    TCExpr &m = *s->Field;
                    m.Kind = TCExpr::Late;
                    m.Name = name;
                    m.NameBeg = nameBeg;
                    m.At = Here(); // the '.'
                    Next();
                    m.FieldTok = U->FTok;
                    m.FieldBeg = U->PosBeg();
                    m.FieldAt = Here();
                    Next();
                    Expect(ttColon);
                    Expect(ttEqual);
                    // A script routine or nil on the right may bind an event:
                    // the token interpreter's.
                    if (Kind() == ttIdentifier &&
                        (TScriptNameEqual()(U->FTok->Text, QStringLiteral("nil")) || U->IsScriptFunction(U->FTok->Text)))
                        Fail();
                    s->E1 = Expr(0);
                    MarkAssignment(*s->E1);
                    s->At = Here();
                    if (!IsStop(Kind()))
                        Fail();
                    return s;
                }
                if (s->Slot < 0) {
                    // "name.member;" or "name.member(...);" of a name no
                    // local has: run for what it does.
                    s->Kind = TCStmt::Call;
                    s->E1 = MemberLate(name, nameBeg);
                    s->E1->Op = 0;
                    if (!IsStop(Kind()))
                        Fail();
                    return s;
                }
                s->Kind = TCStmt::AssignField;
                s->SetsResult = R->ResultSlot < 0;
                s->Field = FieldRef(name, nameBeg, s->Slot);
                Expect(ttColon);
                Expect(ttEqual);
                s->E1 = Expr(0);
                s->Calls = HasCalls(*s->E1);
                MarkAssignment(*s->E1);
                s->At = Here();
                if (!IsStop(Kind()))
                    Fail();
                return s;
            }
            if (Kind() == ttLBrack) {
                s->Slot = FindSlot(name->Text);
                if (s->Slot < 0) {
                    s->Kind = TCStmt::AssignNamedElement;
                    s->NameTok = name;
                    s->NameBeg = nameBeg;
                    IndexList(s->Index);
                    Expect(ttColon);
                    Expect(ttEqual);
                    s->E1 = Expr(0);
                    MarkAssignment(*s->E1);
                    s->At = Here();
                    if (!IsStop(Kind()))
                        Fail();
                    return s;
                }
                if (!ArraySlot(s->Slot))
                    Fail();
                s->Kind = TCStmt::AssignElement;
                s->NameBeg = nameBeg;
                IndexList(s->Index);
                Expect(ttColon);
                Expect(ttEqual);
                s->E1 = Expr(0);
                MarkAssignment(*s->E1);
                s->At = Here();
                if (!IsStop(Kind()))
                    Fail();
                return s;
            }
            if (Kind() == ttColon) {
                Next();
                Expect(ttEqual);
                s->Kind = TCStmt::Assign;
                s->NameBeg = nameBeg;
                s->Slot = FindSlot(name->Text);
                if (s->Slot < 0)
                    s->Target = GlobalRef(name);
                else if (RecordSlot(s->Slot))
                    Fail();
                s->E1 = Expr(0);
                s->Append = IsAppend(*s, name);
                s->IntTarget = IntSlot(s->Slot);
                s->SetsResult = R->ResultSlot < 0;
                MarkAssignment(*s->E1);
                s->At = Here();
                if (!IsStop(Kind()))
                    Fail();
                return s;
            }
            if (Kind() == ttLBracket || IsStop(Kind())) {
                s->Kind = TCStmt::Call;
                s->E1 = CallExpr(name, nameBeg);
                s->E1->Op = 0;
                if (!IsStop(Kind()))
                    Fail();
                return s;
            }
            Fail();
        }
        case ttIf:
            s->Kind = TCStmt::If;
            Next();
            s->Pos1 = U->PosBeg();
            s->E1 = Expr(0);
            Expect(ttThen);
            s->S1 = OptStatement();
            if (Kind() == ttElse) {
                Next();
                s->S2 = OptStatement();
            }
            return s;
        case ttWhile:
            s->Kind = TCStmt::While;
            s->Pos1 = U->CurPos();
            Next();
            s->E1 = Expr(0);
            Expect(ttDo);
            s->S1 = LoopBody();
            MarkPureLoop(*s);
            return s;
        case ttRepeat:
            s->Kind = TCStmt::Repeat;
            Next();
            for (bool afterStatement = false;;) {
                if (Kind() == ttUntil)
                    break;
                if (Kind() == ttSemicolon) {
                    // The token interpreter reads the ';' that ends a
                    // statement as part of it; only further ones are empty
                    // statements that pass the hook.
                    if (!afterStatement)
                        s->Seps.push_back({s->Body.size(), Here()});
                    afterStatement = false;
                    Next();
                    continue;
                }
                ++Loops;
                s->Body.push_back(Statement());
                --Loops;
                afterStatement = true;
                if (Kind() != ttSemicolon && Kind() != ttUntil)
                    Fail();
            }
            Next();
            s->E1 = Expr(0);
            s->At = Here();
            if (!IsStop(Kind()))
                Fail();
            MarkPureLoop(*s);
            return s;
        case ttFor: {
            s->Kind = TCStmt::For;
            Next();
            if (Kind() != ttIdentifier)
                Fail();
            const TInterpreterToken *name = U->FTok;
            s->NameBeg = U->PosBeg();
            s->Slot = FindSlot(name->Text);
            Next();
            if (s->Slot < 0)
                s->Target = GlobalRef(name);
            else if (RecordSlot(s->Slot))
                Fail();
            Expect(ttColon);
            Expect(ttEqual);
            s->Pos1 = U->PosBeg();
            s->E1 = Expr(0);
            if (Kind() != ttTo && Kind() != ttDownto)
                Fail();
            s->Down = Kind() == ttDownto;
            Next();
            s->Pos2 = U->PosBeg();
            s->E2 = Expr(0);
            Expect(ttDo);
            s->At = Here();
            s->IntTarget = IntSlot(s->Slot);
            s->S1 = LoopBody();
            MarkPureLoop(*s);
            return s;
        }
        case ttCase: {
            s->Kind = TCStmt::Case;
            Next();
            s->Pos1 = U->PosBeg();
            s->E1 = Expr(0);
            Expect(ttOf);
            // Labels begin with a name or a number, as the token
            // interpreter reads them; anything it would skip or report
            // stays with it.
            while (Kind() == ttIdentifier || Kind() == ttInteger) {
                TCStmt::TCaseBranch branch;
                for (;;) {
                    TCStmt::TCaseLabel label;
                    label.LoPos = U->PosBeg();
                    label.Lo = Expr(0);
                    if (Kind() == ttDotDot) {
                        Next();
                        label.HiPos = U->PosBeg();
                        label.Hi = Expr(0);
                    }
                    branch.Labels.push_back(std::move(label));
                    if (Kind() != ttComma)
                        break;
                    Next();
                }
                Expect(ttColon);
                branch.Body = OptStatement();
                s->Branches.push_back(std::move(branch));
                if (Kind() == ttSemicolon)
                    Next();
                else if (Kind() != ttEnd && Kind() != ttElse)
                    Fail();
            }
            if (Kind() == ttElse) {
                Next();
                s->S2 = Statement();
                if (Kind() == ttSemicolon)
                    Next();
            }
            Expect(ttEnd);
            return s;
        }
        case ttTry: {
            // try ... finally ... end and try ... except ... end with a
            // handler of plain statements; on-clauses stay with the token
            // interpreter.
            s->Kind = TCStmt::Try;
            Next();
            for (;;) {
                if (Kind() == ttFinally || Kind() == ttExcept)
                    break;
                if (Kind() == ttSemicolon) {
                    s->Seps.push_back({s->Body.size(), Here()});
                    Next();
                    continue;
                }
                s->Body.push_back(Statement());
                if (Kind() != ttSemicolon && Kind() != ttFinally && Kind() != ttExcept)
                    Fail();
            }
            s->Down = Kind() == ttFinally;
            Next();
            if (!s->Down && Kind() == ttOn) {
                OnClauses(*s);
                return s;
            }
            // The part runs as a block entered at its keyword: no hook for
            // the block itself, its statements as deep as the guarded ones.
            auto part = std::make_unique<TCStmt>();
            part->Kind = TCStmt::Block;
            BlockBody(*part);
            s->S2 = std::move(part);
            s->At = Here(); // after the 'end', where the token interpreter stands then
            return s;
        }
        case ttRaise: {
            // Run by the token interpreter from the 'raise': what follows
            // names no local, so it reads the same there.
            s->Kind = TCStmt::Raise;
            s->Pos1 = Depth;
            Next();
            while (!IsStop(Kind()) && Kind() != ttFinally && Kind() != ttExcept) {
                if (Kind() == ttEmpty || Kind() == ttBegin)
                    Fail();
                if (Kind() == ttIdentifier && FindSlot(U->FTok->Text) >= 0)
                    Fail();
                Next();
            }
            if (!IsStop(Kind()))
                Fail();
            return s;
        }
        case ttExit:
            Next();
            if (Kind() == ttLBracket) {
                // Exit(value) of a function: Result := value, then exit;
                // a procedure's is the token interpreter's error.
                if (R->ResultSlot < 0)
                    Fail();
                s->Kind = TCStmt::ExitValue;
                Next();
                s->E1 = Expr(0);
                if (Kind() != ttRBracket)
                    Fail();
                s->At = Here(); // the ')', where the token interpreter stays
                Next();
                return s;
            }
            s->Kind = TCStmt::Exit;
            return s;
        case ttBreak:
            // Outside a loop the token interpreter stops at it with an error.
            if (Loops == 0)
                Fail();
            s->Kind = TCStmt::Break;
            Next();
            return s;
        case ttContinue:
            if (Loops == 0)
                Fail();
            s->Kind = TCStmt::Continue;
            Next();
            return s;
        default: Fail();
        }
    }

    // Operators of higher priority than Pending, as the token interpreter
    // groups them.
    // Operators one expression level chains (a + b + ... ): the tree grows
    // a level with each, and its walks recurse through them. A longer chain
    // runs on the token path, which works it out on its value stack or
    // finds it too complex (error 8), the same for every chain of operands.
    static constexpr int MaxChain = 64;

    std::unique_ptr<TCExpr> Expr(int32_t PendingPrior)
    {
        TDeeper deeper(this);
        std::unique_ptr<TCExpr> left = Operand();
        for (int chain = 0;; ++chain) {
            if (chain > MaxChain)
                Fail();
            const int32_t k = Kind();
            if (k >= ttIdentifier && k <= ttString)
                Fail();
            if (k == ttTrue || k == ttFalse || k == ttLBracket || k == ttLBrack || k == ttNot)
                Fail();
            if (!IsBinary(k) || Prior(k) <= PendingPrior) {
                MarkInt(*left);
                return left;
            }
            Next();
            auto e = std::make_unique<TCExpr>();
            e->Kind = TCExpr::Binary;
            e->Op = k;
            e->A = std::move(left);
            e->B = Expr(Prior(k));
            e->At = Here();
            left = std::move(e);
        }
    }

    std::unique_ptr<TCExpr> Operand()
    {
        auto e = std::make_unique<TCExpr>();
        const int32_t k = Kind();
        switch (k) {
        case ttInteger:
        case ttFloat:
        case ttString:
        case ttTrue:
        case ttFalse:
            if (!U->FTok->NumberOk)
                Fail();
            e->Value = U->TokenValue();
            Next();
            return e;
        case ttIdentifier: {
            const TInterpreterToken *name = U->FTok;
            const int32_t nameBeg = U->PosBeg();
            Next();
            if (Kind() == ttLBracket)
                return CallExpr(name, nameBeg);
            const int32_t slot = FindSlot(name->Text);
            if (Kind() == ttPoint && slot >= 0) {
                std::unique_ptr<TCExpr> f = FieldRef(name, nameBeg, slot);
                if (Kind() == ttColon)
                    Fail();
                f->Op = (Kind() >= ttNot && Kind() <= ttLessEqual) || Kind() == ttRBracket || Kind() == ttComma;
                return f;
            }
            if (Kind() == ttLBrack && slot >= 0 && ArraySlot(slot)) {
                e->Kind = TCExpr::Index;
                e->Slot = slot;
                e->Name = name;
                e->NameBeg = nameBeg;
                IndexList(e->Args);
                if (Kind() == ttLBrack || Kind() == ttPoint || Kind() == ttColon)
                    Fail();
                e->At = Here();
                return e;
            }
            if (Kind() == ttLBrack && slot < 0)
                return IndexedLate(name, nameBeg);
            if (Kind() == ttPoint && slot < 0)
                return MemberLate(name, nameBeg);
            if (Kind() == ttLBrack || Kind() == ttPoint || Kind() == ttColon)
                Fail();
            if (slot < 0 && (BareCall(name) || !UnitVariable(name)))
                return CallExpr(name, nameBeg); // a routine, or a name looked up when read
            if (slot < 0)
                return GlobalRef(name);
            if (RecordSlot(slot))
                Fail();
            e->Kind = TCExpr::Local;
            e->Slot = slot;
            e->Name = name;
            return e;
        }
        case ttLBracket: {
            Next();
            std::unique_ptr<TCExpr> inner = Expr(0);
            Expect(ttRBracket);
            inner->Wrapped = true;
            return inner;
        }
        case ttNot:
        case ttMinus:
        case ttPlus: {
            Next();
            std::unique_ptr<TCExpr> operand = Expr(Prior(ttNot));
            if (k == ttPlus) {
                operand->Wrapped = true;
                return operand;
            }
            e->Kind = k == ttNot ? TCExpr::Not : TCExpr::Neg;
            e->A = std::move(operand);
            e->At = Here();
            return e;
        }
        default: Fail();
        }
    }

    // Whether the name reaches a variable of the unit before anything else.
    bool UnitVariable(const TInterpreterToken *Name) const
    {
        uint64_t version = 0, generation = 0;
        TInterpreterVar *seen = nullptr;
        return U->FAdapter->PlainSrcVar(Name->Text, version, generation, seen) != nullptr;
    }

    // Whether a name read without brackets calls a routine of this unit
    // without parameters (another than the one compiled): no unit variable
    // or name of the own adapter takes it first (the bound units' names
    // come after the script's own routines).
    bool BareCall(const TInterpreterToken *Name) const
    {
        uint64_t version = 0, generation = 0;
        TInterpreterVar *seen = nullptr;
        if (U->FAdapter->PlainSrcVar(Name->Text, version, generation, seen))
            return false;
        if (U->FAdapter->MayKnowPlainName(Name->Text))
            return false;
        const TInterpreterFunctionDesc *d = U->FAdapter->FindFunDesc(U->FCurUnitName, Name->Text);
        return d && d != R->Desc && d->FParamCount == 0 && TScriptNameEqual()(d->FUnitName, U->FCurUnitName);
    }

    // "name[...]" of a name no local has (a unit variable's element, a
    // host's indexed name), the current token the '[': looked up by name
    // with the indexes, then the element taken, as the token interpreter
    // reads it. Leaves the token after the ']'.
    std::unique_ptr<TCExpr> IndexedLate(const TInterpreterToken *Name, int32_t NameBeg)
    {
        auto e = std::make_unique<TCExpr>();
        e->Kind = TCExpr::Late;
        e->Indexed = true;
        e->Depth = Depth;
        e->Name = Name;
        e->NameBeg = NameBeg;
        IndexList(e->Args);
        // Indexes of the element, members and assignments stay with the
        // token interpreter.
        if (Kind() == ttLBrack || Kind() == ttPoint || Kind() == ttColon)
            Fail();
        e->At = Here();
        const int32_t k = Kind();
        e->Op = (k >= ttNot && k <= ttLessEqual) || k == ttRBracket || k == ttComma;
        return e;
    }

    // "name.member", "name.member(...)" or "name.member[...]" of a name no
    // local has (an object in a unit variable or that the host answers, a
    // unit's routine or variable), the current token the '.': the name
    // looked up, then the member on what it gave, as the token
    // interpreter reads them. The member's arguments are in Args; FieldTok,
    // FieldBeg and FieldAt are the member's, FieldEnd the token after it.
    // Leaves that token.
    std::unique_ptr<TCExpr> MemberLate(const TInterpreterToken *Name, int32_t NameBeg)
    {
        auto e = std::make_unique<TCExpr>();
        e->Kind = TCExpr::Late;
        e->Depth = Depth;
        e->Name = Name;
        e->NameBeg = NameBeg;
        e->At = Here(); // the '.'
        MemberStep(*e);
        while (Kind() == ttPoint) {
            auto step = std::make_unique<TCExpr>();
            step->Kind = TCExpr::Late;
            step->Name = Name;
            step->At = Here();
            MemberStep(*step);
            e->Chain.push_back(std::move(step));
        }
        // Elements of an element and assignments stay with the token
        // interpreter.
        if (Kind() == ttLBrack || Kind() == ttColon || Kind() == ttLBracket)
            Fail();
        const int32_t k = Kind();
        e->Op = (k >= ttNot && k <= ttLessEqual) || k == ttRBracket || k == ttComma;
        return e;
    }

    // ". member", ". member(...)" or ". member[...]", the current token the
    // '.', into Step; leaves the token after it.
    void MemberStep(TCExpr &Step)
    {
        Next();
        if (Kind() != ttIdentifier)
            Fail();
        Step.FieldTok = U->FTok;
        Step.FieldBeg = U->PosBeg();
        Step.FieldAt = Here();
        Next();
        if (Kind() == ttLBracket) {
            Next();
            if (Kind() == ttRBracket) {
                Next();
            } else {
                for (;;) {
                    Step.Args.push_back(Expr(0));
                    if (Kind() == ttRBracket) {
                        Next();
                        break;
                    }
                    Expect(ttComma);
                }
            }
            if (Step.Args.size() > size_t(MaxInterpreterArgs))
                Fail();
        } else if (Kind() == ttLBrack) {
            Step.Indexed = true;
            IndexList(Step.Args);
        }
        Step.FieldEnd = Here();
    }

    // A call of a script routine of this unit whose name no local or name
    // of the own adapter takes (the bound units' and the host's names come
    // after it); the current token is '(' or the one after the name when
    // it has no arguments.
    std::unique_ptr<TCExpr> CallExpr(const TInterpreterToken *Name, int32_t NameBeg)
    {
        if (FindSlot(Name->Text) >= 0)
            Fail();
        auto e = std::make_unique<TCExpr>();
        e->Kind = TCExpr::Call;
        e->Depth = Depth;
        e->Name = Name;
        e->NameBeg = NameBeg;
        e->Generation = InterpreterNameGeneration();
        if (!U->FAdapter->MayKnowPlainName(Name->Text))
            e->Desc = U->FAdapter->FindFunDesc(U->FCurUnitName, Name->Text);
        // Another unit's routine is called as the token interpreter calls
        // it, by name (its text is switched to on the way).
        if (e->Desc && !TScriptNameEqual()(e->Desc->FUnitName, U->FCurUnitName))
            e->Desc = nullptr;
        if (!e->Desc)
            e->Kind = TCExpr::Late;
        if (Kind() == ttLBracket) {
            Next();
            if (Kind() == ttRBracket) {
                Next();
            } else {
                for (;;) {
                    e->Args.push_back(Expr(0));
                    if (Kind() == ttRBracket) {
                        Next();
                        break;
                    }
                    Expect(ttComma);
                }
            }
        }
        if (e->Args.size() > size_t(MaxInterpreterArgs))
            Fail();
        if (e->Desc && int32_t(e->Args.size()) != e->Desc->FParamCount)
            Fail();
        if (Kind() == ttLBrack || Kind() == ttPoint || Kind() == ttColon)
            Fail();
        e->At = Here();
        const int32_t k = Kind();
        e->Op = (k >= ttNot && k <= ttLessEqual) || k == ttRBracket || k == ttComma || k == ttPoint;
        return e;
    }

    // ---- running ---------------------------------------------------------
    TInterpreterVar *Frame = nullptr;
    TCompiledRoutine *Running = nullptr; // the routine Frame belongs to

    void Sync(const TCPos &P)
    {
        U->FParser->Resume(P.Tok->End, P.Index);
        U->FTok = P.Tok;
        U->FTTyp = P.Tok->Kind;
        U->FBacked = false;
    }

    [[gnu::always_inline]] TInterpreterVar *GlobalVar(TCExpr &E)
    {
        if (E.Trusted || (E.GVersion == Vars->Version() && E.GGeneration == InterpreterNameGeneration())) [[likely]]
            return E.GSeen;
        return FindGlobalVar(E);
    }

    [[gnu::noinline]] TInterpreterVar *FindGlobalVar(TCExpr &E)
    {
        TInterpreterVar *v = U->FAdapter->PlainSrcVar(E.Name->Text, E.GVersion, E.GGeneration, E.GSeen);
        E.GInt = IntVar(v);
        return v;
    }

    static bool IntVar(const TInterpreterVar *V)
    {
        return V && (V->VTyp == varInteger || V->VTyp == 0 || V->VTyp == 12);
    }

    // An expression through the handler chosen for its kind on its first
    // run (EvalChoose).
    [[gnu::always_inline]] void Eval(TCExpr &E, Variant &Out) { E.EvalFn(*this, E, Out); }

    static void EvalChoose(TCompiledRunner &X, TCExpr &E, Variant &Out)
    {
        switch (E.Kind) {
        case TCExpr::Const: E.EvalFn = &EvalConst; break;
        case TCExpr::Local: E.EvalFn = &EvalLocal; break;
        case TCExpr::Binary:
            E.EvalFn = E.IntOk ? &EvalBinaryInt : E.A->Kind > TCExpr::Global && E.B->Kind > TCExpr::Global ? BinaryWorked(E.Op) : &EvalBinary;
            break;
        case TCExpr::Call: E.EvalFn = &EvalCall; break;
        default: E.EvalFn = &EvalOther; break;
        }
        E.EvalFn(X, E, Out);
    }
    static void EvalConst(TCompiledRunner &, TCExpr &E, Variant &Out) { Out = E.Value; }
    static void EvalLocal(TCompiledRunner &X, TCExpr &E, Variant &Out) { Out = X.Frame[E.Slot].Value; }
    static void EvalCall(TCompiledRunner &X, TCExpr &E, Variant &Out) { X.CallRoutine(E, Out, true); }
    static void EvalOther(TCompiledRunner &X, TCExpr &E, Variant &Out) { X.EvalKind(E, Out); }
    static void EvalBinaryInt(TCompiledRunner &X, TCExpr &E, Variant &Out)
    {
        int64_t r;
        switch (X.EvalFast(E, r)) {
        case fkInteger: Out.SetInteger(int32_t(r)); return;
        case fkBoolean: Out.SetBoolean(r != 0); return;
        case fkNone: break;
        }
        X.BinaryGeneral(E, Out);
    }
    static void EvalBinary(TCompiledRunner &X, TCExpr &E, Variant &Out) { X.BinaryGeneral(E, Out); }

    // A binary operation on two operands that are worked out (calls, say):
    // both in order, then Integers on the spot for the operator it is made
    // for, the rest under the general rules as BinaryGeneral takes them.
    template <int32_t Op>
    static void EvalBinaryWorked(TCompiledRunner &X, TCExpr &E, Variant &Out)
    {
        Variant left, right;
        X.Eval(*E.A, left);
        X.Eval(*E.B, right);
        if (left.Type() == varInteger && right.Type() == varInteger) [[likely]] {
            int64_t r;
            switch (IntOp<Op>(left.AsInteger(), right.AsInteger(), r)) {
            case fkInteger: Out.SetInteger(int32_t(r)); return;
            case fkBoolean: Out.SetBoolean(r != 0); return;
            case fkNone: break; // out of range: the general rules widen it
            }
        }
        Out = std::move(left);
        X.Sync(E.At);
        X.U->Combine(E.Op, Out, right);
    }
    static TEvalFn BinaryWorked(int32_t Op)
    {
        switch (Op) {
        case ttPlus: return &EvalBinaryWorked<ttPlus>;
        case ttMinus: return &EvalBinaryWorked<ttMinus>;
        case ttMul: return &EvalBinaryWorked<ttMul>;
        case ttEqual: return &EvalBinaryWorked<ttEqual>;
        case ttNotEqual: return &EvalBinaryWorked<ttNotEqual>;
        case ttLess: return &EvalBinaryWorked<ttLess>;
        case ttGreater: return &EvalBinaryWorked<ttGreater>;
        case ttLessEqual: return &EvalBinaryWorked<ttLessEqual>;
        case ttGreaterEqual: return &EvalBinaryWorked<ttGreaterEqual>;
        default: return &EvalBinary;
        }
    }

    // A binary operation under the general rules (Integers on the spot).
    void BinaryGeneral(TCExpr &E, Variant &Out)
    {
        Variant left, right;
        const Variant *a = E.A->Kind <= TCExpr::Global ? Peek(*E.A) : nullptr;
        if (!a) {
            Eval(*E.A, left);
            a = &left;
        }
        const Variant *b = E.B->Kind <= TCExpr::Global ? Peek(*E.B) : nullptr;
        if (!b) {
            Eval(*E.B, right);
            b = &right;
        }
        if (a->Type() == varInteger && b->Type() == varInteger && IntegerFast(E.Op, *a, *b, Out))
            return;
        if (a == &left)
            Out = std::move(left);
        else
            Out = *a;
        Sync(E.At);
        U->Combine(E.Op, Out, *b);
    }

    void EvalKind(TCExpr &E, Variant &Out)
    {
        switch (E.Kind) {
        case TCExpr::Const: Out = E.Value; return;
        case TCExpr::Local: Out = Frame[E.Slot].Value; return;
        case TCExpr::Global:
            if (TInterpreterVar *v = GlobalVar(E)) {
                Out = v->Value;
                return;
            }
            SlowGet(E, Out);
            return;
        case TCExpr::Binary: EvalBinaryInt(*this, E, Out); return;
        case TCExpr::Neg:
        case TCExpr::Not: {
            Variant operand;
            Eval(*E.A, operand);
            Sync(E.At);
            try {
                Out = VarUnaryOp(operand, E.Kind == TCExpr::Neg ? opNegate : opNot);
            } catch (const EVariantError &) {
                InterpreterError(53, U->CurPos());
            }
            return;
        }
        case TCExpr::Call: CallRoutine(E, Out, true); return;
        case TCExpr::Late: CallLate(E, Out, E.Op != 0); return;
        case TCExpr::Index: ReadElement(E, Out); return;
        case TCExpr::Field: ReadField(E, Out); return;
        }
    }

    // The record of "name.field" and what its field is looked up on, as
    // the token interpreter finds them before the field is read or
    // written; leaves the read position at the field.
    TObject *FieldOwner(TCExpr &E, Variant &Record)
    {
        Record = Frame[E.Slot].Value;
        Sync(E.At);
        U->CheckRecordType(Record, E.NameBeg);
        Sync(E.FieldAt);
        const VarType vt = Record.Type();
        if (vt == varObject()) {
            if (VarObjectDestroyed(Record) || !V2O(Record))
                InterpreterError(109, E.FieldBeg);
            return V2O(Record);
        }
        if (vt == varClass()) {
            TObject *owner = reinterpret_cast<TObject *>(const_cast<TClassInfo *>(V2C(Record)));
            if (!owner)
                InterpreterError(109, E.FieldBeg);
            return owner;
        }
        if (vt == varRecord())
            return V2RecHolder(Record);
        InterpreterError(109, E.FieldBeg);
    }

    // "name.field" of a local record: straight from the record's memory
    // where the field is kept there, else through the adapters' record
    // lookup as the token interpreter makes it.
    void ReadField(TCExpr &E, Variant &Out)
    {
        char *rec = nullptr;
        if (const TInterpreterRecField *f = U->SlotField(Frame[E.Slot].Value, E.FieldTok, rec)) {
            bool handled = false;
            Variant v = InterpreterReadField(rec, *f, handled);
            if (handled && !(v.IsCustom() && v.Type() == varRecord())) {
                Out = std::move(v);
                return;
            }
        }
        Variant record;
        TObject *owner = FieldOwner(E, record);
        TInterpreterArgs *args = U->FCurrArgs;
        args->Clear();
        args->Obj = owner;
        args->ObjTyp = record.Type();
        args->ObjRefHolder = std::move(record);
        args->HasResult = E.Op != 0;
        Variant member;
        Sync(E.FieldEnd);
        U->FLookupTok = E.FieldTok;
        if (!U->GetValue(E.FieldTok->Text, member, *args))
            InterpreterErrorN(104, E.FieldBeg, E.FieldTok->Text);
        U->CheckRecordType(member, E.FieldBeg);
        args->Clear();
        Out = std::move(member);
    }

    // "name.field := value" of a local record: the record is taken before
    // the value is worked out and written after, as the token interpreter
    // does (the value may replace the variable).
    void WriteField(TCStmt &S)
    {
        TCExpr &E = *S.Field;
        if (S.E1->IntOk) {
            int64_t r;
            VarType typ = 0;
            if (EvalFast(*S.E1, r) == fkInteger) {
                // As InterpreterWriteField stores an Integer.
                if (char *at = IntField(E, typ); at && (typ == 3 || typ == 0 || typ == 12)) {
                    const int32_t v = int32_t(r);
                    if (typ == 3)
                        std::memcpy(at, &v, 4);
                    else
                        reinterpret_cast<Variant *>(at)->SetInteger(v);
                    if (Running->ResultSlot < 0)
                        U->FVResult.SetInteger(v);
                    return;
                }
            }
        }
        char *rec = nullptr;
        if (const TInterpreterRecField *f = U->SlotField(Frame[E.Slot].Value, E.FieldTok, rec)) {
            // A call in the value may replace the variable: the record
            // found first is the one written, and stays alive till then.
            Variant keep;
            if (S.Calls)
                keep = Frame[E.Slot].Value;
            Variant v;
            Eval(*S.E1, v);
            if (Running->ResultSlot < 0)
                U->FVResult = v;
            try {
                InterpreterWriteField(rec, *f, v);
            } catch (EInterpreterError &e) {
                if (!e.FExceptionPos) {
                    Sync(S.At);
                    e.FErrPos = U->PosBeg();
                }
                throw;
            }
            return;
        }
        Variant record;
        TObject *owner = FieldOwner(E, record);
        const VarType vt = record.Type();
        Variant v;
        Eval(*S.E1, v);
        if (Running->ResultSlot < 0)
            U->FVResult = v;
        Sync(S.At);
        TInterpreterArgs *args = U->FCurrArgs;
        args->Clear();
        args->Obj = owner;
        args->ObjTyp = vt;
        args->ObjRefHolder = std::move(record);
        U->FLookupTok = E.FieldTok;
        if (!U->SetValue(E.FieldTok->Text, v, *args))
            InterpreterErrorN(104, E.FieldBeg, E.FieldTok->Text);
        args->Clear();
    }

    // The element of one Integer index in a one-dimensional array of
    // Integers when the index is in bounds; nullptr leaves the rest
    // (conversions, bounds errors, other arrays) to the general rules.
    static int32_t *IntElement(const Variant &Array, const Variant &Index)
    {
        TInterpreterArrayRec *arr = V2Array(Array);
        if (!arr || arr->Dimension != 1 || !arr->IntItems() || Index.Type() != varInteger)
            return nullptr;
        const int64_t at = int64_t(Index.AsInteger()) - arr->BeginPos[0];
        if (Index.AsInteger() > arr->EndPos[0] || at < 0 || size_t(at) >= arr->Ints.size())
            return nullptr;
        return &arr->Ints[size_t(at)];
    }

    // "a[i, ...]" of a local array, as the token interpreter reads an
    // element: the indexes left to right, then the element at the token
    // after the ']'.
    void ReadElement(TCExpr &E, Variant &Out)
    {
        if (E.Args.size() == 1) {
            if (const Variant *i = Peek(*E.Args[0])) {
                if (const int32_t *x = IntElement(Frame[E.Slot].Value, *i)) {
                    Out = Variant(*x);
                    return;
                }
            }
        }
        TArgsScope scope(U, U->FCurrArgs, false);
        TInterpreterArgs *args = scope.Block;
        for (size_t i = 0; i < E.Args.size(); ++i)
            Eval(*E.Args[i], args->Values[i]);
        args->Count = int32_t(E.Args.size());
        args->Indexed = true;
        Sync(E.At);
        const Variant array = Frame[E.Slot].Value;
        if (!U->GetElement(array, Out, *args))
            InterpreterError(176, E.NameBeg);
    }

    // "a[i, ...] := value" of a local array: the indexes, then the value,
    // then the element written at the token after the value.
    void WriteElement(TCStmt &S)
    {
        TArgsScope scope(U, U->FCurrArgs, false);
        TInterpreterArgs *args = scope.Block;
        for (size_t i = 0; i < S.Index.size(); ++i)
            Eval(*S.Index[i], args->Values[i]);
        args->Count = int32_t(S.Index.size());
        args->Indexed = true;
        Variant v;
        Eval(*S.E1, v);
        if (Running->ResultSlot < 0)
            U->FVResult = v;
        if (S.Index.size() == 1 && v.Type() == varInteger) {
            if (int32_t *x = IntElement(Frame[S.Slot].Value, args->Values[0])) {
                *x = int32_t(v.AsInteger());
                return;
            }
        }
        Sync(S.At);
        Variant array = Frame[S.Slot].Value;
        if (!U->SetElement(array, v, *args))
            InterpreterError(176, U->PosBeg());
        if (array.IsString() || array.IsArray()) {
            try {
                TInterpreterVarList::StoreValue(&Frame[S.Slot], array);
            } catch (std::exception &e) {
                U->UpdateExceptionPos(e, QString());
                throw;
            }
        }
    }


    // "name[i, ...] := value" of a name no local has, as the token
    // interpreter writes it: the indexes, then the value; the whole value
    // the name has is looked up, its element set and the whole written
    // back when it is a text or an array; a name that has none is set with
    // the indexes.
    [[gnu::noinline]] void WriteNamedElement(TCStmt &S)
    {
        TArgsScope targetScope(U, U->FCurrArgs, false);
        TInterpreterArgs *target = targetScope.Block;
        target->Indexed = true;
        {
            TArgsScope inner(U, U->FCurrArgs);
            inner.Block->Indexed = true;
            for (size_t i = 0; i < S.Index.size(); ++i) {
                Eval(*S.Index[i], target->Values[i]);
                const TCExpr &a = *S.Index[i];
                if ((a.Kind == TCExpr::Local || a.Kind == TCExpr::Global) && !a.Wrapped)
                    target->FVarNames[i] = a.Kind == TCExpr::Global ? a.Name->Text : SlotName(a);
                else
                    target->FVarNames[i].clear();
            }
        }
        target->Count = int32_t(S.Index.size());
        Variant value;
        {
            TArgsScope rhs(U, U->FCurrArgs);
            rhs.Block->Assignment = true;
            Eval(*S.E1, value);
        }
        if (Running->ResultSlot < 0)
            U->FVResult = value;
        Sync(S.At);
        TCurrArgsSwap restore(U, target);
        const QString &name = S.NameTok->Text;
        TArgsScope fresh(U, U->FCurrArgs, false);
        Variant whole;
        if (U->GetValue(name, whole, *fresh.Block)) {
            if (!U->SetElement(whole, value, *target))
                InterpreterError(176, U->PosBeg());
            if (whole.IsString() || whole.IsArray()) {
                fresh.Block->Count = 0;
                fresh.Block->Obj = nullptr;
                fresh.Block->ObjTyp = 0;
                if (!U->SetValue(name, whole, *fresh.Block))
                    InterpreterErrorN(104, S.NameBeg, name);
            }
        } else if (!U->SetValue(name, value, *target)) {
            InterpreterErrorN(104, S.NameBeg, name);
        }
    }

    // The object, class or record a member is looked up on; "109" at the
    // member's name for anything else or a freed object.
    TObject *MemberOwner(const Variant &Base, VarType Vt, int32_t At)
    {
        TObject *owner = nullptr;
        if (Vt == varObject()) {
            if (VarObjectDestroyed(Base) || !V2O(Base))
                InterpreterError(109, At);
            owner = V2O(Base);
        } else if (Vt == varClass()) {
            owner = reinterpret_cast<TObject *>(const_cast<TClassInfo *>(V2C(Base)));
            if (!owner)
                InterpreterError(109, At);
        } else if (Vt == varRecord()) {
            owner = V2RecHolder(Base);
        } else {
            InterpreterError(109, At);
        }
        return owner;
    }

    // The name a member is looked up on: its value into Base, then Args
    // emptied for the member's own look-up.
    void LookUpOwner(TCExpr &E, Variant &Base, TInterpreterArgs &Args)
    {
        U->FLookupTok = E.Name;
        if (!U->GetValue(E.Name->Text, Base, Args))
            InterpreterErrorN(104, E.NameBeg, E.Name->Text);
        U->CheckRecordType(Base, E.NameBeg);
        Args.Obj = nullptr;
        Args.ObjTyp = 0;
        if (!Args.ObjRefHolder.IsEmpty())
            Args.ObjRefHolder.Clear();
        Args.Count = 0;
    }

    // "name.member := value" of a name no local has, as the token
    // interpreter runs it: the name looked up, the member's owner checked,
    // then the value worked out and the member set on the owner (what the
    // name gave held till then).
    [[gnu::noinline]] void WriteMember(TCStmt &S)
    {
        TCExpr &E = *S.Field;
        TArgsScope scope(U, U->FCurrArgs, false);
        TInterpreterArgs *target = scope.Block;
        target->HasResult = true;
        target->ReturnIndexed = false;
        Sync(E.At);
        TCurrArgsSwap restore(U, target);
        Variant base;
        LookUpOwner(E, base, *target);
        Sync(E.FieldAt);
        const VarType vt = base.Type();
        TObject *owner = MemberOwner(base, vt, E.FieldBeg);
        target->ObjRefHolder = std::move(base);
        target->Indexed = false;
        target->Obj = owner;
        target->ObjTyp = vt;
        Variant value;
        {
            TArgsScope rhs(U, U->FCurrArgs);
            rhs.Block->Assignment = true;
            Eval(*S.E1, value);
        }
        if (Running->ResultSlot < 0)
            U->FVResult = value;
        Sync(S.At);
        U->FLookupTok = E.FieldTok;
        if (!U->SetValue(E.FieldTok->Text, value, *target))
            InterpreterErrorN(104, E.FieldBeg, E.FieldTok->Text);
    }

    // An Integer element of a one-dimensional array of Integers, in bounds.
    static int32_t *IntElementAt(const Variant &Array, int64_t Index)
    {
        TInterpreterArrayRec *arr = V2Array(Array);
        if (!arr || arr->Dimension != 1 || !arr->IntItems())
            return nullptr;
        const int64_t at = Index - arr->BeginPos[0];
        if (Index > arr->EndPos[0] || at < 0 || size_t(at) >= arr->Ints.size())
            return nullptr;
        return &arr->Ints[size_t(at)];
    }

    // The field of a local record where it sits in the record's memory,
    // when the record is the one E found its field in last (the same
    // holder of the same type); nullptr otherwise. Cheap enough to run
    // without a frame of its own.
    [[gnu::always_inline]] char *SeenField(const TCExpr &E) const
    {
        if (!U->FPlainAdapters)
            return nullptr;
        const TInterpreterRecHolder *h = V2RecHolderInline(Frame[E.Slot].Value, RecordCode);
        if (!h || h != E.SeenHolder || !h->Rec || h->InterpreterRecord.get() != E.SeenType)
            return nullptr;
        return static_cast<char *>(h->Rec) + E.SeenOffset;
    }
    // The field of a local record where it sits, looked up (and
    // remembered) when the record is not the one seen last.
    [[gnu::noinline]] char *FindField(TCExpr &E, VarType &Typ)
    {
        if (!U->FPlainAdapters)
            return nullptr;
        const Variant &slot = Frame[E.Slot].Value;
        const TInterpreterRecHolder *h = V2RecHolderInline(slot, RecordCode);
        if (!h || !h->Rec)
            return nullptr;
        if (h != E.SeenHolder || h->InterpreterRecord.get() != E.SeenType) {
            char *rec = nullptr;
            const TInterpreterRecField *f = U->SlotField(slot, E.FieldTok, rec);
            if (!f)
                return nullptr;
            E.SeenHolder = h;
            E.SeenType = h->InterpreterRecord.get();
            E.SeenOffset = f->Offset;
            E.SeenTyp = f->Typ;
            E.SeenVariant = f->Typ == 0 || f->Typ == 12;
        }
        Typ = E.SeenTyp;
        return static_cast<char *>(h->Rec) + E.SeenOffset;
    }
    // The Integer field of a local record where it sits in the record's
    // memory; nullptr leaves the field to the general rules.
    [[gnu::always_inline]] char *IntField(TCExpr &E, VarType &Typ)
    {
        if (char *at = SeenField(E)) [[likely]] {
            Typ = E.SeenTyp;
            return at;
        }
        return FindField(E, Typ);
    }

    // E worked out on Integers where it comes out an Integer, or a Boolean
    // of comparing Integers, under the general rules too (the same values
    // Combine gives); fkNone, nothing changed and nothing reported, leaves E
    // to Eval. Only expressions marked IntOk come here.
    // An Integer operand: literals and locals on the spot, the rest
    // through EvalFast.
    [[gnu::always_inline]] bool IntOperand(TCExpr &E, int64_t &R)
    {
        if (E.Kind == TCExpr::Local) {
            const Variant &v = Frame[E.Slot].Value;
            if (v.Type() != varInteger)
                return false;
            R = v.AsInteger();
            return true;
        }
        if (E.Kind == TCExpr::Const) {
            R = E.Value.AsInteger();
            return true;
        }
        if (E.Kind == TCExpr::Global) {
            const TInterpreterVar *v = GlobalVar(E);
            if (!v || v->Value.Type() != varInteger)
                return false;
            R = v->Value.AsInteger();
            return true;
        }
        return EvalFast(E, R) == fkInteger;
    }

    [[gnu::always_inline]] TFast EvalFast(TCExpr &E, int64_t &R) { return E.Fast(*this, E, R); }

    static TFast FastConst(TCompiledRunner &, TCExpr &E, int64_t &R)
    {
        R = E.Value.AsInteger();
        return fkInteger;
    }
    static TFast FastLocal(TCompiledRunner &X, TCExpr &E, int64_t &R)
    {
        const Variant &v = X.Frame[E.Slot].Value;
        if (v.Type() != varInteger)
            return fkNone;
        R = v.AsInteger();
        return fkInteger;
    }
    static TFast FastOther(TCompiledRunner &X, TCExpr &E, int64_t &R) { return X.EvalFastOther(E, R); }
    // An Integer field of a local record, read where it sits: an Integer
    // field of the record seen last straight away, the rest in
    // FastFieldFound (called last, so this needs no frame).
    static TFast FastField(TCompiledRunner &X, TCExpr &E, int64_t &R)
    {
        if (const char *at = X.SeenField(E)) [[likely]] {
            if (E.SeenVariant) {
                const Variant &v = *reinterpret_cast<const Variant *>(at);
                if (v.Type() == varInteger) [[likely]] {
                    R = v.AsInteger();
                    return fkInteger;
                }
            } else if (E.SeenTyp == 3) {
                int32_t v;
                std::memcpy(&v, at, 4);
                R = v;
                return fkInteger;
            }
        }
        return FastFieldFound(X, E, R);
    }
    [[gnu::noinline]] static TFast FastFieldFound(TCompiledRunner &X, TCExpr &E, int64_t &R)
    {
        VarType typ = 0;
        const char *at = X.IntField(E, typ);
        if (!at)
            return fkNone;
        if (typ == 3) {
            int32_t v;
            std::memcpy(&v, at, 4);
            R = v;
            return fkInteger;
        }
        if ((typ == 0 || typ == 12) && reinterpret_cast<const Variant *>(at)->Type() == varInteger) {
            R = reinterpret_cast<const Variant *>(at)->AsInteger();
            return fkInteger;
        }
        return fkNone;
    }
    template <int32_t Op>
    static TFast FastLocalConst(TCompiledRunner &X, TCExpr &E, int64_t &R)
    {
        const Variant &v = X.Frame[E.Slot].Value;
        if (v.Type() != varInteger)
            return fkNone;
        return IntOp<Op>(v.AsInteger(), E.Imm, R);
    }
    template <int32_t Op>
    static TFast FastLocalLocal(TCompiledRunner &X, TCExpr &E, int64_t &R)
    {
        const Variant &v = X.Frame[E.Slot].Value, &w = X.Frame[E.Slot2].Value;
        if (v.Type() != varInteger || w.Type() != varInteger)
            return fkNone;
        return IntOp<Op>(v.AsInteger(), w.AsInteger(), R);
    }
    // The variable found last is read on the spot while it is good (no
    // call on the way, so nothing to save around one); else it is found
    // again first.
    template <int32_t Op>
    static TFast FastGlobalConst(TCompiledRunner &X, TCExpr &E, int64_t &R)
    {
        const TCExpr &a = *E.A;
        if (a.Trusted || (a.GVersion == X.Vars->Version() && a.GGeneration == InterpreterNameGeneration())) [[likely]] {
            const TInterpreterVar *v = a.GSeen;
            if (!v || v->Value.Type() != varInteger)
                return fkNone;
            return IntOp<Op>(v->Value.AsInteger(), E.Imm, R);
        }
        return FastGlobalConstFound<Op>(X, E, R);
    }
    template <int32_t Op>
    [[gnu::noinline]] static TFast FastGlobalConstFound(TCompiledRunner &X, TCExpr &E, int64_t &R)
    {
        const TInterpreterVar *v = X.FindGlobalVar(*E.A);
        if (!v || v->Value.Type() != varInteger)
            return fkNone;
        return IntOp<Op>(v->Value.AsInteger(), E.Imm, R);
    }
    template <int32_t Op>
    static TFast FastBinary(TCompiledRunner &X, TCExpr &E, int64_t &R)
    {
        int64_t a, b;
        if (!X.IntOperand(*E.A, a) || !X.IntOperand(*E.B, b))
            return fkNone;
        return IntOp<Op>(a, b, R);
    }

    // IntBinary for one operator (its switch folded away).
    template <int32_t Op>
    [[gnu::always_inline]] static TFast IntOp(int64_t a, int64_t b, int64_t &R)
    {
        return IntBinary(Op, a, b, R);
    }

    [[gnu::always_inline]] static TFast IntBinary(int32_t Op, int64_t a, int64_t b, int64_t &R)
    {
        switch (Op) {
        case ttPlus: R = a + b; break;
        case ttMinus: R = a - b; break;
        case ttMul: R = a * b; break;
        case ttAnd: R = a & b; break;
        case ttOr: R = a | b; break;
        case ttXor: R = a ^ b; break;
        case ttShl: R = int32_t(uint32_t(a) << (b & 31)); break;
        case ttShr: R = int32_t(uint32_t(a) >> (b & 31)); break;
        case ttDiv:
            if (b == 0 || b == -1)
                return fkNone;
            R = a / b;
            break;
        case ttMod:
            if (b == 0 || b == -1)
                return fkNone;
            R = a % b;
            break;
        case ttEqual: R = a == b; return fkBoolean;
        case ttNotEqual: R = a != b; return fkBoolean;
        case ttLess: R = a < b; return fkBoolean;
        case ttGreater: R = a > b; return fkBoolean;
        case ttLessEqual: R = a <= b; return fkBoolean;
        case ttGreaterEqual: R = a >= b; return fkBoolean;
        default: return fkNone;
        }
        if (R < INT32_MIN || R > INT32_MAX)
            return fkNone;
        return fkInteger;
    }

    // Unit variables, fields, elements and signs.
    [[gnu::noinline]] TFast EvalFastOther(TCExpr &E, int64_t &R)
    {
        switch (E.Kind) {
        case TCExpr::Global: {
            const TInterpreterVar *v = GlobalVar(E);
            if (!v || v->Value.Type() != varInteger)
                return fkNone;
            R = v->Value.AsInteger();
            return fkInteger;
        }
        case TCExpr::Field:
            return FastField(*this, E, R);
        case TCExpr::Index: {
            int64_t i;
            if (EvalFast(*E.Args[0], i) != fkInteger)
                return fkNone;
            const int32_t *x = IntElementAt(Frame[E.Slot].Value, i);
            if (!x)
                return fkNone;
            R = *x;
            return fkInteger;
        }
        case TCExpr::Neg: {
            int64_t a;
            if (EvalFast(*E.A, a) != fkInteger || a == INT32_MIN)
                return fkNone;
            R = -a;
            return fkInteger;
        }
        default: return fkNone;
        }
    }

    // The condition of if, while or repeat; error 105 at Pos when it is
    // not a Boolean.
    bool Cond(TCExpr &E, int32_t Pos)
    {
        if (E.IntOk) {
            int64_t r;
            if (EvalFast(E, r) == fkBoolean)
                return r != 0;
        }
        return CondSlow(E, Pos);
    }

    [[gnu::noinline]] bool CondSlow(TCExpr &E, int32_t Pos)
    {
        Variant c;
        Eval(E, c);
        if (c.Type() != varBoolean)
            InterpreterError(105, Pos);
        return c.AsBoolean();
    }

    // Stores an Integer or Boolean worked out by EvalFast where Store would
    // store it as it is; false leaves the store to Assign.
    [[gnu::always_inline]] bool StoreFast(TCStmt &S, TFast Kind, int64_t R)
    {
        TInterpreterVar *v = S.Slot >= 0 ? &Frame[S.Slot] : GlobalTarget(S);
        if (!v || v->Value.IsCustom())
            return false;
        const VarType declared = v->VTyp;
        const VarType have = Kind == fkInteger ? varInteger : varBoolean;
        if (declared != have && declared != 0 && declared != 12)
            return false;
        if (Kind == fkInteger)
            v->Value.SetInteger(int32_t(R));
        else
            v->Value.SetBoolean(R != 0);
        if (Running->ResultSlot < 0)
            U->FVResult = v->Value;
        return true;
    }

    // The loop variable of a for loop at its next value.
    TInterpreterVar *GlobalTarget(TCStmt &S) { return GlobalVar(*S.Target); }

    void StoreCounter(TCStmt &S, int32_t Value)
    {
        TInterpreterVar *v = S.Slot >= 0 ? &Frame[S.Slot] : GlobalTarget(S);
        if (v && !v->Value.IsCustom() && (v->VTyp == varInteger || v->VTyp == 0 || v->VTyp == 12)) {
            v->Value.SetInteger(Value);
            return;
        }
        Assign(S, Variant(Value), S.At);
    }

    // The value of a literal or plain variable where it is kept, without a
    // copy; nullptr for anything that has to be worked out.
    const Variant *Peek(TCExpr &E)
    {
        switch (E.Kind) {
        case TCExpr::Const: return &E.Value;
        case TCExpr::Local: return &Frame[E.Slot].Value;
        case TCExpr::Global:
            if (TInterpreterVar *v = GlobalVar(E))
                return &v->Value;
            return nullptr;
        default: return nullptr;
        }
    }

    // Integer sums, differences, products and comparisons whose result is
    // an Integer or a Boolean under the general rules too; false leaves the
    // rest (overflow, division, bits) to them.
    [[gnu::always_inline]] static bool IntegerFast(int32_t Op, const Variant &A, const Variant &B, Variant &Out)
    {
        const int64_t a = A.AsInteger(), b = B.AsInteger();
        int64_t r;
        switch (Op) {
        case ttPlus: r = a + b; break;
        case ttMinus: r = a - b; break;
        case ttMul: r = a * b; break;
        case ttEqual: Out = Variant(a == b); return true;
        case ttNotEqual: Out = Variant(a != b); return true;
        case ttLess: Out = Variant(a < b); return true;
        case ttGreater: Out = Variant(a > b); return true;
        case ttLessEqual: Out = Variant(a <= b); return true;
        case ttGreaterEqual: Out = Variant(a >= b); return true;
        default: return false;
        }
        if (r < INT32_MIN || r > INT32_MAX)
            return false;
        Out = Variant(int32_t(r));
        return true;
    }

    // A name that stopped being a plain unit variable: the general lookup.
    void SlowGet(TCExpr &E, Variant &Out)
    {
        Sync(E.At);
        U->FCurrArgs->Clear();
        if (!U->GetValue(E.Name->Text, Out, *U->FCurrArgs))
            InterpreterErrorN(104, E.NameBeg, E.Name->Text);
    }

    // The arguments of a call, each plain variable's name kept for the
    // write-back of var parameters.
    void ArgValues(TCExpr &E, TInterpreterArgs &Args)
    {
        for (size_t i = 0; i < E.Args.size(); ++i) {
            Eval(*E.Args[i], Args.Values[i]);
            const TCExpr &a = *E.Args[i];
            if ((a.Kind == TCExpr::Local || a.Kind == TCExpr::Global) && !a.Wrapped)
                Args.FVarNames[i] = a.Kind == TCExpr::Global ? a.Name->Text : SlotName(a);
            else
                Args.FVarNames[i].clear();
        }
        Args.Count = int32_t(E.Args.size());
    }

    // The values a call left in its var parameters, written to the plain
    // variables passed for them.
    void WriteBack(TCExpr &E, TInterpreterArgs &Args)
    {
        if (!Args.FHasVars)
            return;
        // Where the token interpreter stands after the call's arguments.
        Sync(E.FieldTok ? E.FieldEnd : E.At);
        Args.Obj = nullptr;
        Args.ObjTyp = 0;
        if (!Args.ObjRefHolder.IsEmpty())
            Args.ObjRefHolder.Clear();
        const int32_t n = Args.Count;
        Args.Count = 0;
        for (int32_t i = 0; i < n; ++i) {
            const TCExpr &a = *E.Args[size_t(i)];
            if (Args.FVarNames[size_t(i)].isEmpty() || !(Args.Types[size_t(i)] & varVarFlag))
                continue;
            const Variant v = Args.Values[size_t(i)];
            if (a.Kind == TCExpr::Local) {
                try {
                    TInterpreterVarList::StoreValue(&Frame[a.Slot], v);
                } catch (std::exception &e) {
                    U->UpdateExceptionPos(e, QString());
                    throw;
                }
            } else {
                U->SetValue(a.Name->Text, v, Args);
            }
        }
        Args.FHasVars = false;
    }

    // The compiled routine a call runs straight, its arguments worked out
    // into the routine's frame: one without var parameters, while no name
    // has changed and no host answers names. nullptr: the general way.
    TCompiledRoutine *FastCallee(TCExpr &E)
    {
        if (E.Generation != InterpreterNameGeneration() || U->OnGetValue)
            return nullptr;
        const uint64_t version = U->FAdapter->SrcFunVersion();
        if (E.CalleeVersion != version) {
            TCompiledRoutine *callee = U->FCompiledCode->Get(E.Desc);
            E.Callee = callee && !callee->HasVars && callee->ParamCount == int32_t(E.Args.size()) ? callee : nullptr;
            E.CalleeVersion = version;
            E.Quiet = E.Callee && E.Callee->ResultSlot >= 0 && Running && Running->ResultSlot >= 0;
        }
        return E.Callee;
    }

    // The ways out of the straight call below are kept apart from it, so
    // that it saves and restores no more than it uses.
    void CallRoutine(TCExpr &E, Variant &Out, bool HasResult)
    {
        TCompiledRoutine *callee = FastCallee(E);
        if (!callee) [[unlikely]] {
            CallByArgs(E, Out, HasResult);
            return;
        }
        // The arguments go straight into the callee's frame.
        TCompiledFrame frame(Frames, *callee);
        TInterpreterVar *vars = frame.Vars;
        // The routine takes the values as they are when each is of the
        // type its parameter declares (or the parameter is of any type)
        // and none is an array or record; else the general way.
        bool argsOk = true;
        const size_t n = E.Args.size();
        const VarType *types = callee->SlotTypes.data();
        for (size_t i = 0; i < n; ++i) {
            TCExpr &a = *E.Args[i];
            vars[i].VTyp = types[i];
            Variant &value = vars[i].Value;
            int64_t r;
            if (a.IntOk && a.Fast(*this, a, r) == fkInteger) {
                value.SetInteger(int32_t(r));
                if (callee->ParamTakesInt[i])
                    continue;
            } else {
                Eval(a, value);
            }
            const VarType base = callee->ParamBase[i];
            const VarType have = value.Type();
            if ((base != 0 && base != 12 && have != base) ||
                (value.IsCustom() && (have == varArray() || have == RecordCode)))
                argsOk = false;
        }
        if (argsOk && U->FStateStackPtr + 1 < InterpreterStateStackSize &&
            U->FNesting + E.Depth < InterpreterMaxNesting) [[likely]] {
            RunFast(E, *callee, vars, Out);
            return;
        }
        CallWithValues(E, Out, HasResult, vars);
    }

    // The call the general way, its arguments worked out into Vars.
    [[gnu::noinline]] void CallWithValues(TCExpr &E, Variant &Out, bool HasResult, TInterpreterVar *Vars)
    {
        TArgsScope scope(U, U->FCurrArgs, false);
        TInterpreterArgs *args = scope.Block;
        for (size_t i = 0; i < E.Args.size(); ++i) {
            args->Values[i] = std::move(Vars[i].Value);
            const TCExpr &a = *E.Args[i];
            if ((a.Kind == TCExpr::Local || a.Kind == TCExpr::Global) && !a.Wrapped)
                args->FVarNames[i] = a.Kind == TCExpr::Global ? a.Name->Text : SlotName(a);
            else
                args->FVarNames[i].clear();
        }
        args->Count = int32_t(E.Args.size());
        CallGeneral(E, Out, HasResult, args);
    }

    // The call the general way, its arguments worked out into a block.
    [[gnu::noinline]] void CallByArgs(TCExpr &E, Variant &Out, bool HasResult)
    {
        TArgsScope scope(U, U->FCurrArgs, false);
        TInterpreterArgs *args = scope.Block;
        ArgValues(E, *args);
        CallGeneral(E, Out, HasResult, args);
    }

    // The call with its arguments in Args, as the general lookup makes it.
    void CallGeneral(TCExpr &E, Variant &Out, bool HasResult, TInterpreterArgs *args)
    {
        args->HasResult = HasResult;
        Sync(E.At);
        TCurrArgsSwap restore(U, args);
        Dispatch(E, Out, args);
        WriteBack(E, *args);
    }

    // Runs a routine FastCallee gave, its arguments in its frame Vars (the
    // parameters' declared types set), as
    // Dispatch and Invoke run it (the same depth of the state stack, nesting
    // and result), with no cursor moves on the way: the state stack only
    // counts the level, which nothing reads back.
    [[gnu::always_inline]] void RunFast(TCExpr &E, TCompiledRoutine &Routine, TInterpreterVar *Vars, Variant &Out)
    {
        ++U->FStateStackPtr;
        U->FNesting += E.Depth + 1;
        struct TLeave
        {
            TCompiledRunner *Runner;
            int Depth;
            TInterpreterVar *SavedFrame;
            TCompiledRoutine *SavedRoutine;
            TFunctionContext *SavedContext;
            ~TLeave()
            {
                TInterpreterUnit *u = Runner->U;
                Runner->Frame = SavedFrame;
                Runner->Running = SavedRoutine;
                u->FFunctionContext = SavedContext;
                u->FExit = false;
                u->FNesting -= Depth;
                --u->FStateStackPtr;
            }
        } leave{this, E.Depth + 1, Frame, Running, U->FFunctionContext};
        U->FFunctionContext = nullptr;
        // Between two routines with results the run's value in FVResult is
        // set again by the caller before anything reads it (the caller's
        // own end sets it from its result): neither clearing it here nor
        // the copy of the result below can be seen.
        const bool quiet = E.Quiet;
        if (!quiet)
            U->FVResult.Clear();
        const TInterpreterFunctionDesc *d = Routine.Desc;
        const int32_t n = Routine.SlotCount;
        const VarType *types = Routine.SlotTypes.data();
        const int32_t params = Routine.ParamCount;
        if (Routine.ScalarFrame) {
            // The frame's slots are empty: the starting values go in as
            // they are (the parameters' are in already).
            const Variant *init = Routine.SlotInit.data();
            if (n == params + 1) {
                Vars[params].VTyp = types[params];
                Vars[params].Value.SetPlain(init[params]);
            } else {
                for (int32_t i = params; i < n; ++i) {
                    Vars[i].VTyp = types[i];
                    Vars[i].Value.SetPlain(init[i]);
                }
            }
        } else if (Routine.PlainFrame) {
            for (int32_t i = params; i < n; ++i)
                Vars[i].VTyp = types[i];
            const Variant *init = Routine.SlotInit.data();
            for (int32_t i = Routine.ParamCount; i < n; ++i)
                Vars[i].Value = init[i];
        } else {
            for (int32_t i = params; i < n; ++i)
                Vars[i].VTyp = types[i];
            InitLocals(Routine, Vars);
        }
        Frame = Vars;
        Running = &Routine;
        try {
            if (Routine.Lean && !Hook) [[likely]] {
                if (Routine.HasConsts) [[unlikely]]
                    MakeConsts(Routine);
                U->FExit = false;
                Run(*Routine.Top);
            } else {
                RunScoped(Routine);
            }
        } catch (std::exception &e) {
            U->UpdateExceptionPos(e, d->FUnitName);
            throw;
        }
        if (Routine.ResultSlot >= 0) {
            Out = std::move(Vars[Routine.ResultSlot].Value);
            if (!quiet)
                U->FVResult = Out;
        } else {
            Out = U->FVResult;
        }
    }

    // A routine's body with an argument block of its own.
    [[gnu::noinline]] void RunScoped(TCompiledRoutine &Routine)
    {
        TArgsScope body(U, U->FCurrArgs);
        MakeConsts(Routine);
        U->FExit = false;
        Run(Hook ? *Routine.Body : *Routine.Top);
    }

    // The call itself, its arguments in Args (the current block).
    void Dispatch(TCExpr &E, Variant &Out, TInterpreterArgs *args)
    {
        // The name is checked again when names have changed since.
        if (E.Generation != InterpreterNameGeneration()) {
            if (U->FAdapter->MayKnowPlainName(E.Name->Text)) {
                if (!U->GetValue(E.Name->Text, Out, *args))
                    InterpreterErrorN(104, E.NameBeg, E.Name->Text);
                return;
            }
            E.Generation = InterpreterNameGeneration();
        }
        TInterpreterAdapter::CheckArgs(*args, TParamCount(E.Desc->FParamCount), E.Desc->FParamTypes);
        if (TCompiledRoutine *callee = U->FCompiledCode->Get(E.Desc); callee && PlainArgs(*args)) {
            // A level of the cursor stack, as a call through ExecFunction
            // takes one (deep recursion ends with the same error).
            U->PushState();
            struct TDrop
            {
                TInterpreterUnit *U;
                int Depth;
                ~TDrop()
                {
                    U->FNesting -= Depth;
                    U->RemoveState();
                }
            } drop{U, E.Depth};
            U->FNesting += E.Depth;
            Invoke(*callee);
            Out = U->FVResult;
            return;
        }
        U->ExecFunction(E.Desc);
        Out = U->FVResult;
    }

    static bool PlainArgs(const TInterpreterArgs &Args)
    {
        for (int32_t i = 0; i < Args.Count; ++i) {
            const Variant &arg = Args.Values[size_t(i)];
            if (arg.IsCustom() && (arg.Type() == varArray() || arg.Type() == varRecord()))
                return false; // the token interpreter reports these
        }
        return true;
    }

    // A name the adapters, the host or a routine of another kind answer,
    // looked up as the token interpreter looks it up, var arguments that
    // are plain variables written back.
    void CallLate(TCExpr &E, Variant &Out, bool HasResult)
    {
        if (E.FieldTok) {
            ReadMember(E, Out, HasResult);
            return;
        }
        TArgsScope scope(U, U->FCurrArgs, false);
        TInterpreterArgs *args = scope.Block;
        ArgValues(E, *args);
        args->Indexed = E.Indexed;
        args->HasResult = HasResult;
        args->ReturnIndexed = false;
        Sync(E.At);
        TCurrArgsSwap restore(U, args);
        if (!Out.IsEmpty())
            Out.Clear();
        U->FLookupTok = E.Name;
        if (!U->GetValue(E.Name->Text, Out, *args))
            InterpreterErrorN(104, E.NameBeg, E.Name->Text);
        U->CheckRecordType(Out, E.NameBeg);
        WriteBack(E, *args);
        if (E.Indexed && !args->ReturnIndexed) {
            Variant whole = Out;
            if (!U->GetElement(whole, Out, *args))
                InterpreterError(176, E.NameBeg);
        }
    }

    // "name.member..." (MemberLate): the name looked up in the block the
    // member is then looked up in, the owner holding what the name gave
    // while the member's arguments are worked out and it is looked up.
    [[gnu::noinline]] void ReadMember(TCExpr &E, Variant &Out, bool HasResult)
    {
        TArgsScope scope(U, U->FCurrArgs, false);
        TInterpreterArgs *args = scope.Block;
        args->HasResult = true;
        args->ReturnIndexed = false;
        Sync(E.At);
        TCurrArgsSwap restore(U, args);
        Variant base;
        LookUpOwner(E, base, *args);
        const size_t steps = E.Chain.size() + 1;
        for (size_t i = 0; i < steps; ++i) {
            TCExpr &S = i == 0 ? E : *E.Chain[i - 1];
            const bool last = i + 1 == steps;
            // What the member is looked up on, at the member's name.
            Sync(S.FieldAt);
            const VarType vt = base.Type();
            TObject *owner = MemberOwner(base, vt, S.FieldBeg);
            args->ObjRefHolder = std::move(base);
            // The member's arguments, worked out with a block of their own.
            args->Indexed = S.Indexed;
            if (!S.Args.empty()) {
                TArgsScope inner(U, U->FCurrArgs);
                ArgValues(S, *args);
            }
            args->Obj = owner;
            args->ObjTyp = vt;
            args->HasResult = last ? HasResult : true;
            args->ReturnIndexed = false;
            Sync(S.FieldEnd);
            Variant &value = last ? Out : base;
            if (!value.IsEmpty())
                value.Clear();
            U->FLookupTok = S.FieldTok;
            if (!U->GetValue(S.FieldTok->Text, value, *args))
                InterpreterErrorN(104, S.FieldBeg, S.FieldTok->Text);
            U->CheckRecordType(value, S.FieldBeg);
            WriteBack(S, *args);
            if (S.Indexed && !args->ReturnIndexed) {
                Variant whole = value;
                if (!U->GetElement(whole, value, *args))
                    InterpreterError(176, S.FieldBeg);
            }
            args->Obj = nullptr;
            args->ObjTyp = 0;
            if (!args->ObjRefHolder.IsEmpty())
                args->ObjRefHolder.Clear();
            args->Count = 0;
        }
    }

    QString SlotName(const TCExpr &A) const { return A.Name ? A.Name->Text : QString(); }

    // The result and the locals at their starting values.
    static void InitLocals(TCompiledRoutine &Routine, TInterpreterVar *Vars)
    {
        const TInterpreterFunctionDesc *d = Routine.Desc;
        if (Routine.ResultSlot >= 0) {
            TInterpreterVar &r = Vars[Routine.ResultSlot];
            if (Routine.ResultInitOk)
                r.Value = Routine.ResultInit;
            else if (d->FResDataType)
                d->FResDataType->Init(r.Value);
            else
                TInterpreterSimpleDataType(d->FResTyp).Init(r.Value);
            r.VTyp = d->FResTyp == 12 ? 0 : d->FResTyp;
        }
        int32_t slot = Routine.ParamCount + (Routine.ResultSlot >= 0 ? 1 : 0);
        for (size_t i = 0; i < Routine.Locals.size(); ++i) {
            TInterpreterVar &v = Vars[slot++];
            v.VTyp = Routine.Locals[i].TypeCode;
            if (Routine.Locals[i].Const)
                continue; // made by MakeConsts
            if (Routine.Locals[i].Caught) {
                v.VTyp = varObject(); // set while its clause runs
                continue;
            }
            if (Routine.LocalInitOk[i])
                v.Value = Routine.LocalInit[i];
            else
                Routine.Locals[i].DataType->Init(v.Value);
        }
    }

    // The routine's constants in its frame (the current one).
    void MakeConsts(const TCompiledRoutine &Routine)
    {
        if (!Routine.HasConsts)
            return;
        int32_t slot = Routine.ParamCount + (Routine.ResultSlot >= 0 ? 1 : 0);
        for (const TCompiledRoutine::TLocal &l : Routine.Locals) {
            if (l.Const) {
                Variant v;
                Eval(*l.Const, v);
                InterpreterVarCopy(Frame[slot].Value, v);
            }
            ++slot;
        }
    }

    // The routine's frame Vars with its parameters from Args.
    static TInterpreterVar *EnterFrame(TCompiledRoutine &Routine, TInterpreterVar *vars, const TInterpreterArgs &Args)
    {
        const TInterpreterFunctionDesc *d = Routine.Desc;
        for (int32_t i = 0; i < Routine.ParamCount; ++i) {
            TInterpreterVar &v = vars[i];
            const VarType t = d->FParamTypes[size_t(i)];
            const VarType base = VarType(t & ~(varVarFlag | varConstFlag));
            const Variant &arg = Args.Values[size_t(i)];
            v.VTyp = t;
            if (base != 0 && base != 12 && !arg.IsEmpty() && arg.Type() != base)
                v.Value = InterpreterVarAsType(arg, base);
            else
                InterpreterVarCopy(v.Value, arg);
        }
        InitLocals(Routine, vars);
        return vars;
    }

    void Store(TInterpreterVar *V, const Variant &Value, bool Global, const TCPos &At)
    {
        const VarType declared = V->VTyp;
        if (Value.Type() == varInteger && V->Value.Type() == varInteger &&
            (declared == varInteger || declared == 0 || declared == 12)) {
            V->Value = Variant(int32_t(Value.AsInteger()));
            return;
        }
        if ((declared == Value.Type() || declared == 0 || declared == 12) && !Value.IsCustom() &&
            !V->Value.IsCustom()) {
            V->Value = Value;
            return;
        }
        Sync(At);
        U->StoreVarConverted(V, Value, Global);
    }

    void Assign(TCStmt &S, const Variant &Value, const TCPos &At)
    {
        if (S.Slot >= 0) {
            Store(&Frame[S.Slot], Value, false, At);
            return;
        }
        if (TInterpreterVar *v = GlobalVar(*S.Target)) {
            Store(v, Value, true, At);
            return;
        }
        Sync(At);
        U->FCurrArgs->Clear();
        if (!U->SetValue(S.Target->Name->Text, Value, *U->FCurrArgs))
            InterpreterErrorN(104, S.NameBeg, S.Target->Name->Text);
    }

    // The text of the target grows by the tail without being copied whole,
    // where the general rules would give the same text of the same kind.
    bool AppendInPlace(TCStmt &S)
    {
        TInterpreterVar *target = S.Slot >= 0 ? &Frame[S.Slot] : GlobalVar(*S.Target);
        if (!target || !target->Value.IsString())
            return false;
        const TCExpr &b = *S.E1->B;
        const Variant *tail = nullptr;
        if (b.Kind == TCExpr::Const) {
            tail = &b.Value;
        } else if (b.Kind == TCExpr::Local) {
            tail = &Frame[b.Slot].Value;
        } else if (TInterpreterVar *other = GlobalVar(const_cast<TCExpr &>(b))) {
            if (other == target)
                return false;
            tail = &other->Value;
        }
        if (!tail || !tail->IsString())
            return false;
        const VarType have = target->Value.Type();
        const VarType declared = target->VTyp;
        if (!(declared == 0 || declared == 12 || declared == varString || declared == varUString ||
              declared == varOleStr))
            return false;
        const VarType t = tail->Type();
        const VarType joined = (have == varUString || t == varUString) ? varUString
                               : (have == varString || t == varString) ? varString
                                                                       : varOleStr;
        if (((declared == 0 || declared == 12) ? joined : declared) != have)
            return false;
        Sync(S.At);
        const QString *text = target->Value.StringPtr();
        CheckScriptStringLength(text->size() + tail->StringPtr()->size(), U->CurPos());
        // A value kept from before may share the text; let it go first.
        U->FVResult.Clear();
        const_cast<QString &>(*text).append(*tail->StringPtr());
        // Without a result the run's value is the sum as worked out, before
        // the target's type converts it (the text shared, not copied).
        if (Running->ResultSlot < 0)
            U->FVResult = joined == have ? target->Value : Variant::FromString(*text, joined);
        return true;
    }

    bool Leaving() const { return U->FBreak || U->FContinue || U->FExit; }

    // While a pure loop runs (no statement hook either), its unit
    // variables are found once as it begins, when every one of them is a
    // plain unit variable then; else each is checked as it is used.
    struct TTrustGlobals
    {
        TCStmt *S = nullptr;
        TTrustGlobals(TCompiledRunner &X, TCStmt &Loop)
        {
            // A loop inside one that trusts them already has nothing to do.
            if (!Loop.Pure || X.Hook || Loop.Globals[0]->Trusted)
                return;
            for (TCExpr *g : Loop.Globals)
                if (!X.GlobalVar(*g))
                    return;
            for (TCExpr *g : Loop.Globals)
                g->Trusted = true;
            S = &Loop;
        }
        ~TTrustGlobals()
        {
            if (S)
                for (TCExpr *g : S->Globals)
                    g->Trusted = false;
        }
        TTrustGlobals(const TTrustGlobals &) = delete;
        TTrustGlobals &operator=(const TTrustGlobals &) = delete;
    };

    // Set when the interpreter has a statement hook, read once per run: the
    // hook then runs where the token interpreter runs it, the cursor where
    // it stands there.
    bool Hook = false;

    void RunHook(const TCPos &At)
    {
        Sync(At);
        U->DoOnStatement();
    }

    // The hook at the statement's start; true when the statement (a block)
    // has been run here, its separators passing the hook too.
    [[gnu::noinline]] bool HookedStatement(TCStmt &S)
    {
        if (S.Start.Tok)
            RunHook(S.Start);
        if (S.Kind != TCStmt::Block)
            return false;
        RunList(S);
        return true;
    }

    // The statements of a block or a repeat body in order, the hook run on
    // each ';' between them; stops where one leaves.
    void RunList(TCStmt &S)
    {
        size_t sep = 0;
        for (size_t i = 0; i < S.Body.size(); ++i) {
            for (; sep < S.Seps.size() && S.Seps[sep].Before == i; ++sep)
                RunHook(S.Seps[sep].At);
            Run(*S.Body[i]);
            if (Leaving())
                return;
        }
        for (; sep < S.Seps.size(); ++sep)
            RunHook(S.Seps[sep].At);
    }

    // The statements run most, kept small; the rest in RunOther.
    // A statement through the handler chosen for its kind and shape on its
    // first run (ExecChoose).
    [[gnu::always_inline]] void Run(TCStmt &S)
    {
        if (Hook) [[unlikely]] {
            if (HookedStatement(S))
                return;
        }
        S.Exec(*this, S);
    }

    static void ExecChoose(TCompiledRunner &X, TCStmt &S)
    {
        switch (S.Kind) {
        case TCStmt::Empty: S.Exec = &ExecEmpty; break;
        case TCStmt::Block: S.Exec = S.Body.size() == 1 ? &ExecBlockOne : &ExecBlock; break;
        case TCStmt::Assign:
            if (!S.E1->IntOk)
                S.Exec = S.Slot >= 0 && !S.Append ? &ExecAssignLocal : &ExecOther;
            else
                S.Exec = S.IntTarget ? &ExecAssignIntLocal : S.Slot < 0 ? &ExecAssignIntGlobal : &ExecAssignInt;
            break;
        case TCStmt::If: S.Exec = S.E1->IntOk ? &ExecIfInt : &ExecIf; break;
        case TCStmt::AssignField: S.Exec = S.E1->IntOk ? &ExecAssignFieldInt : &ExecOther; break;
        default: S.Exec = &ExecOther; break;
        }
        S.Exec(X, S);
    }
    static void ExecEmpty(TCompiledRunner &, TCStmt &) {}
    static void ExecOther(TCompiledRunner &X, TCStmt &S) { X.RunOther(S); }
    // Handlers run without the statement hook (a hooked block runs in
    // HookedStatement): a block of one statement is that statement.
    static void ExecBlockOne(TCompiledRunner &X, TCStmt &S) { X.Run(*S.Body[0]); }
    static void ExecBlock(TCompiledRunner &X, TCStmt &S)
    {
        for (auto &s : S.Body) {
            X.Run(*s);
            if (X.Leaving())
                return;
        }
    }
    // "if" on a condition that may come out of comparing Integers.
    static void ExecIfInt(TCompiledRunner &X, TCStmt &S)
    {
        int64_t r;
        TCExpr &c = *S.E1;
        const bool yes = c.Fast(X, c, r) == fkBoolean ? r != 0 : X.CondSlow(c, S.Pos1);
        if (yes)
            X.Run(*S.S1);
        else if (S.S2)
            X.Run(*S.S2);
    }
    static void ExecIf(TCompiledRunner &X, TCStmt &S)
    {
        if (X.Cond(*S.E1, S.Pos1))
            X.Run(*S.S1);
        else if (S.S2)
            X.Run(*S.S2);
    }
    // "local := e", e worked out on Integers where it comes out one and the
    // local's type takes it as it is.
    static void ExecAssignIntLocal(TCompiledRunner &X, TCStmt &S)
    {
        int64_t r;
        const TFast k = X.EvalFast(*S.E1, r);
        if (k == fkInteger) [[likely]] {
            Variant &v = X.Frame[S.Slot].Value;
            if (!v.IsCustom()) [[likely]] {
                v.SetInteger(int32_t(r));
                if (S.SetsResult)
                    X.U->FVResult = v;
                return;
            }
        }
        if (k != fkNone && X.StoreFast(S, k, r))
            return;
        X.RunOther(S);
    }
    // "local := e" in general (RunOther's assignment for a local target
    // that is no text growing in place).
    static void ExecAssignLocal(TCompiledRunner &X, TCStmt &S)
    {
        Variant v;
        X.Eval(*S.E1, v);
        if (S.SetsResult)
            X.U->FVResult = v;
        // An Integer into a local that takes it as it is: what Store does.
        if (S.IntTarget && v.Type() == varInteger) {
            Variant &target = X.Frame[S.Slot].Value;
            if (!target.IsCustom()) [[likely]] {
                target.SetInteger(v.AsInteger());
                return;
            }
        }
        X.Store(&X.Frame[S.Slot], v, false, S.At);
    }
    // "record.field := e" with e worked out on Integers into an Integer
    // field where it sits, as WriteField's first step does.
    static void ExecAssignFieldInt(TCompiledRunner &X, TCStmt &S)
    {
        int64_t r;
        if (X.EvalFast(*S.E1, r) == fkInteger) [[likely]] {
            TCExpr &f = *S.Field;
            char *at = X.SeenField(f);
            VarType typ = f.SeenTyp;
            if (!at) [[unlikely]]
                at = X.FindField(f, typ);
            if (at && (typ == 3 || typ == 0 || typ == 12)) [[likely]] {
                const int32_t v = int32_t(r);
                if (typ == 3)
                    std::memcpy(at, &v, 4);
                else
                    reinterpret_cast<Variant *>(at)->SetInteger(v);
                if (S.SetsResult)
                    X.U->FVResult.SetInteger(v);
                return;
            }
        }
        X.WriteField(S);
    }
    // "unit variable := e", e worked out on Integers, into a unit variable
    // of a type that takes an Integer as it is.
    static void ExecAssignIntGlobal(TCompiledRunner &X, TCStmt &S)
    {
        int64_t r;
        const TFast k = X.EvalFast(*S.E1, r);
        if (k == fkInteger) [[likely]] {
            const TCExpr &t = *S.Target;
            TInterpreterVar *v = t.Trusted ? t.GSeen : X.GlobalVar(*S.Target);
            if (v && t.GInt && !v->Value.IsCustom()) [[likely]] {
                v->Value.SetInteger(int32_t(r));
                if (S.SetsResult)
                    X.U->FVResult = v->Value;
                return;
            }
        }
        if (k != fkNone && X.StoreFast(S, k, r))
            return;
        X.RunOther(S);
    }
    static void ExecAssignInt(TCompiledRunner &X, TCStmt &S)
    {
        int64_t r;
        const TFast k = X.EvalFast(*S.E1, r);
        if (k != fkNone && X.StoreFast(S, k, r))
            return;
        X.RunOther(S);
    }

    [[gnu::noinline]] void RunOther(TCStmt &S)
    {
        switch (S.Kind) {
        case TCStmt::Empty: return;
        case TCStmt::Block: ExecBlock(*this, S); return;
        case TCStmt::If: ExecIf(*this, S); return;
        case TCStmt::Assign: {
            if (S.Append && AppendInPlace(S))
                return;
            Variant v;
            Eval(*S.E1, v);
            // A routine without a result leaves its last statement's value
            // as the run's value, as the token interpreter does.
            if (Running->ResultSlot < 0)
                U->FVResult = v;
            Assign(S, v, S.At);
            return;
        }
        case TCStmt::AssignElement: WriteElement(S); return;
        case TCStmt::AssignNamedElement: WriteNamedElement(S); return;
        case TCStmt::AssignMember: WriteMember(S); return;
        case TCStmt::AssignField: WriteField(S); return;
        case TCStmt::Call: {
            Variant ignored;
            if (S.E1->Kind == TCExpr::Late)
                CallLate(*S.E1, Running->ResultSlot < 0 ? U->FVResult : ignored, false);
            else
                CallRoutine(*S.E1, ignored, false);
            return;
        }
        case TCStmt::While: {
            TTrustGlobals trust(*this, S);
            U->PushState();
            struct TDrop
            {
                TInterpreterUnit *U;
                ~TDrop() { U->RemoveState(); }
            } drop{U};
            try {
                for (;;) {
                    if (!Cond(*S.E1, S.Pos1))
                        break;
                    U->FContinue = false;
                    U->FBreak = false;
                    Run(*S.S1);
                    if (U->FBreak || U->FExit)
                        break;
                }
            } catch (...) {
                // The token interpreter goes back to the loop's start on
                // the way out: an error that has no position yet gets it
                // there.
                Sync(S.Start);
                throw;
            }
            U->FContinue = false;
            U->FBreak = false;
            return;
        }
        case TCStmt::Repeat: {
            TTrustGlobals trust(*this, S);
            for (;;) {
                U->FContinue = false;
                U->FBreak = false;
                if (Hook) [[unlikely]] {
                    RunList(S);
                } else {
                    for (auto &s : S.Body) {
                        Run(*s);
                        if (Leaving())
                            break;
                    }
                }
                if (U->FBreak || U->FExit)
                    break;
                U->FContinue = false;
                if (Cond(*S.E1, S.At.Tok->End))
                    break;
                // An empty body still passes the hook once a round.
                if (Hook && S.Body.empty() && S.Seps.empty()) [[unlikely]]
                    RunHook(S.At);
            }
            U->FContinue = false;
            U->FBreak = false;
            return;
        }
        case TCStmt::For: {
            TTrustGlobals trust(*this, S);
            Variant first, last;
            Eval(*S.E1, first);
            if (first.Type() != varInteger)
                InterpreterError(108, S.Pos1);
            Eval(*S.E2, last);
            if (last.Type() != varInteger)
                InterpreterError(108, S.Pos2);
            const int64_t a = first.AsInteger(), b = last.AsInteger();
            const int64_t count = S.Down ? a - b + 1 : b - a + 1;
            // A local counter of Integer type, or a unit variable of one
            // that a pure loop found as it began: set in place.
            const TCExpr *g = S.Target.get();
            Variant *const place = S.IntTarget ? &Frame[S.Slot].Value
                                   : g && g->Trusted && g->GSeen && g->GInt ? &g->GSeen->Value
                                                                              : nullptr;
            if (place) {
                Variant &counter = *place;
                for (int64_t n = 0; n < count; ++n) {
                    const int32_t value = int32_t(S.Down ? a - n : a + n);
                    if (!counter.IsCustom()) [[likely]]
                        counter.SetInteger(value);
                    else
                        Assign(S, Variant(value), S.At);
                    U->FContinue = false;
                    U->FBreak = false;
                    Run(*S.S1);
                    if (U->FBreak || U->FExit)
                        break;
                }
                U->FContinue = false;
                U->FBreak = false;
                return;
            }
            if (S.Slot < 0) {
                // A unit variable as the counter: found again each round
                // (the body may change what the name reaches).
                for (int64_t n = 0; n < count; ++n) {
                    const int32_t value = int32_t(S.Down ? a - n : a + n);
                    TInterpreterVar *v = GlobalVar(*S.Target);
                    if (v && S.Target->GInt && !v->Value.IsCustom()) [[likely]]
                        v->Value.SetInteger(value);
                    else
                        Assign(S, Variant(value), S.At);
                    U->FContinue = false;
                    U->FBreak = false;
                    Run(*S.S1);
                    if (U->FBreak || U->FExit)
                        break;
                }
                U->FContinue = false;
                U->FBreak = false;
                return;
            }
            for (int64_t n = 0; n < count; ++n) {
                StoreCounter(S, int32_t(S.Down ? a - n : a + n));
                U->FContinue = false;
                U->FBreak = false;
                Run(*S.S1);
                if (U->FBreak || U->FExit)
                    break;
            }
            U->FContinue = false;
            U->FBreak = false;
            return;
        }
        case TCStmt::Case: {
            Variant sel;
            Eval(*S.E1, sel);
            if (sel.Type() != varInteger)
                InterpreterError(108, S.Pos1);
            const int64_t n = sel.AsInteger();
            // Every label of a branch is worked out, matched or not, up to
            // the branch that matches.
            for (TCStmt::TCaseBranch &b : S.Branches) {
                bool match = false;
                for (TCStmt::TCaseLabel &l : b.Labels) {
                    Variant lo;
                    Eval(*l.Lo, lo);
                    if (lo.Type() != varInteger)
                        InterpreterError(108, l.LoPos);
                    if (l.Hi) {
                        Variant hi;
                        Eval(*l.Hi, hi);
                        if (hi.Type() != varInteger)
                            InterpreterError(108, l.HiPos);
                        match = match || (n >= lo.AsInteger() && n <= hi.AsInteger());
                    } else {
                        match = match || n == lo.AsInteger();
                    }
                }
                if (match) {
                    Run(*b.Body);
                    return;
                }
            }
            if (S.S2)
                Run(*S.S2);
            return;
        }
        case TCStmt::Exit: U->FExit = true; return;
        case TCStmt::ExitValue: {
            Variant v;
            Eval(*S.E1, v);
            Sync(S.At);
            try {
                TInterpreterVarList::StoreValue(&Frame[Running->ResultSlot], v);
            } catch (std::exception &e) {
                U->UpdateExceptionPos(e, QString());
                throw;
            }
            U->FExit = true;
            return;
        }
        case TCStmt::Break: U->FBreak = true; return;
        case TCStmt::Continue: U->FContinue = true; return;
        case TCStmt::Try: RunTry(S); return;
        case TCStmt::Raise: {
            // As deep as the token interpreter is in the statement.
            struct TDeeperRun
            {
                int &N;
                int By;
                ~TDeeperRun() { N -= By; }
            } deeper{U->FNesting, S.Pos1};
            U->FNesting += S.Pos1;
            Sync(S.Start);
            U->InterpretRaise();
            return;
        }
        }
    }

    // The guarded statements, then the finally part always, or the except
    // part when one of them raised, as the token interpreter runs them.
    [[gnu::noinline]] void RunTry(TCStmt &S)
    {
        std::exception_ptr ep;
        std::exception *caught = nullptr;
        // Only the statements are guarded: the hook on a separator between
        // them runs outside, as on the token interpreter.
        size_t sep = 0;
        bool left = false;
        for (size_t i = 0; i < S.Body.size(); ++i) {
            if (Hook) [[unlikely]]
                for (; sep < S.Seps.size() && S.Seps[sep].Before == i; ++sep)
                    RunHook(S.Seps[sep].At);
            try {
                Run(*S.Body[i]);
            } catch (std::exception &e) {
                ep = std::current_exception();
                caught = &e;
                break;
            }
            if (Leaving()) {
                left = true;
                break;
            }
        }
        if (Hook && !ep && !left) [[unlikely]]
            for (; sep < S.Seps.size(); ++sep)
                RunHook(S.Seps[sep].At);
        bool reraise = false;
        RunPart(S, caught, ep, reraise);
        if (reraise) {
            // An error without a position yet gets the one where the token
            // interpreter stands as it leaves: after the statement, or at
            // the 'end' of on-clauses none of which matched.
            Sync(S.Ons.empty() ? S.At : S.OnEnd);
            std::rethrow_exception(ep);
        }
    }

    // The first on-clause whose class the exception is of, or the else
    // part; false when neither runs. The classes are looked up up to the
    // clause that matches, as the token interpreter looks them up.
    bool RunOns(TCStmt &S, std::exception *E, std::exception_ptr EP)
    {
        for (TCStmt::TOnClause &c : S.Ons) {
            Sync(c.At);
            U->FCurrArgs->Clear();
            Variant cls;
            if (!U->GetValue(c.Class->Text, cls, *U->FCurrArgs))
                InterpreterErrorN(104, c.ClassPos, c.Class->Text);
            if (cls.Type() != varClass())
                InterpreterError(106, c.ClassPos);
            TClass target = V2C(cls);
            TClass actual = ExceptionClassOf(*E);
            if (!(actual && target && actual->InheritsFrom(target)))
                continue;
            auto *wrapper = new TScriptExceptionObject(actual, ExceptionMessage(*E));
            wrapper->FCaught = EP;
            if (auto *raised = dynamic_cast<const EScriptRaised *>(E))
                wrapper->FHelpContext = raised->FHelpContext;
            // The script may free the object itself (E.Free): then it is gone.
            U->FScriptObjects.Adopt(wrapper);
            const std::shared_ptr<TObjectControlBlock> alive = wrapper->ControlBlock();
            if (THandledException *handled = THandledException::Innermost())
                handled->SetObject(wrapper);
            TInterpreterVar *const frame = Frame;
            auto cleanup = [&]() {
                if (c.Slot >= 0) {
                    frame[c.Slot].Value.Clear();
                    frame[c.Slot].VTyp = varObject();
                }
                if (alive->Alive.load()) {
                    // A re-raise after the clause carries the clause's changes.
                    ApplyScriptExceptionMessage(EP, wrapper->FMessage);
                    U->FScriptObjects.Forget(wrapper);
                    delete wrapper;
                }
            };
            try {
                if (c.Slot >= 0) {
                    Frame[c.Slot].VTyp = varObject();
                    Frame[c.Slot].Value = O2V(wrapper);
                }
                Run(*c.Body);
            } catch (...) {
                cleanup();
                throw;
            }
            cleanup();
            return true;
        }
        if (S.S2) {
            Run(*S.S2);
            return true;
        }
        return false;
    }

    void RunPart(TCStmt &S, std::exception *E, std::exception_ptr EP, bool &Reraise)
    {
        const bool savedExit = U->FExit;
        U->FExit = false;
        struct TRestore
        {
            TInterpreterUnit *U;
            bool Saved;
            ~TRestore() { U->FExit = U->FExit || Saved; }
        } restore{U, savedExit};
        if (S.Down) {
            // The whole finally part runs, also when break or continue led
            // here.
            const bool savedBreak = U->FBreak, savedContinue = U->FContinue;
            U->FBreak = false;
            U->FContinue = false;
            Run(*S.S2);
            U->FBreak = U->FBreak || savedBreak;
            U->FContinue = U->FContinue || savedContinue;
            if (E)
                Reraise = true;
            return;
        }
        if (!E)
            return;
        try {
            // The exception is the one being handled until the part ends.
            THandledException handled(E, EP);
            if (S.Ons.empty())
                Run(*S.S2);
            else if (!RunOns(S, E, EP))
                Reraise = true;
            U->FLastError->Clear();
        } catch (EInterpreterError &ie) {
            if (ie.FErrCode != 4)
                throw;
            Reraise = true;
        }
    }

    static TCStmt Nothing;

    // Runs a main block CompileMain gave; the cursor ends at its '.', as
    // the token interpreter leaves it.
    void RunMain(TCompiledRoutine &Main)
    {
        Frame = nullptr;
        Running = &Main;
        U->FExit = false;
        Run(*Main.Body);
        U->FExit = false;
        Sync(Main.End);
    }

    // Runs the routine with the arguments of the current block, as
    // InFunction runs it.
    void Invoke(TCompiledRoutine &Routine)
    {
        TInterpreterArgs *caller = U->FCurrArgs;
        if (++U->FNesting > InterpreterMaxNesting) {
            --U->FNesting;
            Sync(Routine.Entry);
            InterpreterError(52, -1);
        }
        struct TLeave
        {
            int &N;
            ~TLeave() { --N; }
        } leave{U->FNesting};
        std::optional<TCompiledFrame> frame;
        TInterpreterVar *const savedFrame = Frame;
        TCompiledRoutine *const savedRoutine = Running;
        // Lookups by name made from here see no token-interpreter frame.
        TFunctionContext *const savedContext = U->FFunctionContext;
        U->FFunctionContext = nullptr;
        auto release = [&]() {
            Frame = savedFrame;
            Running = savedRoutine;
            U->FFunctionContext = savedContext;
            frame.reset();
        };
        try {
            U->FVResult.Clear();
            caller->FHasVars = false;
            caller->Types = Routine.Desc->FParamTypes;
            Sync(Routine.Entry);
            frame.emplace(Frames, Routine);
            Frame = EnterFrame(Routine, frame->Vars, *caller);
            caller->FHasVars = Routine.HasVars;
            Running = &Routine;
            {
                TArgsScope body(U, U->FCurrArgs);
                MakeConsts(Routine);
                U->FExit = false;
                Run(Hook ? *Routine.Body : *Routine.Top);
            }
            // Leaving: the var parameters' values go back to the caller.
            if (Routine.HasVars)
                for (int32_t i = 0; i < caller->Count && i < Routine.ParamCount; ++i)
                    if (Routine.Desc->FParamTypes[size_t(i)] & varVarFlag)
                        caller->Values[size_t(i)] = Frame[i].Value;
            if (Routine.ResultSlot >= 0)
                U->FVResult = std::move(Frame[Routine.ResultSlot].Value);
            release();
            U->FExit = false;
        } catch (std::exception &e) {
            U->UpdateExceptionPos(e, Routine.Desc->FUnitName);
            release();
            U->FExit = false;
            throw;
        }
    }
};

TCStmt TCompiledRunner::Nothing;

static void EvalFirst(TCompiledRunner &Runner, TCExpr &E, Variant &Out)
{
    TCompiledRunner::EvalChoose(Runner, E, Out);
}

static void ExecFirst(TCompiledRunner &Runner, TCStmt &S)
{
    TCompiledRunner::ExecChoose(Runner, S);
}

TInterpreterCompiledCode::TInterpreterCompiledCode(TInterpreterUnit *Owner)
    : FOwner(Owner), FFrames(std::make_unique<TCompiledFrames>())
{
}

TInterpreterCompiledCode::~TInterpreterCompiledCode() = default;

// Counts a run of compiled code; the outermost one, as it ends, lets the
// routines dropped meanwhile go.
struct TInterpreterCompiledCode::TRunScope
{
    explicit TRunScope(TInterpreterCompiledCode &Code) : C(Code) { ++C.FRuns; }
    ~TRunScope()
    {
        if (--C.FRuns == 0 && !C.FRetired.empty())
            C.FRetired.clear();
    }
    TRunScope(const TRunScope &) = delete;
    TRunScope &operator=(const TRunScope &) = delete;
    TInterpreterCompiledCode &C;
};

void TInterpreterCompiledCode::Retire(std::unique_ptr<TCompiledRoutine> Routine)
{
    if (Routine && FRuns > 0)
        FRetired.push_back(std::move(Routine));
}

void TInterpreterCompiledCode::Clear()
{
    for (auto &r : FRoutines)
        Retire(std::move(r.second));
    FRoutines.clear();
    Retire(std::move(FMain));
    FMain.reset();
    FMainTok = nullptr;
}

int TInterpreterCompiledCode::CompiledCount() const
{
    int n = FMain && FMain->Ok ? 1 : 0;
    for (const auto &r : FRoutines)
        n += r.second->Ok ? 1 : 0;
    return n;
}

int TInterpreterCompiledCode::FallbackCount() const
{
    return int(FRoutines.size()) + (FMain ? 1 : 0) - CompiledCount();
}

TCompiledRoutine *TInterpreterCompiledCode::Get(TInterpreterFunctionDesc *Desc)
{
    TInterpreterUnit *u = FOwner;
    if (FFunVersion != u->FAdapter->SrcFunVersion()) {
        for (auto &r : FRoutines)
            Retire(std::move(r.second));
        FRoutines.clear();
        FFunVersion = u->FAdapter->SrcFunVersion();
    }
    auto it = FRoutines.find(Desc);
    if (it != FRoutines.end())
        return it->second->Ok ? it->second.get() : nullptr;
    auto routine = std::make_unique<TCompiledRoutine>();
    routine->Desc = Desc;
    TCompiledRoutine *r = routine.get();
    FRoutines.emplace(Desc, std::move(routine));
    TCompiledRunner::CompileKeepingPlace(u, *r, &TCompiledRunner::Compile);
    return r->Ok ? r : nullptr;
}

bool TInterpreterCompiledCode::ExecMain()
{
    TInterpreterUnit *u = FOwner;
    const TInterpreterToken *begin = u->FTok;
    if (u->FTTyp != ttBegin || u->FBacked || !begin->Cached || !u->FParser->Synced())
        return false;
    if (!FMain || FMainTok != begin || FMainVersion != u->FAdapter->SrcFunVersion()) {
        Retire(std::move(FMain));
        FMain = std::make_unique<TCompiledRoutine>();
        FMainTok = begin;
        FMainVersion = u->FAdapter->SrcFunVersion();
        TCompiledRunner::CompileKeepingPlace(u, *FMain, &TCompiledRunner::CompileMain);
    }
    if (!FMain->Ok)
        return false;
    TRunScope run(*this);
    TCompiledRunner runner(u);
    runner.Hook = u->HasStatementHook();
    runner.RunMain(*FMain);
    return true;
}

bool TInterpreterCompiledCode::Exec(TInterpreterFunctionDesc *Desc)
{
    TInterpreterUnit *u = FOwner;
    TCompiledRoutine *r = Get(Desc);
    if (!r)
        return false;
    const TInterpreterArgs *caller = u->FCurrArgs;
    if (caller->Count != r->ParamCount || !TCompiledRunner::PlainArgs(*caller))
        return false;
    TRunScope run(*this);
    u->PushState();
    u->FAllowAssignment = true;
    try {
        TCompiledRunner runner(u);
        runner.Hook = u->HasStatementHook();
        runner.Invoke(*r);
    } catch (std::exception &e) {
        u->UpdateExceptionPos(e, u->FCurUnitName);
        u->PopState();
        throw;
    } catch (...) {
        u->PopState();
        throw;
    }
    u->PopState();
    return true;
}
