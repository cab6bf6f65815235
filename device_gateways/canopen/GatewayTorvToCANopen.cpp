/*
 * Gives the shared SDO client gateway the settings of the Torv family; the translating itself is
 * left to the base class.
 */
#include "device_gateways/canopen/GatewayTorvToCANopen.h"

namespace
{
constexpr CGatewayDCStoCANopen::SFamily kTorvFamily = CGatewayDCStoCANopen::SecondFamily(
    "CGatewayTorvToCANopen", "GatewayTorvToCANopen", 8, true, false);
}

CGatewayTorvToCANopen::CGatewayTorvToCANopen()
    : CGatewayDCStoCANopen(kTorvFamily, kSdoClientCommands)
{
}

std::unique_ptr<CGateway> CGatewayTorvToCANopen::Clone() const
{
    return CloneAs<CGatewayTorvToCANopen>();
}
