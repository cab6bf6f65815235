/*
 * Turns the text of a write refusal into its numbers and compares later writes with them. Parse
 * cuts the text at the first '.', the first '=' after it and the first ':' after that, and
 * ParseNumber checks each piece against the width of its field.
 */
#include "simulator/SimWriteRefusal.h"

#include "simulator/SimText.h"

#include <cerrno>
#include <cstdlib>

namespace
{
// A number of up to that many bits, decimal or with 0x hexadecimal, ending where the text ends.
bool ParseNumber(const std::string& text, unsigned bits, uint64_t& value)
{
    // strtoull would skip leading blanks and take a sign, so that "-1" became a huge number;
    // asking for a digit first rules out both.
    if (text.empty() || text[0] < '0' || text[0] > '9')
    {
        return false;
    }
    // The base is chosen here, so that "010" is ten and not octal eight. A bare "0x" counts as
    // decimal and then fails at the 'x'.
    const bool hexadecimal = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    errno = 0;
    char* end = nullptr;
    const unsigned long long number = std::strtoull(text.c_str(), &end, hexadecimal ? 16 : 10);
    // A shift by 64 is undefined, hence the test of bits before it. With 8 bits, 0x100 >> 8 is 1
    // and the number is refused.
    if (*end != '\0' || errno != 0 || (bits < 64 && number >> bits != 0))
    {
        return false;
    }
    value = number;
    return true;
}
} // namespace

bool CSimWriteRefusal::Parse(const std::string& text, CSimWriteRefusal& refusal, CStdStr& error)
{
    const size_t dot = text.find('.');
    const size_t equals = text.find('=', dot == std::string::npos ? 0 : dot);
    const size_t colon = text.find(':', equals == std::string::npos ? 0 : equals);
    uint64_t index = 0;
    uint64_t subIndex = 0;
    uint64_t code = 0;
    if (dot == std::string::npos || equals == std::string::npos || colon == std::string::npos ||
        !ParseNumber(text.substr(0, dot), 16, index) ||
        !ParseNumber(text.substr(dot + 1, equals - dot - 1), 8, subIndex) ||
        !ParseNumber(text.substr(equals + 1, colon - equals - 1), 64, refusal.m_value) ||
        !ParseNumber(text.substr(colon + 1), 32, code) || code == 0)
    {
        error = CStdStr("a refused write reads refuse@<index>.<subindex>=<value>:<abort code>: " +
                        MakeSimPrintable(text));
        return false;
    }
    refusal.m_index = static_cast<uint16_t>(index);
    refusal.m_subIndex = static_cast<uint8_t>(subIndex);
    refusal.m_abortCode = static_cast<uint32_t>(code);
    return true;
}

bool CSimWriteRefusal::Matches(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& value) const
{
    if (index != m_index || subIndex != m_subIndex || value.empty() || value.size() > 8)
    {
        return false;
    }
    uint64_t number = 0;
    // Goes from the last byte down: 34 12 gives 0x12, then 0x1234. Zero bytes at the end change
    // nothing, so 05 and 05 00 00 00 both match the value 5.
    for (size_t i = value.size(); i > 0; --i)
    {
        number = (number << 8) | value[i - 1];
    }
    return number == m_value;
}
