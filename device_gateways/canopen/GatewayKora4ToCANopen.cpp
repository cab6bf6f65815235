/*
 * Describes Kora4 to the base, which keeps a reference to the static record; segmented writes
 * answer the request's last-segment bit.
 */
#include "device_gateways/canopen/GatewayKora4ToCANopen.h"

namespace
{
constexpr CGatewayDCStoCANopen::SFamily kKora4Family = CGatewayDCStoCANopen::SecondFamily(
    "CGatewayKora4ToCANopen", "GatewayKora4ToCANopen", 7, false, true);
}

CGatewayKora4ToCANopen::CGatewayKora4ToCANopen()
    : CGatewayDCStoCANopen(kKora4Family, kSdoClientCommands)
{
}

std::unique_ptr<CGateway> CGatewayKora4ToCANopen::Clone() const
{
    return CloneAs<CGatewayKora4ToCANopen>();
}
