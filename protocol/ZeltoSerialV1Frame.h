// CZeltoSerialV1Frame: one ZeltoSerialV1 frame as bytes, without start bytes or stuffing:
// OpCode, Len-1 (16-bit data words minus one; 0 without data), the data filled to an even length
// and the CRC-16, low byte first.
#pragma once

#include <cstdint>
#include <vector>

// The ZeltoSerialV2 CRC with the first word byte-swapped, so that OpCode goes first: the
// CRC-16/XMODEM of OpCode, Len-1, Data[1], Data[0], Data[3], Data[2] and so on. False only without
// bytes or result.
bool ComputeZeltoSerialV1Crc(const uint8_t* bytes, uint32_t byteCount, uint16_t* crc);

class CZeltoSerialV1Frame
{
public:
    // OpCode and Len-1.
    static constexpr uint32_t kHeaderSize = 2;
    static constexpr uint32_t kCrcSize = 2;
    // The most data one frame describes: Len-1 is one byte.
    static constexpr uint32_t kMaxDataSize = 2 * 256;

    // The request frame; odd data gets a zero byte appended (in the caller's data), Len-1 and the
    // CRC are handed back. False, with no frame, for data longer than kMaxDataSize or a missing out
    // value.
    bool Build(uint8_t opCode, std::vector<uint8_t>* data, uint8_t* lenMinusOne, uint16_t* crc);

    // The receive frame of an answer header: OpCode, Len-1, room for 2 x (Len-1 + 1) data bytes
    // and the CRC; answers where the bytes after the header go, and their count.
    uint8_t* BeginReceived(uint8_t opCode, uint8_t lenMinusOne, uint32_t* count);
    // Whether the received CRC matches; the received CRC goes to crc.
    bool IsReceivedCrcValid(uint16_t* crc) const;
    std::vector<uint8_t> GetReceivedData() const;

    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};
