/*
 * Describes the USB bus with its four drivers and refreshes its port names from the device cache.
 * It creates no interface gateway; the ports do the re-reading themselves.
 */
#include "interface/Interface_USB.h"

#include "drivers/ports/Port_USB.h"
#include "interface/UsbDeviceInfoHandling.h"

CInterface_USB::CInterface_USB()
    : CBusInterface("USB", {"FTD2xx", "HID", "MCP", "CDC"}, false, false)
{
}

std::unique_ptr<CInterfaceBase> CInterface_USB::Clone() const
{
    return CloneLeaf(*this);
}

bool CInterface_USB::HasDriverRoute() const
{
    return true;
}

bool CInterface_USB::UpdatePortNames(CErrorInfo* errorInfo)
{
    // The cache has to be emptied before the ports are asked, otherwise they could be answered
    // from old entries.
    auto* cache = dynamic_cast<CUsbDeviceInfoHandling*>(m_deviceInfoHandling);
    if (cache == nullptr || !cache->ClearCache())
    {
        return false;
    }
    for (const auto& port : m_ports)
    {
        if (!port->UpdatePortNames(errorInfo))
        {
            // The first failing port ends the refresh: with four ports and a failure in the
            // second, the first keeps its new names and the last two are not asked.
            return false;
        }
    }
    return true;
}

std::unique_ptr<CPortBase> CInterface_USB::CreatePortTemplate() const
{
    return std::make_unique<CPort_USB>();
}

bool CInterface_USB::IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const
{
    return dynamic_cast<const CUsbDeviceInfoHandling*>(handling) != nullptr;
}
