// Counts the heap allocations of one thread while a watch is on: under a sanitizer through its
// allocation hook, otherwise through the replaced operator new of the test program. A pause lets
// a stand-in (a scripted device layer) allocate without being counted.
#pragma once

#include <cstddef>

namespace AllocationCount
{
// Counts the allocations of the thread that made it, from its making on.
class CWatch
{
public:
    CWatch();
    ~CWatch();
    CWatch(const CWatch&) = delete;
    CWatch& operator=(const CWatch&) = delete;

    size_t Count() const;
};

// While it lives, the allocations of its thread are not counted.
class CPause
{
public:
    CPause();
    ~CPause();
    CPause(const CPause&) = delete;
    CPause& operator=(const CPause&) = delete;
};
}
