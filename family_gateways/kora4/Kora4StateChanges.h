// The CiA 402 state changes that a Kora4 drive and each axis of a Dekt drive make alike. TSteps
// reaches the drive: ReadState(uint8_t* state, CErrorInfo*), WriteControlword(uint16_t,
// CErrorInfo*) and WaitForState(const std::vector<uint8_t>& states, CErrorInfo*), each non-zero
// for success. The families differ in where the words lie and how long a wait may take.
#pragma once

#include "core/od/CiA402Objects.h"
#include "family_gateways/kora4/GatewayKMXtoKora4.h"

#include <cstdint>

// To Switch On Disabled: from 0x07, 0x21, 0x23 or 0x27 controlword 0 and a wait for 0x40 or
// 0x08; in 0x40 or 0x08 nothing to do; any other state fails without an error code.
template <class TSteps>
int DisableDrive(const TSteps& steps, CErrorInfo* errorInfo)
{
    using K = CGatewayKMXtoKora4;
    uint8_t state = 0;
    if (!steps.ReadState(&state, errorInfo))
    {
        return 0;
    }
    switch (state)
    {
    case K::kStateQuickStopActive:
    case K::kStateReadyToSwitchOn:
    case K::kStateSwitchedOn:
    case K::kStateOperationEnabled:
        return steps.WriteControlword(CiA402Controlword::kDisableVoltage, errorInfo) &&
               steps.WaitForState({K::kStateSwitchOnDisabled, K::kStateFault}, errorInfo);
    case K::kStateFault:
    case K::kStateSwitchOnDisabled:
        return 1;
    default:
        return 0;
    }
}

// To Operation Enabled: from 0x40 shutdown and a wait for 0x21; from there and from 0x07, 0x21
// or 0x23 enable operation and a wait for 0x27 or 0x07; in 0x27 nothing to do; any other state
// fails without an error code.
template <class TSteps>
int EnableDrive(const TSteps& steps, CErrorInfo* errorInfo)
{
    using K = CGatewayKMXtoKora4;
    uint8_t state = 0;
    int ok = steps.ReadState(&state, errorInfo);
    if (ok && state != K::kStateOperationEnabled)
    {
        if (state == K::kStateSwitchOnDisabled)
        {
            ok = steps.WriteControlword(CiA402Controlword::kShutdown, errorInfo) &&
                 steps.WaitForState({K::kStateReadyToSwitchOn}, errorInfo);
        }
        else
        {
            ok = state == K::kStateQuickStopActive || state == K::kStateReadyToSwitchOn ||
                 state == K::kStateSwitchedOn;
        }
        ok = ok && steps.WriteControlword(CiA402Controlword::kEnableOperation, errorInfo) &&
             steps.WaitForState({K::kStateOperationEnabled, K::kStateQuickStopActive}, errorInfo);
    }
    return ok;
}
