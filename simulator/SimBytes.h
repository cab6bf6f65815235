// Little-endian numbers in byte buffers, the byte order of every object value and frame field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The number held by the first count bytes (at most 8).
inline uint64_t GetSimLittleEndian(const uint8_t* bytes, size_t count)
{
    uint64_t value = 0;
    for (size_t i = count < 8 ? count : 8; i > 0; --i)
    {
        value = (value << 8) | bytes[i - 1];
    }
    return value;
}

inline uint64_t GetSimLittleEndian(const std::vector<uint8_t>& bytes)
{
    return GetSimLittleEndian(bytes.data(), bytes.size());
}

// Appends the count low bytes of the value (bytes past the eighth are zero). Out of line: inlined
// into callers that grow the vector again, it drew false overflow reports from gcc's optimiser.
void AppendSimLittleEndian(std::vector<uint8_t>& bytes, uint64_t value, size_t count);

// The four bytes of a device code, with which every answer of the command sets begins.
std::vector<uint8_t> MakeSimCodeAnswer(uint32_t code);

// The answer of a frame read: the code, then the 8 bytes of a CAN or LSS frame (zeros past the
// frame's data).
std::vector<uint8_t> MakeSimFrameAnswer(uint32_t code, const std::vector<uint8_t>& frame);
