#pragma once
// What every benchmark program does first. The benchmarks time the programs' own operations,
// so they run on the heap the programs have: the same KeepImageBuffersOnHeap call the programs
// make first thing in main. They run from bench/ in the build folder, beside no module: the
// modules are taken from the build folder, where the programs have them.
#include <benchmark/benchmark.h>

#include <cstring>

#include "foundation/AllocatorTuning.h"
#include "foundation/ModuleLoader.h"
#include "tests/common/TestDirs.h"

inline void StartBenchmarkProgram()
{
    KeepImageBuffersOnHeap();
    ::benchmark::AddCustomContext("heap", "as the programs have it (KeepImageBuffersOnHeap)");
    SetModuleFolderForTest(TestBinaryDir());
}

// An argument "--no-huge-pages" is taken off and tunes the heap without them (its top asks for
// none), before StartBenchmarkProgram, to weigh that advice. True when it was there.
inline bool TakeNoHugePagesArgument(int& argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "--no-huge-pages") == 0) {
            KeepImageBuffersOnHeapWithoutHugePages();
            for (int j = i; j < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            return true;
        }
    return false;
}

// BENCHMARK_MAIN after StartBenchmarkProgram.
#define TAVIK_BENCHMARK_MAIN()                                               \
    int main(int argc, char** argv)                                          \
    {                                                                        \
        TakeNoHugePagesArgument(argc, argv);                                 \
        StartBenchmarkProgram();                                             \
        ::benchmark::Initialize(&argc, argv);                                \
        if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
        ::benchmark::RunSpecifiedBenchmarks();                               \
        ::benchmark::Shutdown();                                             \
        return 0;                                                            \
    }                                                                        \
    int main(int, char**)
