// A log line environment for tests: a fixed UTC time, a microsecond count the test moves, process
// id 4711 and thread id 9120 unless the calling thread named its own.
#pragma once

#include "core/log/LogLineEnvironment.h"

#include <atomic>

class CFakeLineEnvironment : public CLogLineEnvironment
{
public:
    CFakeLineEnvironment(int hour, int minute, int second, int millisecond)
    {
        m_time.m_hour = static_cast<uint16_t>(hour);
        m_time.m_minute = static_cast<uint16_t>(minute);
        m_time.m_second = static_cast<uint16_t>(second);
        m_time.m_millisecond = static_cast<uint16_t>(millisecond);
    }

    CDvxTime GetUtcTime() override { return m_time; }
    double GetMicroseconds() override { return m_microseconds.load(); }
    long GetProcessId() override { return 4711; }
    long GetThreadId() override { return t_threadId != 0 ? t_threadId : 9120; }

    void Advance(double microseconds) { m_microseconds = m_microseconds.load() + microseconds; }
    // The id the calling thread reports from now on.
    static void SetThreadId(long id) { t_threadId = id; }

private:
    CDvxTime m_time;
    std::atomic<double> m_microseconds{1000.0};
    static inline thread_local long t_threadId = 0;
};
