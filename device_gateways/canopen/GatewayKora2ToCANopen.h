// CGatewayKora2ToCANopen: carries over the CANopen stack the device commands of
// the Kora2 family (ids 0x2xxxx, as Kora), as an SDO client on the shared
// CANopen steps.
#pragma once

#include "device_gateways/canopen/GatewayDCStoCANopen.h"

#include <memory>

class CGatewayKora2ToCANopen : public CGatewayDCStoCANopen
{
public:
    CGatewayKora2ToCANopen();

    std::unique_ptr<CGateway> Clone() const override;
};
