// The scanning reset and the communication cleanup of the Kora4 drive gateway; its identity,
// identify and gateway-setting handlers are the shared handlers'.
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "device/DeviceCommandSetManager.h"
#include "protocol/Command_PS_CANopen.h"

namespace
{
constexpr uint32_t kErrorCanInErrorPassive = 0x8120;

constexpr uint16_t kNmtResetCommunication = 0x82;

constexpr uint32_t kResetPauseMilliseconds = 100;
}

int CGatewayDriveToKora4::ScanningResetDevice(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                              uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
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
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const uint32_t cleanupCanPassive = InputValue<uint32_t>(*command, 0);
    uint8_t gatewayNodeId = 0;
    int ok = 0;
    if (!RequireManager(dcsManager, &errorInfo))
    {
        // Nothing to clean up without the layer below.
    }
    else if (!IsReachedThroughGateway(dcsManager, dcsHandle, &gatewayNodeId))
    {
        CCommand_PS_CANopen cleanup(CCommand_PS_CANopen::kCleanupCommunication);
        cleanup.SetParameterData(0, &cleanupCanPassive, sizeof(cleanupCanPassive));
        ok = dcsManager->ExecuteCommand(&cleanup, dcsHandle, transactionHandle);
        cleanup.GetErrorInfo(&errorInfo);
    }
    else if (AddressNode(command, gatewayNodeId))
    {
        // The gateway node goes with the commands; the handle's "NodeId" stays as it is.
        if (cleanupCanPassive != 0)
        {
            // What the gateway device answers here does not decide the command.
            CErrorInfo scratch;
            if (gatewayNodeId != 255)
            {
                DcsSendNmtService(dcsManager, dcsHandle, transactionHandle, gatewayNodeId, kNmtResetCommunication,
                                  &scratch);
            }
            uint8_t count = 0;
            bool passive = false;
            if (ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, 0x1003, 0, &count, &scratch))
            {
                for (uint16_t sub = 1; sub <= count && !passive; ++sub)
                {
                    uint32_t entry = 0;
                    passive = ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x1003,
                                               static_cast<uint8_t>(sub), &entry, &scratch) &&
                              entry == kErrorCanInErrorPassive;
                }
            }
            if (passive)
            {
                ResetFault(dcsManager, dcsHandle);
            }
        }
        RestoreNode(command);
        ok = 1;
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

