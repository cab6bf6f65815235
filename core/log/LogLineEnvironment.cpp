#include "core/log/LogLineEnvironment.h"

#include "core/platform/DvxCurrentIds.h"

#include <ctime>

CLogLineEnvironment::~CLogLineEnvironment() = default;

CDvxTime CLogLineEnvironment::GetUtcTime()
{
    CDvxTime time;
    time.Update();
    return time;
}

double CLogLineEnvironment::GetMicroseconds()
{
    // A high-resolution measurement, not a wait: the spans show microseconds, which the
    // millisecond clock of the library cannot give.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000000.0 + static_cast<double>(now.tv_nsec) / 1000.0;
}

long CLogLineEnvironment::GetProcessId()
{
    return static_cast<long>(DvxGetCurrentProcessId());
}

long CLogLineEnvironment::GetThreadId()
{
    return static_cast<long>(DvxGetCurrentThreadId());
}

CLogLineEnvironment& CLogLineEnvironment::GetSystem()
{
    static CLogLineEnvironment system;
    return system;
}
