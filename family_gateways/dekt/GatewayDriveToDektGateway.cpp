// The handlers of the Dekt drive gateway that concern a Dekt device serving as the serial entry
// of a CAN network: the communication cleanup and the frame time-out of the gateway device (the
// family base's, with the Dekt reads of exact size), and the vendor id.
#include "family_gateways/dekt/GatewayDriveToDekt.h"

#include "core/command/CommandRoot.h"

namespace
{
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
    return RunCommunicationCleanup(command, dcsManager, dcsHandle, transactionHandle,
                                   [&](uint8_t subIndex, uint8_t size, uint32_t* value, CErrorInfo* errorInfo) {
                                       return ReadValue(dcsManager, dcsHandle, transactionHandle, kErrorField,
                                                        subIndex, size, value, errorInfo);
                                   });
}

int CGatewayDriveToDekt::WriteIfDifferent(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                          uintptr_t transactionHandle, uint32_t value)
{
    return WriteGatewayInterfaceTimeout(dcsManager, dcsHandle, transactionHandle, value, nullptr);
}
