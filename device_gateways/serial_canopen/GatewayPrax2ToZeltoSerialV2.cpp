/*
 * Makes clones keep the derived class instead of its Brel base.
 */
#include "device_gateways/serial_canopen/GatewayPrax2ToZeltoSerialV2.h"

std::unique_ptr<CGateway> CGatewayPrax2ToZeltoSerialV2::Clone() const
{
    return CloneAs<CGatewayPrax2ToZeltoSerialV2>();
}
