// CGatewayDrive2ToPrax2: the gateway of a Prax2 device at the level of CGatewayDrive2ToBrel. A Prax2
// is served by the Brel commands: the class is the Brel one in all but its class, so its trace
// lines and errors carry the Brel names.
#pragma once

#include "family_gateways/brel/GatewayDrive2ToBrel.h"

#include <memory>

class CGatewayDrive2ToPrax2 : public CGatewayDrive2ToBrel
{
public:
    // Again a Prax2 gateway.
    std::unique_ptr<CGateway> Clone() const override;
};
