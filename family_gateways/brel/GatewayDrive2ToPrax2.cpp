/*
 * Copies as the Prax2 class; the inherited Clone would yield a Brel gateway.
 */
#include "family_gateways/brel/GatewayDrive2ToPrax2.h"

std::unique_ptr<CGateway> CGatewayDrive2ToPrax2::Clone() const
{
    return CloneAs<CGatewayDrive2ToPrax2>();
}
