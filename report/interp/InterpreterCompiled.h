#pragma once
// Routines compiled once into a tree whose names are resolved ahead of
// time: parameters, Result and locals to frame slots, unit variables to the
// unit's variables (re-checked cheaply when names change), calls of script
// routines to their descriptors. A routine holding anything the compiler
// does not take runs on the token interpreter as before; so does every
// routine while the switch below is off.
#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class TInterpreterUnit;
class TInterpreterFunctionDesc;
struct TCompiledRoutine;
struct TCompiledFrames;

// The compiled path is on unless DQ_SCRIPT_PATH is "token" (kept while both
// paths exist: the differential test runs scripts both ways, and the
// interpreter suite runs once more on the token path).
bool InterpreterCompiledPathEnabled();
// Overrides the environment for this process (tests); -1 returns to it.
void SetInterpreterCompiledPath(int Mode);

class TInterpreterCompiledCode
{
public:
    explicit TInterpreterCompiledCode(TInterpreterUnit *Owner);
    ~TInterpreterCompiledCode();

    // Runs the routine compiled when it compiles (the arguments in the
    // interpreter's current argument block, the result left in FVResult,
    // var parameters written back as the token interpreter writes them);
    // false, nothing run, when it is the token interpreter's.
    bool Exec(TInterpreterFunctionDesc *Desc);
    // Runs a program's main block compiled, the current token its 'begin'
    // (compiled on its first run, again once the text's routines change);
    // false, nothing run, when it is the token interpreter's.
    bool ExecMain();
    // How many routines (and main blocks) compiled and how many fell back
    // (tests, tools).
    int CompiledCount() const;
    int FallbackCount() const;
    // Drops what was compiled; what a run in progress uses stays alive
    // until the outermost run ends.
    void Clear();

private:
    friend struct TCompiledRunner;
    TCompiledRoutine *Get(TInterpreterFunctionDesc *Desc);
    // Routines dropped while a run is in progress (the host may change the
    // script's routines from a function the script calls, and a routine
    // of the old set may still be running) wait here for the runs to end.
    void Retire(std::unique_ptr<TCompiledRoutine> Routine);
    struct TRunScope;
    int FRuns = 0;
    std::vector<std::unique_ptr<TCompiledRoutine>> FRetired;
    TInterpreterUnit *FOwner;
    uint64_t FFunVersion = 0;
    std::unordered_map<const TInterpreterFunctionDesc *, std::unique_ptr<TCompiledRoutine>> FRoutines;
    std::unique_ptr<TCompiledRoutine> FMain;
    // The frames of the routines running, one block of slots per call.
    std::unique_ptr<TCompiledFrames> FFrames;
    const void *FMainTok = nullptr;
    uint64_t FMainVersion = 0;
};
