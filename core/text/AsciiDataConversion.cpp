/*
 * Turns short texts into unsigned numbers, dates and times of day. For numbers the prefix chooses
 * the radix and the digit limit, the digits are gathered in 64 bits, and the digit count and range
 * are tested last. Dates and times are found by their separator character, their fields are cut
 * out at fixed offsets from it, and LocalTimeToCalendarTime joins them into a calendar time. No
 * state is kept between calls.
 */
#include "core/text/AsciiDataConversion.h"

#include "core/text/DvxDataConversion.h"

#include <limits>

namespace
{
// The most digits a number of one width may have in each radix, without the prefix. Zeros after
// the prefix count too: "0x0FF" has three digits and is refused as an 8-bit number.
struct SDigitLimits
{
    unsigned int decimalDigits;
    unsigned int hexadecimalDigits;
    unsigned int octalDigits;
};

// Each limit is the length of the largest value: 255 is FF in hexadecimal and 377 in octal, hence
// 3, 2 and 3.
constexpr SDigitLimits kUInt8Limits{3, 2, 3};
constexpr SDigitLimits kUInt16Limits{5, 4, 6};
constexpr SDigitLimits kUInt32Limits{10, 8, 11};

bool DigitValue(char character, unsigned int radix, unsigned int* value)
{
    uint8_t digit = 0;
    if (radix == 16)
    {
        if (!CDvxDataConversion().HexDigitToValue(character, &digit))
        {
            return false;
        }
    }
    else
    {
        if (character < '0' || character > '9' || static_cast<unsigned int>(character - '0') >= radix)
        {
            return false;
        }
        digit = static_cast<uint8_t>(character - '0');
    }
    *value = digit;
    return true;
}

// Reads the digits of the radix from the position on. The output receives the number cut to its
// width before the digit count and the range are tested.
template <typename T>
bool ReadDigits(const CStdStr& text, size_t position, unsigned int radix, unsigned int maxDigits, T* value)
{
    if (value == nullptr)
    {
        return false;
    }
    uint64_t result = 0;
    unsigned int digits = 0;
    for (; position < text.size(); ++position)
    {
        unsigned int digit = 0;
        if (!DigitValue(text[position], radix, &digit))
        {
            return false;
        }
        // A very long text can wrap the 64-bit sum, but the digit count then refuses it. The 11
        // octal digits of the widest limit need only 33 bits.
        result = result * radix + digit;
        ++digits;
    }
    *value = static_cast<T>(result);
    return digits <= maxDigits && result <= std::numeric_limits<T>::max();
}

template <typename T>
bool ReadUnsigned(const CAsciiDataConversion& conversion, const CStdStr& text, const SDigitLimits& limits, T* value)
{
    // The start position steps over the prefix: "0x1F" is read from 2 and gives 31, "017" from 1
    // and gives 15. A text without digits, such as "" or "0x", gives 0 and true.
    switch (conversion.GetNumberBase(text))
    {
    case CAsciiDataConversion::kHexadecimalBase:
        return ReadDigits(text, 2, 16, limits.hexadecimalDigits, value);
    case CAsciiDataConversion::kOctalBase:
        return ReadDigits(text, 1, 8, limits.octalDigits, value);
    default:
        return ReadDigits(text, 0, 10, limits.decimalDigits, value);
    }
}

// The decimal value of the digits among count characters from first on; other characters and
// positions beyond the text contribute nothing.
int GroupValue(const CStdStr& text, int first, int count)
{
    int value = 0;
    for (int position = first; position < first + count; ++position)
    {
        if (position >= 0 && static_cast<size_t>(position) < text.size() && text[position] >= '0' &&
            text[position] <= '9')
        {
            value = value * 10 + (text[position] - '0');
        }
    }
    return value;
}
}

int CAsciiDataConversion::GetNumberBase(CStdStr text) const
{
    // A lone "0" has no room for a prefix and counts as decimal. The 'x' must be lower case:
    // "0X10" is taken as octal and then refused at the 'X'.
    if (text.size() <= 1)
    {
        return kDecimalBase;
    }
    if (text[0] == '0' && text[1] == 'x')
    {
        return kHexadecimalBase;
    }
    return text[0] == '0' ? kOctalBase : kDecimalBase;
}

bool CAsciiDataConversion::TextToUInt8(CStdStr text, uint8_t* value) const
{
    return ReadUnsigned(*this, text, kUInt8Limits, value);
}

bool CAsciiDataConversion::TextToUInt16(CStdStr text, uint16_t* value) const
{
    return ReadUnsigned(*this, text, kUInt16Limits, value);
}

bool CAsciiDataConversion::TextToUInt32(CStdStr text, uint32_t* value) const
{
    if (GetNumberBase(text) == kHexadecimalBase)
    {
        return HexTextToUInt32(text, value);
    }
    return ReadUnsigned(*this, text, kUInt32Limits, value);
}

bool CAsciiDataConversion::HexTextToUInt32(CStdStr text, uint32_t* value) const
{
    // The first two characters are stepped over without being looked at, so the text must carry
    // its prefix: "FF12" would give 0x12.
    return ReadDigits(text, 2, 16, kUInt32Limits.hexadecimalDigits, value);
}

bool CAsciiDataConversion::DateTextToTime(CStdStr text, int64_t* time) const
{
    const int separator = text.Find('-');
    // Two month characters must stand before the separator. The same test catches a text without
    // '-', for which Find answers a negative position.
    if (time == nullptr || separator < 2)
    {
        return false;
    }
    // In "12-24-2023" the separator is at 2, so the month is read from 0, the day from 3 and the
    // year from 6. The second separator is stepped over unread.
    const int month = GroupValue(text, separator - 2, 2);
    const int day = GroupValue(text, separator + 1, 2);
    const int year = GroupValue(text, separator + 4, 4);
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1970 || year > 2035 ||
        (year == 1970 && month == 1 && day == 1))
    {
        return false;
    }
    return LocalTimeToCalendarTime(year, month, day, 1, 0, 0, time);
}

bool CAsciiDataConversion::TimeTextToTime(CStdStr text, int64_t* time) const
{
    const int separator = text.Find(':');
    if (time == nullptr || separator < 2)
    {
        return false;
    }
    int hour = GroupValue(text, separator - 2, 2);
    const int minute = GroupValue(text, separator + 1, 2);
    // GroupValue cannot give a negative number here, so the upper bounds are enough.
    if (hour > 23 || minute > 59)
    {
        return false;
    }
    // The text was written on the 12-hour clock: 12:xxPM is noon, 12:xxAM midnight.
    if (text.size() >= static_cast<size_t>(separator) + 5)
    {
        // Reached when at least two characters follow the minutes: "12:05PM" has 7 = 2 + 5.
        // "01:05PM" becomes hour 13 and "12:05AM" hour 0, while a bare "18:05" stays as read.
        const bool pm = text.Find("PM") >= 0;
        if (pm && hour < 12)
        {
            hour += 12;
        }
        else if (!pm && hour == 12 && text.Find("AM") >= 0)
        {
            hour = 0;
        }
    }
    return LocalTimeToCalendarTime(1971, 1, 1, hour, minute, 0, time);
}
