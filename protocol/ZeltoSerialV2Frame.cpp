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
    const CCrc16CcittAlgorithm algorithm;
    uint8_t value[2] = {algorithm.GetInitialByte(), algorithm.GetInitialByte()};
    algorithm.Update(bytes, std::min(byteCount / 2, kMaxCrcWords), value, sizeof(value));
    algorithm.Finish(value, sizeof(value));
    *crc = static_cast<uint16_t>(value[0] | (value[1] << 8));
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
        data->push_back(0);
    }
    *len = static_cast<uint8_t>(data->size() / 2);
    // OpCode, Len, the data and the CRC, sized once and filled in place.
    const size_t crcPosition = 2 + data->size();
    m_payload.resize(crcPosition + kCrcSize);
    m_payload[0] = opCode;
    m_payload[1] = *len;
    std::copy(data->begin(), data->end(), m_payload.begin() + 2);
    ComputeZeltoSerialV2Crc(m_payload.data(), static_cast<uint32_t>(crcPosition), crc);
    m_payload[crcPosition] = static_cast<uint8_t>(*crc & 0xFF);
    m_payload[crcPosition + 1] = static_cast<uint8_t>(*crc >> 8);
    const auto stuffed = static_cast<size_t>(std::count(m_payload.begin(), m_payload.end(), kDle));
    m_bytes.resize(2 + m_payload.size() + stuffed);
    uint8_t* out = m_bytes.data();
    *out++ = kDle;
    *out++ = kStx;
    for (const uint8_t byte : m_payload)
    {
        *out++ = byte;
        if (byte == kDle)
        {
            *out++ = byte;
        }
    }
    return true;
}

void CZeltoSerialV2Frame::BeginReceived(uint8_t opCode, uint8_t len, uint32_t dataSize)
{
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
    ComputeZeltoSerialV2Crc(m_bytes.data() + 2, static_cast<uint32_t>(crcPosition - 2), &computed);
    return computed == *crc;
}

void CZeltoSerialV2Frame::StoreReceived(uint32_t position, const uint8_t* bytes, uint32_t count)
{
    if (size_t{kHeaderSize} + position + count <= m_bytes.size())
    {
        std::copy_n(bytes, count, m_bytes.begin() + kHeaderSize + position);
    }
}

const uint8_t* CZeltoSerialV2Frame::GetReceivedData() const
{
    return m_bytes.size() < kHeaderSize + kCrcSize ? nullptr : m_bytes.data() + kHeaderSize;
}
