// CGatewayControllerToBrel: the "CONTROLLER" gateway of a Brel device. It adds no command of its own:
// while a command is Idle it serves it exactly as the Brel Drive 3 gateway does; only its class
// and error producer are its own. It is the base of the Prax2 Controller gateway.
#pragma once

#include "family_gateways/brel/GatewayDrive3ToBrel.h"
#include "kmx/gateways/Drive3ChainFront.h"

#include <memory>

class CGatewayControllerToBrel : public CDrive3ChainFront<CGatewayDrive3ToBrel>
{
public:
    // The Drive 3 gateway, then the producer (layer 4, "GatewayControllerToBrel").
    CGatewayControllerToBrel();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;
};
