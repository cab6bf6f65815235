// The op codes of the serial command sets that the device gateways speak, one namespace a set:
// the older set of the first drives, the 0x6x set of the later drives and the set of the Lumo2
// controllers. A gateway takes the set of its family.
#pragma once

#include <cstdint>

namespace SerialOpCode
{
// Object access at 0x10 to 0x15, NMT at 0x0E, CAN frames at 0x20 to 0x22, LSS frames at 0x30 and 0x31.
namespace Classic
{
constexpr uint8_t kOpSendNMTService = 0x0E;
constexpr uint8_t kOpReadObject = 0x10;
constexpr uint8_t kOpWriteObject = 0x11;
constexpr uint8_t kOpInitiateSegmentedRead = 0x12;
constexpr uint8_t kOpInitiateSegmentedWrite = 0x13;
constexpr uint8_t kOpSegmentRead = 0x14;
constexpr uint8_t kOpSegmentWrite = 0x15;
constexpr uint8_t kOpSendCANFrame = 0x20;
constexpr uint8_t kOpRequestCANFrame = 0x21;
constexpr uint8_t kOpReadCANFrame = 0x22;
constexpr uint8_t kOpSendLSSFrame = 0x30;
constexpr uint8_t kOpReadLSSFrame = 0x31;
}

// Reads at 0x60 to 0x62, writes at 0x68 to 0x6A, NMT, CAN and LSS frames at 0x70 to 0x7B.
namespace Drive
{
constexpr uint8_t kOpReadObject = 0x60;
constexpr uint8_t kOpInitiateSegmentedRead = 0x61;
constexpr uint8_t kOpSegmentRead = 0x62;
constexpr uint8_t kOpWriteObject = 0x68;
constexpr uint8_t kOpInitiateSegmentedWrite = 0x69;
constexpr uint8_t kOpSegmentWrite = 0x6A;
constexpr uint8_t kOpSendNMTService = 0x70;
constexpr uint8_t kOpSendCANFrame = 0x71;
constexpr uint8_t kOpRequestCANFrame = 0x72;
constexpr uint8_t kOpSendLSSFrame = 0x7A;
constexpr uint8_t kOpReadLSSFrame = 0x7B;
}

// Reads at 0x40 to 0x42, writes at 0x48 to 0x4A, NMT at 0x4B, CAN and LSS frames at 0x50 to 0x55,
// the history at 0x80 and 0x81.
namespace Lumo2
{
constexpr uint8_t kOpReadObject = 0x40;
constexpr uint8_t kOpInitiateSegmentedRead = 0x41;
constexpr uint8_t kOpSegmentRead = 0x42;
constexpr uint8_t kOpWriteObject = 0x48;
constexpr uint8_t kOpInitiateSegmentedWrite = 0x49;
constexpr uint8_t kOpSegmentWrite = 0x4A;
constexpr uint8_t kOpSendNMTService = 0x4B;
constexpr uint8_t kOpSendCANFrame = 0x50;
constexpr uint8_t kOpRequestCANFrame = 0x51;
constexpr uint8_t kOpSendLSSFrame = 0x54;
constexpr uint8_t kOpReadLSSFrame = 0x55;
constexpr uint8_t kOpHistGetRange = 0x80;
constexpr uint8_t kOpHistGetRangeResult = 0x81;
}
}
