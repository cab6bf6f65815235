// The CiA 402 state machine handlers of the Torv drive table.
#include "family_gateways/torv/TorvDriveHandlers.h"

#include "core/command/CommandRoot.h"
#include "core/od/CiA402Objects.h"
#include "family_gateways/DriveStateMachine.h"

namespace
{
using G = CGatewayKMXtoTorvFamily;
using SM = TDriveStateMachine<G, CTorvDriveHandlers>;
}

int CTorvDriveHandlers::SetDisableState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok = gateway.SetDisableState(route, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CTorvDriveHandlers::ClearFault(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint8_t state = 0;
    // The state is read first, so a failed read ends the handler without a controlword being
    // written.
    int ok = gateway.ReadDeviceState(route, &state, &errorInfo);
    // A drive that is not in a fault state gets no write, and the command succeeds.
    if (ok && SM::IsFault(state))
    {
        // CiA 402 resets a fault on the rising edge of controlword bit 7. Disable voltage has that
        // bit clear, so writing it first makes sure the second write produces the edge.
        ok = SM::WriteControlword(gateway, route, CiA402Controlword::kDisableVoltage, &errorInfo) &&
             SM::WriteControlword(gateway, route, CiA402Controlword::kFaultReset, &errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    return ok;
}
