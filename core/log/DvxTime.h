// A UTC time of day as the log line shows it: the calendar fields of the current system time
// with millisecond resolution.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CDvxTime
{
public:
    virtual ~CDvxTime();

    // Reads the current UTC system time into the fields.
    virtual void Update();
    // "%02i:%02i:%02i,%i" of hour, minute, second and millisecond (milliseconds not padded).
    CStdStr Format() const;

    uint16_t m_year = 0;
    uint16_t m_month = 0;
    uint16_t m_day = 0;
    uint16_t m_hour = 0;
    uint16_t m_minute = 0;
    uint16_t m_second = 0;
    uint16_t m_millisecond = 0;
};
