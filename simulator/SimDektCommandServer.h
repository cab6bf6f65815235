// The device side of the Dekt command set over ZeltoSerialV2: the Kora4 command set (the same
// opcodes and layouts), with the answers that the model scripts sent in place of the device's own
// and each LSS frame kept where a test can read it (CSimDektDevice).
#pragma once

#include "simulator/SimDektDevice.h"
#include "simulator/SimKora4CommandServer.h"
#include "simulator/SimSerialV2Commands.h"

#include <cstdint>
#include <vector>

class CSimDektCommandServer : public CSimSerialV2Commands
{
public:
    explicit CSimDektCommandServer(CSimDektDevice& device);

    std::vector<uint8_t> Answer(uint8_t opCode, const std::vector<uint8_t>& data) override;
    // A planned error answer counts as a request too, so that requests are numbered alike.
    std::vector<uint8_t> AnswerError(uint8_t opCode, uint32_t code) override;

private:
    CSimDektDevice& m_device;
    CSimKora4CommandServer m_commands;
};
