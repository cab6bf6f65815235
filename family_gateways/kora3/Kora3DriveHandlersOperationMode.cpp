// The operation-mode handler of the Kora3 drive table that needs more than one fixed list of
// objects: the release of an analog set-point.
#include "family_gateways/kora3/Kora3DriveHandlers.h"

#include "core/command/CommandRoot.h"

namespace
{
using G = CGatewayKMXtoKora3;
}

int CKora3DriveHandlers::DeactivateAnalogSetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok = ReleaseFunction(gateway, route, kAnalogInputFunction,
                                   static_cast<uint8_t>(Input(command, 0) & 0xFF), &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}
