// The operation-mode handlers of the Kora3 drive table that need more than one fixed list of
// objects: the analog set-points (activation with its scaling, release).
#include "family_gateways/kora3/Kora3DriveHandlers.h"

#include "core/command/CommandRoot.h"

namespace
{
using G = CGatewayKMXtoKora3;

constexpr uint16_t kAnalogInputFunction = 0x207B;
constexpr uint16_t kCurrentSetpoint = 0x2301;
constexpr uint16_t kVelocitySetpoint = 0x2302;
constexpr uint16_t kPositionSetpoint = 0x2303;
constexpr uint16_t kCurrentFunction = 0;
constexpr uint16_t kVelocityFunction = 1;
constexpr uint16_t kPositionFunction = 2;
}

int CKora3DriveHandlers::ActivateAnalogCurrentSetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ActivateAnalogSetpoint(gateway, command, route, kAnalogInputFunction, kCurrentFunction, kCurrentSetpoint, 2);
}

int CKora3DriveHandlers::ActivateAnalogVelocitySetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ActivateAnalogSetpoint(gateway, command, route, kAnalogInputFunction, kVelocityFunction, kVelocitySetpoint,
                                  4);
}

int CKora3DriveHandlers::ActivateAnalogPositionSetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ActivateAnalogSetpoint(gateway, command, route, kAnalogInputFunction, kPositionFunction, kPositionSetpoint,
                                  4);
}

int CKora3DriveHandlers::DeactivateAnalogSetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok = ReleaseFunction(gateway, route, kAnalogInputFunction,
                                   static_cast<uint8_t>(Input(command, 0) & 0xFF), &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}
