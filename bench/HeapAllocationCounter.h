// A count of the heap allocations made by the whole benchmark process (every thread, the library's
// workers too), kept by the replaced global operator new of HeapAllocationCounter.cpp, which every
// benchmark program links: a benchmark reads it before and after a block of calls to print the
// allocations per call. While asked, it also counts the bytes held, for a benchmark's peak memory.
#pragma once

#include <cstdint>

namespace bench
{
// The operator new calls so far.
uint64_t HeapAllocations();

// The bytes that operator new gave out and operator delete has not taken back, counted only from
// StartCountingBytes to StopCountingBytes, and the most there were at any moment between them.
void StartCountingBytes();
void StopCountingBytes();
int64_t PeakLiveBytes();
} // namespace bench
