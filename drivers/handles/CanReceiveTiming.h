// The receive timing of the CAN driver handles: read attempts until one delivers or the time-out has
// passed, the elapsed time checked after each attempt (so a time-out of 0 still makes one attempt).
// Each attempt is given the milliseconds left, at least 1, for a library call that waits.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

template <class TAttempt>
bool ReceiveWithinTimeout(uint32_t timeout, TAttempt attempt)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout);
    // The first attempt has the whole time-out; the clock is read again only after an attempt that
    // delivered nothing.
    uint32_t left = std::max<uint32_t>(timeout, 1);
    for (;;)
    {
        if (attempt(left))
        {
            return true;
        }
        const auto now = Clock::now();
        if (now >= deadline)
        {
            return false;
        }
        left = static_cast<uint32_t>(
            std::max<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count(), 1));
    }
}
