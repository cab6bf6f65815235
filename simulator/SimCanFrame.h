// One CAN frame as the simulated CAN bus carries it (the hub's record, simulator/README.md):
// identifier, flags (bit 0 extended identifier, bit 1 remote frame), data length code, 8 bytes.
#pragma once

#include <array>
#include <cstdint>

struct SSimCanFrame
{
    static constexpr uint8_t kExtendedFlag = 0x01;
    static constexpr uint8_t kRemoteFlag = 0x02;

    uint32_t identifier = 0;
    uint8_t flags = 0;
    uint8_t dlc = 0;
    std::array<uint8_t, 8> data{};
};
