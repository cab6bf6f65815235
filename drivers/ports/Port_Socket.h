// CPort_Socket: the port "ETH0" of one network adapter of the socket interface. Its gateway
// (CGatewaySocketToSocketLib) carries the frames; the port owns one "writeSocketFrame" and one
// "readSocketFrame" command whose descriptions it gives as its command information, and gives its
// gateway the empty text setting "NetId", which nothing reads.
#pragma once

#include "drivers/ports/CommandPairPort.h"
#include "drivers/ports/NetworkAdapterInfoHandling.h"
#include "interface/Command_I_Socket.h"

class CPort_Socket : public CCommandPairPort<CCommand_I_Socket, CNetworkAdapterInfoHandling>
{
public:
    CPort_Socket();

    std::unique_ptr<CPortBase> Clone() override;

protected:
    std::unique_ptr<CGatewayIToDrv> CreateGateway(const CStdStr&) const override;

private:
    friend class CCommandPairPort<CCommand_I_Socket, CNetworkAdapterInfoHandling>;
    CPort_Socket(CPort_Socket& source) = default;
};
