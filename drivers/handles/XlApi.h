// The calling forms of the Vector XL driver library's entry points as the Vector driver handle
// calls them, the layouts of the driver configuration and of an event, and the values it relies on.
// Our stand-in library (standins/) implements the same forms. Entry points that the handle looks up
// but never calls have the general form Unused.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Xl
{
using Status = int16_t;
using PortHandle = int32_t;
using AccessMask = uint64_t;

constexpr Status kSuccess = 0;
constexpr Status kQueueIsEmpty = 10;
constexpr Status kError = 255;
constexpr PortHandle kInvalidPort = -1;

constexpr uint32_t kBusTypeCan = 1;
constexpr uint32_t kInterfaceVersion = 3;
constexpr uint32_t kReceiveQueueSize = 256;
// Hardware types: a virtual channel, and the range whose channels need no controller check.
constexpr uint8_t kHardwareTypeVirtual = 1;
constexpr uint8_t kHardwareTypeNoCheckFirst = 55;
constexpr uint8_t kHardwareTypeNoCheckLast = 63;

// The driver configuration: the channel count, then from byte 48 the channel entries.
constexpr size_t kMaxChannels = 64;
constexpr size_t kChannelCountOffset = 4;
constexpr size_t kChannelsOffset = 48;
constexpr size_t kChannelSize = 227;
constexpr size_t kChannelNameSize = 32;
constexpr size_t kChannelHardwareTypeOffset = 32;
constexpr size_t kChannelHardwareIndexOffset = 33;
constexpr size_t kChannelHardwareChannelOffset = 34;
constexpr size_t kChannelBitrateOffset = 67;
constexpr size_t kChannelTransceiverOffset = 155;
constexpr size_t kChannelTransceiverSize = 32;
constexpr size_t kDriverConfigSize = kChannelsOffset + kMaxChannels * kChannelSize;

// An event: tag, then the CAN message (identifier, flags, data length code, data) or the chip state.
constexpr size_t kEventSize = 48;
constexpr uint8_t kTagReceiveMessage = 1;
constexpr uint8_t kTagChipState = 4;
constexpr uint8_t kTagTransmitMessage = 10;
constexpr size_t kEventIdentifierOffset = 16;
constexpr size_t kEventFlagsOffset = 20;
constexpr size_t kEventDlcOffset = 22;
constexpr size_t kEventDataOffset = 32;
constexpr size_t kEventBusStateOffset = 16;
constexpr uint16_t kFlagRemoteFrame = 0x10;
// The identifier of a received frame with 29 bits carries this bit.
constexpr uint32_t kExtendedIdentifier = 0x80000000;

extern "C"
{
    using Unused = Status (*)();
    using OpenDriverFn = Status (*)();
    using CloseDriverFn = Status (*)();
    using GetDriverConfigFn = Status (*)(void* configuration);
    using GetChannelMaskFn = AccessMask (*)(int hardwareType, int hardwareIndex, int hardwareChannel);
    using OpenPortFn = Status (*)(PortHandle* port, const char* applicationName, AccessMask channelMask,
                                  AccessMask* permissionMask, uint32_t receiveQueueSize, uint32_t interfaceVersion,
                                  uint32_t busType);
    using FlushReceiveQueueFn = Status (*)(PortHandle port);
    using ActivateChannelFn = Status (*)(PortHandle port, AccessMask channelMask, uint32_t busType, uint32_t flags);
    using ReceiveFn = Status (*)(PortHandle port, uint32_t* eventCount, void* event);
    using DeactivateChannelFn = Status (*)(PortHandle port, AccessMask channelMask);
    using ClosePortFn = Status (*)(PortHandle port);
    using CanSetChannelBitrateFn = Status (*)(PortHandle port, AccessMask accessMask, uint32_t bitrate);
    using CanRequestChipStateFn = Status (*)(PortHandle port, AccessMask channelMask);
    using CanTransmitFn = Status (*)(PortHandle port, AccessMask channelMask, uint32_t* messageCount, void* event);
}
}
