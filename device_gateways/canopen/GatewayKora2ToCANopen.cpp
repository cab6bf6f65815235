/*
 * Supplies the Kora2 traits and the shared command list to the base, which does the translating.
 */
#include "device_gateways/canopen/GatewayKora2ToCANopen.h"

#include "core/error/ErrorCodes.h"

namespace
{
using G = CGatewayDCStoCANopen;
// The base keeps a reference to this record, so it needs static storage. An unechoed toggle gives
// 0x05030000 as abort code, failure and errorCode.
constexpr G::SFamily kKora2Family = {
    .className = "CGatewayKora2ToCANopen",
    .producerName = "GatewayKora2ToCANopen",
    .familyCode = 2,
    .numbering = G::ENumbering::Kora,
    .largeObject = G::ELargeObject::AbortGeneral,
    .largeObjectFailure = ErrorCode::kInternal,
    .toggleAbortCode = G::kToggleError,
    .toggleFailure = G::kToggleError,
    .toggleErrorCode = G::kToggleError,
    .nmtToSettingNode = false,
    .segmentedWriteAnswersLastBit = false,
};
}

CGatewayKora2ToCANopen::CGatewayKora2ToCANopen()
    : CGatewayDCStoCANopen(kKora2Family, kSdoClientCommands)
{
}

std::unique_ptr<CGateway> CGatewayKora2ToCANopen::Clone() const
{
    return CloneAs<CGatewayKora2ToCANopen>();
}
