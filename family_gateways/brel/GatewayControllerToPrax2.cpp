/*
 * Copies as the Prax2 class; the inherited Clone would yield a Brel gateway.
 */
#include "family_gateways/brel/GatewayControllerToPrax2.h"

std::unique_ptr<CGateway> CGatewayControllerToPrax2::Clone() const
{
    return CloneAs<CGatewayControllerToPrax2>();
}
