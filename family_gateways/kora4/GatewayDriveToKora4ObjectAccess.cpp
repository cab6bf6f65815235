// The vendor id and the interface time-out of a CAN gateway device, for the Kora4 drive gateway.
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/CommandRoot.h"
#include "core/command/LayerParameterStack.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "device/DeviceCommandSetManager.h"

#include <algorithm>

int CGatewayDriveToKora4::ReadVendorId(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                       uintptr_t transactionHandle)
{
    return m_sharedHandlers.ReadVendorId(command, dcsManager, dcsHandle, transactionHandle);
}

int CGatewayDriveToKora4::WriteIfDifferent(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                           uintptr_t transactionHandle, uint32_t value)
{
    uint8_t gatewayNodeId = 0;
    if (!IsReachedThroughGateway(dcsManager, dcsHandle, &gatewayNodeId))
    {
        return 1;
    }
    // The caller's thread takes the gateway lock like a command of its own, so that no command of
    // another owner runs while the pre-built commands address the gateway node. The node goes
    // with the commands: the handle's "NodeId", which other users of the handle go by, stays.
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
            m_lastComparedValue = current;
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
