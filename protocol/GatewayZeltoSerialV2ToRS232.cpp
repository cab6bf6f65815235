/*
 * Supplies the serial write and read commands to the transport base, together with a log name and
 * the debug log type for the transfers; the request and answer exchange itself is inherited
 * unchanged.
 */
#include "protocol/GatewayZeltoSerialV2ToRS232.h"

#include "core/log/Log.h"
#include "interface/Command_I_RS232.h"

// Every transfer writes its byte-count lines under the class name.
CGatewayZeltoSerialV2ToRS232::CGatewayZeltoSerialV2ToRS232()
    : CTransportBoundGateway(std::make_unique<CCommand_I_RS232>(CCommand_I_RS232::kWriteData),
                             std::make_unique<CCommand_I_RS232>(CCommand_I_RS232::kReadData),
                             "GatewayZeltoSerialV2ToRS232", "CGatewayZeltoSerialV2ToRS232", LogTypeDebug)
{
}

std::unique_ptr<CGateway> CGatewayZeltoSerialV2ToRS232::Clone() const
{
    return CloneAs<CGatewayZeltoSerialV2ToRS232>();
}
