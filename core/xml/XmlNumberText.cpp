/*
 * Reads integers out of lower-cased text through strtol and strtoll. The 8, 16 and 32-bit readers
 * share one clamped 32-bit reading and narrow it afterwards, while the 64-bit reader reports
 * overflow instead. Hexadecimal byte texts lose their prefix first and are then summed up pair by
 * pair.
 */
#include "core/xml/XmlNumberText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace
{
// Lower-cases the text, turns "#x..." into "0x..." and answers the base to read it in.
int PrepareNumberText(CStdStr& text)
{
    text.ToLower();
    if (text.rfind("#x", 0) == 0)
    {
        std::replace(text.begin(), text.end(), '#', '0');
    }
    return text.rfind("0x", 0) == 0 ? 16 : 10;
}

int32_t ReadInt32(CStdStr text)
{
    const int base = PrepareNumberText(text);
    return XmlStrtol32(text.c_str(), base);
}
} // namespace

int32_t XmlStrtol32(const char* text, int base)
{
    const long value = std::strtol(text, nullptr, base);
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// "300" is read as 300 and keeps its low 8 bits, which gives 44.
bool XmlTextToInt8(CStdStr text, int8_t* value)
{
    *value = static_cast<int8_t>(ReadInt32(std::move(text)));
    return true;
}

bool XmlTextToInt16(CStdStr text, int16_t* value)
{
    *value = static_cast<int16_t>(ReadInt32(std::move(text)));
    return true;
}

bool XmlTextToInt32(CStdStr text, int32_t* value)
{
    *value = ReadInt32(std::move(text));
    return true;
}

bool XmlTextToInt64(CStdStr text, int64_t* value)
{
    const int base = PrepareNumberText(text);
    // strtoll sets errno on overflow but does not clear it, so an old ERANGE would pass for a
    // failure.
    errno = 0;
    const long long result = std::strtoll(text.c_str(), nullptr, base);
    if (errno == ERANGE)
    {
        return false;
    }
    *value = result;
    return true;
}

bool XmlStripHexPrefix(CStdStr text, CStdStr* result)
{
    text.ToLower();
    if (text.rfind("#x", 0) == 0 || text.rfind("0x", 0) == 0)
    {
        text.erase(0, 2);
    }
    *result = std::move(text);
    return true;
}

bool XmlHexTextToUInt64(CStdStr text, uint64_t* value)
{
    CStdStr digits;
    XmlStripHexPrefix(std::move(text), &digits);
    if (digits.size() > 2 * sizeof(uint64_t))
    {
        return false;
    }
    uint64_t result = 0;
    for (size_t position = 0; position < digits.size(); position += 2)
    {
        const CStdStr pair = digits.substr(position, 2);
        // "123" is split into "12" and "3": 18 first, then 18 * 256 + 3 = 4611.
        result = result * 256 + static_cast<uint64_t>(XmlStrtol32(pair.c_str(), 16));
    }
    *value = result;
    return true;
}
