/*
 * Builds stuffed ZeltoSerialV2 request frames and collects destuffed answers in the same buffer,
 * so starting one discards the other. An answer takes BeginReceived, then StoreReceived for each
 * piece, then the CRC check. The CRC covers the unstuffed bytes from OpCode on, in both
 * directions.
 */
#include "protocol/ZeltoSerialV2Frame.h"

#include "core/crypto/CrcAlgorithm.h"

#include <algorithm>
#include <cstddef>

namespace
{
constexpr uint32_t kMaxCrcWords = 0xFFFF;
}

bool ComputeZeltoSerialV2Crc(const uint8_t* bytes, uint32_t byteCount, uint16_t* crc)
{
    if (bytes == nullptr || crc == nullptr)
    {
        return false;
    }
    *crc = FinishCrc16Ccitt(UpdateCrc16Ccitt(0, bytes, std::min(byteCount / 2, kMaxCrcWords)));
    return true;
}

bool CZeltoSerialV2Frame::Build(uint8_t opCode, uint8_t* len, std::vector<uint8_t>* data, uint16_t* crc)
{
    m_bytes.clear();
    if (len == nullptr || data == nullptr || crc == nullptr || data->size() > kMaxDataSize)
    {
        return false;
    }
    if (data->size() % 2 != 0)
    {
        // Padding comes before Len and the CRC are worked out, so both include the zero byte:
        // three data bytes become four and Len is 2.
        data->push_back(0);
    }
    *len = static_cast<uint8_t>(data->size() / 2);
    // OpCode and Len form the first CRC word. The running value then goes on into the data and is
    // finished once, which gives the same CRC as one pass over both.
    const uint8_t header[2] = {opCode, *len};
    *crc = FinishCrc16Ccitt(UpdateCrc16Ccitt(UpdateCrc16Ccitt(0, header, 1), data->data(), *len));
    const uint8_t crcBytes[kCrcSize] = {static_cast<uint8_t>(*crc & 0xFF), static_cast<uint8_t>(*crc >> 8)};
    // Sized for every byte after the start doubled, filled in place and cut to what was written.
    m_bytes.resize(2 + 2 * (sizeof(header) + data->size() + kCrcSize));
    uint8_t* out = m_bytes.data();
    *out++ = kDle;
    *out++ = kStx;
    // Data 90 05 goes out as 90 90 05. The start bytes are written outside this helper, so their
    // 0x90 stays single, while Len and the CRC bytes are doubled like data.
    const auto stuff = [&out](const uint8_t* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i)
        {
            *out++ = bytes[i];
            if (bytes[i] == kDle)
            {
                *out++ = kDle;
            }
        }
    };
    stuff(header, sizeof(header));
    stuff(data->data(), data->size());
    stuff(crcBytes, kCrcSize);
    m_bytes.resize(static_cast<size_t>(out - m_bytes.data()));
    return true;
}

void CZeltoSerialV2Frame::BeginReceived(uint8_t opCode, uint8_t len, uint32_t dataSize)
{
    // The size comes from dataSize alone; len is only stored and not compared with it.
    m_bytes.assign(kHeaderSize + static_cast<size_t>(dataSize) + kCrcSize, 0);
    m_bytes[0] = kDle;
    m_bytes[1] = kStx;
    m_bytes[2] = opCode;
    m_bytes[3] = len;
}

bool CZeltoSerialV2Frame::IsReceivedCrcValid(uint16_t* crc) const
{
    if (m_bytes.size() < kHeaderSize + kCrcSize)
    {
        return false;
    }
    const size_t crcPosition = m_bytes.size() - kCrcSize;
    *crc = static_cast<uint16_t>(m_bytes[crcPosition] | (m_bytes[crcPosition + 1] << 8));
    uint16_t computed = 0;
    // Skips DLE and STX, which the CRC does not cover.
    ComputeZeltoSerialV2Crc(m_bytes.data() + 2, static_cast<uint32_t>(crcPosition - 2), &computed);
    return computed == *crc;
}

void CZeltoSerialV2Frame::StoreReceived(uint32_t position, const uint8_t* bytes, uint32_t count)
{
    // A piece that would run past the end is dropped whole, without a report. With 4 data bytes
    // the buffer holds 10: position 4 with 2 bytes just fits as the CRC, position 5 does not.
    if (size_t{kHeaderSize} + position + count <= m_bytes.size())
    {
        std::copy_n(bytes, count, m_bytes.begin() + kHeaderSize + position);
    }
}

const uint8_t* CZeltoSerialV2Frame::GetReceivedData() const
{
    // For an answer without data this is not null but points at the CRC bytes.
    return m_bytes.size() < kHeaderSize + kCrcSize ? nullptr : m_bytes.data() + kHeaderSize;
}
