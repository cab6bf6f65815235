/*
 * Gives the shared SDO client gateway the settings of the Vinto family; the translating itself is
 * left to the base class.
 */
#include "device_gateways/canopen/GatewayVintoToCANopen.h"

namespace
{
constexpr CGatewayDCStoCANopen::SFamily kVintoFamily = CGatewayDCStoCANopen::SecondFamily(
    "CGatewayVintoToCANopen", "GatewayVintoToCANopen", 8, true, false);
}

CGatewayVintoToCANopen::CGatewayVintoToCANopen()
    : CGatewayDCStoCANopen(kVintoFamily, kSdoClientCommands)
{
}

std::unique_ptr<CGateway> CGatewayVintoToCANopen::Clone() const
{
    return CloneAs<CGatewayVintoToCANopen>();
}
