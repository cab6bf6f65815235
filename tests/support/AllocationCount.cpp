/*
 * The observer runs on whichever thread allocates and touches only that thread's flag, pause depth
 * and count, so it needs no lock.
 */
#include "tests/support/AllocationCount.h"

#include "tests/support/AllocationHook.h"

namespace
{
// Plain values in the program's own thread storage: reading them allocates nothing.
thread_local bool t_watching = false;
thread_local int t_paused = 0;
thread_local size_t t_count = 0;

bool Record(size_t)
{
    if (t_watching && t_paused == 0)
    {
        ++t_count;
    }
    return true;
}

const bool g_observing = AllocationHook::SetObserver(Record);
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
    // A depth, not a flag: ending an inner pause leaves the outer one in force.
    ++t_paused;
}

CPause::~CPause()
{
    --t_paused;
}
}
