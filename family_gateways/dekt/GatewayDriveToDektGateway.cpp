// The handlers of the Dekt drive gateway that concern a Dekt device serving as the serial entry
// of a CAN network: the communication cleanup and the frame time-out of the gateway device. The
// gateway node is addressed through the pre-built commands' own layer parameters, so that the
// handle's "NodeId" never changes under another user of the handle.
#include "family_gateways/dekt/GatewayDriveToDekt.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "device/DeviceCommandSetManager.h"
#include "protocol/Command_PS_CANopen.h"

#include <algorithm>

namespace
{
constexpr uint32_t kErrorCanInErrorPassive = 0x8120;
constexpr uint16_t kNmtResetCommunication = 0x82;
constexpr uint8_t kNoNodeId = 255;
constexpr uint16_t kErrorField = 0x1003;
}

int CGatewayDriveToDekt::ReadVendorId(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                      uintptr_t transactionHandle)
{
    return m_sharedHandlers.ReadVendorId(command, dcsManager, dcsHandle, transactionHandle);
}

int CGatewayDriveToDekt::CleanupCommunication(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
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
    if (dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, &errorInfo);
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
        if (cleanupCanPassive != 0)
        {
            // What the gateway device answers here does not decide the command.
            CErrorInfo scratch;
            if (gatewayNodeId != kNoNodeId)
            {
                DcsSendNmtService(dcsManager, dcsHandle, transactionHandle, gatewayNodeId, kNmtResetCommunication,
                                  &scratch);
            }
            uint32_t count = 0;
            bool passive = false;
            if (ReadValue(dcsManager, dcsHandle, transactionHandle, kErrorField, 0, 1, &count, &scratch))
            {
                for (uint32_t sub = 1; sub <= count && !passive; ++sub)
                {
                    uint32_t entry = 0;
                    passive = ReadValue(dcsManager, dcsHandle, transactionHandle, kErrorField,
                                        static_cast<uint8_t>(sub), 4, &entry, &scratch) &&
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

int CGatewayDriveToDekt::WriteIfDifferent(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                          uintptr_t transactionHandle, uint32_t value)
{
    uint8_t gatewayNodeId = 0;
    if (!IsReachedThroughGateway(dcsManager, dcsHandle, &gatewayNodeId))
    {
        return 1;
    }
    // The caller's thread takes the gateway lock like a command of its own, so that no command of
    // another owner runs while the pre-built commands address the gateway node.
    CCommandRoot owner;
    owner.SetLayerParameterStack(CLayerParameterStack());
    if (dcsManager == nullptr || !Lock(&owner))
    {
        return 0;
    }
    int ok = AddressNode(&owner, gatewayNodeId);
    if (ok)
    {
        // The object holds 16 bits; a longer time-out is given as the longest it can hold.
        const auto timeout = static_cast<uint16_t>(std::min<uint32_t>(value, 0xFFFF));
        uint16_t current = 0;
        ok = ReadInterfaceTimeout(dcsManager, dcsHandle, transactionHandle, &current);
        if (ok && current != timeout)
        {
            ok = WriteInterfaceTimeout(dcsManager, dcsHandle, transactionHandle, timeout);
        }
    }
    RestoreNode(nullptr);
    Unlock(&owner);
    return ok;
}
