// CKora4DigitalWords: how a Kora4 drive, and each axis of a Dekt drive, which carries the same
// bits, maps the KMX digital words onto its objects: the bits of 0x60FD behind the KMX input word,
// those of 0x60FE sub 1 behind the output word (both ways), and the function code that a digital
// input's KMX configuration becomes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

class CKora4DigitalWords
{
public:
    // A row of a code table: a KMX configuration and the device's code for it.
    struct SCode
    {
        uint16_t configuration;
        uint8_t code;
    };
    static std::optional<uint8_t> FindCode(std::span<const SCode> codes, uint16_t configuration);

    static uint16_t InputWord(uint32_t digitalInputs);
    static uint16_t OutputWord(uint32_t digitalOutputs);
    // The outputs that the KMX word does not carry are clear.
    static uint32_t DigitalOutputs(uint16_t outputWord);
    // None for a configuration the device has no code for; configurations 0 and 1 have a second
    // code for an execution mask other than 1.
    static std::optional<uint8_t> InputFunction(uint16_t configuration, uint32_t executionMask);
};
