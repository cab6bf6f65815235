// CDataConversionHelper: stateless reader of 16-bit hexadecimal, signed 32-bit decimal and
// date-time texts (firmware package headers, description flag templates); it never shows a message.
// Beside it: the decimal places of scaling texts and rounding to decimal places.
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
    // Optional '-', leading zeros skipped, at most 10 digits within the int32 range; the empty
    // text, "-" alone and zeros alone give 0.
    bool DecTextToInt32(CStdStr text, int32_t* value) const;
    // Day, month, year, hour and minute at fixed positions ("24.12.2023 18:05") as local time.
    bool DateTimeTextToTime(CStdStr text, int64_t* time) const;
};

// The number of characters after the first '.' of the text trimmed of white space (0 without '.').
uint32_t CountDecimalPlaces(const CStdStr& text);
// The larger CountDecimalPlaces of the two texts.
uint32_t MaxDecimalPlaces(const CStdStr& first, const CStdStr& second);
// The value rounded half up to that many decimal places: floor(value / step + 0.5) x step with
// step 1 divided by 10 digits times. Beyond the places a double can scale to, the value as it is.
double RoundToDecimals(double value, uint16_t digits);
