/*
 * Describes the socket bus to the shared bus interface code: the SocketLib driver, its gateway,
 * its port template and the network adapter records it accepts.
 */
#include "interface/Interface_Socket.h"

#include "drivers/gateways/GatewaySocketToSocketLib.h"
#include "drivers/ports/NetworkAdapterInfoHandling.h"
#include "drivers/ports/Port_Socket.h"

CInterface_Socket::CInterface_Socket()
    : CBusInterface("Socket", {"SocketLib"}, true, true)
{
}

std::unique_ptr<CInterfaceBase> CInterface_Socket::Clone() const
{
    return CloneLeaf(*this);
}

bool CInterface_Socket::HasDriverRoute() const
{
    return true;
}

std::unique_ptr<CGatewayIToDrv> CInterface_Socket::CreateDriverGateway(const CStdStr&) const
{
    // With one driver listed in the constructor, the name makes no difference and the same gateway
    // type results.
    return std::make_unique<CGatewaySocketToSocketLib>();
}

std::unique_ptr<CPortBase> CInterface_Socket::CreatePortTemplate() const
{
    return std::make_unique<CPort_Socket>();
}

bool CInterface_Socket::IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const
{
    // Only a handling of the network adapter type, or one derived from it, passes; null gives
    // false.
    return dynamic_cast<const CNetworkAdapterInfoHandling*>(handling) != nullptr;
}
