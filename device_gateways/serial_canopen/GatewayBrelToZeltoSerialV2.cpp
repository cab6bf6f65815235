/*
 * Adapts the Kora4 serial gateway to the Brel family purely through data: a constant family
 * description goes to the base constructor, and the class adds no behaviour beyond cloning itself.
 */
#include "device_gateways/serial_canopen/GatewayBrelToZeltoSerialV2.h"

namespace
{
constexpr CGatewayKora4ToZeltoSerialV2::SFamily kBrelFamily = {
    .className = "CGatewayBrelToZeltoSerialV2",
    .producerName = "GatewayBrelToZeltoSerialV2",
    .familyCode = 9,
    .nodeIdZero = false,
    .segmentedWriteFullAnswerOnly = false,
    .network = CGatewayKora4ToZeltoSerialV2::ENetworkCommands::None,
};
}

CGatewayBrelToZeltoSerialV2::CGatewayBrelToZeltoSerialV2()
    : CGatewayKora4ToZeltoSerialV2(kBrelFamily)
{
}

std::unique_ptr<CGateway> CGatewayBrelToZeltoSerialV2::Clone() const
{
    return CloneAs<CGatewayBrelToZeltoSerialV2>();
}
