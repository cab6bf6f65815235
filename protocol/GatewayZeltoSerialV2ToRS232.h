// CGatewayZeltoSerialV2ToRS232: the ZeltoSerialV2 gateway on a serial port: it moves the bytes
// with the interface commands "RS232 WriteData" and "RS232 ReadData".
#pragma once

#include "protocol/GatewayZeltoSerialV2ToI.h"
#include "protocol/TransportBoundGateway.h"

#include <memory>

class CGatewayZeltoSerialV2ToRS232 : public CTransportBoundGateway<CGatewayZeltoSerialV2ToI>
{
public:
    CGatewayZeltoSerialV2ToRS232();

    std::unique_ptr<CGateway> Clone() const override;
};
