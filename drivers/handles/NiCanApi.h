// The calling forms of the NI-CAN library's entry points as the NI-CAN driver handle calls them, the
// attributes, actions and frame records it relies on. Our stand-in library (standins/) implements
// the same forms. Entry points that the handle looks up but never calls have the general form
// Unused.
#pragma once

#include <cstddef>
#include <cstdint>

namespace NiCan
{
using Status = int32_t;
using Object = uint32_t;

// A negative status is a failure; 0 and positive warnings are success.
constexpr Status kSuccess = 0;
constexpr Status kError = -1074388991;
constexpr Status kWarning = 1;

// Attributes of an object (ncConfig, ncGetAttribute, ncSetAttribute).
constexpr uint32_t kAttributeBaudRate = 0x80000007;
constexpr uint32_t kAttributeStartOnOpen = 0x80000006;
constexpr uint32_t kAttributeState = 0x80000009;
constexpr uint32_t kAttributeReadQueueLength = 0x80000013;
constexpr uint32_t kAttributeWriteQueueLength = 0x80000014;
constexpr uint32_t kAttributeStandardComparator = 0x80010001;
constexpr uint32_t kAttributeStandardMask = 0x80010002;
constexpr uint32_t kAttributeExtendedComparator = 0x80010003;
constexpr uint32_t kAttributeExtendedMask = 0x80010004;
constexpr uint32_t kAttributeListenOnly = 0x80010010;
constexpr uint32_t kAttributeRtrBehaviour = 0x80010016;
// Hardware information (ncGetHardwareInfo; also the transceiver of an open object).
constexpr uint32_t kHardwareCardCount = 0x80020002;
constexpr uint32_t kHardwareFormFactor = 0x80020004;
constexpr uint32_t kHardwarePortCount = 0x80020006;
constexpr uint32_t kHardwareTransceiver = 0x80020007;
constexpr uint32_t kHardwareInterfaceNumber = 0x80020008;
// Transceiver values: low-speed, single-wire, and a card that is not usable.
constexpr uint32_t kTransceiverLowSpeed = 1;
constexpr uint32_t kTransceiverSingleWire = 2;
constexpr uint32_t kTransceiverUnusable = 5;

// ncAction operations.
constexpr uint32_t kActionStart = 0x80000001;
constexpr uint32_t kActionStop = 0x80000002;
// States: a frame waits to be read (ncWaitForState); the states of the state attribute that need
// the controller stopped and started again.
constexpr uint32_t kStateReadAvailable = 0x01;
constexpr uint32_t kStateNeedsRestart = 0x04 | 0x10;

// The frame sent: identifier (bit 29 for an extended one), remote flag, data length, eight data
// bytes. The frame received: time stamp, identifier, frame type (0 data), data length, eight data
// bytes.
constexpr uint32_t kTransmitFrameSize = 14;
constexpr size_t kTransmitRemoteOffset = 4;
constexpr size_t kTransmitLengthOffset = 5;
constexpr size_t kTransmitDataOffset = 6;
constexpr uint32_t kReceiveFrameSize = 22;
constexpr size_t kReceiveIdentifierOffset = 8;
constexpr size_t kReceiveTypeOffset = 12;
constexpr size_t kReceiveLengthOffset = 13;
constexpr size_t kReceiveDataOffset = 14;
constexpr uint32_t kExtendedBit = 0x20000000;
constexpr uint32_t kExtendedMask = 0x1FFFFFFF;
constexpr uint32_t kStandardMask = 0x7FF;

extern "C"
{
    using Unused = Status (*)();
    using ActionFn = Status (*)(Object object, uint32_t operation, uint32_t parameter);
    using GetHardwareInfoFn = Status (*)(uint32_t card, uint32_t port, uint32_t attribute, uint32_t size,
                                         void* value);
    using ConfigFn = Status (*)(const char* name, uint32_t count, const uint32_t* attributes,
                                const uint32_t* values);
    using OpenObjectFn = Status (*)(const char* name, Object* object);
    using CloseObjectFn = Status (*)(Object object);
    using GetAttributeFn = Status (*)(Object object, uint32_t attribute, uint32_t size, void* value);
    using SetAttributeFn = Status (*)(Object object, uint32_t attribute, uint32_t size, const void* value);
    using ReadFn = Status (*)(Object object, uint32_t size, void* frame);
    using ReadMultFn = Status (*)(Object object, uint32_t size, void* frames, uint32_t* read);
    using WriteFn = Status (*)(Object object, uint32_t size, const void* frame);
    using WaitForStateFn = Status (*)(Object object, uint32_t state, uint32_t timeout, uint32_t* reached);
}
}
