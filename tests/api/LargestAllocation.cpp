/*
 * Measures the largest single request made to the heap between Watch and Stop, from whichever
 * thread it comes. Under the sanitizer allocator the sizes arrive through its malloc hook;
 * otherwise the replaced operator new passes through Allocate, which also refuses sizes above the
 * limit. Both ways feed Record, which keeps one atomic maximum, and Watch must come before Stop
 * because it clears that maximum.
 */
#include "tests/api/LargestAllocation.h"

#include "tests/support/SanitizerAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if TARVEX_SANITIZER_ALLOCATOR
// From the sanitizer runtime's allocator interface (its header does not come with every compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                        void (*onFree)(const volatile void*));
#endif

namespace
{
std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};
std::atomic<size_t> g_limit{0};

void Record(size_t size)
{
    if (!g_watching.load(std::memory_order_relaxed))
    {
        return;
    }
    size_t largest = g_largest.load(std::memory_order_relaxed);
    // A failed exchange reloads largest, so the loop ends once another thread has stored a size at
    // least as great: if 80 and 200 race, 200 stays.
    while (size > largest && !g_largest.compare_exchange_weak(largest, size, std::memory_order_relaxed))
    {
    }
}

#if TARVEX_SANITIZER_ALLOCATOR
void OnMalloc(const volatile void*, size_t size)
{
    Record(size);
}

void OnFree(const volatile void*)
{
}

const bool g_hooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
#else
void* Allocate(size_t size)
{
    Record(size);
    // A size equal to the limit still passes. Record has run already, so Stop reports a refused
    // size too.
    if (g_watching.load(std::memory_order_relaxed) && size > g_limit.load(std::memory_order_relaxed))
    {
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would be taken here for exhausted memory, so an empty
    // request asks for one byte.
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr)
    {
        throw std::bad_alloc();
    }
    return block;
}
#endif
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

#if !TARVEX_SANITIZER_ALLOCATOR
// The replaceable allocation functions of the whole test program; the aligned and nothrow forms
// keep their defaults, which end in these or in their own pairs.
void* operator new(size_t size)
{
    return Allocate(size);
}

void* operator new[](size_t size)
{
    return Allocate(size);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, size_t) noexcept
{
    std::free(block);
}
#endif
