/*
 * Evaluates script expressions straight from the token stream. Expression1 is the usual entry: it
 * tries a stored postfix form for 32-bit integer arithmetic and otherwise runs Expression, a
 * recursive loop driven by operator priority that keeps values on FExpStack. Names go through
 * GetValueAfterName, which reads arguments, indexes and members and asks GetValue, or records an
 * assignment target for the statement to write. These steps share the parser, the current token,
 * the one-token Back and FCurrArgs, so the token each one leaves current is part of its contract.
 * Init and a first NextToken come before evaluation, as in Run.
 */
#include "report/interp/InterpreterExpression.h"

#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"

#include <climits>
#include <cstring>
#include <typeinfo>

DQ_IMPLEMENT_CLASS(TInterpreterExpression)

namespace {

// Two of these tokens in a row mean a missing operator, which Expression reports as error 110.
inline bool IsOperand(int32_t k)
{
    return k == ttIdentifier || k == ttInteger || k == ttFloat || k == ttString || k == ttFalse || k == ttTrue;
}

// Depends on the numbering of the token constants: an operator numbered outside ttMul to ttXor
// would not be recognised.
inline bool IsBinaryOp(int32_t k)
{
    return k >= ttMul && k <= ttXor;
}

QString Quoted(const QString &s)
{
    return QStringLiteral("'") + s + QStringLiteral("'");
}

} // namespace

QString DecoratedMessage(const QString &UnitName, int32_t Line, const QString &Message)
{
    // Code 5's text with its three placeholders (the last one is the message).
    QString text = LoadStr2(5);
    text.replace(QStringLiteral("%0:s"), UnitName);
    text.replace(QStringLiteral("%1:d"), QString::number(Line));
    // The message goes in last, so text in it that looks like a placeholder is not replaced in its
    // turn.
    text.replace(QStringLiteral("%2:s"), Message);
    return text;
}

TInterpreterExpression::TInterpreterExpression(TComponent *AOwner)
    : TComponent(AOwner),
      FParser(std::make_unique<TInterpreterParser>()),
      FArgs(std::make_unique<TInterpreterArgs>()),
      FLastError(std::make_unique<EInterpreterError>(-1, -1))
{
    FCurrArgs = FArgs.get();
    FAdapter = CreateAdapter();
    const TInterpreterAdapter &adapter = *FAdapter;
    // Compares the exact type. With a derived adapter the shortcuts that go round the adapter
    // (SlotField, ReadSlotField and the remembered misses in GetValue) are switched off.
    FPlainAdapters = typeid(adapter) == typeid(TInterpreterAdapter);
    FAdapter->SetDisableExternalFunctions(false);
    FSharedAdapter = GlobalInterpreterAdapter();
    // FTok points at a real token even before the first NextToken, so its fields can be read
    // without a null test.
    FTok = &FEmptyToken;
}

TInterpreterExpression::~TInterpreterExpression() = default;

std::unique_ptr<TInterpreterAdapter> TInterpreterExpression::CreateAdapter()
{
    return std::make_unique<TInterpreterAdapter>(this);
}

void TInterpreterExpression::Init()
{
    // A new run: nothing of the last one can reach what it made any more.
    FScriptObjects.FreeAll();
    FVResult.Clear();
    // Values can be left here by a run that ended early; -1 marks the empty stack.
    for (int i = 0; i <= FExpStackPtr; ++i)
        FExpStack[size_t(i)].Clear();
    FExpStackPtr = -1;
    FParser->Init();
    FBacked = false;
    FTok = &FEmptyToken;
    FTTyp = 0;
    FCurrArgs = FArgs.get();
    FArgs->Clear();
    FAdapter->ClearNonSource();
    FLastError->Clear();
    FNesting = 0;
}

// The current token and a token put back belong to the old text, so both are dropped before
// SourceChanged is told.
void TInterpreterExpression::SetSource(const QString &Value)
{
    FParser->SetSource(Value);
    FBacked = false;
    FTok = &FEmptyToken;
    SourceChanged();
}

// Moves the parser but leaves FTok alone: the caller must call NextToken before looking at the
// current token. A token put back is forgotten, as it belongs to the old place.
void TInterpreterExpression::SetCurPos(int32_t Value)
{
    FParser->SetPos(Value);
    FBacked = false;
}

// The pool owns the blocks. Each is its own allocation, so a pointer handed out stays valid when
// the pool grows.
TInterpreterArgs *TInterpreterExpression::NewArgs()
{
    FArgsPool.push_back(std::make_unique<TInterpreterArgs>());
    return FArgsPool.back().get();
}

// Expression sets its scope guard after EnterNesting, so when the limit is hit there nothing else
// would take this level off the count again.
void TInterpreterExpression::NestingOverflow()
{
    --FNesting;
    InterpreterError(52, -1);
}

void TInterpreterExpression::StackOverflow()
{
    InterpreterError(8, CurPos());
}

void TInterpreterExpression::BadNumber()
{
    InterpreterErrorN(2, PosBeg(), QStringLiteral("integer constant too large: ") + FTok->Text);
}

// A wide literal has its value in Int64Value, so it is refused where a 32-bit number is needed
// instead of being cut off.
int32_t TInterpreterExpression::SmallIntToken()
{
    if (FTok->Wide)
        BadNumber();
    return FTok->IntValue;
}

// Just one token can be put back. A second Back without a NextToken between them is an internal
// error, which is why methods that end on Back are followed by NextToken before the next Back.
void TInterpreterExpression::Back()
{
    if (FBacked)
        InterpreterError(2, -1);
    FBacked = true;
}

// The end of the text is named without quotes, as in "')' expected but End of File found"; other
// tokens are quoted.
void TInterpreterExpression::ErrorExpected(const QString &What)
{
    QString found = FTok->Text.isEmpty() && FTTyp == ttEmpty ? LoadStr2(304) : Quoted(FTok->Text);
    InterpreterErrorN2(103, PosBeg(), What, found);
}

Variant TInterpreterExpression::TokenValue() const
{
    switch (FTTyp) {
    case ttString: return Variant(FTok->Value);
    case ttIdentifier: return Variant(FTok->Value);
    case ttInteger: return FTok->Wide ? Variant(FTok->Int64Value) : Variant(FTok->IntValue);
    case ttFloat: return Variant(FTok->FloatValue);
    case ttFalse: return Variant(false);
    case ttTrue: return Variant(true);
    default: return Variant();
    }
}

// Moves the value out of its slot instead of copying it. An empty stack raises an internal error
// and is not read.
Variant TInterpreterExpression::Pop()
{
    if (FExpStackPtr < 0)
        InterpreterError(2, CurPos());
    return std::move(FExpStack[size_t(FExpStackPtr--)]);
}

namespace {

// Results are written straight into the left operand, which holds a
// plain Integer here (nothing to release), with the payloads the Variant
// constructors give.
inline void SetInt(Variant &v, int64_t i)
{
    // A result outside 32 bits becomes an Int64 and does not wrap: 2147483647 + 1 is stored as
    // 2147483648. The cast through uint32_t keeps the upper half of the payload zero for negative
    // values.
    if (i >= INT32_MIN && i <= INT32_MAX)
        v.SetRaw(varInteger, uint32_t(int32_t(i)));
    else
        v.SetRaw(varInt64, uint64_t(i));
}

inline void SetBool(Variant &v, bool b)
{
    v.SetRaw(varBoolean, b ? 0xFFFFu : 0u);
}

enum TIntResult { irNone, irInteger, irBoolean };

// Two integers, computed as the platform's variant operations compute them:
// an integer (32 bits when it fits, else 64) or a boolean; irNone for the
// cases left to them (division, errors).
inline TIntResult IntegerOp(int32_t Op, int32_t a, int32_t b, int64_t &r)
{
    switch (Op) {
    // One side is widened before the operation, so sums, differences and products of two 32-bit
    // values cannot overflow r.
    case ttPlus: r = int64_t(a) + b; return irInteger;
    case ttMinus: r = int64_t(a) - b; return irInteger;
    case ttMul: r = int64_t(a) * b; return irInteger;
    case ttAnd: r = a & b; return irInteger;
    case ttOr: r = a | b; return irInteger;
    case ttXor: r = a ^ b; return irInteger;
    // The count is taken modulo 32, since a larger shift is undefined in C++: 1 shl 33 gives 2.
    // Both shifts work on the unsigned value, so shr fills with zeros and -1 shr 28 is 15.
    case ttShl: r = int32_t(uint32_t(a) << (b & 31)); return irInteger;
    case ttShr: r = int32_t(uint32_t(a) >> (b & 31)); return irInteger;
    case ttDiv:
        // Division by zero is left to the variant operation, and so is -1, because the lowest
        // Integer divided by -1 does not fit in 32 bits.
        if (b == 0 || b == -1)
            return irNone;
        r = a / b;
        return irInteger;
    case ttMod:
        if (b == 0 || b == -1)
            return irNone;
        r = a % b;
        return irInteger;
    case ttEqual: r = a == b; return irBoolean;
    case ttNotEqual: r = a != b; return irBoolean;
    case ttLess: r = a < b; return irBoolean;
    case ttGreater: r = a > b; return irBoolean;
    case ttLessEqual: r = a <= b; return irBoolean;
    case ttGreaterEqual: r = a >= b; return irBoolean;
    default: return irNone;
    }
}

// Result may be the variable a came from, because a and b are copies. When this returns false
// Result is untouched and still usable as an operand.
inline bool CombineIntegers(int32_t Op, int32_t a, int32_t b, Variant &Result)
{
    int64_t r = 0;
    switch (IntegerOp(Op, a, b, r)) {
    case irInteger: SetInt(Result, r); return true;
    case irBoolean: SetBool(Result, r != 0); return true;
    default: return false;
    }
}

inline bool FitsInteger(int64_t i)
{
    return i >= INT32_MIN && i <= INT32_MAX;
}

} // namespace

// Leaves the result in Left. The order of the cases matters: two Integers first, then sets, then
// comparison by identity, and the general variant operations for what remains.
void TInterpreterExpression::Combine(int32_t Op, Variant &Left, const Variant &Right)
{
    const VarType lt = Left.Type();
    if (lt == varInteger && Right.Type() == varInteger &&
        CombineIntegers(Op, Left.AsInteger(), Right.AsInteger(), Left))
        return;
    // Sets are bit masks: plus is the union and minus clears bits. With 3 (bits 0 and 1) minus 2
    // (bit 1), 3 & ~2 leaves 1.
    if ((Op == ttPlus || Op == ttMinus) && Left.IsCustom() && lt == varSet()) {
        int32_t l = V2S(Left), r = V2S(Right);
        Left = S2V(Op == ttPlus ? (l | r) : (l & ~r));
        return;
    }
    if ((Op == ttEqual || Op == ttNotEqual) &&
        ((Left.IsCustom() && (lt == varObject() || lt == varClass() || lt == varSet() || lt == varPointer())) ||
         (Op == ttNotEqual && lt == varUnknown))) {
        // Reduces a value to one comparable number. Empty and Null count as 0, so comparing an
        // object variable with them tests for a null pointer. Kinds without a comparable payload,
        // such as strings, give all ones.
        auto payload = [](const Variant &v) -> uint64_t {
            if (v.Type() == varObject())
                return reinterpret_cast<uint64_t>(V2O(v));
            if (v.IsEmpty() || v.IsNull())
                return 0;
            if (v.IsCustom() || v.Type() < 0x100)
                return v.Payload();
            return ~uint64_t(0);
        };
        bool eq = payload(Left) == payload(Right);
        Left = Variant(Op == ttEqual ? eq : !eq);
        return;
    }
    // The length is checked before the strings are joined, so a result over the limit is never
    // built. A side that is not a string counts as 0 here: 'ab' + 5 is checked as 2.
    if (Op == ttPlus && (Left.IsString() || Right.IsString()))
        CheckScriptStringLength((Left.IsString() ? Left.StringPtr()->size() : 0) +
                                    (Right.IsString() ? Right.StringPtr()->size() : 0),
                                CurPos());
    // Variant and conversion errors become "Type mismatch" at the current position. Other
    // exceptions, including the internal error from the default case, pass through.
    try {
        switch (Op) {
        case ttPlus: Left = VarBinaryOp(Left, Right, opAdd); break;
        case ttMinus: Left = VarBinaryOp(Left, Right, opSubtract); break;
        case ttMul: Left = VarBinaryOp(Left, Right, opMultiply); break;
        case ttSlash: Left = VarBinaryOp(Left, Right, opDivide); break;
        case ttDiv: Left = VarBinaryOp(Left, Right, opIntDivide); break;
        case ttMod: Left = VarBinaryOp(Left, Right, opModulus); break;
        case ttAnd: Left = VarBinaryOp(Left, Right, opAnd); break;
        case ttOr: Left = VarBinaryOp(Left, Right, opOr); break;
        case ttXor: Left = VarBinaryOp(Left, Right, opXor); break;
        case ttShl: Left = VarBinaryOp(Left, Right, opShiftLeft); break;
        case ttShr: Left = VarBinaryOp(Left, Right, opShiftRight); break;
        case ttEqual: Left = Variant(VarCompareOp(Left, Right, opCmpEQ)); break;
        case ttNotEqual: Left = Variant(VarCompareOp(Left, Right, opCmpNE)); break;
        case ttLess: Left = Variant(VarCompareOp(Left, Right, opCmpLT)); break;
        case ttGreater: Left = Variant(VarCompareOp(Left, Right, opCmpGT)); break;
        case ttLessEqual: Left = Variant(VarCompareOp(Left, Right, opCmpLE)); break;
        case ttGreaterEqual: Left = Variant(VarCompareOp(Left, Right, opCmpGE)); break;
        default: InterpreterError(2, CurPos());
        }
    } catch (const EVariantError &) {
        InterpreterError(53, CurPos());
    } catch (const EConvertError &) {
        InterpreterError(53, CurPos());
    }
}

// Evaluates up to the first operator that binds no tighter than Pending. With Pending -1, the
// outermost call, the first token is already current and the value is left on the stack; with an
// operator or opening bracket as Pending the call steps past that token itself and returns the
// value in Result.
void TInterpreterExpression::Expression(int32_t Pending, Variant &Result)
{
    EnterNesting();
    TScopeExit leave([this] { LeaveNesting(); });

    if (!Result.IsEmpty())
        Result.Clear();
    if (Pending != -1)
        NextToken();
    // Remembered because a variable may hold an empty value: at the end of the expression such a
    // value must not be taken for a missing operand.
    const bool beganWithIdentifier = FTTyp == ttIdentifier;
    const int32_t pendingPrior = Prior(Pending);
    // Every value this loop pushes is the current result; it is moved to
    // the stack rather than copied, and copied back into Result only when a
    // nested call returns (the outermost call's value is popped instead).
    bool onStack = false;
    auto push = [this, &onStack](Variant &&V) {
        Push(std::move(V));
        onStack = true;
    };
    // Copies the top without popping it, so a nested call can leave a value behind. In 1 - 2 - 3
    // the call for the first minus returns 2 and leaves 2 on the stack; the outer level pushes -1
    // above it, and Expression1 drops the remainder.
    auto finish = [this, &onStack, &Result, Pending]() {
        if (onStack && Pending != -1)
            Result = FExpStack[size_t(FExpStackPtr)];
    };
    for (;;) {
        const int32_t k = FTTyp;
        if (IsOperand(k)) {
            if (k == ttIdentifier) {
                // Kept before NextToken moves FTok on; the name and its position are needed for
                // lookup and errors.
                const TInterpreterToken *nameTok = FTok;
                const int32_t nameBeg = PosBeg();
                NextToken();
                // A plain local variable (no arguments, member or
                // assignment after it) is read straight from its slot.
                const Variant *local = nullptr;
                if (FFastLocals && FTTyp != ttLBracket && FTTyp != ttLBrack && FTTyp != ttPoint &&
                    FTTyp != ttColon)
                    local = LocalSlot(nameTok);
                // Records are excluded because their type still has to be set by CheckRecordType
                // on the general path.
                if (local && !(local->IsCustom() && local->Type() == varRecord())) {
                    if (IsOperand(FTTyp))
                        InterpreterError(110, PosEnd());
                    // The operator that follows binds less than the pending one, so the value
                    // belongs to the caller and need not go over the stack.
                    if (Prior(FTTyp) < pendingPrior) {
                        Result = *local;
                        return;
                    }
                    Push(*local);
                    onStack = true;
                    continue;
                }
                // Two shortcuts are tried before the general lookup. Whichever path is taken, the
                // token after the value is current at the end: GetValueAfterName stops on a token
                // put back, so it needs the extra NextToken.
                if (FFastLocals && FTTyp == ttLBracket && DirectCall(nameTok, nameBeg, Result)) {
                    // Read up to the token after ')', as below.
                } else if (!(FFastLocals && FTTyp == ttPoint && ReadSlotField(nameTok, Result))) {
                    FCurrArgs->Clear();
                    GetValueAfterName(nameTok, nameBeg, nullptr, 0, Result);
                    NextToken();
                }
            } else {
                Result = TokenValue();
                NextToken();
            }
            if (IsOperand(FTTyp))
                InterpreterError(110, PosEnd());
            if (Prior(FTTyp) < pendingPrior)
                return;
            push(std::move(Result));
            continue;
        }
        if (k == ttLBracket) {
            Expression(ttLBracket, Result);
            if (FTTyp != ttRBracket)
                ErrorExpected(QStringLiteral("')'"));
            NextToken();
            push(std::move(Result));
            continue;
        }
        if (k == ttLBrack) {
            SetConstructor(Result);
            if (FTTyp != ttRBrack)
                ErrorExpected(QStringLiteral("']'"));
            NextToken();
            push(std::move(Result));
            continue;
        }
        // Signs below use ttNot as their pending operator too, so the operand of a sign and of
        // "not" ends at the same operators.
        if (k == ttNot) {
            Variant operand;
            Expression(ttNot, operand);
            try {
                Result = VarUnaryOp(operand, opNot);
            } catch (const EVariantError &) {
                InterpreterError(53, CurPos());
            }
            push(std::move(Result));
            continue;
        }
        // A plus or minus is a sign unless the token before it could end an operand. In "a - -b"
        // the first minus follows an identifier and subtracts, while the second follows a minus
        // and negates.
        if ((k == ttPlus || k == ttMinus) &&
            !(IsOperand(FPrevTTyp) || FPrevTTyp == ttRBracket || FPrevTTyp == ttRBrack)) {
            Variant operand;
            Expression(ttNot, operand);
            if (k == ttMinus) {
                try {
                    Result = VarUnaryOp(operand, opNegate);
                } catch (const EVariantError &) {
                    InterpreterError(53, CurPos());
                }
                push(std::move(Result));
            } else {
                // A plus sign passes its operand on unchanged and without a type check.
                push(std::move(operand));
            }
            continue;
        }
        if (IsBinaryOp(k)) {
            // An operator needs an operand before it: this level has none
            // in "= 5", "1 + * 2" or "1 + = 5".
            if (!onStack)
                ErrorExpected(LoadStr2(301));
            // Equal priority also stops here, which groups operators from the left: in 10 - 4 - 3
            // the call reading 4 returns at the second minus, so the result is 3 and not 9.
            if (pendingPrior >= Prior(k)) {
                finish();
                return;
            }
            // The right side is evaluated whatever the left one holds, so "and" and "or" do not
            // skip it and its side effects happen.
            Variant left = Pop();
            Variant right;
            Expression(k, right);
            Combine(k, left, right);
            push(std::move(left));
            continue;
        }
        // Any other token ends the expression. If no value was read and it did not begin with a
        // name, an operand is missing.
        if (!(onStack ? FExpStack[size_t(FExpStackPtr)] : Result).IsEmpty() || beganWithIdentifier) {
            finish();
            return;
        }
        ErrorExpected(LoadStr2(301));
    }
}

namespace {

// Tokens that end an expression the same way whatever came before.
bool EndsIntExpression(int32_t k)
{
    switch (k) {
    case ttSemicolon: case ttEnd: case ttElse: case ttThen: case ttDo: case ttTo: case ttDownto: case ttOf:
    case ttRBracket: case ttComma: case ttRBrack: case ttUntil: case ttDotDot:
        return true;
    default:
        return false;
    }
}

} // namespace

// Translates the expression to postfix steps with an operator stack: a + 2 * b becomes a, 2, b, *,
// +, and a[i + 1] becomes i, 1, + and an element step for a. No values are read here. The result
// is stored on the start token, so a loop that comes back to this place does not translate it
// again.
const TInterpreterIntExpr *TInterpreterExpression::CompileIntExpression()
{
    // Reads ahead from the current token and comes back: operands that are
    // plain names, 32-bit literals, elements "name[index]" and bracketed
    // expressions, joined by operators other than '/', up to an end token.
    const TInterpreterToken *start = FTok;
    const int32_t pos = CurPos();
    auto x = std::make_shared<TInterpreterIntExpr>();
    // Operators not yet applied, and open brackets: '(' or '[' with the
    // array's name.
    struct TPending
    {
        int32_t Kind;
        const TInterpreterToken *Name;
    };
    std::array<TPending, TInterpreterIntExpr::MaxSteps> ops;
    int nOps = 0;
    int open = 0;
    const TInterpreterToken *t = start;
    int32_t prev = 0;
    bool ok = false;
    auto addStep = [&x](int32_t Op, int32_t Literal, const TInterpreterToken *Name,
                        const TInterpreterToken *Field = nullptr) {
        if (x->Count == TInterpreterIntExpr::MaxSteps)
            return false;
        x->Steps[size_t(x->Count++)] = {Op, Literal, Name, Field};
        return true;
    };
    // Steps keep plain pointers to tokens, so a token that is not cached ends the attempt. The
    // kind left behind is kept for PrevTyp.
    auto next = [&]() {
        prev = t->Kind;
        t = &FParser->NextTok();
        return t->Cached && FParser->Synced();
    };
    auto isOpen = [](int32_t k) { return k == ttLBracket || k == ttLBrack; };
    // One pass pushes at most one entry on ops, so the size test at the top of the loop covers the
    // pushes below.
    for (;;) {
        // An operand, after any brackets that open before it.
        if (!t->Cached || nOps == TInterpreterIntExpr::MaxSteps)
            break;
        if (t->Kind == ttLBracket) {
            ops[size_t(nOps++)] = {ttLBracket, nullptr};
            ++open;
            ++x->Brackets;
            if (!next())
                break;
            continue;
        }
        const bool literal = t->Kind == ttInteger && t->NumberOk && !t->Wide;
        // A sign, "not", a string or a float in operand position ends the attempt; such
        // expressions take the general path.
        if (!(literal || t->Kind == ttIdentifier) || x->Operands == TInterpreterIntExpr::MaxOperands)
            break;
        // The two steps pass the name and its '[', so the next pass starts on the first token of
        // the index. The name waits on ops until the matching ']'.
        if (!literal && FParser->PeekTok().Kind == ttLBrack) {
            const TInterpreterToken *name = t;
            if (!next() || !next())
                break;
            ops[size_t(nOps++)] = {ttLBrack, name};
            ++open;
            ++x->Brackets;
            continue;
        }
        if (!literal && FParser->PeekTok().Kind == ttPoint) {
            // "variable.field" read as a whole, as ReadSlotField reads it.
            const int32_t after = FParser->PeekAhead(3).Kind;
            // Counted from the name, token 1 is the point, 2 the field and 3 what follows. A call,
            // an index, a further member or an assignment there needs the general path.
            if (FParser->PeekAhead(2).Kind != ttIdentifier || after == ttLBracket || after == ttLBrack ||
                after == ttPoint || after == ttColon)
                break;
            const TInterpreterToken *name = t;
            if (!next() || !next() || !addStep(ttPoint, 0, name, t))
                break;
        } else if (!addStep(t->Kind, literal ? t->IntValue : 0, literal ? nullptr : t)) {
            break;
        }
        ++x->Operands;
        if (!next())
            break;
        // Closing brackets, then an operator or the end.
        bool failed = false;
        // A closing bracket applies the operators back to its opening one, and the kinds must
        // match. With no bracket of this expression open, it belongs to whatever encloses the
        // expression and is handled as an end token.
        while ((t->Kind == ttRBracket || t->Kind == ttRBrack) && open > 0) {
            const int32_t opening = t->Kind == ttRBracket ? ttLBracket : ttLBrack;
            while (nOps > 0 && !isOpen(ops[size_t(nOps - 1)].Kind))
                failed = failed || !addStep(ops[size_t(--nOps)].Kind, 0, nullptr);
            if (failed || nOps == 0 || ops[size_t(nOps - 1)].Kind != opening)
                failed = true;
            else if (opening == ttLBrack)
                failed = !addStep(ttLBrack, 0, ops[size_t(nOps - 1)].Name);
            if (failed)
                break;
            --nOps;
            --open;
            if (!next()) {
                failed = true;
                break;
            }
        }
        if (failed)
            break;
        const int32_t k = t->Kind;
        // A comma inside an open bracket is not accepted, so an element with two indexes in one
        // pair of brackets is left to the general path.
        if (open == 0 && EndsIntExpression(k)) {
            while (nOps > 0)
                failed = failed || !addStep(ops[size_t(--nOps)].Kind, 0, nullptr);
            if (failed)
                break;
            // What ResumeAfter needs to put the parser where the general path would have left it.
            x->End = t;
            x->PrevTyp = prev;
            x->EndIndex = FParser->Index();
            ok = true;
            break;
        }
        if (!IsBinaryOp(k) || k == ttSlash)
            break;
        // Left to right among equals, as Expression nests them.
        while (nOps > 0 && !isOpen(ops[size_t(nOps - 1)].Kind) && Prior(ops[size_t(nOps - 1)].Kind) >= Prior(k))
            failed = failed || !addStep(ops[size_t(--nOps)].Kind, 0, nullptr);
        if (failed)
            break;
        ops[size_t(nOps++)] = {k, nullptr};
        if (!next())
            break;
    }
    // The parser goes back to the start on success as well, since evaluation is a separate step
    // that may still decline.
    FParser->SetPos(pos);
    // 1 means steps are stored, 2 means this place is not tried again; 0 is a place not looked at
    // yet.
    start->IntExprState = ok ? 1 : 2;
    if (ok)
        start->IntExpr = std::move(x);
    return start->IntExpr.get();
}

// Runs the steps on a small value stack. Value is written at the very end, so after a false return
// the caller can evaluate the same expression again from its start on the general path.
bool TInterpreterExpression::EvalIntExpr(const TInterpreterIntExpr &X, Variant &Value)
{
    // Where the general path would stop at a limit, it does.
    const int depth = X.Operands + X.Brackets + 2;
    // Allows one level for each operand and each bracket, plus two: (a + b) * 2 counts 3 + 1 + 2 =
    // 6.
    if (FExpStackPtr + depth >= InterpreterExpStackSize || FNesting + depth > InterpreterMaxNesting)
        return false;
    // An operand step adds one value, an element step replaces its index and an operator turns two
    // into one, so the operand limit is also the limit for these arrays.
    int64_t values[TInterpreterIntExpr::MaxOperands];
    bool isBool[TInterpreterIntExpr::MaxOperands];
    int sp = 0;
    for (int i = 0; i < X.Count; ++i) {
        const TInterpreterIntExpr::TStep &s = X.Steps[size_t(i)];
        if (s.Op == ttInteger) {
            values[sp] = s.Literal;
            isBool[sp++] = false;
            continue;
        }
        if (s.Op == ttIdentifier) {
            const Variant *v = LocalSlot(s.Name);
            // The kind is tested on each run, because the same variable may hold another kind of
            // value next time.
            if (!v || v->Type() != varInteger)
                return false;
            values[sp] = v->AsInteger();
            isBool[sp++] = false;
            continue;
        }
        if (s.Op == ttPoint) {
            // An Integer field of the record a plain variable holds.
            const Variant *v = LocalSlot(s.Name);
            char *rec = nullptr;
            const TInterpreterRecField *f = v ? SlotField(*v, s.Field, rec) : nullptr;
            if (!f)
                return false;
            const char *at = rec + f->Offset;
            int32_t field = 0;
            if (f->Typ == 3) {
                // Copied bytewise, so the field's address need not be aligned for an int32_t.
                std::memcpy(&field, at, sizeof field);
            } else if (f->Typ == 0 || f->Typ == 12) {
                // Fields kept as values hold what was stored in them.
                const Variant &held = *reinterpret_cast<const Variant *>(at);
                if (held.Type() != varInteger)
                    return false;
                field = held.AsInteger();
            } else {
                return false;
            }
            values[sp] = field;
            isBool[sp++] = false;
            continue;
        }
        if (s.Op == ttLBrack) {
            // An element of a one-dimensional Integer array, the index in
            // its bounds; anything else raises or converts on the general path.
            const Variant *a = FrameSlot(s.Name);
            const TInterpreterArrayRec *arr = a ? V2Array(*a) : nullptr;
            const int64_t index = values[sp - 1];
            // The index is made relative to the lower bound: with bounds 5 to 9, index 7 reads
            // Ints[2]. The last test also covers an item list shorter than the bounds say.
            if (!arr || arr->Dimension != 1 || !arr->IntItems() || isBool[sp - 1] || index < arr->BeginPos[0] ||
                index > arr->EndPos[0] || size_t(index - arr->BeginPos[0]) >= arr->Ints.size())
                return false;
            values[sp - 1] = arr->Ints[size_t(index - arr->BeginPos[0])];
            continue;
        }
        // The right operand is now at sp and the left one below it, where the result goes.
        --sp;
        // Only 32-bit integers go on; wider values and booleans are the
        // variant operations' business.
        if (isBool[sp - 1] || isBool[sp] || !FitsInteger(values[sp - 1]) || !FitsInteger(values[sp]))
            return false;
        int64_t r = 0;
        const TIntResult kind = IntegerOp(s.Op, int32_t(values[sp - 1]), int32_t(values[sp]), r);
        if (kind == irNone)
            return false;
        // The result may need 64 bits. It is fine as the final value, but a further operator
        // declines it: 2147483647 + 1 works here, while 2147483647 + 1 - 1 goes to the general
        // path.
        values[sp - 1] = r;
        isBool[sp - 1] = kind == irBoolean;
    }
    if (isBool[0])
        Value = Variant(values[0] != 0);
    else if (FitsInteger(values[0]))
        Value = Variant(int32_t(values[0]));
    else
        Value = Variant(values[0]);
    return true;
}

// Leaves the state as if the tokens had been read one by one. FPrevTTyp belongs to it, because
// Expression uses it to tell a sign from an operator.
void TInterpreterExpression::ResumeAfter(const TInterpreterIntExpr &X)
{
    FParser->Resume(X.End->End, X.EndIndex);
    FBacked = false;
    FTok = X.End;
    FTTyp = X.End->Kind;
    FPrevTTyp = X.PrevTyp;
}

// Returns true with the value set and the end token current, or false with the parser where it
// was. Misses add up over the life of the token and are not reset by a success; the 51st one
// switches the place off.
bool TInterpreterExpression::IntExpression(Variant &Value)
{
    const TInterpreterToken *start = FTok;
    // The stored form starts at the current token, so the parser must stand directly behind it
    // with no token put back; otherwise the token and the parser's place would not agree.
    if (start->IntExprState > 1 || FBacked || !start->Cached || CurPos() != start->End || !FParser->Synced())
        return false;
    const TInterpreterIntExpr *x = start->IntExprState ? start->IntExpr.get() : CompileIntExpression();
    if (!x)
        return false;
    if (EvalIntExpr(*x, Value)) {
        ResumeAfter(*x);
        return true;
    }
    // Values of other kinds: the general path from the same place; a place
    // that keeps seeing them stops trying.
    if (++start->IntExprMisses > 50)
        start->IntExprState = 2;
    return false;
}

// Evaluates the expression that starts at the current token and leaves the token after it current.
// The stack is back at its former height afterwards, whether the evaluation succeeds or throws, so
// calls can nest inside one another.
void TInterpreterExpression::Expression1(Variant &Value)
{
    if (FFastLocals && IntExpression(Value))
        return;
    Value = Variant::Null();
    const int16_t saved = FExpStackPtr;
    try {
        Variant result;
        Expression(-1, result);
        // Nothing was added to the stack, so popping would take a value that belongs to the
        // caller.
        if (FExpStackPtr <= saved)
            ErrorExpected(LoadStr2(301));
        Value = std::move(FExpStack[size_t(FExpStackPtr--)]);
    } catch (...) {
        // Gives the stack back as it was found, so a caller that handles the error goes on with
        // its own values.
        while (FExpStackPtr > saved)
            FExpStack[size_t(FExpStackPtr--)].Clear();
        throw;
    }
    // Removes the copies nested calls left below the result.
    while (FExpStackPtr > saved)
        FExpStack[size_t(FExpStackPtr--)].Clear();
}

// Evaluates an expression that must have exactly the given type; nothing is converted, so an Int64
// does not pass for an Integer.
void TInterpreterExpression::Expression2(VarType Type, Variant &Value)
{
    // Taken before evaluation, so a type error points at the start of the expression and not
    // behind it.
    const int32_t pos = PosBeg();
    // While this is off, a colon after a name ends the expression and does not make the name an
    // assignment target.
    FAllowAssignment = false;
    try {
        Expression1(Value);
    } catch (...) {
        FAllowAssignment = true;
        throw;
    }
    FAllowAssignment = true;
    if (Value.Type() != Type) {
        if (Type == varInteger)
            InterpreterError(108, pos);
        if (Type == varBoolean)
            InterpreterError(105, pos);
        InterpreterError(1, pos);
    }
}

// Starts with '[' current and stops with ']' current, which the caller checks and steps over. For
// "[]" the loop ends at once and the set is empty.
void TInterpreterExpression::SetConstructor(Variant &Result)
{
    int32_t bits = 0;
    NextToken();
    for (;;) {
        if (FTTyp == ttInteger) {
            bits |= SmallIntToken();
        } else if (FTTyp == ttIdentifier) {
            FCurrArgs->Clear();
            Variant v;
            InternalGetValue(nullptr, 0, v);
            NextToken();
            if (!VarIsOrdinal(v))
                InterpreterError(108, PosBeg());
            // The ordinal value selects one of 32 bits, so 3 sets 8. The mask keeps the shift
            // count in the range C++ defines.
            bits |= int32_t(1u << (uint32_t(v.AsInteger()) & 31));
            // The token after the name was read above; it is put back so that the NextToken shared
            // by both kinds of item reads it.
            Back();
        } else {
            break;
        }
        NextToken();
        if (FTTyp == ttRBrack)
            break;
        if (FTTyp != ttComma)
            ErrorExpected(QStringLiteral("']'"));
        NextToken();
    }
    Result = S2V(bits);
}

// Items are full expressions, collected into a variant array. Unlike SetConstructor it also steps
// over the closing ']'.
void TInterpreterExpression::OpenArrayConstructor(Variant &Result)
{
    QList<Variant> items;
    NextToken();
    // `[]`: an empty array (an empty set where a set is taken).
    if (FTTyp != ttRBrack)
        for (;;) {
            if (items.size() >= MaxInterpreterArgs)
                InterpreterError(181, PosBeg());
            FCurrArgs->Clear();
            Variant v;
            Expression1(v);
            items.append(std::move(v));
            if (FTTyp != ttComma)
                break;
            NextToken();
        }
    if (FTTyp != ttRBrack)
        ErrorExpected(QStringLiteral("']'"));
    Result = VarArrayOf(items);
    NextToken();
}

// Reads the arguments from the opening bracket into Block and leaves the token after the closing
// one current. For each it notes the variable name or the source range, which UpdateVarParams
// later uses to store var arguments.
void TInterpreterExpression::ReadArgs(TInterpreterArgs &Block)
{
    const int32_t closing = FTTyp == ttLBracket ? ttRBracket : ttRBrack;
    // Evaluating an argument clears and fills FCurrArgs, so it gets a block of its own and the
    // arguments already gathered in Block are kept.
    TArgsScope scope(this, FCurrArgs);
    scope.Block->Indexed = Block.Indexed;
    // The arguments are read, not written back through.
    const int32_t placeEnd = std::exchange(FPlaceEnd, -1);
    TScopeExit restorePlace([this, placeEnd] { FPlaceEnd = placeEnd; });
    int32_t n = 0;
    for (;;) {
        NextToken();
        // Empty round brackets are a call without arguments; empty square brackets are not
        // accepted as an index.
        if (n == 0 && FTTyp == ttRBracket && closing == ttRBracket)
            break;
        if (n >= MaxInterpreterArgs)
            InterpreterError(181, PosBeg());
        const int32_t argBeg = PosBeg();
        // Only an argument that is one plain variable is written back.
        const TInterpreterToken *first = FTTyp == ttIdentifier ? FTok : nullptr;
        // An argument that starts with '[' is an open array, unless an
        // operator follows its ']': then it is an expression that starts
        // with a set, as `[0, 1] = s`.
        if (FTTyp == ttLBrack && !FBacked) {
            // In f([1, 2]) a closing bracket follows the ']', so it is an open array; in f([0, 1]
            // = s) an operator follows and the whole argument is evaluated as an expression.
            const int32_t after = FParser->KindAfterBrackets();
            if (after == ttComma || after == closing || after == ttEmpty)
                OpenArrayConstructor(Block.Values[size_t(n)]);
            else {
                Variant v;
                Expression1(v);
                Block.Values[size_t(n)] = std::move(v);
            }
        } else if (FTTyp == ttLBrack) {
            OpenArrayConstructor(Block.Values[size_t(n)]);
        } else {
            Variant v;
            Expression1(v);
            Block.Values[size_t(n)] = std::move(v);
        }
        // The token now current was scanned from the end of the first one, which proves that the
        // argument was that single token: f(x) notes "x", f(x + 1) notes nothing.
        Block.FVarNames[size_t(n)] =
            first && FTok->ScanFrom == first->End && (FTTyp == ttComma || FTTyp == closing) ? first->Text : QString();
        Block.SetArgText(n, argBeg, PosBeg());
        ++n;
        if (FTTyp == ttComma)
            continue;
        if (FTTyp != closing)
            ErrorExpected(closing == ttRBracket ? QStringLiteral("')'") : QStringLiteral("']'"));
        break;
    }
    NextToken();
    Block.Count = n;
}

// Expects the name as the current token. The pointer to it is taken before NextToken moves on.
void TInterpreterExpression::InternalGetValue(TObject *Obj, VarType ObjTyp, Variant &Value)
{
    // Token texts live as long as the parser: no copy of the name.
    const TInterpreterToken *nameTok = FTok;
    const int32_t nameBeg = PosBeg();
    NextToken();
    GetValueAfterName(nameTok, nameBeg, Obj, ObjTyp, Value);
}

// Resolves a name with what follows it: arguments or index, lookup, write-back of var arguments,
// further indexes, then members. On entry the token after the name is current; on a normal return
// the first token not used has been put back, so the caller's NextToken reads it.
void TInterpreterExpression::GetValueAfterName(const TInterpreterToken *nameTok, int32_t nameBeg, TObject *Obj,
                                               VarType ObjTyp, Variant &Value)
{
    const QString &name = nameTok->Text;
    TInterpreterArgs *args = FCurrArgs;
    args->Indexed = FTTyp == ttLBrack;
    if (FTTyp == ttLBracket || FTTyp == ttLBrack)
        ReadArgs(*args);
    else
        args->Count = 0;
    args->Obj = Obj;
    args->ObjTyp = ObjTyp;
    // The name is to be written, not read. The target is recorded, its index and owner stay in the
    // argument block for the statement, and Value is left alone.
    if ((FTTyp == ttColon && FAllowAssignment) || AtPlaceEnd()) {
        Back();
        FNameToken = &name;
        FNameTok = nameTok;
        FNamePos = nameBeg;
        FNestedTarget.clear();
        return;
    }
    // Whether the result is wanted is judged from the next token. The operator range depends on
    // the numbering of the token constants.
    args->HasResult = (FTTyp >= ttNot && FTTyp <= ttLessEqual) || FTTyp == ttRBracket || FTTyp == ttComma ||
                      FTTyp == ttPoint || args->Assignment;
    args->ReturnIndexed = false;
    if (!Value.IsEmpty())
        Value.Clear();
    // Lets GetValue recognise this very token and use the miss remembered on it.
    FLookupTok = nameTok;
    if (!GetValue(name, Value, *args))
        InterpreterErrorN(104, nameBeg, name);
    CheckRecordType(Value, nameBeg);
    // Done right after the call and before anything else uses the block, as the values to store
    // are still in it.
    if (args->FHasVars)
        UpdateVarParams();
    // The lookup may have applied the index itself, as its ReturnIndexed says; if not, it selects
    // an element of the value just read. The copy is needed because Value is source and
    // destination at once.
    if (args->Indexed && !args->ReturnIndexed) {
        Variant copy = Value;
        if (!GetElement(copy, Value, *args))
            InterpreterError(176, nameBeg);
    }
    // Further indexes apply to the element: names[1][2] is a character of
    // names[1], m[1][2] an element of the array m[1].
    std::vector<TNestedIndex> nested;
    while (FTTyp == ttLBrack) {
        const int32_t pos = PosBeg();
        TArgsScope scope(this, FCurrArgs, false);
        TInterpreterArgs &index = *scope.Block;
        index.Indexed = true;
        ReadArgs(index);
        if (FAllowAssignment) {
            // Keeps the container and its index in case the chain turns out to be a target; that
            // is known only when the token after the last ']' is seen.
            TNestedIndex step{Value, {}};
            for (int32_t i = 0; i < index.Count; ++i)
                step.Index.push_back(index.Values[size_t(i)]);
            nested.push_back(std::move(step));
            if (FTTyp == ttColon || AtPlaceEnd()) {
                // The element is written by the statement (WriteNested);
                // the name and its own index stay the target (a default
                // property's read may have left its object there).
                args->Obj = Obj;
                args->ObjTyp = ObjTyp;
                Back();
                FNameToken = &name;
                FNameTok = nameTok;
                FNamePos = nameBeg;
                FNestedTarget = std::move(nested);
                return;
            }
        }
        Variant copy = Value;
        if (!GetElement(copy, Value, index))
            InterpreterError(176, pos);
    }
    // The same block serves the next lookup. An owner or count left in it would make a plain name
    // look like a member or an indexed one.
    args->Obj = nullptr;
    args->ObjTyp = 0;
    if (!args->ObjRefHolder.IsEmpty())
        args->ObjRefHolder.Clear();
    args->Count = 0;
    // Longer chains work by recursion: for a.b.c the call that resolves b handles ".c" itself.
    if (FTTyp == ttPoint) {
        NextToken();
        if (FTTyp != ttIdentifier)
            ErrorExpected(LoadStr2(302));
        const VarType vt = Value.Type();
        TObject *owner = nullptr;
        if (vt == varObject()) {
            // A destroyed or nil object gives a script error here, before its pointer is used.
            if (VarObjectDestroyed(Value) || !V2O(Value))
                InterpreterError(109, PosBeg());
            owner = V2O(Value);
        } else if (vt == varClass()) {
            // A class reference travels through the object parameter; vt goes along with it, so
            // the receiver can tell what the pointer really is.
            owner = reinterpret_cast<TObject *>(const_cast<TClassInfo *>(V2C(Value)));
            if (!owner)
                InterpreterError(109, PosBeg());
        } else if (vt == varRecord()) {
            owner = V2RecHolder(Value);
        } else {
            InterpreterError(109, PosBeg());
        }
        // The owner value stays alive while its member is resolved and, for
        // "owner.member := expression", until the statement's next one: the
        // right-hand side may replace the variable that held it.
        args->ObjRefHolder = std::move(Value);
        Variant member;
        InternalGetValue(owner, vt, member);
        Value = std::move(member);
        // Reads the token the nested call put back. Without this the Back below would be the
        // second in a row, which is an internal error.
        NextToken();
    }
    Back();
}

// Gives a record value its type from the evaluator's own adapter or, failing that, from the shared
// one. Values of other kinds pass unchanged.
void TInterpreterExpression::CheckRecordType(Variant &Value, int32_t NameBeg)
{
    if (Value.IsCustom() && Value.Type() == varRecord()) {
        if (!FAdapter->SetRecord(Value) && !(FSharedAdapter != FAdapter.get() && FSharedAdapter->SetRecord(Value)))
            InterpreterErrorN(31, NameBeg, QStringLiteral("Unknown RecordType"));
    }
}

// Finds a field in the memory of a record held by a variable and returns null when the general
// path must do the work. The index found is remembered on the field's token.
const TInterpreterRecField *TInterpreterExpression::SlotField(const Variant &Slot, const TInterpreterToken *FieldTok,
                                                              char *&Rec)
{
    if (!FPlainAdapters || !Slot.IsCustom() || Slot.Type() != varRecord())
        return nullptr;
    TInterpreterRecHolder *h = V2RecHolder(Slot);
    if (!h || !h->InterpreterRecord || !h->Rec)
        return nullptr;
    const std::shared_ptr<TInterpreterRecord> &rt = h->InterpreterRecord;
    int32_t fi = -1;
    // The address alone is not enough, as a new record type could reuse that of a freed one.
    // Comparing the owners in both directions shows that it is the same type.
    if (FieldTok->FieldRecRaw == rt.get() && !FieldTok->FieldRec.owner_before(rt) &&
        !rt.owner_before(FieldTok->FieldRec)) {
        fi = FieldTok->FieldIndex;
    } else {
        fi = rt->FieldIndex(FieldTok->Text);
        // Fields are only ever added to a type, so an index found stays
        // right for it; a type without a shared owner is not remembered.
        if (fi >= 0 && rt.use_count() > 0) {
            FieldTok->FieldRec = rt;
            FieldTok->FieldRecRaw = rt.get();
            FieldTok->FieldIndex = fi;
        }
    }
    // Covers a name that is not a field (-1) before the list is indexed.
    if (fi < 0 || fi >= rt->FieldCount)
        return nullptr;
    const TInterpreterRecField &f = rt->Fields[size_t(fi)];
    // A ranged field is written through its check.
    if (f.Ranged)
        return nullptr;
    switch (f.Typ) {
    case 0: case 12: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 11: case 256:
        Rec = static_cast<char *>(h->Rec);
        return &f;
    default:
        return nullptr;
    }
}

// Called with the point current. The tokens are only peeked at until the value is certain, so
// after a false return the general path starts from the same place.
bool TInterpreterExpression::ReadSlotField(const TInterpreterToken *NameTok, Variant &Value)
{
    // Only a field read as a whole: no arguments, index, member or
    // assignment after it.
    if (FBacked || !FPlainAdapters)
        return false;
    const TInterpreterToken &field = FParser->PeekTok();
    if (field.Kind != ttIdentifier)
        return false;
    const int32_t after = FParser->PeekAhead(2).Kind;
    if (after == ttLBracket || after == ttLBrack || after == ttPoint || after == ttColon)
        return false;
    const Variant *slot = LocalSlot(NameTok);
    char *rec = nullptr;
    const TInterpreterRecField *f = slot ? SlotField(*slot, &field, rec) : nullptr;
    if (!f)
        return false;
    bool handled = false;
    Variant v = InterpreterReadField(rec, *f, handled);
    // A record inside a record gets its type looked up on the general path.
    if (!handled || (v.IsCustom() && v.Type() == varRecord()))
        return false;
    // The first step goes to the field and the second past it, to the token Expression expects to
    // find current.
    NextToken();
    NextToken();
    Value = std::move(v);
    return true;
}

// Stores the values a called routine left in its var arguments back into the places they came
// from.
void TInterpreterExpression::UpdateVarParams()
{
    TInterpreterArgs *args = FCurrArgs;
    const int32_t n = args->Count;
    args->Obj = nullptr;
    args->ObjTyp = 0;
    if (!args->ObjRefHolder.IsEmpty())
        args->ObjRefHolder.Clear();
    // The block is passed on to SetValue, so the count is saved and set to 0; otherwise a plain
    // variable would be written as if it were indexed.
    args->Count = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!(args->Types[size_t(i)] & varVarFlag))
            continue;
        const QString &name = args->FVarNames[size_t(i)];
        // Copied out first, because the block it lies in is handed to the write as well.
        Variant v = args->Values[size_t(i)];
        if (!name.isEmpty())
            SetValue(name, v, *args);
        else if (args->FArgBeg[size_t(i)] >= 0)
            WritePlace(args->FArgBeg[size_t(i)], args->FArgEnd[size_t(i)], v);
    }
    // Prevents a later use of the same block from storing these values once more.
    args->FHasVars = false;
}

// The message quotes the argument as written: for a + 1 passed as a var argument it names 'a + 1'.
void TInterpreterExpression::RefusePlace(int32_t Beg, int32_t End)
{
    InterpreterErrorN(66, Beg, Source().mid(Beg, End - Beg).trimmed());
}

void TInterpreterExpression::WritePlace(int32_t Beg, int32_t End, const Variant &)
{
    // A bare evaluator has no statements to store with.
    RefusePlace(Beg, End);
}

// Asks in a fixed order: own adapter, the script's routines, shared adapter, then OnGetValue. The
// first that knows the name wins, and false means that none did.
bool TInterpreterExpression::GetValue(const QString &Identifier, Variant &Value, TInterpreterArgs &Args)
{
    // A plain name that neither adapter knew at this name generation is
    // not looked up there again.
    const TInterpreterToken *tok =
        !Args.Obj && FPlainAdapters && FLookupTok && &FLookupTok->Text == &Identifier ? FLookupTok : nullptr;
    const uint64_t generation = tok ? InterpreterNameGeneration() : 0;
    // A remembered miss holds for one evaluator and one name generation. It skips the adapters
    // only; the script's routines and OnGetValue are still asked.
    const bool missed = tok && tok->MissOwner == this && tok->MissGeneration == generation;
    if (!missed) {
        try {
            if (FAdapter->GetValue(this, Identifier, Value, Args))
                return true;
        } catch (std::exception &e) {
            // The position is recorded here, while the parser still stands at the failing name.
            UpdateExceptionPos(e, QString());
            throw;
        }
    }
    // The script's own routines come before the units' names and the
    // host's: a program's FindFirst hides the file search of SysUtils.
    if (!Args.Obj && OwnRoutine(Identifier, Value, Args))
        return true;
    if (!missed) {
        try {
            if (FSharedAdapter && FSharedAdapter != FAdapter.get() &&
                FSharedAdapter->GetValue(this, Identifier, Value, Args))
                return true;
        } catch (std::exception &e) {
            UpdateExceptionPos(e, QString());
            throw;
        }
        // The generation is compared again because the lookup itself may have changed the known
        // names. Names an adapter says it may know are not remembered as missed.
        if (tok && generation == InterpreterNameGeneration() && !FAdapter->MayKnowPlainName(Identifier) &&
            !(FSharedAdapter && FSharedAdapter->MayKnowPlainName(Identifier))) {
            tok->MissOwner = this;
            tok->MissGeneration = generation;
        }
    }
    bool done = false;
    if (OnGetValue)
        OnGetValue(this, Identifier, Value, Args, done);
    return done;
}

// Tries the own adapter, the shared one and then OnSetValue; false means that no one took the
// value.
bool TInterpreterExpression::SetValue(const QString &Identifier, const Variant &Value, TInterpreterArgs &Args)
{
    try {
        if (FAdapter->SetValue(this, Identifier, Value, Args))
            return true;
        if (FSharedAdapter && FSharedAdapter != FAdapter.get() &&
            FSharedAdapter->SetValue(this, Identifier, Value, Args))
            return true;
    } catch (EInterpreterError &e) {
        // An error not yet decorated is given the position of the current token; a decorated one
        // keeps its own.
        if (!e.FExceptionPos)
            e.FErrPos = PosBeg();
        throw;
    }
    bool done = false;
    if (OnSetValue)
        OnSetValue(this, Identifier, Value, Args, done);
    return done;
}

namespace {

// The position -1 is filled in when the error is decorated.
void CheckIndexCount(int32_t count, int32_t dims)
{
    if (count > dims)
        InterpreterError(172, -1);
    if (count < dims)
        InterpreterError(173, -1);
}

// Indexes into a script array: idx must hold arr->Dimension entries.
void ArrayRecIndexes(const TInterpreterArgs &Args, const TInterpreterArrayRec *arr, int32_t *idx)
{
    CheckIndexCount(Args.Count, arr->Dimension);
    for (int32_t k = 0; k < arr->Dimension; ++k)
        idx[k] = Args.Values[size_t(k)].AsInteger();
}

// Indexes into a variant array, each checked against its bounds.
QList<int32_t> VarArrayIndexes(const Variant &Variable, const TInterpreterArgs &Args)
{
    const int dims = VarArrayDimCount(Variable);
    CheckIndexCount(Args.Count, dims);
    QList<int32_t> idx;
    for (int k = 0; k < dims; ++k) {
        int32_t i = Args.Values[size_t(k)].AsInteger();
        // The bound functions count dimensions from 1, while k and the argument values count from
        // 0.
        if (i < VarArrayLowBound(Variable, k + 1) || i > VarArrayHighBound(Variable, k + 1))
            InterpreterError(171, -1);
        idx << i;
    }
    return idx;
}

} // namespace

// One body serves reading and writing, so both directions check indexes alike. It returns false
// without an index or when no adapter handles an object; a value that cannot be indexed raises
// error 176.
template <bool Write>
bool TInterpreterExpression::Element(std::conditional_t<Write, Variant, const Variant> &Variable,
                                     std::conditional_t<Write, const Variant, Variant> &Value, TInterpreterArgs &Args)
{
    if (Args.Count == 0)
        return false;
    const VarType vt = Variable.Type();
    if (vt == varString || vt == varUString || vt == varOleStr) {
        if (Args.Count > 1)
            InterpreterError(172, -1);
        const QString *s = Variable.StringPtr();
        int32_t i = Args.Values[0].AsInteger();
        // String indexes start at 1, so s[1] is character 0 of the QString. A string variant
        // without a text has no valid index.
        if (!s || i < 1 || i > s->size())
            throw ERangeError(QStringLiteral("Range check error"));
        if constexpr (Write) {
            QString changed = *s;
            // Just the first character of the new text is used: writing 'bz' to index 1 of 'cat'
            // gives 'bat'. An empty text stores a null character. The string type of the variable
            // is kept.
            QString text = VarToStr(Value);
            changed[i - 1] = text.isEmpty() ? QChar(u'\0') : text[0];
            Variable = Variant::FromString(changed, vt);
        } else {
            Value = Variant::FromString(QString(s->at(i - 1)), vt);
        }
        return true;
    }
    if (TInterpreterArrayRec *arr = V2Array(Variable)) {
        int32_t idx[10];
        ArrayRecIndexes(Args, arr, idx);
        if constexpr (Write)
            InterpreterArraySetElement(idx, Value, arr);
        else
            Value = InterpreterArrayGetElement(idx, arr);
        return true;
    }
    if (vt == varObject() || vt == varClass()) {
        auto byAdapter = [&](TInterpreterAdapter *adapter) {
            if constexpr (Write)
                return adapter->SetElement(this, Variable, Value, Args);
            else
                return adapter->GetElement(this, Variable, Value, Args);
        };
        return byAdapter(FAdapter.get()) || (FSharedAdapter != FAdapter.get() && byAdapter(FSharedAdapter));
    }
    if (Variable.IsArray()) {
        const QList<int32_t> idx = VarArrayIndexes(Variable, Args);
        if constexpr (Write)
            VarArrayPut(Variable, Value, idx);
        else
            Value = VarArrayGet(Variable, idx);
        return true;
    }
    InterpreterError(176, CurPos());
}

bool TInterpreterExpression::GetElement(const Variant &Variable, Variant &Value, TInterpreterArgs &Args)
{
    return Element<false>(Variable, Value, Args);
}

bool TInterpreterExpression::SetElement(Variant &Variable, const Variant &Value, TInterpreterArgs &Args)
{
    return Element<true>(Variable, Value, Args);
}

// Writes through a chain of indexes. For names[1][2] := 'x' the container is the string names[1];
// it is changed and returned, and the caller stores it as names[1]. An empty result means that the
// write is complete.
Variant TInterpreterExpression::WriteNested(std::vector<TNestedIndex> &Steps, const Variant &Value, int32_t Pos)
{
    // From the innermost container out: a script array, record or object
    // is shared with the value it was read from, so writing its element
    // is the whole write; a string or a variant array is a copy and goes
    // back into its own container.
    Variant value = Value;
    // Counts down to 0 inclusive, which an unsigned j allows because it is tested before it is
    // decreased.
    for (size_t j = Steps.size(); j-- > 0;) {
        TNestedIndex &step = Steps[j];
        TArgsScope scope(this, FCurrArgs, false);
        TInterpreterArgs &index = *scope.Block;
        index.Indexed = true;
        for (const Variant &v : step.Index)
            index.Values[size_t(index.Count++)] = v;
        if (!SetElement(step.Container, value, index))
            InterpreterError(176, Pos);
        if (!step.Container.IsString() && !step.Container.IsArray())
            return Variant();
        value = step.Container;
    }
    return value;
}

// Adds unit and line to an error once; a later call for the same error changes nothing, so the
// innermost place is kept. Without a unit name it returns false but has already fixed the
// position, and an outer level can supply the unit.
bool TInterpreterExpression::DecorateError(EInterpreterError &E, const QString &UnitName)
{
    if (E.FExceptionPos)
        return false;
    if (E.FErrPos == -1)
        E.FErrPos = CurPos();
    if (E.FErrUnitName.isEmpty())
        E.FErrUnitName = UnitName;
    if (E.FErrUnitName.isEmpty())
        return false;
    // CR LF, a lone CR and a lone LF each end a line.
    const QString &src = FParser->Source();
    int32_t line = 0;
    // A position behind the end of the source leaves the line at 0.
    if (E.FErrPos <= src.size()) {
        line = 1;
        for (int32_t i = 0; i < E.FErrPos; ++i) {
            QChar c = src[i];
            if (c == u'\r') {
                ++line;
                if (i + 1 < E.FErrPos && src[i + 1] == u'\n')
                    ++i;
            } else if (c == u'\n') {
                ++line;
            }
        }
    }
    E.FErrLine = line;
    E.SetMessage(DecoratedMessage(E.FErrUnitName, line, E.FErrMessage));
    E.FExceptionPos = true;
    return true;
}

// Copies the error into FLastError. An interpreter error is decorated itself and then copied; any
// other exception stays as it is, and FLastError alone carries the place.
void TInterpreterExpression::UpdateExceptionPos(std::exception &E, const QString &UnitName)
{
    if (auto *ie = dynamic_cast<EInterpreterError *>(&E)) {
        DecorateError(*ie, UnitName);
        FLastError->Assign(*ie);
        // Assign leaves out unit, line and flag, so they are copied here.
        FLastError->FErrUnitName = ie->FErrUnitName;
        FLastError->FErrLine = ie->FErrLine;
        FLastError->FExceptionPos = ie->FExceptionPos;
        return;
    }
    // A foreign exception may pass several levels on its way out; the first one recorded its
    // place, and that record is kept.
    if (FLastError->FExceptionPos)
        return;
    QString msg = ExceptionMessage(E);
    FLastError->FErrCode = 6;
    // Makes DecorateError take the current position, since such an exception has none of its own.
    FLastError->FErrPos = -1;
    FLastError->SetMessage(msg);
    FLastError->FErrMessage = msg;
    DecorateError(*FLastError, UnitName);
}

// Passes the setting to the evaluator's own adapter; the shared adapter is not changed.
void TInterpreterExpression::SetDisableExternalFunctions(bool Value)
{
    FDisableExternalFunctions = Value;
    FAdapter->SetDisableExternalFunctions(Value);
}

// Init comes first because it resets the parser, and Expression1 needs the first token to be
// current.
void TInterpreterExpression::Run()
{
    Init();
    NextToken();
    Expression1(FVResult);
}

// Calls by name alone, with no instance and no unit.
Variant TInterpreterExpression::CallFunction(const QString &FunctionName, TInterpreterArgs *Args,
                                             const QList<Variant> &Params)
{
    return CallFunctionEx(nullptr, QString(), FunctionName, Args, Params);
}

// At this level there are no routines to call, so each name is refused as undeclared.
Variant TInterpreterExpression::CallFunctionEx(TObject *, const QString &, const QString &FunctionName,
                                               TInterpreterArgs *, const QList<Variant> &)
{
    InterpreterErrorN(104, -1, FunctionName);
}
