// CAsciiDataConversion: stateless reader of the unsigned numbers (decimal, "0x" hexadecimal and
// octal with a leading 0), dates ("%m-%d-%Y") and times of day ("%I:%M%p") that INI texts hold.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CAsciiDataConversion
{
public:
    // Answers of GetNumberBase.
    static constexpr int kDecimalBase = 1;
    static constexpr int kHexadecimalBase = 2;
    static constexpr int kOctalBase = 3;

    CAsciiDataConversion() = default;
    virtual ~CAsciiDataConversion() = default;

    int GetNumberBase(CStdStr text) const;

    // The output receives the number read (cut to its width) before the digit count and the range
    // are tested, so it can change also when the answer is false.
    bool TextToUInt8(CStdStr text, uint8_t* value) const;
    bool TextToUInt16(CStdStr text, uint16_t* value) const;
    bool TextToUInt32(CStdStr text, uint32_t* value) const;
    bool HexTextToUInt32(CStdStr text, uint32_t* value) const;

    // Month-day-year: that day at 01:00:00 local time.
    bool DateTextToTime(CStdStr text, int64_t* time) const;
    // Hour and minute on the 12-hour clock with AM or PM: that time on 1 January 1971, local time.
    bool TimeTextToTime(CStdStr text, int64_t* time) const;
};
