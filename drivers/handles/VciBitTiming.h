// The bit-timing register pairs (BTR0, BTR1) with which the IXXAT driver handles program a CAN
// controller (an SJA1000-type controller clocked at 16 MHz) for a bit rate.
#pragma once

#include <cstdint>

// The pair of one of the nine rates from 10000 to 1000000 bit/s; false for any other rate, and
// with onlyCommonRates also for 10000 and 100000 (the rows that the VCI 2 settings leave out).
bool FindVciBitTiming(uint32_t bitRate, bool onlyCommonRates, uint8_t& btr0, uint8_t& btr1);
