// The CiA 402 state machine handlers of the Torv drive table.
#include "family_gateways/torv/TorvDriveHandlers.h"

#include "core/command/CommandRoot.h"
#include "core/od/CiA402Objects.h"

namespace
{
constexpr uint16_t kControlwordDisableVoltage = 0x0000;
constexpr uint16_t kControlwordQuickStop = 0x0002;
constexpr uint16_t kControlwordShutdown = 0x0006;
constexpr uint16_t kControlwordEnableOperation = 0x000F;
constexpr uint16_t kControlwordFaultReset = 0x0080;

using G = CGatewayKMXtoTorvFamily;

// Reads the state once and answers whether the test holds (a 4-byte Bool, false after a failed
// read).
int AnswerStateTest(G& gateway, CCommandRoot& command, const SDcsRoute& route, bool (*test)(uint8_t state))
{
    CErrorInfo errorInfo;
    uint8_t state = 0;
    const int ok = gateway.ReadDeviceState(route, &state, &errorInfo);
    command.SetResult(ok, &errorInfo);
    CTorvDriveHandlers::SetReturn(command, 0, ok && test(state) ? 1 : 0);
    return ok;
}

int WriteControlword(G& gateway, const SDcsRoute& route, uint16_t value, CErrorInfo* errorInfo)
{
    return gateway.WriteObjectUInt16(route, CiA402Object::kControlword, 0, value, errorInfo);
}
}

int CTorvDriveHandlers::SetDisableState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok = gateway.SetDisableState(route, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CTorvDriveHandlers::GetFaultState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return AnswerStateTest(gateway, command, route, [](uint8_t state) { return (state & 0x4F) == G::kStateFault; });
}

int CTorvDriveHandlers::GetDisableState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return AnswerStateTest(gateway, command, route,
                           [](uint8_t state) { return (state & 0x4F) == G::kStateSwitchOnDisabled; });
}

int CTorvDriveHandlers::GetEnableState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return AnswerStateTest(gateway, command, route,
                           [](uint8_t state) { return state == G::kStateOperationEnabled; });
}

int CTorvDriveHandlers::GetQuickStopState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return AnswerStateTest(gateway, command, route, [](uint8_t state) { return state == G::kStateQuickStopActive; });
}

int CTorvDriveHandlers::ClearFault(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint8_t state = 0;
    int ok = gateway.ReadDeviceState(route, &state, &errorInfo);
    if (ok && (state & 0x4F) == G::kStateFault)
    {
        ok = WriteControlword(gateway, route, kControlwordDisableVoltage, &errorInfo) &&
             WriteControlword(gateway, route, kControlwordFaultReset, &errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CTorvDriveHandlers::SetEnableState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint8_t state = 0;
    int ok = gateway.ReadDeviceState(route, &state, &errorInfo);
    if (ok)
    {
        switch (state)
        {
        case G::kStateOperationEnabled:
            break;
        case G::kStateQuickStopActive:
        case G::kStateReadyToSwitchOn:
        case G::kStateSwitchedOn:
            ok = WriteControlword(gateway, route, kControlwordEnableOperation, &errorInfo) &&
                 gateway.WaitForDeviceState(route, G::kStateOperationEnabled, &errorInfo);
            break;
        case G::kStateSwitchOnDisabled:
            ok = WriteControlword(gateway, route, kControlwordShutdown, &errorInfo) &&
                 gateway.WaitForDeviceState(route, G::kStateReadyToSwitchOn, &errorInfo) &&
                 WriteControlword(gateway, route, kControlwordEnableOperation, &errorInfo) &&
                 gateway.WaitForDeviceState(route, G::kStateOperationEnabled, &errorInfo);
            break;
        default:
            // Fault, fault reaction and not ready to switch on have no way to operation enabled.
            ok = 0;
            break;
        }
    }
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CTorvDriveHandlers::SetQuickStopState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint8_t state = 0;
    int ok = gateway.ReadDeviceState(route, &state, &errorInfo);
    if (ok && (state & G::kStateOperationEnabled) == G::kStateOperationEnabled)
    {
        ok = WriteControlword(gateway, route, kControlwordQuickStop, &errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    return ok;
}
