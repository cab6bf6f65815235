// CGatewayAxisToPrax2: the gateway of a Prax2 device at the level of CGatewayAxisToBrel. A Prax2
// is served by the Brel commands: the class is the Brel one in all but its class, so its trace
// lines and errors carry the Brel names.
#pragma once

#include "family_gateways/brel/GatewayAxisToBrel.h"

#include <memory>

class CGatewayAxisToPrax2 : public CGatewayAxisToBrel
{
public:
    // Again a Prax2 gateway.
    std::unique_ptr<CGateway> Clone() const override;
};
