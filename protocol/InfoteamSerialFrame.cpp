/*
 * Builds outgoing InfoteamSerial chunks and takes apart incoming answers, both held as one
 * contiguous byte vector. The sender computes the CRC first and writes it into the header ahead of
 * the data. The receiver works in two steps: Begin lays out the buffer, the caller fills it
 * through the returned pointer, and only then do the checksum and data getters mean anything.
 */
#include "protocol/InfoteamSerialFrame.h"

#include <array>
#include <cstddef>

namespace
{
constexpr uint32_t kMaxCrcLength = 0x7AFFFFF;

// Entry i is the CRC register after shifting i x 256 through eight steps; built at compile time,
// so it is complete before any thread reads it.
constexpr std::array<uint16_t, 256> MakeCrcTable()
{
    std::array<uint16_t, 256> table{};
    for (uint32_t i = 0; i < table.size(); ++i)
    {
        uint16_t value = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
        {
            // Entry 1 starts as 0x0100, reaches 0x8000 after seven plain shifts, and the eighth
            // drops the top bit and leaves 0x1021.
            value = static_cast<uint16_t>((value & 0x8000u) != 0 ? (value << 1) ^ 0x1021u : value << 1);
        }
        table[i] = value;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

void PutLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
    {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

uint32_t GetLittleEndian32(const uint8_t* bytes)
{
    // The top byte is widened first, because as a promoted int a value of 0x80 or more would be
    // shifted into the sign bit.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}
}

uint16_t ComputeInfoteamSerialCrc(const uint8_t* bytes, uint32_t count)
{
    if (bytes == nullptr || count == 0 || count > kMaxCrcLength)
    {
        return 0;
    }
    uint16_t crc = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The register's high byte and the next data byte select the entry: from 0, a first byte
        // of 0x01 gives 0x1021.
        crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ bytes[i]) & 0xFF]);
    }
    return crc;
}

uint32_t CInfoteamSerialSendingFrame::Build(uint32_t packageSize, uint16_t chunkSize, uint8_t lastChunkFlag,
                                            const std::vector<uint8_t>& data)
{
    const uint32_t checksum = ComputeInfoteamSerialCrc(data.data(), static_cast<uint32_t>(data.size()));
    m_bytes.clear();
    m_bytes.reserve(kHeaderSize + data.size());
    PutLittleEndian(m_bytes, packageSize, 4);
    PutLittleEndian(m_bytes, chunkSize, 2);
    m_bytes.push_back(lastChunkFlag);
    // The 16-bit CRC is zero-extended, so the last two bytes of this field are 0.
    PutLittleEndian(m_bytes, checksum, 4);
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
    return checksum;
}

uint8_t* CInfoteamSerialReceivingFrame::Begin(uint32_t length)
{
    m_bytes.clear();
    PutLittleEndian(m_bytes, length, 4);
    // For length 3 this makes 11 bytes, of which the caller fills the last 7. The returned pointer
    // holds until the next Begin.
    m_bytes.resize(kHeaderSize + static_cast<size_t>(length), 0);
    return m_bytes.data() + 4;
}

uint32_t CInfoteamSerialReceivingFrame::GetChecksum() const
{
    return m_bytes.size() >= kHeaderSize ? GetLittleEndian32(m_bytes.data() + 4) : 0;
}

bool CInfoteamSerialReceivingFrame::IsChecksumValid() const
{
    if (m_bytes.size() < kHeaderSize)
    {
        return false;
    }
    const uint8_t* data = m_bytes.data() + kHeaderSize;
    return GetChecksum() == ComputeInfoteamSerialCrc(data, static_cast<uint32_t>(m_bytes.size() - kHeaderSize));
}

std::vector<uint8_t> CInfoteamSerialReceivingFrame::GetData() const
{
    if (m_bytes.size() < kHeaderSize)
    {
        return {};
    }
    return std::vector<uint8_t>(m_bytes.begin() + kHeaderSize, m_bytes.end());
}
