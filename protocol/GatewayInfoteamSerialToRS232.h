// CGatewayInfoteamSerialToRS232: the InfoteamSerial gateway on a serial port: it moves the chunks
// and answers with the interface commands "RS232 WriteData" and "RS232 ReadData".
#pragma once

#include "protocol/GatewayInfoteamSerialToI.h"
#include "protocol/TransportBoundGateway.h"

#include <memory>

class CGatewayInfoteamSerialToRS232 : public CTransportBoundGateway<CGatewayInfoteamSerialToI>
{
public:
    CGatewayInfoteamSerialToRS232();

    std::unique_ptr<CGateway> Clone() const override;
};
