// The operation-mode handlers of the Torv drive table that need more than one fixed list of
// objects: the analog set-points (release, enabling) and the homing state.
#include "family_gateways/torv/TorvDriveHandlers.h"

#include "core/command/CommandRoot.h"
#include "core/od/CiA402Objects.h"

#include <cstring>

namespace
{
constexpr uint16_t kAnalogInputExecutionMask = 0x207D;
// The function numbers are bit positions in the execution mask, not values to be written.
constexpr uint16_t kCurrentFunction = 0;
constexpr uint16_t kVelocityFunction = 1;
constexpr uint16_t kPositionFunction = 2;
// In homing mode, bit 12 of the CiA 402 statusword tells that homing is attained.
constexpr int kHomingAttainedBit = 12;

using G = CGatewayKMXtoTorvFamily;

// Shared by the six enable and disable handlers below, which differ in the bit they name and in
// whether it is set or cleared.
int SetExecutionMaskBit(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint16_t function, bool set)
{
    CErrorInfo errorInfo;
    // One bit is changed and the rest of the mask is meant to stay, so the other analog functions
    // keep their state. Position, function 2, gives the mask 1 << 2 = 4; with set false that bit
    // is cleared.
    const int ok = gateway.ModifyBitsUInt16(route, kAnalogInputExecutionMask, 0,
                                            static_cast<uint16_t>(1U << function), set, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}
}

int CTorvDriveHandlers::DeactivateAnalogSetpoint(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // Input 0 names the analog channel, cut to 8 bits. ReleaseChannel gets the object of the
    // analog input functions to work on, and its outcome becomes the result of the command.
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
    // The statusword starts at 0, so a read that fails without filling it makes return 0 say that
    // homing is not attained.
    const int ok = gateway.ReadUInt16(route, CiA402Object::kStatusword, 0, &statusword, &errorInfo);
    command.SetResult(ok, &errorInfo);
    // A statusword of 0x1237 shifted right by 12 leaves 1, so homing is attained; 0x0237 leaves 0.
    // The mask drops bits 13 to 15, which the shift brings down as well.
    SetReturn(command, 0, (statusword >> kHomingAttainedBit) & 1U);
    // The device reports no homing error here.
    SetReturn(command, 1, 0);
    return ok;
}
