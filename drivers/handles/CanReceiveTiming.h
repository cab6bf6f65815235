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
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (attempt(static_cast<uint32_t>(std::max<long long>(left, 1))))
        {
            return true;
        }
        if (Clock::now() >= deadline)
        {
            return false;
        }
    }
}
