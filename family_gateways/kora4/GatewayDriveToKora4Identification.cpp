// The scanning reset and the communication cleanup of the Kora4 drive gateway; its identity,
// identify and gateway-setting handlers are the shared handlers'.
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"

namespace
{
// Handed to ResetDevice as its pause.
constexpr uint32_t kResetPauseMilliseconds = 100;
}

// Unpacks the two options of the command and leaves the reset to ResetDevice. The result is set
// here, from the error info that ResetDevice was given.
int CGatewayDriveToKora4::ScanningResetDevice(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                              uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    // Both options arrive as 32-bit values, and any nonzero value switches them on.
    const bool broadcast = InputValue<uint32_t>(*command, 0) != 0;
    const bool waitForReboot = InputValue<uint32_t>(*command, 1) != 0;
    const int ok = ResetDevice(command, dcsManager, dcsHandle, transactionHandle, broadcast, waitForReboot,
                               kResetPauseMilliseconds, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::CleanupCommunication(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                               uint32_t dcsHandle, uintptr_t transactionHandle)
{
    // The shared cleanup runs the sequence; this method supplies the way to read a subindex of the
    // error field. The lambda captures the parameters by reference, so it must not be kept beyond
    // this call.
    return RunCommunicationCleanup(
        command, dcsManager, dcsHandle, transactionHandle,
        [&](uint8_t subIndex, uint8_t size, uint32_t* value, CErrorInfo* errorInfo) {
            return ReadObjectValue(dcsManager, dcsHandle, transactionHandle, CanOpenObject::kErrorField, subIndex,
                                   size, value, errorInfo);
        });
}
