#pragma once
// What the compiler of script routines (InterpreterCompiler.cpp) and the
// runner of what it makes (InterpreterRunner.cpp) share: the compiled tree
// of expressions and statements, the compiled routine, the frames, and the
// runner object that compiles a routine on one side and runs it on the
// other. Private to report/interp.
#include "report/interp/InterpreterCompiled.h"

#include "report/interp/InterpreterUnit.h"
#include "report/interp/ScriptException.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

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
inline TFast FastNothing(TCompiledRunner &, TCExpr &, int64_t &)
{
    return fkNone;
}

// An expression's general handler, chosen on its first run.
using TEvalFn = void (*)(TCompiledRunner &, TCExpr &, Variant &);
void EvalFirst(TCompiledRunner &Runner, TCExpr &E, Variant &Out);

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
    // Call, and a member with arguments: where each argument's text
    // begins and ends (a var argument is written back through it).
    std::vector<std::pair<int32_t, int32_t>> ArgText;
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
void ExecFirst(TCompiledRunner &Runner, TCStmt &S);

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
    void Next();
    TCPos Here() const { return {U->FTok, U->FParser->Index()}; }
    int32_t Kind() const { return U->FTTyp; }
    void Expect(int32_t k);
    int32_t FindSlot(const QString &Name) const;
    std::unique_ptr<TCExpr> GlobalRef(const TInterpreterToken *Name);
    void Compile(TCompiledRoutine &Routine);
    static bool LeanExpr(const TCExpr &E);
    static bool LeanStmt(const TCStmt &S);
    static void CompileKeepingPlace(TInterpreterUnit *u, TCompiledRoutine &r, void (TCompiledRunner::*compile)(TCompiledRoutine &));
    void CompileMain(TCompiledRoutine &Routine);
    void ConstSection(TCompiledRoutine &Routine);
    static bool PlainConst(const TCExpr &E);
    bool IntSlot(int32_t Slot) const;
    bool RecordSlot(int32_t Slot) const;
    bool ArraySlot(int32_t Slot) const;
    bool CaughtSlot(int32_t Slot) const;
    bool RecordFieldSlot(int32_t Slot, const QString &Name) const;
    std::unique_ptr<TCExpr> FieldRef(const TInterpreterToken *Name, int32_t NameBeg, int32_t Slot);
    void IndexList(std::vector<std::unique_ptr<TCExpr>> &Out);
    static bool MarkInt(TCExpr &E);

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
    static TFastFn BinaryFast(const TCExpr &E);
    static bool HasCalls(const TCExpr &E);
    static void MarkAssignment(TCExpr &E);
    bool IsAppend(const TCStmt &S, const TInterpreterToken *Name) const;
    void OnClauses(TCStmt &S);
    static bool PureExpr(TCExpr &E, std::vector<TCExpr *> &Globals);
    static bool PureStmt(TCStmt &S, std::vector<TCExpr *> &Globals);
    static void MarkPureLoop(TCStmt &S);
    bool AssignsMember() const;
    std::unique_ptr<TCStmt> LoopBody();
    std::unique_ptr<TCStmt> OptStatement();
    void BlockBody(TCStmt &Block);
    std::unique_ptr<TCStmt> Statement();

    // Operators of higher priority than Pending, as the token interpreter
    // groups them.
    // Operators one expression level chains (a + b + ... ): the tree grows
    // a level with each, and its walks recurse through them. A longer chain
    // runs on the token path, which works it out on its value stack or
    // finds it too complex (error 8), the same for every chain of operands.
    static constexpr int MaxChain = 64;

    std::unique_ptr<TCExpr> Expr(int32_t PendingPrior);
    std::unique_ptr<TCExpr> Operand();
    bool UnitVariable(const TInterpreterToken *Name) const;
    bool BareCall(const TInterpreterToken *Name) const;
    std::unique_ptr<TCExpr> IndexedLate(const TInterpreterToken *Name, int32_t NameBeg);
    std::unique_ptr<TCExpr> MemberLate(const TInterpreterToken *Name, int32_t NameBeg);
    void MemberStep(TCExpr &Step);
    std::unique_ptr<TCExpr> CallExpr(const TInterpreterToken *Name, int32_t NameBeg);

    // ---- running ---------------------------------------------------------
    TInterpreterVar *Frame = nullptr;
    TCompiledRoutine *Running = nullptr; // the routine Frame belongs to

    void Sync(const TCPos &P);

    [[gnu::always_inline]] TInterpreterVar *GlobalVar(TCExpr &E)
    {
        if (E.Trusted || (E.GVersion == Vars->Version() && E.GGeneration == InterpreterNameGeneration())) [[likely]]
            return E.GSeen;
        return FindGlobalVar(E);
    }

    [[gnu::noinline]] TInterpreterVar *FindGlobalVar(TCExpr &E);
    static bool IntVar(const TInterpreterVar *V);

    // An expression through the handler chosen for its kind on its first
    // run (EvalChoose).
    [[gnu::always_inline]] void Eval(TCExpr &E, Variant &Out) { E.EvalFn(*this, E, Out); }

    static void EvalChoose(TCompiledRunner &X, TCExpr &E, Variant &Out);
    static void EvalConst(TCompiledRunner &, TCExpr &E, Variant &Out) { Out = E.Value; }
    static void EvalLocal(TCompiledRunner &X, TCExpr &E, Variant &Out) { Out = X.Frame[E.Slot].Value; }
    static void EvalCall(TCompiledRunner &X, TCExpr &E, Variant &Out) { X.CallRoutine(E, Out, true); }
    static void EvalOther(TCompiledRunner &X, TCExpr &E, Variant &Out) { X.EvalKind(E, Out); }
    static void EvalBinaryInt(TCompiledRunner &X, TCExpr &E, Variant &Out);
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
    static TEvalFn BinaryWorked(int32_t Op);
    void BinaryGeneral(TCExpr &E, Variant &Out);
    void EvalKind(TCExpr &E, Variant &Out);
    TObject *FieldOwner(TCExpr &E, Variant &Record);
    void ReadField(TCExpr &E, Variant &Out);
    void WriteField(TCStmt &S);
    static int32_t *IntElement(const Variant &Array, const Variant &Index);
    void ReadElement(TCExpr &E, Variant &Out);
    void WriteElement(TCStmt &S);
    void StoreElement(int32_t Slot, const Variant &Value, TInterpreterArgs &Args);
    void StoreNamedElement(const TInterpreterToken *NameTok, int32_t NameBeg, TInterpreterArgs *target,
                           const Variant &value);
    void StorePlace(TCExpr &A, const Variant &Value, int32_t Beg, int32_t End);
    void NameArg(const TCExpr &E, TInterpreterArgs &Args, size_t I);
    [[gnu::noinline]] void WriteNamedElement(TCStmt &S);
    TObject *MemberOwner(const Variant &Base, VarType Vt, int32_t At);
    void LookUpOwner(TCExpr &E, Variant &Base, TInterpreterArgs &Args);
    [[gnu::noinline]] void WriteMember(TCStmt &S);
    static int32_t *IntElementAt(const Variant &Array, int64_t Index);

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
    [[gnu::noinline]] char *FindField(TCExpr &E, VarType &Typ);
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

    static TFast FastConst(TCompiledRunner &, TCExpr &E, int64_t &R);
    static TFast FastLocal(TCompiledRunner &X, TCExpr &E, int64_t &R);
    static TFast FastOther(TCompiledRunner &X, TCExpr &E, int64_t &R) { return X.EvalFastOther(E, R); }
    static TFast FastField(TCompiledRunner &X, TCExpr &E, int64_t &R);
    [[gnu::noinline]] static TFast FastFieldFound(TCompiledRunner &X, TCExpr &E, int64_t &R);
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

    [[gnu::noinline]] TFast EvalFastOther(TCExpr &E, int64_t &R);
    bool Cond(TCExpr &E, int32_t Pos);
    [[gnu::noinline]] bool CondSlow(TCExpr &E, int32_t Pos);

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

    void StoreCounter(TCStmt &S, int32_t Value);
    const Variant *Peek(TCExpr &E);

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

    void SlowGet(TCExpr &E, Variant &Out);
    void ArgValues(TCExpr &E, TInterpreterArgs &Args);
    void WriteBack(TCExpr &E, TInterpreterArgs &Args);
    TCompiledRoutine *FastCallee(TCExpr &E);
    void CallRoutine(TCExpr &E, Variant &Out, bool HasResult);
    [[gnu::noinline]] void CallWithValues(TCExpr &E, Variant &Out, bool HasResult, TInterpreterVar *Vars);
    [[gnu::noinline]] void CallByArgs(TCExpr &E, Variant &Out, bool HasResult);
    void CallGeneral(TCExpr &E, Variant &Out, bool HasResult, TInterpreterArgs *args);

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

    [[gnu::noinline]] void RunScoped(TCompiledRoutine &Routine);
    void Dispatch(TCExpr &E, Variant &Out, TInterpreterArgs *args);
    static bool PlainArgs(const TInterpreterArgs &Args);
    void CallLate(TCExpr &E, Variant &Out, bool HasResult);
    [[gnu::noinline]] void ReadMember(TCExpr &E, Variant &Out, bool HasResult);

    QString SlotName(const TCExpr &A) const { return A.Name ? A.Name->Text : QString(); }

    static void InitLocals(TCompiledRoutine &Routine, TInterpreterVar *Vars);
    void MakeConsts(const TCompiledRoutine &Routine);
    static TInterpreterVar *EnterFrame(TCompiledRoutine &Routine, TInterpreterVar *vars, const TInterpreterArgs &Args);
    void Store(TInterpreterVar *V, const Variant &Value, bool Global, const TCPos &At);
    void Assign(TCStmt &S, const Variant &Value, const TCPos &At);
    bool AppendInPlace(TCStmt &S);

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

    void RunHook(const TCPos &At);
    [[gnu::noinline]] bool HookedStatement(TCStmt &S);
    void RunList(TCStmt &S);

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

    static void ExecChoose(TCompiledRunner &X, TCStmt &S);
    static void ExecEmpty(TCompiledRunner &, TCStmt &) {}
    static void ExecOther(TCompiledRunner &X, TCStmt &S) { X.RunOther(S); }
    // Handlers run without the statement hook (a hooked block runs in
    // HookedStatement): a block of one statement is that statement.
    static void ExecBlockOne(TCompiledRunner &X, TCStmt &S) { X.Run(*S.Body[0]); }
    static void ExecBlock(TCompiledRunner &X, TCStmt &S);
    static void ExecIfInt(TCompiledRunner &X, TCStmt &S);
    static void ExecIf(TCompiledRunner &X, TCStmt &S);
    static void ExecAssignIntLocal(TCompiledRunner &X, TCStmt &S);
    static void ExecAssignLocal(TCompiledRunner &X, TCStmt &S);
    static void ExecAssignFieldInt(TCompiledRunner &X, TCStmt &S);
    static void ExecAssignIntGlobal(TCompiledRunner &X, TCStmt &S);
    static void ExecAssignInt(TCompiledRunner &X, TCStmt &S);
    [[gnu::noinline]] void RunOther(TCStmt &S);
    [[gnu::noinline]] void RunTry(TCStmt &S);
    bool RunOns(TCStmt &S, std::exception *E, std::exception_ptr EP);
    void RunPart(TCStmt &S, std::exception *E, std::exception_ptr EP, bool &Reraise);

    static TCStmt Nothing;

    void RunMain(TCompiledRoutine &Main);
    void Invoke(TCompiledRoutine &Routine);
};
