// The calling forms of the IXXAT VCI library's entry points (major versions 4 and 3) as the VCI
// driver handles call them, the result codes they rely on, and the layouts of the blocks they pass.
// Our stand-in library (standins/) implements the same forms. Entry points that the handles look up
// but never call have the general form Unused.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vci
{
using Handle = void*;
using Result = uint32_t;

constexpr Result kOk = 0;
constexpr Result kTimeout = 0xE001000B;
constexpr Result kNoMoreItems = 0xE001000F;
constexpr Result kReceiveQueueEmpty = 0xE0010012;
constexpr Result kInvalidHandle = 0xE0010004;
constexpr Result kInvalidArgument = 0xE0010003;
constexpr Result kFailed = 0xE0010001;

// The device information block that vciEnumDeviceNext fills: the object identifier that
// vciDeviceOpen takes at its start, the zero-terminated description at byte 48.
constexpr size_t kDeviceInfoSize = 304;
constexpr size_t kObjectIdSize = 8;
constexpr size_t kDescriptionOffset = 48;
constexpr size_t kDescriptionSize = 128;
// vciDeviceGetCaps: the number of bus controllers is the first 16-bit field.
constexpr size_t kDeviceCapsSize = 132;
// canControlGetStatus: the status word is the 32-bit field at byte 4.
constexpr size_t kLineStatusSize = 20;
constexpr size_t kLineStatusWordOffset = 4;
constexpr uint32_t kStatusOverrun = 0x02;
constexpr uint32_t kStatusErrorLimit = 0x04;
constexpr uint32_t kStatusBusOff = 0x08;

// A CAN message (little-endian): time stamp, identifier, message information (bits 16 to 19 the
// data length code, bit 22 a remote frame), eight data bytes.
constexpr size_t kMessageSize = 20;
constexpr size_t kMessageIdentifierOffset = 4;
constexpr size_t kMessageInfoOffset = 8;
constexpr size_t kMessageDataOffset = 12;
constexpr int kInfoDlcShift = 16;
constexpr uint32_t kInfoDlcMask = 0x0F;
constexpr uint32_t kInfoRemote = 1u << 22;

// canControlInitialize: the standard mode with 11-bit identifiers.
constexpr uint8_t kModeStandard = 1;

extern "C"
{
    using Unused = Result (*)();
    using GetVersionFn = Result (*)(uint32_t* major, uint32_t* minor);
    using EnumDeviceOpenFn = Result (*)(Handle* enumerator);
    using EnumDeviceNextFn = Result (*)(Handle enumerator, void* deviceInfo);
    using EnumDeviceCloseFn = Result (*)(Handle enumerator);
    using DeviceOpenFn = Result (*)(const void* objectId, Handle* device);
    using DeviceCloseFn = Result (*)(Handle device);
    using DeviceGetCapsFn = Result (*)(Handle device, void* caps);
    using ChannelOpenFn = Result (*)(Handle device, uint32_t bus, uint8_t exclusive, Handle* channel);
    using ChannelInitializeFn = Result (*)(Handle channel, uint16_t receiveSize, uint16_t receiveThreshold,
                                           uint16_t transmitSize, uint16_t transmitThreshold);
    using ChannelActivateFn = Result (*)(Handle channel, uint8_t enable);
    using ChannelCloseFn = Result (*)(Handle channel);
    using ChannelPeekMessageFn = Result (*)(Handle channel, void* message);
    using ChannelReadMessageFn = Result (*)(Handle channel, uint32_t timeout, void* message);
    using ChannelSendMessageFn = Result (*)(Handle channel, uint32_t timeout, const void* message);
    using ControlOpenFn = Result (*)(Handle device, uint32_t bus, Handle* control);
    using ControlCloseFn = Result (*)(Handle control);
    using ControlGetStatusFn = Result (*)(Handle control, void* lineStatus);
    using ControlInitializeFn = Result (*)(Handle control, uint8_t mode, uint8_t btr0, uint8_t btr1);
    using ControlResetFn = Result (*)(Handle control);
    using ControlSetAccFilterFn = Result (*)(Handle control, uint8_t extended, uint32_t code, uint32_t mask);
    using ControlStartFn = Result (*)(Handle control, uint8_t start);
}
}
