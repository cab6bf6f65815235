/*
 * Converts between texts and integers, floating-point numbers, decimal fractions and calendar
 * times. The integer readers parse into a 64-bit magnitude and an EResult; the Convert templates
 * then narrow the magnitude to the wanted type or show the refusal when asked to. The TextTo
 * methods look at the prefix and pass the text to the hexadecimal or the decimal reader. Writing
 * the shortest float text relies on the float reader to prove that the text reads back. The
 * calendar functions take one shared lock around the C library's time zone calls. A refused number
 * text leaves its output unchanged.
 */
#include "core/text/DvxDataConversion.h"

#include "core/platform/MessageService.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <type_traits>

namespace
{
// String-table ids of the texts shown when a conversion is refused.
constexpr unsigned int kBadHexTextId = 1078;      // "Value is not a hexadecimal number."
constexpr unsigned int kTooLargeTextId = 1079;    // "Value is too large."
constexpr unsigned int kTooSmallTextId = 1080;    // "Value is too small."
constexpr unsigned int kBadDecimalTextId = 1081;  // "Value is not a decimal number."
constexpr unsigned int kNegativeTextId = 1082;    // "Negative value is not allowed."
constexpr unsigned int kFractionTextId = 1083;    // "Value is too large or has too many decimal places."

constexpr int kInformationMessage = 3;

// Bound on the numerator and denominator while a fraction is read, so that the next digit
// cannot overflow 64 bits.
constexpr uint64_t kFractionReadLimit = 0x0FFFFFFFFFFFFFFFull;

// The outcome of a parse, from which the caller picks the message. TooSmall comes only from a
// negative decimal; hexadecimal texts and fractions that exceed their limits answer TooLarge.
enum class EResult
{
    Ok,
    BadDigit,
    TooLarge,
    TooSmall,
};

void ShowRefusal(bool showErrors, unsigned int textId)
{
    if (showErrors)
    {
        ShowMessage(kInformationMessage, CStdStr(textId), CStdStr(), CStdStr(), CStdStr(), CStdStr());
    }
}

bool IsDecimalDigit(char character)
{
    return character >= '0' && character <= '9';
}

// Optional "0x", leading zeros, then at most maxDigits hexadecimal digits.
EResult ParseHex(const CStdStr& text, unsigned int maxDigits, uint64_t* value)
{
    const CDvxDataConversion conversion;
    size_t position = 0;
    if (text.size() >= 2 && text[0] == '0' && text[1] == 'x')
    {
        position = 2;
    }
    // Skipped zeros do not count as digits, so "0x00FF" still fits 8 bits.
    while (position < text.size() && text[position] == '0')
    {
        ++position;
    }
    uint64_t result = 0;
    unsigned int digits = 0;
    // The whole text is read before the digit count is judged, so a foreign character is reported
    // as BadDigit even in a text that is also too long. Bits shifted out past 16 digits do not
    // matter, since no caller allows more than 16.
    for (; position < text.size(); ++position)
    {
        uint8_t digit = 0;
        if (!conversion.HexDigitToValue(text[position], &digit))
        {
            return EResult::BadDigit;
        }
        result = (result << 4) | digit;
        ++digits;
    }
    if (digits > maxDigits)
    {
        return EResult::TooLarge;
    }
    *value = result;
    return EResult::Ok;
}

// Optional '-' (signed types only), leading zeros, then the decimal digits of a value that fits
// the type; answers the magnitude and the sign.
template <typename T>
EResult ParseDecimal(const CStdStr& text, uint64_t* magnitude, bool* negative)
{
    // digits10 counts the digits that fit whatever their values, and the largest value has one
    // more: 2 + 1 = 3 for 8 bits, 9 + 1 = 10 for 32 bits.
    constexpr unsigned int kMaxDigits = std::numeric_limits<T>::digits10 + 1;
    constexpr uint64_t kMaxPositive = static_cast<uint64_t>(std::numeric_limits<T>::max());
    // Two's complement reaches one further below zero: 127 and 128 for int8_t.
    constexpr uint64_t kMaxNegative = std::is_signed_v<T> ? kMaxPositive + 1 : 0;

    size_t position = 0;
    bool isNegative = false;
    // For an unsigned type the '-' is left in place and the loop below refuses it as a bad digit.
    if (std::is_signed_v<T> && !text.empty() && text[0] == '-')
    {
        isNegative = true;
        position = 1;
    }
    while (position < text.size() && text[position] == '0')
    {
        ++position;
    }
    uint64_t result = 0;
    unsigned int digits = 0;
    bool overflow = false;
    for (; position < text.size(); ++position)
    {
        if (!IsDecimalDigit(text[position]))
        {
            return EResult::BadDigit;
        }
        const unsigned int digit = static_cast<unsigned int>(text[position] - '0');
        // Tested before the multiplication, because the wrapped result could look small again. For
        // 18446744073709551616 the last step finds 1844674407370955161 above the bound
        // 1844674407370955160. The loop still runs on, so that a later foreign character is
        // reported as BadDigit.
        if (result > (std::numeric_limits<uint64_t>::max() - digit) / 10)
        {
            overflow = true;
        }
        result = result * 10 + digit;
        ++digits;
    }
    // The sign decides the direction: for int8_t "128" is too large and "-129" too small.
    const EResult outOfRange = isNegative ? EResult::TooSmall : EResult::TooLarge;
    if (digits > kMaxDigits || overflow || result > (isNegative ? kMaxNegative : kMaxPositive))
    {
        return outOfRange;
    }
    *magnitude = result;
    *negative = isNegative;
    return EResult::Ok;
}

template <typename T>
bool ConvertHex(const CStdStr& text, T* value, bool showErrors)
{
    if (value == nullptr)
    {
        return false;
    }
    uint64_t result = 0;
    // Two hexadecimal digits per byte. A signed type takes the digits as its bit pattern, so
    // "0xFF" read as int8_t is -1, not a refusal.
    switch (ParseHex(text, sizeof(T) * 2, &result))
    {
    case EResult::Ok:
        *value = static_cast<T>(result);
        return true;
    case EResult::BadDigit:
        ShowRefusal(showErrors, kBadHexTextId);
        return false;
    default:
        ShowRefusal(showErrors, kTooLargeTextId);
        return false;
    }
}

template <typename T>
bool ConvertDecimal(const CStdStr& text, T* value, bool showErrors)
{
    if (value == nullptr)
    {
        return false;
    }
    uint64_t magnitude = 0;
    bool negative = false;
    switch (ParseDecimal<T>(text, &magnitude, &negative))
    {
    // A negative number is made by wrapping in 64 bits and then narrowing: 0 - 5 is 2^64 - 5,
    // whose low bits are -5 in every signed width. This also reaches the lowest value, whose
    // magnitude the signed type itself cannot hold.
    case EResult::Ok:
        *value = static_cast<T>(negative ? 0 - magnitude : magnitude);
        return true;
    case EResult::BadDigit:
        ShowRefusal(showErrors, kBadDecimalTextId);
        return false;
    case EResult::TooSmall:
        ShowRefusal(showErrors, kTooSmallTextId);
        return false;
    default:
        ShowRefusal(showErrors, kTooLargeTextId);
        return false;
    }
}

// "-0x" and hexadecimal digits, the form CiA 306 gives negative numbers in hexadecimal.
bool IsNegativeHexText(const CStdStr& text)
{
    // The bare "-0x" passes as well and is then read as 0.
    return text.size() >= 3 && text[0] == '-' && text[1] == '0' && text[2] == 'x';
}

// The negative number of a "-0x" text whose magnitude the signed type can hold.
template <typename T>
bool ConvertNegativeHex(const CStdStr& text, T* value)
{
    // For int8_t the bound is 128: "-0x80" gives -128 and "-0x81" is refused, although both have
    // two digits.
    constexpr uint64_t kMaxMagnitude = static_cast<uint64_t>(std::numeric_limits<T>::max()) + 1;
    uint64_t magnitude = 0;
    // Dropping the '-' leaves a "0x" text that ParseHex can read.
    if (value == nullptr || ParseHex(CStdStr(text.substr(1)), sizeof(T) * 2, &magnitude) != EResult::Ok ||
        magnitude > kMaxMagnitude)
    {
        return false;
    }
    *value = static_cast<T>(0 - magnitude);
    return true;
}

// Whether the text, after an optional '-', is "nan", "inf" or "infinity" in any case.
bool IsSpecialFloatText(const CStdStr& text)
{
    const CStdStr word = text.substr(!text.empty() && text[0] == '-' ? 1 : 0);
    // The whole word must match, so longer forms such as "nan(1)" are not special;
    // IsDecimalFloatText then refuses them at their first letter.
    return word.CompareNoCase("nan") == 0 || word.CompareNoCase("inf") == 0 || word.CompareNoCase("infinity") == 0;
}

// Digits and '.' with an optional leading '-', then optionally 'e' or 'E', an optional sign and
// at least one digit. Sets whether an exponent is there.
bool IsDecimalFloatText(const CStdStr& text, bool* exponent)
{
    size_t position = !text.empty() && text[0] == '-' ? 1 : 0;
    // Several '.' pass here; how much of such a text counts is settled by ParseDecimalFloat.
    while (position < text.size() && (IsDecimalDigit(text[position]) || text[position] == '.'))
    {
        ++position;
    }
    *exponent = position < text.size();
    if (!*exponent)
    {
        return true;
    }
    if (text[position] != 'e' && text[position] != 'E')
    {
        return false;
    }
    ++position;
    if (position < text.size() && (text[position] == '-' || text[position] == '+'))
    {
        ++position;
    }
    // The first half refuses "1e" and "1e+", which end before a digit; all_of alone would accept
    // the empty rest.
    return position < text.size() && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(position), text.end(),
                                                  IsDecimalDigit);
}

// A decimal text of DecTextToFloat and DecTextToDouble as the nearest Float. A text of digits and
// '.' only gives its longest leading number, or 0 when there is none ("", "-", "."), as it always
// has; a text with an exponent or a special word must be one number as a whole.
template <typename Float>
bool ParseDecimalFloat(const CStdStr& text, Float* value)
{
    bool exponent = false;
    const bool special = IsSpecialFloatText(text);
    if (value == nullptr || (!special && !IsDecimalFloatText(text, &exponent)))
    {
        return false;
    }
    // from_chars reads the "C" notation whatever the locale.
    Float number = 0;
    const char* first = text.c_str();
    const char* last = first + text.size();
    // Conversion stops at the first character that does not fit, so the plain text "1.2.3" gives
    // 1.2. "1.2.3e5" has an exponent and is refused, because reading stops before the end. A
    // number beyond the type's range, such as "1e999", is refused too.
    const std::from_chars_result result = std::from_chars(first, last, number);
    if (result.ec == std::errc::invalid_argument && !special && !exponent)
    {
        number = 0;
    }
    else if (result.ec != std::errc() || ((special || exponent) && result.ptr != last))
    {
        return false;
    }
    *value = number;
    return true;
}

// The shortest text that reads back to the value's bits; a NaN that does not read back from it
// goes as its bit pattern.
template <typename Float, typename Pattern>
void FormatShortestFloat(Float value, CStdStr* text)
{
    static_assert(sizeof(Float) == sizeof(Pattern));
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    text->assign(buffer, result.ptr);
    Float readBack = 0;
    Pattern bits = 0;
    Pattern readBackBits = 0;
    // Bits are compared instead of values, because a NaN is unequal to itself and 0.0 equals -0.0.
    std::memcpy(&bits, &value, sizeof(bits));
    if (ParseDecimalFloat(*text, &readBack))
    {
        std::memcpy(&readBackBits, &readBack, sizeof(readBackBits));
    }
    if (readBackBits != bits)
    {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        *text = "0x";
        // Starts at the highest four bits and keeps leading zeros, so a float has 8 digits and a
        // double 16. TextToFloat and TextToDouble take this form back as a bit pattern; the
        // DecTextTo readers refuse it.
        for (int shift = 8 * static_cast<int>(sizeof(Pattern)) - 4; shift >= 0; shift -= 4)
        {
            text->push_back(kDigits[(bits >> shift) & 0xF]);
        }
    }
}

// Reads digits and '.' from the position on into a numerator and a denominator (ten to the power
// of the digits after the first '.'; later '.' are skipped), then removes common factors of ten.
EResult ReadFraction(const CStdStr& text, size_t position, uint64_t* numerator, uint64_t* denominator)
{
    uint64_t top = 0;
    uint64_t bottom = 1;
    bool afterPoint = false;
    for (; position < text.size(); ++position)
    {
        const char character = text[position];
        if (IsDecimalDigit(character))
        {
            top = top * 10 + static_cast<uint64_t>(character - '0');
            if (afterPoint)
            {
                bottom *= 10;
            }
        }
        else if (character == '.')
        {
            afterPoint = true;
        }
        else
        {
            return EResult::BadDigit;
        }
        // Tested after each character, on both numbers. Zeros behind the point also count, as they
        // raise the denominator: 10^18 is still within the bound, 10^19 is not, so at most 18
        // decimals can be read.
        if (top > kFractionReadLimit || bottom > kFractionReadLimit)
        {
            return EResult::TooLarge;
        }
    }
    // "2.50" is read as 250/100 and leaves as 25/10; other common factors stay. Zero ends too:
    // 0/100 becomes 0/1, where the denominator stops the loop.
    while (top % 10 == 0 && bottom % 10 == 0)
    {
        top /= 10;
        bottom /= 10;
    }
    *numerator = top;
    *denominator = bottom;
    return EResult::Ok;
}

// The bit pattern of a hexadecimal text as the floating-point type of the same width.
template <typename Float, typename Pattern, typename Read>
bool PatternToFloat(Read read, Float* value)
{
    static_assert(sizeof(Float) == sizeof(Pattern));
    Pattern pattern = 0;
    if (value == nullptr || !read(&pattern))
    {
        return false;
    }
    // Copies the bits without converting the number: 0x3F800000 becomes 1.0f.
    std::memcpy(value, &pattern, sizeof(pattern));
    return true;
}
}

namespace
{
// mktime and localtime_r read the time zone again on every call, under a lock of the C library
// that the thread checker cannot see; jobs on two threads convert times at once.
std::mutex& ZoneLock()
{
    // Created on the first call, which the language makes safe between threads. The mutex is not
    // recursive, so a holder must not call another function that takes it.
    static std::mutex lock;
    return lock;
}
}

bool CalendarTimeToLocalTime(int64_t time, std::tm* local)
{
    const auto seconds = static_cast<std::time_t>(time);
    // The way back to 64 bits shows whether time_t was too narrow for the value.
    if (local == nullptr || static_cast<int64_t>(seconds) != time)
    {
        return false;
    }
    const std::lock_guard<std::mutex> lock(ZoneLock());
    return localtime_r(&seconds, local) != nullptr;
}

bool LocalTimeToCalendarTime(int year, int month, int day, int hour, int minute, int second, int64_t* time)
{
    if (time == nullptr)
    {
        return false;
    }
    std::tm local{};
    // tm counts years from 1900 and months from 0: December 2023 is 123 and 11.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Lets mktime find out whether daylight saving time applies on that date; a fixed 0 or 1 could
    // shift the result by an hour.
    local.tm_isdst = -1;
    std::time_t result;
    {
        // The lock ends with this block, because CalendarTimeToLocalTime below takes the same one
        // and would otherwise wait forever.
        const std::lock_guard<std::mutex> lock(ZoneLock());
        result = std::mktime(&local);
    }
    if (result == static_cast<std::time_t>(-1))
    {
        // -1 is also one second before 1970 in UTC: then the fields name that second.
        std::tm check{};
        // Compared with the arguments and not with the fields of local, which mktime may have
        // rewritten.
        if (!CalendarTimeToLocalTime(-1, &check) || check.tm_year != year - 1900 || check.tm_mon != month - 1 ||
            check.tm_mday != day || check.tm_hour != hour || check.tm_min != minute || check.tm_sec != second)
        {
            return false;
        }
    }
    *time = static_cast<int64_t>(result);
    return true;
}

int CDvxDataConversion::GetNumberFormat(CStdStr text) const
{
    // Only a lower-case 'x' marks hexadecimal; "0X10" goes to the decimal reader, which refuses it
    // at the 'X'.
    return (text.size() >= 2 && text[0] == '0' && text[1] == 'x') ? kHexadecimalFormat : kDecimalFormat;
}

bool CDvxDataConversion::HexDigitToValue(char character, uint8_t* value) const
{
    if (value == nullptr)
    {
        return false;
    }
    if (character >= '0' && character <= '9')
    {
        *value = static_cast<uint8_t>(character - '0');
    }
    else if (character >= 'A' && character <= 'F')
    {
        *value = static_cast<uint8_t>(character - 'A' + 10);
    }
    else if (character >= 'a' && character <= 'f')
    {
        *value = static_cast<uint8_t>(character - 'a' + 10);
    }
    else
    {
        return false;
    }
    return true;
}

bool CDvxDataConversion::HexTextToUInt8(CStdStr text, uint8_t* value) const
{
    return ConvertHex(text, value, false);
}

bool CDvxDataConversion::HexTextToInt8(CStdStr text, int8_t* value) const
{
    return ConvertHex(text, value, false);
}

bool CDvxDataConversion::HexTextToUInt16(CStdStr text, uint16_t* value, bool showErrors) const
{
    return ConvertHex(text, value, showErrors);
}

bool CDvxDataConversion::HexTextToInt16(CStdStr text, int16_t* value) const
{
    return ConvertHex(text, value, false);
}

bool CDvxDataConversion::HexTextToUInt32(CStdStr text, uint32_t* value, bool showErrors) const
{
    return ConvertHex(text, value, showErrors);
}

bool CDvxDataConversion::HexTextToInt32(CStdStr text, int32_t* value) const
{
    return ConvertHex(text, value, false);
}

bool CDvxDataConversion::HexTextToUInt64(CStdStr text, uint64_t* value, bool showErrors) const
{
    return ConvertHex(text, value, showErrors);
}

bool CDvxDataConversion::HexTextToInt64(CStdStr text, int64_t* value) const
{
    return ConvertHex(text, value, false);
}

bool CDvxDataConversion::DecTextToUInt8(CStdStr text, uint8_t* value) const
{
    return ConvertDecimal(text, value, false);
}

bool CDvxDataConversion::DecTextToInt8(CStdStr text, int8_t* value) const
{
    return ConvertDecimal(text, value, false);
}

bool CDvxDataConversion::DecTextToUInt16(CStdStr text, uint16_t* value, bool showErrors) const
{
    return ConvertDecimal(text, value, showErrors);
}

bool CDvxDataConversion::DecTextToInt16(CStdStr text, int16_t* value) const
{
    return ConvertDecimal(text, value, false);
}

bool CDvxDataConversion::DecTextToUInt32(CStdStr text, uint32_t* value, bool showErrors) const
{
    return ConvertDecimal(text, value, showErrors);
}

bool CDvxDataConversion::DecTextToInt32(CStdStr text, int32_t* value, bool showErrors) const
{
    return ConvertDecimal(text, value, showErrors);
}

bool CDvxDataConversion::DecTextToUInt64(CStdStr text, uint64_t* value) const
{
    return ConvertDecimal(text, value, false);
}

bool CDvxDataConversion::DecTextToInt64(CStdStr text, int64_t* value) const
{
    return ConvertDecimal(text, value, false);
}

bool CDvxDataConversion::TextToUInt8(CStdStr text, uint8_t* value) const
{
    // There is no octal here: "010" is 10, whereas CAsciiDataConversion reads it as 8.
    return GetNumberFormat(text) == kHexadecimalFormat ? HexTextToUInt8(text, value) : DecTextToUInt8(text, value);
}

bool CDvxDataConversion::TextToInt8(CStdStr text, int8_t* value) const
{
    // Must come before the format test, which sees the leading '-' and would send "-0x10" to the
    // decimal reader, where the 'x' is refused. The other signed readers keep the same order.
    if (IsNegativeHexText(text))
    {
        return ConvertNegativeHex(text, value);
    }
    return GetNumberFormat(text) == kHexadecimalFormat ? HexTextToInt8(text, value) : DecTextToInt8(text, value);
}

bool CDvxDataConversion::TextToUInt16(CStdStr text, uint16_t* value, bool showErrors) const
{
    return GetNumberFormat(text) == kHexadecimalFormat ? HexTextToUInt16(text, value, showErrors)
                                                       : DecTextToUInt16(text, value, showErrors);
}

bool CDvxDataConversion::TextToInt16(CStdStr text, int16_t* value) const
{
    if (IsNegativeHexText(text))
    {
        return ConvertNegativeHex(text, value);
    }
    return GetNumberFormat(text) == kHexadecimalFormat ? HexTextToInt16(text, value) : DecTextToInt16(text, value);
}

bool CDvxDataConversion::TextToUInt32(CStdStr text, uint32_t* value, bool showErrors) const
{
    return GetNumberFormat(text) == kHexadecimalFormat ? HexTextToUInt32(text, value, showErrors)
                                                       : DecTextToUInt32(text, value, showErrors);
}

bool CDvxDataConversion::TextToInt32(CStdStr text, int32_t* value) const
{
    if (IsNegativeHexText(text))
    {
        return ConvertNegativeHex(text, value);
    }
    return GetNumberFormat(text) == kHexadecimalFormat ? HexTextToInt32(text, value)
                                                       : DecTextToInt32(text, value, false);
}

bool CDvxDataConversion::TextToUInt64(CStdStr text, uint64_t* value) const
{
    return GetNumberFormat(text) == kHexadecimalFormat ? HexTextToUInt64(text, value, false)
                                                       : DecTextToUInt64(text, value);
}

bool CDvxDataConversion::TextToInt64(CStdStr text, int64_t* value) const
{
    if (IsNegativeHexText(text))
    {
        return ConvertNegativeHex(text, value);
    }
    return GetNumberFormat(text) == kHexadecimalFormat ? HexTextToInt64(text, value) : DecTextToInt64(text, value);
}

bool CDvxDataConversion::TextToFloat(CStdStr text, float* value) const
{
    if (GetNumberFormat(text) != kHexadecimalFormat)
    {
        return DecTextToFloat(text, value);
    }
    // The hexadecimal digits are the bits of the float, not its amount: "0x3F800000" is 1.0, and
    // "0x10" is a tiny number, not 16.
    return PatternToFloat<float, uint32_t>([&](uint32_t* pattern) { return HexTextToUInt32(text, pattern, false); },
                                           value);
}

bool CDvxDataConversion::TextToDouble(CStdStr text, double* value) const
{
    if (GetNumberFormat(text) != kHexadecimalFormat)
    {
        return DecTextToDouble(text, value);
    }
    // As for float, with up to 16 digits. A shorter text fills the low bits, so 1.0 needs all of
    // "0x3FF0000000000000".
    return PatternToFloat<double, uint64_t>([&](uint64_t* pattern) { return HexTextToUInt64(text, pattern, false); },
                                            value);
}

bool CDvxDataConversion::DecTextToFloat(CStdStr text, float* value) const
{
    return ParseDecimalFloat(text, value);
}

bool CDvxDataConversion::DecTextToDouble(CStdStr text, double* value) const
{
    return ParseDecimalFloat(text, value);
}

bool CDvxDataConversion::FloatToShortestText(float value, CStdStr* text) const
{
    if (text == nullptr)
    {
        return false;
    }
    FormatShortestFloat<float, uint32_t>(value, text);
    return true;
}

bool CDvxDataConversion::DoubleToShortestText(double value, CStdStr* text) const
{
    if (text == nullptr)
    {
        return false;
    }
    FormatShortestFloat<double, uint64_t>(value, text);
    return true;
}

bool CDvxDataConversion::FloatToText(float value, unsigned int decimals, CStdStr* text) const
{
    // Widening to double is exact, so many decimals show what the float really holds: 0.1f with 10
    // decimals is "0.1000000015".
    return DoubleToText(value, decimals, text);
}

bool CDvxDataConversion::DoubleToText(double value, unsigned int decimals, CStdStr* text) const
{
    if (text == nullptr)
    {
        return false;
    }
    // Fixed notation with '.' whatever the locale. Beyond the digits a double can carry, the
    // decimals are zeros.
    constexpr unsigned int kMostSignificantDecimals = 1100;
    // The smallest double, 2^-1074, ends after 1074 decimals, so digits past 1100 can only be
    // zeros and need not be computed.
    const unsigned int computed = std::min(decimals, kMostSignificantDecimals);
    // The largest double has 309 digits before the point, so 400 leaves room for them, the sign
    // and the point.
    char buffer[400 + kMostSignificantDecimals];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed,
                                      static_cast<int>(computed));
    text->assign(buffer, result.ptr);
    // Like every formatted text, cut at the longest text Format keeps.
    const size_t kept = static_cast<size_t>(CStdStr::kMaxFormattedLength);
    const size_t zeros = decimals - computed;
    // The comparison keeps the unsigned difference from wrapping when the text is already as long
    // as the limit. With 1500 decimals up to 400 zeros are added here.
    text->append(std::min(zeros, kept > text->size() ? kept - text->size() : 0), '0');
    return true;
}

bool CDvxDataConversion::DecTextToFraction(CStdStr text, uint16_t* numerator, uint16_t* denominator,
                                           bool showErrors) const
{
    // An empty text stands for the neutral factor 1/1 and succeeds; DecTextToSignedFraction
    // refuses it instead.
    if (text.empty())
    {
        if (numerator != nullptr)
        {
            *numerator = 1;
        }
        if (denominator != nullptr)
        {
            *denominator = 1;
        }
        return true;
    }
    // Caught ahead of ReadFraction, which would report the '-' as a bad digit and lead to the less
    // exact message.
    if (text[0] == '-')
    {
        ShowRefusal(showErrors, kNegativeTextId);
        return false;
    }
    uint64_t top = 0;
    uint64_t bottom = 0;
    const EResult result = ReadFraction(text, 0, &top, &bottom);
    if (result == EResult::BadDigit)
    {
        ShowRefusal(showErrors, kBadDecimalTextId);
        return false;
    }
    // Tested after the tens are removed, so "6.5000" passes as 65/10. The denominator can be at
    // most 10000, which leaves four decimals: "0.12345" would need 100000 and is refused.
    if (result != EResult::Ok || top > std::numeric_limits<uint16_t>::max() ||
        bottom > std::numeric_limits<uint16_t>::max())
    {
        ShowRefusal(showErrors, kFractionTextId);
        return false;
    }
    // Each output may be null when the caller needs only the other one; FloatToFractionNumerator
    // asks for the numerator alone.
    if (numerator != nullptr)
    {
        *numerator = static_cast<uint16_t>(top);
    }
    if (denominator != nullptr)
    {
        *denominator = static_cast<uint16_t>(bottom);
    }
    return true;
}

bool CDvxDataConversion::DecTextToSignedFraction(CStdStr text, int16_t* numerator, uint16_t* denominator) const
{
    if (numerator == nullptr || text.empty())
    {
        return false;
    }
    const bool negative = text[0] == '-';
    uint64_t top = 0;
    uint64_t bottom = 0;
    constexpr uint64_t kLimit = std::numeric_limits<int16_t>::max();
    // Reading starts behind the sign, so the bound applies to the magnitude: "-1.5" gives -15 and
    // 10, while "-32768" is refused although int16_t could hold it.
    if (ReadFraction(text, negative ? 1 : 0, &top, &bottom) != EResult::Ok || top > kLimit || bottom > kLimit)
    {
        return false;
    }
    *numerator = static_cast<int16_t>(negative ? -static_cast<int>(top) : static_cast<int>(top));
    if (denominator != nullptr)
    {
        *denominator = static_cast<uint16_t>(bottom);
    }
    return true;
}

bool CDvxDataConversion::FloatToFractionNumerator(float value, int16_t* numerator) const
{
    if (numerator == nullptr)
    {
        return false;
    }
    CStdStr text;
    // Goes through text with three decimals: 1.5 becomes "1.500", then 15/10, and the answer is
    // 15. The denominator is dropped and depends on the value, as 2.0 gives 2 out of 2/1. A
    // negative value is refused because of its '-'.
    DoubleToText(static_cast<double>(value), 3, &text);
    uint16_t top = 0;
    // The numerator must also fit the signed output.
    if (!DecTextToFraction(text, &top, nullptr, false) || top > std::numeric_limits<int16_t>::max())
    {
        return false;
    }
    *numerator = static_cast<int16_t>(top);
    return true;
}

bool CDvxDataConversion::DateTimeTextToTime(CStdStr text, int64_t* time) const
{
    // The minutes occupy positions 14 and 15, so 16 characters are the least; anything after them
    // is ignored.
    if (time == nullptr || text.size() < 16)
    {
        return false;
    }
    int32_t day = 0;
    int32_t month = 0;
    int32_t year = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    // The characters between the fields, at positions 2, 5, 10, 13, are not examined, so other
    // separators are accepted as well.
    if (!DecTextToInt32(text.Mid(0, 2), &day) || !DecTextToInt32(text.Mid(3, 2), &month) ||
        !DecTextToInt32(text.Mid(6, 4), &year) || !DecTextToInt32(text.Mid(11, 2), &hour) ||
        !DecTextToInt32(text.Mid(14, 2), &minute))
    {
        return false;
    }
    // The signed reader accepts a '-', so a field such as "-1" arrives as a negative number and
    // the lower bounds are needed for hour and minute too.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59)
    {
        return false;
    }
    return LocalTimeToCalendarTime(year, month, day, hour, minute, 0, time);
}

bool CombineLocalDateAndTime(int64_t dateFrom, int64_t timeOfDayFrom, bool withSeconds, int64_t* time)
{
    std::tm date{};
    std::tm timeOfDay{};
    // Both values are split into local fields instead of being added as seconds. A clock time
    // taken from a winter day therefore stays the same on a summer date, even where the zone's
    // offset differs.
    if (!CalendarTimeToLocalTime(dateFrom, &date) || !CalendarTimeToLocalTime(timeOfDayFrom, &timeOfDay))
    {
        return false;
    }
    // Adds back the 1900 and the 1 that LocalTimeToCalendarTime subtracts for its own tm.
    return LocalTimeToCalendarTime(date.tm_year + 1900, date.tm_mon + 1, date.tm_mday, timeOfDay.tm_hour,
                                   timeOfDay.tm_min, withSeconds ? timeOfDay.tm_sec : 0, time);
}
