// The vendor id, and the interface time-out and the communication cleanup of a CAN gateway
// device (the family base's, with the Kora4 reads), for the Kora4 drive gateway.
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/CommandRoot.h"
#include "core/od/CiA402Objects.h"

int CGatewayDriveToKora4::ReadVendorId(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                       uintptr_t transactionHandle)
{
    return m_sharedHandlers.ReadVendorId(command, dcsManager, dcsHandle, transactionHandle);
}

int CGatewayDriveToKora4::WriteIfDifferent(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                           uintptr_t transactionHandle, uint32_t value)
{
    return WriteGatewayInterfaceTimeout(dcsManager, dcsHandle, transactionHandle, value, &m_lastComparedValue);
}

int CGatewayDriveToKora4::CleanupCommunication(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                               uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return RunCommunicationCleanup(
        command, dcsManager, dcsHandle, transactionHandle,
        [&](uint8_t subIndex, uint8_t size, uint32_t* value, CErrorInfo* errorInfo) {
            return ReadObjectValue(dcsManager, dcsHandle, transactionHandle, CanOpenObject::kErrorField, subIndex,
                                   size, value, errorInfo);
        });
}
