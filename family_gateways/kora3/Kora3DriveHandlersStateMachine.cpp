// The state machine, reset and device error handlers of the Kora3 drive table.
#include "family_gateways/kora3/Kora3DriveHandlers.h"

#include "core/command/CommandRoot.h"
#include "core/od/CiA402Objects.h"

namespace
{
using H = CKora3DriveHandlers;
using G = CGatewayKMXtoKora3;
using CiA402Object::kControlword;

constexpr uint16_t kControlwordQuickStop = 0x0002;
constexpr uint16_t kControlwordShutdown = 0x0006;
constexpr uint16_t kControlwordEnableOperation = 0x000F;
constexpr uint16_t kDeviceErrorList = 0x2F04;

// Reads the state and answers whether it passes the test, as a Bool return.
template <class TTest>
int AnswerState(G& gateway, CCommandRoot& command, const SDcsRoute& route, TTest test)
{
    CErrorInfo errorInfo;
    uint8_t state = 0;
    const int ok = gateway.ReadDeviceState(route, &state, &errorInfo);
    command.SetResult(ok, &errorInfo);
    H::SetReturn(command, 0, ok && test(state) ? 1 : 0);
    return ok;
}

int EnableFrom(G& gateway, const SDcsRoute& route, uint8_t state, CErrorInfo* errorInfo)
{
    switch (state)
    {
    case G::kStateOperationEnabled:
        return 1;
    case G::kStateSwitchOnDisabled:
        if (!gateway.WriteObjectUInt16(route, kControlword, 0, kControlwordShutdown, errorInfo) ||
            !gateway.WaitForDeviceState(route, G::kStateReadyToSwitchOn, errorInfo))
        {
            return 0;
        }
        [[fallthrough]];
    case G::kStateQuickStopActive:
    case G::kStateReadyToSwitchOn:
    case G::kStateSwitchedOn:
        return gateway.WriteObjectUInt16(route, kControlword, 0, kControlwordEnableOperation, errorInfo) &&
               gateway.WaitForDeviceState(route, G::kStateOperationEnabled, errorInfo);
    default:
        return 0;
    }
}
}

int CKora3DriveHandlers::GetFaultState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return AnswerState(gateway, command, route, [](uint8_t state) { return (state & 0x4F) == G::kStateFault; });
}

int CKora3DriveHandlers::GetDisableState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return AnswerState(gateway, command, route,
                       [](uint8_t state) { return (state & 0x4F) == G::kStateSwitchOnDisabled; });
}

int CKora3DriveHandlers::GetEnableState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return AnswerState(gateway, command, route, [](uint8_t state) { return state == G::kStateOperationEnabled; });
}

int CKora3DriveHandlers::GetQuickStopState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return AnswerState(gateway, command, route, [](uint8_t state) { return state == G::kStateQuickStopActive; });
}

int CKora3DriveHandlers::SetDisableState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok = gateway.DisableDevice(route, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CKora3DriveHandlers::SetEnableState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint8_t state = 0;
    const int ok = gateway.ReadDeviceState(route, &state, &errorInfo) && EnableFrom(gateway, route, state, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CKora3DriveHandlers::SetQuickStopState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint8_t state = 0;
    int ok = gateway.ReadDeviceState(route, &state, &errorInfo);
    if (ok && (state & G::kStateOperationEnabled) == G::kStateOperationEnabled)
    {
        ok = gateway.WriteObjectUInt16(route, kControlword, 0, kControlwordQuickStop, &errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CKora3DriveHandlers::ResetDevice(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const bool waitForReboot = Input(command, 0) != 0;
    const int ok = gateway.ResetDevice(route, waitForReboot, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CKora3DriveHandlers::WaitForReboot(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok = gateway.WaitForDeviceReboot(route, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CKora3DriveHandlers::GetDeviceErrorCode(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint32_t code = 0;
    const int ok = gateway.ReadValue(route, kDeviceErrorList, static_cast<uint8_t>(Input(command, 0)), sizeof(code),
                                     &code, &errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    return ok;
}
