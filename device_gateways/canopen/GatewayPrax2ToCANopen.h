// CGatewayPrax2ToCANopen: the CANopen gateway of the Prax2 devices, which speak the Brel family's
// device commands (ids 0x9xxxx): the Brel gateway under a class of its own. It traces as
// "CGatewayBrelToCANopen" and stamps its errors with the Brel producer.
#pragma once

#include "device_gateways/canopen/GatewayBrelToCANopen.h"

#include <memory>

class CGatewayPrax2ToCANopen : public CGatewayBrelToCANopen
{
public:
    std::unique_ptr<CGateway> Clone() const override;
};
