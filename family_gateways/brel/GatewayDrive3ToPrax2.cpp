/*
 * Copies as the Prax2 class; the inherited Clone would yield a Brel gateway.
 */
#include "family_gateways/brel/GatewayDrive3ToPrax2.h"

std::unique_ptr<CGateway> CGatewayDrive3ToPrax2::Clone() const
{
    return CloneAs<CGatewayDrive3ToPrax2>();
}
