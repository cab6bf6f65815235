/*
 * Binds the IPC read and write commands to the shared port code and supplies a named pipe gateway
 * whatever driver name is asked for.
 */
#include "drivers/ports/Port_IPC.h"

#include "drivers/gateways/GatewayIPCToNamedPipe.h"

CPort_IPC::CPort_IPC()
    : CCommandPairPort("Port_IPC", "NAMED PIPE", CCommand_I_IPC::kReadData, CCommand_I_IPC::kWriteData, false)
{
}

std::unique_ptr<CPortBase> CPort_IPC::Clone()
{
    return CloneAs<CPort_IPC>();
}

std::unique_ptr<CGatewayIToDrv> CPort_IPC::CreateGateway(const CStdStr&) const
{
    return std::make_unique<CGatewayIPCToNamedPipe>();
}
