#include "family_gateways/torv/GatewayDriveToVinto.h"

#include "core/command/CommandRoot.h"
#include "core/command/KmxCommandIds.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/torv/GatewayDriveToTorv.h"
#include "family_gateways/torv/TorvDrive2Handlers.h"

namespace
{
constexpr const char* kProducerName = "GatewayDriveToVinto";

using Row = CTorvDriveHandlers::SRow;
using Object = CTorvDriveHandlers::SObject;

// The serial number of a Vinto device: 8 bytes of 0x2100 sub 1.
constexpr Object kSerialNumber[] = {{0x2100, 1, 8}};
constexpr Row kSerialNumberRow = {KmxCommandId::Firmware::kGetSerialNumber, nullptr,
                                  CTorvDriveHandlers::EDirection::Read, kSerialNumber};
}

CGatewayDriveToVinto::CGatewayDriveToVinto()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDriveToVinto::Clone() const
{
    return CloneAs<CGatewayDriveToVinto>();
}

bool CGatewayDriveToVinto::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

const CTorvDriveHandlers::SRow* CGatewayDriveToVinto::FindRow(uint32_t commandId)
{
    // The persistence and reset rows (Restore, RestoreFactory, Load, StoreAs, ResetDevice) and
    // HaltVelocityMovement are the Torv ones: on this gateway they run on the Vinto body.
    switch (commandId)
    {
    case KmxCommandId::Firmware::kGetSerialNumber:
        return &kSerialNumberRow;
    case KmxCommandId::Motion::kGetVelocityIsAveraged:
        return nullptr;
    default:
        return CGatewayDriveToTorv::FindRow(commandId);
    }
}

int CGatewayDriveToVinto::DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return CTorvDrive2Handlers::DispatchRow(*this, command, SDcsRoute{dcsManager, dcsHandle, transactionHandle},
                                            &FindRow);
}
