// The compiler of script routines: reads a routine's tokens once, as the
// token interpreter would, and makes the compiled tree the runner executes
// (names resolved to frame slots and unit variables, Integer paths and
// handlers chosen for each shape); a routine it does not take is left to
// the token interpreter.
#include "report/interp/InterpreterCompiledParts.h"

namespace {

bool IsStop(int32_t k)
{
    return k == ttSemicolon || k == ttEnd || k == ttElse || k == ttUntil;
}

bool IsBinary(int32_t k)
{
    return k >= ttMul && k <= ttXor;
}

} // namespace

void TCompiledRunner::Next()
{
    U->NextToken();
    if (!U->FParser->Synced() || !U->FTok->Cached || U->FBacked)
        Fail();
}

void TCompiledRunner::Expect(int32_t k)
{
    if (Kind() != k)
        Fail();
    Next();
}

int32_t TCompiledRunner::FindSlot(const QString &Name) const
{
    for (size_t i = SlotNames.size(); i-- > 0;)
        if (TScriptNameEqual()(SlotNames[i], Name))
            return int32_t(i);
    return -1;
}

// A unit variable the name reaches when no local hides it.
std::unique_ptr<TCExpr> TCompiledRunner::GlobalRef(const TInterpreterToken *Name)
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

void TCompiledRunner::Compile(TCompiledRoutine &Routine)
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
bool TCompiledRunner::LeanExpr(const TCExpr &E)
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
bool TCompiledRunner::LeanStmt(const TCStmt &S)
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
void TCompiledRunner::CompileKeepingPlace(TInterpreterUnit *u, TCompiledRoutine &r, void (TCompiledRunner::*compile)(TCompiledRoutine &))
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
void TCompiledRunner::CompileMain(TCompiledRoutine &Routine)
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
void TCompiledRunner::ConstSection(TCompiledRoutine &Routine)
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

bool TCompiledRunner::PlainConst(const TCExpr &E)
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
bool TCompiledRunner::IntSlot(int32_t Slot) const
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

bool TCompiledRunner::RecordSlot(int32_t Slot) const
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
bool TCompiledRunner::ArraySlot(int32_t Slot) const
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
bool TCompiledRunner::CaughtSlot(int32_t Slot) const
{
    const int32_t first = R->ParamCount + (R->ResultSlot >= 0 ? 1 : 0);
    return Slot >= first && R->Locals[size_t(Slot - first)].Caught;
}

// A local declared as a record that has the field Name, of a kind whose
// value sits in the record's memory.
bool TCompiledRunner::RecordFieldSlot(int32_t Slot, const QString &Name) const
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
std::unique_ptr<TCExpr> TCompiledRunner::FieldRef(const TInterpreterToken *Name, int32_t NameBeg, int32_t Slot)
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
void TCompiledRunner::IndexList(std::vector<std::unique_ptr<TCExpr>> &Out)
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
bool TCompiledRunner::MarkInt(TCExpr &E)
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

TFastFn TCompiledRunner::BinaryFast(const TCExpr &E)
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
bool TCompiledRunner::HasCalls(const TCExpr &E)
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
void TCompiledRunner::MarkAssignment(TCExpr &E)
{
    if (E.Kind == TCExpr::Late)
        E.Op = 1;
    if (E.A)
        MarkAssignment(*E.A);
    if (E.B)
        MarkAssignment(*E.B);
}

// "name := name + t" with t a text literal or another plain variable.
bool TCompiledRunner::IsAppend(const TCStmt &S, const TInterpreterToken *Name) const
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
void TCompiledRunner::OnClauses(TCStmt &S)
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
bool TCompiledRunner::PureExpr(TCExpr &E, std::vector<TCExpr *> &Globals)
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
bool TCompiledRunner::PureStmt(TCStmt &S, std::vector<TCExpr *> &Globals)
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
void TCompiledRunner::MarkPureLoop(TCStmt &S)
{
    std::vector<TCExpr *> globals;
    if (PureStmt(S, globals) && !globals.empty()) {
        S.Pure = true;
        S.Globals = std::move(globals);
    }
}

// Whether the tokens from the current '.' are ". identifier :=".
bool TCompiledRunner::AssignsMember() const
{
    const TInterpreterToken &member = U->FParser->PeekTok();
    return member.Kind == ttIdentifier && U->FParser->PeekAhead(2).Kind == ttColon;
}

// The body of a while or for loop.
std::unique_ptr<TCStmt> TCompiledRunner::LoopBody()
{
    ++Loops;
    std::unique_ptr<TCStmt> body = OptStatement();
    --Loops;
    return body;
}

// A statement that may be empty (the token after then, else or do).
std::unique_ptr<TCStmt> TCompiledRunner::OptStatement()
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
void TCompiledRunner::BlockBody(TCStmt &Block)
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

std::unique_ptr<TCStmt> TCompiledRunner::Statement()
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

std::unique_ptr<TCExpr> TCompiledRunner::Expr(int32_t PendingPrior)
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

std::unique_ptr<TCExpr> TCompiledRunner::Operand()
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
bool TCompiledRunner::UnitVariable(const TInterpreterToken *Name) const
{
    uint64_t version = 0, generation = 0;
    TInterpreterVar *seen = nullptr;
    return U->FAdapter->PlainSrcVar(Name->Text, version, generation, seen) != nullptr;
}

// Whether a name read without brackets calls a routine of this unit
// without parameters (another than the one compiled): no unit variable
// or name of the own adapter takes it first (the bound units' names
// come after the script's own routines).
bool TCompiledRunner::BareCall(const TInterpreterToken *Name) const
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
std::unique_ptr<TCExpr> TCompiledRunner::IndexedLate(const TInterpreterToken *Name, int32_t NameBeg)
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
std::unique_ptr<TCExpr> TCompiledRunner::MemberLate(const TInterpreterToken *Name, int32_t NameBeg)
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
void TCompiledRunner::MemberStep(TCExpr &Step)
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
                const int32_t beg = U->PosBeg();
                Step.Args.push_back(Expr(0));
                Step.ArgText.emplace_back(beg, U->PosBeg());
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
std::unique_ptr<TCExpr> TCompiledRunner::CallExpr(const TInterpreterToken *Name, int32_t NameBeg)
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
                const int32_t beg = U->PosBeg();
                e->Args.push_back(Expr(0));
                e->ArgText.emplace_back(beg, U->PosBeg());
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
