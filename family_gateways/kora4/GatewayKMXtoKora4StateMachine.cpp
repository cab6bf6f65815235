// The CiA 402 state machine of the Kora4 family base: reading and changing the device state,
// the fault reset and the waits for a state.
#include "family_gateways/kora4/GatewayKMXtoKora4.h"

#include "core/error/ErrorCodes.h"
#include "core/gateway/CiA402Transition.h"
#include "core/od/CiA402Objects.h"
#include "core/platform/DvxClock.h"
#include "family_gateways/kora4/Kora4StateChanges.h"

#include <algorithm>

namespace
{
using CiA402Object::kStatusword;
using CiA402Object::kControlword;
using CiA402Controlword::kDisableVoltage;
using CiA402Controlword::kFaultReset;
using CiA402Statusword::kFault;

// Milliseconds. A computed time below this floor is raised to it, so 300 becomes 5000 while 7200
// stays.
constexpr uint32_t kMinimumStateTimeout = 5000;
constexpr uint32_t kStatePollInterval = 10;

bool IsOneOf(uint8_t state, const std::vector<uint8_t>& states)
{
    return std::find(states.begin(), states.end(), state) != states.end();
}
}

int CGatewayKMXtoKora4::ReadDeviceState(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                        uintptr_t transactionHandle, uint8_t* state, CErrorInfo* errorInfo)
{
    uint16_t statusword = 0;
    if (!ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kStatusword, 0, &statusword, errorInfo))
    {
        return 0;
    }
    if (state != nullptr)
    {
        *state = DecodeCiA402State(statusword);
    }
    return 1;
}

// Returns 1 only when a fault was present and both controlwords were written; without a fault, or
// when the statusword cannot be read, nothing is sent and the result is 0. It does not wait for
// the fault to clear.
int CGatewayKMXtoKora4::ResetFault(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle)
{
    CErrorInfo local;
    uint16_t statusword = 0;
    if (!ReadObjectUInt16(dcsManager, dcsHandle, 0, kStatusword, 0, &statusword, &local) ||
        (statusword & kFault) == 0)
    {
        return 0;
    }
    // In CiA 402 a fault is reset by a rising edge of the reset bit, so a controlword with that
    // bit clear goes first; if that write fails, the second is not sent.
    return WriteObjectUInt16(dcsManager, dcsHandle, 0, kControlword, 0, kDisableVoltage, &local) &&
                   WriteObjectUInt16(dcsManager, dcsHandle, 0, kControlword, 0, kFaultReset, &local)
               ? 1
               : 0;
}

int CGatewayKMXtoKora4::DisableDevice(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                      uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    // DisableDrive is given the device as a set of steps; the three methods below lead them back
    // to this gateway with the same handle and transaction.
    return DisableDrive(SDeviceStateSteps{*this, dcsManager, dcsHandle, transactionHandle}, errorInfo);
}

int CGatewayKMXtoKora4::SDeviceStateSteps::ReadState(uint8_t* state, CErrorInfo* errorInfo) const
{
    return gateway.ReadDeviceState(dcsManager, dcsHandle, transactionHandle, state, errorInfo);
}

int CGatewayKMXtoKora4::SDeviceStateSteps::WriteControlword(uint16_t controlword, CErrorInfo* errorInfo) const
{
    return gateway.WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kControlword, 0, controlword,
                                     errorInfo);
}

int CGatewayKMXtoKora4::SDeviceStateSteps::WaitForState(const std::vector<uint8_t>& states,
                                                        CErrorInfo* errorInfo) const
{
    return gateway.WaitForDeviceState(dcsManager, dcsHandle, transactionHandle, states, errorInfo);
}

// Polls the state until it is one of wantedStates. A failed read ends the wait at once instead of
// being retried, and running out of time sets kTimeout.
int CGatewayKMXtoKora4::WaitForDeviceState(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                           uintptr_t transactionHandle, const std::vector<uint8_t>& wantedStates,
                                           CErrorInfo* errorInfo)
{
    uint32_t timeout = 0;
    // The time-out depends on the state the device is in now. It is worked out before the clock
    // starts, so its own reads do not use up the wait.
    if (!GetStateChangeTimeout(dcsManager, dcsHandle, transactionHandle, wantedStates, &timeout))
    {
        return 0;
    }
    // The state is taken as Not Ready to Switch On until the first reading.
    if (timeout == 0 || IsOneOf(kStateNotReadyToSwitchOn, wantedStates))
    {
        // An empty list gives a time-out of 0 and counts as reached, without polling.
        return 1;
    }
    const uint32_t start = CDvxClock::GetTickCount();
    for (;;)
    {
        uint8_t state = 0;
        if (!ReadDeviceState(dcsManager, dcsHandle, transactionHandle, &state, errorInfo))
        {
            return 0;
        }
        if (IsOneOf(state, wantedStates))
        {
            return 1;
        }
        // Tested after the state, so at least one reading is made and a state reached just at the
        // limit still counts.
        if (CDvxClock::TicksSince(start) >= timeout)
        {
            SetGatewayError(ErrorCode::kTimeout, errorInfo);
            return 0;
        }
        CDvxClock::Sleep(kStatePollInterval);
    }
}

// Finds for each wanted state the transition from the present state and keeps the longest time. An
// empty list yields 0, which WaitForDeviceState takes as nothing to wait for. A state that cannot
// be read fails the whole call.
int CGatewayKMXtoKora4::GetStateChangeTimeout(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                              uintptr_t transactionHandle, const std::vector<uint8_t>& wantedStates,
                                              uint32_t* milliseconds)
{
    uint32_t longest = 0;
    for (const uint8_t wanted : wantedStates)
    {
        uint8_t state = 0;
        if (!ReadDeviceState(dcsManager, dcsHandle, transactionHandle, &state, nullptr))
        {
            return 0;
        }
        uint16_t transition = 0;
        GetCiA402Transition(state, wanted, &transition);
        uint32_t time = 0;
        if (!GetTransitionTime(dcsManager, dcsHandle, transactionHandle, transition, &time) ||
            time < kMinimumStateTimeout)
        {
            time = kMinimumStateTimeout;
        }
        longest = std::max(longest, time);
    }
    if (milliseconds != nullptr)
    {
        *milliseconds = longest;
    }
    return 1;
}

// Adds up stop ramp, delay and brake time for one CiA 402 transition. A part that does not apply
// or cannot be read adds nothing, so the result is always 1. For transition 5, a ramp of 300, a
// delay of 100 and a brake time of 50 give 450 ms.
int CGatewayKMXtoKora4::GetTransitionTime(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                          uintptr_t transactionHandle, uint16_t transition, uint32_t* milliseconds)
{
    uint32_t total = 0;
    // These four transitions leave Operation Enabled, where the motor may still be turning.
    if (transition == 5 || transition == 8 || transition == 9 || transition == 11)
    {
        uint32_t stopTime = 0;
        if (GetStopTime(dcsManager, dcsHandle, transactionHandle, transition, &stopTime))
        {
            total += stopTime;
        }
        uint16_t delay = 0;
        if (ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, 0x30E0, 3, &delay, nullptr) && delay != 0xFFFF)
        {
            total += delay;
        }
    }
    // Transition 4 enters Operation Enabled and uses sub-index 2 of 0x3158, the others sub-index
    // 1. Transition 11 adds no brake time.
    const bool brakeOff = transition == 5 || transition == 8 || transition == 9 || transition == 12;
    if ((brakeOff || transition == 4) && FindOutputFunction(dcsManager, dcsHandle, transactionHandle))
    {
        uint16_t brakeTime = 0;
        if (ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, 0x3158, brakeOff ? 1 : 2, &brakeTime,
                             nullptr))
        {
            total += brakeTime;
        }
    }
    if (milliseconds != nullptr)
    {
        *milliseconds = total;
    }
    return 1;
}

int CGatewayKMXtoKora4::GetStopTime(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                    uintptr_t transactionHandle, uint16_t transition, uint32_t* milliseconds)
{
    if (milliseconds != nullptr)
    {
        *milliseconds = 0;
    }
    uint16_t optionCodeObject = 0;
    switch (transition)
    {
    case 5:
        optionCodeObject = 0x605C;
        break;
    case 8:
    case 9:
        optionCodeObject = 0x605B;
        break;
    case 11:
        optionCodeObject = 0x605A;
        break;
    default:
        return 0;
    }
    uint16_t optionCode = 0;
    // Only option codes 1, 2 and 6 are timed as a ramp; with another code no time is computed.
    if (!ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, optionCodeObject, 0, &optionCode, nullptr) ||
        (optionCode != 1 && optionCode != 2 && optionCode != 6))
    {
        return 0;
    }
    uint32_t deceleration = 0;
    uint32_t velocity = 0;
    ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x6085, 0, &deceleration, nullptr);
    const int result = ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x30D3, 1, &velocity, nullptr);
    // Without a deceleration no ramp time can be computed.
    if (result == 0 || deceleration == 0)
    {
        return 0;
    }
    // The factor 1000 turns seconds into milliseconds and is applied before the division to keep
    // the fraction: 3000 over 10000 gives 300, not 0.
    if (milliseconds != nullptr)
    {
        *milliseconds = (velocity * 1000u) / deceleration;
    }
    return 1;
}

bool CGatewayKMXtoKora4::FindOutputFunction(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                            uintptr_t transactionHandle)
{
    constexpr uint8_t kHoldingBrake = 0x18;
    uint8_t count = 0;
    if (!ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, 0x3151, 0, &count, nullptr))
    {
        return false;
    }
    // The counter is wider than count: with 255 entries a uint8_t would wrap to 0 and never exceed
    // it. An entry that cannot be read is passed over.
    for (uint16_t entry = 1; entry <= count; ++entry)
    {
        uint8_t function = 0;
        if (ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, 0x3151, static_cast<uint8_t>(entry), &function,
                            nullptr) &&
            function == kHoldingBrake)
        {
            return true;
        }
    }
    return false;
}
