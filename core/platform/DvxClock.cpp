/*
 * Sends each time read, sleep and timed wait of CDvxClock to the object that one atomic pointer
 * names, the system clock until Replace swaps it. The system clock blocks for real time. The
 * manual clock adds the requested time to a counter behind its mutex instead, so long waits end
 * almost at once. Tick counts and milliseconds are derived from the microsecond count of the
 * current clock.
 */
#include "core/platform/DvxClock.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <poll.h>
#include <thread>

namespace
{
bool PollReadable(int descriptor, int milliseconds)
{
    pollfd request = {descriptor, POLLIN, 0};
    // A time-out (0), a failed call (-1) and a wake with only an error or hang-up flag all answer
    // false.
    return poll(&request, 1, milliseconds) == 1 && (request.revents & POLLIN) != 0;
}

class CDvxSystemClock : public CDvxClockBase
{
public:
    uint64_t NowMicroseconds() override
    {
        using namespace std::chrono;
        // The steady clock does not jump when the system's date and time are set.
        return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
    }

    void Sleep(uint32_t milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

    void SleepMicroseconds(uint64_t microseconds) override
    {
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    }

    bool WaitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                 uint32_t milliseconds, const std::function<bool()>& predicate) override
    {
        return condition.wait_for(lock, std::chrono::milliseconds(milliseconds), predicate);
    }
};

CDvxSystemClock g_systemClock;
std::atomic<CDvxClockBase*> g_clock{&g_systemClock};

// Real time a manual-clock wait grants other threads before it lets the time run out.
constexpr auto kManualWaitGrace = std::chrono::milliseconds(20);
}

void CDvxClockBase::SleepMicroseconds(uint64_t microseconds)
{
    // Rounds up so that the sleep is not cut short: 1500 becomes 2 ms, 1 becomes 1 ms, 0 stays 0.
    Sleep(static_cast<uint32_t>(std::min<uint64_t>((microseconds + 999) / 1000, UINT32_MAX)));
}

bool CDvxClockBase::WaitReadable(int descriptor, uint32_t milliseconds)
{
    // poll takes a signed time-out and waits without limit on a negative one, so larger values are
    // capped at INT_MAX.
    return PollReadable(descriptor, static_cast<int>(std::min<uint32_t>(milliseconds, INT_MAX)));
}

uint64_t CDvxClock::NowMicroseconds()
{
    return g_clock.load()->NowMicroseconds();
}

uint64_t CDvxClock::NowMilliseconds()
{
    return NowMicroseconds() / 1000;
}

uint32_t CDvxClock::GetTickCount()
{
    return static_cast<uint32_t>(NowMilliseconds());
}

uint32_t CDvxClock::TicksSince(uint32_t startTick)
{
    // Unsigned subtraction carries over the wrap: start 0xFFFFFFF0 and now 0x10 give 0x20, 32 ms.
    return GetTickCount() - startTick;
}

void CDvxClock::Sleep(uint32_t milliseconds)
{
    g_clock.load()->Sleep(milliseconds);
}

void CDvxClock::SleepMicroseconds(uint64_t microseconds)
{
    g_clock.load()->SleepMicroseconds(microseconds);
}

bool CDvxClock::WaitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                        uint32_t milliseconds, const std::function<bool()>& predicate)
{
    return g_clock.load()->WaitFor(condition, lock, milliseconds, predicate);
}

bool CDvxClock::WaitReadable(int descriptor, uint32_t milliseconds)
{
    return g_clock.load()->WaitReadable(descriptor, milliseconds);
}

void CDvxClock::Replace(CDvxClockBase* clock)
{
    g_clock.store(clock ? clock : &g_systemClock);
}

CDvxManualClock::CDvxManualClock(uint64_t startMilliseconds)
    : m_nowMicroseconds(startMilliseconds * 1000)
{
}

uint64_t CDvxManualClock::NowMicroseconds()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_nowMicroseconds;
}

void CDvxManualClock::Sleep(uint32_t milliseconds)
{
    Advance(milliseconds);
    // No real time passes here, so a loop that sleeps gives other threads a turn through the
    // yield.
    std::this_thread::yield();
}

void CDvxManualClock::SleepMicroseconds(uint64_t microseconds)
{
    AdvanceMicroseconds(microseconds);
    std::this_thread::yield();
}

bool CDvxManualClock::WaitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                              uint32_t milliseconds, const std::function<bool()>& predicate)
{
    // The wait releases the caller's lock, which lets another thread change what the predicate
    // reads.
    if (condition.wait_for(lock, kManualWaitGrace, predicate))
    {
        return true;
    }
    // The whole wait is added whatever the grace took: a 60000 ms wait costs about 20 ms of real
    // time.
    Advance(milliseconds);
    // Asked again with the lock held, since a predicate that reads the clock may hold only now.
    return predicate();
}

bool CDvxManualClock::WaitReadable(int descriptor, uint32_t milliseconds)
{
    if (PollReadable(descriptor, 0))
    {
        return true;
    }
    Advance(milliseconds);
    std::this_thread::yield();
    // A second look catches data written during the yield.
    return PollReadable(descriptor, 0);
}

void CDvxManualClock::Advance(uint64_t milliseconds)
{
    AdvanceMicroseconds(milliseconds * 1000);
}

void CDvxManualClock::AdvanceMicroseconds(uint64_t microseconds)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_nowMicroseconds += microseconds;
}
