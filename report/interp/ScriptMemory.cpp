#include "report/interp/ScriptMemory.h"

#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "report/interp/InterpreterErrors.h"

namespace {

std::atomic<int64_t> Budget{ScriptMemoryDefaultBudget};
// Per thread: the size the outermost run began at (-1 outside a run), and
// the bytes noted since the last check.
thread_local int64_t RunBaseline = -1;
thread_local int64_t NotedSinceCheck = 0;
// The run's time limit in seconds and its end on the steady clock (0: none).
thread_local int RunTimeLimit = 0;
thread_local std::chrono::steady_clock::time_point RunDeadline{};
constexpr int64_t CheckEvery = int64_t(16) << 20;

} // namespace

void SetScriptMemoryBudget(int64_t Bytes) { Budget.store(Bytes, std::memory_order_relaxed); }

int64_t ScriptMemoryBudget() { return Budget.load(std::memory_order_relaxed); }

int64_t ProcessResidentBytes()
{
    // "size resident ..." in pages.
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    text[n] = '\0';
    long long size = 0, resident = 0;
    if (std::sscanf(text, "%lld %lld", &size, &resident) != 2)
        return 0;
    return int64_t(resident) * int64_t(::sysconf(_SC_PAGESIZE));
}

TScriptMemoryRun::TScriptMemoryRun() : FOuter(RunBaseline < 0)
{
    if (FOuter) {
        RunBaseline = ProcessResidentBytes();
        NotedSinceCheck = 0;
    }
}

TScriptMemoryRun::~TScriptMemoryRun()
{
    if (FOuter) {
        RunBaseline = -1;
        RunTimeLimit = 0;
    }
}

void SetScriptRunTimeLimit(int Seconds)
{
    RunTimeLimit = RunBaseline < 0 ? 0 : std::max(0, Seconds);
    RunDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(RunTimeLimit);
}

void CheckScriptMemory()
{
    NotedSinceCheck = 0;
    if (RunTimeLimit > 0 && std::chrono::steady_clock::now() >= RunDeadline)
        InterpreterErrorN(63, -1, QString::number(RunTimeLimit));
    const int64_t budget = ScriptMemoryBudget();
    if (RunBaseline < 0 || budget <= 0)
        return;
    if (ProcessResidentBytes() - RunBaseline > budget)
        InterpreterErrorN(64, -1, QString::number(budget >> 20));
}

void NoteScriptMemory(int64_t Bytes)
{
    if (RunBaseline < 0 || Bytes <= 0)
        return;
    NotedSinceCheck += Bytes;
    if (NotedSinceCheck >= CheckEvery)
        CheckScriptMemory();
}

int64_t ScriptMemoryGrowth()
{
    if (RunBaseline < 0)
        return 0;
    return ProcessResidentBytes() - RunBaseline;
}

void ReserveScriptMemory(int64_t Bytes)
{
    const int64_t budget = ScriptMemoryBudget();
    // One piece larger than the whole budget is refused outside a run too.
    if (budget > 0 && Bytes > budget)
        InterpreterErrorN(64, -1, QString::number(budget >> 20));
    if (RunBaseline < 0 || Bytes <= 0)
        return;
    // Small pieces only add up to the next check.
    if (Bytes >= (int64_t(1) << 20)) {
        if (RunTimeLimit > 0 && std::chrono::steady_clock::now() >= RunDeadline)
            InterpreterErrorN(63, -1, QString::number(RunTimeLimit));
        if (budget > 0 && ProcessResidentBytes() - RunBaseline > budget - Bytes)
            InterpreterErrorN(64, -1, QString::number(budget >> 20));
    }
    NoteScriptMemory(Bytes);
}
