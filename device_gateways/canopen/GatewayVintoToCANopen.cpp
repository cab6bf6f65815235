#include "device_gateways/canopen/GatewayVintoToCANopen.h"

#include "core/error/ErrorCodes.h"

namespace
{
using G = CGatewayDCStoCANopen;
constexpr G::SFamily kVintoFamily = {
    .className = "CGatewayVintoToCANopen",
    .producerName = "GatewayVintoToCANopen",
    .familyCode = 8,
    .numbering = G::ENumbering::Second,
    .largeObject = G::ELargeObject::AbortGeneral,
    .largeObjectFailure = G::kExpeditedRefused,
    .toggleAbortCode = G::kToggleError,
    .toggleFailure = G::kToggleError,
    .toggleErrorCode = G::kToggleError,
    .nmtToSettingNode = true,
    .segmentedWriteAnswersLastBit = false,
};
}

CGatewayVintoToCANopen::CGatewayVintoToCANopen()
    : CGatewayDCStoCANopen(kVintoFamily, kSdoClientCommands)
{
}

std::unique_ptr<CGateway> CGatewayVintoToCANopen::Clone() const
{
    return CloneAs<CGatewayVintoToCANopen>();
}
