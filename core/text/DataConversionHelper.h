// CDataConversionHelper: stateless reader of 16-bit hexadecimal and date-time texts (firmware
// package headers, description flag templates); it never shows a message.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CDataConversionHelper
{
public:
    CDataConversionHelper() = default;
    virtual ~CDataConversionHelper() = default;

    // Optional "0x", leading zeros skipped, at most 4 hexadecimal digits; the empty text gives 0.
    bool HexTextToUInt16(CStdStr text, uint16_t* value) const;
    // Day, month, year, hour and minute at fixed positions ("24.12.2023 18:05") as local time.
    bool DateTimeTextToTime(CStdStr text, int64_t* time) const;
};
