#pragma once
// The memory a script's run may take. While a run lasts (a report's build),
// the process may grow by at most the budget: what grows a process while
// its script runs is what the script's texts, lists, streams and arrays
// hold. The resident size is read now and then (the host's statement hook,
// and after every 16 MB of large texts and streams the script makes); a run
// past its budget stops with error 64 before the machine runs short.
#include <cstdint>

// 1 GB: no ordinary report comes near it.
constexpr int64_t ScriptMemoryDefaultBudget = int64_t(1) << 30;
// Bytes a run may grow the process by; 0 or less: no budget.
void SetScriptMemoryBudget(int64_t Bytes);
int64_t ScriptMemoryBudget();

// A script's run on this thread: the outermost one takes the process's
// size as it begins.
class TScriptMemoryRun
{
public:
    TScriptMemoryRun();
    ~TScriptMemoryRun();
    TScriptMemoryRun(const TScriptMemoryRun &) = delete;
    TScriptMemoryRun &operator=(const TScriptMemoryRun &) = delete;

private:
    bool FOuter;
};

// Seconds from now the run on this thread may take (0: no limit; the
// limit goes with the run). The checks below then also end a run past it
// with error 63: one statement that grows by large pieces (a list added to
// itself, arrays made longer) does not wait for the next statement's check.
void SetScriptRunTimeLimit(int Seconds);

// Error 64 when the run on this thread has spent its budget, error 63 when
// it is past its time; nothing outside a run.
void CheckScriptMemory();
// The script made Bytes of one text, list or stream: a check once such
// pieces add up to 16 MB since the last.
void NoteScriptMemory(int64_t Bytes);
// How much the process has grown since the run on this thread began; 0
// outside a run.
int64_t ScriptMemoryGrowth();
// The script is about to make Bytes in one piece (an array's elements, a
// list's lines): error 64 at once when that would pass the budget (a piece
// larger than the budget also outside a run), so that one call cannot take
// the machine's memory before the next check.
void ReserveScriptMemory(int64_t Bytes);
// The process's resident bytes; 0 when the system does not say.
int64_t ProcessResidentBytes();
