/*
 * Binds the socket frame commands, write before read, to the shared port code and supplies the
 * socket library gateway whatever driver name is given.
 */
#include "drivers/ports/Port_Socket.h"

#include "drivers/gateways/GatewaySocketToSocketLib.h"

CPort_Socket::CPort_Socket()
    : CCommandPairPort("Port_Socket", "SocketLib", CCommand_I_Socket::kWriteFrame, CCommand_I_Socket::kReadFrame,
                       true)
{
}

std::unique_ptr<CPortBase> CPort_Socket::Clone()
{
    return CloneAs<CPort_Socket>();
}

std::unique_ptr<CGatewayIToDrv> CPort_Socket::CreateGateway(const CStdStr&) const
{
    return std::make_unique<CGatewaySocketToSocketLib>();
}
