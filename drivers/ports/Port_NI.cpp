/*
 * Supplies the shared CAN port code with two NI driver names, each paired with its own gateway
 * maker, and with a test that accepts an NI device list and refuses null.
 */
#include "drivers/ports/Port_NI.h"

#include "drivers/gateways/GatewayNItoNiCanLib.h"
#include "drivers/gateways/GatewayNItoNiXnetLib.h"
#include "interface/NiDeviceInfoHandling.h"

namespace
{
constexpr CCanPort::SDriverGateway kDrivers[] = {
    {"NI XNET", MakeCanGateway<CGatewayNItoNiXnetLib>},
    {"NI CAN", MakeCanGateway<CGatewayNItoNiCanLib>},
};
}

CPort_NI::CPort_NI() : CCanPort("Port_NI", kDrivers)
{
}

std::unique_ptr<CPortBase> CPort_NI::Clone()
{
    return CloneAs<CPort_NI>();
}

bool CPort_NI::IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const
{
    return dynamic_cast<const CNiDeviceInfoHandling*>(handling) != nullptr;
}
