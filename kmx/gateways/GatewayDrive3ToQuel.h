// CGatewayDrive3ToQuel: the "DRIVE 3" gateway of a Quel device (an integrated Kora4 drive). It is
// a CGatewayDrive3ToKora4 in all but its class: same commands, producer and trace names.
#pragma once

#include "kmx/gateways/GatewayDrive3ToKora4.h"

#include <memory>

class CGatewayDrive3ToQuel : public CGatewayDrive3ToKora4
{
public:
    // Again a Quel gateway.
    std::unique_ptr<CGateway> Clone() const override;
};
