/*
 * Supplies the Kora traits and the shared command list to the base, which does the translating.
 */
#include "device_gateways/canopen/GatewayKoraToCANopen.h"

#include "core/error/ErrorCodes.h"

namespace
{
using G = CGatewayDCStoCANopen;
// An unechoed toggle still sends abort 0x05030000, but the command fails with the internal error
// and errorCode 0. The base references this record.
constexpr G::SFamily kKoraFamily = {
    .className = "CGatewayKoraToCANopen",
    .producerName = "GatewayKoraToCANopen",
    .familyCode = 0,
    .numbering = G::ENumbering::Kora,
    .largeObject = G::ELargeObject::AbortGeneral,
    .largeObjectFailure = ErrorCode::kInternal,
    .toggleAbortCode = G::kToggleError,
    .toggleFailure = ErrorCode::kInternal,
    .toggleErrorCode = 0,
    .nmtToSettingNode = false,
    .segmentedWriteAnswersLastBit = false,
};
}

CGatewayKoraToCANopen::CGatewayKoraToCANopen()
    : CGatewayDCStoCANopen(kKoraFamily, kSdoClientCommands)
{
}

std::unique_ptr<CGateway> CGatewayKoraToCANopen::Clone() const
{
    return CloneAs<CGatewayKoraToCANopen>();
}
