/*
 * Supplies the shared CAN port code with a table that pairs each IXXAT driver name with the maker
 * of its gateway, and with a test for the matching device list.
 */
#include "drivers/ports/Port_IXXAT.h"

#include "drivers/gateways/GatewayIXXATtoVCIV2.h"
#include "drivers/gateways/GatewayIXXATtoVCIV3.h"
#include "drivers/gateways/GatewayIXXATtoVCIV4.h"
#include "interface/IxxatDeviceInfoHandling.h"

namespace
{
constexpr CCanPort::SDriverGateway kDrivers[] = {
    {"VCI4", MakeCanGateway<CGatewayIXXATtoVCIV4>},
    {"VCI3", MakeCanGateway<CGatewayIXXATtoVCIV3>},
    {"VCI2", MakeCanGateway<CGatewayIXXATtoVCIV2>},
};
}

CPort_IXXAT::CPort_IXXAT() : CCanPort("Port_IXXAT", kDrivers)
{
}

std::unique_ptr<CPortBase> CPort_IXXAT::Clone()
{
    return CloneAs<CPort_IXXAT>();
}

bool CPort_IXXAT::IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const
{
    // A null handling also gives false.
    return dynamic_cast<const CIxxatDeviceInfoHandling*>(handling) != nullptr;
}
