// CCANopenFrame: one CAN frame in memory as the CANopen gateway sends and receives it: COB-ID,
// remote flag, data length (0 to 8) and eight data bytes. A new frame is all zero.
#pragma once

#include <array>
#include <cstdint>

class CCANopenFrame
{
public:
    static constexpr uint16_t kMaximumLength = 8;

    // Clears the frame; with bytes, a data frame on the COB-ID with the first length bytes (at
    // most 8). Without bytes it answers false and the frame stays cleared.
    bool Init(uint32_t cobId, const uint8_t* bytes, uint32_t length);
    void Clear() { *this = CCANopenFrame(); }

    uint32_t cobId = 0;
    uint32_t rtr = 0;
    uint16_t dlc = 0;
    std::array<uint8_t, kMaximumLength> data{};
};
