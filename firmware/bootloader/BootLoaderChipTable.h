// The chips the serial boot loader client knows by the product id their boot loader reports:
// their name and where their RAM is free for a program of ours.
#pragma once

#include <cstdint>

struct SChipDescription
{
    uint16_t productId = 0;
    const char* name = "";
    uint32_t ramStart = 0;
};

// The row of the product id, or null for a chip the table does not hold (product id 0 included).
const SChipDescription* FindChipDescription(uint16_t productId);
