/*
 * Three atomics link the observer, which sees each reported size, with the functions that arm and
 * read it.
 */
#include "tests/support/LargestAllocation.h"

#include "tests/support/AllocationHook.h"

#include <atomic>

namespace
{
std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};
std::atomic<size_t> g_limit{0};

// Keeps the largest request while watching, and refuses one above the limit.
bool Record(size_t size)
{
    if (!g_watching.load(std::memory_order_relaxed))
    {
        return true;
    }
    size_t largest = g_largest.load(std::memory_order_relaxed);
    // A failed exchange reloads largest, so the loop also ends once another thread has stored a
    // size at least as big as this one.
    while (size > largest && !g_largest.compare_exchange_weak(largest, size, std::memory_order_relaxed))
    {
    }
    return size <= g_limit.load(std::memory_order_relaxed);
}

const bool g_observing = AllocationHook::SetObserver(Record);
}

namespace LargestAllocation
{
void Watch(size_t limit)
{
    g_largest = 0;
    g_limit = limit;
    g_watching = true;
}

size_t Stop()
{
    g_watching = false;
    return g_largest.load();
}
}
