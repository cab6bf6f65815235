// The calling forms of the NI-XNET library's entry points as the NI-XNET driver handle calls them,
// the properties, modes and the frame record it relies on. Our stand-in library (standins/)
// implements the same forms. Entry points that the handle looks up but never calls have the general
// form Unused.
#pragma once

#include <cstddef>
#include <cstdint>

namespace NiXnet
{
using Status = int32_t;
using Ref = uint32_t;

constexpr Status kSuccess = 0;
constexpr Status kError = -1074384896;

constexpr uint32_t kPropertySystemDevices = 0x06110002;
constexpr uint32_t kPropertySystemInterfaces = 0x06110004;
constexpr uint32_t kPropertyDeviceName = 0x03120003;
constexpr uint32_t kPropertyInterfaceName = 0x03130002;
constexpr uint32_t kPropertyBaudRate = 0x00100016;
constexpr uint32_t kStateCommunication = 0x00130010;
constexpr uint32_t kModeFrameInStream = 6;
constexpr uint32_t kModeFrameOutStream = 9;
// The most references a listing takes, and the longest interface name (without its end).
constexpr uint32_t kMaxReferences = 1024;
constexpr size_t kMaxInterfaceName = 9;

// A frame: time stamp, identifier (bit 29 for an extended one), type (bit 0 remote), flags,
// info, payload length, eight payload bytes.
constexpr size_t kFrameSize = 24;
constexpr size_t kFrameIdentifierOffset = 8;
constexpr size_t kFrameTypeOffset = 12;
constexpr size_t kFrameLengthOffset = 15;
constexpr size_t kFramePayloadOffset = 16;
constexpr uint32_t kExtendedBit = 0x20000000;
constexpr uint32_t kExtendedMask = 0x1FFFFFFF;
constexpr uint32_t kStandardMask = 0x7FF;
constexpr double kWriteTimeoutSeconds = 10.0;

extern "C"
{
    using Unused = Status (*)();
    using SystemOpenFn = Status (*)(Ref* system);
    using SystemCloseFn = Status (*)(Ref system);
    using CreateSessionFn = Status (*)(const char* database, const char* cluster, const char* list,
                                       const char* interfaceName, uint32_t mode, Ref* session);
    using ClearFn = Status (*)(Ref session);
    using StartFn = Status (*)(Ref session, uint32_t scope);
    using StopFn = Status (*)(Ref session, uint32_t scope);
    using GetPropertySizeFn = Status (*)(Ref reference, uint32_t property, uint32_t* size);
    using GetPropertyFn = Status (*)(Ref reference, uint32_t property, uint32_t size, void* value);
    using SetPropertyFn = Status (*)(Ref reference, uint32_t property, uint32_t size, const void* value);
    using ReadFrameFn = Status (*)(Ref session, void* buffer, uint32_t size, double timeout, uint32_t* read);
    using WriteFrameFn = Status (*)(Ref session, const void* buffer, uint32_t size, double timeout);
    using FlushFn = Status (*)(Ref session);
    using ReadStateFn = Status (*)(Ref session, uint32_t state, uint32_t size, void* value, Status* fault);
}
}
