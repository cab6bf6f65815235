// The operation-mode handlers of the Torv drive table that need more than one fixed list of
// objects: the analog set-points (activation with its scaling, release, enabling) and the homing
// state.
#include "family_gateways/torv/TorvDriveHandlers.h"

#include "core/command/CommandRoot.h"
#include "core/log/Log.h"
#include "core/od/CiA402Objects.h"
#include "core/text/DvxDataConversion.h"

#include <cstring>

namespace
{
constexpr uint16_t kAnalogInputFunction = 0x3161;
constexpr uint16_t kAnalogInputExecutionMask = 0x207D;
constexpr uint16_t kCurrentSetpoint = 0x2301;
constexpr uint16_t kVelocitySetpoint = 0x2302;
constexpr uint16_t kPositionSetpoint = 0x2303;
constexpr uint8_t kScalingNumerator = 1;
constexpr uint8_t kOffset = 2;
constexpr uint8_t kScalingExponent = 3;
constexpr uint16_t kCurrentFunction = 0;
constexpr uint16_t kVelocityFunction = 1;
constexpr uint16_t kPositionFunction = 2;
constexpr int kHomingAttainedBit = 12;

using G = CGatewayKMXtoTorvFamily;
using H = CTorvDriveHandlers;

// Analog input (input 0) to the set-point function, then the scaling (input 1) as exponent and
// numerator and the offset (input 2, offsetSize bytes) of the set-point object.
int ActivateAnalogSetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint16_t function,
                           uint16_t setpointObject, uint32_t offsetSize)
{
    CErrorInfo errorInfo;
    const auto input = static_cast<uint8_t>(H::Input(command, 0));
    float scaling = 0.0F;
    command.GetParameterData(1, &scaling, sizeof(scaling));
    const auto offset = static_cast<uint32_t>(H::Input(command, 2));
    uint16_t numerator = 0;
    int8_t exponent = 0;
    // A factor that has no fraction fails without an error code once the function is written.
    const int ok =
        gateway.WriteObjectUInt16(route, kAnalogInputFunction, input, function, &errorInfo) &&
        H::ScalingToFraction(scaling, &numerator, &exponent) &&
        gateway.WriteObjectUInt8(route, setpointObject, kScalingExponent, static_cast<uint8_t>(exponent),
                                 &errorInfo) &&
        gateway.WriteObjectUInt16(route, setpointObject, kScalingNumerator, numerator, &errorInfo) &&
        gateway.WriteValue(route, setpointObject, kOffset, offsetSize, offset, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int SetExecutionMaskBit(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint16_t function, bool set)
{
    CErrorInfo errorInfo;
    const int ok = gateway.ModifyBitsUInt16(route, kAnalogInputExecutionMask, 0,
                                            static_cast<uint16_t>(1U << function), set, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}
}

bool CTorvDriveHandlers::ScalingToFraction(float scaling, uint16_t* numerator, int8_t* exponent)
{
    const CDvxDataConversion conversion;
    CStdStr text;
    uint16_t top = 0;
    uint16_t bottom = 1;
    // The conversion's own message would be a dialog inside a device command; the log tells it.
    if (!conversion.DoubleToText(static_cast<double>(scaling), 3, &text) ||
        !conversion.DecTextToFraction(text, &top, &bottom, false))
    {
        CStdStr line;
        FormatWithString(line, "The scaling %s of an analog set-point has no fraction of 16 bits", text);
        Log(LogTypeWarning, CLogMessageLevel("KMX"), line);
        return false;
    }
    int8_t power = 0;
    for (uint16_t rest = bottom; rest > 1; rest = static_cast<uint16_t>(rest / 10))
    {
        --power;
    }
    *numerator = top;
    *exponent = power;
    return true;
}

int CTorvDriveHandlers::ActivateAnalogCurrentSetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ActivateAnalogSetpoint(gateway, command, route, kCurrentFunction, kCurrentSetpoint, 2);
}

int CTorvDriveHandlers::ActivateAnalogVelocitySetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ActivateAnalogSetpoint(gateway, command, route, kVelocityFunction, kVelocitySetpoint, 4);
}

int CTorvDriveHandlers::ActivateAnalogPositionSetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ActivateAnalogSetpoint(gateway, command, route, kPositionFunction, kPositionSetpoint, 4);
}

int CTorvDriveHandlers::DeactivateAnalogSetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok =
        ReleaseChannel(gateway, route, kAnalogInputFunction, static_cast<uint8_t>(Input(command, 0)), &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CTorvDriveHandlers::EnableAnalogCurrentSetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return SetExecutionMaskBit(gateway, command, route, kCurrentFunction, true);
}

int CTorvDriveHandlers::DisableAnalogCurrentSetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return SetExecutionMaskBit(gateway, command, route, kCurrentFunction, false);
}

int CTorvDriveHandlers::EnableAnalogVelocitySetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return SetExecutionMaskBit(gateway, command, route, kVelocityFunction, true);
}

int CTorvDriveHandlers::DisableAnalogVelocitySetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return SetExecutionMaskBit(gateway, command, route, kVelocityFunction, false);
}

int CTorvDriveHandlers::EnableAnalogPositionSetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return SetExecutionMaskBit(gateway, command, route, kPositionFunction, true);
}

int CTorvDriveHandlers::DisableAnalogPositionSetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return SetExecutionMaskBit(gateway, command, route, kPositionFunction, false);
}

int CTorvDriveHandlers::GetHomingState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint16_t statusword = 0;
    const int ok = gateway.ReadUInt16(route, CiA402Object::kStatusword, 0, &statusword, &errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, (statusword >> kHomingAttainedBit) & 1U);
    // The device reports no homing error here.
    SetReturn(command, 1, 0);
    return ok;
}
