// CMcpBlockBuffer: turns the byte stream of the SPI-bridge gateway into SPI transfers of 60 bytes.
// Written bytes wait in the output block; a full block goes out as a pure write transfer, a part
// of k bytes as one transfer of 60 bytes whose last 60 - k bytes clocked in become the input
// block, which the reads after it are served from. A read beyond the input block costs one more
// 60-byte read transfer per 60 bytes.
#pragma once

#include <array>
#include <cstdint>

class CGatewayUSBToMcpDrv;

class CMcpBlockBuffer
{
public:
    static constexpr uint32_t kBlockSize = 60;

    explicit CMcpBlockBuffer(CGatewayUSBToMcpDrv& owner);

    // Empties both blocks.
    void Reset();
    // False for 0 bytes; the count written is that of the bytes whose block went out.
    bool WriteData(const uint8_t* data, uint32_t count, uint32_t* written);
    // False for 0 bytes and when a refill fails, with the bytes served so far.
    bool ReadData(uint8_t* buffer, uint32_t count, uint32_t* read);

    uint32_t GetUnreadCount() const { return kBlockSize - m_readPosition; }

private:
    bool Flush();

    CGatewayUSBToMcpDrv& m_owner;
    std::array<uint8_t, kBlockSize> m_input{};
    uint32_t m_readPosition = kBlockSize;
    std::array<uint8_t, kBlockSize> m_output{};
    uint32_t m_fillLevel = 0;
};
