// The program that the serial boot loader client writes into the chip's RAM and starts when the
// download is done: it asks the core for a system reset, so that the chip runs its new firmware.
// Linked at kResetProgramLinkAddress; its code runs wherever it lies, only the vector table names
// addresses of the image. Source and rebuild script in reset_program/.
#pragma once

#include <array>
#include <cstdint>

constexpr uint32_t kResetProgramLength = 428;
constexpr uint32_t kResetProgramLinkAddress = 0x20000200;
// The vector table: the initial stack pointer, then the entries into the image.
constexpr uint32_t kResetProgramVectorCount = 76;

using ResetProgramImage = std::array<uint8_t, kResetProgramLength>;
extern const ResetProgramImage kResetProgram;

// The program as it is to lie at the address: its vector table's entries moved with it.
ResetProgramImage ResetProgramAt(uint32_t address);
