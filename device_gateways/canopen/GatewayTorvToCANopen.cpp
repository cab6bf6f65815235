#include "device_gateways/canopen/GatewayTorvToCANopen.h"

#include "core/error/ErrorCodes.h"

namespace
{
using G = CGatewayDCStoCANopen;
constexpr G::SFamily kTorvFamily = {
    .className = "CGatewayTorvToCANopen",
    .producerName = "GatewayTorvToCANopen",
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

CGatewayTorvToCANopen::CGatewayTorvToCANopen()
    : CGatewayDCStoCANopen(kTorvFamily, kSdoClientCommands)
{
}

std::unique_ptr<CGateway> CGatewayTorvToCANopen::Clone() const
{
    return CloneAs<CGatewayTorvToCANopen>();
}
