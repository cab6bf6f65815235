/*
 * Picks one of several VCI drivers for an adapter and builds the matching gateway. InitPorts
 * searches the device records for the interface's own name and passes the driver that knows it to
 * InitPort. CreateDriverGateway maps a driver name back to a gateway class, so the names in the
 * constructor, the table and that method have to agree.
 */
#include "interface/Interface_IXXAT.h"

#include "drivers/gateways/GatewayIXXATtoVCIV2.h"
#include "drivers/gateways/GatewayIXXATtoVCIV3.h"
#include "drivers/ports/Port_IXXAT.h"
#include "interface/IxxatDeviceInfoHandling.h"

namespace
{
// The drivers and the record class of each, in the order they are tried.
struct SIxxatDriver
{
    const char* driverName;
    const char* recordClass;
};

// The order is the priority: an adapter recorded under both CVci4DeviceInfo and CVci3DeviceInfo is
// opened through VCI4, because the search stops at the first hit.
constexpr SIxxatDriver kDrivers[] = {
    {"VCI4", "CVci4DeviceInfo"},
    {"VCI3", "CVci3DeviceInfo"},
    {"VCI2", "CVci2DeviceInfo"},
};
}

CInterface_IXXAT::CInterface_IXXAT() : CBusInterface("IXXAT", {"VCI4", "VCI3", "VCI2"}, true, true)
{
}

std::unique_ptr<CInterfaceBase> CInterface_IXXAT::Clone() const
{
    return CloneLeaf(*this);
}

bool CInterface_IXXAT::InitPorts(CErrorInfo* errorInfo)
{
    // The cast also yields null when no handling is set or it belongs to another bus; without
    // records no driver can be chosen.
    const auto* handling = dynamic_cast<const CIxxatDeviceInfoHandling*>(m_deviceInfoHandling);
    if (handling == nullptr)
    {
        return false;
    }
    for (const SIxxatDriver& driver : kDrivers)
    {
        if (handling->FindDeviceInfo(driver.recordClass, m_interfaceName) != nullptr)
        {
            return InitPort(driver.driverName, errorInfo);
        }
    }
    // No record class holds the name, so InitPort gets an empty driver name and its result becomes
    // the answer.
    return InitPort(CStdStr(), errorInfo);
}

bool CInterface_IXXAT::HasDriverRoute() const
{
    return true;
}

std::unique_ptr<CGatewayIToDrv> CInterface_IXXAT::CreateDriverGateway(const CStdStr& driverName) const
{
    if (driverName == "VCI4")
    {
        return std::make_unique<CGatewayIXXATtoVCIV4>();
    }
    if (driverName == "VCI3")
    {
        return std::make_unique<CGatewayIXXATtoVCIV3>();
    }
    if (driverName == "VCI2")
    {
        return std::make_unique<CGatewayIXXATtoVCIV2>();
    }
    // An unknown driver name yields no gateway, so the caller has to check for null.
    return nullptr;
}

std::unique_ptr<CPortBase> CInterface_IXXAT::CreatePortTemplate() const
{
    return std::make_unique<CPort_IXXAT>();
}

bool CInterface_IXXAT::IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const
{
    return dynamic_cast<const CIxxatDeviceInfoHandling*>(handling) != nullptr;
}
