// CGatewayDrive2ToDekt: the "DRIVE 2" gateway of a Dekt device. Its level adds no command of its own: it hands every
// command to the Dekt Drive dispatcher, under its own trace name and error producer. The Drive 3
// gateway of the family builds on it.
#pragma once

#include "family_gateways/dekt/GatewayDriveToDekt.h"

#include <cstdint>
#include <memory>

class CCommandRoot;
class CLayerManagerBase;

class CGatewayDrive2ToDekt : public CGatewayDriveToDekt
{
public:
    // The base gateway, then the producer (layer 4, "GatewayDrive2ToDekt").
    CGatewayDrive2ToDekt();

    std::unique_ptr<CGateway> Clone() const override;
    // A command of another layer, or a lower layer other than 3, answers 0 without a trace line.
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    bool InitErrorHandling() override;
};
