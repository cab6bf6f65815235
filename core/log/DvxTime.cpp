/*
 * Splits the system clock's current time into UTC calendar fields and prints the time of day from
 * them.
 */
#include "core/log/DvxTime.h"

#include <ctime>

CDvxTime::~CDvxTime() = default;

void CDvxTime::Update()
{
    timespec now{};
    std::tm fields{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    ::gmtime_r(&now.tv_sec, &fields);
    // The C library counts years from 1900 and months from 0.
    m_year = static_cast<uint16_t>(fields.tm_year + 1900);
    m_month = static_cast<uint16_t>(fields.tm_mon + 1);
    m_day = static_cast<uint16_t>(fields.tm_mday);
    m_hour = static_cast<uint16_t>(fields.tm_hour);
    m_minute = static_cast<uint16_t>(fields.tm_min);
    m_second = static_cast<uint16_t>(fields.tm_sec);
    // The division cuts off, so 999999999 ns gives 999, never 1000.
    m_millisecond = static_cast<uint16_t>(now.tv_nsec / 1000000);
}

CStdStr CDvxTime::Format() const
{
    CStdStr text;
    text.Format("%02i:%02i:%02i,%i", m_hour, m_minute, m_second, m_millisecond);
    return text;
}
