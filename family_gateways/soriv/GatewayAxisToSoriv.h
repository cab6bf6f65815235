// CGatewayAxisToSoriv: the "AXIS" gateway of a Soriv device, which addresses one axis: the
// command's layer-4 "AxisId", else the handle's. Its own table (7 ids) serves the axis' errors
// from the diagnosis history, its safe state (disabled) and storing and restoring its parameters
// (selector 5 + axis); the command's trace text is logged in and out under "CGatewayAxisToSoriv"
// around every command it takes. Every other command runs the Drive 3 chain.
#pragma once

#include "family_gateways/soriv/GatewayDrive3ToSoriv.h"

#include <cstdint>
#include <memory>
#include <span>

class CGatewayAxisToSoriv : public CGatewayDrive3ToSoriv
{
public:
    // The Drive 3 gateway, then the producer (layer 4, "GatewayAxisToSoriv").
    CGatewayAxisToSoriv();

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
