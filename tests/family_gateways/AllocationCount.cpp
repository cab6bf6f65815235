#include "tests/family_gateways/AllocationCount.h"

#include "tests/support/SanitizerAllocator.h"

#include <cstdlib>
#include <new>

#if TARVEX_SANITIZER_ALLOCATOR
// From the sanitizer runtime's allocator interface (its header does not come with every compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                        void (*onFree)(const volatile void*));
#endif

namespace
{
// Plain values in the program's own thread storage: reading them allocates nothing.
thread_local bool t_watching = false;
thread_local int t_paused = 0;
thread_local size_t t_count = 0;

void Record()
{
    if (t_watching && t_paused == 0)
    {
        ++t_count;
    }
}

#if TARVEX_SANITIZER_ALLOCATOR
void OnMalloc(const volatile void*, size_t)
{
    Record();
}

void OnFree(const volatile void*)
{
}

const bool g_hooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
#else
void* Allocate(size_t size)
{
    Record();
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr)
    {
        throw std::bad_alloc();
    }
    return block;
}
#endif
}

namespace AllocationCount
{
CWatch::CWatch()
{
    t_count = 0;
    t_watching = true;
}

CWatch::~CWatch()
{
    t_watching = false;
}

size_t CWatch::Count() const
{
    return t_count;
}

CPause::CPause()
{
    ++t_paused;
}

CPause::~CPause()
{
    --t_paused;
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
