// CGatewayCANopenToLumo: the gateway of a CANopen stack through a Lumo gateway device ("KORA P"):
// Lumo device commands (family code 1) on the port of the setting "PortNumber", remote nodes only
// from SDO COB-IDs 0x600 to 0x67F, 63-byte device segments without toggle; an initiated
// segmented upload reports the object's size.
#pragma once

#include "device_gateways/gateway_device/GatewayPStoDCS.h"

#include <memory>

class CGatewayCANopenToLumo : public CGatewayPStoDCS
{
public:
    CGatewayCANopenToLumo();

    std::unique_ptr<CGateway> Clone() const override;
};
