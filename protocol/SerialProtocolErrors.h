// The error codes of the serial protocol gateways (ZeltoSerialV1, InfoteamSerial and the
// ZeltoSerialV2 framing) besides the general ones of ProtocolStackErrors.h; the texts belong to
// the codes.
#pragma once

#include "protocol/ProtocolStackErrors.h"

#include <cstdint>

namespace SerialProtocolError
{
constexpr uint32_t kTimeout = 0x1000000B;

constexpr uint32_t kV1NegativeAcknowledge = 0x31000001;
constexpr uint32_t kV1BadData = 0x31000003;

constexpr uint32_t kInfoteamBadAcknowledge = 0x33000001;
constexpr uint32_t kInfoteamRepeatAcknowledge = 0x33000002;
constexpr uint32_t kInfoteamBadCrc = 0x33000003;
constexpr uint32_t kInfoteamBadData = 0x33000004;
constexpr uint32_t kInfoteamChunkSizeTooHigh = 0x33000005;

constexpr uint32_t kV2Destuffing = 0x34000002;
constexpr uint32_t kV2BadCrc = 0x34000003;
constexpr uint32_t kV2BadDataSizeWritten = 0x34000005;
constexpr uint32_t kV2FrameNotWritten = 0x34000006;
constexpr uint32_t kV2FrameNotReceived = 0x34000007;
}
