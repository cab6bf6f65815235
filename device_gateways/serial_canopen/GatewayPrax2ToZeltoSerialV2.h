// CGatewayPrax2ToZeltoSerialV2: the serial gateway of the Prax2 devices, which speak the Brel
// family's device commands (ids 0x9xxxx): the Brel gateway under a class of its own. It traces as
// "CGatewayBrelToZeltoSerialV2" and stamps its errors with the Brel producer.
#pragma once

#include "device_gateways/serial_canopen/GatewayBrelToZeltoSerialV2.h"

#include <memory>

class CGatewayPrax2ToZeltoSerialV2 : public CGatewayBrelToZeltoSerialV2
{
public:
    std::unique_ptr<CGateway> Clone() const override;
};
