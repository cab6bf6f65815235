/*
 * Builds and checks ZeltoSerialV1 frames in one byte buffer that serves either direction. Build
 * fills it with a complete request; for an answer, BeginReceived sizes it and the caller writes
 * through the returned pointer before the CRC check and GetReceivedData make sense.
 */
#include "protocol/ZeltoSerialV1Frame.h"

#include "protocol/ZeltoSerialV2Frame.h"

#include <cstddef>
#include <utility>

bool ComputeZeltoSerialV1Crc(const uint8_t* bytes, uint32_t byteCount, uint16_t* crc)
{
    if (bytes == nullptr || crc == nullptr)
    {
        return false;
    }
    std::vector<uint8_t> swapped(bytes, bytes + byteCount);
    if (swapped.size() >= 2)
    {
        // The V2 CRC feeds the high byte of each little-endian word first, so bytes 10 01 would go
        // in as 01, 10; swapped, OpCode 10 goes first.
        std::swap(swapped[0], swapped[1]);
    }
    return ComputeZeltoSerialV2Crc(swapped.data(), byteCount, crc);
}

bool CZeltoSerialV1Frame::Build(uint8_t opCode, std::vector<uint8_t>* data, uint8_t* lenMinusOne, uint16_t* crc)
{
    // Cleared before the checks, so a refused call leaves no older frame behind.
    m_bytes.clear();
    if (data == nullptr || lenMinusOne == nullptr || crc == nullptr || data->size() > kMaxDataSize)
    {
        return false;
    }
    if (data->size() % 2 != 0)
    {
        data->push_back(0);
    }
    // Three data bytes are padded to four, two words, so Len-1 is 1. No data and one word both
    // give 0.
    const size_t words = data->size() / 2;
    *lenMinusOne = static_cast<uint8_t>(words != 0 ? words - 1 : 0);
    m_bytes = {opCode, *lenMinusOne};
    m_bytes.insert(m_bytes.end(), data->begin(), data->end());
    ComputeZeltoSerialV1Crc(m_bytes.data(), static_cast<uint32_t>(m_bytes.size()), crc);
    m_bytes.push_back(static_cast<uint8_t>(*crc & 0xFF));
    m_bytes.push_back(static_cast<uint8_t>(*crc >> 8));
    return true;
}

uint8_t* CZeltoSerialV1Frame::BeginReceived(uint8_t opCode, uint8_t lenMinusOne, uint32_t* count)
{
    *count = 2 * (lenMinusOne + 1u) + kCrcSize;
    m_bytes.assign(kHeaderSize + *count, 0);
    m_bytes[0] = opCode;
    m_bytes[1] = lenMinusOne;
    // Points into m_bytes, so it holds only until the frame is built or begun again. For Len-1 = 1
    // the count is 2 x 2 + 2 = 6 in a buffer of 8.
    return m_bytes.data() + kHeaderSize;
}

bool CZeltoSerialV1Frame::IsReceivedCrcValid(uint16_t* crc) const
{
    // Too short a frame leaves crc untouched.
    if (m_bytes.size() < kHeaderSize + kCrcSize)
    {
        return false;
    }
    const size_t crcPosition = m_bytes.size() - kCrcSize;
    *crc = static_cast<uint16_t>(m_bytes[crcPosition] | (m_bytes[crcPosition + 1] << 8));
    uint16_t computed = 0;
    ComputeZeltoSerialV1Crc(m_bytes.data(), static_cast<uint32_t>(crcPosition), &computed);
    return computed == *crc;
}

std::vector<uint8_t> CZeltoSerialV1Frame::GetReceivedData() const
{
    if (m_bytes.size() < kHeaderSize + kCrcSize)
    {
        return {};
    }
    return std::vector<uint8_t>(m_bytes.begin() + kHeaderSize, m_bytes.end() - kCrcSize);
}
