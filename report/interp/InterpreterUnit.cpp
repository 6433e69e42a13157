/*
 * Reads script units and programs token by token, registers their declarations with FAdapter, and
 * runs routines and main blocks from the positions recorded then. Reading a routine skips its
 * body; ExecFunction later runs it compiled or goes back to that position and interprets it. Calls
 * come in through DirectCall, GetValue, OwnRoutine or CallFunctionEx, and their result travels in
 * FVResult. The methods share the current token (FTok, FTTyp), the read position, FCurUnitName and
 * FCurrArgs, so code that moves to another text or argument block has to put these back. The
 * program class adds a main block, which can run on declarations read earlier.
 */
#include "report/interp/InterpreterUnit.h"
#include "platform/core/ScopeGuard.h"

#include <utility>

DQ_IMPLEMENT_CLASS(TInterpreterUnit)
DQ_IMPLEMENT_CLASS(TInterpreterProgram)

TInterpreterUnit::TInterpreterUnit(TComponent *AOwner)
    : TInterpreterFunction(AOwner), FCompiledCode(std::make_unique<TInterpreterCompiledCode>(this))
{
}

TInterpreterUnit::~TInterpreterUnit() = default;

// Starts a fresh read. The section has to go back to usUnknown: with usInterface left from an
// earlier read, InterpretFunction would take a complete routine for a bare header and stop before
// its body.
void TInterpreterUnit::Init()
{
    TInterpreterFunction::Init();
    FAdapter->ClearSource();
    FUnitSection = usUnknown;
    FMainBlockFrom = -1;
    ++FSourceReads;
}

void TInterpreterUnit::SourceChanged()
{
    // New text: whatever was compiled from the old one is stale.
    FCompiled = false;
    // This is an offset into the old text, so RunReadProgram must not apply it to the new one.
    FMainBlockFrom = -1;
    FCompiledCode->Clear();
}

// Drops the pushed-back token and the current one, since both belong to the text being left. The
// position is the caller's matter: a new text is followed by NextToken, or by SetCurPos first, and
// a return to the old text by PopState, after the source is back.
void TInterpreterUnit::SwitchSource(const QString &Text)
{
    FParser->SetSource(Text);
    FBacked = false;
    FTok = &FEmptyToken;
}

// The adder holds this, so it must not outlive the unit. It also reorders the arguments, because
// AddSrcVar takes the type name and code ahead of the value.
TInterpreterAddVar TInterpreterUnit::UnitVarAdder()
{
    return [this](const QString &UnitName, const QString &Identifier, const TDataTypeRef &DataType,
                  const Variant &Value, VarType TypeCode, const QString &TypeName) {
        FAdapter->AddSrcVar(UnitName, Identifier, TypeName, TypeCode, Value, DataType);
    };
}

// FCompiled goes true at the very end, so a text that fails to read stays uncompiled and
// CallFunctionEx will try it again. Only a text that opens with the word unit is accepted.
void TInterpreterUnit::Compile()
{
    FCompiled = false;
    Init();
    try {
        NextToken();
        if (FTTyp != ttUnit)
            ErrorExpected(QStringLiteral("'unit'"));
        InterpretUnit();
    } catch (std::exception &e) {
        UpdateExceptionPos(e, FCurUnitName);
        throw;
    }
    FCompiled = true;
}

// The first token decides what the text is: begin or var opens a nameless body that runs at once,
// a routine is merely declared, a unit is read and its main is run, and anything else is evaluated
// as an expression into FVResult. The text 2 + 3, for example, leaves 5 there.
void TInterpreterUnit::Run()
{
    FCompiled = false;
    Init();
    NextToken();
    switch (FTTyp) {
    case ttBegin:
    case ttVar:
        InFunction(nullptr);
        break;
    case ttProcedure:
    case ttFunction:
        try {
            InterpretFunction();
        } catch (std::exception &e) {
            UpdateExceptionPos(e, FCurUnitName);
            throw;
        }
        break;
    case ttUnit: {
        try {
            InterpretUnit();
        } catch (std::exception &e) {
            UpdateExceptionPos(e, FCurUnitName);
            throw;
        }
        // Set before main runs: a CallFunctionEx made during the run would otherwise find the unit
        // uncompiled and read the whole text again, clearing the declarations in use.
        FCompiled = true;
        TInterpreterFunctionDesc *main = FAdapter->FindFunDesc(FCurUnitName, QStringLiteral("main"));
        if (!main)
            InterpreterError(55, -1);
        // main starts without arguments, whatever the block held before.
        FCurrArgs->Clear();
        ExecFunction(main);
        break;
    }
    default:
        Expression1(FVResult);
        break;
    }
    FCompiled = true;
}

// A script routine's call whose arguments are compiled integer expressions.
struct TInterpreterCallShape
{
    // A call with more arguments is marked with state 2 in CallShape and goes the general way.
    static constexpr int MaxArgs = 8;
    int Count = 0;
    std::array<const TInterpreterToken *, MaxArgs> Args{}; // each argument's first token
    const TInterpreterToken *After = nullptr;                // the token after ')'
    size_t AfterIndex = 0;                                   // the cache index after that one
};

// Walks the cached tokens from just after '(' without moving the reader or evaluating anything.
// State 1 means the shape is stored on the name token, 2 that this call will never have one, and a
// null result with the state still 0 that a later call may try again. For F(a, b + 1); the shape
// has Count 2, Args at a and b, and After at the semicolon.
const TInterpreterCallShape *TInterpreterUnit::CallShape(const TInterpreterToken *NameTok)
{
    auto shape = std::make_shared<TInterpreterCallShape>();
    size_t index = FParser->Index();
    const TInterpreterToken *t = FParser->TokenAt(index);
    if (!t)
        return nullptr;
    // F() has no arguments; stepping over ')' brings index to the token after the call, where the
    // loop below also leaves it.
    if (t->Kind == ttRBracket) {
        ++index;
    } else {
        for (;;) {
            if (t->IntExprState == 0)
                return nullptr; // not worked out yet
            // State 0 was handled above, so here the argument is known not to be a compiled
            // integer expression, or the table of MaxArgs entries is full.
            if (t->IntExprState != 1 || shape->Count == TInterpreterCallShape::MaxArgs) {
                NameTok->CallShapeState = 2;
                return nullptr;
            }
            const TInterpreterIntExpr &x = *t->IntExpr;
            shape->Args[size_t(shape->Count++)] = t;
            // EndIndex lies one past the closing token. The same index therefore finds the next
            // argument after a comma and the After token after ')'.
            index = x.EndIndex;
            if (x.End->Kind == ttRBracket)
                break;
            t = x.End->Kind == ttComma ? FParser->TokenAt(index) : nullptr;
            if (!t) {
                NameTok->CallShapeState = 2;
                return nullptr;
            }
        }
    }
    // A token not cached yet leaves the state at 0, so the shape is tried again on a later call.
    const TInterpreterToken *after = FParser->TokenAt(index);
    if (!after)
        return nullptr;
    // An index, member or assignment after the call is the general path's.
    if (after->Kind == ttEmpty || after->Kind == ttLBrack || after->Kind == ttPoint || after->Kind == ttColon) {
        NameTok->CallShapeState = 2;
        return nullptr;
    }
    shape->After = after;
    shape->AfterIndex = index + 1;
    // The name token now owns the shape; the pointer returned is borrowed from it.
    NameTok->CallShape = std::move(shape);
    NameTok->CallShapeState = 1;
    return NameTok->CallShape.get();
}

// Calls a script routine without reading the argument text again. Each false return comes before
// Resume, so the read position has not moved and the general path can handle the call from the
// start, though slots in args->Values may already be overwritten.
bool TInterpreterUnit::DirectCall(const TInterpreterToken *NameTok, int32_t NameBeg, Variant &Value)
{
    // Only where the general path comes to a script routine: no local of
    // the name, neither adapter knowing it (the miss remembered at the
    // present name generation), no host hook.
    if (NameTok->CallShapeState > 1 || !FPlainAdapters || OnGetValue || FBacked || !NameTok->Cached ||
        !FTok->Cached || !FParser->Synced() || CurPos() != FTok->End)
        return false;
    if (NameTok->MissOwner != this || NameTok->MissGeneration != InterpreterNameGeneration())
        return false;
    if (FFunctionContext && TokenLocal(NameTok))
        return false;
    const TInterpreterCallShape *shape = NameTok->CallShapeState ? NameTok->CallShape.get() : CallShape(NameTok);
    if (!shape)
        return false;
    // The routine the name finds from this unit, remembered per function
    // list; one with var parameters or another count is the general path's.
    if (NameTok->CallOwner != this || NameTok->CallVersion != FAdapter->SrcFunVersion() ||
        NameTok->CallUnit.constData() != FCurUnitName.constData() || NameTok->CallUnit.size() != FCurUnitName.size()) {
        // The unit names above are compared by buffer address and size, not by characters.
        // CallUnit shares the buffer and so keeps it alive, which stops its address from being
        // reused for another name; two equal names in different buffers merely cost one more
        // lookup.
        TInterpreterFunctionDesc *desc = FAdapter->FindFunDesc(FCurUnitName, NameTok->Text);
        // Arguments are evaluated here as plain integer values, so there is no variable to write
        // back to: one varVarFlag parameter rules the routine out, as does a differing count.
        if (desc && desc->FParamCount != shape->Count)
            desc = nullptr;
        for (int i = 0; desc && i < shape->Count; ++i)
            if (desc->FParamTypes[size_t(i)] & varVarFlag)
                desc = nullptr;
        NameTok->CallOwner = this;
        NameTok->CallVersion = FAdapter->SrcFunVersion();
        NameTok->CallUnit = FCurUnitName;
        // A null is remembered as well, so an unsuitable routine is not looked up again until the
        // owner, function list or unit changes.
        NameTok->CallDesc = desc;
    }
    TInterpreterFunctionDesc *desc = NameTok->CallDesc;
    if (!desc)
        return false;
    // The arguments, nothing run yet.
    TInterpreterArgs *args = FCurrArgs;
    for (int i = 0; i < shape->Count; ++i) {
        const TInterpreterToken *a = shape->Args[size_t(i)];
        // The state is checked again because the shape may stem from an earlier call. A failure at
        // the second argument still returns with no routine started.
        if (a->IntExprState != 1 || !EvalIntExpr(*a->IntExpr, args->Values[size_t(i)]))
            return false;
    }
    // From here as GetValueAfterName and GetValue, with the read position
    // after ')' where they run the call.
    FParser->Resume(shape->After->End, shape->AfterIndex);
    // The reader now stands as if After had just been read, with ')' as the token before it.
    // ExecFunction saves this position, so the caller continues behind the call.
    FTok = shape->After;
    FTTyp = FTok->Kind;
    FPrevTTyp = ttRBracket;
    const int32_t k = FTTyp;
    args->Clear();
    args->Count = shape->Count;
    // The token after ')' shows whether the result is wanted. In G(F(1), 2) a comma follows the
    // inner call, so HasResult is true; where no such token follows, args->Assignment decides.
    args->HasResult = (k >= ttNot && k <= ttLessEqual) || k == ttRBracket || k == ttComma || k == ttPoint ||
                      args->Assignment;
    if (!Value.IsEmpty())
        Value.Clear();
    FLookupTok = NameTok;
    TInterpreterAdapter::CheckArgs(*args, TParamCount(desc->FParamCount), desc->FParamTypes);
    ExecFunction(desc);
    // Running the routine may leave FCurrArgs at another block; the steps below and the caller
    // need this one.
    FCurrArgs = args;
    Value = FVResult;
    CheckRecordType(Value, NameBeg);
    if (args->FHasVars)
        UpdateVarParams();
    // The block serves further calls, so it must not carry this call's object or count into them.
    args->Obj = nullptr;
    args->ObjTyp = 0;
    if (!args->ObjRefHolder.IsEmpty())
        args->ObjRefHolder.Clear();
    args->Count = 0;
    return true;
}

bool TInterpreterUnit::IsScriptFunction(const QString &Name)
{
    return FAdapter->FindFunDesc(FCurUnitName, Name) != nullptr;
}

// True for a procedure or a routine with parameters, that is, where the bare name cannot be read
// as a value. A result type of 0 marks a procedure; ReadFunctionHeader makes sure a function never
// keeps 0.
bool TInterpreterUnit::IsScriptRoutineOnly(const QString &Name)
{
    const TInterpreterFunctionDesc *desc = FAdapter->FindFunDesc(FCurUnitName, Name);
    return desc && (desc->FResTyp == 0 || desc->FParamCount > 0);
}

// Searches the script routines alone, without the lookups GetValue makes first. On false, Value
// and Args are untouched.
bool TInterpreterUnit::OwnRoutine(const QString &Identifier, Variant &Value, TInterpreterArgs &Args)
{
    TInterpreterFunctionDesc *desc = FAdapter->FindFunDesc(FCurUnitName, Identifier);
    if (!desc)
        return false;
    CallRoutine(desc, Value, Args);
    return true;
}

// The inherited lookup goes first, so a name it knows wins over a script routine of the same name.
// After that a bare name is searched from the current unit.
bool TInterpreterUnit::GetValue(const QString &Identifier, Variant &Value, TInterpreterArgs &Args)
{
    if (TInterpreterFunction::GetValue(Identifier, Value, Args))
        return true;
    TInterpreterFunctionDesc *desc = nullptr;
    if (!Args.Obj) {
        desc = FAdapter->FindFunDesc(FCurUnitName, Identifier);
    } else if (Args.ObjTyp == varObject()) {
        // In Unit1.Foo the object is the unit itself, so Foo is searched from that unit. With
        // another kind of object desc stays null and the name counts as not found.
        if (auto *unit = dynamic_cast<TInterpreterSrcUnit *>(Args.Obj))
            desc = FAdapter->FindFunDesc(unit->Identifier, Identifier);
    }
    if (!desc)
        return false;
    CallRoutine(desc, Value, Args);
    return true;
}

// Makes Args the current block while the routine runs and restores the caller's block on both ways
// out. CheckArgs comes before the switch, so arguments it rejects leave FCurrArgs alone.
void TInterpreterUnit::CallRoutine(TInterpreterFunctionDesc *desc, Variant &Value, TInterpreterArgs &Args)
{
    TInterpreterAdapter::CheckArgs(Args, TParamCount(desc->FParamCount), desc->FParamTypes);
    TInterpreterArgs *saved = FCurrArgs;
    FCurrArgs = &Args;
    try {
        ExecFunction(desc);
    } catch (...) {
        FCurrArgs = saved;
        throw;
    }
    FCurrArgs = saved;
    // FVResult is shared by all calls, so the result is taken over before another routine can
    // replace it.
    Value = FVResult;
}

// Runs a routine with the arguments in FCurrArgs and leaves its result in FVResult. If Exec
// returns false, the body is interpreted from the source, which may mean moving to the text of
// another unit and back.
void TInterpreterUnit::ExecFunction(TInterpreterFunctionDesc *Desc)
{
    // A routine of the present unit runs compiled where it compiles.
    if (FFastLocals && FPlainAdapters && InterpreterCompiledPathEnabled() &&
        TScriptNameEqual()(Desc->FUnitName, FCurUnitName) && FCompiledCode->Exec(Desc))
        return;
    // The state is saved while the caller's text is still current, so on the way out the source
    // must be back in place before PopState.
    PushState();
    FAllowAssignment = true;
    const bool switched = !TScriptNameEqual()(Desc->FUnitName, FCurUnitName);
    QString savedUnit, savedSource;
    if (switched) {
        savedUnit = FCurUnitName;
        savedSource = Source();
    }
    try {
        if (switched) {
            FCurUnitName = Desc->FUnitName;
            QString src;
            FAdapter->CurUnitChanged(FCurUnitName, src);
            SwitchSource(src);
        }
        // FPosBeg is an offset into the routine's own unit and means nothing until that unit's
        // text is set. It lies just behind the header's semicolon, so the next token begins the
        // local declarations or the body.
        SetCurPos(Desc->FPosBeg);
        NextToken();
        InFunction(Desc);
    } catch (std::exception &e) {
        // Must come before the unit name is put back, or the error would be reported in the
        // caller's unit.
        UpdateExceptionPos(e, FCurUnitName);
        if (switched) {
            FCurUnitName = savedUnit;
            SwitchSource(savedSource);
        }
        PopState();
        throw;
    }
    if (switched) {
        FCurUnitName = savedUnit;
        SwitchSource(savedSource);
    }
    PopState();
}

// The host's way into a script routine. Arguments come either as a ready block in Args or as plain
// values in Params, which is ignored when Args is given. Instance and argument block are restored
// whether the call returns or throws.
Variant TInterpreterUnit::CallFunctionEx(TObject *Instance, const QString &UnitName, const QString &FunctionName,
                                         TInterpreterArgs *Args, const QList<Variant> &Params)
{
    // The first call after a change of text compiles it.
    if (!FCompiled)
        Compile();
    // A routine runs: the unit variables need not be as declared any more.
    FMainBlockFrom = -1;
    TObject *savedInstance = FCurInstance;
    FCurInstance = Instance;
    TInterpreterArgs *savedArgs = FCurrArgs;
    try {
        TInterpreterFunctionDesc *desc = FAdapter->FindFunDesc(UnitName, FunctionName);
        if (!desc)
            InterpreterErrorN(104, -1, FunctionName);
        if (Args) {
            FCurrArgs = Args;
        } else {
            // This block lives until the end of the branch, so the routine has to run inside it.
            // That is why the call sequence appears here and again below for a block the caller
            // supplied.
            TArgsScope scope(this, FCurrArgs, false);
            for (const Variant &p : Params) {
                // Tested before the slot is written, as Values has no room past
                // MaxInterpreterArgs.
                if (scope.Block->Count >= MaxInterpreterArgs)
                    InterpreterError(181, -1);
                scope.Block->Values[size_t(scope.Block->Count)] = p;
                // A host value stems from no script variable and has no place in the script text,
                // hence the empty name and the positions of -1.
                scope.Block->FVarNames[size_t(scope.Block->Count)].clear();
                scope.Block->SetArgText(scope.Block->Count, -1, -1);
                ++scope.Block->Count;
            }
            FCurrArgs = scope.Block;
            TInterpreterAdapter::CheckArgs(*FCurrArgs, TParamCount(desc->FParamCount), desc->FParamTypes);
            // A break, continue or error left from an earlier run must not affect this one.
            FBreak = false;
            FContinue = false;
            FLastError->Clear();
            ExecFunction(desc);
            // FCurrArgs leaves the temporary block before the scope ends and takes that block
            // away.
            FCurrArgs = savedArgs;
            FCurInstance = savedInstance;
            return FVResult;
        }
        TInterpreterAdapter::CheckArgs(*FCurrArgs, TParamCount(desc->FParamCount), desc->FParamTypes);
        FBreak = false;
        FContinue = false;
        FLastError->Clear();
        ExecFunction(desc);
    } catch (...) {
        FCurrArgs = savedArgs;
        FCurInstance = savedInstance;
        throw;
    }
    FCurrArgs = savedArgs;
    FCurInstance = savedInstance;
    return FVResult;
}

bool TInterpreterUnit::FunctionExists(const QString &UnitName, const QString &FunctionName)
{
    return FAdapter->FindFunDesc(UnitName, FunctionName) != nullptr;
}

// Without a handler, or with one that does not set done, the result is false and ReadUnit raises
// error 56.
bool TInterpreterUnit::GetUnitSource(const QString &UnitName, QString &Source)
{
    bool done = false;
    if (OnGetUnitSource)
        OnGetUnitSource(UnitName, Source, done);
    return done;
}

// Reads one declaration. True means it was consumed and the token after it is current; false means
// the token opens no declaration and is still current, so the caller decides whether it is end,
// begin or an error. The branches differ in their NextToken calls because InterpretConst and
// InterpretVar already stop one token past their part, while the others stop on its last token.
bool TInterpreterUnit::InterpretDeclaration(QString &UsesList)
{
    switch (FTTyp) {
    case ttUses:
        InterpretUses(UsesList);
        NextToken();
        return true;
    case ttInterface:
        FUnitSection = usInterface;
        NextToken();
        return true;
    case ttImplementation:
        FUnitSection = usImplementation;
        NextToken();
        return true;
    case ttConst:
        NextToken();
        InterpretConst(UnitVarAdder());
        return true;
    case ttVar:
        NextToken();
        InterpretVar(UnitVarAdder());
        return true;
    case ttType:
        InterpretType();
        NextToken();
        return true;
    case ttProcedure:
    case ttFunction:
        InterpretFunction();
        // InterpretFunction ends on the semicolon after the header, the external clause or the
        // body.
        if (FTTyp != ttSemicolon)
            ErrorExpected(QStringLiteral("';'"));
        NextToken();
        return true;
    default:
        return false;
    }
}

// Expects unit as the current token and reads up to the closing "end.". The unit is registered
// with its source last, once its declarations have been read without error.
void TInterpreterUnit::InterpretUnit()
{
    NextToken();
    if (FTTyp != ttIdentifier)
        ErrorExpected(LoadStr2(302));
    FCurUnitName = FTok->Text;
    NextToken();
    if (FTTyp != ttSemicolon)
        ErrorExpected(QStringLiteral("';'"));
    QString usesList;
    NextToken();
    for (;;) {
        if (InterpretDeclaration(usesList))
            continue;
        switch (FTTyp) {
        // There is no break here: the case counts on ErrorExpected leaving by an exception.
        case ttEmpty: ErrorExpected(QStringLiteral("'end'"));
        case ttEnd:
            NextToken();
            if (FTTyp != ttPoint)
                ErrorExpected(QStringLiteral("'.'"));
            FAdapter->AddSrcUnit(FCurUnitName, Source(), usesList);
            return;
        default: ErrorExpected(LoadStr2(303));
        }
    }
}

// Each unit is read as soon as its name is met, so its declarations are known before the rest of
// this text is. For uses A, B in 'b.pas'; the list becomes "A,B".
void TInterpreterUnit::InterpretUses(QString &UsesList)
{
    QStringList names;
    for (;;) {
        NextToken();
        if (FTTyp != ttIdentifier && FTTyp != ttString)
            ErrorExpected(LoadStr2(302));
        const QString name = FTTyp == ttString ? FTok->Value : FTok->Text;
        names << name;
        UsesList = names.join(u',');
        ReadUnit(name);
        NextToken();
        if (FTTyp == ttIn) {
            // Two steps: the first reaches the file name after in, which is not used, the second
            // the comma or semicolon behind it.
            NextToken();
            NextToken();
        }
        if (FTTyp == ttSemicolon)
            return;
        if (FTTyp != ttComma)
            ErrorExpected(QStringLiteral("','"));
    }
}

void TInterpreterUnit::ReadUnit(const QString &Name)
{
    if (FAdapter->UnitExists(Name) || FSharedAdapter->UnitExists(Name))
        return;
    // Registers the using unit with an empty source before the other is read, which ends circular
    // use. If A uses B and B uses A, reading B finds A already present and returns above.
    // InterpretUnit registers A with its real source later.
    FAdapter->AddSrcUnit(FCurUnitName, QString(), QString());
    const QString savedUnit = FCurUnitName;
    const QString savedSource = Source();
    const int32_t namePos = PosBeg();
    PushState();
    try {
        QString src;
        if (!GetUnitSource(Name, src))
            InterpreterErrorN(56, namePos, Name);
        FCurUnitName = Name;
        SwitchSource(src);
        NextToken();
        if (FTTyp != ttUnit)
            ErrorExpected(QStringLiteral("'unit'"));
        InterpretUnit();
    } catch (std::exception &e) {
        // Until FCurUnitName changes, the error concerns the uses clause and the reader of that
        // text adds its position. After the change it lies in the unit being read and is marked
        // with that name.
        if (!SameName(FCurUnitName, savedUnit))
            UpdateExceptionPos(e, Name);
        FCurUnitName = savedUnit;
        SwitchSource(savedSource);
        PopState();
        throw;
    }
    FCurUnitName = savedUnit;
    SwitchSource(savedSource);
    PopState();
}

// Takes a class or a record and ends on the semicolon behind it, which InterpretDeclaration then
// steps over.
void TInterpreterUnit::InterpretType()
{
    NextToken();
    if (FTTyp != ttIdentifier)
        ErrorExpected(LoadStr2(302));
    const QString name = FTok->Text;
    NextToken();
    if (FTTyp != ttEqual)
        ErrorExpected(QStringLiteral("'='"));
    NextToken();
    if (FTTyp == ttClass)
        InterpretClass(name);
    else if (FTTyp == ttRecord)
        InterpretRecord(name);
    else
        ErrorExpected(LoadStr2(305));
}

// Collects the fields of a class in its FClassFields. A parent in brackets is required, but its
// name is checked for being an identifier and not kept.
void TInterpreterUnit::InterpretClass(const QString &Name)
{
    auto cls = std::make_shared<TInterpreterClass>(FCurUnitName, Name);
    NextToken();
    if (FTTyp != ttLBracket)
        ErrorExpected(QStringLiteral("'('"));
    NextToken();
    if (FTTyp != ttIdentifier)
        ErrorExpected(LoadStr2(302));
    NextToken();
    if (FTTyp != ttRBracket)
        ErrorExpected(QStringLiteral("')'"));
    NextToken();
    TInterpreterVarList &fields = cls->FClassFields;
    auto add = [&fields](const QString &UnitName, const QString &Identifier, const TDataTypeRef &DataType,
                         const Variant &Value, VarType TypeCode, const QString &TypeName) {
        fields.AddVar(UnitName, Identifier, TypeName, TypeCode, Value, DataType);
    };
    for (;;) {
        if (FTTyp == ttIdentifier) {
            InterpretVar(add);
        } else if (FTTyp == ttProcedure || FTTyp == ttFunction) {
            // Method headers are read to get past them and then dropped. A method becomes known
            // when its body is read, through the class name in front of its own.
            TInterpreterFunctionDesc discard;
            ReadFunctionHeader(discard);
            NextToken();
        } else if (FTTyp == ttPublic || FTTyp == ttPrivate || FTTyp == ttProtected || FTTyp == ttPublished) {
            NextToken();
        } else if (FTTyp == ttEnd) {
            break;
        } else if (FTTyp == ttEmpty) {
            ErrorExpected(QStringLiteral("'end'"));
        } else {
            ErrorExpected(LoadStr2(303));
        }
    }
    NextToken();
    if (FTTyp != ttSemicolon)
        ErrorExpected(QStringLiteral("';'"));
    // Ownership passes to the adapter here, after the last use of fields, which refers into the
    // class.
    FAdapter->AddSrcClass(std::move(cls));
}

void TInterpreterUnit::InterpretRecord(const QString &Name)
{
    auto rec = std::make_shared<TInterpreterRecord>(FCurUnitName, Name);
    NextToken();
    // An empty record has no field to read. Otherwise a single InterpretVar call has to take all
    // the fields, since end must follow it.
    if (FTTyp == ttIdentifier)
        InterpretVar([&rec](const QString &UnitName, const QString &Identifier, const TDataTypeRef &DataType,
                            const Variant &Value, VarType TypeCode, const QString &TypeName) {
            rec->AddField(UnitName, Identifier, DataType, Value, TypeCode, TypeName);
        });
    if (FTTyp != ttEnd)
        ErrorExpected(QStringLiteral("'end'"));
    NextToken();
    if (FTTyp != ttSemicolon)
        ErrorExpected(QStringLiteral("';'"));
    FAdapter->AddRecord(std::move(rec));
}

// Starts on procedure or function and ends on the closing semicolon without passing it, since
// InterpretFunction needs that token. For function TForm1.Sum(a: Integer): Integer; the class
// identifier is TForm1, the identifier Sum and the parameter count 1.
void TInterpreterUnit::ReadFunctionHeader(TInterpreterFunctionDesc &Desc)
{
    const bool isFunction = FTTyp == ttFunction;
    NextToken();
    if (FTTyp != ttIdentifier)
        ErrorExpected(LoadStr2(302));
    Desc.FUnitName = FCurUnitName;
    Desc.FIdentifier = FTok->Text;
    NextToken();
    if (FTTyp == ttPoint) {
        // The name read first turns out to be the class; the routine's own name follows the point.
        Desc.FClassIdentifier = Desc.FIdentifier;
        NextToken();
        if (FTTyp != ttIdentifier)
            ErrorExpected(LoadStr2(302));
        Desc.FIdentifier = FTok->Text;
        NextToken();
    }
    Desc.FResTyp = 0;
    Desc.FParamCount = 0;
    if (FTTyp == ttLBracket) {
        ReadParams(Desc);
        NextToken();
    }
    if (isFunction) {
        if (FTTyp != ttColon)
            ErrorExpected(QStringLiteral("':'"));
        NextToken();
        if (FTTyp != ttIdentifier)
            ErrorExpected(LoadStr2(302));
        Desc.FResTypName = FTok->Text;
        ParseDataType(Desc.FResDataType);
        Desc.FResTyp = Desc.FResDataType->GetTyp();
        // 0 is how a procedure is told from a function, so a function whose type yields 0 gets
        // another code.
        if (Desc.FResTyp == 0)
            Desc.FResTyp = 12;
        NextToken();
    }
    if (FTTyp != ttSemicolon)
        ErrorExpected(QStringLiteral("';'"));
}

// Starts on '(' and ends on ')'. A var or const applies to its whole group: var a, b: Integer;
// const s: string fills three slots, the first two with varVarFlag and the third with
// varConstFlag.
void TInterpreterUnit::ReadParams(TInterpreterFunctionDesc &Desc)
{
    NextToken();
    if (FTTyp == ttRBracket)
        return;
    for (;;) {
        VarType flag = 0;
        if (FTTyp == ttVar) {
            flag = varVarFlag;
            NextToken();
        } else if (FTTyp == ttConst) {
            flag = varConstFlag;
            NextToken();
        }
        QStringList names;
        ReadIdentList(names);
        // Every group names its type.
        if (FTTyp != ttColon)
            ErrorExpected(QStringLiteral("':'"));
        NextToken();
        if (FTTyp != ttIdentifier)
            ErrorExpected(LoadStr2(302));
        const QString typeName = FTok->Text;
        NextToken();
        // Anything between the type name and the end of the group is passed over. The test for
        // ttEmpty keeps the loop from running on when the text ends first.
        while (FTTyp != ttSemicolon && FTTyp != ttRBracket) {
            if (FTTyp == ttEmpty)
                ErrorExpected(QStringLiteral("')'"));
            NextToken();
        }
        for (const QString &n : names) {
            // A declaration, not a call: the limit is named as record
            // fields name theirs.
            if (Desc.FParamCount >= MaxInterpreterArgs)
                InterpreterErrorN(2, PosBeg(), QStringLiteral("More than %1 formal parameters: %2").arg(MaxInterpreterArgs).arg(n));
            const size_t i = size_t(Desc.FParamCount++);
            Desc.FParamNames[i] = n;
            Desc.FParamTypeNames[i] = typeName;
            Desc.FParamTypes[i] = VarType(TypeName2VarTyp(typeName) | flag);
        }
        if (FTTyp == ttRBracket)
            return;
        NextToken();
    }
}

// Registers a routine in one of two ways, as an external function or as a script routine with the
// range of its body, or reads just its header in the interface section. The body is not
// interpreted here.
void TInterpreterUnit::InterpretFunction()
{
    TInterpreterFunctionDesc desc;
    ReadFunctionHeader(desc);
    // Kept because the token after the header must be read to look for external, and an interface
    // header then has to step back to this semicolon.
    const TInterpreterToken *semicolon = FTok;
    desc.FPosBeg = CurPos();
    NextToken();
    if (FTTyp == ttExternal) {
        NextToken();
        QString library;
        if (FTTyp == ttString) {
            library = FTok->Value;
        } else if (FTTyp == ttIdentifier) {
            const QString name = FTok->Text;
            FCurrArgs->Clear();
            Variant v;
            // The library may be named by an identifier, whose value is looked up while the
            // declaration is read, so it must already be known at this point.
            if (!GetValue(name, v, *FCurrArgs))
                InterpreterErrorN(104, PosBeg(), name);
            library = VarToStr(v);
        } else {
            ErrorExpected(LoadStr2(308));
        }
        NextToken();
        QString entry;
        // The two forms exclude each other: name fills entry and leaves index at -1, index leaves
        // entry empty.
        int32_t index = -1;
        if (FTTyp == ttIdentifier && SameName(FTok->Text, u"name")) {
            NextToken();
            if (FTTyp != ttString)
                ErrorExpected(LoadStr2(308));
            entry = FTok->Value;
        } else if (FTTyp == ttIdentifier && SameName(FTok->Text, u"index")) {
            NextToken();
            if (FTTyp != ttInteger)
                ErrorExpected(LoadStr2(306));
            index = SmallIntToken();
        } else {
            ErrorExpected(QStringLiteral("'name' or 'index'"));
        }
        FAdapter->AddExtFun(FCurUnitName, desc.FIdentifier, nullptr, library, entry, index,
                            TParamCount(desc.FParamCount), desc.FParamTypes, desc.FResTyp);
        NextToken();
        return;
    }
    // Only the header stands here, so searching for begin would run into a later routine. The
    // reader goes back to the semicolon InterpretDeclaration expects.
    if (FUnitSection == usInterface) {
        SetCurPos(desc.FPosBeg);
        FTok = semicolon;
        FTTyp = ttSemicolon;
        return;
    }
    // Local declarations are skipped up to begin, then the block to its end; InFunction meets both
    // when the routine runs.
    FindToken(ttBegin);
    SkipToEnd();
    FAdapter->AddSrcFun(FCurUnitName, desc.FIdentifier, desc.FClassIdentifier, desc.FPosBeg, CurPos(),
                        desc.FParamCount, desc.FParamTypes, desc.FParamTypeNames, desc.FParamNames, desc.FResTyp,
                        desc.FResTypName, desc.FResDataType);
}

// Reads a single declaration from a text of its own and then returns to the unit's source and
// position, also when reading fails. The routine is filed under the current unit name.
void TInterpreterUnit::DeclareExternalFunction(const QString &Declaration)
{
    const QString savedSource = Source();
    PushState();
    try {
        SwitchSource(Declaration);
        NextToken();
        if (FTTyp != ttFunction && FTTyp != ttProcedure)
            ErrorExpected(QStringLiteral("'function' or 'procedure'"));
        InterpretFunction();
    } catch (...) {
        SwitchSource(savedSource);
        PopState();
        throw;
    }
    SwitchSource(savedSource);
    PopState();
}

// ---------------------------------------------------------------------------

void TInterpreterProgramStrings::Changed()
{
    // While a batch of changes is open nothing is passed on; its end calls this again through
    // SetUpdateState, so many changed lines lead to one SetSource.
    if (UpdateCount() == 0 && FInterpreterProgram)
        FInterpreterProgram->SetSource(Text());
}

void TInterpreterProgramStrings::SetUpdateState(bool Updating)
{
    if (!Updating)
        Changed();
}

TInterpreterProgram::TInterpreterProgram(TComponent *AOwner)
    : TInterpreterUnit(AOwner), FPas(std::make_unique<TInterpreterProgramStrings>(this))
{
}

TInterpreterProgram::~TInterpreterProgram() = default;

void TInterpreterProgram::SetPas(TStrings *Lines)
{
    FPas->Assign(Lines);
}

void TInterpreterProgram::DoOnStatement()
{
    if (OnStatement)
        OnStatement(this);
}

// A text without the program heading is compiled as a unit. Otherwise Run does the reading, and
// FDeclarationsOnly makes it stop at begin; the scope guard clears the flag even if reading
// throws, so a later Run executes the main block.
void TInterpreterProgram::CompileProgram()
{
    if (!Source().startsWith(QStringLiteral("program "), Qt::CaseInsensitive)) {
        Compile();
        return;
    }
    FDeclarationsOnly = true;
    TScopeExit reset([this] { FDeclarationsOnly = false; });
    Run();
}

void TInterpreterProgram::Run()
{
    const QString &src = Source();
    if (!src.startsWith(QStringLiteral("program "), Qt::CaseInsensitive)) {
        TInterpreterUnit::Run();
        return;
    }
    // Uses declarations that CompileProgram has already read; on false the whole text is read from
    // the start.
    if (RunReadProgram())
        return;
    FCompiled = false;
    Init();
    try {
        QString usesList;
        NextToken();
        for (;;) {
            if (InterpretDeclaration(usesList))
                continue;
            switch (FTTyp) {
            case ttProgram:
                NextToken();
                FCurUnitName = FTok->Text;
                NextToken();
                if (FTTyp != ttSemicolon)
                    ErrorExpected(QStringLiteral("';'"));
                NextToken();
                break;
            case ttBegin:
                // As for a unit's main, this is set before the block runs, so that a
                // CallFunctionEx from within does not compile again.
                FCompiled = true;
                FAdapter->AddSrcUnit(FCurUnitName, Source(), usesList);
                if (FDeclarationsOnly) {
                    // The scan start of begin itself, so that RunReadProgram gets begin as its
                    // next token.
                    FMainBlockFrom = FTok->ScanFrom;
                    return;
                }
                RunMainBlock();
                return;
            // An end too many after a routine: what the program lacks
            // there is its main block, not an end.
            case ttEnd: ErrorExpected(QStringLiteral("'begin'"));
            default: ErrorExpected(QStringLiteral("'end'"));
            }
        }
    } catch (std::exception &e) {
        UpdateExceptionPos(e, FCurUnitName);
        throw;
    }
}

// Expects begin as the current token. Where the compiled form does not run, the block is
// interpreted and the closing point checked.
void TInterpreterProgram::RunMainBlock()
{
    if (FFastLocals && FPlainAdapters && InterpreterCompiledPathEnabled() && FCompiledCode->ExecMain())
        return;
    InterpretBlock();
    // exit ends the main block where it stands.
    if (FExit) {
        // Cleared so that it does not end the next run too. The reader stands in the middle of the
        // block, so there is no closing point to check.
        FExit = false;
        return;
    }
    if (FTTyp != ttPoint)
        ErrorExpected(QStringLiteral("'.'"));
}

// The declarations were read (CompileProgram) and nothing has run since:
// the main block runs on them. Reading the text again would only make the
// same routines and variables anew, and drop what was compiled from them.
bool TInterpreterProgram::RunReadProgram()
{
    // Taken once: the run changes the unit variables, so the next one must read the declarations
    // again to get their initial values.
    const int32_t from = std::exchange(FMainBlockFrom, -1);
    if (from < 0 || !FCompiled)
        return false;
    // A run's state as Init leaves it, the declarations kept.
    FVResult.Clear();
    // A run that ended in an exception may have left these pointing into the middle of a call.
    FCurrArgs = FArgs.get();
    FArgs->Clear();
    FLastError->Clear();
    FNesting = 0;
    FBreak = false;
    FContinue = false;
    FExit = false;
    FCurInstance = nullptr;
    SetCurPos(from);
    NextToken();
    // On false Run starts over with Init and a full read, so nothing done here has to be undone.
    if (FTTyp != ttBegin)
        return false;
    try {
        RunMainBlock();
    } catch (std::exception &e) {
        UpdateExceptionPos(e, FCurUnitName);
        throw;
    }
    return true;
}
