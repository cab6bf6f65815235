// The Kora4 family's own objects that more than one of its gateways' files use, by index (the
// standard objects are in core/od/CiA402Objects.h).
#pragma once

#include <cstdint>

namespace Kora4Object
{
constexpr uint16_t kCanBitRate = 0x2001;
constexpr uint16_t kErrorHistoryKind = 0x2010;
constexpr uint16_t kAxisConfiguration = 0x3000;
constexpr uint16_t kMotorData = 0x3001;
constexpr uint16_t kDigitalInputs = 0x3141;
constexpr uint16_t kDigitalInputFunction = 0x3142;
constexpr uint16_t kAnalogInputFunction = 0x3161;
constexpr uint16_t kAnalogOutputConfiguration = 0x3181;
constexpr uint16_t kRecorderChannelVariables = 0x31E0;
constexpr uint16_t kRecorderSettings = 0x31E1;
constexpr uint16_t kRecorderTrigger = 0x31E2;
constexpr uint16_t kRecorderControl = 0x31E4;
}
