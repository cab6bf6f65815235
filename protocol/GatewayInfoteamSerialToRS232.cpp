/*
 * Ties the InfoteamSerial gateway to the serial port by handing the base its RS232 write and read
 * commands and a name; CloneAs makes the copies.
 */
#include "protocol/GatewayInfoteamSerialToRS232.h"

#include "interface/Command_I_RS232.h"

CGatewayInfoteamSerialToRS232::CGatewayInfoteamSerialToRS232()
    : CTransportBoundGateway(std::make_unique<CCommand_I_RS232>(CCommand_I_RS232::kWriteData),
                             std::make_unique<CCommand_I_RS232>(CCommand_I_RS232::kReadData), "GatewayInfoteamSerialToRS232")
{
}

std::unique_ptr<CGateway> CGatewayInfoteamSerialToRS232::Clone() const
{
    return CloneAs<CGatewayInfoteamSerialToRS232>();
}
