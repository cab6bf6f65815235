/*
 * Binds the RS232 read and write commands to the shared port code and supplies a Win32 gateway
 * whatever driver name is given.
 */
#include "drivers/ports/Port_RS232.h"

#include "drivers/gateways/GatewayRS232ToWin32.h"

CPort_RS232::CPort_RS232()
    : CCommandPairPort("Port_RS232", "RS232", CCommand_I_RS232::kReadData, CCommand_I_RS232::kWriteData, false)
{
}

std::unique_ptr<CPortBase> CPort_RS232::Clone()
{
    return CloneAs<CPort_RS232>();
}

std::unique_ptr<CGatewayIToDrv> CPort_RS232::CreateGateway(const CStdStr&) const
{
    return std::make_unique<CGatewayRS232ToWin32>();
}
