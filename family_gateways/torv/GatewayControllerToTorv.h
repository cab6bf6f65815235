// CGatewayControllerToTorv: the "CONTROLLER" gateway of a Torv device, which addresses the device as a
// whole controller. It adds no command of its own: while a command is Idle it serves it exactly as
// the Torv Drive 3 gateway does; only its class and error producer are its own.
#pragma once

#include "family_gateways/torv/GatewayDrive3ToTorv.h"
#include "kmx/gateways/Drive3ChainFront.h"

#include <memory>

class CGatewayControllerToTorv : public CDrive3ChainFront<CGatewayDrive3ToTorv>
{
public:
    // The Drive 3 gateway, then the producer (layer 4, "GatewayControllerToTorv").
    CGatewayControllerToTorv();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;
};
