// CGatewayKora4ToCANopen: carries over the CANopen stack the device commands of
// the Kora4 family (ids 0x7xxxx; the Quel device uses it too), node id from
// "NodeId", as an SDO client on the shared CANopen steps.
#pragma once

#include "device_gateways/canopen/GatewayDCStoCANopen.h"

#include <memory>

class CGatewayKora4ToCANopen : public CGatewayDCStoCANopen
{
public:
    CGatewayKora4ToCANopen();

    std::unique_ptr<CGateway> Clone() const override;
};
