// SVersionRecord: the versions of a device or a parameter file, four 16-bit words in this order.
// The data converters between firmware versions are chosen by the software version alone.
#pragma once

#include <cstdint>

struct SVersionRecord
{
    uint16_t softwareVersion = 0;
    uint16_t hardwareVersion = 0;
    uint16_t applicationNumber = 0;
    uint16_t applicationVersion = 0;
};
