/*
 * Clones the gateway as its own class, so a copy stays a Prax2 gateway.
 */
#include "device_gateways/canopen/GatewayPrax2ToCANopen.h"

std::unique_ptr<CGateway> CGatewayPrax2ToCANopen::Clone() const
{
    return CloneAs<CGatewayPrax2ToCANopen>();
}
