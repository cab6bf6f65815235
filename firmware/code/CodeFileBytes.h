// The byte helpers of the code-file readers and writers: little-endian fields, and reads that
// take exactly what is asked or fail, checked against the bytes the file has left before any
// buffer is sized.
#pragma once

#include "core/platform/File.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace CodeFileBytes
{
inline uint16_t Get16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

inline uint32_t Get32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

inline void Put16(uint8_t* bytes, uint16_t value)
{
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

inline void Put32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// The bytes from the position to the end of the file.
uint64_t BytesLeft(const CFile& file);
// Reads until size bytes came or the file ended; answers how many came.
size_t ReadUpTo(CFile& file, void* buffer, size_t size);
// True only when all size bytes were read.
bool ReadExact(CFile& file, void* buffer, size_t size);
// Reads count bytes into bytes; false, without sizing the buffer, when the file has fewer left.
bool ReadBytes(CFile& file, uint64_t count, std::vector<uint8_t>& bytes);
} // namespace CodeFileBytes
