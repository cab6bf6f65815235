// CGatewayZeltoSerialV2ToIPC: the ZeltoSerialV2 gateway on the named pipe to the device simulator:
// it moves the bytes with the interface commands "IPC WriteData" and "IPC ReadData".
#pragma once

#include "protocol/GatewayZeltoSerialV2ToI.h"
#include "protocol/TransportBoundGateway.h"

#include <memory>

class CGatewayZeltoSerialV2ToIPC : public CTransportBoundGateway<CGatewayZeltoSerialV2ToI>
{
public:
    CGatewayZeltoSerialV2ToIPC();

    std::unique_ptr<CGateway> Clone() const override;
};
