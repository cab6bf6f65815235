// The CAN frame commands of the tests as plain values: a transmit and the receives through the
// interface manager, with what they answered.
#pragma once

#include "core/command/Command_I_CAN.h"
#include "core/error/ErrorInfo.h"
#include "interface/InterfaceManager.h"

#include <cstdint>
#include <vector>

struct SCanAnswer
{
    int status = 0;
    uint32_t code = 0;
    uint32_t cobId = 0;
    uint32_t rtr = 0;
    uint8_t dlc = 0;
    std::vector<uint8_t> data;
};

// Transmit (0x10001, or 0x10004 when extended); the error code (0 on success).
uint32_t TransmitCan(CInterfaceManager& manager, uint32_t handle, uint32_t cobId, bool rtr, uint8_t dlc,
                     const std::vector<uint8_t>& data, bool extended = false);
// Receive (0x10002/0x10005) or, with a filter, the filtered receive (0x10003/0x10006); the command's
// time-out stays "none" unless one is given.
SCanAnswer ReceiveCan(CInterfaceManager& manager, uint32_t handle, bool extended = false,
                      const uint32_t* cobIdFilter = nullptr, bool rtrFilter = false,
                      uint32_t timeout = CCommandRoot::kNoTimeout);
