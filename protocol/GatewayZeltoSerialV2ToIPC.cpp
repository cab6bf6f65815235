/*
 * Binds the inherited ZeltoSerialV2 exchange to the pipe by handing the base one write and one
 * read command object, whose ownership passes over in unique pointers.
 */
#include "protocol/GatewayZeltoSerialV2ToIPC.h"

#include "interface/Command_I_IPC.h"

// The transfers log nothing of their own.
CGatewayZeltoSerialV2ToIPC::CGatewayZeltoSerialV2ToIPC()
    : CTransportBoundGateway(std::make_unique<CCommand_I_IPC>(CCommand_I_IPC::kWriteData),
                             std::make_unique<CCommand_I_IPC>(CCommand_I_IPC::kReadData),
                             "GatewayZeltoSerialV2ToIPC")
{
}

std::unique_ptr<CGateway> CGatewayZeltoSerialV2ToIPC::Clone() const
{
    return CloneAs<CGatewayZeltoSerialV2ToIPC>();
}
