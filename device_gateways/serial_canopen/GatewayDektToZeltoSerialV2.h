// CGatewayDektToZeltoSerialV2: the gateway of the Dekt family, which carries its device commands
// (the Kora4 ids 0x7xxxx) over the ZeltoSerialV2 stack with the Kora4 translators: object reads and
// writes, expedited and segmented, the abort of a transfer, NMT services and LSS frames. The
// family's CAN frame commands 0x70030 to 0x70032 are not handled.
#pragma once

#include "device_gateways/serial_canopen/GatewayKora4ToZeltoSerialV2.h"

#include <memory>

class CGatewayDektToZeltoSerialV2 : public CGatewayKora4ToZeltoSerialV2
{
public:
    CGatewayDektToZeltoSerialV2();

    std::unique_ptr<CGateway> Clone() const override;
};
