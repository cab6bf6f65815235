/*
 * Sets up the shared CANopen gateway for the family code 9 in the second numbering, with the SDO
 * client commands and its own Clone.
 */
#include "device_gateways/canopen/GatewayBrelToCANopen.h"

namespace
{
constexpr CGatewayDCStoCANopen::SFamily kBrelFamily = CGatewayDCStoCANopen::SecondFamily(
    "CGatewayBrelToCANopen", "GatewayBrelToCANopen", 9, false, true);
}

CGatewayBrelToCANopen::CGatewayBrelToCANopen()
    : CGatewayDCStoCANopen(kBrelFamily, kSdoClientCommands)
{
}

std::unique_ptr<CGateway> CGatewayBrelToCANopen::Clone() const
{
    return CloneAs<CGatewayBrelToCANopen>();
}
