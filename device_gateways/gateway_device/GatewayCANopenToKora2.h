// CGatewayCANopenToKora2: the gateway of a CANopen stack through a Kora2 gateway device: Kora2 device
// commands (family code 2) with the remote node in their inputs, 7-byte device segments, CAN and
// LSS frames, Cleanup Communication of a gateway device in CAN error passive.
#pragma once

#include "device_gateways/gateway_device/GatewayPStoDCS.h"

#include <memory>

class CGatewayCANopenToKora2 : public CGatewayPStoDCS
{
public:
    CGatewayCANopenToKora2();

    std::unique_ptr<CGateway> Clone() const override;
};
