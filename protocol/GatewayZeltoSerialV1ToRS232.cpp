/*
 * Ties the ZeltoSerialV1 exchange to a serial port by handing the transport base one RS232 write
 * command and one read command, both passed on with their ownership, and makes clones of this same
 * class.
 */
#include "protocol/GatewayZeltoSerialV1ToRS232.h"

#include "core/log/Log.h"
#include "interface/Command_I_RS232.h"

// Every transfer writes its byte-count lines under the class name.
CGatewayZeltoSerialV1ToRS232::CGatewayZeltoSerialV1ToRS232()
    : CTransportBoundGateway(std::make_unique<CCommand_I_RS232>(CCommand_I_RS232::kWriteData),
                             std::make_unique<CCommand_I_RS232>(CCommand_I_RS232::kReadData),
                             "GatewayZeltoSerialV1ToRS232", "CGatewayZeltoSerialV1ToRS232", LogTypeInfo)
{
}

std::unique_ptr<CGateway> CGatewayZeltoSerialV1ToRS232::Clone() const
{
    return CloneAs<CGatewayZeltoSerialV1ToRS232>();
}
