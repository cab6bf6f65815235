/*
 * Reads small numbers and date-times from text, and counts and rounds decimal places. Hexadecimal
 * and date-time texts are handed to CDvxDataConversion, while signed decimals are parsed here. The
 * functions share no state.
 */
#include "core/text/DataConversionHelper.h"

#include "core/text/DvxDataConversion.h"

#include <algorithm>
#include <cmath>

// Both readers are the core's conversions without messages.

bool CDataConversionHelper::HexTextToUInt16(CStdStr text, uint16_t* value) const
{
    return CDvxDataConversion().HexTextToUInt16(text, value, false);
}

bool CDataConversionHelper::DecTextToInt32(CStdStr text, int32_t* value) const
{
    constexpr size_t kMaxDigits = 10;
    constexpr uint64_t kLargestMagnitude = 2147483647;
    if (value == nullptr)
    {
        return false;
    }
    size_t position = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
    {
        position = 1;
    }
    while (position < text.size() && text[position] == '0')
    {
        ++position;
    }
    // Ten digits come to at most 9999999999, so the 64-bit sum below cannot overflow. Leading
    // zeros are already skipped and do not count.
    if (text.size() - position > kMaxDigits)
    {
        return false;
    }
    uint64_t magnitude = 0;
    for (; position < text.size(); ++position)
    {
        if (text[position] < '0' || text[position] > '9')
        {
            return false;
        }
        magnitude = magnitude * 10 + static_cast<uint64_t>(text[position] - '0');
    }
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is refused.
    if (magnitude > kLargestMagnitude + (negative ? 1 : 0))
    {
        return false;
    }
    *value = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
    return true;
}

bool CDataConversionHelper::DateTimeTextToTime(CStdStr text, int64_t* time) const
{
    return CDvxDataConversion().DateTimeTextToTime(text, time);
}

uint32_t CountDecimalPlaces(const CStdStr& text)
{
    if (text.find('.') == CStdStr::npos)
    {
        return 0;
    }
    // Trimmed so that blanks at the end are not counted as places: "1.250 " gives 5 - 1 - 1 = 3.
    CStdStr trimmed(text);
    trimmed.Trim();
    return static_cast<uint32_t>(trimmed.size() - trimmed.find('.') - 1);
}

uint32_t MaxDecimalPlaces(const CStdStr& first, const CStdStr& second)
{
    return std::max(CountDecimalPlaces(first), CountDecimalPlaces(second));
}

double RoundToDecimals(double value, uint16_t digits)
{
    double step = 1.0;
    for (uint16_t i = 0; i < digits; ++i)
    {
        step /= 10.0;
    }
    const double scaled = value / step;
    // With very many digits the step shrinks to 0 and the quotient is infinite or NaN; the value
    // then goes back unrounded.
    if (!std::isfinite(scaled))
    {
        return value;
    }
    // Halves go upwards, also below zero: with 0 digits 2.5 becomes 3 and -2.5 becomes -2.
    return std::floor(scaled + 0.5) * step;
}
