// The runner of compiled script routines: works the compiled tree out
// (expressions through the handler chosen on their first run, Integer
// paths, calls of script routines and of the host's functions, assignments,
// loops, try blocks), leaving the interpreter's state as the token
// interpreter would.
#include "report/interp/InterpreterCompiledParts.h"

#include "platform/core/ScopeGuard.h"

void TCompiledRunner::Sync(const TCPos &P)
{
    U->FParser->Resume(P.Tok->End, P.Index);
    U->FTok = P.Tok;
    U->FTTyp = P.Tok->Kind;
    U->FBacked = false;
}

TInterpreterVar *TCompiledRunner::FindGlobalVar(TCExpr &E)
{
    TInterpreterVar *v = U->FAdapter->PlainSrcVar(E.Name->Text, E.GVersion, E.GGeneration, E.GSeen);
    E.GInt = IntVar(v);
    return v;
}

bool TCompiledRunner::IntVar(const TInterpreterVar *V)
{
    return V && (V->VTyp == varInteger || V->VTyp == 0 || V->VTyp == 12);
}

void TCompiledRunner::EvalChoose(TCompiledRunner &X, TCExpr &E, Variant &Out)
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

void TCompiledRunner::EvalBinaryInt(TCompiledRunner &X, TCExpr &E, Variant &Out)
{
    int64_t r;
    switch (X.EvalFast(E, r)) {
    case fkInteger: Out.SetInteger(int32_t(r)); return;
    case fkBoolean: Out.SetBoolean(r != 0); return;
    case fkNone: break;
    }
    X.BinaryGeneral(E, Out);
}

TEvalFn TCompiledRunner::BinaryWorked(int32_t Op)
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
void TCompiledRunner::BinaryGeneral(TCExpr &E, Variant &Out)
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

void TCompiledRunner::EvalKind(TCExpr &E, Variant &Out)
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
TObject *TCompiledRunner::FieldOwner(TCExpr &E, Variant &Record)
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
void TCompiledRunner::ReadField(TCExpr &E, Variant &Out)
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
void TCompiledRunner::WriteField(TCStmt &S)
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
int32_t *TCompiledRunner::IntElement(const Variant &Array, const Variant &Index)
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
void TCompiledRunner::ReadElement(TCExpr &E, Variant &Out)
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
void TCompiledRunner::WriteElement(TCStmt &S)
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
    StoreElement(S.Slot, v, *args);
}

// The element Args index of the local in Slot set to Value; a text (or
// a copied array) stored back whole.
void TCompiledRunner::StoreElement(int32_t Slot, const Variant &Value, TInterpreterArgs &Args)
{
    Variant array = Frame[Slot].Value;
    if (!U->SetElement(array, Value, Args))
        InterpreterError(176, U->PosBeg());
    if (array.IsString() || array.IsArray()) {
        try {
            TInterpreterVarList::StoreValue(&Frame[Slot], array);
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
void TCompiledRunner::WriteNamedElement(TCStmt &S)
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
    StoreNamedElement(S.NameTok, S.NameBeg, target, value);
}

void TCompiledRunner::StoreNamedElement(const TInterpreterToken *NameTok, int32_t NameBeg, TInterpreterArgs *target,
                                        const Variant &value)
{
    TCurrArgsSwap restore(U, target);
    const QString &name = NameTok->Text;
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
                InterpreterErrorN(104, NameBeg, name);
        }
    } else if (!U->SetValue(name, value, *target)) {
        InterpreterErrorN(104, NameBeg, name);
    }
}

// The object, class or record a member is looked up on; "109" at the
// member's name for anything else or a freed object.
TObject *TCompiledRunner::MemberOwner(const Variant &Base, VarType Vt, int32_t At)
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
void TCompiledRunner::LookUpOwner(TCExpr &E, Variant &Base, TInterpreterArgs &Args)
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
void TCompiledRunner::WriteMember(TCStmt &S)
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
int32_t *TCompiledRunner::IntElementAt(const Variant &Array, int64_t Index)
{
    TInterpreterArrayRec *arr = V2Array(Array);
    if (!arr || arr->Dimension != 1 || !arr->IntItems())
        return nullptr;
    const int64_t at = Index - arr->BeginPos[0];
    if (Index > arr->EndPos[0] || at < 0 || size_t(at) >= arr->Ints.size())
        return nullptr;
    return &arr->Ints[size_t(at)];
}

// The field of a local record where it sits, looked up (and
// remembered) when the record is not the one seen last.
char *TCompiledRunner::FindField(TCExpr &E, VarType &Typ)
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

TFast TCompiledRunner::FastConst(TCompiledRunner &, TCExpr &E, int64_t &R)
{
    R = E.Value.AsInteger();
    return fkInteger;
}

TFast TCompiledRunner::FastLocal(TCompiledRunner &X, TCExpr &E, int64_t &R)
{
    const Variant &v = X.Frame[E.Slot].Value;
    if (v.Type() != varInteger)
        return fkNone;
    R = v.AsInteger();
    return fkInteger;
}

// An Integer field of a local record, read where it sits: an Integer
// field of the record seen last straight away, the rest in
// FastFieldFound (called last, so this needs no frame).
TFast TCompiledRunner::FastField(TCompiledRunner &X, TCExpr &E, int64_t &R)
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

TFast TCompiledRunner::FastFieldFound(TCompiledRunner &X, TCExpr &E, int64_t &R)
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

// Unit variables, fields, elements and signs.
TFast TCompiledRunner::EvalFastOther(TCExpr &E, int64_t &R)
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
bool TCompiledRunner::Cond(TCExpr &E, int32_t Pos)
{
    if (E.IntOk) {
        int64_t r;
        if (EvalFast(E, r) == fkBoolean)
            return r != 0;
    }
    return CondSlow(E, Pos);
}

bool TCompiledRunner::CondSlow(TCExpr &E, int32_t Pos)
{
    Variant c;
    Eval(E, c);
    if (c.Type() != varBoolean)
        InterpreterError(105, Pos);
    return c.AsBoolean();
}

void TCompiledRunner::StoreCounter(TCStmt &S, int32_t Value)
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
const Variant *TCompiledRunner::Peek(TCExpr &E)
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

// A name that stopped being a plain unit variable: the general lookup.
void TCompiledRunner::SlowGet(TCExpr &E, Variant &Out)
{
    Sync(E.At);
    U->FCurrArgs->Clear();
    if (!U->GetValue(E.Name->Text, Out, *U->FCurrArgs))
        InterpreterErrorN(104, E.NameBeg, E.Name->Text);
}

// The arguments of a call, each plain variable's name kept for the
// write-back of var parameters.
void TCompiledRunner::ArgValues(TCExpr &E, TInterpreterArgs &Args)
{
    for (size_t i = 0; i < E.Args.size(); ++i) {
        Eval(*E.Args[i], Args.Values[i]);
        NameArg(E, Args, i);
    }
    Args.Count = int32_t(E.Args.size());
}

// Argument I's variable name, or its text for a write-back elsewhere.
void TCompiledRunner::NameArg(const TCExpr &E, TInterpreterArgs &Args, size_t I)
{
    const TCExpr &a = *E.Args[I];
    if ((a.Kind == TCExpr::Local || a.Kind == TCExpr::Global) && !a.Wrapped)
        Args.FVarNames[I] = a.Kind == TCExpr::Global ? a.Name->Text : SlotName(a);
    else
        Args.FVarNames[I].clear();
    if (I < E.ArgText.size())
        Args.SetArgText(int(I), E.ArgText[I].first, E.ArgText[I].second);
    else
        Args.SetArgText(int(I), -1, -1);
}

// A var argument that is no plain variable: a local array's element or
// record's field written here (indexes worked out again), a unit
// variable's element or field as the token interpreter writes it; any
// other text read again by the token interpreter, which refuses what
// names no storage.
void TCompiledRunner::StorePlace(TCExpr &A, const Variant &Value, int32_t Beg, int32_t End)
{
    // Values worked out, bracketed or signed names, and calls name no
    // storage: refused as the token interpreter refuses them.
    const bool late = A.Kind == TCExpr::Late && !A.Wrapped;
    if (A.Wrapped || (A.Kind != TCExpr::Index && A.Kind != TCExpr::Field && !late) ||
        (late && !A.Indexed && !A.Args.empty()))
        U->RefusePlace(Beg, End);
    const bool member = late && A.FieldTok && A.Chain.empty() && A.Args.empty() && !A.Indexed;
    if (A.Kind == TCExpr::Index || (late && A.Indexed && !A.FieldTok)) {
        TArgsScope scope(U, U->FCurrArgs, false);
        TInterpreterArgs *args = scope.Block;
        {
            TArgsScope inner(U, U->FCurrArgs);
            for (size_t i = 0; i < A.Args.size(); ++i)
                Eval(*A.Args[i], args->Values[i]);
        }
        args->Count = int32_t(A.Args.size());
        args->Indexed = true;
        Sync(A.At);
        if (A.Kind == TCExpr::Index)
            StoreElement(A.Slot, Value, *args);
        else
            StoreNamedElement(A.Name, A.NameBeg, args, Value);
        return;
    }
    if (A.Kind == TCExpr::Field || member) {
        char *rec = nullptr;
        if (A.Kind == TCExpr::Field) {
            if (const TInterpreterRecField *f = U->SlotField(Frame[A.Slot].Value, A.FieldTok, rec)) {
                InterpreterWriteField(rec, *f, Value);
                return;
            }
        }
        TArgsScope scope(U, U->FCurrArgs, false);
        TInterpreterArgs *args = scope.Block;
        TCurrArgsSwap restore(U, args);
        Variant record;
        TObject *owner = nullptr;
        if (A.Kind == TCExpr::Field) {
            owner = FieldOwner(A, record);
        } else {
            Sync(A.At);
            LookUpOwner(A, record, *args);
            Sync(A.FieldAt);
            owner = MemberOwner(record, record.Type(), A.FieldBeg);
        }
        args->Obj = owner;
        args->ObjTyp = record.Type();
        args->ObjRefHolder = std::move(record);
        Sync(A.FieldEnd);
        U->FLookupTok = A.FieldTok;
        if (!U->SetValue(A.FieldTok->Text, Value, *args))
            InterpreterErrorN(104, A.FieldBeg, A.FieldTok->Text);
        return;
    }
    U->WritePlace(Beg, End, Value);
}

// The values a call left in its var parameters, written to the plain
// variables passed for them.
void TCompiledRunner::WriteBack(TCExpr &E, TInterpreterArgs &Args)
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
        TCExpr &a = *E.Args[size_t(i)];
        if (!(Args.Types[size_t(i)] & varVarFlag))
            continue;
        const Variant v = Args.Values[size_t(i)];
        if (Args.FVarNames[size_t(i)].isEmpty()) {
            if (Args.FArgBeg[size_t(i)] >= 0)
                StorePlace(a, v, Args.FArgBeg[size_t(i)], Args.FArgEnd[size_t(i)]);
            continue;
        }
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
TCompiledRoutine *TCompiledRunner::FastCallee(TCExpr &E)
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
void TCompiledRunner::CallRoutine(TCExpr &E, Variant &Out, bool HasResult)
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
void TCompiledRunner::CallWithValues(TCExpr &E, Variant &Out, bool HasResult, TInterpreterVar *Vars)
{
    TArgsScope scope(U, U->FCurrArgs, false);
    TInterpreterArgs *args = scope.Block;
    for (size_t i = 0; i < E.Args.size(); ++i) {
        args->Values[i] = std::move(Vars[i].Value);
        NameArg(E, *args, i);
    }
    args->Count = int32_t(E.Args.size());
    CallGeneral(E, Out, HasResult, args);
}

// The call the general way, its arguments worked out into a block.
void TCompiledRunner::CallByArgs(TCExpr &E, Variant &Out, bool HasResult)
{
    TArgsScope scope(U, U->FCurrArgs, false);
    TInterpreterArgs *args = scope.Block;
    ArgValues(E, *args);
    CallGeneral(E, Out, HasResult, args);
}

// The call with its arguments in Args, as the general lookup makes it.
void TCompiledRunner::CallGeneral(TCExpr &E, Variant &Out, bool HasResult, TInterpreterArgs *args)
{
    args->HasResult = HasResult;
    Sync(E.At);
    TCurrArgsSwap restore(U, args);
    Dispatch(E, Out, args);
    WriteBack(E, *args);
}

// A routine's body with an argument block of its own.
void TCompiledRunner::RunScoped(TCompiledRoutine &Routine)
{
    TArgsScope body(U, U->FCurrArgs);
    MakeConsts(Routine);
    U->FExit = false;
    Run(Hook ? *Routine.Body : *Routine.Top);
}

// The call itself, its arguments in Args (the current block).
void TCompiledRunner::Dispatch(TCExpr &E, Variant &Out, TInterpreterArgs *args)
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
        const TScopeExit drop([U = U, Depth = E.Depth] {
            U->FNesting -= Depth;
            U->RemoveState();
        });
        U->FNesting += E.Depth;
        Invoke(*callee);
        Out = U->FVResult;
        return;
    }
    U->ExecFunction(E.Desc);
    Out = U->FVResult;
}

bool TCompiledRunner::PlainArgs(const TInterpreterArgs &Args)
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
void TCompiledRunner::CallLate(TCExpr &E, Variant &Out, bool HasResult)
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
void TCompiledRunner::ReadMember(TCExpr &E, Variant &Out, bool HasResult)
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

// The result and the locals at their starting values.
void TCompiledRunner::InitLocals(TCompiledRoutine &Routine, TInterpreterVar *Vars)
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
void TCompiledRunner::MakeConsts(const TCompiledRoutine &Routine)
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
TInterpreterVar *TCompiledRunner::EnterFrame(TCompiledRoutine &Routine, TInterpreterVar *vars, const TInterpreterArgs &Args)
{
    const TInterpreterFunctionDesc *d = Routine.Desc;
    for (int32_t i = 0; i < Routine.ParamCount; ++i) {
        TInterpreterVar &v = vars[i];
        const VarType t = d->FParamTypes[size_t(i)];
        const VarType base = VarType(t & ~(varVarFlag | varConstFlag));
        const Variant &arg = Args.Values[size_t(i)];
        v.VTyp = t;
        // The declared name, for the errors of values stored later.
        const QString &typeName = d->FParamTypeNames[size_t(i)];
        if (v.Typ.constData() != typeName.constData())
            v.Typ = typeName;
        if (base != 0 && base != 12 && !arg.IsEmpty() && arg.Type() != base)
            v.Value = InterpreterDeclaredValue(arg, base, typeName);
        else
            InterpreterVarCopy(v.Value, arg);
    }
    InitLocals(Routine, vars);
    return vars;
}

void TCompiledRunner::Store(TInterpreterVar *V, const Variant &Value, bool Global, const TCPos &At)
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

void TCompiledRunner::Assign(TCStmt &S, const Variant &Value, const TCPos &At)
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
bool TCompiledRunner::AppendInPlace(TCStmt &S)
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

void TCompiledRunner::RunHook(const TCPos &At)
{
    Sync(At);
    U->DoOnStatement();
}

// The hook at the statement's start; true when the statement (a block)
// has been run here, its separators passing the hook too.
bool TCompiledRunner::HookedStatement(TCStmt &S)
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
void TCompiledRunner::RunList(TCStmt &S)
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

void TCompiledRunner::ExecChoose(TCompiledRunner &X, TCStmt &S)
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

void TCompiledRunner::ExecBlock(TCompiledRunner &X, TCStmt &S)
{
    for (auto &s : S.Body) {
        X.Run(*s);
        if (X.Leaving())
            return;
    }
}

// "if" on a condition that may come out of comparing Integers.
void TCompiledRunner::ExecIfInt(TCompiledRunner &X, TCStmt &S)
{
    int64_t r;
    TCExpr &c = *S.E1;
    const bool yes = c.Fast(X, c, r) == fkBoolean ? r != 0 : X.CondSlow(c, S.Pos1);
    if (yes)
        X.Run(*S.S1);
    else if (S.S2)
        X.Run(*S.S2);
}

void TCompiledRunner::ExecIf(TCompiledRunner &X, TCStmt &S)
{
    if (X.Cond(*S.E1, S.Pos1))
        X.Run(*S.S1);
    else if (S.S2)
        X.Run(*S.S2);
}

// "local := e", e worked out on Integers where it comes out one and the
// local's type takes it as it is.
void TCompiledRunner::ExecAssignIntLocal(TCompiledRunner &X, TCStmt &S)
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
void TCompiledRunner::ExecAssignLocal(TCompiledRunner &X, TCStmt &S)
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
void TCompiledRunner::ExecAssignFieldInt(TCompiledRunner &X, TCStmt &S)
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
void TCompiledRunner::ExecAssignIntGlobal(TCompiledRunner &X, TCStmt &S)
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

void TCompiledRunner::ExecAssignInt(TCompiledRunner &X, TCStmt &S)
{
    int64_t r;
    const TFast k = X.EvalFast(*S.E1, r);
    if (k != fkNone && X.StoreFast(S, k, r))
        return;
    X.RunOther(S);
}

void TCompiledRunner::RunOther(TCStmt &S)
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
        const TScopeExit drop([U = U] { U->RemoveState(); });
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
        const TScopeExit deeper([&N = U->FNesting, By = S.Pos1] { N -= By; });
        U->FNesting += S.Pos1;
        Sync(S.Start);
        U->InterpretRaise();
        return;
    }
    }
}

// The guarded statements, then the finally part always, or the except
// part when one of them raised, as the token interpreter runs them.
void TCompiledRunner::RunTry(TCStmt &S)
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
bool TCompiledRunner::RunOns(TCStmt &S, std::exception *E, std::exception_ptr EP)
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

void TCompiledRunner::RunPart(TCStmt &S, std::exception *E, std::exception_ptr EP, bool &Reraise)
{
    const bool savedExit = U->FExit;
    U->FExit = false;
    // An exit before the part stays an exit after it.
    const TScopeExit restore([U = U, savedExit] { U->FExit = U->FExit || savedExit; });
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

// Runs a main block CompileMain gave; the cursor ends at its '.', as
// the token interpreter leaves it.
void TCompiledRunner::RunMain(TCompiledRoutine &Main)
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
void TCompiledRunner::Invoke(TCompiledRoutine &Routine)
{
    TInterpreterArgs *caller = U->FCurrArgs;
    if (++U->FNesting > InterpreterMaxNesting) {
        --U->FNesting;
        Sync(Routine.Entry);
        InterpreterError(52, -1);
    }
    const TScopeExit leave([&N = U->FNesting] { --N; });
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

TCStmt TCompiledRunner::Nothing;

void EvalFirst(TCompiledRunner &Runner, TCExpr &E, Variant &Out)
{
    TCompiledRunner::EvalChoose(Runner, E, Out);
}

void ExecFirst(TCompiledRunner &Runner, TCStmt &S)
{
    TCompiledRunner::ExecChoose(Runner, S);
}
