// CGatewayCANopenToKora4: the gateway of a CANopen stack through a Kora4 gateway device: Kora4 device
// commands (family code 7), which take the remote node as their only layer parameter "NodeId";
// 255-byte device segments with toggle and last bits; no CAN or LSS frames; Cleanup Communication
// resets the gateway device's communication first.
#pragma once

#include "device_gateways/gateway_device/GatewayPStoDCS.h"

#include <memory>

class CGatewayCANopenToKora4 : public CGatewayPStoDCS
{
public:
    CGatewayCANopenToKora4();

    std::unique_ptr<CGateway> Clone() const override;
};
