// One report transfer on a HID handle, as the HID and SPI-bridge gateways run it: the handle
// starts it under the USB driver lock; one that cannot complete at once is waited for, in passes
// of up to the time-out (each after the configured delay), and completed, each handle call under
// the lock. One that does not complete within the time-out is cancelled and, for time-outs above
// 1 ms, drained for half the time-out (the handle is asked for its result every 10 ms).
#pragma once

#include "drivers/handles/DvxHidHndl.h"

#include <cstdint>

struct SHidTransferTimes
{
    // Milliseconds.
    uint32_t timeout = 0;
    // Milliseconds slept before each wait pass.
    uint32_t waitDelay = 0;
};

bool WriteHidReport(CDvxHidHndlBase& handle, const uint8_t* report, uint32_t length, const SHidTransferTimes& times,
                    uint32_t* transferred);
bool ReadHidReport(CDvxHidHndlBase& handle, uint8_t* report, uint32_t length, const SHidTransferTimes& times,
                   uint32_t* transferred);
