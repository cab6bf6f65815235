/*
 * Holds the reset program's bytes and makes copies of them whose vector table fits another load
 * address.
 */
#include "firmware/bootloader/BootLoaderResetProgram.h"

const ResetProgramImage kResetProgram = {
#include "firmware/bootloader/reset_program/ResetProgramBytes.inc"
};

ResetProgramImage ResetProgramAt(uint32_t address)
{
    ResetProgramImage image = kResetProgram;
    // Unsigned distance from the link address; a lower address wraps around and the addition below
    // still comes out right. For 0x20001000 the shift is 0xE00.
    const uint32_t shift = address - kResetProgramLinkAddress;
    // Word 0 is the stack pointer, which stays.
    for (uint32_t offset = 4; offset < kResetProgramVectorCount * 4; offset += 4)
    {
        // The entries are little-endian words, put together byte by byte so that neither the
        // host's byte order nor alignment matters. With a shift of 0xE00 an entry 0x20000335
        // becomes 0x20001135.
        uint32_t word = static_cast<uint32_t>(image[offset]) | static_cast<uint32_t>(image[offset + 1]) << 8 |
                        static_cast<uint32_t>(image[offset + 2]) << 16 | static_cast<uint32_t>(image[offset + 3]) << 24;
        word += shift;
        for (uint32_t i = 0; i < 4; ++i)
        {
            image[offset + i] = static_cast<uint8_t>(word >> (8 * i));
        }
    }
    return image;
}
