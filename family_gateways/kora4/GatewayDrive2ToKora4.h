// CGatewayDrive2ToKora4: the "DRIVE 2" gateway of a Kora4 device. Its level adds no command of
// its own: it hands every command to the Kora4 Drive dispatcher, under its own trace name and
// error producer. It is the base of the Drive 3, Controller and Axis gateways of Kora4 and Quel.
#pragma once

#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include <cstdint>
#include <memory>

class CCommandRoot;
class CLayerManagerBase;

class CGatewayDrive2ToKora4 : public CGatewayDriveToKora4
{
public:
    // The Drive gateway, then the producer (layer 4, "GatewayDrive2ToKora4").
    CGatewayDrive2ToKora4();

    std::unique_ptr<CGateway> Clone() const override;
    // The Drive 2 level: its trace lines around the Drive level's (CGatewayDriveToKora4). A
    // command of another layer, or a lower layer other than 3, answers 0 without a trace line.
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    bool InitErrorHandling() override;
};
