/*
 * Describes the serial bus to the shared bus interface code. Unlike buses with an interface
 * gateway, it overrides no CreateDriverGateway and supplies only a port template, a record check
 * and a text about the port source.
 */
#include "interface/Interface_RS232.h"

#include "drivers/handles/DvxRs232Hndl.h"
#include "drivers/ports/Port_RS232.h"
#include "drivers/ports/Rs232DeviceInfoHandling.h"

CInterface_RS232::CInterface_RS232()
    : CBusInterface("RS232", {"RS232"}, false, false)
{
}

std::unique_ptr<CInterfaceBase> CInterface_RS232::Clone() const
{
    return CloneLeaf(*this);
}

bool CInterface_RS232::HasDriverRoute() const
{
    return true;
}

CStdStr CInterface_RS232::DescribePortSource() const
{
    // The text comes from a static function of the handle class, so it needs no open port.
    return CDvxRs232HndlBase::DescribePortMap();
}

std::unique_ptr<CPortBase> CInterface_RS232::CreatePortTemplate() const
{
    return std::make_unique<CPort_RS232>();
}

bool CInterface_RS232::IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const
{
    return dynamic_cast<const CRs232DeviceInfoHandling*>(handling) != nullptr;
}
