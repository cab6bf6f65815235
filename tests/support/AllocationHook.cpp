#include "tests/support/AllocationHook.h"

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
std::atomic<AllocationHook::Observer> g_observer{nullptr};

bool Observe(size_t size)
{
    const AllocationHook::Observer observer = g_observer.load(std::memory_order_relaxed);
    return observer == nullptr || observer(size);
}

#if TARVEX_SANITIZER_ALLOCATOR
void OnMalloc(const volatile void*, size_t size)
{
    Observe(size);
}

void OnFree(const volatile void*)
{
}
#else
void* Allocate(size_t size)
{
    if (!Observe(size))
    {
        throw std::bad_alloc();
    }
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr)
    {
        throw std::bad_alloc();
    }
    return block;
}
#endif
}

bool AllocationHook::SetObserver(Observer observer)
{
#if TARVEX_SANITIZER_ALLOCATOR
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    static_cast<void>(hooked);
#endif
    g_observer = observer;
    return true;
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
