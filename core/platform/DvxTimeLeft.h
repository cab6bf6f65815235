// DvxTimeLeft: what is left of a time-out that began at a tick count of the library's clock.
#pragma once

#include "core/platform/DvxClock.h"
#include "core/platform/DvxSyncObject.h"

#include <cstdint>

// Milliseconds left of the time-out begun at startTick: 0 once it has run out, kDvxInfinite for
// a time-out of kDvxInfinite.
inline uint32_t DvxTimeLeft(uint32_t startTick, uint32_t timeout)
{
    if (timeout == kDvxInfinite)
    {
        return kDvxInfinite;
    }
    const uint32_t elapsed = CDvxClock::TicksSince(startTick);
    return elapsed >= timeout ? 0 : timeout - elapsed;
}
