// The calling forms of the IXXAT VCI 2 library's entry points as the VCI 2 driver handle calls
// them, the results it relies on and the layouts of the blocks it reads. Our stand-in library
// (standins/) implements the same forms. Every call answers 1 on success, except VCI2_PrepareBoard
// (the board handle, negative on failure), VCI_ReadQueStatus (the number of waiting objects) and
// VCI_ReadQueObj (the number of objects read), which are negative on failure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vci2
{
constexpr int kOk = 1;

// VCI_ReadBoardInfo: the number of CAN controllers in the byte at offset 8.
constexpr size_t kBoardInfoSize = 64;
constexpr size_t kBoardInfoControllersOffset = 8;
// VCI_ReadCanStatus: the first byte carries the error bits.
constexpr size_t kCanStatusSize = 8;
constexpr uint8_t kStatusDataOverrun = 0x20;
constexpr uint8_t kStatusBusOff = 0x80;
// A received object: identifier (32 bits, little-endian) at byte 4, information byte at byte 8
// (bits 0 to 3 the data length code, bit 4 a remote frame), eight data bytes from byte 9.
constexpr size_t kObjectSize = 17;
constexpr size_t kObjectIdentifierOffset = 4;
constexpr size_t kObjectInfoOffset = 8;
constexpr size_t kObjectDataOffset = 9;
constexpr uint8_t kInfoDlcMask = 0x0F;
constexpr uint8_t kInfoRemote = 0x10;
// VCI_ConfigQueue: the queue kinds.
constexpr uint8_t kTransmitQueue = 0;
constexpr uint8_t kReceiveQueue = 1;

extern "C"
{
    using Unused = int (*)();
    using PrepareBoardFn = int (*)(const char* boardType, uint16_t boardIndex, const char* parameters,
                                   uint8_t parameterLength, void* errorHandler, void* receiveHandler,
                                   void* exceptionHandler);
    using CancelBoardFn = int (*)(int16_t board);
    using AssignRxQueObjFn = int (*)(int16_t board, uint16_t queue, uint8_t mode, uint32_t identifier, uint32_t mask);
    using ConfigQueueFn = int (*)(int16_t board, uint8_t can, uint8_t kind, uint16_t size, uint16_t limit,
                                  uint16_t time, uint16_t timeStampResolution, uint16_t* queue);
    using InitCanFn = int (*)(int16_t board, uint8_t can, uint8_t btr0, uint8_t btr1, uint8_t mode);
    using ReadBoardInfoFn = int (*)(int16_t board, void* information);
    using ReadCanStatusFn = int (*)(int16_t board, uint8_t can, void* status);
    using ReadQueObjFn = int (*)(int16_t board, uint16_t queue, uint16_t count, void* objects);
    using ReadQueStatusFn = int (*)(int16_t board, uint16_t queue);
    using ResetCanFn = int (*)(int16_t board, uint8_t can);
    using SetAccMaskFn = int (*)(int16_t board, uint8_t can, uint32_t code, uint32_t mask);
    using StartCanFn = int (*)(int16_t board, uint8_t can);
    using TransmitObjFn = int (*)(int16_t board, uint16_t queue, uint32_t identifier, uint8_t length,
                                  const void* data);
    using RequestObjFn = int (*)(int16_t board, uint16_t queue, uint32_t identifier, uint8_t length);
}
}
