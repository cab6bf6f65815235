// CGatewayCANopenToKora: the gateway of a CANopen stack through a Kora gateway device: Kora device commands
// (family code 0) with the remote node in their inputs, 7-byte device segments; CAN frames, no LSS
// and no Cleanup Communication; SetTimeout for a device reached over RS232 only.
#pragma once

#include "device_gateways/gateway_device/GatewayPStoDCS.h"

#include <memory>

class CGatewayCANopenToKora : public CGatewayPStoDCS
{
public:
    CGatewayCANopenToKora();

    std::unique_ptr<CGateway> Clone() const override;
};
