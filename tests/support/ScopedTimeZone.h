// Sets TZ to a fixed zone for the lifetime of the object and puts back what was there before, so
// that tests of local-time conversions do not depend on the machine's zone.
#pragma once

#include "support/ScopedEnvironmentVariable.h"

#include <ctime>

class CScopedTimeZone
{
public:
    explicit CScopedTimeZone(const char* zone) : m_variable("TZ", zone)
    {
        tzset();
    }
    ~CScopedTimeZone()
    {
        // The runtime reads TZ again only when told to.
        m_variable.Restore();
        tzset();
    }
    CScopedTimeZone(const CScopedTimeZone&) = delete;
    CScopedTimeZone& operator=(const CScopedTimeZone&) = delete;

private:
    CScopedEnvironmentVariable m_variable;
};
