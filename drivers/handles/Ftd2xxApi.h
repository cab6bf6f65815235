// The calling forms of the FTDI bridge library's entry points as the FTDI driver handle calls
// them, and the status codes and flags it relies on. Our stand-in library (standins/) implements
// the same forms.
#pragma once

#include <cstdint>

namespace Ftd2xx
{
using Handle = void*;
using Status = uint32_t;

constexpr Status kOk = 0;
constexpr Status kInvalidHandle = 1;
constexpr Status kDeviceNotFound = 2;
constexpr Status kDeviceNotOpened = 3;
constexpr Status kIoError = 4;
constexpr Status kInvalidParameter = 6;
constexpr Status kInvalidBaudRate = 7;
constexpr Status kNotSupported = 17;

// FT_OpenEx: what the first argument holds.
constexpr uint32_t kOpenBySerialNumber = 1;
constexpr uint32_t kOpenByLocation = 4;

// Sizes of the text buffers given to FT_GetDeviceInfoDetail (the library writes at most 16 and
// 64 bytes with the terminator; ours leave room beyond that).
constexpr uint32_t kSerialNumberBufferSize = 64;
constexpr uint32_t kDescriptionBufferSize = 128;

extern "C"
{
    using ListDevicesFn = Status (*)(void*, void*, uint32_t);
    using CreateDeviceInfoListFn = Status (*)(uint32_t* count);
    using GetDeviceInfoDetailFn = Status (*)(uint32_t index, uint32_t* flags, uint32_t* type, uint32_t* id,
                                             uint32_t* locationId, void* serialNumber, void* description,
                                             Handle* handle);
    using OpenFn = Status (*)(int deviceNumber, Handle* handle);
    using GetDeviceInfoFn = Status (*)(Handle, uint32_t* type, uint32_t* id, char* serialNumber, char* description,
                                       void* dummy);
    using OpenExFn = Status (*)(void* argument, uint32_t flags, Handle* handle);
    using CloseFn = Status (*)(Handle);
    using ReadFn = Status (*)(Handle, void* buffer, uint32_t count, uint32_t* read);
    using WriteFn = Status (*)(Handle, void* buffer, uint32_t count, uint32_t* written);
    using ResetDeviceFn = Status (*)(Handle);
    using SetBaudRateFn = Status (*)(Handle, uint32_t baudRate);
    using SetDivisorFn = Status (*)(Handle, uint16_t divisor);
    using PurgeFn = Status (*)(Handle, uint32_t mask);
    using SetTimeoutsFn = Status (*)(Handle, uint32_t readTimeout, uint32_t writeTimeout);
    using SetDataCharacteristicsFn = Status (*)(Handle, uint8_t wordLength, uint8_t stopBits, uint8_t parity);
    using SetFlowControlFn = Status (*)(Handle, uint16_t flowControl, uint8_t xon, uint8_t xoff);
    using SetCharsFn = Status (*)(Handle, uint8_t eventChar, uint8_t eventEnabled, uint8_t errorChar,
                                  uint8_t errorEnabled);
    using SetEventNotificationFn = Status (*)(Handle, uint32_t mask, void* parameter);
    using GetQueueStatusFn = Status (*)(Handle, uint32_t* receiveQueue);
    using GetStatusFn = Status (*)(Handle, uint32_t* receiveQueue, uint32_t* transmitQueue, uint32_t* eventStatus);
    using GetLatencyTimerFn = Status (*)(Handle, uint8_t* timer);
    using SetLatencyTimerFn = Status (*)(Handle, uint8_t timer);
    using SetUsbParametersFn = Status (*)(Handle, uint32_t inTransferSize, uint32_t outTransferSize);
    using EeReadFn = Status (*)(Handle, void* programData);
    using EeProgramFn = Status (*)(Handle, void* programData);
    using RescanFn = Status (*)();
    using ReloadFn = Status (*)(uint16_t vendorId, uint16_t productId);
}
} // namespace Ftd2xx
