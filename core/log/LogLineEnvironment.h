// What the items of a log line read of their surroundings: the UTC time, a monotonic count of
// microseconds for the per-thread time spans, and the process and thread ids. The system's own is
// the default; tests put one in place that answers fixed values.
#pragma once

#include "core/log/DvxTime.h"

class CLogLineEnvironment
{
public:
    virtual ~CLogLineEnvironment();

    virtual CDvxTime GetUtcTime();
    // Microseconds since an arbitrary fixed start; never goes backwards.
    virtual double GetMicroseconds();
    virtual long GetProcessId();
    virtual long GetThreadId();

    // The environment of the running system.
    static CLogLineEnvironment& GetSystem();
};
