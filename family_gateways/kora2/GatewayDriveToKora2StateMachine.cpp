// The state machine handlers of the Kora2 drive table (CiA 402 power states).
#include "family_gateways/kora2/GatewayDriveToKora2.h"

#include "core/od/CiA402Objects.h"

namespace
{
using G = CGatewayKMXtoTorvFamily;
using CiA402Object::kControlword;
using CiA402Object::kStatusword;

constexpr uint16_t kShutdown = 0x0006;
constexpr uint16_t kEnableOperation = 0x000F;
constexpr uint16_t kQuickStop = 0x0002;
constexpr uint16_t kFaultReset = 0x0080;
// Bits 0, 1, 2 and 5: operation enabled.
constexpr uint16_t kOperationEnabledBits = 0x0027;

// The statusword with bit 5 cleared in the states where it carries no meaning.
uint16_t Normalise(uint16_t statusword)
{
    const uint16_t masked = statusword & 0x4F;
    return masked == 0x00 || masked == 0x08 || masked == 0x0F || masked == 0x40
               ? static_cast<uint16_t>(statusword & ~0x20)
               : statusword;
}

bool IsFault(uint16_t statusword)
{
    return (Normalise(statusword) & 0x4F) == G::kStateFault;
}
bool IsDisabled(uint16_t statusword)
{
    return (Normalise(statusword) & 0x4F) == G::kStateSwitchOnDisabled;
}
bool IsEnabled(uint16_t statusword)
{
    return G::DecodeState(statusword) == G::kStateOperationEnabled;
}
bool IsQuickStopped(uint16_t statusword)
{
    return G::DecodeState(statusword) == G::kStateQuickStopActive;
}
}

int CGatewayDriveToKora2::AnswerState(CCommandRoot& command, const SKora2Call& call,
                                      bool (*predicate)(uint16_t statusword))
{
    CErrorInfo errorInfo;
    uint64_t statusword = 0;
    const int ok = ReadValue(call.route, call.nodeId, kStatusword, 0, 2, &statusword, &errorInfo);
    return Finish(command, ok, errorInfo, {ok && predicate(static_cast<uint16_t>(statusword)) ? 1U : 0U});
}

int CGatewayDriveToKora2::GetFaultState(CCommandRoot& command, const SKora2Call& call)
{
    return AnswerState(command, call, IsFault);
}

int CGatewayDriveToKora2::GetDisableState(CCommandRoot& command, const SKora2Call& call)
{
    return AnswerState(command, call, IsDisabled);
}

int CGatewayDriveToKora2::GetEnableState(CCommandRoot& command, const SKora2Call& call)
{
    return AnswerState(command, call, IsEnabled);
}

int CGatewayDriveToKora2::GetQuickStopState(CCommandRoot& command, const SKora2Call& call)
{
    return AnswerState(command, call, IsQuickStopped);
}

int CGatewayDriveToKora2::ClearFault(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    uint64_t statusword = 0;
    int ok = ReadValue(call.route, call.nodeId, kStatusword, 0, 2, &statusword, &errorInfo);
    if (ok && IsFault(static_cast<uint16_t>(statusword)))
    {
        ok = WriteObjectUInt16(call.route, call.nodeId, kControlword, 0, 0, &errorInfo) &&
             WriteObjectUInt16(call.route, call.nodeId, kControlword, 0, kFaultReset, &errorInfo);
    }
    return Finish(command, ok, errorInfo);
}

int CGatewayDriveToKora2::SetDisableState(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    const int ok = CGatewayKMXtoKoraFamily::SetDisableState(call.route, call.nodeId, &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CGatewayDriveToKora2::SetEnableState(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    uint8_t state = 0;
    int ok = ReadDeviceState(call.route, call.nodeId, &state, &errorInfo);
    if (ok)
    {
        switch (state)
        {
        case G::kStateSwitchOnDisabled:
            ok = WriteObjectUInt16(call.route, call.nodeId, kControlword, 0, kShutdown, &errorInfo) &&
                 WaitForDeviceState(call.route, call.nodeId, G::kStateReadyToSwitchOn, &errorInfo);
            [[fallthrough]];
        case G::kStateQuickStopActive:
        case G::kStateReadyToSwitchOn:
        case G::kStateSwitchedOn:
            ok = ok && WriteObjectUInt16(call.route, call.nodeId, kControlword, 0, kEnableOperation, &errorInfo) &&
                 WaitForDeviceState(call.route, call.nodeId, G::kStateOperationEnabled, &errorInfo);
            break;
        case G::kStateOperationEnabled:
            break;
        default:
            ok = 0;
            break;
        }
    }
    return Finish(command, ok, errorInfo);
}

int CGatewayDriveToKora2::SetQuickStopState(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    uint64_t statusword = 0;
    int ok = ReadValue(call.route, call.nodeId, kStatusword, 0, 2, &statusword, &errorInfo);
    if (ok && (Normalise(static_cast<uint16_t>(statusword)) & kOperationEnabledBits) == kOperationEnabledBits)
    {
        ok = WriteObjectUInt16(call.route, call.nodeId, kControlword, 0, kQuickStop, &errorInfo);
    }
    return Finish(command, ok, errorInfo);
}
