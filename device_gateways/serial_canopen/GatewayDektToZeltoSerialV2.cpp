/*
 * Binds the Kora4 translators to a constant family description and adds only Clone.
 */
#include "device_gateways/serial_canopen/GatewayDektToZeltoSerialV2.h"

namespace
{
// Translate compares familyCode with the id shifted right by 16: 0x70010 gives 7 and is taken,
// 0x50010 gives 5 and is refused.
constexpr CGatewayKora4ToZeltoSerialV2::SFamily kDektFamily = {
    .className = "CGatewayDektToZeltoSerialV2",
    .producerName = "GatewayDektToZeltoSerialV2",
    .familyCode = 7,
    .nodeIdZero = false,
    .segmentedWriteFullAnswerOnly = false,
    .network = CGatewayKora4ToZeltoSerialV2::ENetworkCommands::Kora4,
};
}

CGatewayDektToZeltoSerialV2::CGatewayDektToZeltoSerialV2()
    : CGatewayKora4ToZeltoSerialV2(kDektFamily)
{
}

std::unique_ptr<CGateway> CGatewayDektToZeltoSerialV2::Clone() const
{
    return CloneAs<CGatewayDektToZeltoSerialV2>();
}
