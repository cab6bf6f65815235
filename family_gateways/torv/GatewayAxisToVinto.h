// CGatewayAxisToVinto: the "AXIS" gateway of a Vinto device, which addresses one axis of the
// device. It adds no command of its own: while a command is Idle it serves it exactly as
// the Vinto Drive 3 gateway does; only its class and error producer are its own.
#pragma once

#include "family_gateways/torv/GatewayDrive3ToVinto.h"
#include "kmx/gateways/Drive3ChainFront.h"

#include <memory>

class CGatewayAxisToVinto : public CDrive3ChainFront<CGatewayDrive3ToVinto>
{
public:
    // The Drive 3 gateway, then the producer (layer 4, "GatewayAxisToVinto").
    CGatewayAxisToVinto();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;
};
