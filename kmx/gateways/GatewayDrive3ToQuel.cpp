/*
 * Makes a cloned Quel gateway a Quel gateway again, not its Kora4 base.
 */
#include "kmx/gateways/GatewayDrive3ToQuel.h"

std::unique_ptr<CGateway> CGatewayDrive3ToQuel::Clone() const
{
    return CloneAs<CGatewayDrive3ToQuel>();
}
