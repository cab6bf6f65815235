// CGatewayAxisToKora3: the "AXIS" gateway of a Kora3 device. It adds no command of its own:
// while a command is Idle it serves it exactly as the Kora3 Drive 3 gateway does; only its class
// and error producer are its own.
#pragma once

#include "family_gateways/kora3/GatewayDrive3ToKora3.h"
#include "kmx/gateways/Drive3ChainFront.h"

#include <memory>

class CGatewayAxisToKora3 : public CDrive3ChainFront<CGatewayDrive3ToKora3>
{
public:
    // The Drive 3 gateway, then the producer (layer 4, "GatewayAxisToKora3").
    CGatewayAxisToKora3();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;
};
