/*
 * Works out both checksums bit by bit, without a table, through one shared byte step, so the two
 * differ only in the order of the bytes they feed.
 */
#include "simulator/SimCrc16.h"

namespace
{
constexpr uint16_t kPolynomial = 0x1021;

uint16_t FeedByte(uint16_t crc, uint8_t byte)
{
    crc = static_cast<uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit)
    {
        crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ kPolynomial : crc << 1);
    }
    return crc;
}
} // namespace

uint16_t ComputeSimWordCrc16(const uint8_t* bytes, size_t wordCount)
{
    uint16_t crc = 0;
    for (size_t word = 0; word < wordCount; ++word)
    {
        // The high byte goes first: a word stored as 34 12 is fed as 12, 34.
        crc = FeedByte(crc, bytes[2 * word + 1]);
        crc = FeedByte(crc, bytes[2 * word]);
    }
    return crc;
}

uint16_t ComputeSimByteCrc16(const uint8_t* bytes, size_t count)
{
    uint16_t crc = 0;
    for (size_t position = 0; position < count; ++position)
    {
        crc = FeedByte(crc, bytes[position]);
    }
    return crc;
}
