// CZeltoSerialV2Frame: one ZeltoSerialV2 frame as bytes: 0x90 0x02, OpCode, Len (16-bit data
// words), the data filled to an even length and the CRC-16, low byte first. A send frame is
// built stuffed (every 0x90 after the start doubled); a receive frame holds the destuffed bytes
// as they came.
#pragma once

#include <cstdint>
#include <vector>

// The CRC-16 (polynomial 0x1021, initial 0) of the bytes taken as little-endian 16-bit words,
// each fed most significant bit first, finished with 16 zero bits; an odd last byte is left out,
// and at most 0xFFFF words count. False only without bytes or result.
bool ComputeZeltoSerialV2Crc(const uint8_t* bytes, uint32_t byteCount, uint16_t* crc);

class CZeltoSerialV2Frame
{
public:
    static constexpr uint8_t kDle = 0x90;
    static constexpr uint8_t kStx = 0x02;
    // Bytes before the data: DLE, STX, OpCode, Len.
    static constexpr uint32_t kHeaderSize = 4;
    static constexpr uint32_t kCrcSize = 2;
    // The most data one frame describes: Len is one byte of words.
    static constexpr uint32_t kMaxDataSize = 2 * 0xFF;

    // The stuffed request frame of the OpCode and data. Odd data gets a zero byte appended (in
    // the caller's data); Len and the CRC are handed back. False, with no frame, for data longer
    // than kMaxDataSize or a missing out value.
    bool Build(uint8_t opCode, uint8_t* len, std::vector<uint8_t>* data, uint16_t* crc);

    // The receive frame of an answer header: DLE, STX, OpCode, Len, then dataSize data bytes and
    // the CRC, all zero until they are stored.
    void BeginReceived(uint8_t opCode, uint8_t len, uint32_t dataSize);
    // Stores count bytes of data and CRC from the position on (0 is the first data byte).
    void StoreReceived(uint32_t position, const uint8_t* bytes, uint32_t count);
    // Whether the received CRC is the CRC over OpCode, Len and the data; the received CRC goes to
    // crc.
    bool IsReceivedCrcValid(uint16_t* crc) const;
    // The received data bytes, valid until the frame changes; null without a received frame.
    const uint8_t* GetReceivedData() const;

    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};
