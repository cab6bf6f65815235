/*
 * Fixes how the shared Kora4 translators behave for Torv: the constant record below goes to the
 * base constructor, which is this class's whole setup, and a clone is again this leaf type.
 */
#include "device_gateways/serial_canopen/GatewayTorvToZeltoSerialV2.h"

namespace
{
constexpr CGatewayKora4ToZeltoSerialV2::SFamily kTorvFamily = {
    .className = "CGatewayTorvToZeltoSerialV2",
    .producerName = "GatewayTorvToZeltoSerialV2",
    .familyCode = 8,
    .nodeIdZero = false,
    .segmentedWriteFullAnswerOnly = true,
    .network = CGatewayKora4ToZeltoSerialV2::ENetworkCommands::Torv,
};
}

CGatewayTorvToZeltoSerialV2::CGatewayTorvToZeltoSerialV2()
    : CGatewayKora4ToZeltoSerialV2(kTorvFamily)
{
}

std::unique_ptr<CGateway> CGatewayTorvToZeltoSerialV2::Clone() const
{
    return CloneAs<CGatewayTorvToZeltoSerialV2>();
}
