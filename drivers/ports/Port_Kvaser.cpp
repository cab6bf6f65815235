/*
 * Supplies the shared CAN port code with its single Kvaser driver entry and with the test that
 * tells a Kvaser device list from other lists.
 */
#include "drivers/ports/Port_Kvaser.h"

#include "drivers/gateways/GatewayKvaserToKvaserCanLib.h"

namespace
{
constexpr CCanPort::SDriverGateway kDrivers[] = {
    {"Kvaser CAN", MakeCanGateway<CGatewayKvaserToKvaserCanLib>},
};
}

CPort_Kvaser::CPort_Kvaser() : CCanPort("Port_Kvaser", kDrivers)
{
}

std::unique_ptr<CPortBase> CPort_Kvaser::Clone()
{
    return CloneAs<CPort_Kvaser>();
}

bool CPort_Kvaser::IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const
{
    return dynamic_cast<const CKvaserDeviceInfoHandling*>(handling) != nullptr;
}
