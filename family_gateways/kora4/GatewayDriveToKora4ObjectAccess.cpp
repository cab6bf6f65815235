// The parameter storage of the Kora4 drive gateway (store and restore), the vendor id and the
// interface time-out of a CAN gateway device.
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "device/DeviceCommandSetManager.h"

#include <algorithm>

namespace
{
constexpr uint32_t kRestoreResetMilliseconds = 2000;

uint32_t GetLayerByte(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, const char* name)
{
    uint8_t value = 0;
    if (dcsManager == nullptr || !dcsManager->GetLayerParameter(Layer::Device, dcsHandle, name, &value, 1, nullptr))
    {
        return 0;
    }
    return value;
}
}



int CGatewayDriveToKora4::Store(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const int ok = StoreAllParameters(dcsManager, dcsHandle, transactionHandle, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::RestoreAndReset(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle, bool factory)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const int ok = RestoreDefaultParameters(dcsManager, dcsHandle, transactionHandle, factory, &errorInfo) &&
                   ResetDevice(command, dcsManager, dcsHandle, transactionHandle, false, true,
                               kRestoreResetMilliseconds, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::Restore(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                  uintptr_t transactionHandle)
{
    return RestoreAndReset(command, dcsManager, dcsHandle, transactionHandle, false);
}

int CGatewayDriveToKora4::RestoreFactory(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return RestoreAndReset(command, dcsManager, dcsHandle, transactionHandle, true);
}










int CGatewayDriveToKora4::ReadVendorId(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                       uintptr_t transactionHandle)
{
    return m_sharedHandlers.ReadVendorId(command, dcsManager, dcsHandle, transactionHandle);
}

bool CGatewayDriveToKora4::IsReachedThroughGateway(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle) const
{
    const uint32_t gatewayNodeId = GetLayerByte(dcsManager, dcsHandle, "GatewayNodeId");
    const uint32_t nodeId = GetLayerByte(dcsManager, dcsHandle, "NodeId");
    return gatewayNodeId != 0 && nodeId != 0 && gatewayNodeId != nodeId;
}

bool CGatewayDriveToKora4::SwitchNodeIdToGateway(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                 uint8_t& savedNodeId) const
{
    if (dcsManager == nullptr)
    {
        return false;
    }
    const auto gatewayNodeId = static_cast<uint8_t>(GetLayerByte(dcsManager, dcsHandle, "GatewayNodeId"));
    savedNodeId = static_cast<uint8_t>(GetLayerByte(dcsManager, dcsHandle, "NodeId"));
    return dcsManager->SetLayerParameter(Layer::Device, dcsHandle, "NodeId", &gatewayNodeId, 1, nullptr);
}

bool CGatewayDriveToKora4::RestoreNodeId(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                         uint8_t savedNodeId) const
{
    return dcsManager != nullptr &&
           dcsManager->SetLayerParameter(Layer::Device, dcsHandle, "NodeId", &savedNodeId, 1, nullptr);
}

int CGatewayDriveToKora4::WriteIfDifferent(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                           uintptr_t transactionHandle, uint32_t value)
{
    if (!IsReachedThroughGateway(dcsManager, dcsHandle))
    {
        return 1;
    }
    uint8_t savedNodeId = 0;
    if (!SwitchNodeIdToGateway(dcsManager, dcsHandle, savedNodeId))
    {
        return 0;
    }
    // The object holds 16 bits; a longer time-out is given as the longest it can hold rather
    // than cut to its low bits.
    const auto timeout = static_cast<uint16_t>(std::min<uint32_t>(value, 0xFFFF));
    uint16_t current = 0;
    int ok = ReadInterfaceTimeout(dcsManager, dcsHandle, transactionHandle, &current);
    if (ok)
    {
        m_lastComparedValue = current;
        if (current != timeout)
        {
            ok = WriteInterfaceTimeout(dcsManager, dcsHandle, transactionHandle, timeout);
        }
    }
    RestoreNodeId(dcsManager, dcsHandle, savedNodeId);
    return ok;
}
