/*
 * Looks a bit rate up in a fixed table of register pairs; a rate without a row is refused, not
 * rounded to its nearest neighbour.
 */
#include "drivers/handles/VciBitTiming.h"

namespace
{
struct SBitTiming
{
    uint32_t bitRate;
    uint8_t btr0;
    uint8_t btr1;
    bool common;
};

constexpr SBitTiming kBitTimings[] = {
    {10000, 0x31, 0x1C, false},  {20000, 0x18, 0x1C, true},  {50000, 0x09, 0x1C, true},
    {100000, 0x04, 0x1C, false}, {125000, 0x03, 0x1C, true}, {250000, 0x01, 0x1C, true},
    {500000, 0x00, 0x1C, true},  {800000, 0x00, 0x16, true}, {1000000, 0x00, 0x14, true},
};
}

bool FindVciBitTiming(uint32_t bitRate, bool onlyCommonRates, uint8_t& btr0, uint8_t& btr1)
{
    for (const SBitTiming& timing : kBitTimings)
    {
        if (timing.bitRate == bitRate && (timing.common || !onlyCommonRates))
        {
            btr0 = timing.btr0;
            btr1 = timing.btr1;
            return true;
        }
    }
    // Both outputs still hold what the caller put in them.
    return false;
}
