// CGatewayTorvToZeltoSerialV2: carries over the ZeltoSerialV2 stack the device commands of
// the Torv family (ids 0x8xxxx): the Kora4 translators, NMT services to the node of the
// "NodeId" setting, CAN frames (0x71 send, 0x72 request and read) and LSS frames; a segmented
// write must be answered with the count written and the control byte.
#pragma once

#include "device_gateways/serial_canopen/GatewayKora4ToZeltoSerialV2.h"

#include <memory>

class CGatewayTorvToZeltoSerialV2 : public CGatewayKora4ToZeltoSerialV2
{
public:
    CGatewayTorvToZeltoSerialV2();

    std::unique_ptr<CGateway> Clone() const override;
};
