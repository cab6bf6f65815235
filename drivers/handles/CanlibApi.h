// The calling forms of the Kvaser CANlib library's entry points as the Kvaser driver handle calls
// them, and the values it relies on. Our stand-in library (standins/) implements the same forms.
// Entry points that the handle looks up but never calls have the general form Unused.
#pragma once

#include <cstdint>

namespace Canlib
{
using Status = int32_t;
using Handle = int32_t;

constexpr Status kOk = 0;
constexpr Status kErrorParameter = -1;
constexpr Status kErrorNoMessage = -2;
constexpr Status kErrorNotFound = -3;
constexpr Handle kNoChannel = -1;

// canGetChannelData items.
constexpr int kItemCardType = 4;
constexpr int kItemChannelOnCard = 6;
constexpr int kItemCardSerialNumber = 7;
constexpr int kItemDescription = 26;
constexpr uint32_t kDescriptionSize = 64;
// Card types 0 (none) and 1 (virtual) are not ports.
constexpr uint32_t kFirstCardType = 2;

constexpr uint32_t kFlagRemote = 0x01;
constexpr uint32_t kFlagStandard = 0x02;
constexpr int kOpenFlags = 8;
constexpr uint32_t kReadWait = 100;
// canGetErrorText: the size of the buffer for a status text.
constexpr unsigned int kErrorTextSize = 100;
// canReadStatus: the flags that need the bus restarted.
constexpr uint32_t kStatusRestart = 0x002 | 0x200 | 0x400;

extern "C"
{
    using Unused = Status (*)();
    using InitializeLibraryFn = void (*)();
    using UnloadLibraryFn = Status (*)();
    using CloseFn = Status (*)(Handle channel);
    using OpenChannelFn = Handle (*)(int channel, int flags);
    using SetBusParamsFn = Status (*)(Handle channel, long frequency, unsigned int tseg1, unsigned int tseg2,
                                      unsigned int sjw, unsigned int samples, unsigned int syncMode);
    using SetBusParamsC200Fn = Status (*)(Handle channel, uint8_t btr0, uint8_t btr1);
    using BusOnFn = Status (*)(Handle channel);
    using BusOffFn = Status (*)(Handle channel);
    using ReadStatusFn = Status (*)(Handle channel, unsigned long* flags);
    using ReadWaitFn = Status (*)(Handle channel, long* identifier, void* data, unsigned int* dlc, unsigned int* flags,
                                  unsigned long* time, unsigned long timeout);
    using WriteWaitFn = Status (*)(Handle channel, long identifier, const void* data, unsigned int dlc,
                                   unsigned int flags, unsigned long timeout);
    using GetNumberOfChannelsFn = Status (*)(int* channels);
    using GetChannelDataFn = Status (*)(int channel, int item, void* buffer, uint32_t size);
    using FlushTransmitQueueFn = Status (*)(Handle channel);
    using FlushReceiveQueueFn = Status (*)(Handle channel);
    using GetErrorTextFn = Status (*)(Status status, char* text, unsigned int size);
}
}
