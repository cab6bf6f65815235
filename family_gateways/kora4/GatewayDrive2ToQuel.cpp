/*
 * Overrides only cloning, so a copied Quel gateway stays one.
 */
#include "family_gateways/kora4/GatewayDrive2ToQuel.h"

std::unique_ptr<CGateway> CGatewayDrive2ToQuel::Clone() const
{
    return CloneAs<CGatewayDrive2ToQuel>();
}
