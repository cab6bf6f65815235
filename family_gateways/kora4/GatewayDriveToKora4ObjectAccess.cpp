// The vendor id and the interface time-out of a CAN gateway device, for the Kora4 drive gateway.
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/CommandRoot.h"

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
