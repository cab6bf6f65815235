// The one clock of the library: monotonic milliseconds, 32-bit tick counts and sleeping.
// Every wait and every tick read goes through it so that tests can replace it with a manual
// clock and run long waits without waiting.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class CDvxClockBase
{
public:
    virtual ~CDvxClockBase() = default;
    // Microseconds since an arbitrary fixed start; never goes backwards.
    virtual uint64_t NowMicroseconds() = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
    // A sleep of microseconds; a clock that sleeps whole milliseconds only sleeps the next whole
    // millisecond.
    virtual void SleepMicroseconds(uint64_t microseconds);
    // Waits on the condition variable until the predicate holds or the time is up; answers the
    // predicate's last value.
    virtual bool WaitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                         uint32_t milliseconds, const std::function<bool()>& predicate) = 0;
    // Waits until the descriptor has something to read or the time is up; true when it has.
    virtual bool WaitReadable(int descriptor, uint32_t milliseconds);
};

class CDvxClock
{
public:
    static uint64_t NowMicroseconds();
    static uint64_t NowMilliseconds();
    // The low 32 bits of the millisecond count; differences are taken modulo 2^32.
    static uint32_t GetTickCount();
    // Milliseconds from start to now, correct across one wrap of the 32-bit tick count.
    static uint32_t TicksSince(uint32_t startTick);
    static void Sleep(uint32_t milliseconds);
    static void SleepMicroseconds(uint64_t microseconds);
    static bool WaitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                        uint32_t milliseconds, const std::function<bool()>& predicate);
    static bool WaitReadable(int descriptor, uint32_t milliseconds);

    // Puts another clock in place of the system clock (null restores it); the caller keeps
    // ownership and restores the system clock before destroying its own.
    static void Replace(CDvxClockBase* clock);
};

// A clock for tests: time moves only when a sleep or a wait asks it to, or when Advance is
// called. Sleep advances the time at once; WaitFor gives the other threads a short real time
// to make the predicate true and otherwise advances the time to the end of the wait; a wait on a
// descriptor advances the time at once unless the descriptor is readable already.
class CDvxManualClock : public CDvxClockBase
{
public:
    explicit CDvxManualClock(uint64_t startMilliseconds = 0);
    uint64_t NowMicroseconds() override;
    uint64_t NowMilliseconds() { return NowMicroseconds() / 1000; }
    void Sleep(uint32_t milliseconds) override;
    void SleepMicroseconds(uint64_t microseconds) override;
    bool WaitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                 uint32_t milliseconds, const std::function<bool()>& predicate) override;
    bool WaitReadable(int descriptor, uint32_t milliseconds) override;
    void Advance(uint64_t milliseconds);
    void AdvanceMicroseconds(uint64_t microseconds);

private:
    std::mutex m_mutex;
    uint64_t m_nowMicroseconds;
};
