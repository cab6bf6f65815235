/*
 * Keeps a start and a stop count of the library clock and turns their difference into
 * microseconds, from which the other units are scaled. Start begins a new measurement rather than
 * adding to the last one.
 */
#include "core/platform/DvxHiResTimer.h"

#include "core/platform/DvxClock.h"

namespace
{
// The counter is the library clock's microsecond count, so the timer follows a replaced clock.
constexpr int64_t kCounterFrequency = 1000000;
}

CDvxHiResTimer::CDvxHiResTimer()
    : m_frequency(kCounterFrequency)
{
}

int64_t CDvxHiResTimer::ReadCounter()
{
    return static_cast<int64_t>(CDvxClock::NowMicroseconds());
}

bool CDvxHiResTimer::Start()
{
    m_stopped = false;
    m_startCount = ReadCounter();
    m_startTime = static_cast<double>(m_startCount) * 1000000.0 / static_cast<double>(m_frequency);
    return true;
}

bool CDvxHiResTimer::Stop()
{
    m_stopped = true;
    m_stopCount = ReadCounter();
    return true;
}

void CDvxHiResTimer::Reset()
{
    m_startCount = 0;
    m_stopCount = 0;
    m_startTime = 0.0;
    m_stopTime = 0.0;
    m_stopped = false;
}

double CDvxHiResTimer::GetElapsedTime()
{
    return GetElapsedSeconds();
}

double CDvxHiResTimer::GetElapsedSeconds()
{
    return GetElapsedMicroseconds() * 0.000001;
}

double CDvxHiResTimer::GetElapsedMilliseconds()
{
    return GetElapsedMicroseconds() * 0.001;
}

double CDvxHiResTimer::GetElapsedMicroseconds()
{
    // A running timer takes a fresh stop count at each reading; a stopped one keeps giving the
    // same value.
    if (!m_stopped)
    {
        m_stopCount = ReadCounter();
    }
    m_startTime = static_cast<double>(m_startCount) * 1000000.0 / static_cast<double>(m_frequency);
    m_stopTime = static_cast<double>(m_stopCount) * 1000000.0 / static_cast<double>(m_frequency);
    // Counts 2000000 and 2500000 give 500000 microseconds, which the callers above scale to 500 ms
    // or 0.5 s.
    return m_stopTime - m_startTime;
}
