// One report transfer on a HID handle, as the HID and SPI-bridge gateways run it: the handle
// starts it under the USB driver lock; one that cannot complete at once is waited for, in passes
// of up to the time-out (each after the configured delay), and completed, each handle call under
// the lock. One that does not complete within the time-out is cancelled and, for time-outs above
// 1 ms, drained for half the time-out (the handle is asked for its result every 10 ms).
#pragma once

#include "core/gateway/FunctionRef.h"
#include "drivers/handles/DvxHidHndl.h"

#include <cstdint>

struct SHidTransferTimes
{
    // Milliseconds.
    uint32_t timeout = 0;
    // The milliseconds slept before each wait pass, asked for at every pass, so that a transfer
    // that completes at once asks for nothing; none: no sleep.
    const CFunctionRef<uint32_t()>* waitDelay = nullptr;
};

bool WriteHidReport(CDvxHidHndlBase& handle, const uint8_t* report, uint32_t length, const SHidTransferTimes& times,
                    uint32_t* transferred);
bool ReadHidReport(CDvxHidHndlBase& handle, uint8_t* report, uint32_t length, const SHidTransferTimes& times,
                   uint32_t* transferred);
