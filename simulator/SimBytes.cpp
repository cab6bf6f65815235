/*
 * Builds little-endian fields and fixed-layout answers by growing byte vectors.
 */
#include "simulator/SimBytes.h"

#include <algorithm>

void AppendSimLittleEndian(std::vector<uint8_t>& bytes, uint64_t value, size_t count)
{
    const size_t start = bytes.size();
    bytes.resize(start + count, 0);
    // Stops at 8 because shifting a 64-bit value by 64 or more is undefined; resize has already
    // zeroed the rest.
    for (size_t i = 0; i < count && i < 8; ++i)
    {
        bytes[start + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

std::vector<uint8_t> MakeSimCodeAnswer(uint32_t code)
{
    std::vector<uint8_t> answer;
    AppendSimLittleEndian(answer, code, 4);
    return answer;
}

std::vector<uint8_t> MakeSimFrameAnswer(uint32_t code, const std::vector<uint8_t>& frame)
{
    std::vector<uint8_t> answer = MakeSimCodeAnswer(code);
    answer.insert(answer.end(), frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(frame.size(), 8)));
    // A 3-byte frame makes 7 bytes so far, padded here to 12.
    answer.resize(4 + 8, 0);
    return answer;
}
