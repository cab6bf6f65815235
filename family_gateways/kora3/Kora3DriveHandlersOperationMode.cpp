// The operation-mode handlers of the Kora3 drive table that need more than one fixed list of
// objects: the analog set-points (activation with its scaling, release).
#include "family_gateways/kora3/Kora3DriveHandlers.h"

#include "core/command/CommandRoot.h"
#include "family_gateways/torv/TorvDriveHandlers.h"

namespace
{
using G = CGatewayKMXtoKora3;
using H = CKora3DriveHandlers;

constexpr uint16_t kAnalogInputFunction = 0x207B;
constexpr uint16_t kCurrentSetpoint = 0x2301;
constexpr uint16_t kVelocitySetpoint = 0x2302;
constexpr uint16_t kPositionSetpoint = 0x2303;
constexpr uint8_t kScalingNumerator = 1;
constexpr uint8_t kOffset = 2;
constexpr uint8_t kScalingExponent = 3;
constexpr uint32_t kCurrentFunction = 0;
constexpr uint32_t kVelocityFunction = 1;
constexpr uint32_t kPositionFunction = 2;

// Analog input (input 0) to the set-point function, then the scaling (input 1) as exponent and
// numerator and the offset (input 2, offsetSize bytes) of the set-point object.
int ActivateAnalogSetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint32_t function,
                           uint16_t setpointObject, uint32_t offsetSize)
{
    CErrorInfo errorInfo;
    const auto input = static_cast<uint8_t>(H::Input(command, 0) & 0xFF);
    float scaling = 0.0F;
    command.GetParameterData(1, &scaling, sizeof(scaling));
    const auto offset = static_cast<uint32_t>(H::Input(command, 2));
    uint16_t numerator = 0;
    int8_t exponent = 0;
    // A factor that has no fraction fails without an error code once the function is written.
    const int ok =
        gateway.WriteValue(route, kAnalogInputFunction, input, 2, function, &errorInfo) &&
        CTorvDriveHandlers::ScalingToFraction(scaling, &numerator, &exponent) &&
        gateway.WriteValue(route, setpointObject, kScalingExponent, 1, static_cast<uint8_t>(exponent), &errorInfo) &&
        gateway.WriteValue(route, setpointObject, kScalingNumerator, 2, numerator, &errorInfo) &&
        gateway.WriteValue(route, setpointObject, kOffset, offsetSize, offset, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}
}

int CKora3DriveHandlers::ActivateAnalogCurrentSetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ActivateAnalogSetpoint(gateway, command, route, kCurrentFunction, kCurrentSetpoint, 2);
}

int CKora3DriveHandlers::ActivateAnalogVelocitySetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ActivateAnalogSetpoint(gateway, command, route, kVelocityFunction, kVelocitySetpoint, 4);
}

int CKora3DriveHandlers::ActivateAnalogPositionSetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ActivateAnalogSetpoint(gateway, command, route, kPositionFunction, kPositionSetpoint, 4);
}

int CKora3DriveHandlers::DeactivateAnalogSetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok = ReleaseFunction(gateway, route, kAnalogInputFunction,
                                   static_cast<uint8_t>(Input(command, 0) & 0xFF), &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}
