/*
 * Translates between the bit layout of the drive's digital objects and that of the KMX words,
 * using constant tables. Words are built from one table row per bit, so bits without a row are
 * dropped; the output table serves both directions. Configurations become function codes through a
 * search that takes the first matching row or yields none. No state is kept, so the calls need no
 * order.
 */
#include "family_gateways/kora4/Kora4DigitalWords.h"

namespace
{
using SCode = CKora4DigitalWords::SCode;

// Digital input configuration -> function code.
constexpr SCode kInputCodes[] = {
    {0, 0},   {1, 1},   {2, 2},   {6, 26},  {8, 23},  {9, 22},  {10, 21},
    {11, 20}, {12, 19}, {13, 18}, {14, 17}, {15, 16}, {255, 255},
};
constexpr SCode kInputCodesWithoutExecutionMask[] = {{0, 24}, {1, 25}};

struct SBit
{
    uint8_t device;
    uint8_t kmx;
};

// Bits of 0x60FD -> bits of the KMX input word.
constexpr SBit kInputBits[] = {
    {0, 0},   {24, 0},  {1, 1},   {25, 1},  {2, 2},   {27, 4},  {28, 5},  {26, 6},
    {23, 8},  {22, 9},  {21, 10}, {20, 11}, {19, 12}, {18, 13}, {17, 14}, {16, 15},
};
// Bits of 0x60FE sub 1 <-> bits of the KMX output word.
constexpr SBit kOutputBits[] = {{25, 0}, {18, 13}, {17, 14}, {16, 15}};

uint16_t KmxWordOfDeviceBits(std::span<const SBit> bits, uint32_t deviceValue)
{
    uint16_t word = 0;
    for (const SBit& bit : bits)
    {
        // Bits are ORed, so two device bits may feed one KMX bit: 0 and 24 both set bit 0.
        if ((deviceValue >> bit.device) & 1U)
        {
            word = static_cast<uint16_t>(word | (1U << bit.kmx));
        }
    }
    return word;
}
}

std::optional<uint8_t> CKora4DigitalWords::FindCode(std::span<const SCode> codes, uint16_t configuration)
{
    for (const SCode& entry : codes)
    {
        if (entry.configuration == configuration)
        {
            return entry.code;
        }
    }
    return std::nullopt;
}

uint16_t CKora4DigitalWords::InputWord(uint32_t digitalInputs)
{
    return KmxWordOfDeviceBits(kInputBits, digitalInputs);
}

uint16_t CKora4DigitalWords::OutputWord(uint32_t digitalOutputs)
{
    return KmxWordOfDeviceBits(kOutputBits, digitalOutputs);
}

uint32_t CKora4DigitalWords::DigitalOutputs(uint16_t outputWord)
{
    uint32_t deviceValue = 0;
    for (const SBit& bit : kOutputBits)
    {
        if ((outputWord >> bit.kmx) & 1U)
        {
            deviceValue |= 1U << bit.device;
        }
    }
    return deviceValue;
}

std::optional<uint8_t> CKora4DigitalWords::InputFunction(uint16_t configuration, uint32_t executionMask)
{
    std::optional<uint8_t> code;
    if (executionMask != 1)
    {
        code = FindCode(kInputCodesWithoutExecutionMask, configuration);
    }
    // The special table wins: configuration 1 gives 25 with mask 0 but 1 with mask 1, and
    // configuration 6 gives 26 with either.
    return code ? code : FindCode(kInputCodes, configuration);
}
