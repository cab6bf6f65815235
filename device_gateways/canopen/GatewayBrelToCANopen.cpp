#include "device_gateways/canopen/GatewayBrelToCANopen.h"

#include "core/error/ErrorCodes.h"

namespace
{
using G = CGatewayDCStoCANopen;
constexpr G::SFamily kBrelFamily = {
    .className = "CGatewayBrelToCANopen",
    .producerName = "GatewayBrelToCANopen",
    .familyCode = 9,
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

CGatewayBrelToCANopen::CGatewayBrelToCANopen()
    : CGatewayDCStoCANopen(kBrelFamily, kSdoClientCommands)
{
}

std::unique_ptr<CGateway> CGatewayBrelToCANopen::Clone() const
{
    return CloneAs<CGatewayBrelToCANopen>();
}
