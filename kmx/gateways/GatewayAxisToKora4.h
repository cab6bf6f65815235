// CGatewayAxisToKora4: the "AXIS" gateway of a Kora4 device, which addresses one axis of the
// device. It adds no command of its own: while a command is Idle it serves it exactly as the
// Kora4 Drive 3 gateway does; only its class and error producer are its own.
#pragma once

#include "kmx/gateways/Drive3ChainFront.h"
#include "kmx/gateways/GatewayDrive3ToKora4.h"

#include <memory>

class CGatewayAxisToKora4 : public CDrive3ChainFront<CGatewayDrive3ToKora4>
{
public:
    // The Drive 3 gateway, then the producer (layer 4, "GatewayAxisToKora4").
    CGatewayAxisToKora4();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;
};
