// The NMT slave states of a simulated CANopen node and the NMT commands that move between them
// (CiA 301): start, stop, enter pre-operational, reset node and reset communication. A reset
// passes through initialisation and ends in pre-operational.
#pragma once

#include "simulator/SimDevice.h"

#include <cstdint>

enum class ESimNmtState
{
    PreOperational,
    Operational,
    Stopped
};

inline constexpr uint8_t kSimNmtStart = 0x01;
inline constexpr uint8_t kSimNmtStop = 0x02;
inline constexpr uint8_t kSimNmtEnterPreOperational = 0x80;
inline constexpr uint8_t kSimNmtResetNode = 0x81;
inline constexpr uint8_t kSimNmtResetCommunication = 0x82;

enum class ESimNmtResult
{
    // Not an NMT command specifier: nothing changed.
    Unknown,
    StateChanged,
    // The node was reset; it announces itself with its boot-up message.
    Reset
};

// Carries out the command on the device and its state.
ESimNmtResult ApplySimNmtCommand(uint8_t commandSpecifier, CSimDevice& device, ESimNmtState& state);

// Whether a node in that state serves SDO requests (not when stopped).
inline bool IsSimSdoServed(ESimNmtState state)
{
    return state != ESimNmtState::Stopped;
}
