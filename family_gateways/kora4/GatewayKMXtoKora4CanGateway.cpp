// What the drive gateways of the Kora4 family do for a node reached through a CAN gateway device
// (a device that serves as the serial entry of a CAN network): its interface time-out and the
// cleanup of its communication. The gateway node is addressed through the pre-built commands'
// own layer parameters, so that the handle's "NodeId" never changes under another user of it.
#include "family_gateways/kora4/GatewayKMXtoKora4.h"

#include "core/command/CommandRoot.h"
#include "core/command/LayerParameterStack.h"
#include "core/error/ErrorCodes.h"
#include "device/DeviceCommandSetManager.h"
#include "protocol/Command_PS_CANopen.h"

#include <algorithm>

namespace
{
constexpr uint32_t kErrorCanInErrorPassive = 0x8120;
constexpr uint16_t kNmtResetCommunication = 0x82;
constexpr uint8_t kNoNodeId = 255;
}

int CGatewayKMXtoKora4::WriteGatewayInterfaceTimeout(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                     uintptr_t transactionHandle, uint32_t value,
                                                     int32_t* comparedValue)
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
    if (!Lock(&owner))
    {
        return 0;
    }
    int ok = AddressNode(&owner, gatewayNodeId);
    if (ok)
    {
        // The object holds 16 bits; a longer time-out is given as the longest it can hold rather
        // than cut to its low bits.
        const auto timeout = static_cast<uint16_t>(std::min<uint32_t>(value, 0xFFFF));
        uint16_t current = 0;
        ok = ReadInterfaceTimeout(dcsManager, dcsHandle, transactionHandle, &current);
        if (ok)
        {
            if (comparedValue != nullptr)
            {
                *comparedValue = current;
            }
            if (current != timeout)
            {
                ok = WriteInterfaceTimeout(dcsManager, dcsHandle, transactionHandle, timeout);
            }
        }
    }
    RestoreNode(nullptr);
    Unlock(&owner);
    return ok;
}

int CGatewayKMXtoKora4::RunCommunicationCleanup(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                uint32_t dcsHandle, uintptr_t transactionHandle,
                                                CFunctionRef<int(uint8_t, uint8_t, uint32_t*, CErrorInfo*)> readErrorField)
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
            if (readErrorField(0, 1, &count, &scratch))
            {
                for (uint32_t sub = 1; sub <= count && !passive; ++sub)
                {
                    uint32_t entry = 0;
                    passive = readErrorField(static_cast<uint8_t>(sub), 4, &entry, &scratch) &&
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
