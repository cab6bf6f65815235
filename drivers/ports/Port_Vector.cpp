/*
 * Supplies the shared CAN port code with its single Vector driver entry and with the test that
 * tells a Vector device list from other lists.
 */
#include "drivers/ports/Port_Vector.h"

#include "drivers/gateways/GatewayVectorToXLDrvLib.h"

namespace
{
constexpr CCanPort::SDriverGateway kDrivers[] = {
    {"XL Driver", MakeCanGateway<CGatewayVectorToXLDrvLib>},
};
}

CPort_Vector::CPort_Vector() : CCanPort("Port_Vector", kDrivers)
{
}

std::unique_ptr<CPortBase> CPort_Vector::Clone()
{
    return CloneAs<CPort_Vector>();
}

bool CPort_Vector::IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const
{
    return dynamic_cast<const CVectorDeviceInfoHandling*>(handling) != nullptr;
}
