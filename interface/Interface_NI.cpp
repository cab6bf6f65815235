/*
 * Chooses between two NI drivers for one adapter and builds the gateway that belongs to the
 * choice. A single table ties each driver name to its record class and its gateway factory.
 * InitPorts walks it by record class to find the driver that knows the interface's name, and
 * CreateDriverGateway walks it by driver name.
 */
#include "interface/Interface_NI.h"

#include "drivers/gateways/GatewayNItoNiCanLib.h"
#include "drivers/gateways/GatewayNItoNiXnetLib.h"
#include "drivers/ports/Port_NI.h"
#include "interface/NiDeviceInfoHandling.h"

namespace
{
// The drivers, the record class of each and its gateway, in the order they are tried.
struct SNiDriver
{
    const char* driverName;
    const char* recordClass;
    // A plain function pointer, so the table can stay constexpr and still create a different
    // gateway type per row.
    std::unique_ptr<CGatewayIToDrv> (*create)();
};

// Row order is priority: an adapter with records in both classes gets NI XNET. The driver names
// repeat those given to the base constructor, so a rename has to be made in both places.
constexpr SNiDriver kDrivers[] = {
    {"NI XNET", "CNiXnetDeviceInfo", MakeCanGateway<CGatewayNItoNiXnetLib>},
    {"NI CAN", "CNiCanDeviceInfo", MakeCanGateway<CGatewayNItoNiCanLib>},
};
}

CInterface_NI::CInterface_NI() : CBusInterface("NI", {"NI XNET", "NI CAN"}, true, true)
{
}

std::unique_ptr<CInterfaceBase> CInterface_NI::Clone() const
{
    return CloneLeaf(*this);
}

bool CInterface_NI::InitPorts(CErrorInfo* errorInfo)
{
    // Null for a missing handling or one of another bus; the search below needs the NI records.
    const auto* handling = dynamic_cast<const CNiDeviceInfoHandling*>(m_deviceInfoHandling);
    if (handling == nullptr)
    {
        return false;
    }
    for (const SNiDriver& driver : kDrivers)
    {
        if (handling->FindDeviceInfo(driver.recordClass, m_interfaceName) != nullptr)
        {
            return InitPort(driver.driverName, errorInfo);
        }
    }
    // Reached when neither record class holds the interface's name; InitPort then decides the
    // result with an empty driver name.
    return InitPort(CStdStr(), errorInfo);
}

bool CInterface_NI::HasDriverRoute() const
{
    return true;
}

std::unique_ptr<CGatewayIToDrv> CInterface_NI::CreateDriverGateway(const CStdStr& driverName) const
{
    for (const SNiDriver& driver : kDrivers)
    {
        if (driverName == driver.driverName)
        {
            return driver.create();
        }
    }
    // No row carries this name, so the caller receives null instead of a gateway.
    return nullptr;
}

std::unique_ptr<CPortBase> CInterface_NI::CreatePortTemplate() const
{
    return std::make_unique<CPort_NI>();
}

bool CInterface_NI::IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const
{
    return dynamic_cast<const CNiDeviceInfoHandling*>(handling) != nullptr;
}
