/*
 * Describes the IPC bus to the shared bus interface code: one driver name, its gateway, its port
 * template and the device-info handling it accepts.
 */
#include "interface/Interface_IPC.h"

#include "drivers/gateways/GatewayIPCToNamedPipe.h"
#include "drivers/ports/IpcInfoHandling.h"
#include "drivers/ports/Port_IPC.h"

CInterface_IPC::CInterface_IPC()
    : CBusInterface("IPC", {"NAMED PIPE"}, true, false)
{
}

std::unique_ptr<CInterfaceBase> CInterface_IPC::Clone() const
{
    return CloneLeaf(*this);
}

bool CInterface_IPC::HasDriverRoute() const
{
    return true;
}

std::unique_ptr<CGatewayIToDrv> CInterface_IPC::CreateDriverGateway(const CStdStr&) const
{
    // The driver name is ignored because the constructor lists only one driver, so there is
    // nothing to choose.
    return std::make_unique<CGatewayIPCToNamedPipe>();
}

std::unique_ptr<CPortBase> CInterface_IPC::CreatePortTemplate() const
{
    return std::make_unique<CPort_IPC>();
}

bool CInterface_IPC::IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const
{
    // A null handling gives false as well, since dynamic_cast of null yields null.
    return dynamic_cast<const CIpcInfoHandling*>(handling) != nullptr;
}
