#include "device_gateways/canopen/GatewayKora4ToCANopen.h"

#include "core/error/ErrorCodes.h"

namespace
{
using G = CGatewayDCStoCANopen;
constexpr G::SFamily kKora4Family = {
    .className = "CGatewayKora4ToCANopen",
    .producerName = "GatewayKora4ToCANopen",
    .familyCode = 7,
    .numbering = G::ENumbering::Second,
    .largeObject = G::ELargeObject::AbortGeneral,
    .largeObjectFailure = G::kExpeditedRefused,
    .toggleAbortCode = G::kToggleError,
    .toggleFailure = G::kToggleError,
    .toggleErrorCode = G::kToggleError,
    .nmtToSettingNode = false,
    .segmentedWriteAnswersLastBit = true,
};
}

CGatewayKora4ToCANopen::CGatewayKora4ToCANopen()
    : CGatewayDCStoCANopen(kKora4Family, kSdoClientCommands)
{
}

std::unique_ptr<CGateway> CGatewayKora4ToCANopen::Clone() const
{
    return CloneAs<CGatewayKora4ToCANopen>();
}
