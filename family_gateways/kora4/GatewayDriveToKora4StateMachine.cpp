// The CiA 402 device control states, the device errors (reset, reboot wait, error history, safe
// state) and the operation mode of the Kora4 drive gateway.
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/kora4/Kora4Objects.h"
#include "family_gateways/kora4/Kora4StateChanges.h"

namespace
{
using CiA402Object::kControlword;
using CiA402Controlword::kQuickStop;
using CiA402Object::kModesOfOperation;
}

// --- Set 0xE StateMachine: the state tests all read the statusword once.

int CGatewayDriveToKora4::AnswerStateTest(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle, EStateQuery query)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t state = 0;
    const int ok = ReadDeviceState(dcsManager, dcsHandle, transactionHandle, &state, &errorInfo);
    command->SetResult(ok, &errorInfo);
    // A failed read gives the answer 0 just like a state that doesn't match, so a caller has to
    // look at the command's result to tell "no" from "not known".
    SetReturnValue(*command, 0, static_cast<uint32_t>(ok != 0 && StateAnswers(query, state) ? 1 : 0));
    return ok;
}

int CGatewayDriveToKora4::SetEnableState(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    // The steps carry this gateway and the device address, so EnableDrive works through this
    // object's own commands and reports into the same errorInfo.
    const int ok = EnableDrive(SDeviceStateSteps{*this, dcsManager, dcsHandle, transactionHandle}, &errorInfo);
    // A failure that brought no error code gets the general one here; otherwise the command would
    // carry a failed result together with error code 0.
    if (!ok && errorInfo.GetErrorCode() == 0)
    {
        errorInfo.SetError(ErrorCode::kCommandFailed);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Reads the state first and writes the controlword only to a drive in operation enabled. In
// another state nothing is written and the command still succeeds, because ok is then the result
// of the read alone.
int CGatewayDriveToKora4::SetQuickStopState(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                            uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t state = 0;
    int ok = ReadDeviceState(dcsManager, dcsHandle, transactionHandle, &state, &errorInfo);
    // All bits of the enabled state have to be set, but further bits may be set too; StateAnswers
    // is stricter and compares for equality.
    if (ok && (state & kStateOperationEnabled) == kStateOperationEnabled)
    {
        ok = WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kControlword, 0, kQuickStop,
                               &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

// --- Set 0x5 ErrorHandling.

int CGatewayDriveToKora4::ClearDeviceErrors(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                            uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    // Clears the error history as well as the fault, and the outcome is brought to 1 or 0 for
    // SetResult and the caller.
    const int ok = ClearErrorHistoryAndFault(dcsManager, dcsHandle, transactionHandle, &errorInfo) ? 1 : 0;
    command->SetResult(ok, &errorInfo);
    return ok;
}



int CGatewayDriveToKora4::GotoSafeState(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    // The safe state of this gateway is the disabled device, so success here means that
    // DisableDevice succeeded.
    const int ok = DisableDevice(dcsManager, dcsHandle, transactionHandle, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

// --- Operation mode.

int CGatewayDriveToKora4::SetOperationMode(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    // The mode arrives signed and is translated before the write: -1 goes out as 8, while 3 stays
    // 3.
    const int ok = WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, kModesOfOperation, 0,
                                    DriveOperationMode(InputValue<int8_t>(*command, 0)), &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

