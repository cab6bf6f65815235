// CGatewayVintoToZeltoSerialV2: carries over the ZeltoSerialV2 stack the device commands of
// the Vinto family, which uses the Torv command ids: the Torv commands, with node id 0 in
// every request instead of the "NodeId" setting, and segmented writes answered as on Kora4.
#pragma once

#include "device_gateways/serial_canopen/GatewayKora4ToZeltoSerialV2.h"

#include <memory>

class CGatewayVintoToZeltoSerialV2 : public CGatewayKora4ToZeltoSerialV2
{
public:
    CGatewayVintoToZeltoSerialV2();

    std::unique_ptr<CGateway> Clone() const override;
};
