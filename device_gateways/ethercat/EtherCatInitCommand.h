// EtherCatInitCommand: one register access of an EtherCAT state transition, tagged with the
// transitions it belongs to. Writes carry their bytes in data; reads with validate set compare
// what they read, its first byte masked with the first byte of the validate mask, with the
// expected value, and with a mismatch error fail with it when no read matched.
#pragma once

#include <array>
#include <cstdint>

// The ESM transitions, one bit each.
namespace EsmTransition
{
constexpr uint16_t kIP = 0x0001;
constexpr uint16_t kPS = 0x0002;
constexpr uint16_t kPI = 0x0004;
constexpr uint16_t kSP = 0x0008;
constexpr uint16_t kSO = 0x0010;
constexpr uint16_t kSI = 0x0020;
constexpr uint16_t kOS = 0x0040;
constexpr uint16_t kOP = 0x0080;
constexpr uint16_t kOI = 0x0100;
constexpr uint16_t kIB = 0x0200;
constexpr uint16_t kBI = 0x0400;
}

// The ESM states as AL control (0x0120) and AL status (0x0130) carry them.
namespace EsmState
{
constexpr uint16_t kInit = 1;
constexpr uint16_t kPreOperational = 2;
constexpr uint16_t kBoot = 3;
constexpr uint16_t kSafeOperational = 4;
constexpr uint16_t kOperational = 8;
// AL control: error acknowledge; AL status: error indication.
constexpr uint16_t kErrorBit = 0x10;
}

struct EtherCatInitCommand
{
    // The datagram command codes of init commands.
    static constexpr uint8_t kAprd = 1;
    static constexpr uint8_t kApwr = 2;
    static constexpr uint8_t kFprd = 4;
    static constexpr uint8_t kFpwr = 5;

    uint16_t transitionMask = 0;
    uint8_t etherCatCommand = 0;
    uint16_t address = 0;
    uint16_t escRegister = 0;
    uint16_t timeout = 0;
    uint16_t attempts = 0;
    uint16_t length = 0;
    std::array<uint8_t, 102> data{};
    uint32_t validate = 0;
    std::array<uint8_t, 100> expectedValue{};
    std::array<uint8_t, 100> validateMask{};
    // The error of a validated read that never matched; 0: such a read does not fail.
    uint32_t mismatchError = 0;
};
