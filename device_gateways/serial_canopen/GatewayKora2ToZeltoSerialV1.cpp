/*
 * Configures the shared Kora gateway through a constant family description given to the base
 * constructor; Clone names this class so that a copy keeps the derived type.
 */
#include "device_gateways/serial_canopen/GatewayKora2ToZeltoSerialV1.h"

namespace
{
constexpr CGatewayKoraToZeltoSerialV1::SFamily kKora2Family = {
    .className = "CGatewayKora2ToZeltoSerialV1",
    .producerName = "GatewayKora2ToZeltoSerialV1",
    .objectTransfer = false,
    .lssFrames = true,
};
}

CGatewayKora2ToZeltoSerialV1::CGatewayKora2ToZeltoSerialV1()
    : CGatewayKoraToZeltoSerialV1(kKora2Family)
{
}

std::unique_ptr<CGateway> CGatewayKora2ToZeltoSerialV1::Clone() const
{
    return CloneAs<CGatewayKora2ToZeltoSerialV1>();
}
