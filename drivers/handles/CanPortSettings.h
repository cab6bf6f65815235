// The rule of the CAN driver handles that program the bit rate when a port opens: a rate set while
// no port is open is stored for the next OpenPort (which programs it) and answers false; with an
// open port the rate is programmed first and stored, with the time-out, only when the adapter took
// it.
#pragma once

#include <cstdint>

template <class TApply>
bool StoreOrApplyPortSettings(bool portOpen, uint32_t bitRate, uint32_t timeout, uint32_t& storedRate,
                              uint32_t& storedTimeout, TApply apply)
{
    if (portOpen && !apply(bitRate))
    {
        return false;
    }
    storedRate = bitRate;
    storedTimeout = timeout;
    return portOpen;
}
