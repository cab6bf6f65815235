// CGatewayDrive3ToDekt: the "DRIVE 3" gateway of a Dekt device. Its level serves no command: it
// takes the gateway lock for the command and releases it at once (so that a command of another
// owner is waited for here too), then hands the command to the Drive 2 level.
#pragma once

#include "family_gateways/dekt/GatewayDrive2ToDekt.h"

#include <cstdint>
#include <memory>

class CCommandRoot;
class CLayerManagerBase;

class CGatewayDrive3ToDekt : public CGatewayDrive2ToDekt
{
public:
    // The base gateway, then the producer (layer 4, "GatewayDrive3ToDekt").
    CGatewayDrive3ToDekt();

    std::unique_ptr<CGateway> Clone() const override;
    // A command of another layer, or a lower layer other than 3, answers 0 without a trace line.
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    bool InitErrorHandling() override;
};
