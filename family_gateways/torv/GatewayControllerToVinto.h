// CGatewayControllerToVinto: the "CONTROLLER" gateway of a Vinto device, which addresses the device as a
// whole controller. It adds no command of its own: while a command is Idle it serves it exactly as
// the Vinto Drive 3 gateway does; only its class and error producer are its own.
#pragma once

#include "family_gateways/torv/GatewayDrive3ToVinto.h"
#include "kmx/gateways/Drive3ChainFront.h"

#include <memory>

class CGatewayControllerToVinto : public CDrive3ChainFront<CGatewayDrive3ToVinto>
{
public:
    // The Drive 3 gateway, then the producer (layer 4, "GatewayControllerToVinto").
    CGatewayControllerToVinto();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;
};
