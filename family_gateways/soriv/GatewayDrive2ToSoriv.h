// CGatewayDrive2ToSoriv: the Drive 2 level of the Soriv gateway chain. It adds no command of its
// own: it writes its trace lines and hands every command to the Soriv drive table. It is the base
// of the Drive 3, Controller and Axis gateways of the family.
#pragma once

#include "family_gateways/soriv/GatewayDriveToSoriv.h"

#include <cstdint>
#include <memory>

class CGatewayDrive2ToSoriv : public CGatewayDriveToSoriv
{
public:
    // The drive gateway, then the producer (layer 4, "GatewayDrive2ToSoriv").
    CGatewayDrive2ToSoriv();

    std::unique_ptr<CGateway> Clone() const override;
    // The level's trace lines under "CGatewayDrive2ToSoriv" around the drive gateway; a command
    // of another layer, or a lower layer other than 3, answers 0 without a trace line.
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    bool InitErrorHandling() override;
};
