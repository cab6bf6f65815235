// CGatewayBrelToZeltoSerialV2: carries over the ZeltoSerialV2 stack the device commands of
// the Brel family (ids 0x9xxxx) and, through the Prax2 gateway built on it, the Prax2
// devices: the object commands of the Kora4 gateway; the family's NMT, CAN and LSS commands
// are not handled.
#pragma once

#include "device_gateways/serial_canopen/GatewayKora4ToZeltoSerialV2.h"

#include <memory>

class CGatewayBrelToZeltoSerialV2 : public CGatewayKora4ToZeltoSerialV2
{
public:
    CGatewayBrelToZeltoSerialV2();

    std::unique_ptr<CGateway> Clone() const override;
};
