// The device side of the ZeltoSerialV1 wire: no start bytes and no stuffing, every step confirmed
// by one byte ('O' accepts, 'F' rejects). A request comes as its OpCode, which the device accepts
// with 'O', then Len-1 (data words less one), the data and the CRC (low byte first), which the
// device accepts with 'O' when the CRC is right and rejects with 'F' else. The answer goes the
// same way the other direction: its OpCode (0x00), the host's 'O', the rest, the host's 'O' or
// 'F' (a missing verdict is forgiven: the next request may follow at once). The CRC is
// CRC-16/XMODEM over OpCode, Len-1 and the data words, each word high byte first. Requests of the
// send-only opcodes get no answer. With its device the server lets the device's time run on at each
// request and keeps the line silent for the reset time after a reset: bytes that arrive meanwhile
// are neither accepted nor answered. Single-threaded.
#pragma once

#include "simulator/SimDevice.h"
#include "simulator/SimLineReader.h"
#include "simulator/SimSerialV2Commands.h"
#include "simulator/SimTransport.h"

#include <cstdint>
#include <vector>

class CSimZeltoSerialV1Server
{
public:
    enum class EEnd
    {
        Stopped,
        LineClosed,
        Failed
    };

    static constexpr uint8_t kAccept = 'O';
    static constexpr uint8_t kReject = 'F';
    static constexpr uint8_t kAnswerOpCode = 0x00;
    // After a Len-1 of 0 and the CRC of a frame without data, how long two more bytes may take
    // before the frame is taken as one without data.
    static constexpr int kNoDataWaitMilliseconds = 50;

    // Requests of the send-only opcodes are not answered.
    CSimZeltoSerialV1Server(CSimSerialV2Commands& commands, std::vector<uint8_t> sendOnlyOpCodes,
                            CSimDevice* device = nullptr, uint32_t resetMilliseconds = 0);

    // Serves until the stop descriptor is readable or the line ends.
    EEnd Run(CSimTransport& transport, int stopFd);

    // The CRC of a frame: OpCode, Len-1 and the data (of even length).
    static uint16_t ComputeCrc(uint8_t opCode, uint8_t lengthLessOne, const std::vector<uint8_t>& data);

private:
    // Reads the rest of a request after its OpCode; false for a frame to drop (already rejected
    // or cut off), with the end when the serving ends.
    bool ReceiveRequest(CSimLineReader& reader, CSimTransport& transport, uint8_t opCode, std::vector<uint8_t>& data,
                        CSimLineReader::EResult& result);
    // Sends the answer with its handshakes.
    CSimLineReader::EResult SendAnswer(CSimLineReader& reader, CSimTransport& transport, std::vector<uint8_t> data);

    CSimSerialV2Commands& m_commands;
    std::vector<uint8_t> m_sendOnlyOpCodes;
    CSimDevice* m_device;
    uint32_t m_resetMilliseconds;
    // The device's reset count last seen, and when the silence after the last reset ends.
    uint32_t m_resetCount;
    uint64_t m_silentUntil = 0;
};
