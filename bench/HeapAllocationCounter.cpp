/*
 * Replaces the global operator new and delete of the program it is linked into, so that
 * allocations can be counted. Each form of new goes through Allocate or AllocateAligned, which
 * raise the count and pass the block to Counted; each form of delete ends in Release. The counters
 * are atomics because any thread may allocate. Byte totals move only while g_countingBytes is set,
 * whereas the allocation count runs on and is never reset, so callers subtract two readings.
 */
#include "bench/HeapAllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace
{
std::atomic<uint64_t> g_allocations{0};
std::atomic<bool> g_countingBytes{false};
// Signed, because a block handed out before counting began may be freed during it: freeing 64 such
// bytes first leaves -64.
std::atomic<int64_t> g_liveBytes{0};
std::atomic<int64_t> g_peakBytes{0};

void* Counted(void* memory)
{
    if (memory != nullptr && g_countingBytes.load(std::memory_order_relaxed))
    {
        // The allocator's own size is added, not the requested one, since Release can ask for the
        // same figure again from the pointer alone.
        const int64_t live = g_liveBytes += static_cast<int64_t>(malloc_usable_size(memory));
        int64_t peak = g_peakBytes.load();
        // A failed exchange reloads peak. With live 300 and peak 200, another thread storing 350
        // makes the exchange fail, and the loop ends with 350 kept.
        while (live > peak && !g_peakBytes.compare_exchange_weak(peak, live))
        {
        }
    }
    return memory;
}

void Release(void* memory)
{
    if (memory != nullptr && g_countingBytes.load(std::memory_order_relaxed))
    {
        // The size must be read before the block is freed.
        g_liveBytes -= static_cast<int64_t>(malloc_usable_size(memory));
    }
    std::free(memory);
}

void* Allocate(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which OrThrow would turn into bad_alloc, so zero bytes become
    // one.
    return Counted(std::malloc(size != 0 ? size : 1));
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    void* memory = nullptr;
    const std::size_t bytes = size != 0 ? size : 1;
    // posix_memalign refuses alignments below a pointer's size; on a 64-bit system 4 is raised to
    // 8.
    return ::posix_memalign(&memory, std::max(sizeof(void*), static_cast<std::size_t>(alignment)), bytes) == 0
               ? Counted(memory)
               : nullptr;
}

void* OrThrow(void* memory)
{
    if (memory == nullptr)
    {
        throw std::bad_alloc();
    }
    return memory;
}
} // namespace

uint64_t bench::HeapAllocations()
{
    return g_allocations.load(std::memory_order_relaxed);
}

void bench::StartCountingBytes()
{
    // Both totals are cleared before the flag is set, so this thread's next allocation starts from
    // zero.
    g_liveBytes = 0;
    g_peakBytes = 0;
    g_countingBytes = true;
}

void bench::StopCountingBytes()
{
    // The totals stay as they are, so the peak can still be read afterwards.
    g_countingBytes = false;
}

int64_t bench::PeakLiveBytes()
{
    return g_peakBytes.load();
}

// Every form of the global operator new counts, and every form of operator delete frees what
// malloc or posix_memalign gave: all are replaced, since a sanitizer's runtime brings its own of
// each form that is not.
void* operator new(std::size_t size)
{
    return OrThrow(Allocate(size));
}
void* operator new[](std::size_t size)
{
    return OrThrow(Allocate(size));
}
// The nothrow forms skip OrThrow and hand null to the caller; an exception leaving a noexcept
// function would terminate the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return OrThrow(AllocateAligned(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return OrThrow(AllocateAligned(size, alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, alignment);
}
void operator delete(void* memory) noexcept
{
    Release(memory);
}
void operator delete[](void* memory) noexcept
{
    Release(memory);
}
// The size passed in is ignored, as Release asks the allocator.
void operator delete(void* memory, std::size_t) noexcept
{
    Release(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    Release(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    Release(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    Release(memory);
}
// free also takes posix_memalign's blocks, so aligned forms need no path of their own.
void operator delete(void* memory, std::align_val_t) noexcept
{
    Release(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
    Release(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    Release(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
    Release(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    Release(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    Release(memory);
}
