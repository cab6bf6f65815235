// CGatewayDrive2ToQuel: the "DRIVE 2" gateway of a Quel device (an integrated Kora4 drive). It is
// a CGatewayDrive2ToKora4 in all but its class: same commands, producer and trace names.
#pragma once

#include "family_gateways/kora4/GatewayDrive2ToKora4.h"

#include <memory>

class CGatewayDrive2ToQuel : public CGatewayDrive2ToKora4
{
public:
    // Again a Quel gateway.
    std::unique_ptr<CGateway> Clone() const override;
};
