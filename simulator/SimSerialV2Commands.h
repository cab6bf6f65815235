// The device side of a family's command set over ZeltoSerialV2: the answer data to each request
// frame. Answer frames have opcode 0x00; their data begins with the 32-bit device error code.
#pragma once

#include <cstdint>
#include <vector>

class CSimSerialV2Commands
{
public:
    static constexpr uint8_t kAnswerOpCode = 0x00;

    virtual ~CSimSerialV2Commands() = default;
    // The answer data to one request.
    virtual std::vector<uint8_t> Answer(uint8_t opCode, const std::vector<uint8_t>& data) = 0;
    // The answer that reports the code for a request of that opcode; an open transfer ends.
    virtual std::vector<uint8_t> AnswerError(uint8_t opCode, uint32_t code) = 0;
};
