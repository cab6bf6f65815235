/*
 * Runs the same Kora4 translators from a second constant record, equal to Torv's in family code
 * and network commands but with node id zero switched on and the full-answer rule for segmented
 * writes switched off.
 */
#include "device_gateways/serial_canopen/GatewayVintoToZeltoSerialV2.h"

namespace
{
constexpr CGatewayKora4ToZeltoSerialV2::SFamily kVintoFamily = {
    .className = "CGatewayVintoToZeltoSerialV2",
    .producerName = "GatewayVintoToZeltoSerialV2",
    .familyCode = 8,
    .nodeIdZero = true,
    .segmentedWriteFullAnswerOnly = false,
    .network = CGatewayKora4ToZeltoSerialV2::ENetworkCommands::Torv,
};
}

CGatewayVintoToZeltoSerialV2::CGatewayVintoToZeltoSerialV2()
    : CGatewayKora4ToZeltoSerialV2(kVintoFamily)
{
}

std::unique_ptr<CGateway> CGatewayVintoToZeltoSerialV2::Clone() const
{
    return CloneAs<CGatewayVintoToZeltoSerialV2>();
}
