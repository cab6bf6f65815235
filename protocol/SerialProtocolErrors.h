// The error codes of the serial protocol gateways (ZeltoSerialV1, InfoteamSerial and the
// ZeltoSerialV2 framing) besides the general ones of ProtocolStackErrors.h; the texts belong to
// the codes.
#pragma once

#include "core/error/ErrorCodes.h"
#include "protocol/ProtocolStackErrors.h"

#include <cstdint>

// Older names of the codes, kept while files still use them; new code names ErrorCode directly.
namespace SerialProtocolError
{
constexpr uint32_t kTimeout = ErrorCode::kTimeout;
constexpr uint32_t kV1NegativeAcknowledge = ErrorCode::kV1NegativeAcknowledge;
constexpr uint32_t kV1BadData = ErrorCode::kV1BadData;
constexpr uint32_t kInfoteamBadAcknowledge = ErrorCode::kInfoteamBadAcknowledge;
constexpr uint32_t kInfoteamRepeatAcknowledge = ErrorCode::kInfoteamRepeatAcknowledge;
constexpr uint32_t kInfoteamBadCrc = ErrorCode::kInfoteamBadCrc;
constexpr uint32_t kInfoteamBadData = ErrorCode::kInfoteamBadData;
constexpr uint32_t kInfoteamChunkSizeTooHigh = ErrorCode::kInfoteamChunkSizeTooHigh;
constexpr uint32_t kV2Destuffing = ErrorCode::kV2Destuffing;
constexpr uint32_t kV2BadCrc = ErrorCode::kV2BadCrc;
constexpr uint32_t kV2BadDataSizeWritten = ErrorCode::kV2BadDataSizeWritten;
constexpr uint32_t kV2FrameNotWritten = ErrorCode::kV2FrameNotWritten;
constexpr uint32_t kV2FrameNotReceived = ErrorCode::kV2FrameNotReceived;
}
