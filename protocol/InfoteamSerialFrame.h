// The InfoteamSerial frames: CInfoteamSerialSendingFrame is one chunk from host to device (an
// 11-byte header of PackageSize, ChunkSize, LastChunkFlag and Checksum, then the data);
// CInfoteamSerialReceivingFrame is one answer from device to host (length, checksum, data). All
// fields are little-endian; the checksum is the CRC-16/XMODEM of the data in a 32-bit field.
#pragma once

#include <cstdint>
#include <vector>

// The CRC-16/XMODEM of the bytes (table-driven); 0 for no bytes or more than 0x7AFFFFF.
uint16_t ComputeInfoteamSerialCrc(const uint8_t* bytes, uint32_t count);

class CInfoteamSerialSendingFrame
{
public:
    static constexpr uint32_t kHeaderSize = 11;

    // The chunk of the header values and the data; answers the checksum it carries.
    uint32_t Build(uint32_t packageSize, uint16_t chunkSize, uint8_t lastChunkFlag, const std::vector<uint8_t>& data);
    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

class CInfoteamSerialReceivingFrame
{
public:
    // The length field and the checksum field.
    static constexpr uint32_t kHeaderSize = 8;

    // The answer of that data length, starting with the length; answers where its checksum and
    // data (length + 4 bytes) go.
    uint8_t* Begin(uint32_t length);
    uint32_t GetChecksum() const;
    // Whether the received checksum is the CRC of the received data.
    bool IsChecksumValid() const;
    std::vector<uint8_t> GetData() const;

private:
    std::vector<uint8_t> m_bytes;
};
