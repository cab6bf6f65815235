// SDcsRoute: where the device commands of one KMX command go, the DCS manager, the DCS handle and
// the transaction handle the virtual device passed along.
#pragma once

#include <cstdint>

class CDeviceCommandSetManager;

struct SDcsRoute
{
    CDeviceCommandSetManager* dcsManager = nullptr;
    uint32_t dcsHandle = 0;
    uintptr_t transactionHandle = 0;
};
