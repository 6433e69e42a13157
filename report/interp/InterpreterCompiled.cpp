// The compiled path's entry: the switch between it and the token
// interpreter, and the unit's compiled routines (compiled on first use,
// dropped when the script's routines change, run through the runner).
#include "report/interp/InterpreterCompiledParts.h"

namespace {

int GCompiledMode = -1; // -1: from the environment

} // namespace

bool InterpreterCompiledPathEnabled()
{
    if (GCompiledMode >= 0)
        return GCompiledMode == 1;
    // The variable is read once, on the first call with no override set, so later changes to it
    // have no effect in this process.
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
        // Runs nest when a script's function leads back into Exec: FRuns goes 1, 2, 1, 0, and the
        // inner end must free nothing, since the outer run may still be inside a retired routine.
        if (--C.FRuns == 0 && !C.FRetired.empty())
            C.FRetired.clear();
    }
    TRunScope(const TRunScope &) = delete;
    TRunScope &operator=(const TRunScope &) = delete;
    TInterpreterCompiledCode &C;
};

void TInterpreterCompiledCode::Retire(std::unique_ptr<TCompiledRoutine> Routine)
{
    // With no run in progress the routine is not stored, and the by-value parameter destroys it on
    // return.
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
    // Failed routines stay in the map with Ok false: five routines and a main block, four of them
    // compiled, give 5 + 1 - 4 = 2.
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
    // A failed compilation is remembered too and answers nullptr at once, with no new attempt
    // until the version changes or Clear runs.
    if (it != FRoutines.end())
        return it->second->Ok ? it->second.get() : nullptr;
    auto routine = std::make_unique<TCompiledRoutine>();
    routine->Desc = Desc;
    TCompiledRoutine *r = routine.get();
    // The entry goes in before compiling, so a nested Get for the same Desc would find it not yet
    // Ok instead of compiling it again. The map owns the routine through a pointer, so r survives
    // a rehash.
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
    // Must open before running: if a function the script calls leads to Clear, FMain is then
    // retired instead of destroyed under the runner.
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
    // Checked before any state is pushed, so that a refusal leaves the call intact for the token
    // interpreter.
    if (caller->Count != r->ParamCount || !TCompiledRunner::PlainArgs(*caller))
        return false;
    TRunScope run(*this);
    // Each of the three ways out below pops this state once. An exception gets its position before
    // the pop, and the bare throw keeps its original type.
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
