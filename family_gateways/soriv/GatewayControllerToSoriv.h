// CGatewayControllerToSoriv: the "CONTROLLER" gateway of a Soriv device, which addresses the device
// as a whole. Its own table (9 ids) serves the controller's errors from the diagnosis history, the
// safe state (ESM Pre-Operational over "EtherCAT-CoE"), and storing and restoring the controller's
// parameters (selector 2) and all parameters (selector 1); the lines "CGatewayControllerToSoriv-
// Before" and "-After" are logged around every command it takes. Every other command runs the
// Drive 3 chain.
#pragma once

#include "family_gateways/soriv/GatewayDrive3ToSoriv.h"

#include <cstdint>
#include <memory>
#include <span>

class CGatewayControllerToSoriv : public CGatewayDrive3ToSoriv
{
public:
    // The Drive 3 gateway, then the producer (layer 4, "GatewayControllerToSoriv").
    CGatewayControllerToSoriv();

    std::unique_ptr<CGateway> Clone() const override;
    // 0 for no command, another layer than 4 or a lower layer other than 3; otherwise the own
    // table and, for a command it left Idle, the Drive 3 chain.
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    bool InitErrorHandling() override;

    int DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle);

    static std::span<const CKora3DriveHandlers::SRow> Rows();
};
