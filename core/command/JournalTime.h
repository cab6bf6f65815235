// CJournalTime: the record in every command where a journal keeps the command's run time and
// duration in microseconds, with the two texts the command information shows them in.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CJournalTime
{
public:
    // A microsecond count split into its parts.
    struct SParts
    {
        uint32_t hours = 0;
        uint32_t minutes = 0;
        uint32_t seconds = 0;
        uint32_t milliseconds = 0;
        uint32_t microseconds = 0;
    };

    virtual ~CJournalTime() = default;

    // Answers false only when no output is given.
    static bool SplitMicroseconds(uint32_t count, SParts* parts);
    // "hh:mm:ss.mmm" of the count rounded to the nearest millisecond.
    static void FormatRunTime(CStdStr& text, uint32_t count);
    // "ss.mmm.uuu": the seconds within the minute, milliseconds and microseconds, not rounded.
    static void FormatDuration(CStdStr& text, uint32_t count);

    // All three values zero.
    void Clear();
    void Assign(const CJournalTime& source);

    uint32_t m_journalMark = 0;  // for the journal's own use
    uint32_t m_duration = 0;     // microseconds the execution took
    uint32_t m_runTime = 0;      // the journal's running time at the execution, microseconds
};
