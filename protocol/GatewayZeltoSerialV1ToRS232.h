// CGatewayZeltoSerialV1ToRS232: the ZeltoSerialV1 gateway on a serial port: it moves the bytes
// with the interface commands "RS232 WriteData" and "RS232 ReadData".
#pragma once

#include "protocol/GatewayZeltoSerialV1ToI.h"
#include "protocol/TransportBoundGateway.h"

#include <memory>

class CGatewayZeltoSerialV1ToRS232 : public CTransportBoundGateway<CGatewayZeltoSerialV1ToI>
{
public:
    CGatewayZeltoSerialV1ToRS232();

    std::unique_ptr<CGateway> Clone() const override;
};
