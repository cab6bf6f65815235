// For tests that play a ZeltoSerialV2 device with raw bytes: the whole frame of an op code and its
// data, as the protocol's frame builds it.
#pragma once

#include "protocol/ZeltoSerialV2Frame.h"

#include <cstdint>
#include <vector>

namespace serialtest
{
inline std::vector<uint8_t> Frame(uint8_t opCode, std::vector<uint8_t> data)
{
    CZeltoSerialV2Frame frame;
    uint8_t len = 0;
    uint16_t crc = 0;
    frame.Build(opCode, &len, &data, &crc);
    return frame.GetBytes();
}
}
