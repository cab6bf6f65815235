#include "simulator/SimBytes.h"

void AppendSimLittleEndian(std::vector<uint8_t>& bytes, uint64_t value, size_t count)
{
    const size_t start = bytes.size();
    bytes.resize(start + count, 0);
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
