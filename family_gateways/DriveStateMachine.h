// TDriveStateMachine: the CiA 402 device control handlers (state machine and the profile position
// move) that the Kora3 and Torv drive tables share,
// on a family gateway (TGateway) that reads the device state, waits for one and writes the
// controlword, and with the return setter of the family's handlers (THandlers::SetReturn).
#pragma once

#include "core/command/CommandRoot.h"
#include "core/error/ErrorInfo.h"
#include "core/od/CiA402Objects.h"
#include "family_gateways/DcsRoute.h"

#include <cstdint>

template <class TGateway, class THandlers>
struct TDriveStateMachine
{
    // The state tests of the Get...State handlers: fault and switch-on disabled under the mask of
    // their defining bits, the others as the whole state.
    static bool IsFault(uint8_t state) { return (state & 0x4F) == TGateway::kStateFault; }
    static bool IsSwitchOnDisabled(uint8_t state) { return (state & 0x4F) == TGateway::kStateSwitchOnDisabled; }
    static bool IsOperationEnabled(uint8_t state) { return state == TGateway::kStateOperationEnabled; }
    static bool IsQuickStopActive(uint8_t state) { return state == TGateway::kStateQuickStopActive; }

    // Reads the state once and answers whether the test holds, as Bool return 0 (false after a
    // failed read).
    static int AnswerState(TGateway& gateway, CCommandRoot& command, const SDcsRoute& route, bool (*test)(uint8_t))
    {
        CErrorInfo errorInfo;
        uint8_t state = 0;
        const int ok = gateway.ReadDeviceState(route, &state, &errorInfo);
        command.SetResult(ok, &errorInfo);
        THandlers::SetReturn(command, 0, ok && test(state) ? 1 : 0);
        return ok;
    }
    static int GetFaultState(TGateway& gateway, CCommandRoot& command, const SDcsRoute& route)
    {
        return AnswerState(gateway, command, route, &IsFault);
    }
    static int GetDisableState(TGateway& gateway, CCommandRoot& command, const SDcsRoute& route)
    {
        return AnswerState(gateway, command, route, &IsSwitchOnDisabled);
    }
    static int GetEnableState(TGateway& gateway, CCommandRoot& command, const SDcsRoute& route)
    {
        return AnswerState(gateway, command, route, &IsOperationEnabled);
    }
    static int GetQuickStopState(TGateway& gateway, CCommandRoot& command, const SDcsRoute& route)
    {
        return AnswerState(gateway, command, route, &IsQuickStopActive);
    }

    // Reads the state and brings the drive to operation enabled: from switch-on disabled by shutdown
    // and ready to switch on, from quick stop active, ready to switch on and switched on by enable
    // operation, each step waited for. Fault, fault reaction and not ready to switch on have no way
    // there and fail.
    static int SetEnableState(TGateway& gateway, CCommandRoot& command, const SDcsRoute& route)
    {
        CErrorInfo errorInfo;
        uint8_t state = 0;
        const int ok =
            gateway.ReadDeviceState(route, &state, &errorInfo) && EnableFrom(gateway, route, state, &errorInfo);
        command.SetResult(ok, &errorInfo);
        return ok;
    }
    // Reads the state and, when the operation enabled bits are all set, writes quick stop.
    static int SetQuickStopState(TGateway& gateway, CCommandRoot& command, const SDcsRoute& route)
    {
        CErrorInfo errorInfo;
        uint8_t state = 0;
        int ok = gateway.ReadDeviceState(route, &state, &errorInfo);
        if (ok && (state & TGateway::kStateOperationEnabled) == TGateway::kStateOperationEnabled)
        {
            ok = WriteControlword(gateway, route, CiA402Controlword::kQuickStop, &errorInfo);
        }
        command.SetResult(ok, &errorInfo);
        return ok;
    }

    // The profile position move: the target (input 0), enable operation, then the new set-point
    // with "change immediately" (input 2 set) and "relative" (input 1, absolute, clear).
    static int MoveToPosition(TGateway& gateway, CCommandRoot& command, const SDcsRoute& route)
    {
        CErrorInfo errorInfo;
        const auto start = static_cast<uint16_t>(kNewSetpoint | (THandlers::Input(command, 2) != 0 ? kImmediately : 0) |
                                                 (THandlers::Input(command, 1) != 0 ? 0 : kRelative));
        const int ok = gateway.WriteObjectUInt32(route, CiA402Object::kTargetPosition, 0,
                                                 static_cast<uint32_t>(THandlers::Input(command, 0)), &errorInfo) &&
                       WriteControlword(gateway, route, CiA402Controlword::kEnableOperation, &errorInfo) &&
                       WriteControlword(gateway, route, start, &errorInfo);
        command.SetResult(ok, &errorInfo);
        return ok;
    }

    static int WriteControlword(TGateway& gateway, const SDcsRoute& route, uint16_t value, CErrorInfo* errorInfo)
    {
        return gateway.WriteObjectUInt16(route, CiA402Object::kControlword, 0, value, errorInfo);
    }

private:
    // The controlword of a profile position start: enable operation with the new set-point bit, and
    // the bits of a change at once and of a relative target.
    static constexpr uint16_t kNewSetpoint = 0x001F;
    static constexpr uint16_t kImmediately = 0x0020;
    static constexpr uint16_t kRelative = 0x0040;

    static int EnableFrom(TGateway& gateway, const SDcsRoute& route, uint8_t state, CErrorInfo* errorInfo)
    {
        switch (state)
        {
        case TGateway::kStateOperationEnabled:
            return 1;
        case TGateway::kStateSwitchOnDisabled:
            if (!WriteControlword(gateway, route, CiA402Controlword::kShutdown, errorInfo) ||
                !gateway.WaitForDeviceState(route, TGateway::kStateReadyToSwitchOn, errorInfo))
            {
                return 0;
            }
            [[fallthrough]];
        case TGateway::kStateQuickStopActive:
        case TGateway::kStateReadyToSwitchOn:
        case TGateway::kStateSwitchedOn:
            return WriteControlword(gateway, route, CiA402Controlword::kEnableOperation, errorInfo) &&
                   gateway.WaitForDeviceState(route, TGateway::kStateOperationEnabled, errorInfo);
        default:
            return 0;
        }
    }
};
