// A clock for tests on real transports: sleeps take no real time (the clock moves on by their
// length at once, and each sleep is recorded), while waits for a descriptor or a condition run in
// real time, so that answers of a peer process still arrive as they do. Put in place while the
// object lives. With a shortest skipped sleep, shorter sleeps take their real time: a transport
// that polls with short sleeps until its time-out then still waits as long as it says.
#pragma once

#include "core/platform/DvxClock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class CSleepSkippingClock : public CDvxClockBase
{
public:
    explicit CSleepSkippingClock(uint32_t shortestSkipped = 0) : m_shortestSkipped(shortestSkipped)
    {
        CDvxClock::Replace(this);
    }
    ~CSleepSkippingClock() override { CDvxClock::Replace(nullptr); }
    CSleepSkippingClock(const CSleepSkippingClock&) = delete;
    CSleepSkippingClock& operator=(const CSleepSkippingClock&) = delete;

    uint64_t NowMicroseconds() override
    {
        using namespace std::chrono;
        const auto real = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
        return static_cast<uint64_t>(real) + m_skippedMicroseconds.load();
    }
    // From now on only the calling thread's sleeps are skipped; the other threads sleep in real
    // time, so that a thread that sleeps in a loop (a progress bar) does not run the clock on
    // and end the calling thread's time-outs before a peer's answer can arrive.
    void SkipOnlyOnThisThread() { m_skippingThread = std::this_thread::get_id(); }

    void Sleep(uint32_t milliseconds) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sleeps.push_back(milliseconds);
        }
        const std::thread::id skipping = m_skippingThread.load();
        if (milliseconds < m_shortestSkipped ||
            (skipping != std::thread::id() && skipping != std::this_thread::get_id()))
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            return;
        }
        m_skippedMicroseconds += uint64_t{milliseconds} * 1000;
    }
    bool WaitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock, uint32_t milliseconds,
                 const std::function<bool()>& predicate) override
    {
        return condition.wait_for(lock, std::chrono::milliseconds(milliseconds), predicate);
    }

    // How many sleeps of that length were asked for.
    size_t CountSleeps(uint32_t milliseconds)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t count = 0;
        for (const uint32_t sleep : m_sleeps)
        {
            count += sleep == milliseconds ? 1 : 0;
        }
        return count;
    }

private:
    const uint32_t m_shortestSkipped;
    std::atomic<std::thread::id> m_skippingThread{};
    std::atomic<uint64_t> m_skippedMicroseconds{0};
    std::mutex m_mutex;
    std::vector<uint32_t> m_sleeps;
};
