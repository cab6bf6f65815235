// CGatewayDrive3ToBrel: the "DRIVE 3" gateway of a Brel device. Its level serves no command but
// takes the gateway lock for the command and releases it at once, so that a command waits there
// for another owner's hold; every command then goes through the Drive 2 level to the Brel drive
// table. It is the base of the Controller and Axis gateways of Brel and of the Prax2 Drive 3
// gateway.
#pragma once

#include "family_gateways/brel/GatewayDrive2ToBrel.h"

#include <cstdint>
#include <memory>

class CGatewayDrive3ToBrel : public CGatewayDrive2ToBrel
{
public:
    // The Drive 2 gateway, then the producer (layer 4, "GatewayDrive3ToBrel").
    CGatewayDrive3ToBrel();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;
    // A command of another layer than 4, or a lower layer other than 3, answers 0 without a trace;
    // otherwise the trace lines under "CGatewayDrive3ToBrel" around the lock and the Drive 2 level.
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
};
