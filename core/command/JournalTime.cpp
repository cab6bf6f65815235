/*
 * Turns 32-bit microsecond counts into time parts and display texts, and resets or copies the
 * three values of a record. The largest count is a little under 72 minutes, so hours is at most 1.
 */
#include "core/command/JournalTime.h"

namespace
{
constexpr uint64_t kMicrosecondsPerHour = 3600000000ull;
constexpr uint64_t kMicrosecondsPerMinute = 60000000ull;
constexpr uint64_t kMicrosecondsPerSecond = 1000000ull;
constexpr uint64_t kMicrosecondsPerMillisecond = 1000ull;
}

bool CJournalTime::SplitMicroseconds(uint32_t count, SParts* parts)
{
    if (parts == nullptr)
    {
        return false;
    }
    uint64_t rest = count;
    parts->hours = static_cast<uint32_t>(rest / kMicrosecondsPerHour);
    rest %= kMicrosecondsPerHour;
    parts->minutes = static_cast<uint32_t>(rest / kMicrosecondsPerMinute);
    rest %= kMicrosecondsPerMinute;
    parts->seconds = static_cast<uint32_t>(rest / kMicrosecondsPerSecond);
    rest %= kMicrosecondsPerSecond;
    parts->milliseconds = static_cast<uint32_t>(rest / kMicrosecondsPerMillisecond);
    parts->microseconds = static_cast<uint32_t>(rest % kMicrosecondsPerMillisecond);
    return true;
}

// Example: 59999600 gives (59999600 + 500) / 1000 = 60000 milliseconds and the text
// "00:01:00.000". The sum is taken in 64 bits, so adding the half cannot wrap near the top of the
// 32-bit range.
void CJournalTime::FormatRunTime(CStdStr& text, uint32_t count)
{
    // Rounded to whole milliseconds first, so that the carry reaches seconds, minutes and hours.
    const uint64_t milliseconds = (static_cast<uint64_t>(count) + kMicrosecondsPerMillisecond / 2) /
                                  kMicrosecondsPerMillisecond;
    const auto hours = static_cast<unsigned int>(milliseconds / 3600000);
    const auto minutes = static_cast<unsigned int>(milliseconds / 60000 % 60);
    const auto seconds = static_cast<unsigned int>(milliseconds / 1000 % 60);
    const auto rest = static_cast<unsigned int>(milliseconds % 1000);
    text.Format("%02u:%02u:%02u.%03u", hours, minutes, seconds, rest);
}

void CJournalTime::FormatDuration(CStdStr& text, uint32_t count)
{
    SParts parts;
    SplitMicroseconds(count, &parts);
    // Hours and minutes are left out, so 61002003 microseconds reads "01.002.003", the same text
    // as 1002003. The split result needs no check because the output is a local object.
    text.Format("%02u.%03u.%03u", parts.seconds, parts.milliseconds, parts.microseconds);
}

void CJournalTime::Clear()
{
    m_journalMark = 0;
    m_duration = 0;
    m_runTime = 0;
}

void CJournalTime::Assign(const CJournalTime& source)
{
    m_journalMark = source.m_journalMark;
    m_duration = source.m_duration;
    m_runTime = source.m_runTime;
}
