// CGatewayBrelToCANopen: carries over the CANopen stack the device commands of
// the Brel family (ids 0x9xxxx; the Prax2 device uses it too), node id from
// "NodeId", as an SDO client on the shared CANopen steps.
#pragma once

#include "device_gateways/canopen/GatewayDCStoCANopen.h"

#include <memory>

class CGatewayBrelToCANopen : public CGatewayDCStoCANopen
{
public:
    CGatewayBrelToCANopen();

    std::unique_ptr<CGateway> Clone() const override;
};
