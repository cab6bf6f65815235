// What the benchmarks share: a library side and a raw side timed in alternating blocks of calls in
// one run (which one goes first alternates too), reported as medians over the blocks, since a
// single ratio on a loaded machine is noise; and the reading of their --name=N options.
//
// Every benchmark's source begins with a comment whose usage line names its options, among them
// --blocks=N, --calls=N and, for the system call counts of scripts/bench, --library-only=<cases>
// and --raw-only=<cases> (each case a|b|c, the cases of the comparisons in the order they print,
// then any case of the library alone); scripts/bench reads that line.
#pragma once

#include "bench/HeapAllocationCounter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <time.h>

namespace bench
{
// Microseconds of wall time and of the calling thread's CPU time, and heap allocations of the
// process.
struct STimes
{
    double wall = 0;
    double cpu = 0;
    double allocations = 0;
};

inline STimes Now()
{
    timespec cpu{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    const auto wall = std::chrono::steady_clock::now().time_since_epoch();
    return {std::chrono::duration<double, std::micro>(wall).count(), cpu.tv_sec * 1e6 + cpu.tv_nsec / 1e3,
            static_cast<double>(HeapAllocations())};
}

inline double Median(std::vector<double> values)
{
    if (values.empty())
    {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Times one block of calls: microseconds of wall and CPU time and heap allocations per call; false
// when a call failed.
template <class TCall>
bool TimeBlock(int calls, TCall call, STimes& perCall)
{
    const STimes start = Now();
    for (int i = 0; i < calls; ++i)
    {
        if (!call())
        {
            return false;
        }
    }
    const STimes end = Now();
    perCall = {(end.wall - start.wall) / calls, (end.cpu - start.cpu) / calls,
               (end.allocations - start.allocations) / calls};
    return true;
}

// The median wall time of one call of each side, in microseconds.
struct SMedianCalls
{
    double library = 0;
    double raw = 0;
};

// Runs the two sides' blocks in turn (each runner times one block into its STimes and answers
// whether every call succeeded) and prints both rates, their ratio, the added microseconds per
// call, the CPU time per call and the heap allocations per call (of the whole process, so the
// library's workers count too). The medians of the wall times go to medians when given.
template <class TLibraryBlock, class TRawBlock>
bool CompareInBlocks(const char* title, int blocks, int calls, TLibraryBlock runLibrary, TRawBlock runRaw,
                     SMedianCalls* medians = nullptr)
{
    std::vector<double> libraryWall;
    std::vector<double> rawWall;
    std::vector<double> libraryCpu;
    std::vector<double> rawCpu;
    std::vector<double> ratios;
    std::vector<double> added;
    std::vector<double> libraryAllocations;
    std::vector<double> rawAllocations;
    for (int block = 0; block < blocks; ++block)
    {
        STimes libraryTimes;
        STimes rawTimes;
        const bool ok = block % 2 == 0 ? runLibrary(libraryTimes) && runRaw(rawTimes)
                                       : runRaw(rawTimes) && runLibrary(libraryTimes);
        if (!ok)
        {
            std::printf("%s: a call failed in block %d\n", title, block);
            return false;
        }
        libraryWall.push_back(libraryTimes.wall);
        rawWall.push_back(rawTimes.wall);
        libraryCpu.push_back(libraryTimes.cpu);
        rawCpu.push_back(rawTimes.cpu);
        ratios.push_back(rawTimes.wall / libraryTimes.wall);
        added.push_back(libraryTimes.wall - rawTimes.wall);
        libraryAllocations.push_back(libraryTimes.allocations);
        rawAllocations.push_back(rawTimes.allocations);
    }
    std::printf("%s (%d blocks of %d calls, medians):\n", title, blocks, calls);
    std::printf("  library %.0f calls/s, raw client %.0f calls/s, ratio library/raw %.3f (blocks %.3f .. %.3f)\n",
                1e6 / Median(libraryWall), 1e6 / Median(rawWall), Median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    std::printf("  added %.1f us per call; calling thread's CPU per call: library %.1f us, raw %.1f us\n",
                Median(added), Median(libraryCpu), Median(rawCpu));
    std::printf("  heap allocations per call: library %.2f, raw %.2f\n", Median(libraryAllocations),
                Median(rawAllocations));
    if (medians != nullptr)
    {
        *medians = {Median(libraryWall), Median(rawWall)};
    }
    return true;
}

// The value of --name=value, or null.
inline const char* OptionValue(int argc, char** argv, const char* name)
{
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=')
        {
            return argv[i] + length + 1;
        }
    }
    return nullptr;
}

// Whether the flag --name is given.
inline bool HasFlag(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], name) == 0)
        {
            return true;
        }
    }
    return false;
}

// A count of at least 1 from --name=N, else the fallback.
inline int IntOption(int argc, char** argv, const char* name, int fallback)
{
    const char* value = OptionValue(argc, argv, name);
    return value != nullptr ? std::max(1, std::atoi(value)) : fallback;
}
} // namespace bench
