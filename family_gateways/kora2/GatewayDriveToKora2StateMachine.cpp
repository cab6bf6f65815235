// The state machine handlers of the Kora2 drive table (CiA 402 power states).
#include "family_gateways/kora2/GatewayDriveToKora2.h"

#include "core/od/CiA402Objects.h"

namespace
{
using CiA402Object::kControlword;
using CiA402Object::kStatusword;

constexpr uint16_t kFaultReset = 0x0080;
}

// Outside the fault state nothing is written and the command succeeds, so it can be sent at any
// time.
int CGatewayDriveToKora2::ClearFault(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    uint64_t statusword = 0;
    int ok = ReadValue(call.route, call.nodeId, kStatusword, 0, 2, &statusword, &errorInfo);
    if (ok && IsFaultState(static_cast<uint16_t>(statusword)))
    {
        // The drive resets a fault on the rising edge of bit 7. Writing 0 first makes sure there
        // is an edge even if the bit was already set.
        ok = WriteObjectUInt16(call.route, call.nodeId, kControlword, 0, 0, &errorInfo) &&
             WriteObjectUInt16(call.route, call.nodeId, kControlword, 0, kFaultReset, &errorInfo);
    }
    return Finish(command, ok, errorInfo);
}

int CGatewayDriveToKora2::SetDisableState(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    // Returns after the drive has reached Switch On Disabled, or at once if it is in that state or
    // in a fault.
    const int ok = CGatewayKMXtoKoraFamily::SetDisableState(call.route, call.nodeId, &errorInfo);
    return Finish(command, ok, errorInfo);
}

