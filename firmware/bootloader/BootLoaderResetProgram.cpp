#include "firmware/bootloader/BootLoaderResetProgram.h"

const std::array<uint8_t, kResetProgramLength> kResetProgram = {
#include "firmware/bootloader/reset_program/ResetProgramBytes.inc"
};
