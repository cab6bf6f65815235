// A scope in which time stands still but for sleeps, so that waits take no real time while it is in
// place. The manual clock is one for the whole test program and lives on after the scope, so that a
// worker thread still inside one of its waits when the scope ends finishes that wait on a live
// clock.
#pragma once

#include "core/platform/DvxClock.h"

#include <cstdint>

class CManualClockScope
{
public:
    CManualClockScope() { CDvxClock::Replace(&Clock()); }
    ~CManualClockScope() { CDvxClock::Replace(nullptr); }
    CManualClockScope(const CManualClockScope&) = delete;
    CManualClockScope& operator=(const CManualClockScope&) = delete;
    uint64_t Now() { return Clock().NowMilliseconds(); }

private:
    static CDvxManualClock& Clock()
    {
        static CDvxManualClock clock{1000};
        return clock;
    }
};
