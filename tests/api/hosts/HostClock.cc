#include "tests/api/hosts/HostClock.h"

#include "tests/support/SleepSkippingClock.h"

namespace
{
// Only the download's long waits are skipped: the transports' time-outs, the caller's 10 ms polls
// and the progress ticks of 25 ms keep their real time.
constexpr uint32_t kShortestSkippedSleep = 30;
}

void UseSleepSkippingClock(void)
{
    static CSleepSkippingClock clock(kShortestSkippedSleep);
}
