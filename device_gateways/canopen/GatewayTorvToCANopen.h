// CGatewayTorvToCANopen: carries over the CANopen stack the device commands of
// the Torv family (ids 0x8xxxx), node id from "NodeId", also for NMT, as an SDO
// client on the shared CANopen steps.
#pragma once

#include "device_gateways/canopen/GatewayDCStoCANopen.h"

#include <memory>

class CGatewayTorvToCANopen : public CGatewayDCStoCANopen
{
public:
    CGatewayTorvToCANopen();

    std::unique_ptr<CGateway> Clone() const override;
};
