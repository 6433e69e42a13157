#pragma once
// The start and end of a benchmark program's main: the offscreen platform
// unless QT_QPA_PLATFORM names another (before the application exists),
// and the benchmarks named on the command line (after its start-up).
#include <benchmark/benchmark.h>

#include <QtGlobal>

inline void DQBenchOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline int DQRunBenchmarks(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
