// The state machine, reset and device error handlers of the Kora3 drive table.
#include "family_gateways/kora3/Kora3DriveHandlers.h"

#include "core/command/CommandRoot.h"

namespace
{
using H = CKora3DriveHandlers;
using G = CGatewayKMXtoKora3;

constexpr uint16_t kDeviceErrorList = 0x2F04;

}

int CKora3DriveHandlers::SetDisableState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    // The error object is local to the call; SetResult passes it on after success and failure
    // alike, and the same status goes back to the caller. The handlers below keep this pattern.
    CErrorInfo errorInfo;
    const int ok = gateway.DisableDevice(route, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CKora3DriveHandlers::ResetDevice(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // Any non-zero input asks for the wait, so 1 and 255 act alike.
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
    // The first input selects the sub-index by its low byte only: 257 reads sub-index 1.
    const int ok = gateway.ReadValue(route, kDeviceErrorList, static_cast<uint8_t>(Input(command, 0)), sizeof(code),
                                     &code, &errorInfo);
    command.SetResult(ok, &errorInfo);
    // Also runs after a failed read; code starts at 0 so that no uninitialised value can be
    // returned.
    SetReturn(command, 0, code);
    return ok;
}
