// CGatewayControllerToPrax2: the gateway of a Prax2 device at the level of CGatewayControllerToBrel. A Prax2
// is served by the Brel commands: the class is the Brel one in all but its class, so its trace
// lines and errors carry the Brel names.
#pragma once

#include "family_gateways/brel/GatewayControllerToBrel.h"

#include <memory>

class CGatewayControllerToPrax2 : public CGatewayControllerToBrel
{
public:
    // Again a Prax2 gateway.
    std::unique_ptr<CGateway> Clone() const override;
};
