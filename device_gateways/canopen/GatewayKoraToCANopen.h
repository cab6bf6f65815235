// CGatewayKoraToCANopen: carries over the CANopen stack the device commands of
// the Kora family (ids 0x0xxxx, node ids in the commands), as an SDO client on
// the shared CANopen steps.
#pragma once

#include "device_gateways/canopen/GatewayDCStoCANopen.h"

#include <memory>

class CGatewayKoraToCANopen : public CGatewayDCStoCANopen
{
public:
    CGatewayKoraToCANopen();

    std::unique_ptr<CGateway> Clone() const override;
};
