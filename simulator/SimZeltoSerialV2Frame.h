// The ZeltoSerialV2 frame as the device side sends and receives it: 0x90 0x02, OpCode, Len (data
// words), data filled to an even length, the CRC-16 over OpCode, Len and data as 16-bit
// little-endian words (low byte first on the wire), and every 0x90 after the start doubled.
#pragma once

#include <cstdint>
#include <vector>

class CSimZeltoSerialV2Frame
{
public:
    static constexpr uint8_t kDle = 0x90;
    static constexpr uint8_t kStx = 0x02;
    static constexpr uint32_t kMaxDataSize = 2 * 255;

    // The CRC over OpCode, Len and the data (of even length).
    static uint16_t ComputeCrc(uint8_t opCode, const std::vector<uint8_t>& data);
    // The stuffed frame of the data; an odd length gets a zero byte. The CRC sent is the right one
    // XOR crcXor (non-zero only to send a wrong one). False for data longer than kMaxDataSize.
    static bool Encode(uint8_t opCode, std::vector<uint8_t> data, uint16_t crcXor, std::vector<uint8_t>& frame);
};

struct CSimZeltoSerialV2Request
{
    uint8_t m_opCode = 0;
    std::vector<uint8_t> m_data;
};

// Takes the bytes from the line one at a time and finds the frames in them. 0x90 0x02 starts a
// frame anywhere, also inside one; a frame with a bad stuffing or CRC is dropped.
class CSimZeltoSerialV2Receiver
{
public:
    enum class EResult
    {
        Incomplete,
        Frame,
        BadStuffing,
        BadCrc
    };

    CSimZeltoSerialV2Receiver();
    // Frame: the byte completed a frame with a correct CRC, now in request.
    EResult PutByte(uint8_t byte, CSimZeltoSerialV2Request& request);

private:
    enum class EState
    {
        Hunt,
        Start,
        OpCode,
        Len,
        Body
    };

    EResult TakeByte(uint8_t byte, CSimZeltoSerialV2Request& request);

    EState m_state;
    bool m_escape;
    uint8_t m_opCode;
    uint8_t m_len;
    // Data and the two CRC bytes as they arrive.
    std::vector<uint8_t> m_body;
};
