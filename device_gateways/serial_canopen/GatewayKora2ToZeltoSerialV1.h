// CGatewayKora2ToZeltoSerialV1: carries the device commands of the Kora2 family (ids 0x2xxxx) over
// the ZeltoSerialV1 stack with the translators of the Kora gateway: the Kora command set, NMT
// services, CAN frames and LSS frames (a sent one goes without answer, a read one is answered
// with the code and the 8 bytes); the Kora serial object transfer is not part of this family.
#pragma once

#include "device_gateways/serial_canopen/GatewayKoraToZeltoSerialV1.h"

#include <memory>

class CGatewayKora2ToZeltoSerialV1 : public CGatewayKoraToZeltoSerialV1
{
public:
    CGatewayKora2ToZeltoSerialV1();

    std::unique_ptr<CGateway> Clone() const override;
};
