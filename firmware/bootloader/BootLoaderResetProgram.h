// The program that the serial boot loader client writes into the chip's RAM and starts when the
// download is done: it asks the core for a system reset, so that the chip runs its new firmware.
// Source and rebuild script in reset_program/.
#pragma once

#include <array>
#include <cstdint>

constexpr uint32_t kResetProgramLength = 428;
extern const std::array<uint8_t, kResetProgramLength> kResetProgram;
