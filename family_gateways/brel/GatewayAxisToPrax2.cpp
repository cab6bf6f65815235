/*
 * Copies as the Prax2 class; the inherited Clone would yield a Brel gateway.
 */
#include "family_gateways/brel/GatewayAxisToPrax2.h"

std::unique_ptr<CGateway> CGatewayAxisToPrax2::Clone() const
{
    return CloneAs<CGatewayAxisToPrax2>();
}
