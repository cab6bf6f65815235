// A count of the heap allocations made by the whole benchmark process (every thread, the library's
// workers too), kept by the replaced global operator new of HeapAllocationCounter.cpp, which every
// benchmark program links: a benchmark reads it before and after a block of calls to print the
// allocations per call.
#pragma once

#include <cstdint>

namespace bench
{
// The operator new calls so far.
uint64_t HeapAllocations();
} // namespace bench
